#pragma once
// "Lieferschein erstellen": hands the device over to a partner workshop. A stored
// workshop address is picked from "Werkstatt" (each listed one can be deleted), or a
// new one is typed into the address inputs shown while none is picked; the goal is one
// of kThirdPartyGoals. "Lieferschein erstellen" sends ChangeData with the delivery note
// and the PIN (the stored job's, else a new one), then GenerateDeliveryNotePdf;
// "Lieferschein löschen" sends ChangeData clearing both. Both close accepted.
//
// objectNames: "thirdPartyDialog", ".workshop", ".workshopMark", ".workshop.delete"
// (in each listed address), ".address", ".firm", ".partner", ".street", ".plzCity",
// ".goal", ".freeText", ".create", ".delete".
#include <QPointer>
#include <array>
#include <memory>
#include <mutex>

#include "features/jobs/dialogs/editor_dialog_icons.h"
#include "features/jobs/dialogs/job_dialogs.h"

class QLabel;

namespace korvanto {

class CustomTextField;

inline const std::array<const char*, 3> kThirdPartyGoals = {
    "Reparatur", "Diagnose / Kostenschätzung", "Begutachtung"};

class ThirdPartyDialog : public EditorDialogFrame {
 public:
  ThirdPartyDialog(const JobEditorContext& context, QWidget* parent);

  const std::optional<DeliveryTarget>& chosenTarget() const { return target_; }
  const std::optional<QString>& goal() const { return goal_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Enter in a pick list takes the row; it does not confirm the dialog as well.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // What the searches (on worker threads) leave out: the chosen entries, which the
  // fields put first themselves.
  struct Chosen {
    std::mutex mutex;
    std::string targetId;
    QString goal;
  };

  void chooseTarget(const std::optional<DeliveryTarget>& target, bool writeText, bool moveFocus);
  void chooseGoal(const std::optional<QString>& goal, bool writeText, bool moveFocus);
  QWidget* deleteButtonFor(const DeliveryTarget& target);
  void deleteTarget(const DeliveryTarget& target);
  void targetDeleted(const DeliveryTarget& target, const std::optional<std::string>& failure);
  void create();
  void removeNote();

  std::shared_ptr<AddJobBloc> bloc_;
  MyUser user_;
  decltype(JobEditorContext::whenStored) whenStored_;
  std::optional<DeliveryTarget> target_;
  std::optional<QString> goal_;
  std::shared_ptr<Chosen> chosen_ = std::make_shared<Chosen>();
  bool ignoreFocusLost_ = false;
  bool workshopTyped_ = false;  // typed into "Werkstatt" since it got the focus

  CustomTextField* workshop_;
  QLabel* workshopMark_;
  QWidget* address_;
  CustomTextField* firm_;
  CustomTextField* partner_;
  CustomTextField* street_;
  CustomTextField* plzCity_;
  CustomTextField* goalField_;
  CustomTextField* freeText_;
};

}  // namespace korvanto
