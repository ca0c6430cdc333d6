/*
 * Builds the form for the device's own settings and keeps it in step with the bloc. The three
 * switches send a ChangeLocalValue on each toggle, while the pad number stays in its text field
 * until a save. save() joins both halves through draft(): the number from the field, the switch
 * values from the bloc's state. States come back through render(), which writes them into the
 * widgets and then lets react() compare the new status with the last shown one. The leave guard
 * made in the constructor is told about sending, success and failure from save() and react().
 */
#include "features/administration/local_settings/local_settings_screen.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "components/app_bar.h"
#include "components/buttons.h"
#include "components/loading_overlay.h"
#include "components/message_bar.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "components/unsaved_changes.h"
#include "features/administration/common/admin_page.h"
#include "core/number_text.h"

namespace korvanto {
namespace {

// A titled row with a switch at its end.
QWidget* localSwitchRow(const QString& title, QCheckBox* box, QWidget* parent) {
  // The switches are created without a parent, so the row has to adopt the box it is given; from
  // then on the row owns it.
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 4, 0, 4);
  auto* label = new QLabel(title, row);
  setKind(label, "fieldLabel");
  line->addWidget(label, 1);
  box->setParent(row);
  line->addWidget(box);
  return row;
}

// Signals are blocked while the state is written into the box, otherwise its toggled handler would
// send the same value back to the bloc as if the user had changed it. The text is set outside the
// test because a box that already has the right position, such as an unchecked one on the first
// render, still needs its label.
void setLocalSwitch(QCheckBox* box, bool on, const QString& onText, const QString& offText) {
  if (box->isChecked() != on) {
    const QSignalBlocker quiet(box);
    box->setChecked(on);
  }
  box->setText(on ? onText : offText);
}

}  // namespace

LocalSettingsScreen::LocalSettingsScreen(std::shared_ptr<LocalSettingsBloc> bloc,
                                         LocalSettingsScreenOptions options, QWidget* parent)
    : QWidget(parent), bloc_(std::move(bloc)), options_(std::move(options)) {
  AdminPage frame = buildAdminPage(
      this, QStringLiteral("localSettings"),
      [this] {
        if (options_.onBack) options_.onBack();
      },
      720);
  frame.bar->setTitle(QStringLiteral("Lokale Einstellungen"));
  // The guard is reached later through its static functions with this screen as the key, so no
  // pointer is kept. The snapshot takes the raw pad text and not draft().keypadNumber: draft()
  // turns "abc" into 1, and the change from "1" to "abc" would then go unnoticed. The callback
  // reads pad_, which is created further down, so it can run only after that.
  new LeaveGuard(this, {.what = QStringLiteral("diesen Einstellungen"),
                        .save = [this] { save(); },
                        .stored =
                            [this] {
                              const SaveLocalSettings s = draft();
                              return storedText({{"pad", pad_->text().toStdString()},
                                                 {"darkMode", s.darkMode},
                                                 {"workerStatistics", s.showWorkerStatistics},
                                                 {"revenue", s.showPredictedRevenue}});
                            }});
  loading_ = frame.loading;
  auto* card = new QFrame(frame.content);
  card->setObjectName(QStringLiteral("localSettings.form"));
  setKind(card, "card");
  frame.column->addWidget(card);

  pad_ = new CustomTextField(
      QStringLiteral("localSettings.pad"),
      {.label = QStringLiteral("Unterschriftenpad (Nummer)"),
       .required = true,
       .description = QStringLiteral(
           "Diese Nummer bestimmt, an welches als Unterschriftenpad genutzte Gerät das aktuelle "
           "Gerät die Unterschrifts- bzw. Codeanfragen schickt.\nUm ein Unterschriftenpad zu "
           "„koppeln“, müssen an dieser Stelle sowohl auf dem Unterschriftenpad als auch auf dem "
           "aktuellen Gerät die gleiche Zahl stehen.")},
      card);
  connect(pad_->input(), &QLineEdit::returnPressed, this, [this] { save(); });

  dark_ = new QCheckBox;
  dark_->setObjectName(QStringLiteral("localSettings.dark"));
  // A toggle changes the bloc's state at once but saves nothing yet. draft() later reads the value
  // from that state and not from the box.
  connect(dark_, &QCheckBox::toggled, this,
          [this](bool on) { bloc_->add(ChangeLocalValue{.darkMode = on}); });
  workerStatistics_ = new QCheckBox;
  workerStatistics_->setObjectName(QStringLiteral("localSettings.workerStatistics"));
  connect(workerStatistics_, &QCheckBox::toggled, this,
          [this](bool on) { bloc_->add(ChangeLocalValue{.showWorkerStatistics = on}); });
  revenue_ = new QCheckBox;
  revenue_->setObjectName(QStringLiteral("localSettings.revenue"));
  connect(revenue_, &QCheckBox::toggled, this,
          [this](bool on) { bloc_->add(ChangeLocalValue{.showPredictedRevenue = on}); });

  auto* form = new QVBoxLayout(card);
  form->setContentsMargins(24, 24, 24, 24);
  form->setSpacing(14);
  form->addWidget(pad_);
  form->addWidget(localSwitchRow(QStringLiteral("Dunkles Design:"), dark_, card));
  workerRow_ = localSwitchRow(QStringLiteral("Mitarbeiterstatistiken anzeigen:"),
                              workerStatistics_, card);
  // Hiding the row does not take its value out of the form: draft() still passes on
  // showWorkerStatistics as the state holds it.
  workerRow_->setVisible(options_.admin);
  form->addWidget(workerRow_);
  form->addWidget(localSwitchRow(QStringLiteral("Voraussichtlichen Umsatz anzeigen:"), revenue_, card));
  form->addSpacing(6);
  form->addWidget(makeActionButton(
      QStringLiteral("localSettings.save"),
      {.text = QStringLiteral("Lokale Einstellungen"), .saveSuffix = true}, [this] { save(); },
      card));

  // Binding comes last because render() writes to the pad field, the three switches and the
  // loading overlay, which must all exist by then.
  bloc_->bind(this, [this](const LocalSettingsState& state) { render(state); });
}

LocalSettingsScreen::~LocalSettingsScreen() {
  // The bloc is held by a shared pointer, yet it is closed together with the screen, so another
  // holder is left with a closed bloc.
  bloc_->close();
}

void LocalSettingsScreen::setAdmin(bool admin) {
  options_.admin = admin;
  workerRow_->setVisible(admin);
}

void LocalSettingsScreen::render(const LocalSettingsState& state) {
  // The typed number stays until the stored one is read or saved.
  if (state.status == LocalSettingsStatus::initial || state.status == LocalSettingsStatus::saved)
    pad_->setTextUnlessEditing(QString::number(state.keypadNumber));
  // The switches follow every state, unlike the pad number, because their current values live in
  // the bloc and not only in the widget.
  setLocalSwitch(dark_, state.darkMode, QStringLiteral("Dunkel"), QStringLiteral("Hell"));
  setLocalSwitch(workerStatistics_, state.showWorkerStatistics, QStringLiteral("An"),
                 QStringLiteral("Aus"));
  setLocalSwitch(revenue_, state.showPredictedRevenue, QStringLiteral("An"), QStringLiteral("Aus"));
  loading_->setActive(state.status == LocalSettingsStatus::loading);
  // react() needs the state from before, so shown_ is replaced only afterwards. On the first
  // render there is none, and a default-made state takes its place.
  react(shown_.value_or(LocalSettingsState{}), state);
  shown_ = state;
}

void LocalSettingsScreen::react(const LocalSettingsState& previous,
                                const LocalSettingsState& next) {
  // Messages belong to a change of status. A toggle that yields another state with status saved
  // must not announce the save again, and a second error shows only if another status came in
  // between.
  if (previous.status == next.status) return;
  if (next.status == LocalSettingsStatus::error) {
    LeaveGuard::failedIn(this);
    // A missing errorLoading counts as a loading failure. With errorLoading false and the message
    // "x" the text ends in "beim speichern der lokalen Einstellungen ist ein Fehler aufgetreten
    // (x)".
    QString text = QStringLiteral("beim ") +
                   (next.errorLoading.value_or(true) ? QStringLiteral("laden")
                                                     : QStringLiteral("speichern")) +
                   QStringLiteral(" der lokalen Einstellungen ist ein Fehler aufgetreten ");
    if (next.message) text += QStringLiteral("(") + QString::fromStdString(*next.message) + ")";
    MessageBar::show(this, QStringLiteral("Fehler"), text, MessageKind::error);
  } else if (next.status == LocalSettingsStatus::saved) {
    LeaveGuard::savedIn(this);
    MessageBar::show(this, QStringLiteral("Gespeichert"),
                     QStringLiteral("die lokalen Einstellungen wurden erfolgreich gespeichert"));
    // The theme changes only here, after the save succeeded; moving the switch alone leaves the
    // program's look as it is.
    if (options_.applyDarkMode) options_.applyDarkMode(next.darkMode);
  }
}

void LocalSettingsScreen::save() {
  if (!pad_->validate()) return;
  // The guard is told before the event goes out, so it already knows of the save when react()
  // reports the outcome with savedIn or failedIn.
  LeaveGuard::sentIn(this);
  bloc_->add(draft());
}

SaveLocalSettings LocalSettingsScreen::draft() const {
  // The pad number is taken from the field with outer spaces cut, so " 7 " gives 7. The switch
  // values come from the state, which the toggled handlers keep up to date.
  const LocalSettingsState current = bloc_->state();
  // A text that is no whole number counts as pad 1.
  const long long pad = num::parseInteger(pad_->text().trimmed().toStdString()).value_or(1);
  return {.keypadNumber = pad,
          .darkMode = current.darkMode,
          .showWorkerStatistics = current.showWorkerStatistics,
          .showPredictedRevenue = current.showPredictedRevenue};
}

void LocalSettingsScreen::keyPressEvent(QKeyEvent* event) {
  // Escape takes the way through the leave guard instead of calling onBack directly, so unsaved
  // input is considered. Without an onBack the key goes on to the base class.
  if (event->key() == Qt::Key_Escape && options_.onBack) {
    LeaveGuard::back(this, options_.onBack);
    return;
  }
  if (event->matches(QKeySequence::Save)) {
    save();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace korvanto
