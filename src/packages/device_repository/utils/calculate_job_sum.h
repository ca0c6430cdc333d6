#pragma once
#include <vector>

#include "packages/device_repository/models/device.h"
#include "packages/error_repository/models/error.h"

namespace korvanto {

// The suggested repair price: for each fault, the price of the device's first price
// entry for that fault (whether offered or not); faults without a priced entry add 0.
double calculateJobSum(const Device& device, const std::vector<Error>& faults);

}  // namespace korvanto
