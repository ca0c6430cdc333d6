#pragma once
// The list container of every catalogue: one page of 25 records at a time, with search,
// realtime reload and CSV export. The instance's Row says how its repository is read:
//
//   struct ConditionRow {
//     using Record = Condition;
//     using Repository = ConditionRepository;
//     static const CatalogueTexts& texts();
//     static PagedResult<Record> list(Repository&, long long offset);
//     static PagedResult<Record> query(Repository&, const std::string& text, long long offset);
//     static frame::StreamSubscription watch(Repository&, std::function<void(std::optional<Record>)>);
//     static std::vector<CsvRow> csvRows(Repository&);
//   };
//
// A Row whose list and query take a last bool reads with the state's one filter switch
// (customers: the suppliers instead of the customers).
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "components/catalogue/catalogue_texts.h"
#include "components/list_paging.h"
#include "core/logger.h"
#include "core/utils/save_csv_file.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

enum class CatalogueListStatus { loading, loaded, error, csvSuccess };

template <class Record>
struct CatalogueListState {
  CatalogueListStatus status = CatalogueListStatus::loading;
  std::optional<std::vector<Record>> data;  // the page; absent while loading, after a failure
  long long totalDocumentCount = 0;         // matching the current query
  long long offset = 0;                     // of the page's first record
  std::optional<std::string> query;         // the search the page was loaded with
  bool filter = false;                      // the filter switch, for a Row that has one
  std::optional<std::vector<CsvRow>> csvData;  // rows of the last export
  std::optional<std::string> message;          // the failure text

  // Keeps every field not given.
  CatalogueListState copyWith(CatalogueListStatus newStatus,
                              std::optional<std::vector<CsvRow>> newCsvData = std::nullopt,
                              std::optional<std::string> newMessage = std::nullopt) const {
    CatalogueListState next = *this;
    next.status = newStatus;
    if (newCsvData) next.csvData = std::move(newCsvData);
    if (newMessage) next.message = std::move(newMessage);
    return next;
  }
  bool operator==(const CatalogueListState&) const = default;
};

struct CatalogueSubscribe {};
struct CatalogueLoad {
  std::optional<long long> offset;   // absent: the first page
  std::optional<std::string> query;  // absent: the state's query
  std::optional<bool> filter;        // absent: the state's filter switch
  std::uint64_t ticket = 0;          // set by add(): a load behind a newer one is dropped
  // A realtime change: the page shown as the state has it when the load runs, dropped
  // when any load or change came after it (a storm of changes reloads once).
  bool change = false;
  std::uint64_t changeTicket = 0;  // set by add()
};
struct CatalogueExportCsv {};
using CatalogueListEvent = std::variant<CatalogueSubscribe, CatalogueLoad, CatalogueExportCsv>;

// Logs a failure with the instance's text before it, or with its text alone.
inline void logCatalogueFailure(const std::string& text, const std::exception& e) {
  if (text.empty())
    logger().e(e.what());
  else
    logger().e(text, e);
}

template <class Row>
class CatalogueListBloc : public Bloc<CatalogueListEvent, CatalogueListState<typename Row::Record>> {
 public:
  using Record = typename Row::Record;
  using Repository = typename Row::Repository;
  using State = CatalogueListState<Record>;
  using Base = Bloc<CatalogueListEvent, State>;

  explicit CatalogueListBloc(std::shared_ptr<Repository> repository, BlocOptions options = {})
      : Base(State{}, options), repository_(std::move(repository)) {}
  ~CatalogueListBloc() override { this->close(); }

  // Loads get a ticket, so one queued behind a newer load (keystrokes, a reload storm)
  // is not queried: only the newest draws.
  void add(CatalogueListEvent event) {
    if (auto* load = std::get_if<CatalogueLoad>(&event)) {
      // A change never supersedes a load: it would lose the load's page.
      load->ticket = load->change ? lastTicket_.load() + 1 : ++lastTicket_;
      if (load->change) load->changeTicket = ++lastChange_;
    }
    Base::add(std::move(event));
  }

  // Shared with the editors the list opens.
  const std::shared_ptr<Repository>& repository() const { return repository_; }

 protected:
  void onEvent(const CatalogueListEvent& event) override {
    std::visit(overloaded{[this](const CatalogueSubscribe&) { subscribe(); },
                          [this](const CatalogueLoad& e) { load(e); },
                          [this](const CatalogueExportCsv&) { exportCsv(); }},
               event);
  }

 private:
  bool superseded(const CatalogueLoad& e) const {
    if (e.ticket == 0) return false;
    if (e.change) return e.ticket <= lastTicket_.load() || e.changeTicket < lastChange_.load();
    return e.ticket < lastTicket_.load();
  }

  void subscribe() {
    // Whatever changed, the page shown is loaded again as it was asked for. The
    // subscription ends at close(), which waits for a running listener.
    auto subscription = Row::watch(*repository_, [this](const std::optional<Record>&) {
      add(CatalogueLoad{.change = true});
    });
    this->addSubscription([subscription]() mutable { subscription.cancel(); });
  }

  static constexpr bool kFiltered = requires(Repository& r) { Row::list(r, 0LL, false); };

  void load(const CatalogueLoad& asked) {
    const State current = this->state();
    CatalogueLoad event = asked;
    if (event.change) {
      event.offset = current.offset;
      event.query = current.query;
      event.filter = current.filter;
    }
    const std::string query = event.query ? *event.query : current.query.value_or("");
    const bool filter = event.filter.value_or(current.filter);

    State loading;
    loading.totalDocumentCount = current.totalDocumentCount;
    loading.offset = current.offset;
    loading.query = current.query;
    loading.filter = filter;
    this->emit(loading);
    if (superseded(event)) return;

    // The total of the previous answer decides whether the page is pulled back.
    bool pulledBack = false;
    long long offset = clampPageOffset(event.offset, current.totalDocumentCount, &pulledBack);
    if (pulledBack) logger().t("clamp");

    try {
      auto read = [&](long long at) {
        if constexpr (kFiltered)
          return query.empty() ? Row::list(*repository_, at, filter)
                               : Row::query(*repository_, query, at, filter);
        else
          return query.empty() ? Row::list(*repository_, at) : Row::query(*repository_, query, at);
      };
      auto page = read(offset);
      if (page.items.empty() && page.total > 0 && offset > 0) {
        // Records went away since the last total: the last page that still has some.
        offset = ((page.total - 1) / kListPageSize) * kListPageSize;
        page = read(offset);
      }
      if (superseded(event)) return;
      State loaded;
      loaded.status = CatalogueListStatus::loaded;
      loaded.data = std::move(page.items);
      loaded.totalDocumentCount = page.total;
      loaded.offset = offset;
      loaded.query = query;
      loaded.filter = filter;
      this->emit(std::move(loaded));
    } catch (const std::exception& e) {
      logCatalogueFailure(Row::texts().loadLog, e);
      if (superseded(event)) return;
      // A fresh state: the next load starts at the first page without a search.
      State failed;
      failed.status = CatalogueListStatus::error;
      failed.filter = filter;
      failed.message = e.what();
      this->emit(std::move(failed));
    }
  }

  void exportCsv() {
    this->emit(this->state().copyWith(CatalogueListStatus::loading));
    try {
      auto rows = Row::csvRows(*repository_);
      this->emit(this->state().copyWith(CatalogueListStatus::csvSuccess, std::move(rows)));
    } catch (const std::exception& e) {
      logCatalogueFailure(Row::texts().exportLog, e);
      this->emit(this->state().copyWith(
          CatalogueListStatus::error, std::nullopt,
          std::string("CSV-Datei konnte nicht erstellt werden (") + e.what() + ")"));
    }
  }

  std::shared_ptr<Repository> repository_;
  std::atomic<std::uint64_t> lastTicket_{0};
  std::atomic<std::uint64_t> lastChange_{0};
};

// A list container as the program starts one: the first page, then realtime reloads.
template <class Bloc_, class Repository>
std::shared_ptr<Bloc_> startCatalogueBloc(std::shared_ptr<Repository> repository) {
  auto bloc = std::make_shared<Bloc_>(std::move(repository));
  bloc->add(CatalogueLoad{});
  bloc->add(CatalogueSubscribe{});
  return bloc;
}

}  // namespace korvanto
