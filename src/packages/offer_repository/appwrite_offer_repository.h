/*
 * Stores offers as database documents and their pictures as separate files, joined only by the
 * offerImageID kept in the document. Because no transaction spans the two, creating, updating and
 * deleting each follow a fixed order and clean up through deletePicture. Reading offers does not
 * fetch picture bytes; loadOfferImages does that as a separate step.
 */
#pragma once
#include <memory>
#include <mutex>

#include "packages/offer_repository/offer_repo.h"
#include "platform/backend/backend.h"

namespace korvanto {

// Offers in the shop's database, their pictures in the offer-pictures bucket.
class AppwriteOfferRepository : public OfferRepository {
 public:
  explicit AppwriteOfferRepository(const std::shared_ptr<backend::BackendClient>& client)
      : client_(client), databases_(client), realtime_(client) {}

  PagedResult<Offer> listOffers(long long offset = 0, bool showOnlyActivated = false) override;
  std::map<std::string, std::string> loadOfferImages(
      const std::vector<Offer>& offers,
      const std::optional<std::map<std::string, std::string>>& loadedImages =
          std::nullopt) override;
  Offer createOffer(const Offer& offer, const std::optional<std::string>& picture) override;
  Offer updateOffer(const Offer& offer, bool removePicture,
                    const std::optional<std::string>& picture) override;
  void deleteOffer(const Offer& offer) override;
  frame::StreamSubscription offer(std::function<void(std::optional<Offer>)> listener) override;

 private:
  std::string uploadPicture(const Offer& offer, const std::string& bytes);
  // Whether the file is gone afterwards (deleted now or before); failures are logged.
  bool deletePicture(const std::string& fileId);

  // Kept beside the two services built from it because a Storage object is made from it for each
  // picture operation.
  std::shared_ptr<backend::BackendClient> client_;
  backend::Databases databases_;
  backend::Realtime realtime_;
};

}  // namespace korvanto
