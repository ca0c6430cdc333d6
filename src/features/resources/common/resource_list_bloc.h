#pragma once
// The list containers of the workshop resources: one page of 25 records at a time with
// search, an optional branch filter, realtime reload and CSV export. Each list hands in
// how its records are read; the container does the rest the same way for all five.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "components/list_paging.h"
#include "core/logger.h"
#include "core/utils/save_csv_file.h"
#include "packages/branch_repository/models/branch.h"
#include "packages/repository_frame/repository_frame.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

enum class ResourceListStatus { loading, loaded, error, csvSuccess };

template <class Record>
struct ResourceListState {
  ResourceListStatus status = ResourceListStatus::loading;
  std::optional<std::vector<Record>> data;  // the page; absent while loading, after a failure
  long long totalDocumentCount = 0;
  long long offset = 0;
  std::optional<std::string> query;
  bool showAllBranches = false;         // storage places: every branch, not only the own
  std::optional<std::string> branchId;  // storage places: the branch shown
  std::vector<Branch> branches;         // for the branch badges
  std::optional<std::vector<CsvRow>> csvData;
  std::optional<std::string> message;

  bool operator==(const ResourceListState&) const = default;
};

// What one page is asked for with.
struct ResourcePageRequest {
  std::string query;
  long long offset = 0;
  std::optional<std::string> branchId;
  bool showAllBranches = false;
};

template <class Record>
struct ResourceListSource {
  std::function<PagedResult<Record>(const ResourcePageRequest&)> load;
  // Calls back on every change of the collection; empty: no realtime reload.
  std::function<frame::StreamSubscription(std::function<void()>)> watch;
  std::function<std::vector<CsvRow>()> csvRows;   // empty: no export
  std::function<std::vector<Branch>()> branches;  // empty: no badges
  std::string loadFailure;    // log text before the error, e.g. "Fehler beim Laden der Filialen "
  std::string exportFailure;  // e.g. "Fehler beim Exportieren der Lagerfächer "
};

struct SubscribeResources {
  bool operator==(const SubscribeResources&) const = default;
};
struct LoadResourceBranches {
  bool operator==(const LoadResourceBranches&) const = default;
};
struct LoadResources {
  std::optional<long long> offset;   // absent: the first page
  std::optional<std::string> query;  // absent: the state's
  std::optional<bool> showAllBranches;
  std::optional<std::string> branchId;  // once set never cleared
  unsigned long long ticket = 0;        // set by add: a newer load supersedes it
  bool operator==(const LoadResources&) const = default;
};
// Queued by the change listener: one reload of the page shown per burst of changes.
struct ResourcesChanged {
  bool operator==(const ResourcesChanged&) const = default;
};
struct ExportResourcesCsv {
  bool operator==(const ExportResourcesCsv&) const = default;
};
using ResourceListEvent = std::variant<SubscribeResources, LoadResourceBranches, LoadResources,
                                       ResourcesChanged, ExportResourcesCsv>;

template <class Record>
class ResourceListBloc : public Bloc<ResourceListEvent, ResourceListState<Record>> {
  using Base = Bloc<ResourceListEvent, ResourceListState<Record>>;

 public:
  using State = ResourceListState<Record>;

  explicit ResourceListBloc(ResourceListSource<Record> source, BlocOptions options = {})
      : Base(State{}, options), source_(std::move(source)) {}
  ~ResourceListBloc() override { this->close(); }

  bool exports() const { return bool(source_.csvRows); }

  // Loads get a ticket, so one queued behind a newer load (keystrokes typed faster than
  // the search answers) is not read: only the newest is read and drawn.
  void add(ResourceListEvent event) {
    if (auto* load = std::get_if<LoadResources>(&event)) load->ticket = ++lastTicket_;
    Base::add(std::move(event));
  }

 protected:
  void onEvent(const ResourceListEvent& event) override {
    std::visit(overloaded{[this](const SubscribeResources&) { subscribe(); },
                          [this](const LoadResourceBranches&) { loadBranches(); },
                          [this](const LoadResources& e) { load(e); },
                          [this](const ResourcesChanged&) {
                            changeQueued_ = false;
                            // a newer load queued behind it reads the changes anyway
                            if (lastTicket_.load() > startedTicket_) return;
                            const State s = this->state();
                            load(LoadResources{.offset = s.offset,
                                               .query = s.query,
                                               .ticket = lastTicket_.load()});
                          },
                          [this](const ExportResourcesCsv&) { exportCsv(); }},
               event);
  }

 private:
  void subscribe() {
    if (!source_.watch) return;
    // Runs on the dispatcher thread: only queues. A burst of changes becomes one reload
    // that reads offset and search when it is handled.
    auto subscription = std::make_shared<frame::StreamSubscription>(source_.watch([this] {
      if (!changeQueued_.exchange(true)) this->add(ResourcesChanged{});
    }));
    this->addSubscription([subscription] { subscription->cancel(); });
  }

  void loadBranches() {
    if (!source_.branches) return;
    State loading = this->state();
    loading.status = ResourceListStatus::loading;
    this->emit(loading);
    try {
      auto all = source_.branches();
      State next = this->state();
      next.branches = std::move(all);
      if (next.status == ResourceListStatus::loading && next.data)
        next.status = ResourceListStatus::loaded;
      this->emit(std::move(next));
    } catch (const std::exception& e) {
      logger().e(e.what());
      State failed = this->state();
      failed.status = ResourceListStatus::error;
      failed.message = "Filialen konnten nicht geladen werden";
      this->emit(std::move(failed));
    }
  }

  void load(const LoadResources& event) {
    const State current = this->state();
    const std::string query = event.query ? *event.query : current.query.value_or("");
    State loading = current;
    loading.status = ResourceListStatus::loading;
    loading.data.reset();
    loading.csvData.reset();
    loading.message.reset();
    if (event.showAllBranches) loading.showAllBranches = *event.showAllBranches;
    if (event.branchId) loading.branchId = event.branchId;
    this->emit(loading);
    // The filter above is kept; the page is the newer load's.
    if (superseded(event)) return;
    startedTicket_ = std::max(startedTicket_, event.ticket);

    // The total of the previous answer decides whether the page is pulled back.
    bool pulledBack = false;
    const long long offset = clampPageOffset(event.offset, current.totalDocumentCount, &pulledBack);
    if (pulledBack) logger().t("clamp");
    try {
      auto page = source_.load({.query = query,
                                .offset = offset,
                                .branchId = loading.branchId,
                                .showAllBranches = loading.showAllBranches});
      if (superseded(event)) return;
      State loaded = this->state();
      loaded.status = ResourceListStatus::loaded;
      loaded.data = std::move(page.items);
      loaded.totalDocumentCount = page.total;
      loaded.offset = offset;
      loaded.query = event.query;
      loaded.message.reset();
      this->emit(std::move(loaded));
    } catch (const std::exception& e) {
      logger().e(source_.loadFailure, e);
      if (superseded(event)) return;
      // The filter and the badges stay; the next load starts at the first page.
      State failed;
      failed.status = ResourceListStatus::error;
      failed.message = e.what();
      failed.branches = this->state().branches;
      failed.branchId = loading.branchId;
      failed.showAllBranches = loading.showAllBranches;
      this->emit(std::move(failed));
    }
  }

  void exportCsv() {
    if (!source_.csvRows) return;
    State loading = this->state();
    loading.status = ResourceListStatus::loading;
    this->emit(loading);
    try {
      auto rows = source_.csvRows();
      State done = this->state();
      done.status = ResourceListStatus::csvSuccess;
      done.csvData = std::move(rows);
      this->emit(std::move(done));
    } catch (const std::exception& e) {
      logger().e(source_.exportFailure, e);
      State failed = this->state();
      failed.status = ResourceListStatus::error;
      failed.message = std::string("CSV-Datei konnte nicht erstellt werden (") + e.what() + ")";
      this->emit(std::move(failed));
    }
  }

  bool superseded(const LoadResources& e) const {
    return e.ticket != 0 && e.ticket < lastTicket_.load();
  }

  ResourceListSource<Record> source_;
  std::atomic<bool> changeQueued_{false};
  std::atomic<unsigned long long> lastTicket_{0};
  unsigned long long startedTicket_ = 0;  // the worker's own
};

// Starts a list as the program shows it: branches (when the list has badges), the
// first page with the given filter, then realtime reloads.
template <class Record>
std::shared_ptr<ResourceListBloc<Record>> startResourceList(ResourceListSource<Record> source,
                                                            LoadResources first = {}) {
  const bool badges = bool(source.branches);
  auto bloc = std::make_shared<ResourceListBloc<Record>>(std::move(source));
  if (badges) bloc->add(LoadResourceBranches{});
  bloc->add(std::move(first));
  bloc->add(SubscribeResources{});
  return bloc;
}

}  // namespace korvanto
