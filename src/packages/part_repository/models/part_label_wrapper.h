#pragma once
// What one part label shows: the unit, its product and the devices it fits.
#include <vector>

#include "packages/device_repository/models/device.h"
#include "packages/part_repository/models/individual_part.h"
#include "packages/part_repository/models/part.h"

namespace korvanto {

struct PartLabelWrapper {
  IndividualPart individualPart;
  Part part;
  std::vector<Device> devices;

  bool operator==(const PartLabelWrapper&) const = default;
};

}  // namespace korvanto
