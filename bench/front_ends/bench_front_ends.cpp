// The kiosk on a shop with 20,000 devices: 4 groups, 40 manufacturers, two levels of
// sub-groups, and one manufacturer with 2,000 models without sub-groups. Everything
// goes through the shop data service as at a real kiosk.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <iostream>

#include "components/theme.h"
#include "core/store_context.h"
#include "features/front_ends/kiosk/blocs/kiosk_bloc.h"
#include "features/front_ends/kiosk/screens/kiosk_host.h"
#include "features/front_ends/kiosk/screens/kiosk_step_frame.h"
#include "functions/server_functions.h"
#include "functions/shop_provisioning.h"
#include "packages/customer_repository/appwrite_customer_repository.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/error_repository/appwrite_error_repository.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "platform/backend/embedded/embedded_backend.h"

#include "../common/working_copy.h"
#include "../common/screen_main.h"

using namespace korvanto;

namespace {

constexpr const char* kKioskEmail = "inhaber@example.de";
constexpr const char* kKioskPassword = "kiosk-messen";
// Part of the stored shop, which is found by its folder name alone: after a change here the folder
// needs deleting or a new name, or BM_KioskFirstStep still counts the old number.
constexpr int kKioskDevices = 20'000;
constexpr int kKioskBigMaker = 2'000;  // models of "Acme", no sub-groups

std::string kioskBenchShop() {
  const std::string folder = std::string(KORVANTO_BENCH_CACHE) + "/kiosk-v1";
  // The marker file is written last, so a folder without it may be the rest of an interrupted run;
  // it is deleted below and filled from the start.
  if (QFile::exists(QString::fromStdString(folder + "/ready"))) return folder;
  std::cerr << "Erzeuge den Shop mit " << kKioskDevices << " Geräten …\n";
  QDir(QString::fromStdString(folder)).removeRecursively();
  auto server = backend::EmbeddedBackend::open(folder, {false})->elevated();
  provisioning::provisionShop(
      *server, {.shopName = "Kiosk", .ownerEmail = kKioskEmail, .password = kKioskPassword});
  const Json store = *provisioning::existingShop(*server);
  const std::string db = store.value("storeSpecificDatabase", "");
  server->updateDocument(ids::globalDatabase, ids::stores, store.value("$id", ""),
                         Json{{"enableExternalKiosk", true}}, std::nullopt);
  for (int i = 0; i < 12; ++i)
    server->createDocument(db, ids::faults, "unique()",
                           Json{{"index", i}, {"name", "Fehler " + std::to_string(i)}, {"timesUsed", 0}},
                           std::nullopt);
  const char* groups[] = {"Smartphone", "Tablet", "Computer", "Smart Watch"};
  server->createDocument(db, ids::manufacturers, "unique()",
                         Json{{"manufacturer", "Acme"}, {"imageUrl", nullptr}, {"timesUsed", 0}},
                         std::nullopt);
  // The names have to agree with those given to the devices below. With Acme they make 41.
  for (int m = 0; m < 40; ++m)
    server->createDocument(db, ids::manufacturers, "unique()",
                           Json{{"manufacturer", "Hersteller " + std::to_string(m)},
                                {"imageUrl", nullptr},
                                {"timesUsed", 0}},
                           std::nullopt);
  for (int i = 0; i < kKioskDevices; ++i) {
    Device d;
    if (i < kKioskBigMaker) {
      d.group = "Smartphone";
      d.manufacturer = "Acme";
      d.modell = "Acme " + std::to_string(i);
    } else {
      // Four devices in a row share a manufacturer and fall into the four groups, so each of the
      // 40 is found in each group. Tags: none when i is divisible by 3, two at remainder 1, one at
      // remainder 2. Example i = 2002: Computer, Hersteller 20, then Serie 2 and Max.
      d.group = groups[i % 4];
      d.manufacturer = "Hersteller " + std::to_string((i / 4) % 40);
      d.modell = "Modell " + std::to_string(i);
      if (i % 3 != 0) d.tags.push_back("Serie " + std::to_string(i % 5));
      if (i % 3 == 1) d.tags.push_back(i % 2 ? "Pro" : "Max");
    }
    server->createDocument(db, ids::devices, "unique()", d.toEntity().toJson(), std::nullopt);
  }
  QFile ready(QString::fromStdString(folder + "/ready"));
  ready.open(QIODevice::WriteOnly);
  return folder;
}

struct KioskBenchShop {
  std::shared_ptr<backend::EmbeddedBackend> client;
  KioskShop shop;
};

KioskBenchShop& benchShop() {
  // A local static: the shop is copied and opened at the first call and then shared by the
  // benchmarks of the run, so what one of them writes is there for the next.
  static KioskBenchShop s = [] {
    KioskBenchShop out;
    const std::string folder = bench::workingCopy(kioskBenchShop());
    out.client = backend::EmbeddedBackend::open(folder, {false});
    out.client->createEmailPasswordSession(kKioskEmail, kKioskPassword);
    const Json store = *provisioning::existingShop(*out.client->elevated());
    StoreContext::set(store.value("storeSpecificDatabase", ""), store.value("$id", ""));
    Store shop;
    shop.id = store.value("$id", "");
    shop.storeName = "Kiosk";
    out.shop.store = shop;
    return out;
  }();
  return s;
}

// A new bloc for each caller, all on the one client. In inline mode add() has handled the event
// when it returns, which is why BM_KioskFirstStep can read state() straight after it.
std::shared_ptr<KioskBloc> benchBloc() {
  auto& s = benchShop();
  return std::make_shared<KioskBloc>(std::make_shared<AppwriteCustomerRepository>(s.client),
                                     std::make_shared<AppwriteDeviceRepository>(s.client),
                                     std::make_shared<AppwriteErrorRepository>(s.client),
                                     std::make_shared<AppwriteJobRepository>(s.client), false,
                                     KioskOptions{}, BlocOptions{.inlineMode = true});
}

// Target: 1 s. The first step: the whole catalogue through the shop data service.
void BM_KioskFirstStep(benchmark::State& state) {
  benchShop();  // made (or copied) before the clock runs
  for (auto _ : state) {
    auto bloc = benchBloc();
    bloc->add(KioskShopChanged{benchShop().shop});
    // A wrong count ends the run with an error, so a half-read catalogue cannot pass for a fast
    // one.
    if (bloc->state().devices.size() != kKioskDevices) state.SkipWithError("catalogue incomplete");
    state.PauseTiming();
    bloc->close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_KioskFirstStep)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The first step's share of the shop data service: the catalogue read, handed over and
// read back, without the kiosk.
void BM_KioskCatalogueRead(benchmark::State& state) {
  auto& s = benchShop();
  AppwriteDeviceRepository repo(s.client);
  for (auto _ : state) benchmark::DoNotOptimize(repo.listAllDevicesAndManufacturers());
}
BENCHMARK(BM_KioskCatalogueRead)->Unit(benchmark::kMillisecond);

// Target: 100 ms each. Group, manufacturer and sub-group choices narrow 20,000 devices.
void BM_KioskChoice(benchmark::State& state) {
  auto bloc = benchBloc();
  bloc->add(KioskShopChanged{benchShop().shop});
  const int which = static_cast<int>(state.range(0));
  if (which == 2) {
    // The tag step needs a group and a manufacturer first. The tablets of Hersteller 9 are the
    // devices i = 160 * k + 37, so i % 5 is 2 for all of them and Serie 2 is the one series they
    // carry. Another series would match none.
    bloc->add(KioskChangeGroup{"Tablet"});
    bloc->add(KioskChangeManufacturer{"Hersteller 9"});
  }
  for (auto _ : state) {
    if (which == 0) bloc->add(KioskChangeGroup{"Tablet"});
    if (which == 1) bloc->add(KioskChangeManufacturer{"Hersteller 9"});
    if (which == 2) bloc->add(KioskChangeTag{"Serie 2"});
    state.PauseTiming();
    // Steps back outside the clock, so that the next round chooses the tag from the same step
    // again. The other two choices are sent again without a step back.
    if (which == 2) bloc->add(KioskLastStep{});
    state.ResumeTiming();
  }
  bloc->close();
}
BENCHMARK(BM_KioskChoice)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Target: 100 ms. The manufacturer with 2,000 models chosen until the model step is drawn.
void BM_Kiosk2000ModelsShown(benchmark::State& state) {
  auto bloc = benchBloc();
  bloc->add(KioskShopChanged{benchShop().shop});
  bloc->add(KioskChangeGroup{"Smartphone"});
  KioskHost host(bloc, [] {});
  host.resize(1280, 800);
  host.show();
  QApplication::processEvents();
  // True once a visible tile list holds all 2,000 models. The lists are looked up on each call,
  // because the list of an earlier step can still exist under the same name.
  auto shownModels = [&] {
    for (auto* list : host.findChildren<QListView*>(QStringLiteral("kioskStep.tiles"))) {
      auto* view = dynamic_cast<KioskTileView*>(list);
      if (view && view->isVisible() && view->tileModel()->rowCount() == kKioskBigMaker) return true;
    }
    return false;
  };
  for (auto _ : state) {
    bloc->add(KioskChangeManufacturer{"Acme"});
    while (!shownModels()) QApplication::processEvents();
    // grab() renders the window into a pixmap, so the painting falls inside the timed part even if
    // no paint event has come yet.
    host.grab();  // drawn
    state.PauseTiming();
    // Goes back untimed and then waits for the manufacturer step. Without the wait, the next round
    // could find the old model list still showing and stop at once.
    bloc->add(KioskLastStep{});
    while (host.shownStatus() != KioskStatus::selectManufacturer) QApplication::processEvents();
    // processEvents() called outside a running event loop does not reliably carry out
    // deleteLater(). Sending these events by hand removes discarded widgets, so they neither pile
    // up nor lengthen the search in shownModels().
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  bloc->close();
}
BENCHMARK(BM_Kiosk2000ModelsShown)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  // The theme is applied in a callback because it needs the QApplication, which
  // runScreenBenchmarks hands over.
  return korvanto::bench::runScreenBenchmarks(argc, argv, [](QApplication& app) {
    applyTheme(app, Theme::make(ThemeMode::light));
  });
}
