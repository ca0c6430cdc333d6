#pragma once
// A fault as the screens use it. Equality leaves out the usage counter: two faults
// that differ only in how often they were used are the same fault.
#include <optional>
#include <string>

#include "core/patch.h"

#include "core/utils/save_csv_file.h"
#include "packages/error_repository/entities/error_entity.h"

namespace korvanto {

struct ErrorChanges {
  std::optional<long long> timesUsed;
};

struct Error : ErrorFields {
  // CSV export: a header row of German column names, then one row per record.
  static std::vector<CsvRow> toCsvRows(const std::vector<Error>& errors);
  static Error fromEntity(const ErrorEntity& e) {
    return Error{static_cast<const ErrorFields&>(e)};
  }
  ErrorEntity toEntity() const { return ErrorEntity{static_cast<const ErrorFields&>(*this)}; }
  Error copyWith(const ErrorChanges& c) const;
  std::string toString() const { return name; }

  bool operator==(const Error& o) const;
};

}  // namespace korvanto
