#pragma once
// The product search of the used-parts dialog: where a part is stored and how many are
// free, and services or products without serial numbers added straight away.
//
// objectNames: partSearchDialog, partSearchDialog.text (input), partSearchDialog.hit<i>
// (with .stock, .count, .storage, .number, .name, .description, .add),
// partSearchDialog.loading, partSearchDialog.close.
#include <memory>

#include "components/custom_dialog.h"
#include "features/jobs/blocs/part_job_bloc/add_part_job_bloc.h"
#include "features/jobs/dialogs/job_dialogs.h"

class QVBoxLayout;

namespace korvanto {

class CustomTextField;
class LoadingOverlay;

class PartSearchDialog : public CustomDialog {
 public:
  // Borrows the used-parts dialog's container: it is neither made nor closed here.
  PartSearchDialog(JobEditorContext context, std::shared_ptr<AddPartJobBloc> bloc,
                   QWidget* parent = nullptr);

  void render(const AddPartJobState& state);

 private:
  void rebuildHits(const std::vector<Part>& hits);

  JobEditorContext context_;
  std::shared_ptr<AddPartJobBloc> bloc_;
  std::vector<Part> shownHits_;
  bool rendered_ = false;
  CustomTextField* text_ = nullptr;
  QWidget* hits_ = nullptr;
  QVBoxLayout* hitsLayout_ = nullptr;
  LoadingOverlay* loading_ = nullptr;
};

// Opens the search over parent; done(true) after "direkt hinzufügen", false however
// else it closed.
void showPartSearchDialog(QWidget* parent, const JobEditorContext& context,
                          std::shared_ptr<AddPartJobBloc> bloc, DialogDone done);

}  // namespace korvanto
