/*
 * Adds up a device's prices for the given faults; a fault listed twice counts twice, and a device
 * without a price list gives 0.
 */
#include "packages/device_repository/utils/calculate_job_sum.h"

namespace korvanto {

double calculateJobSum(const Device& device, const std::vector<Error>& faults) {
  double sum = 0.0;
  if (!device.errorPrices) return sum;
  for (const auto& fault : faults) {
    for (const auto& price : *device.errorPrices) {
      if (price.error != fault.id) continue;
      if (price.repairPrice) sum += *price.repairPrice;
      break;
    }
  }
  return sum;
}

}  // namespace korvanto
