#pragma once
// One received unit of a product as the screens use it.
#include <vector>

#include "core/utils/save_csv_file.h"
#include "packages/part_repository/entities/individual_part_entity.h"
#include "packages/part_repository/models/part.h"

namespace korvanto {

struct IndividualPart : IndividualPartFields {
  static IndividualPart fromEntity(const IndividualPartEntity& e) {
    return IndividualPart{static_cast<const IndividualPartFields&>(e)};
  }

  // Header row and one row per unit. A unit's product is the one whose id is its
  // partInfoId; units of services are left out, units without a product are kept.
  static std::vector<CsvRow> toCsvRows(const std::vector<IndividualPart>& units,
                                       const std::vector<Part>& products);

  bool operator==(const IndividualPart&) const = default;
};

}  // namespace korvanto
