#pragma once
// The branch editor page: seven fields, the letter paper (pick, preview, remove) and
// the save button. Stays open after saving; closes after a deletion went through.
#include <QLabel>
#include <memory>
#include <optional>

#include "features/resources/branches/blocs/add_branch_bloc.h"
#include "features/resources/common/resource_editor_page.h"
#include "features/resources/resources_context.h"
#include "packages/repository_frame/record_merge.h"

class QToolButton;

namespace korvanto {

class CustomTextField;
class ContainerIconButton;

class AddBranchScreen : public ResourceEditorPage {
 public:
  AddBranchScreen(std::shared_ptr<AddBranchBloc> bloc, PageHost& pages, QWidget* parent = nullptr);
  ~AddBranchScreen() override;

  void render(const AddBranchState& state);
  QLabel* preview() const { return preview_; }
  // The preview shows a rendered page (not the camera icon).
  bool previewShown() const { return previewShown_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void react(const AddBranchState& previous, const AddBranchState& next);
  void save();
  // The branch as the form stands, unchecked: what a save writes.
  Branch draft() const;
  void fill(const Branch& branch);
  frame::PendingSave<Branch> sent_;  // the form's branch of the save under way
  void pick();
  void showPreview(const std::optional<std::string>& bytes, bool stored);

  std::shared_ptr<AddBranchBloc> bloc_;
  CustomTextField* number_;
  CustomTextField* name_;
  CustomTextField* street_;
  CustomTextField* plz_;
  CustomTextField* city_;
  CustomTextField* email_;
  CustomTextField* phone_;
  QLabel* preview_;
  QToolButton* removePdf_;
  ContainerIconButton* save_;
  std::optional<AddBranchState> shown_;
  std::optional<std::string> previewBytes_;
  bool previewShown_ = false;
  int previewSerial_ = 0;
};

// Pushes the editor for the branch (none: a new one); `closed` runs once it is gone, and
// `saved` then gets the branch as last stored (none when nothing was stored).
void openBranchEditor(QWidget* from, const ResourcesContext& context, std::optional<Branch> branch,
                      ClosedFn closed,
                      std::function<void(std::optional<Branch>)> saved = {});

}  // namespace korvanto
