#pragma once
// The loaner editor page: Name, Gerät (with "Gerät erstellen"), IMEI or serial number,
// save, and the loan history with its add button.
#include <memory>
#include <optional>
#include <vector>

#include "features/resources/common/record_field.h"
#include "features/resources/common/resource_editor_page.h"
#include "features/resources/loaners/blocs/add_loaner_bloc.h"
#include "features/resources/resources_context.h"
#include "packages/repository_frame/record_merge.h"

class QVBoxLayout;

namespace korvanto {

class CustomTextField;
class HistorieRow;

struct LoanerEditorValues {
  bool showIMEI = false;
  std::string lastName;  // the worker of new history lines
  std::function<void(QWidget* from, std::function<void(std::optional<Device>)> done)> openDevice;
};

class AddLoanerScreen : public ResourceEditorPage {
 public:
  AddLoanerScreen(std::shared_ptr<AddLoanerBloc> bloc, LoanerEditorValues values, PageHost& pages,
                  QWidget* parent = nullptr);
  ~AddLoanerScreen() override;

  void render(const AddLoanerState& state);
  const std::vector<HistorieRow*>& historieRows() const { return rows_; }

 private:
  void react(const AddLoanerState& previous, const AddLoanerState& next);
  void rebuildHistorie(const AddLoanerState& state);
  void save();
  // The loaner as the form stands, unchecked: what a save writes.
  Loaner draft() const;
  frame::PendingSave<Loaner> sent_;  // the form's loaner of the save under way

  std::shared_ptr<AddLoanerBloc> bloc_;
  LoanerEditorValues values_;
  CustomTextField* name_;
  std::unique_ptr<RecordField<Device>> device_;
  CustomTextField* imei_;
  QVBoxLayout* historie_;
  std::vector<HistorieRow*> rows_;
  std::optional<AddLoanerState> shown_;
};

void openLoanerEditor(QWidget* from, const ResourcesContext& context, std::optional<Loaner> loaner,
                      ClosedFn closed);

}  // namespace korvanto
