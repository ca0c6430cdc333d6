#include "packages/offer_repository/appwrite_offer_repository.h"

#include "core/logger.h"
#include "core/store_context.h"

namespace korvanto {

namespace Query = backend::Query;

namespace {

Offer readOffer(const Json& document) {
  return Offer::fromEntity(OfferEntity::fromJson(document));
}

}  // namespace

std::string AppwriteOfferRepository::uploadPicture(const Offer& offer, const std::string& bytes) {
  auto file = backend::Storage(client_).createFile(
      ids::offerImages, "unique()", StoreContext::storeId() + "_" + offer.offerName, bytes);
  return file.at("$id").get<std::string>();
}

bool AppwriteOfferRepository::deletePicture(const std::string& fileId) {
  try {
    backend::Storage(client_).deleteFile(ids::offerImages, fileId);
  } catch (const backend::BackendException& e) {
    if (e.code() == 404) return true;
    logger().e("could not delete offer image ", e);
    return false;
  } catch (const std::exception& e) {
    logger().e("could not delete offer image ", e);
    return false;
  }
  return true;
}

PagedResult<Offer> AppwriteOfferRepository::listOffers(long long offset, bool showOnlyActivated) {
  std::vector<std::string> queries{Query::limit(frame::kPageSize), Query::offset(offset)};
  if (showOnlyActivated) queries.push_back(Query::equal("available", true));
  return frame::toPaged<Offer>(
      databases_.listDocuments(StoreContext::databaseId(), ids::offers, queries), readOffer);
}

std::map<std::string, std::string> AppwriteOfferRepository::loadOfferImages(
    const std::vector<Offer>& offers,
    const std::optional<std::map<std::string, std::string>>& loadedImages) {
  std::map<std::string, std::string> out =
      loadedImages.value_or(std::map<std::string, std::string>{});
  backend::Storage storage(client_);
  for (const auto& offer : offers) {
    if (!offer.hasImage() || out.count(offer.offerImageID)) continue;
    try {
      out[offer.offerImageID] = storage.getFileDownload(ids::offerImages, offer.offerImageID);
    } catch (const std::exception& e) {
      logger().e("could not load offer image: ", e);
    }
  }
  return out;
}

// The picture goes up first; when the document cannot be written it is taken away
// again, so no picture is left without its offer.
Offer AppwriteOfferRepository::createOffer(const Offer& offer,
                                           const std::optional<std::string>& picture) {
  Offer stored = offer.copyWith({.offerImageID = kNoOfferImage});
  if (picture) stored.offerImageID = uploadPicture(offer, *picture);
  try {
    return readOffer(databases_.createDocument(StoreContext::databaseId(), ids::offers, "unique()",
                                               stored.toEntity().toJson()));
  } catch (...) {
    if (stored.hasImage()) deletePicture(stored.offerImageID);
    throw;
  }
}

// A new picture replaces the old one only once the document points at it, so a
// failed update never leaves the offer without its picture.
Offer AppwriteOfferRepository::updateOffer(const Offer& offer, bool removePicture,
                                           const std::optional<std::string>& picture) {
  Offer stored = offer;
  const bool hadPicture = offer.hasImage();
  if (!picture && removePicture && hadPicture) {
    // a picture that cannot be deleted stays on the offer
    if (deletePicture(offer.offerImageID)) stored.offerImageID = kNoOfferImage;
  }
  if (picture) stored.offerImageID = uploadPicture(offer, *picture);

  Offer updated;
  try {
    updated = readOffer(databases_.updateDocument(StoreContext::databaseId(), ids::offers, offer.id,
                                                  stored.toEntity().toJson()));
  } catch (...) {
    if (picture) deletePicture(stored.offerImageID);
    throw;
  }
  if (picture && hadPicture) deletePicture(offer.offerImageID);
  return updated;
}

// The document goes first: a picture that cannot be deleted is only left over,
// while a document pointing at a deleted picture would show a broken card.
void AppwriteOfferRepository::deleteOffer(const Offer& offer) {
  databases_.deleteDocument(StoreContext::databaseId(), ids::offers, offer.id);
  if (offer.hasImage()) deletePicture(offer.offerImageID);
}

frame::StreamSubscription AppwriteOfferRepository::offer(
    std::function<void(std::optional<Offer>)> listener) {
  return frame::StreamSubscription(frame::mappedStream<Offer>(
      realtime_, frame::collectionChannel(StoreContext::databaseId(), ids::offers), readOffer,
      std::move(listener)));
}

}  // namespace korvanto
