#pragma once
// The cost-estimate dialog of the job editor: a new estimate, or one of the job's to
// look at, change or print. It writes nothing itself: "Speichern" hands the estimate
// to the editor's state and the job save stores it. The print buttons print the stored
// estimate: with changes in the dialog they ask to save first, and print once stored.
#include <QPointer>
#include <optional>

#include "components/custom_dialog.h"
#include "features/jobs/dialogs/job_dialogs.h"

class QRadioButton;
class QToolButton;
class QTimer;

namespace korvanto {

class ContainerIconButton;
class CustomTextField;
class KvaGroupEditor;

class KVADialog : public CustomDialog {
 public:
  // objectNames "kva", "kva.version", "kva.price", "kva.description", "kva.gross",
  // "kva.net", "kva.groups" (KvaGroupEditor), "kva.addOption", "kva.save", "kva.delete",
  // "kva.print", "kva.printLetterPaper".
  KVADialog(QWidget* parent, JobEditorContext context, std::optional<Kva> kva);

  bool editable() const { return editable_; }
  long long version() const { return version_; }
  // The estimate "Speichern" sends; nothing when a price does not read (its input then
  // shows why).
  std::optional<Kva> buildKva();

 private:
  void render(const AddJobState& state);
  // then: runs after the job save that stores the estimate, with the estimate handed over.
  void save(std::function<void(const Kva&)> then = {});
  void remove();
  void print(bool withLetterPaper);
  void turnSpinner();

  JobEditorContext context_;
  std::optional<Kva> kva_;
  bool editable_;
  long long version_;
  bool busy_ = false;
  bool saving_ = false;
  CustomTextField* price_;
  CustomTextField* description_;
  QRadioButton* gross_;
  QRadioButton* net_;
  KvaGroupEditor* groups_;
  ContainerIconButton* save_;
  ContainerIconButton* delete_;
  QToolButton* print_ = nullptr;
  QToolButton* printLetterPaper_ = nullptr;
  QTimer* spinner_ = nullptr;
  int spinnerAngle_ = 0;
};

}  // namespace korvanto
