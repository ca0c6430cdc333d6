#pragma once
// The seven suggestion fields of the job form (customer, status, storage place, device,
// condition, faults, handling type) with what hangs on them: the customer's notice and
// "Bearbeiten", the status' "Benachrichtigen", the fault chips with their prices, the
// repair-price cell and the used-parts button. They write the editor's state through
// its events; render() mirrors the state into them.
#include <QString>
#include <QWidget>
#include <functional>

#include "features/jobs/dialogs/job_dialogs.h"

namespace korvanto {

class CustomTextField;

class JobSearchFields {
 public:
  // The fields are made as children of parent; the form lays them out.
  JobSearchFields(JobEditorContext context, QWidget* parent);
  ~JobSearchFields();
  JobSearchFields(const JobSearchFields&) = delete;
  JobSearchFields& operator=(const JobSearchFields&) = delete;

  CustomTextField* customer() const { return customer_; }
  CustomTextField* status() const { return status_; }
  CustomTextField* storagePlace() const { return storagePlace_; }
  CustomTextField* device() const { return device_; }
  CustomTextField* condition() const { return condition_; }
  CustomTextField* errors() const { return errors_; }
  CustomTextField* process() const { return process_; }
  // The faults field with the used-parts button at its right (while a job is open).
  QWidget* errorsRow() const { return errorsRow_; }

  // Every state the editor emits.
  void render(const AddJobState& state);

  // The form's approval-limit text, read by the repair-price cell.
  std::function<QString()> approvalLimit;
  // The pointer is over a suggestion list (true) or left it (false).
  std::function<void(bool)> onListHover;
  // A choice was made in field: the form moves the focus to its next input.
  std::function<void(CustomTextField* field)> focusNext;

 private:
  JobEditorContext context_;
  CustomTextField* customer_ = nullptr;
  CustomTextField* status_ = nullptr;
  CustomTextField* storagePlace_ = nullptr;
  CustomTextField* device_ = nullptr;
  CustomTextField* condition_ = nullptr;
  CustomTextField* errors_ = nullptr;
  CustomTextField* process_ = nullptr;
  QWidget* errorsRow_ = nullptr;
};

}  // namespace korvanto
