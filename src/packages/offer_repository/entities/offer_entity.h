#pragma once
// An advertising card of the shop, shown on the television display and the idle
// signature pad when it is available.
#include <cstdint>
#include <string>

#include "core/json.h"

namespace korvanto {

// The picture id of an offer without picture.
inline constexpr const char* kNoOfferImage = "n";

struct OfferFields {
  std::string offerName;
  std::string offerImageID = kNoOfferImage;  // file in the offer-pictures bucket
  std::string line1;
  std::string line2;
  std::string line3;
  std::uint32_t color1 = 0;  // ARGB, background gradient
  std::uint32_t color2 = 0;
  std::uint32_t textColor = 0;
  bool available = false;
  std::string id;

  bool operator==(const OfferFields&) const = default;
};

struct OfferEntity : OfferFields {
  // Every key is required; colours are hexadecimal ARGB texts.
  static OfferEntity fromJson(const Json& map);
  // "offerName", "offerImageID", "line1".."line3", "color1", "color2", "textColor",
  // "available", "storeID".
  Json toJson() const;

  bool operator==(const OfferEntity&) const = default;
};

}  // namespace korvanto
