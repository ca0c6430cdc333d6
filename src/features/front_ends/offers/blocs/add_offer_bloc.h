#pragma once
// The offer editor: the card's colours, lines, switch and picture while the page is
// open, and the create, update and delete of the offer.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "packages/offer_repository/offer_repo.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

// deleted: the offer is gone, the page closes.
enum class AddOfferStatus { initial, loading, loaded, saved, deleted, error };

// The largest picture file the editor takes.
inline constexpr qint64 kOfferPictureLimit = 10LL * 1024 * 1024;

struct AddOfferState {
  AddOfferStatus status = AddOfferStatus::initial;
  std::optional<Offer> offer;  // the stored offer; none until a new one is saved
  std::uint32_t firstColor = 0;
  std::uint32_t secondColor = 0;
  std::uint32_t textColor = 0xFF000000u;
  bool available = true;
  std::string line1;
  std::string line2;
  std::string line3;
  std::optional<std::string> image;  // the picture shown and saved
  // What the user did to the stored picture: chose another file, or "Bild löschen".
  // A stored offer whose picture could not be downloaded arrives without bytes; only
  // these flags, never a missing picture, change the stored file.
  bool pictureChosen = false;
  bool pictureRemoved = false;
  bool messageOverride = false;
  std::optional<std::string> message;

  bool operator==(const AddOfferState&) const = default;
};

struct InitializedOffers {
  bool operator==(const InitializedOffers&) const = default;
};
struct OfferChangeData {
  std::optional<std::uint32_t> firstColor;
  std::optional<std::uint32_t> secondColor;
  std::optional<std::uint32_t> textColor;
  std::optional<bool> available;
  std::optional<std::string> line1;
  std::optional<std::string> line2;
  std::optional<std::string> line3;
  bool operator==(const OfferChangeData&) const = default;
};
struct UploadImage {
  std::string path;
  bool operator==(const UploadImage&) const = default;
};
struct RemoveImage {
  bool operator==(const RemoveImage&) const = default;
};
struct AddOffer {
  Offer offer;
  bool operator==(const AddOffer&) const = default;
};
struct EditOffer {
  Offer offer;
  bool operator==(const EditOffer&) const = default;
};
struct DeleteOffer {
  Offer offer;
  bool operator==(const DeleteOffer&) const = default;
};
using AddOfferEvent = std::variant<InitializedOffers, OfferChangeData, UploadImage, RemoveImage,
                                   AddOffer, EditOffer, DeleteOffer>;

// The first state: the offer's colours and lines, or the theme's colours for a new one.
AddOfferState initialAddOfferState(std::uint32_t primary, std::uint32_t secondary,
                                   const std::optional<Offer>& offer,
                                   const std::optional<std::string>& image);

class AddOfferBloc : public Bloc<AddOfferEvent, AddOfferState> {
 public:
  AddOfferBloc(std::uint32_t primary, std::uint32_t secondary,
               std::shared_ptr<OfferRepository> repository,
               const std::optional<Offer>& offer = std::nullopt,
               const std::optional<std::string>& image = std::nullopt, BlocOptions options = {});
  ~AddOfferBloc() override { close(); }

 protected:
  void onEvent(const AddOfferEvent& event) override;

 private:
  void fail(const std::string& log, const std::string& message, bool override);
  void uploadImage(const std::string& path);
  std::shared_ptr<OfferRepository> repository_;
};

}  // namespace korvanto
