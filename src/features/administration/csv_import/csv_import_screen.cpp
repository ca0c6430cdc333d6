/*
 * Shows the CSV import page as three cards and keeps them in step with the bloc's state. User
 * actions leave as events added to the bloc; its states come back through render(), which writes
 * them into the widgets and then has react() compare them with the state shown before, for
 * messages and the replace question. render() uses the widgets without null checks, so the
 * constructor creates them all before it binds. A changed file header makes rebuildColumns()
 * replace the drop-downs, and placeBlocks() arranges them in one or two grid columns by the page's
 * width.
 */
#include "features/administration/csv_import/csv_import_screen.h"

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/app_bar.h"
#include "components/buttons.h"
#include "components/loading_overlay.h"
#include "features/administration/common/admin_progress.h"
#include "components/message_bar.h"
#include "components/theme.h"
#include "components/widget_text.h"
#include "features/administration/common/admin_page.h"

namespace korvanto {

// The bloc parameter is moved from in the initialiser list, so the body must use bloc_; the
// parameter is null by then.
CsvImportScreen::CsvImportScreen(std::shared_ptr<CsvImportBloc> bloc,
                                 CsvImportScreenOptions options, QWidget* parent)
    : QWidget(parent), bloc_(std::move(bloc)), options_(std::move(options)) {
  AdminPage frame = buildAdminPage(
      this, QStringLiteral("csvImport"),
      [this] {
        // onBack is optional, and calling an empty std::function throws, hence the check.
        if (options_.onBack) options_.onBack();
      },
      960);
  bar_ = frame.bar;
  loading_ = frame.loading;
  // The cancel callback owns its own reference to the bloc, so it does not depend on this page. It
  // calls cancelImport() directly rather than adding an event as the other controls do.
  progress_ = std::make_unique<AdminProgress>(loading_, QStringLiteral("csvImport"),
                                              [bloc = bloc_] { bloc->cancelImport(); });
  QWidget* content = frame.content;
  QWidget* body = content;
  QVBoxLayout* column = frame.column;

  // Step 1
  auto* stepOne = new QFrame(content);
  setKind(stepOne, "card");
  auto* one = new QVBoxLayout(stepOne);
  one->setContentsMargins(24, 20, 24, 20);
  one->setSpacing(8);
  one->addWidget(adminText(QStringLiteral("Schritt 1: Datei auswählen"), "subheading", body));
  one->addWidget(adminText(
      QStringLiteral("Wählen Sie eine CSV-Datei von Ihrem PC aus, die Sie importieren möchten."),
      "muted", body));
  auto* pickRow = new QHBoxLayout;
  pickRow->setSpacing(12);
  pick_ = makeIconButton(QStringLiteral("csvImport.pick"), Icon::importFile,
                         QStringLiteral("CSV-Datei wählen"), [this] { chooseFile(); }, "tool", body);
  pickRow->addWidget(pick_, 0, Qt::AlignTop);
  auto* pickTexts = new QVBoxLayout;
  pickTexts->setSpacing(2);
  pickTexts->addWidget(adminText(QStringLiteral("CSV-Datei wählen"), "fieldLabel", body));
  path_ = adminText(QString(), "muted", body);
  path_->setObjectName(QStringLiteral("csvImport.path"));
  path_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  pickTexts->addWidget(path_);
  pickRow->addLayout(pickTexts, 1);
  one->addLayout(pickRow);
  column->addWidget(stepOne);

  // Steps 2 and 3, once a file is read
  mapping_ = new QWidget(content);
  mapping_->setObjectName(QStringLiteral("csvImport.mapping"));
  auto* mappingColumn = new QVBoxLayout(mapping_);
  mappingColumn->setContentsMargins(0, 0, 0, 0);
  mappingColumn->setSpacing(16);
  auto* stepTwo = new QFrame(mapping_);
  setKind(stepTwo, "card");
  auto* mapping = new QVBoxLayout(stepTwo);
  mapping->setContentsMargins(24, 20, 24, 20);
  mapping->setSpacing(8);
  mappingColumn->addWidget(stepTwo);
  mapping->addWidget(adminText(QStringLiteral("Schritt 2: Spalten zuordnen"), "subheading", body));
  mapping->addWidget(adminText(
      QStringLiteral("Ordnen Sie den geforderten Eigenschaften die entsprechenden Spalten aus der "
                     "CSV-Datei zu.\nEigenschaften, die mit einem Stern gekennzeichnet sind, muss "
                     "eine Spalte aus der CSV-Datei zugeordnet werden."),
      "muted", body));
  auto* attributes = new QWidget(stepTwo);
  attributesGrid_ = new QGridLayout(attributes);
  attributesGrid_->setContentsMargins(0, 8, 0, 4);
  attributesGrid_->setHorizontalSpacing(24);
  attributesGrid_->setVerticalSpacing(14);
  attributesGrid_->setColumnStretch(0, 1);
  mapping->addWidget(attributes);

  auto* stepThree = new QFrame(mapping_);
  setKind(stepThree, "card");
  auto* upload = new QVBoxLayout(stepThree);
  upload->setContentsMargins(24, 20, 24, 20);
  upload->setSpacing(8);
  mappingColumn->addWidget(stepThree);
  // From here on mapping points to the layout of the third card; the texts and the wipe box added
  // below would otherwise land in the second.
  mapping = upload;
  mapping->addWidget(adminText(QStringLiteral("Schritt 3: Daten hochladen"), "subheading", body));
  mapping->addWidget(adminText(
      QStringLiteral("Wenn Sie mit der Zuordnung der Spalten zufrieden sind, wählen Sie aus, ob Sie "
                     "bestehende Daten überschreiben wollen, klicken Sie auf die Schaltfläche "
                     "„Importieren“ und warten Sie, bis der Import abgeschlossen ist."),
      "muted", body));
  wipe_ = new QCheckBox(QStringLiteral("Daten überschreiben"), stepThree);
  wipe_->setObjectName(QStringLiteral("csvImport.wipe"));
  // toggled also fires when code sets the box, not just on a click, so render() has to block
  // signals when it copies the state's value back.
  connect(wipe_, &QCheckBox::toggled, this, [this](bool on) { bloc_->add(SetWipe{on}); });
  mapping->addWidget(wipe_);
  mapping->addWidget(adminText(
      QStringLiteral("Wenn Sie „Daten überschreiben“ aktivieren, werden alle bestehenden Daten "
                     "gelöscht, und durch den Inhalt der CSV-Datei ersetzt. Andernfalls werden "
                     "bestehende Daten aktualisiert und neue hinzugefügt.\nZur Sicherheit würden "
                     "wir Ihnen ein Backup unter Einstellungen > Backups empfehlen."),
      "muted", body));
  mapping->addWidget(adminText(
      QStringLiteral("Unter Umständen kann es nötig sein, dass die Statistiken in den "
                     "Einstellungen unter Allgemeine Einstellungen > Statistiken neu berechnet "
                     "werden müssen"),
      "muted", body));
  // The click only requests the upload. If a replace plan then turns up in the state, react() asks
  // the user, and the answer goes to the bloc as a separate event.
  auto* import = makeActionButton(
      QStringLiteral("csvImport.import"),
      {.text = QStringLiteral("Importieren"), .icon = Icon::importFile, .expanded = false},
      [this] { bloc_->add(UploadCsvFile{}); }, stepThree);
  mapping->addWidget(import, 0, Qt::AlignLeft);
  // Stays hidden until render() sees a state with a csvFile.
  mapping_->hide();
  column->addWidget(mapping_);
  column->addStretch(1);

  // Comes last because render() touches bar_, pick_, mapping_, wipe_ and the other widgets created
  // above.
  bloc_->bind(this, [this](const CsvImportState& state) { render(state); });
}

CsvImportScreen::~CsvImportScreen() {
  // The bloc is shared and may have other owners, so destroying the page need not destroy it; it
  // is closed explicitly while the page's members still exist.
  bloc_->close();
}

// Writes the whole state into the widgets. Rendering the same state twice has no second effect on
// messages or questions, because react() then finds no difference.
void CsvImportScreen::render(const CsvImportState& state) {
  bar_->setTitle(QString::fromStdString(state.pluralLabel) + QStringLiteral(" importieren"));
  const bool loading = state.status == CsvImportStatus::loading;
  pick_->setEnabled(!loading);
  path_->setText(state.csvFile ? QString::fromStdString(*state.csvFile) : QString());
  path_->setVisible(state.csvFile.has_value());
  mapping_->setVisible(state.csvFile.has_value());
  // Only a different header rebuilds the boxes; a changed column choice goes through the loop
  // below and keeps them. Before the first file both sides are empty and nothing is built.
  if (state.csvColumns != builtFor_) rebuildColumns(state);
  // combos_ can be shorter than the attribute list, since derived attributes get no box; both
  // bounds are checked.
  for (std::size_t i = 0; i < combos_.size() && i < state.csvImportAttributes.size(); ++i) {
    const auto& column = state.csvImportAttributes[i].column;
    QComboBox* combo = combos_[i];
    const int last = combo->count() - 1;  // "Keine Daten"
    // With three headers the box has four entries and last is 3: column 1 selects entry 1, while
    // no column, -1 or 3 all select entry 3, "Keine Daten". A stored column outside the header
    // thus never reaches setCurrentIndex().
    const int wanted = column && *column >= 0 && *column < last ? static_cast<int>(*column) : last;
    if (combo->currentIndex() != wanted) {
      const QSignalBlocker quiet(combo);
      combo->setCurrentIndex(wanted);
    }
  }
  if (wipe_->isChecked() != state.wipe) {
    // Without the blocker, setting the box would fire toggled and send the bloc's own value back
    // to it as a SetWipe event.
    const QSignalBlocker quiet(wipe_);
    wipe_->setChecked(state.wipe);
  }
  // The progress display needs a cancellable state as well as loading; the overlay itself, set
  // below, follows loading alone.
  progress_->show(loading && state.cancellable, state.progressDone, state.progressTotal);
  loading_->setMessage(QString::fromStdString(state.message.value_or("")));
  loading_->setActive(loading);
  // The first render has no earlier state, so a default one stands in. shown_ may only be
  // overwritten afterwards, or react() would compare the state with itself.
  react(shown_.value_or(CsvImportState{}), state);
  shown_ = state;
}

// Drops the old blocks and builds one per attribute that is not derived. The pointer lists are
// cleared first, so neither keeps a widget that is about to be deleted.
void CsvImportScreen::rebuildColumns(const CsvImportState& state) {
  builtFor_ = state.csvColumns;
  combos_.clear();
  blocks_.clear();
  while (QLayoutItem* item = attributesGrid_->takeAt(0)) {
    // takeAt() hands over the layout item but not the widget, so both are disposed of.
    // deleteLater() waits for the event loop, so a widget still busy with a signal is not
    // destroyed under it.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  if (!state.csvColumns) return;
  QWidget* parent = attributesGrid_->parentWidget();
  for (std::size_t i = 0; i < state.csvImportAttributes.size(); ++i) {
    const CsvImportAttribute& attribute = state.csvImportAttributes[i];
    // Stopping here keeps combos_[i] in line with attribute i, which render() and the position
    // sent in ChangeSelectedColumn both rely on.
    if (attribute.derived) break;  // computed attributes stand last and are not shown
    auto* block = new QWidget(parent);
    auto* rows = new QVBoxLayout(block);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    auto* title = new QHBoxLayout;
    title->setSpacing(4);
    title->addWidget(adminText(QString::fromStdString(attribute.label), "fieldLabel", block));
    if (attribute.required) {
      auto* star = adminText(QStringLiteral("*"), "fieldRequired", block);
      star->setToolTip(QStringLiteral("Pflichtfeld\nWählen Sie eine Spalte aus"));
      title->addWidget(star);
    }
    title->addStretch(1);
    rows->addLayout(title);
    if (attribute.hint)
      rows->addWidget(adminText(QString::fromStdString(*attribute.hint), "muted", block));
    rows->addWidget(adminText(QStringLiteral("Spalte in der CSV-Datei:"), "muted", block));
    auto* combo = new QComboBox(block);
    combo->setObjectName(QStringLiteral("csvImport.column.%1").arg(i));
    for (const std::string& header : *state.csvColumns)
      combo->addItem(QString::fromStdString(header));
    // Added after the headers, so that entry n is column n of the file. Its position marks it, not
    // its text: a header that reads the same is still a normal column.
    combo->addItem(QStringLiteral("Keine Daten"));
    // Long headers ("kunde-lexofficeId") neither stretch the page nor get cut in the
    // list: the box takes the column's width, its list the width of its longest entry.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(10);
    combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Measured after the entries are added, since the hint depends on them.
    combo->view()->setMinimumWidth(combo->view()->sizeHintForColumn(0) + 32);
    // The file's own column names.
    combo->setToolTip(plainToolTip(combo->currentText()));
    // Reports later changes only, which is why the first tooltip is set by hand above. With the
    // box as context object the connection ends with it.
    connect(combo, &QComboBox::currentTextChanged, combo,
            [combo](const QString& text) { combo->setToolTip(plainToolTip(text)); });
    // activated fires only on a choice by the user, so render() moving the index does not come
    // back as an event. With three headers, index 1 sends column 1 and index 3 sends no column.
    connect(combo, &QComboBox::activated, this, [this, i, combo](int index) {
      std::optional<long long> chosen;
      if (index >= 0 && index < combo->count() - 1) chosen = index;
      bloc_->add(ChangeSelectedColumn{.position = i, .column = chosen});
    });
    rows->addWidget(combo);
    blocks_.push_back(block);
    combos_.push_back(combo);
  }
  placeBlocks();
}

int CsvImportScreen::blockColumns() const {
  // Two columns when there is room: the blocks are short, one column scrolls far.
  return width() >= 760 ? 2 : 1;
}

// Fills the grid row by row. With two columns block 3 goes to row 1, column 1; with one it goes to
// row 3, column 0. placedColumns_ remembers the layout for resizeEvent().
void CsvImportScreen::placeBlocks() {
  placedColumns_ = blockColumns();
  // An unused second column must lose its stretch, or it would still claim half the width.
  attributesGrid_->setColumnStretch(1, placedColumns_ == 2 ? 1 : 0);
  // removeWidget() only takes a block out of the layout; the widget lives on and is added again
  // below.
  for (QWidget* block : blocks_) attributesGrid_->removeWidget(block);
  for (std::size_t i = 0; i < blocks_.size(); ++i)
    attributesGrid_->addWidget(blocks_[i], static_cast<int>(i) / placedColumns_,
                               static_cast<int>(i) % placedColumns_, Qt::AlignTop);
}

void CsvImportScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Blocks are moved only when the width crosses the limit, not on each resize step.
  if (!blocks_.empty() && blockColumns() != placedColumns_) placeBlocks();
}

// Handles what must happen once per change rather than on each render. A second error in a row
// shows a message only if another status was rendered in between.
void CsvImportScreen::react(const CsvImportState& previous, const CsvImportState& next) {
  // Stands before the status check, so a plan that arrives without a status change is still put to
  // the user.
  if (next.replacePlan && !previous.replacePlan) askReplace(next);
  if (previous.status == next.status) return;
  if (next.status == CsvImportStatus::error)
    MessageBar::show(this, QStringLiteral("Fehler"),
                     QString::fromStdString(next.message.value_or("")), MessageKind::error);
  else if (next.status == CsvImportStatus::success)
    MessageBar::show(this, QStringLiteral("Importiert"),
                     QStringLiteral("die CSV-Datei wurde erfolgreich importiert"),
                     MessageKind::success);
}

// Requires state.replacePlan to be set, as it is read without a check; react() calls this only
// when a plan has just appeared.
void CsvImportScreen::askReplace(const CsvImportState& state) {
  const CsvReplacePlan& plan = *state.replacePlan;
  const QString plural = QString::fromStdString(state.pluralLabel);
  ReplaceQuestion question{
      .name = QStringLiteral("csvImport.confirm"),
      .windowTitle = plural + QStringLiteral(" importieren"),
      .text = QStringLiteral("Alle gespeicherten ") + plural +
              QStringLiteral(" werden gelöscht und durch den Inhalt der CSV-Datei ersetzt."),
      .lines = {QString::fromStdString(csvReplaceLine(state.pluralLabel, plan))},
      .keptText = QStringLiteral("Diese Produkte bleiben erhalten, weil noch Exemplare auf sie "
                                 "verweisen (im Lager, in Aufträgen oder auf Rechnungen); steht "
                                 "eines davon in der Datei, wird es aktualisiert:"),
      .footer = QStringLiteral("Zur Sicherheit empfehlen wir vorher ein Backup unter "
                               "Einstellungen > Backups.")};
  for (const ProductInUse& p : plan.kept)
    question.kept.push_back(QString::fromStdString(productInUseLine(p)));
  // The answer may come after the page is gone. The QPointer turns null then and the callback does
  // nothing; a plain this would dangle.
  QPointer<CsvImportScreen> self(this);
  showReplaceQuestion(this, question, [self](bool yes) {
    if (!self) return;
    // Both answers are sent, so the bloc also learns of a refusal.
    if (yes)
      self->bloc_->add(ConfirmUploadCsvFile{});
    else
      self->bloc_->add(DeclineUploadCsvFile{});
  });
}

void CsvImportScreen::chooseFile() {
  QPointer<CsvImportScreen> self(this);
  auto done = [self](std::optional<QString> path) {
    // A cancelled dialog (no path), an empty path or a page destroyed meanwhile adds no event, and
    // the file chosen before stays.
    if (self && path && !path->isEmpty()) self->bloc_->add(SelectedFile{path->toStdString()});
  };
  if (options_.pickFile)
    options_.pickFile(this, {QStringLiteral("csv")}, std::move(done));
  else
    pickFile(this, {QStringLiteral("csv")}, std::move(done));
}

void CsvImportScreen::keyPressEvent(QKeyEvent* event) {
  // Escape acts as the back button. Without onBack the key goes on to QWidget, which lets it pass
  // to the parent.
  if (event->key() == Qt::Key_Escape && options_.onBack) {
    options_.onBack();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace korvanto
