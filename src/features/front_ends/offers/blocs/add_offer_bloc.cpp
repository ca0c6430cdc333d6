/*
 * Keeps the editing state of one offer and turns events into new states and repository calls.
 * Handlers copy state(), change a few fields and emit the copy, so the rest of the form survives
 * even a failure. Uploading, creating, editing and deleting emit loading first and end in loaded,
 * saved, deleted or, through fail(), error. The flags pictureChosen and pictureRemoved carry the
 * user's picture choice from uploadImage and RemoveImage to the next EditOffer, where they decide
 * what happens to the stored file.
 */
#include "features/front_ends/offers/blocs/add_offer_bloc.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>

#include "core/logger.h"

namespace korvanto {

AddOfferState initialAddOfferState(std::uint32_t primary, std::uint32_t secondary,
                                   const std::optional<Offer>& offer,
                                   const std::optional<std::string>& image) {
  AddOfferState s;
  s.firstColor = primary;
  s.secondColor = secondary;
  // Without an offer the image argument is ignored and the lines stay empty. With one, its own
  // colours replace primary and secondary. The status stays initial either way.
  if (offer) {
    s.offer = offer;
    s.firstColor = offer->color1;
    s.secondColor = offer->color2;
    s.textColor = offer->textColor;
    s.available = offer->available;
    s.line1 = offer->line1;
    s.line2 = offer->line2;
    s.line3 = offer->line3;
    s.image = image;
  }
  return s;
}

AddOfferBloc::AddOfferBloc(std::uint32_t primary, std::uint32_t secondary,
                           std::shared_ptr<OfferRepository> repository,
                           const std::optional<Offer>& offer,
                           const std::optional<std::string>& image, BlocOptions options)
    : Bloc(initialAddOfferState(primary, secondary, offer, image), options),
      repository_(std::move(repository)) {}

// Only status, message and messageOverride change, so the lines, colours and picture are still
// there for another try.
void AddOfferBloc::fail(const std::string& log, const std::string& message, bool override) {
  logger().e(log + message);
  auto s = state();
  s.status = AddOfferStatus::error;
  s.message = message;
  s.messageOverride = override;
  emit(s);
}

void AddOfferBloc::uploadImage(const std::string& path) {
  auto s = state();
  s.status = AddOfferStatus::loading;
  s.messageOverride = false;
  emit(s);
  auto refuse = [this](const std::string& why) {
    fail("Ausgewähltes Bild kann nicht verwendet werden ",
         "Ausgewähltes Bild kann nicht verwendet werden (" + why + ")", true);
  };
  if (path.empty()) return refuse("Es wurde keine Datei ausgewählt");
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return refuse(file.errorString().toStdString());
  // Tested before readAll, so a larger file is not read into memory. A file of exactly 10485760
  // bytes passes, one byte more is refused.
  if (file.size() > kOfferPictureLimit) return refuse("Die Datei ist größer als 10 MB");
  const QByteArray bytes = file.readAll();
  // readAll has no error result of its own; a failed read shows as fewer bytes than the file
  // holds.
  if (bytes.size() != file.size()) return refuse("Die Datei konnte nicht gelesen werden");
  QImage probe;
  // Decoding is only a test: the state keeps the file's own bytes, not a re-encoded picture. An
  // empty file is refused here, as it passes the size checks.
  if (!probe.loadFromData(bytes)) return refuse("Die Datei ist kein lesbares Bild");
  auto next = state();
  next.status = AddOfferStatus::loaded;
  next.image = bytes.toStdString();
  next.pictureChosen = true;
  next.pictureRemoved = false;
  next.messageOverride = false;
  emit(next);
}

void AddOfferBloc::onEvent(const AddOfferEvent& event) {
  auto loading = [this] {
    auto s = state();
    s.status = AddOfferStatus::loading;
    s.messageOverride = false;
    emit(s);
  };
  std::visit(
      overloaded{
          [this](const InitializedOffers&) {
            auto s = state();
            s.status = AddOfferStatus::loaded;
            s.messageOverride = false;
            emit(s);
          },
          [this](const OfferChangeData& c) {
            auto s = state();
            s.status = AddOfferStatus::loaded;
            s.messageOverride = false;
            // An unset field means no change, while an empty string is a value: a line2 of ""
            // clears the second line and leaves the others alone.
            if (c.firstColor) s.firstColor = *c.firstColor;
            if (c.secondColor) s.secondColor = *c.secondColor;
            if (c.textColor) s.textColor = *c.textColor;
            if (c.available) s.available = *c.available;
            if (c.line1) s.line1 = *c.line1;
            if (c.line2) s.line2 = *c.line2;
            if (c.line3) s.line3 = *c.line3;
            emit(s);
          },
          [this](const UploadImage& e) { uploadImage(e.path); },
          [this](const RemoveImage&) {
            auto s = state();
            s.status = AddOfferStatus::loaded;
            s.messageOverride = false;
            s.image.reset();
            s.pictureChosen = false;
            s.pictureRemoved = true;
            emit(s);
          },
          [this, loading](const AddOffer& e) {
            loading();
            try {
              // A new offer has no stored picture to protect, so the image in the state is sent
              // without looking at the flags.
              const Offer stored = repository_->createOffer(e.offer, state().image);
              auto s = state();
              s.status = AddOfferStatus::saved;
              s.offer = stored;
              s.pictureChosen = false;  // stored now
              s.pictureRemoved = false;
              s.message.reset();
              emit(s);
            } catch (const std::exception& ex) {
              fail("Fehler beim Erstellen eines Angebots ", ex.what(), false);
            }
          },
          [this, loading](const EditOffer& e) {
            loading();
            try {
              const auto current = state();
              // Three outcomes for the stored picture. After a new choice, bytes is set and remove
              // is false. After a removal, bytes is empty and remove is true, but only if the
              // offer has a stored picture. If just a text changed, both flags are false, so bytes
              // is empty and remove is false, even when the picture never arrived.
              std::optional<std::string> bytes;
              if (current.pictureChosen) bytes = current.image;
              const bool remove = current.pictureRemoved && !current.image && e.offer.hasImage();
              const Offer stored = repository_->updateOffer(e.offer, remove, bytes);
              auto s = state();
              s.status = AddOfferStatus::saved;
              s.offer = stored;
              // Left set, pictureChosen would send the same picture again with the next save.
              s.pictureChosen = false;
              s.pictureRemoved = false;
              s.message.reset();
              emit(s);
            } catch (const std::exception& ex) {
              fail("Fehler beim Bearbeiten eines Angebots ", ex.what(), false);
            }
          },
          [this, loading](const DeleteOffer& e) {
            loading();
            try {
              repository_->deleteOffer(e.offer);
              auto s = state();
              s.status = AddOfferStatus::deleted;
              emit(s);
            } catch (const std::exception& ex) {
              fail("Fehler beim Löschen eines Angebots ",
                   std::string("Beim Löschen des Angebots ist ein Fehler aufgetreten (") +
                       ex.what() + ")",
                   true);
            }
          },
      },
      event);
}

}  // namespace korvanto
