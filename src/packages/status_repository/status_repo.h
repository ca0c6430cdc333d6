#pragma once
// The job statuses of the shop's catalogue.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/utils/save_csv_file.h"
#include "packages/repository_frame/repository_frame.h"
#include "packages/status_repository/models/status.h"

namespace korvanto {

class StatusRepository {
 public:
  virtual ~StatusRepository() = default;
  virtual std::vector<Status> listAllStatus() = 0;
  virtual PagedResult<Status> listStatus(long long offset) = 0;
  virtual PagedResult<Status> queryStatus(const std::string& searchText, long long offset = 0) = 0;
  virtual Status getStatusById(const std::string& id) = 0;
  virtual Status createStatus(const Status& status) = 0;
  // With base (the status as the editor opened it) only what the editor changed is
  // written; frame::ChangedElsewhere when a field it changed was changed meanwhile.
  virtual Status updateStatus(const Status& status,
                              const std::optional<Status>& base = std::nullopt) = 0;
  virtual void deleteStatus(const Status& status) = 0;
  // Each change of the collection; an empty element when the document cannot be read.
  // The listener runs on the backend's dispatcher thread.
  [[nodiscard]] virtual frame::StreamSubscription status(
      std::function<void(std::optional<Status>)> listener) = 0;
  virtual std::vector<CsvRow> generateCsvRows() = 0;
  // The status with the highest index (finished jobs); throws when there is none.
  virtual Status getLastStatus() = 0;
  // The status with the lowest index (new jobs); throws when there is none.
  virtual Status getFirstStatus() = 0;
  // The first status of type kvaAsked in index order; throws when there is none.
  virtual Status getKVAStauts() = 0;
};

}  // namespace korvanto
