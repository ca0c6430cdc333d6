/*
 * Turns the display's events into states, each made from a copy of the current one so that offers,
 * images, count and celebration number survive a change of status. Two loads fill in the offers
 * and the count, and the job subscription feeds new jobs back in as animation events. Such an
 * event raises the count and schedules its own end.
 */
#include "features/front_ends/tv/blocs/television_bloc.h"

#include "core/logger.h"

namespace korvanto {

TelevisionBloc::TelevisionBloc(std::shared_ptr<JobRepository> jobs,
                               std::shared_ptr<OfferRepository> offers, long long jobOffset,
                               BlocOptions options)
    : Bloc(TelevisionState{}, options),
      jobs_(std::move(jobs)),
      offers_(std::move(offers)),
      jobOffset_(jobOffset) {}

// Logs the error and keeps what was loaded before, so that offers and count remain in the state
// next to the message.
void TelevisionBloc::fail(const char* log, const std::exception& e) {
  logger().e(log, e);
  auto s = state();
  s.status = TelevisionStatus::error;
  s.message = e.what();
  emit(s);
}

void TelevisionBloc::onEvent(const TelevisionEvent& event) {
  auto setStatus = [this](TelevisionStatus status) {
    auto s = state();
    s.status = status;
    emit(s);
  };
  std::visit(
      overloaded{
          [&](const TelevisionLoadOffers&) {
            setStatus(TelevisionStatus::loading);
            try {
              auto page = offers_->listOffers(0, true);
              auto images = offers_->loadOfferImages(page.items, state().offerImages);
              auto s = state();
              s.status = TelevisionStatus::loaded;
              s.offers = std::move(page.items);
              s.offerImages = std::move(images);
              emit(s);
            } catch (const std::exception& e) {
              fail("Fehler beim Laden der Angebote ", e);
            }
          },
          [&](const TelevisionLoadCount&) {
            setStatus(TelevisionStatus::loading);
            try {
              JobQueryOptions options;
              options.count = 1;
              const auto page = jobs_->queryJobs("", true, options);
              auto s = state();
              s.status = TelevisionStatus::loaded;
              // With 1200 earlier jobs and 34 in the system the display counts 1234. Nothing but
              // the total is read from the page.
              s.count = jobOffset_ + page.total;
              emit(s);
            } catch (const std::exception& e) {
              fail("Fehler beim Zählen der Aufträge ", e);
            }
          },
          [&](const TelevisionSubscribeJobs&) {
            try {
              auto subscription = jobs_->job(
                  [this](std::optional<Job> job) {
                    // Queued as an event instead of changing the state here, so the change is made
                    // in onEvent() like the others. An empty job is ignored.
                    if (job) add(TelevisionAnimation{});
                  },
                  true);
              addSubscription([subscription]() mutable { subscription.cancel(); });
            } catch (const std::exception& e) {
              fail("Fehler beim Abonnieren der Aufträge ", e);
            }
          },
          [&](const TelevisionAnimation&) {
            auto s = state();
            s.status = TelevisionStatus::animation;
            // Counted up by one here, without asking the repository again.
            s.count += 1;
            s.celebration += 1;
            emit(s);
            // The end carries the number of its celebration. If number 2 starts 4 s into number 1,
            // the end of 1 arrives at 6 s and is ignored, and the end of 2 stops the animation at
            // 10 s.
            addAfter(kTelevisionCelebration, TelevisionAnimationEnd{s.celebration});
          },
          [&](const TelevisionAnimationEnd& e) {
            if (e.celebration != state().celebration) return;  // a newer one runs
            setStatus(TelevisionStatus::loaded);
          },
      },
      event);
}

std::shared_ptr<TelevisionBloc> startTelevisionBloc(std::shared_ptr<JobRepository> jobs,
                                                    std::shared_ptr<OfferRepository> offers,
                                                    long long jobOffset) {
  auto bloc = std::make_shared<TelevisionBloc>(std::move(jobs), std::move(offers), jobOffset);
  bloc->add(TelevisionLoadOffers{});
  bloc->add(TelevisionLoadCount{});
  bloc->add(TelevisionSubscribeJobs{});
  return bloc;
}

}  // namespace korvanto
