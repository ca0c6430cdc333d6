#include "packages/kva_repository/utils/calculate_kva_sum.h"

namespace korvanto {

double calculateKvaSum(const Kva& kva) {
  double sum = kva.kvaPrice;
  for (const auto& group : kva.optionalPositions) {
    for (const auto& option : group) {
      if (option.s) sum += option.p;
    }
  }
  return sum;
}

}  // namespace korvanto
