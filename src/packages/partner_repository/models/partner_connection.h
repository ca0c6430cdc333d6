#pragma once
// A connection to an outside service as the program uses it.
#include <optional>
#include <string>

#include "packages/partner_repository/entities/partner_connection_entity.h"

namespace korvanto {

// The renewed tokens; absent keeps the current value. Service and user always stay.
struct PartnerConnectionChanges {
  std::optional<std::string> accessToken;
  std::optional<DateTime> accessDies;
  std::optional<std::string> refreshToken;
  std::optional<DateTime> refreshDies;
  std::optional<std::string> id;
};

struct PartnerConnection : PartnerConnectionFields {
  static PartnerConnection fromEntity(const PartnerConnectionEntity& e) {
    return PartnerConnection{static_cast<const PartnerConnectionFields&>(e)};
  }
  PartnerConnectionEntity toEntity() const {
    return PartnerConnectionEntity{static_cast<const PartnerConnectionFields&>(*this)};
  }
  PartnerConnection copyWith(const PartnerConnectionChanges& c) const;

  bool operator==(const PartnerConnection&) const = default;
};

}  // namespace korvanto
