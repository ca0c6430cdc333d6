/*
 * Answers the load event by calling the loader and emitting one new state, holding either the
 * answer or the exception's text.
 */
#include "features/front_ends/tracking/tracking_bloc.h"

#include "core/logger.h"

namespace korvanto {

TrackingBloc::TrackingBloc(TrackingLoader load, BlocOptions options)
    : Bloc(TrackingState{}, options), load_(std::move(load)) {}

TrackingBloc::~TrackingBloc() {
  // Closed while load_ still exists: the base destructor runs after the members are gone.
  close();
}

void TrackingBloc::onEvent(const TrackingEvent&) {
  TrackingState next;
  try {
    TrackingAnswer answer = load_();
    next.status = TrackingStatus::loaded;
    next.shopName = std::move(answer.shopName);
    next.job = std::move(answer.job);
  } catch (const std::exception& e) {
    logger().e("Statusseite des Auftrags nicht geladen: ", e);
    next.status = TrackingStatus::failed;
    next.message = e.what();
  }
  emit(std::move(next));
}

}  // namespace korvanto
