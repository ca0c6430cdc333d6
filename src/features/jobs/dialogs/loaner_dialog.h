#pragma once
// "Leihgerät": assign, change or take back the job's loaner. The search offers only
// free loaners, the chosen one first and "Kein Leihgerät" last. "Speichern" sends
// ChangeData with the chosen loaner (none takes it away); "Zurückgeben", shown only
// while the stored job has a loaner, sends ChangeData without one. Both close accepted.
//
// "Leihgerät zurückgegeben?": asked before a job that still has a loaner is archived;
// accepted for "Zurückgegeben", rejected for "Nicht Zurückgegeben". Sends nothing.
//
// objectNames: "loanerDialog", ".loaner", ".chosenMark", ".save", ".giveBack";
// "loanerReturnedDialog", ".text", ".returned", ".notReturned".
#include <memory>
#include <mutex>

#include "features/jobs/dialogs/editor_dialog_icons.h"
#include "features/jobs/dialogs/job_dialogs.h"

class QLabel;

namespace korvanto {

class CustomTextField;
struct SuggestionEntry;

class LoanerDialog : public EditorDialogFrame {
 public:
  LoanerDialog(const JobEditorContext& context, QWidget* parent);

  const std::optional<Loaner>& chosen() const { return chosen_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Enter in a pick list takes the row; it does not confirm the dialog as well.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The id the search leaves out (the field puts the chosen loaner first itself).
  struct ChosenId {
    std::mutex mutex;
    std::string id;
  };

  void choose(const std::optional<Loaner>& loaner, bool writeText, bool moveFocus);
  void save();
  void giveBack();

  std::shared_ptr<AddJobBloc> bloc_;
  std::optional<Loaner> chosen_;
  bool typed_ = false;  // typed into the field since it got the focus
  std::shared_ptr<ChosenId> chosenId_ = std::make_shared<ChosenId>();
  CustomTextField* field_;
  QLabel* mark_;
  QWidget* saveButton_;
};

class LoanerReturnedDialog : public EditorDialogFrame {
 public:
  LoanerReturnedDialog(const JobEditorContext& context, QWidget* parent);
};

}  // namespace korvanto
