#pragma once
// A job handling kind as the screens use it.
#include <string>

#include "core/utils/save_csv_file.h"
#include "packages/process_repository/entities/process_entity.h"

namespace korvanto {

struct Process : ProcessFields {
  // CSV export: a header row of German column names, then one row per record.
  static std::vector<CsvRow> toCsvRows(const std::vector<Process>& processes);
  static Process fromEntity(const ProcessEntity& e) {
    return Process{static_cast<const ProcessFields&>(e)};
  }
  ProcessEntity toEntity() const { return ProcessEntity{static_cast<const ProcessFields&>(*this)}; }
  std::string toString() const { return name; }

  bool operator==(const Process&) const = default;
};

}  // namespace korvanto
