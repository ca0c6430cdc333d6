#pragma once
// The faults of the shop's catalogue, with their usage counters.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/utils/save_csv_file.h"
#include "packages/device_repository/models/device.h"
#include "packages/device_repository/models/error_price.h"
#include "packages/error_repository/models/error.h"
#include "packages/repository_frame/repository_frame.h"

namespace korvanto {

// What the shop data service hands out for one device: the whole fault list (only
// when asked for) and a fresh copy of the device, each absent when not sent.
struct ErrorsAndDevice {
  std::optional<std::vector<Error>> errors;
  std::optional<Device> device;
};

class ErrorRepository {
 public:
  virtual ~ErrorRepository() = default;
  // Every fault in index order.
  virtual std::vector<Error> listAllErrorsLocal() = 0;
  virtual PagedResult<Error> listErrors(long long count = frame::kPageSize,
                                        long long offset = 0) = 0;
  // With errorPrices given, a fault whose first price entry is disabled is left out
  // of the page; the total stays the server's.
  virtual PagedResult<Error> queryErrors(
      const std::string& searchText,
      const std::optional<std::vector<ErrorPrice>>& errorPrices = std::nullopt,
      long long offset = 0) = 0;
  virtual Error getErrorById(const std::string& id) = 0;
  // The created fault is also left in the cache under "createdError".
  virtual Error createError(const Error& error) = 0;
  virtual Error updateError(const Error& error) = 0;
  // Writes index and name alone: the counter stays as the job saves keep it. With base
  // (the fault as the editor opened it) only those of the two the editor changed, and
  // frame::ChangedElsewhere when one was changed meanwhile.
  virtual Error updateErrorIndexAndName(const Error& error,
                                        const std::optional<Error>& base = std::nullopt) = 0;
  virtual void deleteError(const Error& error) = 0;
  // Each change of the collection; an empty element when the document cannot be read.
  // The listener runs on the backend's dispatcher thread.
  [[nodiscard]] virtual frame::StreamSubscription error(
      std::function<void(std::optional<Error>)> listener) = 0;
  virtual std::vector<CsvRow> generateCsvRows() = 0;
  // Adds step to the counter; a result below 0 is not written.
  virtual void incrementErrorCount(const std::string& id, long long step = 1) = 0;
  // The fault with the highest counter; nothing when there is none with a counter.
  virtual std::optional<Error> getMostUsedError() = 0;
  // The faults that can be read, in the order of the ids; the others are logged.
  virtual std::vector<Error> listErrorsById(const std::vector<std::string>& ids) = 0;
  // Through the shop data service: with loadErrors the whole fault list and the
  // device, otherwise the device alone.
  virtual ErrorsAndDevice listAllErrors(const std::string& deviceId, bool loadErrors) = 0;
};

}  // namespace korvanto
