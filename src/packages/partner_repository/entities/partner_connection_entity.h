#pragma once
// A completed sign-in to an outside service, as stored. Only the backend's token
// function writes these documents; the program reads them. The tokens are secrets:
// there is deliberately no text form of this record.
#include <string>

#include "core/date_time.h"
#include "core/json.h"
#include "packages/partner_repository/models/partner_configuration.h"

namespace korvanto {

struct PartnerConnectionFields {
  PartnerConfiguration configuration;
  std::string userId;
  std::string accessToken;
  DateTime accessDies;
  std::string refreshToken;
  DateTime refreshDies;
  std::string id;

  bool operator==(const PartnerConnectionFields&) const = default;
};

// The user a connection document without "userId" reads with.
inline constexpr const char* kPartnerUserPending = "will be added later";

struct PartnerConnectionEntity : PartnerConnectionFields {
  // Fails for any use case but a completed connection's (a pending sign-in
  // document does not read), and for missing tokens, id or dates.
  static PartnerConnectionEntity fromJson(const Json& map);
  // "useCase", "userId", "accessToken", "accessDies", "refreshToken", "refreshDies", "id".
  Json toJson() const;

  bool operator==(const PartnerConnectionEntity&) const = default;
};

}  // namespace korvanto
