/*
 * Loads one page of offers at a time into an OfferState and deletes offers from the list. Realtime
 * changes and deletions both lead back to load() without an offset, which means the first page.
 * Failures are logged and emitted as an error state; the offers already in the state stay there
 * beside the message.
 */
#include "features/front_ends/offers/blocs/offer_bloc.h"

#include "core/logger.h"

namespace korvanto {

long long clampOfferOffset(std::optional<long long> requested,
                           std::optional<long long> totalDocumentCount) {
  const long long offset = requested.value_or(0);
  if (offset < 0) return 0;
  // Steps back a single page, not to the last page that exists. If kPageSize were 20, an offset of
  // 60 with a count of 45 would give 40, and an offset of 10 with a count of 5 would stay 10. An
  // unknown count is taken as 0.
  if (offset > totalDocumentCount.value_or(0) && offset >= frame::kPageSize)
    return offset - frame::kPageSize;
  return offset;
}

OfferBloc::OfferBloc(std::shared_ptr<OfferRepository> repository, BlocOptions options)
    : Bloc(OfferState{}, options), repository_(std::move(repository)) {}

void OfferBloc::onEvent(const OfferEvent& event) {
  std::visit(overloaded{
                 [this](const OfferSubscribe&) {
                   try {
                     // Any change, readable or not, shows the first page again.
                     auto subscription =
                         repository_->offer([this](std::optional<Offer>) { add(LoadOffers{}); });
                     // The closure keeps its own copy of the subscription; mutable lets cancel()
                     // be called on that copy.
                     addSubscription([subscription]() mutable { subscription.cancel(); });
                   } catch (const std::exception& e) {
                     logger().e("Fehler beim Abonnieren der Angebote ", e);
                     auto s = state();
                     s.status = OfferStatus::error;
                     s.message = e.what();
                     emit(s);
                   }
                 },
                 [this](const LoadOffers& e) { load(e.offset); },
                 [this](const DeleteOfferOverview& e) {
                   auto s = state();
                   s.status = OfferStatus::loading;
                   emit(s);
                   try {
                     repository_->deleteOffer(e.offer);
                     // load() handles its own exceptions, so the catch below is there for a failed
                     // deleteOffer, after which the list is not reloaded.
                     load(std::nullopt);
                   } catch (const std::exception& ex) {
                     logger().e("Fehler beim Löschen eines Angebots ", ex);
                     auto failed = state();
                     failed.status = OfferStatus::error;
                     failed.message = ex.what();
                     emit(failed);
                   }
                 },
             },
             event);
}

void OfferBloc::load(std::optional<long long> requested) {
  auto s = state();
  s.status = OfferStatus::loading;
  emit(s);
  try {
    const long long offset = clampOfferOffset(requested, state().totalDocumentCount);
    auto page = repository_->listOffers(offset, false);
    // The pictures already held are passed along with the new page, and the result replaces the
    // whole map.
    auto images = repository_->loadOfferImages(page.items, state().images);
    auto next = state();
    next.status = OfferStatus::loaded;
    next.data = std::move(page.items);
    next.images = std::move(images);
    next.totalDocumentCount = page.total;
    // The clamped offset is stored, not the requested one, so the state names the page that was
    // really loaded.
    next.offset = offset;
    next.message.reset();
    emit(next);
  } catch (const std::exception& e) {
    logger().e("Fehler beim Laden der Angebote ", e);
    auto failed = state();
    failed.status = OfferStatus::error;
    failed.message = e.what();
    emit(failed);
  }
}

std::shared_ptr<OfferBloc> startOfferBloc(std::shared_ptr<OfferRepository> repository) {
  auto bloc = std::make_shared<OfferBloc>(std::move(repository));
  // Subscribed first: an offer written while the first page loads is not missed.
  bloc->add(OfferSubscribe{});
  bloc->add(LoadOffers{});
  return bloc;
}

}  // namespace korvanto
