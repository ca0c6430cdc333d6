// The workshop resources on a shop of 100,000 maintenance contracts, loaners and storage
// places, as the user sees them: each list from the menu click to its first page, a search
// keystroke to the table showing it, and each editor from the click to its filled form.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>

#include "app/repositories.h"
#include "components/data_table.h"
#include "components/page_host.h"
#include "features/resources/common/resource_list_pages.h"
#include "features/resources/loaners/screens/add_loaner_screen.h"
#include "features/resources/maintenances/screens/add_maintenance_screen.h"
#include "features/resources/storage_places/screens/add_storage_place_screen.h"
#include "functions/server_functions.h"
#include "packages/loaner_repository/loaner_repo.h"
#include "packages/maintenance_repository/maintenance_repo.h"
#include "packages/storage_place_repository/storage_place_repo.h"
#include "platform/backend/embedded/embedded_backend.h"

#include "../common/working_copy.h"
#include "../common/screen_main.h"
#include "../common/shop_pages.h"
#include "resources_shop.h"

using namespace korvanto;

namespace {

struct ResourcesBenchShop {
  std::shared_ptr<backend::EmbeddedBackend> client;
  Repositories repositories;
  ResourcesContext context;
  // Deleted by endResourcesBenchShop while the application is there: a window deleted after
  // it crashes the program's end.
  StackedPageHost* host = nullptr;
};

ResourcesBenchShop& resourcesBenchShop() {
  static ResourcesBenchShop shop = [] {
    ResourcesBenchShop s;
    const std::string folder = bench::workingCopy(bench::resourcesShop(KORVANTO_BENCH_CACHE));
    s.client = backend::EmbeddedBackend::open(folder, {false});
    s.client->createEmailPasswordSession(bench::kFullShopEmail, bench::kFullShopPassword);
    const Json store = *provisioning::existingShop(*s.client->elevated());
    StoreContext::set(store.value("storeSpecificDatabase", ""), store.value("$id", ""));
    s.repositories = makeRepositories(s.client, [](const std::string&) {});
    auto& r = s.context.repositories;
    r.branches = s.repositories.branches;
    r.storagePlaces = s.repositories.storagePlaces;
    r.devices = s.repositories.devices;
    r.workers = s.repositories.workers;
    r.loaners = s.repositories.loaners;
    r.maintenances = s.repositories.maintenances;
    r.customers = s.repositories.customers;
    r.jobs = s.repositories.jobs;
    s.context.admin = true;
    s.host = new StackedPageHost;
    s.host->addWidget(new QWidget);
    s.host->resize(1280, 800);
    s.host->show();
    s.context.pages = s.host;
    // The indexes the lists order and filter by are made at their first opening, once in
    // the shop's life; the figures are for every later one.
    r.maintenances->queryMaintenances("", 0);
    r.loaners->queryLoaners("", 0, false);
    r.storagePlaces->listStoragePlaces(std::nullopt, 0, true);
    return s;
  }();
  return shop;
}

template <class T>
bool resourceListShows(const ResourceListScreen<T>& screen, const std::string& query) {
  return bench::runUntil([&] {
    const DataTableView& v = screen.frame()->view();
    return !v.loading && v.rows && !v.rows->empty() && v.query.value_or("") == query;
  });
}

template <class T, class Bloc>
struct OpenResourceList {
  std::shared_ptr<Bloc> bloc;
  std::unique_ptr<ResourceListScreen<T>> screen;
  ~OpenResourceList() {
    if (bloc) bloc->close();
  }
};

// The three lists: 0 contracts, 1 loaners, 2 storage places.
template <class Body>
void withResourceList(int which, Body body) {
  auto& shop = resourcesBenchShop();
  auto& r = shop.context.repositories;
  if (which == 0) {
    OpenResourceList<Maintenance, MaintenanceBloc> l;
    l.bloc = startMaintenanceBloc(r.maintenances);
    l.screen.reset(makeMaintenancesScreen(l.bloc, shop.context));
    body(*l.screen);
  } else if (which == 1) {
    OpenResourceList<Loaner, LoanerBloc> l;
    l.bloc = startLoanerBloc(r.loaners);
    l.screen.reset(makeLoanersScreen(l.bloc, shop.context));
    body(*l.screen);
  } else {
    OpenResourceList<StoragePlace, StoragePlaceBloc> l;
    l.bloc = startStoragePlaceBloc(r.branches, r.storagePlaces, std::nullopt);
    l.screen.reset(makeStoragePlacesScreen(l.bloc, shop.context));
    body(*l.screen);
  }
}

const char* const kResourceListNames[] = {"Wartungen", "Leihgeräte", "Lagerfächer"};
const std::vector<std::vector<const char*>> kResourceSearchTexts{
    {"Müller Apple", "Schmidt Pixel", "Weber"},
    {"Leihgerät 4711", "Galaxy", "3590"},
    {"Fach 12", "Fach 7-3", "Fach 999"}};

// Target: 100 ms.
void BM_ResourceListVisible(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  state.SetLabel(kResourceListNames[which]);
  for (auto _ : state)
    withResourceList(which, [&](auto& screen) {
      screen.resize(1280, 800);
      screen.show();
      if (!resourceListShows(screen, "")) state.SkipWithError("Liste nicht geladen");
    });
}
BENCHMARK(BM_ResourceListVisible)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(10);

// Target: 100 ms.
void BM_ResourceSearchKeystroke(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  state.SetLabel(kResourceListNames[which]);
  withResourceList(which, [&](auto& screen) {
    screen.resize(1280, 800);
    screen.show();
    resourceListShows(screen, "");
    QLineEdit* search = screen.frame()->searchField();
    std::size_t i = 0;
    for (auto _ : state) {
      const auto& list = kResourceSearchTexts[static_cast<std::size_t>(which)];
      const QString text = QString::fromUtf8(list[i++ % list.size()]);
      search->setText(text);
      Q_EMIT search->textEdited(text);
      if (!resourceListShows(screen, text.toStdString()))
        state.SkipWithError("Suche nicht geladen");
    }
  });
}
BENCHMARK(BM_ResourceSearchKeystroke)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(12);

// The same searches as the repositories read them, without the screen: what of a
// keystroke is the database's own.
void BM_ResourceSearchRead(benchmark::State& state) {
  auto& r = resourcesBenchShop().context.repositories;
  const int which = static_cast<int>(state.range(0));
  state.SetLabel(kResourceListNames[which]);
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& list = kResourceSearchTexts[static_cast<std::size_t>(which)];
    const std::string text = list[i++ % list.size()];
    if (which == 0) r.maintenances->queryMaintenances(text, 0);
    if (which == 1) r.loaners->queryLoaners(text, 0, false);
    if (which == 2) r.storagePlaces->queryStoragePlaces(text, std::nullopt, true, {});
  }
}
BENCHMARK(BM_ResourceSearchRead)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(12);

bool resourceFieldFilled(const char* name) {
  return bench::runUntil([&] {
    auto* page = resourcesBenchShop().host->currentWidget();
    auto* field = page ? page->findChild<QLineEdit*>(QString::fromUtf8(name)) : nullptr;
    return field && !field->text().isEmpty();
  });
}

void closeResourceEditor() {
  auto& host = *resourcesBenchShop().host;
  if (host.count() > 1) host.closePage(host.currentWidget());
  QApplication::processEvents();
  // The page goes now, its container (and the container's thread) with it: outside an event
  // loop a deleteLater waits for one, so every editor opened stayed until the program's end.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Before the application ends: the pages with their containers, then the shop's views of the
// backend, whose last one closes the folder and ends its threads.
void endResourcesBenchShop() {
  auto& shop = resourcesBenchShop();
  delete shop.host;
  shop.host = nullptr;
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  shop.context = {};
  shop.repositories = {};
  shop.client.reset();
}

// The editors, 0 contract, 1 loaner, 2 storage place: from the click to the filled form.
// Target: 100 ms.
void BM_ResourceEditorFilled(benchmark::State& state) {
  auto& shop = resourcesBenchShop();
  auto& r = shop.context.repositories;
  const int which = static_cast<int>(state.range(0));
  state.SetLabel(kResourceListNames[which]);
  const auto contract = r.maintenances->queryMaintenances("", 0).items.at(0);
  const auto loaner = r.loaners->queryLoaners("", 0, false).items.at(0);
  const auto place = r.storagePlaces->listStoragePlaces(std::nullopt, 0, true).items.at(0);
  QWidget* from = shop.host->currentWidget();
  for (auto _ : state) {
    bool filled = false;
    if (which == 0) {
      routeToMaintenance(from, shop.context, {.maintenance = contract}, {});
      filled = resourceFieldFilled("maintenance.customer");
    } else if (which == 1) {
      openLoanerEditor(from, shop.context, loaner, {});
      filled = resourceFieldFilled("addLoaner.name");
    } else {
      openStoragePlaceEditor(from, shop.context, place, {}, {});
      filled = resourceFieldFilled("storagePlace.name");
    }
    state.PauseTiming();
    closeResourceEditor();
    if (!filled) {
      state.SkipWithError("Editor nicht gefüllt");
      break;
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ResourceEditorFilled)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  // The shop is opened before the first benchmark: its copy, the sign-in and the first
  // reads are no part of any figure.
  return korvanto::bench::runScreenBenchmarks(
      argc, argv, [](QApplication&) { resourcesBenchShop(); }, endResourcesBenchShop);
}
