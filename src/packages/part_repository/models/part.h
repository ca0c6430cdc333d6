#pragma once
// A product of the shop's stock as the screens use it.
#include <optional>
#include <string>
#include <vector>

#include "core/utils/save_csv_file.h"
#include "packages/part_repository/entities/part_entity.h"

namespace korvanto {

struct PartChanges {
  std::optional<long long> availableCount{};
  std::optional<PartAvailabilityStatus> partStatus{};
  std::optional<Tax> tax{};  // absent keeps; the tax cannot be cleared here
};

struct Part : PartFields {
  static Part fromEntity(const PartEntity& e) { return Part{static_cast<const PartFields&>(e)}; }
  PartEntity toEntity() const { return PartEntity{static_cast<const PartFields&>(*this)}; }
  Part copyWith(const PartChanges& c) const;
  // Product number, three blanks, name.
  std::string toString() const { return partNumber + "   " + name; }

  // Header row ("warenwirtschaft-...") and one row per product.
  static std::vector<CsvRow> toCsvRows(const std::vector<Part>& parts);

  bool operator==(const Part&) const = default;
};

}  // namespace korvanto
