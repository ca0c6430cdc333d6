#pragma once
// The customer editor: creates, changes or deletes one customer or supplier, fetches its
// accounting-service contact and pages through its jobs.
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "features/customers/blocs/customer_translator.h"
#include "packages/customer_repository/customer_repo.h"
#include "packages/job_repository/job_repo.h"
#include "packages/repository_frame/record_merge.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

enum class AddCustomerStatus { initial, loading, loaded, saved, savedCreate, error };

struct AddCustomerState {
  AddCustomerStatus status = AddCustomerStatus::initial;
  std::optional<Customer> customer;           // the record edited; after a save the stored one
  std::optional<Customer> lexofficeCustomer;  // the contact fetched last
  std::string category = "Kunde";
  bool showHistory = false;
  long long documentCount = 0;
  long long offset = 0;
  std::optional<std::vector<JobOverview>> customerJobHistorie;
  Language language = Language::german;
  bool kiosk = false;
  std::optional<std::string> message;
  bool messageOverride = false;  // the message is shown alone
  // A save refused because fields it changed were changed at another place meanwhile;
  // the page asks which version to keep (ResolveCustomerConflict).
  std::optional<frame::SaveConflict<Customer>> conflict;
  bool conflictCreatesJob = false;

  bool operator==(const AddCustomerState&) const = default;
};

// A customer counts as linked to a contact only with a non-empty contact id.
bool customerLinked(const Customer& customer);

struct InitializeCustomer {};
struct ChangeCategory {
  std::string category;
};
struct AddCustomer {
  Customer customer;
  bool createJob = false;
};
struct EditCustomer {
  Customer customer;
  bool createJob = false;
};
struct DeleteCustomer {
  Customer customer;
};
struct GetLexofficeCustomer {
  std::string contactId;
};
struct OpenCustomerInLexoffice {};
struct LoadCustomerJobHistorie {
  long long offset = 0;
};
struct ToggleCustomerJobHistorie {};
// The user's answer to a conflict: keep the other version of the conflicting fields or
// store their own; their other changes are stored either way.
struct ResolveCustomerConflict {
  bool keepMine = false;
};
// Sent by the container itself after an edit: the page has refilled its fields.
struct FinishCustomerEdit {
  bool createJob = false;
};
using AddCustomerEvent =
    std::variant<InitializeCustomer, ChangeCategory, AddCustomer, EditCustomer, DeleteCustomer,
                 GetLexofficeCustomer, OpenCustomerInLexoffice, LoadCustomerJobHistorie,
                 ToggleCustomerJobHistorie, FinishCustomerEdit, ResolveCustomerConflict>;

struct AddCustomerArgs {
  std::optional<Customer> customer;
  bool kiosk = false;
  Language language = Language::german;
};

class AddCustomerBloc : public Bloc<AddCustomerEvent, AddCustomerState> {
 public:
  AddCustomerBloc(std::shared_ptr<CustomerRepository> customers,
                  std::shared_ptr<JobRepository> jobs, AddCustomerArgs args = {},
                  BlocOptions options = {});
  ~AddCustomerBloc() override;

  const std::shared_ptr<CustomerRepository>& customerRepository() const { return customers_; }
  const std::shared_ptr<JobRepository>& jobRepository() const { return jobs_; }

 protected:
  void onEvent(const AddCustomerEvent& event) override;

 private:
  // base: the record the edit was made on (the one shown, unless a conflict gave another).
  void save(const Customer& customer, bool createJob, bool edit,
            const std::optional<Customer>& base = std::nullopt);
  void fail(const char* logText, const std::exception& e, std::string message, bool override);
  void loadHistory(long long offset);

  std::shared_ptr<CustomerRepository> customers_;
  std::shared_ptr<JobRepository> jobs_;
};

}  // namespace korvanto
