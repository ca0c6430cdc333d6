#pragma once
// The shop's offer cards and their pictures.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "packages/offer_repository/models/offer.h"
#include "packages/repository_frame/repository_frame.h"

namespace korvanto {

class OfferRepository {
 public:
  virtual ~OfferRepository() = default;
  // At most 25 offers from the offset, in the backend's order; with showOnlyActivated
  // only those shown on the display.
  virtual PagedResult<Offer> listOffers(long long offset = 0, bool showOnlyActivated = false) = 0;
  // Picture id -> bytes: the given ones plus a download for every other picture; a
  // picture that cannot be downloaded is logged and left out.
  virtual std::map<std::string, std::string> loadOfferImages(
      const std::vector<Offer>& offers,
      const std::optional<std::map<std::string, std::string>>& loadedImages = std::nullopt) = 0;
  virtual Offer createOffer(const Offer& offer, const std::optional<std::string>& picture) = 0;
  // New picture bytes replace the old picture; removePicture alone drops it.
  virtual Offer updateOffer(const Offer& offer, bool removePicture,
                            const std::optional<std::string>& picture) = 0;
  virtual void deleteOffer(const Offer& offer) = 0;
  // Each change of the offers; an empty element when it cannot be read. The handle
  // ends it.
  virtual frame::StreamSubscription offer(std::function<void(std::optional<Offer>)> listener) = 0;
};

}  // namespace korvanto
