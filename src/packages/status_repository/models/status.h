#pragma once
// A job status as the screens use it.
#include <string>

#include "core/utils/save_csv_file.h"
#include "packages/status_repository/entities/status_entity.h"

namespace korvanto {

struct Status : StatusFields {
  // CSV export: a header row of German column names, then one row per record.
  static std::vector<CsvRow> toCsvRows(const std::vector<Status>& statuses);
  static Status fromEntity(const StatusEntity& e) {
    return Status{static_cast<const StatusFields&>(e)};
  }
  StatusEntity toEntity() const { return StatusEntity{static_cast<const StatusFields&>(*this)}; }
  std::string toString() const { return name; }

  bool operator==(const Status&) const = default;
};

}  // namespace korvanto
