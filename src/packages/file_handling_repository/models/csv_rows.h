#pragma once
// CSV export rows of the record lists whose records live in other packages: a header
// row of German column names, then one row per record in list order. (Products,
// individual parts, maintenances, storage places and loaners have theirs as
// `toCsvRows` on their own classes.)
#include <vector>

#include "core/utils/save_csv_file.h"
#include "packages/condition_repository/models/condition.h"
#include "packages/customer_repository/models/customer.h"
#include "packages/device_repository/models/device.h"
#include "packages/error_repository/models/error.h"
#include "packages/job_repository/models/job.h"
#include "packages/process_repository/models/process.h"
#include "packages/status_repository/models/status.h"

namespace korvanto {

std::vector<CsvRow> jobCsvRows(const std::vector<Job>& jobs);
std::vector<CsvRow> customerCsvRows(const std::vector<Customer>& customers);
// Five fixed columns, then one price column per fault of `errors`, in that order.
std::vector<CsvRow> deviceCsvRows(const std::vector<Device>& devices,
                                  const std::vector<Error>& errors);
std::vector<CsvRow> statusCsvRows(const std::vector<Status>& statuses);
std::vector<CsvRow> processCsvRows(const std::vector<Process>& processes);
std::vector<CsvRow> conditionCsvRows(const std::vector<Condition>& conditions);
std::vector<CsvRow> errorCsvRows(const std::vector<Error>& errors);

// The status colour as eight lower-case hex digits, alpha first; none is "00000000".
std::string colorCell(const std::optional<std::uint32_t>& argb);

}  // namespace korvanto
