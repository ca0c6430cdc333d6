#pragma once
// The app-wide state of the current shop: the store record, its workers, this year's
// statistics, the newest published version and the theme and layout flags. Made once
// at start and kept for the whole run; every screen reads it.
//
// Loading a shop sets the current store context; LogOut empties it and ends every
// realtime subscription, so a second sign-in in the same run starts clean on the new
// shop.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/patch.h"
#include "packages/repository_frame/repository_frame.h"
#include "packages/statistics_repository/models/statistic_document.h"
#include "packages/statistics_repository/statistics_repo.h"
#include "packages/store_repository/models/available_version.h"
#include "packages/store_repository/models/store.h"
#include "packages/store_repository/store_repo.h"
#include "packages/worker_repository/models/worker.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

enum class StoreStatus { loading, success, failure };

struct StoreStateChanges {
  std::optional<StoreStatus> status;
  Patch<Store> store;
  std::optional<AvailableVersion> availableVersion;
  Patch<std::vector<Worker>> worker;
  Patch<StatisticDocument> statisticDocument;
  std::optional<bool> darkMode;
  std::optional<bool> mobileMode;
  std::optional<std::string> message;
};

struct StoreState {
  StoreStatus status = StoreStatus::loading;
  std::optional<Store> store;                          // absent before the load, after LogOut
  std::optional<AvailableVersion> availableVersion;    // the newest published version
  std::optional<std::vector<Worker>> worker;           // the workers of the shop's team
  std::optional<StatisticDocument> statisticDocument;  // the current year's
  bool darkMode = false;
  bool mobileMode = false;
  std::optional<std::string> message;  // the text of the last failure

  // Absent arguments keep; store, worker and statisticDocument can be cleared.
  StoreState copyWith(const StoreStateChanges& c) const;
  bool operator==(const StoreState&) const = default;
};

struct GetStore {};
struct LoadWorkers {};
struct StoreSubscribe {};
struct StatisticsSubscribe {};
struct LoadStoreStatistics {};
struct GetStoreExternalUser {
  std::string storeId;
};
struct UpdatedStore {
  Store store;
};
struct UpdateStatistics {
  StatisticDocument document;
};
struct ChangeLightness {
  bool darkMode = false;
};
struct SetMobileMode {
  bool mobileMode = false;
};
struct LogOut {};
// Sent by the container's own membership watch: a worker of the team changed somewhere.
struct WorkersChanged {};

// Sent by the container's own statistics listener only: the number tells which
// subscription it came from, so a message of an ended one (another shop's database
// holds a document of the same year and id) is dropped.
struct StatisticsArrived {
  std::uint64_t subscription = 0;
  StatisticDocument document;
};

using StoreEvent =
    std::variant<StoreSubscribe, StatisticsSubscribe, LoadWorkers, GetStore, LoadStoreStatistics,
                 GetStoreExternalUser, UpdatedStore, UpdateStatistics, LogOut, ChangeLightness,
                 SetMobileMode, StatisticsArrived, WorkersChanged>;

// The failure text of a worker list that came back empty-handed.
inline constexpr const char* kStoreRetryLaterMessage =
    "Es ist ein unerwarteter Fehler aufgetreten.\nVersuchen Sie es in 5 Minuten erneut";

class StoreBloc : public Bloc<StoreEvent, StoreState> {
 public:
  StoreBloc(std::shared_ptr<StatisticsRepository> statistics,
            std::shared_ptr<StoreRepository> store, BlocOptions options = {});
  ~StoreBloc() override;

  const std::shared_ptr<StoreRepository>& storeRepository() const { return store_; }
  const std::shared_ptr<StatisticsRepository>& statisticsRepository() const { return statistics_; }

 protected:
  void onEvent(const StoreEvent& event) override;

 private:
  void getStore();
  void loadWorkers();
  void storeSubscribe();
  void statisticsSubscribe();
  void loadStatistics();
  void getStoreExternalUser(const std::string& storeId);
  void updatedStore(const Store& store);
  void updateStatistics(const StatisticDocument& document);
  void logOut();
  void cancelStoreSubscription();
  void cancelStatisticsSubscription();
  void watchWorkers(const std::string& teamId);
  void reloadWorkers();

  std::shared_ptr<StatisticsRepository> statistics_;
  std::shared_ptr<StoreRepository> store_;

  // Touched by the worker and by close() (which may run on the GUI thread).
  struct Subscriptions;
  std::shared_ptr<Subscriptions> subscriptions_;
};

}  // namespace korvanto
