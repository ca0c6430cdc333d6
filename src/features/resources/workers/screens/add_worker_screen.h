#pragma once
// The worker editor page: picture, names, e-mail, password (masked; empty keeps the
// stored one), branch, administrator flag. Nobody deletes his own account here.
#include <memory>
#include <optional>

#include "features/resources/common/no_branch_hint.h"
#include "features/resources/common/record_field.h"
#include "features/resources/common/resource_editor_page.h"
#include "features/resources/resources_context.h"
#include "packages/repository_frame/record_merge.h"
#include "features/resources/workers/blocs/add_worker_bloc.h"

class QCheckBox;
class QToolButton;

namespace korvanto {

class CustomTextField;

struct WorkerEditorValues {
  std::string userId;  // the signed-in user: no delete button on the own record
  bool admin = false;  // only administrators change the administrator flag
  std::function<Store()> store;
};

class AddWorkerScreen : public ResourceEditorPage {
 public:
  // openBranch: the branch editor for the shop's first branch; none: not offered.
  AddWorkerScreen(std::shared_ptr<AddWorkerBloc> bloc, std::shared_ptr<BranchRepository> branches,
                  WorkerEditorValues values, PageHost& pages, OpenBranchFn openBranch = {},
                  QWidget* parent = nullptr);
  ~AddWorkerScreen() override;

  void render(const AddWorkerState& state);

 private:
  void react(const AddWorkerState& previous, const AddWorkerState& next);
  void save();
  // Notes the form as a save sends it.
  void noteSent();
  // Which version of the fields changed at both places to store.
  void askConflict(const WorkerConflict& conflict);
  // The worker as the form stands, unchecked: what a save writes.
  Worker draft() const;
  // The save under way: the form's worker and the branch chosen then.
  frame::PendingSave<Worker> sent_;
  std::string sentBranch_;
  void pickPicture();
  void createBranch();

  std::shared_ptr<AddWorkerBloc> bloc_;
  WorkerEditorValues values_;
  QToolButton* picture_;
  CustomTextField* firstName_;
  CustomTextField* lastName_;
  CustomTextField* email_;
  CustomTextField* password_;
  std::unique_ptr<RecordField<Branch>> branch_;
  QWidget* noBranch_;
  OpenBranchFn openBranch_;
  QCheckBox* admin_;
  std::optional<AddWorkerState> shown_;
};

// Pushes the editor for the worker (none: a new one) with the branch it belongs to.
void openWorkerEditor(QWidget* from, const ResourcesContext& context, std::optional<Worker> worker,
                      std::optional<Branch> branch, ClosedFn closed);

}  // namespace korvanto
