/*
 * Declares the fault repository that works on the backend's database, functions, storage and
 * realtime services. The constructor builds all four handles from the same client, and the methods
 * keep no other state between calls.
 */
#pragma once
#include <memory>

#include "packages/error_repository/error_repo.h"
#include "platform/backend/backend.h"

namespace korvanto {

// Faults in the shop's database, ordered by index.
class AppwriteErrorRepository : public ErrorRepository {
 public:
  explicit AppwriteErrorRepository(const std::shared_ptr<backend::BackendClient>& client)
      : databases_(client), functions_(client), storage_(client), realtime_(client) {}

  std::vector<Error> listAllErrorsLocal() override;
  // Default arguments follow the static type of the object, not the override that runs. They have
  // to match those in error_repo.h, or a call through the base class would page differently.
  PagedResult<Error> listErrors(long long count = frame::kPageSize, long long offset = 0) override;
  PagedResult<Error> queryErrors(
      const std::string& searchText,
      const std::optional<std::vector<ErrorPrice>>& errorPrices = std::nullopt,
      long long offset = 0) override;
  Error getErrorById(const std::string& id) override;
  Error createError(const Error& error) override;
  Error updateError(const Error& error) override;
  Error updateErrorIndexAndName(const Error& error,
                                const std::optional<Error>& base = std::nullopt) override;
  void deleteError(const Error& error) override;
  frame::StreamSubscription error(std::function<void(std::optional<Error>)> listener) override;
  std::vector<CsvRow> generateCsvRows() override;
  void incrementErrorCount(const std::string& id, long long step = 1) override;
  std::optional<Error> getMostUsedError() override;
  std::vector<Error> listErrorsById(const std::vector<std::string>& ids) override;
  ErrorsAndDevice listAllErrors(const std::string& deviceId, bool loadErrors) override;

 private:
  // Used by the methods that read or write faults directly. functions_ and storage_ serve
  // listAllErrors alone, realtime_ serves error().
  backend::Databases databases_;
  backend::Functions functions_;
  backend::Storage storage_;
  backend::Realtime realtime_;
};

}  // namespace korvanto
