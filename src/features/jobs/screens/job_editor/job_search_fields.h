#pragma once
// The seven suggestion fields of the job form (customer, status, storage place, device,
// condition, faults, handling type) with what hangs on them: the customer's notice and
// "Bearbeiten", the status' "Benachrichtigen", the fault chips with their prices, the
// repair-price cell and the used-parts button. They write the editor's state through
// its events; render() mirrors the state into them.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "features/jobs/dialogs/job_dialogs.h"

class QLabel;

namespace korvanto {

class CustomTextField;
class CustomDataCell;
class ContainerIconButton;
struct SuggestionEntry;
struct SuggestionResult;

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
  // The approval limit changed: the repair-price cell compares against it again.
  void refreshRepairPrice();

  // The form's approval-limit text, read by the repair-price cell.
  std::function<QString()> approvalLimit;
  // The pointer is over a suggestion list (true) or left it (false).
  std::function<void(bool)> onListHover;
  // The user changed a choice (chose, cleared, created or added a fault): the form then
  // holds something the stored job does not.
  std::function<void()> onEdited;

 private:
  enum class Choice { customer, status, storagePlace, device, condition, process };
  static constexpr int kChoices = 6;

  CustomTextField* makeChoiceField(Choice choice);
  CustomTextField* makeErrorsField();
  CustomTextField* fieldOf(Choice choice) const;
  void choose(Choice choice, const std::optional<SuggestionEntry>& entry);
  void choiceFocusLost(Choice choice, const std::optional<SuggestionResult>& result, int row);
  void createCustomer();
  void createDevice();
  void createError();
  void editCustomer();
  void notifyCustomer();
  void openJobSum();
  void openParts();
  bool awaitingSignature() const;
  void listHover(bool over);
  void renderCustomerExtras();
  void renderNotify();

  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  JobEditorContext context_;
  // The page the fields live on; gone once the screen is closed.
  QPointer<QWidget> page_;
  AddJobState state_;
  // The user typed into the field since its last choice: its text is the user's.
  bool typed_[kChoices] = {};
  // The storage place the user typed over: its state, still on the way out, is no choice.
  std::string typedOverPlace_;

  CustomTextField* customer_ = nullptr;
  CustomTextField* status_ = nullptr;
  CustomTextField* storagePlace_ = nullptr;
  CustomTextField* device_ = nullptr;
  CustomTextField* condition_ = nullptr;
  CustomTextField* errors_ = nullptr;
  CustomTextField* process_ = nullptr;
  QWidget* errorsRow_ = nullptr;

  // Shown inside a field while it holds a choice.
  QLabel* choiceIcon_[kChoices] = {};
  QLabel* noticeIcon_ = nullptr;
  ContainerIconButton* editCustomer_ = nullptr;
  ContainerIconButton* notify_ = nullptr;
  QWidget* priceSlot_ = nullptr;
  CustomDataCell* priceCell_ = nullptr;
  QLabel* priceText_ = nullptr;
  // Under the faults while the chosen device has no price for them.
  QLabel* priceHint_ = nullptr;
  int priceTone_ = -2;  // the cell's colour as built: -1 default, 0 within, 1 over the limit
  ContainerIconButton* parts_ = nullptr;
  QString chipPrices_;  // the prices the fault chips were built with
};

}  // namespace korvanto
