/*
 * Makes copies with another usage counter and compares faults; the dates count too, so a later
 * updatedAt makes two records unequal.
 */
#include "packages/error_repository/models/error.h"

namespace korvanto {

Error Error::copyWith(const ErrorChanges& c) const {
  Error out = *this;
  out.timesUsed = keepOr(c.timesUsed, timesUsed);
  return out;
}

bool Error::operator==(const Error& o) const {
  return index == o.index && name == o.name && id == o.id && updatedAt == o.updatedAt &&
         createdAt == o.createdAt;
}

}  // namespace korvanto
