/*
 * Lets the user lend a loaner to the job or take it back, and asks about its return in a second,
 * simpler dialog. In LoanerDialog typing, picking from the list and leaving the field all end in
 * choose(), which keeps the choice, the field and the mark in step. Nothing reaches the job until
 * save() or giveBack() adds a ChangeData event to the bloc. The search callback may outlive a
 * change of choice, so it reads the chosen id from a shared, locked holder.
 */
#include "features/jobs/dialogs/loaner_dialog.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "features/jobs/dialogs/editor_dialog_icons.h"

namespace korvanto {
namespace {

// The entry carries the whole Loaner as its value; the callbacks in the constructor cast it back
// to exactly this type, and another type would make any_cast throw.
SuggestionEntry loanerDialogEntry(const Loaner& loaner) {
  return {QString::fromStdString(loaner.toString()), loaner};
}

// Both dialogs open through here without blocking. The callback gets true only for an accepted
// dialog, so Escape counts as false.
void loanerDialogOpen(CustomDialog* dialog, DialogDone done) {
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QDialog::finished, dialog, [done = std::move(done)](int result) {
    if (done) done(result == QDialog::Accepted);
  });
  dialog->open();
}

}  // namespace

LoanerDialog::LoanerDialog(const JobEditorContext& context, QWidget* parent)
    : EditorDialogFrame(QStringLiteral("loanerDialog"), parent, 560), bloc_(context.bloc) {
  setHeading(QStringLiteral("Leihgerät"));
  guardInputs();
  guardValue([this] { return chosen_ ? chosen_->id : std::string(); });
  auto* column = content();
  column->addWidget(editorDialogNote(
      QStringLiteral("Ordnen Sie dem Auftrag ein Leihgerät zu und verfolgen Sie so,\nan welchen "
                     "Kunden Sie Ihre Leihgeräte wann ausgegeben haben"),
      this));
  column->addSpacing(10);

  // A copy taken at opening: later changes of the bloc's state do not show in this dialog.
  const AddJobState state = bloc_->state();
  std::shared_ptr<LoanerRepository> repository = bloc_->repositories().loaner;
  std::shared_ptr<ChosenId> chosenId = chosenId_;
  TextFieldOptions options{.label = QStringLiteral("Leihgerät"), .allowNone = true};
  // Captures the repository and the id holder but not the dialog, so a search still running after
  // the dialog is gone touches none of its members.
  options.suggestions = [repository, chosenId](const QString& text) {
    const PagedResult<Loaner> found = repository->queryLoaners(text.toStdString(), 0, true);
    std::string skip;
    {
      // The lock covers only the copy of the id, so choose() never waits for the loop below.
      std::lock_guard lock(chosenId->mutex);
      skip = chosenId->id;
    }
    SuggestionResult result{.total = found.total};
    for (const Loaner& loaner : found.items)
      if (skip.empty() || loaner.id != skip) result.entries.push_back(loanerDialogEntry(loaner));
    return result;
  };
  // The text is left alone here (writeText is false), otherwise dropping the choice would wipe
  // what is being typed.
  options.onChanged = [this] {
    typed_ = true;
    // Typing drops the choice until a loaner is picked again.
    if (chosen_) choose(std::nullopt, false, false);
  };
  options.onSelect = [this](const std::optional<SuggestionEntry>& entry) {
    choose(entry ? std::optional<Loaner>(std::any_cast<Loaner>(entry->value)) : std::nullopt, true,
           true);
  };
  options.onFocusLost = [this](const std::optional<SuggestionResult>& result, int row) {
    // Passing through the field without typing or moving the highlight changes nothing:
    // the first free loaner must not be lent by a Tab.
    if (!result || (!typed_ && row == 0)) return;
    // With 3 entries, rows 0 to 2 take that loaner, row 3 is the "none" row behind them and -1
    // means no row; the last two both clear the choice.
    const int entries = static_cast<int>(result->entries.size());
    if (row >= 0 && row < entries)
      choose(std::any_cast<Loaner>(result->entries[row].value), true, false);
    else if (row == entries || row < 0)
      choose(std::nullopt, true, false);  // the "Kein Leihgerät" row, or nothing chosen
  };
  field_ = new CustomTextField(QStringLiteral("loanerDialog.loaner"), std::move(options), this);
  mark_ = editorDialogFieldMark(Icon::devices, QStringLiteral("Es ist ein\nLeihgerät ausgewählt"),
                                QStringLiteral("loanerDialog.chosenMark"), this);
  field_->setSuffix(mark_);
  column->addWidget(field_);
  column->addSpacing(20);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(20);
  auto* saveButton = makeActionButton(
      QStringLiteral("loanerDialog.save"),
      {.text = QStringLiteral("Speichern"),
       .saveIcon = false,
       .tooltip = QStringLiteral(
           "Das Leihgerät wird dem\nAuftrag zugeordnet\n(Der Auftrag muss gespeichert werden)")},
      [this] { this->save(); }, this);
  saveButton_ = saveButton;
  saveButton->setDefault(true);
  buttons->addWidget(saveButton);
  // Only a loaner that is stored with the job can be given back.
  if (state.job && !state.job->loanerID.empty()) {
    buttons->addWidget(makeActionButton(
        QStringLiteral("loanerDialog.giveBack"),
        {.text = QStringLiteral("Zurückgeben"),
         .saveIcon = false,
         .kind = "danger",
         .tooltip = QStringLiteral("Das Leihgerät wird (nach dem Speichern)\nwieder frei gegeben")},
        [this] { giveBack(); }, this));
  }
  buttons->addStretch(1);
  column->addLayout(buttons);
  // Room under the field for its list, so that it does not open over the heading.
  setMinimumHeight(420);

  // Needs field_ and mark_ to exist, as choose() updates both. It shows the loaner the job has
  // now, or an empty field.
  choose(state.loaner, true, false);
  field_->editor()->installEventFilter(this);
  saveButton->setFocus();
}

// The one place that changes the choice: chosen_, the id left out by the search, the field's
// selection and the mark must agree. writeText is false only while the user types; moveFocus is
// true only for a pick from the list.
void LoanerDialog::choose(const std::optional<Loaner>& loaner, bool writeText, bool moveFocus) {
  chosen_ = loaner;
  {
    std::lock_guard lock(chosenId_->mutex);
    chosenId_->id = loaner ? loaner->id : std::string();
  }
  field_->setSelected(loaner ? std::optional<SuggestionEntry>(loanerDialogEntry(*loaner))
                             : std::nullopt);
  mark_->setVisible(loaner.has_value());
  // Enter does not write the picked row into the field by itself.
  if (writeText) field_->setText(loaner ? QString::fromStdString(loaner->toString()) : QString());
  if (!moveFocus) return;
  // Waits for the event loop so that the field can finish handling the pick first. The focus is
  // checked again then, because the user may already have moved on.
  QTimer::singleShot(0, this, [this] {
    if (field_->editor()->hasFocus()) saveButton_->setFocus(Qt::TabFocusReason);
  });
}

// Only watches: each real entry into the field starts with typed_ false, which onFocusLost relies
// on, and the event always goes on to the base class.
bool LoanerDialog::eventFilter(QObject* watched, QEvent* event) {
  // The window coming back is no new visit of the field.
  if (watched == field_->editor() && event->type() == QEvent::FocusIn &&
      static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason &&
      static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
    typed_ = false;
  return EditorDialogFrame::eventFilter(watched, event);
}

void LoanerDialog::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Returning here keeps the key from QDialog, which would press the default button and save.
  if (enter && field_->editor()->hasFocus()) return;
  EditorDialogFrame::keyPressEvent(event);
}

void LoanerDialog::save() {
  // accept() hides the dialog, so a second trigger arriving after it sends no second event.
  if (!isVisible()) return;
  // The patch is sent even when chosen_ is empty, so saving with a cleared field takes the loaner
  // away.
  bloc_->add(ChangeData{.loaner = Patch<Loaner>(chosen_)});
  accept();
}

void LoanerDialog::giveBack() {
  if (!isVisible()) return;
  // Clears the loaner whatever is chosen in the field at that moment.
  bloc_->add(ChangeData{.loaner = clear});
  accept();
}

LoanerReturnedDialog::LoanerReturnedDialog(const JobEditorContext& context, QWidget* parent)
    : EditorDialogFrame(QStringLiteral("loanerReturnedDialog"), parent, 460) {
  setHeading(QStringLiteral("Leihgerät zurückgegeben?"));
  // Only the name for the text is read from the state; without a loaner the brackets stay empty.
  // The answer travels solely through accept or reject.
  const std::optional<Loaner> loaner = context.bloc->state().loaner;
  content()->addWidget(
      editorDialogNote(QStringLiteral("Dem Kunden wurde ein Leihgerät ausgegeben (") +
                           QString::fromStdString(loaner ? loaner->name : std::string()) +
                           QStringLiteral(").\nWurde dieses Gerät zurückgegeben?"),
                       this, QStringLiteral("loanerReturnedDialog.text")));
  content()->addSpacing(20);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(20);
  auto* returned = makeActionButton(
      QStringLiteral("loanerReturnedDialog.returned"),
      {.text = QStringLiteral("Zurückgegeben"), .saveIcon = false}, [this] { accept(); }, this);
  returned->setDefault(true);
  buttons->addWidget(returned);
  buttons->addWidget(makeActionButton(
      QStringLiteral("loanerReturnedDialog.notReturned"),
      {.text = QStringLiteral("Nicht Zurückgegeben"), .saveIcon = false, .kind = "danger"},
      [this] { reject(); }, this));
  buttons->addStretch(1);
  content()->addLayout(buttons);
}

void showLoanerDialog(QWidget* parent, const JobEditorContext& context, DialogDone done) {
  loanerDialogOpen(new LoanerDialog(context, parent), std::move(done));
}

void showLoanerNotReturnedDialog(QWidget* parent, const JobEditorContext& context,
                                 DialogDone done) {
  loanerDialogOpen(new LoanerReturnedDialog(context, parent), std::move(done));
}

}  // namespace korvanto
