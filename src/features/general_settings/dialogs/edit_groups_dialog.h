#pragma once
// The rules of one footer notice: fault-based or device-based, and the faults or devices
// it applies to. Saving sends the rules to the footer's container, which saves the whole
// working list at once; any other way of closing sends nothing.
#include <functional>
#include <memory>
#include <vector>

#include "components/custom_dialog.h"
#include "features/general_settings/blocs/footer_bloc.h"

class QRadioButton;
class QGridLayout;
class QLabel;

namespace korvanto {

class CustomTextField;

class EditGroupsDialog : public CustomDialog {
 public:
  // objectNames: editGroups, editGroups.errorBased, editGroups.deviceBased,
  // editGroups.search, editGroups.target<i>, editGroups.save
  EditGroupsDialog(std::shared_ptr<FooterBloc> bloc, std::size_t index, const StoreNotice& notice,
                   const FooterTargets& targets, std::function<Store()> currentStore,
                   QWidget* parent);

  bool errorBased() const { return errorBased_; }
  // The chosen targets of the category shown.
  std::vector<std::string> chosenIds() const;
  // Adds the record, or removes it when it is chosen already (a pick from the list).
  void toggle(const Device& device);
  void toggle(const Error& fault);

 private:
  void setErrorBased(bool errorBased);
  void refresh();

  std::shared_ptr<FooterBloc> bloc_;
  std::size_t index_;
  std::function<Store()> currentStore_;
  bool errorBased_ = false;
  std::vector<Device> deviceRules_;
  std::vector<Error> errorRules_;
  QRadioButton* faults_;
  QRadioButton* devices_;
  QLabel* targetsHeading_;
  QLabel* targetsText_;
  QWidget* tiles_;
  QGridLayout* grid_;
  CustomTextField* errorSearch_;
  CustomTextField* deviceSearch_;
};

EditGroupsDialog* showEditGroupsDialog(QWidget* parent, std::shared_ptr<FooterBloc> bloc,
                                       std::size_t index, const StoreNotice& notice,
                                       const FooterTargets& targets,
                                       std::function<Store()> currentStore);

}  // namespace korvanto
