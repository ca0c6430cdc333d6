#pragma once
#include <memory>
#include <mutex>
#include <optional>

#include "packages/customer_repository/customer_repo.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "packages/partner_repository/appwrite_partner_repository.h"
#include "platform/backend/backend.h"

namespace korvanto {

// Customers in the shop's database. With an accounting-service connection, new and
// changed customers go to the service first; the connection is replaced by the
// renewed one after every token refresh.
class AppwriteCustomerRepository : public CustomerRepository {
 public:
  explicit AppwriteCustomerRepository(const std::shared_ptr<backend::BackendClient>& client,
                                      std::optional<PartnerConnection> connection = std::nullopt,
                                      UrlOpener openUrl = {});

  frame::StreamSubscription customer(
      std::function<void(std::optional<Customer>)> listener) override;
  Customer getCustomerById(const std::string& id) override;
  PagedResult<Customer> listCustomers(long long offset, bool supplier) override;
  std::vector<Customer> listAllCustomers() override;
  std::vector<CsvRow> generateCsvRows() override;
  PagedResult<Customer> queryCustomers(const std::string& searchText,
                                       const CustomerQueryOptions& options = {}) override;
  long long countCustomers(bool supplier = false) override;
  std::optional<Customer> matchCustomer(const std::string& firstName, const std::string& lastName,
                                        const std::string& street, const std::string& plz,
                                        const std::string& city) override;
  Customer createCustomer(const Customer& customer) override;
  long long getNextCustomerNumber(bool supplier) override;
  void updateCustomerNumber(long long number, bool supplier) override;
  Customer updateCustomer(const Customer& customer,
                          const std::optional<Customer>& base = std::nullopt) override;
  void deleteCustomer(const Customer& customer) override;
  Customer getLexofficeCustomer(const std::string& contactId) override;
  void openCustomerInLexoffice(const std::string& contactId) override;
  std::vector<Customer> listAllLexofficeCustomers() override;

  // The connection as it stands after the last refresh.
  std::optional<PartnerConnection> connection() const;

 private:
  // Takes the next customer or supplier number from the store's counter in one
  // atomic step, so that two creators never get the same number.
  long long takeCustomerNumber(bool supplier);
  // The connection with a token good for five more minutes, kept for later calls;
  // throws when the repository has none.
  PartnerConnection freshConnection();
  // Raises (step 1) or lowers (step -1) the customer statistics; a failure is
  // logged, since the customer itself is already stored or deleted.
  void countInStatistics(const Customer& customer, long long step);

  mutable std::mutex connectionMutex_;
  std::optional<PartnerConnection> connection_;
  backend::Databases databases_;
  backend::Functions functions_;
  backend::Realtime realtime_;
  AppwriteJobRepository jobs_;
  AppwritePartnerRepository partners_;
  UrlOpener openUrl_;
};

}  // namespace korvanto
