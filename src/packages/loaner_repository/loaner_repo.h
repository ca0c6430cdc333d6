#pragma once
// The loaner devices lent to customers while their device is repaired.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/utils/save_csv_file.h"
#include "packages/job_repository/models/job.h"
#include "packages/loaner_repository/models/loaner.h"
#include "packages/repository_frame/repository_frame.h"

namespace korvanto {

class LoanerRepository {
 public:
  virtual ~LoanerRepository() = default;
  // Lent-out loaners first.
  virtual PagedResult<Loaner> listLoaners(long long offset) = 0;
  virtual PagedResult<Loaner> queryLoaners(const std::string& searchText, long long offset = 0,
                                           bool showOnlyFree = false) = 0;
  virtual std::vector<Loaner> listAllLoaners() = 0;
  virtual std::vector<CsvRow> generateCsvRows() = 0;
  [[nodiscard]] virtual frame::StreamSubscription loaner(
      std::function<void(std::optional<Loaner>)> listener) = 0;
  virtual Loaner getLoanerById(const std::string& id) = 0;
  virtual Loaner createLoaner(const Loaner& loaner) = 0;
  // Writes the editor's keys; the job link and `issued` stay as stored. `base` is the
  // loaner as the editor read it: history lines stored since (a job issuing or taking
  // back the loaner) are kept beside the edited lines.
  virtual Loaner updateLoaner(const Loaner& loaner,
                              const std::optional<Loaner>& base = std::nullopt) = 0;
  // Fails with a German text while the stored loaner is still linked to a job.
  virtual void deleteLoaner(const Loaner& loaner) = 0;
  // Issue to / take back from a job, with a line in the loaner's history. Issuing a
  // loaner that another job holds fails with a German text. Taking back from a stored
  // job (with id) changes nothing when another job holds the loaner by now; a job
  // without id takes it back from whoever holds it.
  virtual Loaner useLoaner(const std::string& loanerId, const Job& job,
                           const std::string& worker) = 0;
  virtual Loaner freeLoaner(const std::string& loanerId, const Job& job,
                            const std::string& worker) = 0;
};

}  // namespace korvanto
