#include "packages/partner_repository/models/partner_connection.h"

#include "core/patch.h"

namespace korvanto {

PartnerConnection PartnerConnection::copyWith(const PartnerConnectionChanges& c) const {
  PartnerConnection out = *this;
  out.accessToken = keepOr(c.accessToken, accessToken);
  out.accessDies = keepOr(c.accessDies, accessDies);
  out.refreshToken = keepOr(c.refreshToken, refreshToken);
  out.refreshDies = keepOr(c.refreshDies, refreshDies);
  out.id = keepOr(c.id, id);
  return out;
}

}  // namespace korvanto
