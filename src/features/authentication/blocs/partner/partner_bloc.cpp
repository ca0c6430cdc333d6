/*
 * Keeps the list of partner connections and drives the sign-in that creates a new one. During a
 * sign-in the watch is limited to one use case; the arriving connection queues PartnerSubscribe
 * and LoadPartnerConnections, which return to the general watch and reread the list. Each
 * subscribe or sign-in raises watchNumber_, so delayed events of an overtaken request are
 * recognised and ignored. The subscription itself sits in Watch behind a mutex, because closing
 * may run on another thread than the handlers.
 */
#include "features/authentication/blocs/partner/partner_bloc.h"

#include <mutex>
#include <stdexcept>

#include "core/logger.h"

namespace korvanto {

namespace {

// The use case alone decides, so of several connections with the same use case the callers act on
// the first in the list.
bool partnerBelongsTo(const PartnerConnection& connection,
                      const PartnerConfiguration& configuration) {
  return connection.configuration.useCase == configuration.useCase;
}

}  // namespace

PartnerState PartnerState::copyWith(PartnerStatus newStatus,
                                    std::optional<std::vector<PartnerConnection>> connections,
                                    std::optional<std::string> newMessage) const {
  PartnerState next = *this;
  next.status = newStatus;
  // Example: going from {A} through loading to success with {A, B}, loading leaves both lists at
  // {A}; success then has {A} as previous and {A, B} as current.
  next.previousConnections = partnerConnections;
  if (connections) next.partnerConnections = std::move(*connections);
  if (newMessage) next.message = std::move(newMessage);
  return next;
}

// The kept connection watch; close() may end it from the GUI thread.
struct PartnerBloc::Watch {
  std::mutex mutex;
  frame::StreamSubscription subscription;
  bool closed = false;

  // Takes the watch out under the lock; the caller cancels it outside.
  frame::StreamSubscription take() {
    std::lock_guard lock(mutex);
    frame::StreamSubscription out = std::move(subscription);
    // Emptied explicitly so that nothing depends on what the move leaves behind; a second take()
    // hands out an empty subscription.
    subscription = {};
    return out;
  }
  // False after close(): the caller ends the watch at once.
  bool keep(frame::StreamSubscription s) {
    std::lock_guard lock(mutex);
    if (closed) return false;
    subscription = std::move(s);
    return true;
  }
};

PartnerBloc::PartnerBloc(std::shared_ptr<PartnerRepository> repository, BlocOptions options,
                         PartnerBlocTimes times)
    : Bloc(PartnerState{}, options),
      repository_(std::move(repository)),
      times_(times),
      watch_(std::make_shared<Watch>()) {
  // Captures the shared pointers instead of this, so ending the watch touches no member of the
  // container. Setting closed under the same lock that keep() takes means a watch made at that
  // moment is either cancelled here or refused by keep().
  addSubscription([watch = watch_, repository = repository_] {
    frame::StreamSubscription kept;
    {
      std::lock_guard lock(watch->mutex);
      watch->closed = true;
      kept = std::move(watch->subscription);
      watch->subscription = {};
    }
    kept.cancel();
    repository->cancelSubscription();
  });
}

PartnerBloc::~PartnerBloc() {
  // Closes while the members still exist, since the listeners capture this and call add().
  close();
}

void PartnerBloc::onEvent(const PartnerEvent& event) {
  std::visit(overloaded{
                 [this](const PartnerSubscribe&) { subscribe(); },
                 [this](const LoadPartnerConnections&) { load(); },
                 [this](const AddRemovePartner& e) { addRemove(e.configuration); },
                 [this](const StartLogin& e) { startLogin(e.configuration); },
                 [this](const RemovePartner& e) { remove(e.configuration); },
                 [this](const CancelPartnerLogin&) { cancelLogin(false, watchNumber_); },
                 [this](const OpenPartnerWatch& e) { openWatch(e.watch); },
                 [this](const PartnerLoginTimeout& e) { cancelLogin(true, e.watch); },
             },
             event);
}

void PartnerBloc::dropWatch() {
  watch_->take().cancel();
  repository_->cancelSubscription();
}

void PartnerBloc::subscribe() {
  // The old channel closes now, the new one opens after the pause, without holding
  // back the events queued meanwhile.
  try {
    dropWatch();
  } catch (const std::exception& e) {
    logger().e("Fehler beim Beenden der Partner Anbindungs Überwachung ", e);
  }
  // Subscribing also ends the wait for a sign-in; its timeout, still scheduled, then finds nothing
  // to report.
  waitingForLogin_ = false;
  // Two subscribes within the pause schedule, say, numbers 4 and 5. When 4 is due watchNumber_ is
  // already 5, so openWatch() drops it and only one watch opens.
  addAfter(times_.resubscribePause, OpenPartnerWatch{++watchNumber_});
}

void PartnerBloc::openWatch(std::uint64_t watch) {
  if (watch != watchNumber_) return;  // a later subscribe or sign-in took over
  try {
    frame::StreamSubscription subscription =
        repository_->connectedPartners([this](std::optional<PartnerConnection> connection) {
          if (connection) add(LoadPartnerConnections{});
        });
    // keep() receives a copy, so this handle can still cancel the new watch when the container has
    // closed meanwhile.
    if (!watch_->keep(subscription)) subscription.cancel();
  } catch (const std::exception& e) {
    logger().e("Fehler beim Laden der Partner Anbindungen ", e);
  }
}

void PartnerBloc::load() {
  emit(state().copyWith(PartnerStatus::loading));
  try {
    std::vector<PartnerConnection> connections = repository_->listAllConnections();
    // A successful read ends the sign-in wait whichever event asked for it; a later timeout or
    // cancel returns at once.
    waitingForLogin_ = false;
    emit(state().copyWith(PartnerStatus::success, std::move(connections)));
  } catch (const std::exception& e) {
    logger().e("Fehler beim Laden der Partner Anbindungen ", e);
    // The absent list argument leaves the connections loaded earlier in the state beside the error
    // text.
    emit(state().copyWith(
        PartnerStatus::failure, std::nullopt,
        std::string("Partneranbindungen konnten nicht geladen werden ") + e.what()));
  }
}

// Works as a toggle: a use case already connected is queued for removal, otherwise a sign-in is
// queued. The decision rests on the list in the state, and remove() searches it again when its
// event runs.
void PartnerBloc::addRemove(const PartnerConfiguration& configuration) {
  for (const auto& connection : state().partnerConnections) {
    if (partnerBelongsTo(connection, configuration)) {
      add(RemovePartner{configuration});
      return;
    }
  }
  add(StartLogin{configuration});
}

void PartnerBloc::startLogin(const PartnerConfiguration& configuration) {
  emit(state().copyWith(PartnerStatus::loading));
  // This also retires the timeout of an earlier sign-in: once 7 has become 8,
  // PartnerLoginTimeout{7} does nothing.
  const std::uint64_t watch = ++watchNumber_;  // a pending subscribe must not replace this
  try {
    dropWatch();
    repository_->startLoginFlow(configuration);
    frame::StreamSubscription subscription = repository_->connectedPartners(
        [this](std::optional<PartnerConnection> connection) {
          // A notification without a connection does not end the wait; the sign-in counts as done
          // once one arrives.
          if (!connection) return;
          add(PartnerSubscribe{});
          add(LoadPartnerConnections{});
        },
        configuration.useCase);
    if (!watch_->keep(subscription)) {
      subscription.cancel();
      return;
    }
    waitingForLogin_ = true;
    // The timer starts after the watch is kept, so the time spent in startLoginFlow() does not
    // count towards loginTimeout.
    addAfter(times_.loginTimeout, PartnerLoginTimeout{watch});
  } catch (const std::exception& e) {
    logger().e("Fehler beim Hinzufügen der Partner Anbindung ", e);
    emit(state().copyWith(
        PartnerStatus::failure, std::nullopt,
        std::string("Partneranbindung konnte nicht hinzugefügt werden ") + e.what()));
  }
}

// Serves the user's cancel and the timeout. A cancel passes the current watchNumber_, so for it
// waitingForLogin_ alone decides; a timeout passes the number it was scheduled with and must still
// match.
void PartnerBloc::cancelLogin(bool timedOut, std::uint64_t watch) {
  // Only the sign-in still waited for: one that ended or was overtaken is left alone.
  if (!waitingForLogin_ || watch != watchNumber_) return;
  waitingForLogin_ = false;
  if (timedOut) {
    logger().e("Fehler beim Hinzufügen der Partner Anbindung: keine Anmeldung erhalten");
    emit(state().copyWith(PartnerStatus::failure, std::nullopt,
                          std::string("Partneranbindung konnte nicht hinzugefügt werden ") +
                              "(keine Anmeldung beim Dienst innerhalb der Wartezeit)"));
  } else {
    // A cancel by the user is no error: success lifts the loading status that startLogin() set,
    // and the list stays.
    emit(state().copyWith(PartnerStatus::success));
  }
  // Back to watching every connection of the shop.
  add(PartnerSubscribe{});
}

void PartnerBloc::remove(const PartnerConfiguration& configuration) {
  emit(state().copyWith(PartnerStatus::loading));
  try {
    const PartnerConnection* found = nullptr;
    // This copy must outlive the search, because found points into its vector until
    // removePartner() returns.
    const PartnerState current = state();
    for (const auto& connection : current.partnerConnections) {
      if (partnerBelongsTo(connection, configuration)) {
        found = &connection;
        break;
      }
    }
    if (!found) throw std::runtime_error("Keine Anbindung an " + configuration.name + " vorhanden");
    repository_->removePartner(configuration, *found);
    // The list is not edited here; the state stays loading until the queued read brings the new
    // one.
    add(LoadPartnerConnections{});
  } catch (const std::exception& e) {
    logger().e("Fehler beim Entfernen der Partner Anbindung ", e);
    emit(
        state().copyWith(PartnerStatus::failure, std::nullopt,
                         std::string("Partneranbindung konnte nicht getrennt werden ") + e.what()));
  }
}

}  // namespace korvanto
