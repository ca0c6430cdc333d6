// The inventory on a shop of 20,000 products and 100,000 units (one product with 20,000),
// as the user sees it: the product list from the menu click to its first page, a search
// keystroke to the table showing it, the product page from the click to its units, a
// keystroke in the unit search to the unit table, a delivery note opened by its number; and
// what a booking of 500 units and the CSV export take.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>

#include "app/repositories.h"
#include "components/data_table.h"
#include "components/page_host.h"
#include "features/parts/screens/part_details_screen.h"
#include "features/parts/screens/parts_screen.h"
#include "functions/server_functions.h"
#include "platform/backend/embedded/embedded_backend.h"

#include "../common/working_copy.h"
#include "../common/screen_main.h"
#include "../common/shop_pages.h"
#include "parts_shop.h"

using namespace korvanto;

namespace {

struct PartsBenchShop {
  std::shared_ptr<backend::EmbeddedBackend> client;
  Repositories repositories;
  // Ended by endPartsBenchShop while the application is there: a window deleted after it
  // crashes the program's end.
  std::unique_ptr<StackedPageHost> host;
};

PartsBenchShop& partsBenchShop() {
  static PartsBenchShop shop = [] {
    PartsBenchShop s;
    const std::string folder = bench::workingCopy(bench::partsShop(KORVANTO_BENCH_CACHE));
    s.client = backend::EmbeddedBackend::open(folder, {false});
    s.client->createEmailPasswordSession(bench::kFullShopEmail, bench::kFullShopPassword);
    const Json store = *provisioning::existingShop(*s.client->elevated());
    StoreContext::set(store.value("storeSpecificDatabase", ""), store.value("$id", ""));
    s.repositories = makeRepositories(s.client, [](const std::string&) {});
    // The indexes the list orders and filters by are made at its first opening, once in
    // the shop's life; the figures are for every later one.
    s.repositories.parts->queryParts("");
    s.repositories.parts->listIndividualParts(bench::kPartsShopBigProduct);
    s.repositories.parts->listIndividualPartsFromDeliveryNote("LS-0", 0);
    s.host = std::make_unique<StackedPageHost>();
    s.host->addWidget(new QWidget);
    s.host->resize(1280, 800);
    s.host->show();
    return s;
  }();
  return shop;
}

bool partsListShows(const PartsScreen& screen, const std::optional<std::string>& query) {
  return bench::runUntil([&] {
    const DataTableView& v = screen.frame()->view();
    return !v.loading && v.rows && !v.rows->empty() && v.query.value_or("") == query.value_or("");
  });
}

struct OpenPartsList {
  std::shared_ptr<PartBloc> bloc;
  std::unique_ptr<PartsScreen> screen;
  ~OpenPartsList() {
    if (bloc) bloc->close();
  }
};

std::unique_ptr<OpenPartsList> openPartsList() {
  auto& shop = partsBenchShop();
  auto list = std::make_unique<OpenPartsList>();
  list->bloc = startPartBloc(shop.repositories.devices, shop.repositories.parts);
  list->screen = std::make_unique<PartsScreen>(list->bloc, PartsContext{}, shop.host.get());
  list->screen->resize(1280, 800);
  list->screen->show();
  return list;
}

// Target: 100 ms.
void BM_PartsListVisible(benchmark::State& state) {
  for (auto _ : state) {
    auto list = openPartsList();
    if (!partsListShows(*list->screen, std::nullopt)) state.SkipWithError("Liste nicht geladen");
  }
}
BENCHMARK(BM_PartsListVisible)->Unit(benchmark::kMillisecond)->Iterations(20);

// Target: 100 ms.
void BM_PartsSearchKeystroke(benchmark::State& state) {
  auto list = openPartsList();
  partsListShows(*list->screen, std::nullopt);
  QLineEdit* search = list->screen->frame()->searchField();
  const char* texts[] = {"Display Apple", "Akku Pixel", "T-01234", "Kamera Galaxy"};
  std::size_t i = 0;
  for (auto _ : state) {
    const QString text = QString::fromUtf8(texts[i++ % 4]);
    search->setText(text);
    Q_EMIT search->textEdited(text);
    if (!partsListShows(*list->screen, text.toStdString()))
      state.SkipWithError("Suche nicht geladen");
  }
}
BENCHMARK(BM_PartsSearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(20);

struct OpenDetails {
  std::shared_ptr<PartDetailsBloc> bloc;
  std::unique_ptr<PartDetailsScreen> screen;
};

OpenDetails openBigProduct() {
  auto& shop = partsBenchShop();
  const Part big = shop.repositories.parts->listPartsById({bench::kPartsShopBigProduct}).at(0);
  OpenDetails d;
  d.bloc = std::make_shared<PartDetailsBloc>(shop.repositories.devices, shop.repositories.parts,
                                             PartDetailsArgs{.part = big});
  d.bloc->loadUnits();
  d.screen = std::make_unique<PartDetailsScreen>(d.bloc, PartsContext{}, *shop.host);
  d.screen->resize(1280, 800);
  d.screen->show();
  return d;
}

bool unitsShown(const PartDetailsBloc& bloc, const std::string& query) {
  return bench::runUntil([&] {
    const auto s = bloc.state();
    return s.status == PartDetailsStatus::loaded && s.individualParts &&
           s.query.value_or("") == query;
  });
}

// The product with 20,000 units, from the click to its tiles and first unit page.
// Target: 100 ms.
void BM_PartDetailsFilled(benchmark::State& state) {
  for (auto _ : state) {
    OpenDetails d = openBigProduct();
    if (!unitsShown(*d.bloc, "")) {
      state.SkipWithError("Einheiten nicht geladen");
      break;
    }
    state.PauseTiming();
    d.screen.reset();
    d.bloc.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PartDetailsFilled)->Unit(benchmark::kMillisecond)->Iterations(20);

// A delivery note of 50 units opened by its number, until its first page with the units'
// products is there. Target: 100 ms.
void BM_PartsDeliveryNoteFilled(benchmark::State& state) {
  auto& shop = partsBenchShop();
  for (auto _ : state) {
    auto bloc = std::make_shared<PartDetailsBloc>(
        shop.repositories.devices, shop.repositories.parts,
        PartDetailsArgs{.delivery = true, .deliveryNoteNumber = "LS-1234"});
    bloc->add(InitializedDeliveryNote{});
    auto screen = std::make_unique<PartDetailsScreen>(bloc, PartsContext{}, *shop.host);
    screen->resize(1280, 800);
    screen->show();
    const bool shown = bench::runUntil([&] {
      const auto s = bloc->state();
      return s.status == PartDetailsStatus::loaded && s.individualParts &&
             !s.individualParts->empty() && !s.parts.empty();
    });
    if (!shown) {
      state.SkipWithError("Lieferung nicht geladen");
      break;
    }
    state.PauseTiming();
    screen.reset();
    bloc.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PartsDeliveryNoteFilled)->Unit(benchmark::kMillisecond)->Iterations(20);

// Target: 100 ms.
void BM_PartUnitSearchKeystroke(benchmark::State& state) {
  OpenDetails d = openBigProduct();
  unitsShown(*d.bloc, "");
  QLineEdit* search = d.screen->findChild<QLineEdit*>(QStringLiteral("partDetails.search"));
  if (!search) {
    state.SkipWithError("kein Suchfeld");
    return;
  }
  const char* texts[] = {"Nord", "LS-12", "Süd", "LS-3"};
  std::size_t i = 0;
  for (auto _ : state) {
    const QString text = QString::fromUtf8(texts[i++ % 4]);
    search->setText(text);
    Q_EMIT search->textEdited(text);
    if (!unitsShown(*d.bloc, text.toStdString())) state.SkipWithError("Suche nicht geladen");
  }
}
BENCHMARK(BM_PartUnitSearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(20);

// A delivery of 500 units of one product (its labels not included).
void BM_PartsBooking500Units(benchmark::State& state) {
  auto& shop = partsBenchShop();
  const Part product = shop.repositories.parts->listPartsById({"produkt00001"}).at(0);
  for (auto _ : state)
    shop.repositories.parts->createDelivery({product}, {500}, "Teilehandel Nord", "LS-BENCH",
                                            std::nullopt, std::nullopt, std::nullopt);
}
BENCHMARK(BM_PartsBooking500Units)->Unit(benchmark::kMillisecond)->Iterations(3);

// Both CSV files' rows: every product and every unit.
void BM_PartsCsvExport(benchmark::State& state) {
  auto& shop = partsBenchShop();
  for (auto _ : state) benchmark::DoNotOptimize(shop.repositories.parts->generateCsvRows());
}
BENCHMARK(BM_PartsCsvExport)->Unit(benchmark::kMillisecond)->Iterations(3);

// Before the application ends: the window with what is left on it, then the repositories and
// the backend, whose last view closes the folder and ends its threads.
void endPartsBenchShop() {
  auto& shop = partsBenchShop();
  shop.host.reset();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  shop.repositories = {};
  shop.client.reset();
}

}  // namespace

int main(int argc, char** argv) {
  // The shop (generated on the first run, copied on every one) and its indexes are made
  // before the first benchmark, so no figure carries them.
  return korvanto::bench::runScreenBenchmarks(
      argc, argv, [](QApplication&) { partsBenchShop(); }, endPartsBenchShop);
}
