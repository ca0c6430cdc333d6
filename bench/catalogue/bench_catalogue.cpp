// The customer and device catalogues on a shop of 100,000 customers and 100,000 devices
// with 300 faults, as the user sees them: opening each list until its first page is on
// screen, a keystroke in its search until the table shows that search, a keystroke in
// the device editor's "Kopie von" and "Gruppe" until their suggestions are shown, and an
// existing device opened until all its 300 price cards are there. The counter loaded_ms
// says when the container had the answer (the rest is the screen's); RepositoryReads
// times the reads alone.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRegularExpression>

#include "components/page_host.h"
#include "components/text_field.h"
#include "features/catalogue/screens/add_device_screen.h"
#include "features/catalogue/screens/devices_screen.h"
#include "features/customers/screens/customers_screen.h"
#include "packages/device_repository/models/device.h"
#include "functions/server_functions.h"
#include "packages/repository_frame/generate_filters.h"

#include "../common/shop_pages.h"
#include "../common/screen_main.h"

using namespace korvanto;

namespace {

// This is a total that counts the customers already in the shop, while the devices and faults
// below are numbers to add.
constexpr int kCatalogueCustomers = 100'000;
constexpr int kCatalogueDevices = 100'000;
constexpr int kCatalogueFaults = 300;
const char* const kCatalogueGroups[] = {"Smartphone", "Tablet", "Laptop", "Konsole", "Uhr"};

// The shop of full_shop.h with customers up to 100,000, the faults and the devices.
std::string catalogueShop(const std::string& cacheDir) {
  return bench::shopOnFullShop(
      cacheDir, "catalogue-v1", [](backend::EmbeddedBackend& server, const std::string& db) {
        std::cerr << "Erzeuge Kunden, Geräte und Fehler …\n";
        // The fixed seed makes the data repeatable. Customers and devices share this one
        // generator, so an extra draw for a customer changes every device after it.
        std::mt19937 r(20241215);
        // New customers continue after the existing ones. With 30,000 present, 70,000 are added, i
        // runs from 30,000 to 99,999 and the numbers from 40000 to 109999. If the shop already has
        // more than the target, max() makes the count 0 and none is added.
        const int have = static_cast<int>(server.listDocuments(db, ids::customers, {}).total);
        bench::fullShopBatches(server, std::max(0, kCatalogueCustomers - have), [&](int k) {
          const int i = have + k;
          Customer c;
          c.number = std::to_string(10000 + i);
          c.firstName = bench::fullShopPick(r, bench::kFullShopFirst);
          c.lastName = bench::fullShopPick(r, bench::kFullShopLast);
          c.category = i % 10 == 0 ? "Lieferant" : "Kunde";
          server.createDocument(db, ids::customers, "unique()", c.toEntity().toJson(), {});
        });
        std::vector<std::string> faults;
        for (int i = 0; i < kCatalogueFaults; ++i) {
          Error e;
          e.name = "Fehler " + std::to_string(i + 1);
          // Starts at 100 to stay behind the faults of the full shop, which use 0 to 2.
          e.index = 100 + i;
          // The ids are kept because the devices below refer to their faults by id, so the faults
          // must be created first.
          faults.push_back(
              server.createDocument(db, ids::faults, "unique()", e.toEntity().toJson(), {})
                  .value("$id", ""));
        }
        bench::fullShopBatches(server, kCatalogueDevices, [&](int i) {
          Device d;
          d.group = bench::fullShopPick(r, kCatalogueGroups);
          d.manufacturer = bench::fullShopPick(r, bench::kFullShopMakers);
          // The running number makes each model text unique, which lets a search such as "Pixel 6
          // 1234" narrow down to very few devices.
          d.modell = bench::fullShopPick(r, bench::kFullShopModels) + " " + std::to_string(i);
          std::vector<ErrorPrice> prices;
          // Each device gets 20 prices between 20 and 219. The faults are drawn independently, so
          // the same one can come up twice.
          for (int k = 0; k < 20; ++k)
            prices.push_back({faults[r() % faults.size()], 20.0 + r() % 200, true});
          d.errorPrices = prices;
          server.createDocument(db, ids::devices, "unique()", d.toEntity().toJson(), {});
        });
      });
}

// The static is set up by the first call and shared by all benchmarks. main makes that call before
// they run, so neither generating the shop nor the two first searches fall into a measured time.
bench::SignedInShop& shop() {
  static bench::SignedInShop s = [] {
    auto c = bench::openSignedIn(catalogueShop(KORVANTO_BENCH_CACHE));
    // Indexes made at the first opening, once in the shop's life.
    c.repositories.customers->queryCustomers("Müller");
    c.repositories.devices->queryDevices("Apple", 0);
    return c;
  }();
  return s;
}

using bench::runUntil;
using bench::tableShows;

// Keeps a list screen and its bloc together and fixes the order of their end: the screen goes
// first, because it works on the bloc, and only then is the bloc closed.
template <class Screen, class Bloc>
struct OpenList {
  std::shared_ptr<Bloc> bloc;
  std::unique_ptr<Screen> screen;
  OpenList() = default;
  // The destructor below suppresses the implicit move, which openList needs to return its result.
  // A moved-from object holds two empty pointers, so its destructor closes nothing.
  OpenList(OpenList&&) = default;
  ~OpenList() {
    screen.reset();
    if (bloc) bloc->close();
  }
};

template <class Screen, class Bloc>
OpenList<Screen, Bloc> openList(std::shared_ptr<Bloc> bloc) {
  OpenList<Screen, Bloc> list;
  list.bloc = std::move(bloc);
  // Takes list.bloc, since the parameter was emptied by the move above.
  list.screen = std::make_unique<Screen>(list.bloc);
  list.screen->resize(1280, 800);
  list.screen->show();
  return list;
}

auto openCustomers() {
  return openList<CustomersScreen>(
      startCustomerBloc(shop().repositories.customers, shop().repositories.jobs));
}

auto openDevices() {
  return openList<DevicesScreen>(
      startDeviceBloc(shop().repositories.devices, shop().repositories.errors));
}

// Plays one search text per iteration, taking the texts in turn: 12 iterations over 4 texts search
// each three times, and no text follows itself. The caller must have the list on screen already.
template <class Bloc>
void searchRounds(benchmark::State& state, CustomDataTable& frame,
                  const std::vector<const char*>& texts, Bloc& bloc) {
  QLineEdit* search = frame.searchField();
  std::size_t i = 0;
  double probeLoaded = 0, probeShown = 0;
  for (auto _ : state) {
    const QString text = QString::fromUtf8(texts[i++ % texts.size()]);
    QElapsedTimer probe;
    probe.start();
    search->setText(text);
    // QLineEdit::setText does not emit textEdited, so the signal that real typing causes is sent
    // by hand.
    Q_EMIT search->textEdited(text);
    runUntil([&] {
      auto st = bloc.state();
      // The status alone is not enough: just after the keystroke it may still be loaded from the
      // previous text, so the query must match too.
      return st.status == CatalogueListStatus::loaded && st.query.value_or("") == text.toStdString();
    });
    probeLoaded += probe.nsecsElapsed() / 1e6;
    if (!tableShows(frame, text.toStdString())) state.SkipWithError("Suche nicht geladen");
    // The probe is not restarted after loading, so shown_ms contains loaded_ms. With 30 and 42,
    // the table needed the remaining 12 ms.
    probeShown += probe.nsecsElapsed() / 1e6;
  }
  state.counters["loaded_ms"] = probeLoaded / state.iterations();
  state.counters["shown_ms"] = probeShown / state.iterations();
}

void CustomerListVisible(benchmark::State& state) {
  double probeLoaded = 0;
  for (auto _ : state) {
    QElapsedTimer probe;
    probe.start();
    auto list = openCustomers();
    runUntil([&] { return list.bloc->state().status == CatalogueListStatus::loaded; });
    // Counts from before the bloc and the screen are made, so building them is part of loaded_ms,
    // while filling the table is not.
    probeLoaded += probe.nsecsElapsed() / 1e6;
    if (!tableShows(*list.screen->frame(), "")) state.SkipWithError("Liste nicht geladen");
  }
  state.counters["loaded_ms"] = probeLoaded / state.iterations();
}
BENCHMARK(CustomerListVisible)->Unit(benchmark::kMillisecond)->Iterations(10);

void CustomerSearchKeystroke(benchmark::State& state) {
  auto list = openCustomers();
  // Waits for the unsearched first page, so that its loading does not count towards the first
  // keystroke.
  tableShows(*list.screen->frame(), "");
  // "10123" looks for a customer number, 10000 + 123, and "Schmidt Ben" gives the last name first.
  searchRounds(state, *list.screen->frame(), {"Müller", "Anna Weber", "10123", "Schmidt Ben"},
               *list.bloc);
}
BENCHMARK(CustomerSearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(12);

void DeviceListVisible(benchmark::State& state) {
  for (auto _ : state) {
    auto list = openDevices();
    if (!tableShows(*list.screen->frame(), "")) state.SkipWithError("Liste nicht geladen");
  }
}
BENCHMARK(DeviceListVisible)->Unit(benchmark::kMillisecond)->Iterations(10);

void DeviceSearchKeystroke(benchmark::State& state) {
  auto list = openDevices();
  tableShows(*list.screen->frame(), "");
  // The texts reach different fields: the manufacturer alone, group with manufacturer, and a model
  // with its running number.
  searchRounds(state, *list.screen->frame(), {"Apple", "Tablet Samsung", "Pixel 6 1234", "Sony"},
               *list.bloc);
}
BENCHMARK(DeviceSearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(12);

// The device editor in a page host, as the list opens it.
struct OpenEditor {
  std::unique_ptr<StackedPageHost> host;
  std::shared_ptr<AddDeviceBloc> bloc;
  AddDeviceScreen* screen = nullptr;
  ~OpenEditor() {
    host.reset();
    if (bloc) bloc->close();
  }
};

std::unique_ptr<OpenEditor> openEditor(std::optional<Device> device) {
  // OpenEditor has a destructor and a unique_ptr member, so it can be neither copied nor moved; it
  // is handed on through a pointer instead.
  auto e = std::make_unique<OpenEditor>();
  e->host = std::make_unique<StackedPageHost>();
  e->host->addWidget(new QWidget);
  e->bloc = std::make_shared<AddDeviceBloc>(std::move(device), shop().repositories.devices,
                                            shop().repositories.errors);
  // The opener has to ask for the faults; DeviceEditorFilled later waits for extra.loaded on this
  // same bloc.
  e->bloc->add(LoadErrors{});
  e->screen = new AddDeviceScreen(e->bloc, *e->host);
  e->host->openPage(e->screen);
  e->host->resize(1280, 800);
  e->host->show();
  // Qt gives keyboard focus only within the active window, and suggestionRounds does not start
  // before its field has it.
  e->host->activateWindow();
  return e;
}

// Types text into a suggestion field and waits for the list of that text.
bool suggestionsFor(CustomTextField* field, const QString& text) {
  QLineEdit* input = field->input();
  input->setText(text);
  Q_EMIT input->textEdited(text);
  // Nothing pending is not sufficient by itself; a result must also be on display.
  return runUntil([&] { return !field->suggestionsPending() && field->shownResult().has_value(); });
}

void suggestionRounds(benchmark::State& state, const char* name,
                      const std::vector<const char*>& texts) {
  auto editor = openEditor(std::nullopt);
  // The object name is put together here, so "addDevice.copy" looks for "addDevice.copyField". One
  // editor serves all rounds, and opening it stays outside the measured loop.
  auto* field = editor->screen->findChild<CustomTextField*>(QString::fromUtf8(name) + "Field");
  if (!field) {
    state.SkipWithError("Feld fehlt");
    return;
  }
  // The page gives its first field the focus when it appears: ask until this one has it.
  if (!runUntil([&] {
        // The condition acts as well as tests: each call that finds no focus asks for it again and
        // returns false, and a later call sees whether it has arrived.
        if (field->input()->hasFocus()) return true;
        editor->host->activateWindow();
        field->input()->setFocus();
        return false;
      })) {
    state.SkipWithError("Feld ohne Fokus");
    return;
  }
  std::size_t i = 0;
  for (auto _ : state) {
    if (!suggestionsFor(field, QString::fromUtf8(texts[i++ % texts.size()])))
      state.SkipWithError("Vorschläge nicht geladen");
  }
}

void CopyFromKeystroke(benchmark::State& state) {
  // "Sony Redmi" joins a maker with another maker's model. It finds devices because the generator
  // draws the two independently.
  suggestionRounds(state, "addDevice.copy", {"Apple", "Galaxy S21", "Pixel 6 12", "Sony Redmi"});
}
BENCHMARK(CopyFromKeystroke)->Unit(benchmark::kMillisecond)->Iterations(12);

void GroupKeystroke(benchmark::State& state) {
  // The first three texts are only beginnings of group names, such as "Sm" for "Smartphone"; the
  // last is a whole name.
  suggestionRounds(state, "addDevice.group", {"Sm", "Tab", "L", "Konsole"});
}
BENCHMARK(GroupKeystroke)->Unit(benchmark::kMillisecond)->Iterations(12);

void DeviceEditorFilled(benchmark::State& state) {
  // The device is read once before the loop, so the figures cover opening the editor and not
  // finding a device.
  const auto page = shop().repositories.devices->listDevices(0);
  if (page.items.empty()) {
    state.SkipWithError("keine Geräte");
    return;
  }
  const Device device = page.items.front();
  // The full shop's own faults come on top of the catalogue's 300.
  const auto faults = shop().repositories.errors->listErrors(1, 0).total;
  double probeLoaded = 0, probeBuilt = 0;
  for (auto _ : state) {
    QElapsedTimer probe;
    probe.start();
    auto editor = openEditor(device);
    probeBuilt += probe.nsecsElapsed() / 1e6;
    runUntil([&] { return editor->bloc->state().extra.loaded; });
    probeLoaded += probe.nsecsElapsed() / 1e6;
    const bool filled = runUntil([&] {
      // The pattern allows no further dot after the prefix, so "device.price.x" counts as a card
      // but a name like "device.price.x.y" inside it does not.
      return editor->screen->findChildren<QWidget*>(QRegularExpression("^device\\.price\\.[^.]+$"))
                 .size() == faults;
    });
    if (!filled) state.SkipWithError("Preise nicht gezeigt");
    // Closing the page is not part of opening it.
    state.PauseTiming();
    editor.reset();
    // Qt holds back deleteLater until control returns to an event loop. Sending these events now
    // removes the old page while the clock is stopped, instead of during the next iteration.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  // Both counters run from the same start, so loaded_ms includes built_ms.
  state.counters["built_ms"] = probeBuilt / state.iterations();
  state.counters["loaded_ms"] = probeLoaded / state.iterations();
}
BENCHMARK(DeviceEditorFilled)->Unit(benchmark::kMillisecond)->Iterations(10);

// The reads behind the figures above without any screen, per search text: what of a
// figure is the backend's own. The device search without its second order term (and
// with none) shows what that term costs.
enum class CatalogueRead {
  customerList,
  customerSearch,
  deviceSearch,
  deviceSearchByManufacturerOnly,
  deviceSearchUnordered,
  deviceGroups,
  faults,
  copySearch
};

void RepositoryReads(benchmark::State& state) {
  auto& r = shop().repositories;
  const auto read = static_cast<CatalogueRead>(state.range(0));
  // Indexes the four lists below, so each needs an entry for every text number registered, 0 to 3.
  const auto k = static_cast<std::size_t>(state.range(1));
  // These lists repeat the texts of the keystroke benchmarks. Change both together, or the figures
  // can no longer be compared.
  const std::vector<std::string> customerTexts{"Müller", "Anna Weber", "10123", "Schmidt Ben"};
  const std::vector<std::string> deviceTexts{"Apple", "Tablet Samsung", "Pixel 6 1234", "Sony"};
  const std::vector<std::string> groupTexts{"Sm", "Tab", "L", "Konsole"};
  const std::vector<std::string> copyTexts{"Apple", "Galaxy S21", "Pixel 6 12", "Sony Redmi"};
  // Goes to the database directly instead of through the repository, so that the order term can be
  // left out while limit and filters stay the same.
  auto deviceSearch = [&](bool byManufacturer) {
    namespace Q = backend::Query;
    std::vector<std::string> queries{Q::limit(25)};
    if (byManufacturer) queries.push_back(Q::orderAsc("manufacturer"));
    for (auto& f : generateFilters({"group", "manufacturer", "modell"}, deviceTexts[k]))
      queries.push_back(f);
    return backend::Databases(shop().client)
        .listDocuments(StoreContext::databaseId(), ids::devices, queries);
  };
  for (auto _ : state) {
    switch (read) {
      case CatalogueRead::customerList:
        // This read and the faults read ignore the text number, so their four rows repeat the same
        // measurement.
        benchmark::DoNotOptimize(r.customers->listCustomers(0, false));
        break;
      case CatalogueRead::customerSearch:
        benchmark::DoNotOptimize(
            r.customers->queryCustomers(customerTexts[k], {.showSupplier = false}));
        break;
      case CatalogueRead::deviceSearch:
        benchmark::DoNotOptimize(r.devices->queryDevices(deviceTexts[k], 0));
        break;
      case CatalogueRead::deviceSearchByManufacturerOnly:
        benchmark::DoNotOptimize(deviceSearch(true));
        break;
      case CatalogueRead::deviceSearchUnordered:
        benchmark::DoNotOptimize(deviceSearch(false));
        break;
      case CatalogueRead::deviceGroups:
        benchmark::DoNotOptimize(r.devices->listDeviceGroups(groupTexts[k]));
        break;
      case CatalogueRead::faults:
        benchmark::DoNotOptimize(r.errors->listErrors(100, 0));
        break;
      case CatalogueRead::copySearch:
        benchmark::DoNotOptimize(r.devices->queryDevices(copyTexts[k], 0));
        break;
    }
  }
}
// Eight reads times four texts give 32 rows of three iterations each; read 3 with text 2 is the
// search by manufacturer only for "Pixel 6 1234".
BENCHMARK(RepositoryReads)
    ->ArgNames({"read", "text"})
    ->ArgsProduct({benchmark::CreateDenseRange(0, 7, 1), {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // The callback runs once the application exists and before the first benchmark, which is where a
  // missing shop is generated.
  return korvanto::bench::runScreenBenchmarks(argc, argv, [](QApplication&) {
    shop();
  });
}
