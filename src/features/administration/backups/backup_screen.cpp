/*
 * Builds the backup page and keeps it in step with the bloc. Widgets send events; the bloc's
 * states come back through bind() to render(), which sets titles, visibility, ticks and progress
 * and then lets react() compare the new state with the last shown one. Changes there open the
 * restore question or a message bar, and the answer to the question goes back as another event.
 * The page has two faces, the choice between creating and loading and the card of the chosen mode,
 * and backupType alone decides which is visible.
 */
#include "features/administration/backups/backup_screen.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/app_bar.h"
#include "features/administration/common/admin_progress.h"
#include "components/buttons.h"
#include "components/custom_dialog.h"
#include "components/loading_overlay.h"
#include "components/message_bar.h"
#include "components/settings_grid.h"
#include "components/theme.h"
#include "features/administration/common/admin_page.h"

namespace korvanto {

// Gives the question one line per kind, worded by backupRestoreLine(), and hands done on for the
// answer. An empty list keeps the question but changes its text, because a restore can be asked
// for with nothing ticked.
CustomDialog* showBackupRestoreDialog(QWidget* parent, const std::vector<BackupRestoreKind>& kinds,
                                      std::function<void(bool)> done) {
  ReplaceQuestion question{
      .name = QStringLiteral("backup.confirm"),
      .windowTitle = QStringLiteral("Backup einspielen"),
      .text = kinds.empty()
                  ? QStringLiteral("Es ist keine Datenart ausgewählt, es wird nichts ersetzt.")
                  : QStringLiteral("Für jede ausgewählte Datenart werden alle gespeicherten Daten "
                                   "gelöscht und durch die Daten aus dem Backup ersetzt. Was seit "
                                   "dem Backup angelegt oder geändert wurde, geht dabei verloren."),
      .footer = QStringLiteral("Nicht ausgewählte Datenarten bleiben unverändert.")};
  for (const BackupRestoreKind& kind : kinds)
    question.lines.push_back(QString::fromStdString(backupRestoreLine(kind)));
  return showReplaceQuestion(parent, question, std::move(done));
}

// An empty filesFolder means the files lie on the shop's server; a set one names the data folder
// on this computer. documentsFolder is independent of it and only adds its own line when set.
QString backupNotIncludedText(const QString& filesFolder, const QString& documentsFolder) {
  QString text = QStringLiteral(
      "Nicht in der Backup-Datei: Bilder der Historie, Unterschriften, Briefpapier, Logo und "
      "Profilbilder sowie erstellte Dokumente (PDF). Das Backup nennt Bilder nur, es enthält "
      "sie nicht.");
  if (filesFolder.isEmpty())
    text += QStringLiteral("\nBilder, Unterschriften und Briefpapier liegen auf dem Server des Shops.");
  else
    text += QStringLiteral("\nBilder, Unterschriften und Briefpapier liegen auf diesem Computer im "
                           "Datenordner: %1").arg(filesFolder);
  if (!documentsFolder.isEmpty())
    text += QStringLiteral("\nDokumente liegen im Downloadordner: %1").arg(documentsFolder);
  // Tested a second time so that this advice comes after the line about the documents.
  if (!filesFolder.isEmpty())
    text += QStringLiteral("\nSichern Sie den Datenordner zusammen mit der Backup-Datei.");
  return text;
}

BackupScreen::BackupScreen(std::shared_ptr<BackupBloc> bloc, BackupScreenOptions options,
                           QWidget* parent)
    : QWidget(parent), bloc_(std::move(bloc)), options_(std::move(options)) {
  AdminPage frame = buildAdminPage(this, QStringLiteral("backup"), [this] { back(); }, 760);
  bar_ = frame.bar;
  loading_ = frame.loading;
  // The cancel callback calls the bloc directly and holds its own shared pointer to it, so it does
  // not depend on this screen.
  progress_ = std::make_unique<AdminProgress>(loading_, QStringLiteral("backup"),
                                              [bloc = bloc_] { bloc->cancelBackup(); });
  QWidget* content = frame.content;
  QVBoxLayout* column = frame.column;
  column->setSpacing(0);

  // The choice
  choice_ = new SettingsGrid(
      QStringLiteral("backup.choice"),
      {{.title = QStringLiteral("Backup erstellen"),
        .description = QStringLiteral("Wählen Sie die Daten aus, die gesichert werden sollen und "
                                      "erstellen Sie ein Backup"),
        .icon = Icon::save,
        .onSelect = [this] { bloc_->add(SelectBackupType{BackupType::createBackup}); }},
       {.title = QStringLiteral("Backup hochladen"),
        .description = QStringLiteral(
            "Wählen Sie die Daten aus, die aus einem Backup hochgeladen werden sollen"),
        .icon = Icon::importFile,
        .onSelect = [this] { bloc_->add(SelectBackupType{BackupType::loadBackup}); }}},
      content);
  column->addWidget(choice_);

  // A mode
  mode_ = new QFrame(content);
  setKind(mode_, "card");
  auto* mode = new QVBoxLayout(mode_);
  mode->setContentsMargins(24, 20, 24, 24);
  mode->setSpacing(8);
  modeTitle_ = adminText(QString(), "subheading", mode_);
  modeText_ = adminText(QString(), "muted", mode_);
  modeText_->setObjectName(QStringLiteral("backup.mode.text"));
  mode->addWidget(modeTitle_);
  mode->addWidget(modeText_);

  pickRow_ = new QWidget(mode_);
  auto* pickLine = new QHBoxLayout(pickRow_);
  pickLine->setContentsMargins(0, 8, 0, 8);
  pickLine->setSpacing(12);
  pick_ = makeIconButton(QStringLiteral("backup.pick"), Icon::folder,
                         QStringLiteral("Backup-Datei wählen"),
                         [this] {
                           // The file may be chosen after the page is gone; self is null then and
                           // the answer is dropped. No file or an empty path sends nothing.
                           QPointer<BackupScreen> self(this);
                           auto done = [self](std::optional<QString> p) {
                             if (self && p && !p->isEmpty())
                               self->bloc_->add(SelectedBackupFile{p->toStdString()});
                           };
                           if (options_.pickFile)
                             options_.pickFile(this, {QStringLiteral("kvx")}, std::move(done));
                           else
                             pickFile(this, {QStringLiteral("kvx")}, std::move(done));
                         },
                         "tool", pickRow_);
  pickLine->addWidget(pick_, 0, Qt::AlignTop);
  auto* pickTexts = new QVBoxLayout;
  pickTexts->addWidget(adminText(QStringLiteral("Backup-Datei wählen"), "fieldLabel", pickRow_));
  path_ = adminText(QString(), "muted", pickRow_);
  path_->setObjectName(QStringLiteral("backup.path"));
  path_->setTextFormat(Qt::PlainText);
  pickTexts->addWidget(path_);
  pickLine->addLayout(pickTexts, 1);
  mode->addWidget(pickRow_);

  categories_ = new QWidget(mode_);
  auto* rows = new QVBoxLayout(categories_);
  rows->setContentsMargins(0, 8, 0, 8);
  rows->setSpacing(6);
  // The boxes are built in this order and render() pairs them with selectedCategorys by index, so
  // both must come from the same list of categories.
  const BackupSelection all = allBackupCategories();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::string category = all[i].first;
    auto* box = new QCheckBox(QString::fromStdString(category), categories_);
    box->setObjectName(QStringLiteral("backup.category%1").arg(i));
    // clicked comes only from the user, unlike toggled, so a tick set by render() does not return
    // as an event. The category is captured by value because it lives for one loop pass only.
    connect(box, &QCheckBox::clicked, this, [this, category](bool on) {
      bloc_->add(ChangeSelection{category, on});
    });
    auto* note = adminText(QStringLiteral("Daten nicht in der Backupdatei"), "muted", categories_);
    note->setContentsMargins(28, 0, 0, 4);
    rows->addWidget(box);
    rows->addWidget(note);
    boxes_.push_back(box);
    missing_.push_back(note);
  }
  mode->addWidget(categories_);

  notIncluded_ = adminText(backupNotIncludedText(options_.filesFolder, options_.documentsFolder),
                           "muted", mode_);
  notIncluded_->setObjectName(QStringLiteral("backup.notIncluded"));
  notIncluded_->setTextFormat(Qt::PlainText);
  notIncluded_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  notIncluded_->setContentsMargins(0, 4, 0, 12);
  mode->addWidget(notIncluded_);

  // One button serves both modes: render() changes its text and act() picks the event from the
  // state.
  action_ = makeActionButton(QStringLiteral("backup.action"),
                             {.text = QStringLiteral("Backup erstellen"), .icon = Icon::save},
                             [this] { act(); }, mode_);
  mode->addWidget(action_);
  column->addWidget(mode_);
  column->addStretch(1);

  // Bound last, since render() uses the widgets made above.
  bloc_->bind(this, [this](const BackupState& state) { render(state); });
}

// Closes the bloc with its page, even while other shared pointers to it, such as the cancel
// callback's, still exist.
BackupScreen::~BackupScreen() {
  bloc_->close();
}

// Derives the page from the given state alone, so states may come in any order; only react() looks
// at the previous one.
void BackupScreen::render(const BackupState& state) {
  const bool create = state.backupType == BackupType::createBackup;
  const bool load = state.backupType == BackupType::loadBackup;
  bar_->setTitle(QStringLiteral("Backup") + (create ? QStringLiteral(" erstellen")
                                             : load ? QStringLiteral(" hochladen")
                                                    : QStringLiteral("s")));
  choice_->setVisible(!state.backupType);
  mode_->setVisible(state.backupType.has_value());
  if (create) {
    modeTitle_->setText(QStringLiteral("Daten auswählen, die gesichert werden sollen:"));
    modeText_->setText(QStringLiteral(
        "Das Backup enthält nur ausgewählte Daten.\nWenn Sie zum Beispiel Ihre Geräteliste mit "
        "einem Kollegen in einer anderen Werkstatt teilen möchten,\nkönnen Sie ein Backup "
        "erstellen, das nur Ihre Geräte enthält"));
  } else if (load) {
    modeTitle_->setText(QStringLiteral("Daten auswählen, die aus dem Backup hochgeladen werden sollen:"));
    modeText_->setText(QStringLiteral(
        "Für jede ausgewählte Datenart werden alle gespeicherten Daten gelöscht und durch die "
        "Daten aus dem Backup ersetzt, auch was seit dem Backup neu angelegt wurde. Vor dem "
        "Ersetzen sehen Sie, wie viele Einträge betroffen sind, und bestätigen es. Nicht "
        "ausgewählte Datenarten bleiben unverändert.\nIst eine Datenart nicht auswählbar, "
        "enthält das ausgewählte Backup keine Daten dazu."));
  }
  const bool loading = state.status == BackupStatus::loading;
  pickRow_->setVisible(load);
  pick_->setEnabled(!loading);
  path_->setText(state.file ? QString::fromStdString(*state.file) : QString());
  path_->setVisible(state.file.has_value());
  // When loading, the ticks mean nothing before a file has been read, so the rows wait for
  // kvxData.
  const bool rowsShown = create || (load && state.kvxData != nullptr);
  categories_->setVisible(rowsShown);
  notIncluded_->setVisible(rowsShown);
  action_->setVisible(rowsShown);
  action_->setEnabled(!loading);
  if (auto* button = qobject_cast<QPushButton*>(action_))
    button->setText(load ? QStringLiteral("Backup hochladen") : QStringLiteral("Backup erstellen"));
  for (std::size_t i = 0; i < boxes_.size() && i < state.selectedCategorys.size(); ++i) {
    const auto& [category, on] = state.selectedCategorys[i];
    bool present = true;
    // The same rule as the bloc's own check: one missing collection makes the kind unavailable, so
    // no box is offered that ChangeSelection would refuse.
    if (load && state.kvxData)
      for (const std::string& key : translateBackupCategory(category))
        present = present && state.kvxData->contains(key);
    // Keeps setChecked() from sending signals while the box merely follows the state.
    const QSignalBlocker quiet(boxes_[i]);
    boxes_[i]->setChecked(on);
    boxes_[i]->setEnabled(present);
    missing_[i]->setVisible(load && !present);
  }
  // A backup being written or restored shows how far it is and, until the import
  // function writes, can be cancelled.
  progress_->show(state.cancellable, state.progressDone, state.progressTotal);
  loading_->setMessage(QString::fromStdString(state.message));
  loading_->setActive(loading);
  // The first state is compared with a default one, so opening the page shows no message for a
  // plain start. shown_ is replaced afterwards, as react() needs the old value.
  react(shown_.value_or(BackupState{}), state);
  shown_ = state;
}

void BackupScreen::react(const BackupState& previous, const BackupState& next) {
  // Only the step from no plan to a plan opens the question; later states that still carry it do
  // not open it again.
  if (next.restorePlan && !previous.restorePlan) {
    QPointer<BackupScreen> self(this);
    showBackupRestoreDialog(this, *next.restorePlan, [self](bool yes) {
      if (!self) return;
      if (yes)
        self->bloc_->add(ConfirmLoadBackup{});
      else
        self->bloc_->add(DeclineLoadBackup{});
    });
  }
  // Progress states repeat loading and stop here. A second run passes through loading again, so
  // the same result is reported once more.
  if (previous.status == next.status) return;
  if (next.status == BackupStatus::error) {
    MessageBar::show(this, QStringLiteral("Fehler"),
                     next.message.empty() ? QStringLiteral("Ein unbekannter Fehler ist aufgetreten")
                                          : QString::fromStdString(next.message),
                     MessageKind::error);
  } else if (next.status == BackupStatus::success) {
    if (next.backupType == BackupType::createBackup) {
      const QString path = QString::fromStdString(next.written.value_or(""));
      MessageBar::show(this, QStringLiteral("Erstellt"),
                       QStringLiteral("Das Backup wurde erfolgreich erstellt und im "
                                      "Downloadverzeichnis gespeichert: ") +
                           path);
    } else {
      MessageBar::show(this, QStringLiteral("Hochgeladen"),
                       QStringLiteral("Das Backup wurde erfolgreich hochgeladen"),
                       MessageKind::success);
    }
  }
}

// Works in two steps: from a mode back to the choice, and from the choice out of the page, if the
// options say how.
void BackupScreen::back() {
  if (bloc_->state().backupType)
    bloc_->add(ResetBackup{});
  else if (options_.onBack)
    options_.onBack();
}

void BackupScreen::act() {
  const BackupState state = bloc_->state();
  if (state.status == BackupStatus::loading) return;  // one run at a time
  // A press only asks for the count; the restore itself waits for the answer to the question in
  // react().
  if (state.backupType == BackupType::loadBackup) {
    bloc_->add(LoadBackup{});
    return;
  }
  // Only creating needs the shop; a missing provider and a provider without a shop end in the same
  // message.
  const auto store = options_.store ? options_.store() : std::nullopt;
  if (!store) {
    MessageBar::show(this, QStringLiteral("Fehler"),
                     QStringLiteral("Der Shop ist noch nicht geladen."), MessageKind::error);
    return;
  }
  bloc_->add(CreateBackup{*store});
}

void BackupScreen::keyPressEvent(QKeyEvent* event) {
  // Escape acts like the bar's back button; other keys keep their usual handling.
  if (event->key() == Qt::Key_Escape) {
    back();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace korvanto
