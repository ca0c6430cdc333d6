#include "packages/kva_repository/models/kva.h"

#include <cmath>

#include "core/patch.h"

namespace korvanto {

Kva Kva::copyWith(const KvaChanges& c) const {
  Kva out = *this;
  out.status = keepOr(c.status, status);
  out.statusType = keepOr(c.statusType, statusType);
  return out;
}

double Kva::topSum() const {
  double total = kvaPrice;
  for (const auto& group : optionalPositions) {
    double best = 0;
    for (const auto& option : group) {
      if (!std::isnan(option.p) && option.p > best) best = option.p;
    }
    total += best;
  }
  return total;
}

std::string Kva::toString() const {
  return "Kostenvoranschlag zu Auftrag " + jobNumber + " über ";
}

}  // namespace korvanto
