#pragma once
// The storage-place editor page: Index, Bezeichnung, Filiale, the device-group grid,
// "Lagerfach leeren" while a job holds the place.
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "features/resources/common/no_branch_hint.h"
#include "features/resources/common/record_field.h"
#include "features/resources/common/resource_editor_page.h"
#include "features/resources/resources_context.h"
#include "features/resources/storage_places/blocs/add_storage_place_bloc.h"
#include "packages/repository_frame/record_merge.h"

class QGridLayout;
class QToolButton;

namespace korvanto {

class CustomDialog;
class CustomTextField;

class AddStoragePlaceScreen : public ResourceEditorPage {
 public:
  // openBranch: the branch editor for the shop's first branch; none: not offered.
  AddStoragePlaceScreen(std::shared_ptr<AddStoragePlaceBloc> bloc,
                        std::shared_ptr<BranchRepository> branches,
                        const std::vector<Branch>& knownBranches, PageHost& pages,
                        OpenBranchFn openBranch = {}, QWidget* parent = nullptr);
  ~AddStoragePlaceScreen() override;

  void render(const AddStoragePlaceState& state);
  int groupColumns() const { return columns_; }
  QToolButton* freeButton() const { return free_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void react(const AddStoragePlaceState& previous, const AddStoragePlaceState& next);
  void rebuildGroups(const AddStoragePlaceState& state);
  void save();
  // The place as the form stands, unchecked: what a save writes.
  StoragePlace draft() const;
  void fill(const StoragePlace& place);
  frame::PendingSave<StoragePlace> sent_;  // the form's place of the save under way
  void createBranch();

  std::shared_ptr<AddStoragePlaceBloc> bloc_;
  CustomTextField* index_;
  CustomTextField* name_;
  std::unique_ptr<RecordField<Branch>> branch_;
  QWidget* groupsBox_;
  QGridLayout* groups_;
  QWidget* groupsLoading_;
  QToolButton* free_;
  QWidget* noBranch_;
  OpenBranchFn openBranch_;
  std::optional<AddStoragePlaceState> shown_;
  int columns_ = 1;
};

// The number of columns of the device-group grid for a page width.
int storageGroupColumns(int width, int groups);

// "Lagerfach wirklich leeren?": "Leeren" sends ForceFreeStoragePlace.
CustomDialog* showFreeRequestDialog(QWidget* parent, std::shared_ptr<AddStoragePlaceBloc> bloc);

// Pushes the editor; `branches` are those the list knows (for the place's branch).
void openStoragePlaceEditor(QWidget* from, const ResourcesContext& context,
                            std::optional<StoragePlace> place, const std::vector<Branch>& branches,
                            ClosedFn closed);

}  // namespace korvanto
