/*
 * Holds the loaded shop with its workers, statistics and display settings, and follows their
 * changes on the backend. getStore() loads the shop and queues what depends on it; the watch
 * listeners only queue events, and the handlers merge these into the state through copyWith().
 * Subscriptions is shared with close() and partly with the listeners, so its plain fields are used
 * under its mutex. The store and statistics watches depend on the ids in StoreContext, which must
 * be set before subscribing and is cleared at sign-out.
 */
#include "features/authentication/blocs/store/store_bloc.h"

#include <atomic>
#include <mutex>
#include <stdexcept>

#include "core/cache.h"
#include "core/date_time.h"
#include "core/logger.h"
#include "core/store_context.h"
#include "core/version.h"

namespace korvanto {

namespace {

// Searched for as part of an error text in loadWorkers(), so it must match the thrown wording
// exactly.
constexpr const char* kEmptyAnswer = "FormatException: Unexpected end of input (at character 1)";

// Empty when nothing is cached; the callers then leave the state's darkMode as it is.
std::optional<bool> cachedDarkMode() {
  return cache().get<bool>("darkMode");
}

}  // namespace

// Absent fields keep their value. Store, worker and statisticDocument can also be emptied with
// clear: {.worker = clear} removes the list and keeps the rest. The message and availableVersion
// can be replaced but not emptied here, so a failure text outlasts later successes.
StoreState StoreState::copyWith(const StoreStateChanges& c) const {
  StoreState next = *this;
  next.status = keepOr(c.status, status);
  next.store = c.store.apply(store);
  if (c.availableVersion) next.availableVersion = c.availableVersion;
  next.worker = c.worker.apply(worker);
  next.statisticDocument = c.statisticDocument.apply(statisticDocument);
  next.darkMode = keepOr(c.darkMode, darkMode);
  next.mobileMode = keepOr(c.mobileMode, mobileMode);
  if (c.message) next.message = c.message;
  return next;
}

// The two realtime watches. Each belongs to one shop: the store watch to the store
// document it was made for, the statistics watch to the database it was made in.
struct StoreBloc::Subscriptions {
  // Guards the fields below except workersQueued, which is atomic because the membership listener
  // sets it without the lock.
  std::mutex mutex;
  frame::StreamSubscription store;
  std::string storeId;  // empty: no store watch
  frame::StreamSubscription statistics;
  bool statisticsActive = false;
  std::uint64_t statisticsNumber = 0;  // of the current statistics watch
  bool closed = false;                 // a watch made after close() ends at once
  frame::StreamSubscription members;   // the team's memberships: the worker list follows
  std::string membersTeam;             // empty: no membership watch
  std::atomic<bool> workersQueued{false};

  void cancelAll() {
    std::lock_guard lock(mutex);
    // Set under the lock that the subscribing methods hold when they store a watch, so a new watch
    // is either cancelled here or sees closed and ends itself.
    closed = true;
    store.cancel();
    store = {};
    storeId.clear();
    members.cancel();
    members = {};
    membersTeam.clear();
    statistics.cancel();
    statistics = {};
    statisticsActive = false;
    ++statisticsNumber;
  }
};

StoreBloc::StoreBloc(std::shared_ptr<StatisticsRepository> statistics,
                     std::shared_ptr<StoreRepository> store, BlocOptions options)
    : Bloc(StoreState{}, options),
      statistics_(std::move(statistics)),
      store_(std::move(store)),
      subscriptions_(std::make_shared<Subscriptions>()) {
  // Captures the shared block instead of this, so ending the watches needs no member of the
  // container.
  addSubscription([subs = subscriptions_] { subs->cancelAll(); });
}

StoreBloc::~StoreBloc() {
  // Must run while the members still exist, because the listeners capture this and call add().
  close();
}

void StoreBloc::onEvent(const StoreEvent& event) {
  std::visit(
      overloaded{
          [this](const StoreSubscribe&) { storeSubscribe(); },
          [this](const StatisticsSubscribe&) { statisticsSubscribe(); },
          [this](const LoadWorkers&) { loadWorkers(); },
          [this](const GetStore&) { getStore(); },
          [this](const LoadStoreStatistics&) { loadStatistics(); },
          [this](const GetStoreExternalUser& e) { getStoreExternalUser(e.storeId); },
          [this](const UpdatedStore& e) { updatedStore(e.store); },
          [this](const UpdateStatistics& e) { updateStatistics(e.document); },
          [this](const LogOut&) { logOut(); },
          [this](const WorkersChanged&) { reloadWorkers(); },
          [this](const ChangeLightness& e) {
            // Only the state changes here; a later getStore() takes the cached value again if
            // there is one.
            emit(state().copyWith({.status = StoreStatus::success, .darkMode = e.darkMode}));
          },
          [this](const SetMobileMode& e) { emit(state().copyWith({.mobileMode = e.mobileMode})); },
          [this](const StatisticsArrived& e) {
            {
              // The lock is released before updateStatistics() emits. The number is needed besides
              // the flag: after a resubscribe statisticsActive is true again, yet documents queued
              // by the old watch may still arrive.
              std::lock_guard lock(subscriptions_->mutex);
              if (!subscriptions_->statisticsActive ||
                  e.subscription != subscriptions_->statisticsNumber)
                return;  // from a watch that has ended
            }
            updateStatistics(e.document);
          },
      },
      event);
}

void StoreBloc::getStore() {
  emit(state().copyWith({.status = StoreStatus::loading}));
  try {
    std::optional<Store> loaded = store_->getCurrentStore();
    if (!loaded) throw std::runtime_error("Der Shop des angemeldeten Kontos wurde nicht gefunden.");
    const Store store = *loaded;

    // A shop without a recorded version compares as empty text and is checked out too. A failed
    // checkout is only logged, as the shop can be shown without it.
    if (store.lastActiveVersion.value_or("") != kAppVersion) {
      try {
        store_->checkoutVersion(kAppVersion);
      } catch (const std::exception& e) {
        logger().e("error checking out version ", e);
      }
    }

    // Unlike the version checkout, an exception here or in getMostCurrentVersion() ends the whole
    // load as a failure.
    store_->loadProfilePics(store);

    // Asked only until a version is known; copyWith() never empties it, so later loads skip the
    // call.
    if (!state().availableVersion)
      emit(state().copyWith({.availableVersion = store_->getMostCurrentVersion()}));

    // The watches follow the shop that was loaded; what belongs to another shop
    // (kept when a sign-out did not reach us) is dropped and loaded again.
    const StoreState current = state();
    // False when no shop was held before: from none to B it is false, from A to B it is true. In
    // the first case LoadWorkers is still queued if the worker list is missing.
    const bool otherShop = current.store && current.store->id != store.id;
    bool subscribed = false;
    bool watchingStatistics = false;
    {
      std::lock_guard lock(subscriptions_->mutex);
      subscribed = subscriptions_->storeId == store.id;
      watchingStatistics = subscriptions_->statisticsActive;
    }
    // Queued rather than called, as are the events below: they run after this handler has put the
    // new shop into the state, where loadWorkers() looks up the team.
    if (!subscribed) add(StoreSubscribe{});
    watchWorkers(store.teamID);
    if (!current.worker || otherShop) add(LoadWorkers{});
    if (otherShop && watchingStatistics) add(StatisticsSubscribe{});

    // Emitted while the status is still loading; success follows separately, so whoever reacts to
    // success finds the shop already in place.
    StoreStateChanges changes{.store = store};
    if (auto dark = cachedDarkMode()) changes.darkMode = *dark;
    // The old shop's figures must not appear under the new one.
    if (otherShop) changes.statisticDocument = clear;
    emit(state().copyWith(changes));
    emit(state().copyWith({.status = StoreStatus::success}));
  } catch (const std::exception& e) {
    logger().e("Fehler beim Laden des Stores ", e);
    emit(state().copyWith({.status = StoreStatus::failure, .message = std::string(e.what())}));
  }
}

void StoreBloc::loadWorkers() {
  emit(state().copyWith({.status = StoreStatus::loading}));
  try {
    const std::optional<Store> store = state().store;
    if (!store) throw std::runtime_error("Es ist kein Shop geladen.");
    std::vector<Worker> workers = store_->listWorkers(store->teamID);
    emit(state().copyWith({.status = StoreStatus::success, .worker = std::move(workers)}));
  } catch (const std::exception& e) {
    logger().e("error loading workers ", e);
    const std::string text = e.what();
    // An answer without content surfaces as the parser's error text, so a retry message takes its
    // place; other errors are shown as they came.
    StoreStateChanges changes{.status = StoreStatus::failure,
                              .message = text.find(kEmptyAnswer) != std::string::npos
                                             ? std::string(kStoreRetryLaterMessage)
                                             : text};
    if (auto dark = cachedDarkMode()) changes.darkMode = *dark;
    emit(state().copyWith(changes));
  }
}

// Moves the membership watch to the given team; an empty id just ends it. The old watch is taken
// out under the lock and cancelled outside it.
void StoreBloc::watchWorkers(const std::string& teamId) {
  frame::StreamSubscription old;
  {
    std::lock_guard lock(subscriptions_->mutex);
    // The same team keeps its running watch, so repeated getStore() calls do not reopen it.
    if (subscriptions_->closed || subscriptions_->membersTeam == teamId) return;
    old = std::move(subscriptions_->members);
    subscriptions_->members = {};
    // Stays empty if the new subscription fails, so the next getStore() tries the same team again.
    subscriptions_->membersTeam.clear();
  }
  old.cancel();
  if (teamId.empty()) return;
  try {
    // Runs on the dispatcher thread: a burst of changes becomes one reload.
    frame::StreamSubscription subscription =
        store_->teamMembers(teamId, [this, subs = subscriptions_] {
          if (!subs->workersQueued.exchange(true)) add(WorkersChanged{});
        });
    std::lock_guard lock(subscriptions_->mutex);
    // Checked a second time because close() may have run while teamMembers() was called without
    // the lock.
    if (subscriptions_->closed) {
      subscription.cancel();
      return;
    }
    subscriptions_->members = std::move(subscription);
    subscriptions_->membersTeam = teamId;
  } catch (const std::exception& e) {
    logger().e("Fehler beim Abonnieren der Mitarbeiter ", e);
  }
}

// A quiet reload: the shop's status stays as it is, only the list changes.
void StoreBloc::reloadWorkers() {
  // Cleared before the read, so a membership change during listWorkers() queues one more reload
  // and is not missed.
  subscriptions_->workersQueued = false;
  const std::optional<Store> store = state().store;
  if (!store) return;
  try {
    std::vector<Worker> workers = store_->listWorkers(store->teamID);
    // The function answers nothing when it cannot be reached: keep what is known.
    if (workers.empty() && state().worker && !state().worker->empty()) return;
    emit(state().copyWith({.worker = std::move(workers)}));
  } catch (const std::exception& e) {
    logger().e("error reloading workers ", e);
  }
}

void StoreBloc::storeSubscribe() {
  // Taken before subscribing and stored with the watch, so getStore() can tell whether the watch
  // fits the loaded shop.
  const std::string storeId = StoreContext::storeId();
  cancelStoreSubscription();
  if (storeId.empty()) return;  // no shop loaded: nothing to watch
  try {
    // The listener runs on the backend's dispatcher thread and only queues.
    frame::StreamSubscription subscription = store_->store([this](std::optional<Store> store) {
      if (store) add(UpdatedStore{std::move(*store)});
    });
    std::lock_guard lock(subscriptions_->mutex);
    if (subscriptions_->closed) {
      subscription.cancel();
      return;
    }
    subscriptions_->store = std::move(subscription);
    // Recorded only with a working watch: after a failure the id stays empty and the next
    // getStore() queues StoreSubscribe again.
    subscriptions_->storeId = storeId;
  } catch (const std::exception& e) {
    logger().e("Fehler beim Abonnieren des Stores ", e);
  }
}

void StoreBloc::statisticsSubscribe() {
  // Ends the old watch even when there is no database to follow, so the early return below leaves
  // none open.
  cancelStatisticsSubscription();
  if (StoreContext::databaseId().empty()) return;
  try {
    std::uint64_t number = 0;
    {
      std::lock_guard lock(subscriptions_->mutex);
      // Needed before subscribing, because the listener captures it. Cancelling raises the number
      // as well: from 0 the first subscribe cancels to 1 and uses 2, the next cancels to 3 and
      // uses 4. A document queued with 2 is then rejected.
      number = ++subscriptions_->statisticsNumber;
    }
    frame::StreamSubscription subscription =
        statistics_->statistics([this, number](std::optional<StatisticDocument> document) {
          if (document) add(StatisticsArrived{number, std::move(*document)});
        });
    std::lock_guard lock(subscriptions_->mutex);
    if (subscriptions_->closed) {
      subscription.cancel();
      return;
    }
    subscriptions_->statistics = std::move(subscription);
    subscriptions_->statisticsActive = true;
  } catch (const std::exception& e) {
    logger().e("Fehler beim Abonnieren der Statistiken ", e);
  }
}

void StoreBloc::loadStatistics() {
  emit(state().copyWith({.status = StoreStatus::loading}));
  try {
    StatisticDocument document = statistics_->loadStatisticDocument();
    emit(state().copyWith(
        {.status = StoreStatus::success, .statisticDocument = std::move(document)}));
  } catch (const std::exception& e) {
    logger().e("Fehler beim Laden der Statistiken ", e);
    // The statistics loaded earlier stay in the state beside the error text.
    emit(state().copyWith(
        {.status = StoreStatus::failure,
         .message = std::string("Fehler beim Laden der Statistiken (") + e.what() + ")"}));
  }
}

// Loads a shop by its id without touching StoreContext, the watches or the worker list. Dark mode
// is switched off whatever the cache holds.
void StoreBloc::getStoreExternalUser(const std::string& storeId) {
  emit(state().copyWith({.status = StoreStatus::loading}));
  try {
    Store store = store_->getStoreById(storeId);
    emit(state().copyWith(
        {.status = StoreStatus::success, .store = std::move(store), .darkMode = false}));
  } catch (const std::exception& e) {
    logger().e("Fehler beim Laden des Stores ", e);
    emit(state().copyWith({.status = StoreStatus::failure, .message = std::string(e.what())}));
  }
}

void StoreBloc::updatedStore(const Store& store) {
  // Only the loaded shop is replaced: a change that was under way when the shop
  // changed (or after sign-out) must not bring the other shop back.
  const std::optional<Store> current = state().store;
  if (!current || current->id != store.id) return;
  emit(state().copyWith({.status = StoreStatus::success, .store = store}));
}

// Reached from UpdateStatistics directly and from StatisticsArrived once its watch number has been
// checked.
void StoreBloc::updateStatistics(const StatisticDocument& document) {
  // The collection holds one document per year; the state holds the current one.
  if (document.year != DateTime::now().year()) return;
  emit(state().copyWith({.status = StoreStatus::success, .statisticDocument = document}));
}

void StoreBloc::logOut() {
  // Cleared first: a StoreSubscribe or StatisticsSubscribe still queued behind this event finds
  // empty ids and opens no watch.
  StoreContext::clear();
  cancelStoreSubscription();
  cancelStatisticsSubscription();
  watchWorkers("");
  // Version, dark mode and mobile mode are left alone, since they do not belong to the shop signed
  // out of.
  emit(state().copyWith({.status = StoreStatus::success,
                         .store = clear,
                         .worker = clear,
                         .statisticDocument = clear}));
}

void StoreBloc::cancelStoreSubscription() {
  frame::StreamSubscription old;
  {
    std::lock_guard lock(subscriptions_->mutex);
    old = std::move(subscriptions_->store);
    subscriptions_->store = {};
    // With the id gone, the next getStore() sees no matching watch and subscribes again, even for
    // the same shop.
    subscriptions_->storeId.clear();
  }
  // Outside the lock: cancelling waits for a listener that is running.
  old.cancel();
}

void StoreBloc::cancelStatisticsSubscription() {
  frame::StreamSubscription old;
  {
    std::lock_guard lock(subscriptions_->mutex);
    old = std::move(subscriptions_->statistics);
    subscriptions_->statistics = {};
    subscriptions_->statisticsActive = false;
    // Cancelling cannot take back documents already queued; the raised number makes onEvent()
    // discard them.
    ++subscriptions_->statisticsNumber;
  }
  old.cancel();
}

}  // namespace korvanto
