#pragma once
#include "packages/loaner_repository/loaner_repo.h"
#include "platform/backend/backend.h"

namespace korvanto {

// Loaner devices in the shop's database.
class AppwriteLoanerRepository : public LoanerRepository {
 public:
  explicit AppwriteLoanerRepository(const std::shared_ptr<backend::BackendClient>& client)
      : AppwriteLoanerRepository(backend::Databases(client), backend::Realtime(client)) {}
  AppwriteLoanerRepository(backend::Databases databases, backend::Realtime realtime)
      : databases_(std::move(databases)), realtime_(std::move(realtime)) {}

  PagedResult<Loaner> listLoaners(long long offset) override;
  PagedResult<Loaner> queryLoaners(const std::string& searchText, long long offset = 0,
                                   bool showOnlyFree = false) override;
  std::vector<Loaner> listAllLoaners() override;
  std::vector<CsvRow> generateCsvRows() override;
  frame::StreamSubscription loaner(std::function<void(std::optional<Loaner>)> listener) override;
  Loaner getLoanerById(const std::string& id) override;
  Loaner createLoaner(const Loaner& loaner) override;
  Loaner updateLoaner(const Loaner& loaner,
                      const std::optional<Loaner>& base = std::nullopt) override;
  void deleteLoaner(const Loaner& loaner) override;
  Loaner useLoaner(const std::string& loanerId, const Job& job, const std::string& worker) override;
  Loaner freeLoaner(const std::string& loanerId, const Job& job,
                    const std::string& worker) override;

 private:
  Loaner link(const std::string& loanerId, const Job& job, const std::string& worker, bool issue);

  backend::Databases databases_;
  backend::Realtime realtime_;
};

}  // namespace korvanto
