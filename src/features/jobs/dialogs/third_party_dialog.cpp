#include "features/jobs/dialogs/third_party_dialog.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/icons.h"
#include "components/message_bar.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "core/logger.h"
#include "core/utils/job_pin.h"
#include "features/jobs/dialogs/editor_dialog_icons.h"

namespace korvanto {
namespace {

SuggestionEntry thirdPartyTargetEntry(const DeliveryTarget& target) {
  return {QString::fromStdString(target.toString()), target};
}

SuggestionEntry thirdPartyGoalEntry(const QString& goal) {
  return {goal, goal};
}

}  // namespace

ThirdPartyDialog::ThirdPartyDialog(const JobEditorContext& context, QWidget* parent)
    : EditorDialogFrame(QStringLiteral("thirdPartyDialog"), parent, 620),
      bloc_(context.bloc),
      user_(context.user),
      whenStored_(context.whenStored) {
  setHeading(QStringLiteral("Lieferschein erstellen"));
  guardInputs();
  guardValue([this] { return std::make_pair(target_, goal_); });
  const AddJobState state = bloc_->state();
  auto* column = content();
  column->addWidget(editorDialogNote(
      QStringLiteral("Erstellen Sie einen Lieferschein, um das Gerät an eine andere Werkstatt zur "
                     "Reparatur weiterzugeben.\nDie Mitarbeiter dieser Werkstatt können dann "
                     "online den aktuellen Status der Reparatur vermerken"),
      this));
  column->addSpacing(6);

  // The stored workshops.
  std::shared_ptr<JobRepository> jobs = bloc_->repositories().job;
  std::shared_ptr<Chosen> chosen = chosen_;
  TextFieldOptions workshop{
      .label = QStringLiteral("Werkstatt"),
      .description =
          QStringLiteral("Wählen Sie bei Bedarf eine Werkstatt, die Sie schon mal beauftragt haben"),
      .allowNone = true,
      .noneText = QStringLiteral("Keine Werkstatt")};
  workshop.suggestions = [jobs, chosen](const QString& text) {
    const PagedResult<DeliveryTarget> found = jobs->queryDeliveryTargets(text.toStdString());
    std::string skip;
    {
      std::lock_guard lock(chosen->mutex);
      skip = chosen->targetId;
    }
    SuggestionResult result{.total = found.total};
    for (const DeliveryTarget& target : found.items)
      if (skip.empty() || target.id != skip)
        result.entries.push_back(thirdPartyTargetEntry(target));
    return result;
  };
  workshop.onChanged = [this] {
    workshopTyped_ = true;
    // Typing drops the stored address: the address inputs come back.
    if (target_) chooseTarget(std::nullopt, false, false);
  };
  workshop.onSelect = [this](const std::optional<SuggestionEntry>& entry) {
    chooseTarget(entry ? std::optional<DeliveryTarget>(std::any_cast<DeliveryTarget>(entry->value))
                       : std::nullopt,
                 true, true);
  };
  workshop.onFocusLost = [this](const std::optional<SuggestionResult>& result, int row) {
    // Passing through without typing or moving the highlight changes nothing: a Tab
    // on the way to a new address must not pick the first stored one.
    if (ignoreFocusLost_ || !result || (!workshopTyped_ && row == 0)) return;
    // Only an address is taken; the "Kein Werkstatt" row leaves things as they are.
    if (row >= 0 && row < static_cast<int>(result->entries.size()))
      chooseTarget(std::any_cast<DeliveryTarget>(result->entries[row].value), true, false);
  };
  workshop.entryTrailing = [this](const SuggestionEntry& entry) {
    return deleteButtonFor(std::any_cast<DeliveryTarget>(entry.value));
  };
  workshop_ =
      new CustomTextField(QStringLiteral("thirdPartyDialog.workshop"), std::move(workshop), this);
  workshopMark_ =
      editorDialogFieldMark(Icon::shop, QStringLiteral("Es ist eine\nWerkstatt ausgewählt"),
                            QStringLiteral("thirdPartyDialog.workshopMark"), this);
  workshop_->setSuffix(workshopMark_);
  column->addWidget(workshop_);

  // A new address, only while no stored one is chosen.
  address_ = new QWidget(this);
  address_->setObjectName(QStringLiteral("thirdPartyDialog.address"));
  auto* addressColumn = new QVBoxLayout(address_);
  addressColumn->setContentsMargins(0, 0, 0, 0);
  addressColumn->setSpacing(10);
  firm_ = new CustomTextField(QStringLiteral("thirdPartyDialog.firm"),
                              {.label = QStringLiteral("Firma"), .required = true}, address_);
  partner_ = new CustomTextField(QStringLiteral("thirdPartyDialog.partner"),
                                 {.label = QStringLiteral("Ansprechpartner")}, address_);
  street_ = new CustomTextField(QStringLiteral("thirdPartyDialog.street"),
                                {.label = QStringLiteral("Straße / Hausnummer"), .required = true},
                                address_);
  plzCity_ =
      new CustomTextField(QStringLiteral("thirdPartyDialog.plzCity"),
                          {.label = QStringLiteral("PLZ / Ort"), .required = true}, address_);
  // Two inputs side by side where there is room, one under another in a narrow window.
  const auto direction =
      editorDialogWidth(parent, 620) < 560 ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
  auto* firmRow = new QBoxLayout(direction);
  firmRow->setSpacing(direction == QBoxLayout::LeftToRight ? 16 : 10);
  firmRow->addWidget(firm_, 1);
  firmRow->addWidget(partner_, 1);
  addressColumn->addLayout(firmRow);
  auto* placeRow = new QBoxLayout(direction);
  placeRow->setSpacing(direction == QBoxLayout::LeftToRight ? 16 : 10);
  placeRow->addWidget(street_, 1);
  placeRow->addWidget(plzCity_, 1);
  addressColumn->addLayout(placeRow);
  column->addWidget(address_);
  column->addSpacing(10);

  column->addWidget(editorDialogCaption(QStringLiteral("Beauftragung:"), this, 1.2));
  column->addWidget(editorDialogNote(
      QStringLiteral("Spezifizieren Sie den Auftrag, den Sie der Werkstatt geben möchten"), this));

  TextFieldOptions goal{
      .label = QStringLiteral("Aufgabe"),
      .required = true,
      .description =
          QStringLiteral("Wählen Sie eine Aktion, die von der Werkstatt durchgeführt werden soll")};
  // A new list for every search: the three goals whatever was typed.
  goal.suggestions = [chosen](const QString&) {
    QString skip;
    {
      std::lock_guard lock(chosen->mutex);
      skip = chosen->goal;
    }
    SuggestionResult result{.total = static_cast<long long>(kThirdPartyGoals.size())};
    for (const char* g : kThirdPartyGoals)
      if (QString::fromUtf8(g) != skip)
        result.entries.push_back(thirdPartyGoalEntry(QString::fromUtf8(g)));
    return result;
  };
  goal.onChanged = [this] {
    if (goal_) chooseGoal(std::nullopt, false, false);
  };
  goal.onSelect = [this](const std::optional<SuggestionEntry>& entry) {
    if (entry) chooseGoal(std::any_cast<QString>(entry->value), true, true);
  };
  goal.onFocusLost = [this](const std::optional<SuggestionResult>& result, int row) {
    if (result && row >= 0 && row < static_cast<int>(result->entries.size()))
      chooseGoal(std::any_cast<QString>(result->entries[row].value), true, false);
  };
  goalField_ = new CustomTextField(QStringLiteral("thirdPartyDialog.goal"), std::move(goal), this);
  column->addWidget(goalField_);
  freeText_ = new CustomTextField(QStringLiteral("thirdPartyDialog.freeText"),
                                  {.label = QStringLiteral("Freitext"),
                                   .kind = FieldKind::multiline,
                                   .minHeight = 90,
                                   .maxLength = 300},
                                  this);
  column->addWidget(freeText_);
  column->addSpacing(16);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(20);
  auto* createButton = makeActionButton(
      QStringLiteral("thirdPartyDialog.create"),
      {.text = QStringLiteral("Lieferschein erstellen"),
       .saveIcon = false,
       .tooltip = QStringLiteral("Der Lieferschein\nwird als PDF generiert")},
      [this] { create(); }, this);
  createButton->setDefault(true);
  buttons->addWidget(createButton);
  QWidget* lastButton = createButton;
  if (state.deliveryNote) {
    lastButton = makeActionButton(
        QStringLiteral("thirdPartyDialog.delete"),
        {.text = QStringLiteral("Lieferschein löschen"),
         .saveIcon = false,
         .kind = "danger",
         .tooltip =
             QStringLiteral("Der Lieferschein\nwird gelöscht und der\nexterne Zugang deaktiviert")},
        [this] { removeNote(); }, this);
    buttons->addWidget(lastButton);
  }
  buttons->addStretch(1);
  column->addLayout(buttons);

  QWidget* order[] = {workshop_->editor(), firm_->editor(),    partner_->editor(),
                      street_->editor(),   plzCity_->editor(), goalField_->editor(),
                      freeText_->editor(), createButton,       lastButton};
  for (std::size_t i = 0; i + 1 < std::size(order); ++i)
    if (order[i] != order[i + 1]) setTabOrder(order[i], order[i + 1]);

  // The editor's current delivery note, if any.
  if (state.deliveryNote) {
    chooseTarget(state.deliveryNote->target, true, false);
    freeText_->setText(QString::fromStdString(state.deliveryNote->deliveryNoteFreetext));
  } else {
    chooseTarget(std::nullopt, false, false);
  }
  const QString initialGoal = state.deliveryNote && !state.deliveryNote->goal.empty()
                                  ? QString::fromStdString(state.deliveryNote->goal)
                                  : QString::fromUtf8(kThirdPartyGoals[0]);
  chooseGoal(initialGoal, true, false);
  workshop_->editor()->installEventFilter(this);
  createButton->setFocus();
}

void ThirdPartyDialog::chooseTarget(const std::optional<DeliveryTarget>& target, bool writeText,
                                    bool moveFocus) {
  target_ = target;
  {
    std::lock_guard lock(chosen_->mutex);
    chosen_->targetId = target ? target->id : std::string();
  }
  workshop_->setSelected(target ? std::optional<SuggestionEntry>(thirdPartyTargetEntry(*target))
                                : std::nullopt);
  workshopMark_->setVisible(target.has_value());
  address_->setVisible(!target.has_value());
  // Enter does not write the picked row into the field by itself.
  if (writeText)
    workshop_->setText(target ? QString::fromStdString(target->toString()) : QString());
  if (!moveFocus) return;
  QTimer::singleShot(0, this, [this] {
    if (!workshop_->editor()->hasFocus()) return;
    (target_ ? goalField_ : firm_)->editor()->setFocus(Qt::TabFocusReason);
  });
}

void ThirdPartyDialog::chooseGoal(const std::optional<QString>& goal, bool writeText,
                                  bool moveFocus) {
  goal_ = goal;
  {
    std::lock_guard lock(chosen_->mutex);
    chosen_->goal = goal.value_or(QString());
  }
  goalField_->setSelected(goal ? std::optional<SuggestionEntry>(thirdPartyGoalEntry(*goal))
                               : std::nullopt);
  if (writeText) goalField_->setText(goal.value_or(QString()));
  if (!moveFocus) return;
  QTimer::singleShot(0, this, [this] {
    if (goalField_->editor()->hasFocus()) freeText_->editor()->setFocus(Qt::TabFocusReason);
  });
}

bool ThirdPartyDialog::eventFilter(QObject* watched, QEvent* event) {
  // The window coming back is no new visit of the field.
  if (watched == workshop_->editor() && event->type() == QEvent::FocusIn &&
      static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason &&
      static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
    workshopTyped_ = false;
  return EditorDialogFrame::eventFilter(watched, event);
}

QWidget* ThirdPartyDialog::deleteButtonFor(const DeliveryTarget& target) {
  auto* button = makeIconButton(
      QStringLiteral("thirdPartyDialog.workshop.delete"), Icon::remove, QStringLiteral("Löschen"),
      [this, target] { deleteTarget(target); }, "flat");
  button->setIcon(makeIcon(Icon::remove, currentTheme().error));
  button->setIconSize(QSize(18, 18));
  // The input keeps the focus while its list is worked with.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

void ThirdPartyDialog::deleteTarget(const DeliveryTarget& target) {
  std::shared_ptr<JobRepository> jobs = bloc_->repositories().job;
  QPointer<ThirdPartyDialog> self(this);
  // A backend call: off the GUI thread, the answer comes back to it.
  QThreadPool::globalInstance()->start([jobs, target, self] {
    std::optional<std::string> failure;
    try {
      jobs->deleteDeliveryTarget(target.id);
    } catch (const std::exception& e) {
      logger().e("Fehler beim Löschen einer Firma ", e);
      failure = e.what();
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app,
        [self, target, failure] {
          if (self) self->targetDeleted(target, failure);
        },
        Qt::QueuedConnection);
  });
}

void ThirdPartyDialog::targetDeleted(const DeliveryTarget&,
                                     const std::optional<std::string>& failure) {
  if (failure) {
    MessageBar::show(parentWidget() ? parentWidget() : this, QStringLiteral("Fehler"),
                     QStringLiteral("Beim Löschen der Firma ist ein Fehler aufgetreten (") +
                         QString::fromStdString(*failure) + QStringLiteral(")"),
                     MessageKind::error);
    return;
  }
  if (target_) chooseTarget(std::nullopt, true, false);
  // The list is searched again, without taking a row on the way out.
  QWidget* input = workshop_->editor();
  if (input->hasFocus()) {
    ignoreFocusLost_ = true;
    input->clearFocus();
    input->setFocus(Qt::OtherFocusReason);
    ignoreFocusLost_ = false;
  }
}

void ThirdPartyDialog::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && (workshop_->editor()->hasFocus() || goalField_->editor()->hasFocus())) return;
  EditorDialogFrame::keyPressEvent(event);
}

void ThirdPartyDialog::create() {
  if (!isVisible()) return;
  std::vector<CustomTextField*> fields{workshop_};
  if (!target_) fields.insert(fields.end(), {firm_, partner_, street_, plzCity_});
  fields.insert(fields.end(), {goalField_, freeText_});
  if (!validateFields(fields) || !goal_) return;

  DeliveryTarget target;
  if (target_) {
    target = *target_;
  } else {
    target.firm = firm_->text().toStdString();
    target.partner = partner_->text().toStdString();
    target.street = street_->text().toStdString();
    target.plzCity = plzCity_->text().toStdString();
  }
  DeliveryNote note{.target = target,
                    .goal = goal_->toStdString(),
                    .deliveryNoteFreetext = freeText_->text().toStdString()};
  // The note is printed from the stored job: changes of the editor are stored first.
  QPointer<ThirdPartyDialog> self(this);
  onStoredJob(whenStored_, this, [self, note] {
    if (!self) return;
    // One PIN per hand-over: a job that has one keeps it.
    const std::optional<Job> job = self->bloc_->state().job;
    const long long pin = job && job->pin ? *job->pin : generateJobPin();
    self->bloc_->add(ChangeData{.deliveryNote = note, .pin = pin});
    self->bloc_->add(GenerateDeliveryNotePdf{.user = self->user_});
    self->accept();
  });
}

void ThirdPartyDialog::removeNote() {
  if (!isVisible()) return;
  bloc_->add(ChangeData{.deliveryNote = clear, .pin = clear});
  accept();
}

void showThirdPartyDialog(QWidget* parent, const JobEditorContext& context, DialogDone done) {
  auto* dialog = new ThirdPartyDialog(context, parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QDialog::finished, dialog, [done = std::move(done)](int result) {
    if (done) done(result == QDialog::Accepted);
  });
  dialog->open();
}

}  // namespace korvanto
