#pragma once
// Customers and suppliers of the shop, their numbers and, for a shop linked to the
// accounting service, the linked contacts there.
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/utils/save_csv_file.h"
#include "packages/customer_repository/models/customer.h"
#include "packages/repository_frame/repository_frame.h"

namespace korvanto {

// The narrowing of the customer search besides the search text.
struct CustomerQueryOptions {
  long long offset = 0;
  bool searchBySummary = false;  // the words match the stored summary only
  // true: suppliers only, false: no suppliers, absent: both.
  std::optional<bool> showSupplier;
};

// updateCustomer stored the customer, but not every job's copy could be rewritten: the
// stored record comes with it, so the editor goes on with what is stored.
class CustomerCopiesIncomplete : public std::runtime_error {
 public:
  CustomerCopiesIncomplete(Customer stored, const std::string& reason)
      : std::runtime_error(reason), stored_(std::move(stored)) {}
  const Customer& stored() const { return stored_; }

 private:
  Customer stored_;
};

class CustomerRepository {
 public:
  virtual ~CustomerRepository() = default;

  // Each change of the customer collection; an empty element when the document cannot
  // be read. The handle ends it; the listener runs on the backend's dispatcher thread.
  [[nodiscard]] virtual frame::StreamSubscription customer(
      std::function<void(std::optional<Customer>)> listener) = 0;

  virtual Customer getCustomerById(const std::string& id) = 0;
  // One page of customers (supplier false) or suppliers, highest number first.
  virtual PagedResult<Customer> listCustomers(long long offset, bool supplier) = 0;
  // Customers and suppliers alike, highest number first.
  virtual std::vector<Customer> listAllCustomers() = 0;
  virtual std::vector<CsvRow> generateCsvRows() = 0;
  virtual PagedResult<Customer> queryCustomers(const std::string& searchText,
                                               const CustomerQueryOptions& options = {}) = 0;
  virtual long long countCustomers(bool supplier = false) = 0;
  // The kiosk's look-up through the shop data service: the matching customer's id
  // alone (no contact data); none when nobody matches.
  virtual std::optional<Customer> matchCustomer(const std::string& firstName,
                                                const std::string& lastName,
                                                const std::string& street, const std::string& plz,
                                                const std::string& city) = 0;

  // Stores a new customer or supplier with the next number (or, for a linked shop, the
  // accounting service's contact number) and leaves it in the cache under
  // "createdCustomer".
  virtual Customer createCustomer(const Customer& customer) = 0;
  // The number the next customer (supplier) will most likely get.
  virtual long long getNextCustomerNumber(bool supplier) = 0;
  // Sets the counter: the next customer (supplier) gets number + 1.
  virtual void updateCustomerNumber(long long number, bool supplier) = 0;
  // Stores the changes and rewrites the customer's copy in each of its jobs; throws
  // CustomerCopiesIncomplete when the customer is stored but a copy is not. With base (the
  // customer as the editor opened it) only what differs from it is written onto the
  // stored customer; frame::ChangedElsewhere when a field changed meanwhile was changed
  // here too (nothing written).
  virtual Customer updateCustomer(const Customer& customer,
                                  const std::optional<Customer>& base = std::nullopt) = 0;
  // The linked contact and the jobs' copies stay as they are.
  virtual void deleteCustomer(const Customer& customer) = 0;

  // Reads a contact of the accounting service (not stored).
  virtual Customer getLexofficeCustomer(const std::string& contactId) = 0;
  // Opens the contact in the service's web application; failures are only logged.
  virtual void openCustomerInLexoffice(const std::string& contactId) = 0;
  // The service's customer contacts, numbers descending as texts.
  virtual std::vector<Customer> listAllLexofficeCustomers() = 0;
};

}  // namespace korvanto
