/*
 * Offers the shop's statuses as lists, single records, CSV rows and a stream of changes. Both
 * constructors end in the same two handles, one for stored documents and one for live changes, and
 * the methods work through these.
 */
#pragma once
#include "packages/status_repository/status_repo.h"
#include "platform/backend/backend.h"

namespace korvanto {

// Statuses in the shop's database, ordered by index.
class AppwriteStatusRepository : public StatusRepository {
 public:
  // Both handles are made from the same client.
  explicit AppwriteStatusRepository(const std::shared_ptr<backend::BackendClient>& client)
      : AppwriteStatusRepository(backend::Databases(client), backend::Realtime(client)) {}
  // Takes ready-made handles, so a caller that already holds a pair can share them.
  AppwriteStatusRepository(backend::Databases databases, backend::Realtime realtime)
      : databases_(std::move(databases)), realtime_(std::move(realtime)) {}

  std::vector<Status> listAllStatus() override;
  PagedResult<Status> listStatus(long long offset) override;
  PagedResult<Status> queryStatus(const std::string& searchText, long long offset = 0) override;
  Status getStatusById(const std::string& id) override;
  Status createStatus(const Status& status) override;
  // The optional base is the version the changes were made from; leaving it out writes the full
  // record.
  Status updateStatus(const Status& status,
                      const std::optional<Status>& base = std::nullopt) override;
  void deleteStatus(const Status& status) override;
  frame::StreamSubscription status(std::function<void(std::optional<Status>)> listener) override;
  std::vector<CsvRow> generateCsvRows() override;
  Status getLastStatus() override;
  Status getFirstStatus() override;
  Status getKVAStauts() override;

 private:
  // The text in missing becomes the exception's message when nothing matches.
  Status first(const std::vector<std::string>& queries, const char* missing);
  backend::Databases databases_;
  backend::Realtime realtime_;
};

}  // namespace korvanto
