#pragma once
// A device condition as the screens use it.
#include <string>

#include "core/utils/save_csv_file.h"
#include "packages/condition_repository/entities/condition_entity.h"

namespace korvanto {

struct Condition : ConditionFields {
  // CSV export: a header row of German column names, then one row per record.
  static std::vector<CsvRow> toCsvRows(const std::vector<Condition>& conditions);
  static Condition fromEntity(const ConditionEntity& e) {
    return Condition{static_cast<const ConditionFields&>(e)};
  }
  ConditionEntity toEntity() const {
    return ConditionEntity{static_cast<const ConditionFields&>(*this)};
  }
  std::string toString() const { return name; }

  bool operator==(const Condition&) const = default;
};

}  // namespace korvanto
