#pragma once
// An offer card as the screens use it.
#include <optional>
#include <string>

#include "packages/offer_repository/entities/offer_entity.h"

namespace korvanto {

// A new picture id; absent keeps it, kNoOfferImage removes the picture reference.
struct OfferChanges {
  std::optional<std::string> offerImageID;
};

struct Offer : OfferFields {
  static Offer fromEntity(const OfferEntity& e) {
    return Offer{static_cast<const OfferFields&>(e)};
  }
  OfferEntity toEntity() const { return OfferEntity{static_cast<const OfferFields&>(*this)}; }
  Offer copyWith(const OfferChanges& c) const {
    Offer out = *this;
    if (c.offerImageID) out.offerImageID = *c.offerImageID;
    return out;
  }
  bool hasImage() const { return offerImageID != kNoOfferImage; }

  bool operator==(const Offer&) const = default;
};

}  // namespace korvanto
