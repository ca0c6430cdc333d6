// The general-settings pages on the shop of 100,000 jobs, as the user sees them: from the
// tile's click (the page and its container made) to the page filled — its fields from the
// shop, and for the pages that read on opening (numbers, rates, footers, statistics ...)
// until that read is shown.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <vector>

#include "components/page_host.h"
#include "core/store_context.h"
#include "features/general_settings/screens/general_settings_pages.h"
#include "features/general_settings/screens/settings_page.h"
#include "functions/server_functions.h"
#include "functions/shop_provisioning.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/error_repository/appwrite_error_repository.h"
#include "packages/part_repository/appwrite_part_repository.h"
#include "packages/statistics_repository/appwrite_statistics_repository.h"
#include "packages/store_repository/appwrite_store_repository.h"
#include "platform/backend/embedded/embedded_backend.h"

#include "../common/full_shop.h"
#include "../common/working_copy.h"
#include "../common/screen_main.h"

using namespace korvanto;

namespace {

using MakePage = QWidget* (*)(const GeneralSettingsContext&, PageHost&);
struct SettingsPageCase {
  const char* name;
  MakePage make;
  bool reads = false;  // learnt at the first opening: the page reads on opening
};

std::vector<SettingsPageCase>& settingsPageCases() {
  static std::vector<SettingsPageCase> cases{
      {"shopData", makeShopDataPage},     {"smtp", makeSmtpPage},
      {"letterLogo", makeLetterLogoPage}, {"styles", makeStylePage},
      {"numbers", makeNumbersPage},       {"emailSettings", makeEmailTextPage},
      {"kva", makeKvaSettingsPage},       {"invoices", makeInvoiceSettingsPage},
      {"maintenance", makeMaintenanceSettingsPage}, {"footer", makeFooterPage},
      {"checklist", makeChecklistPage},   {"tax", makeTaxPage},
      {"kiosk", makeKioskSettingsPage},   {"statistics", makeStatisticsPage}};
  return cases;
}

struct SettingsPagesShop {
  std::shared_ptr<backend::EmbeddedBackend> client;
  GeneralSettingsContext context;
  std::unique_ptr<StackedPageHost> host;
};

// Runs the event loop until the page is filled; false after 30 s.
bool settingsPageFilled(QWidget* page, bool reads, int waitMs = 30000) {
  QElapsedTimer limit;
  limit.start();
  auto* frame = dynamic_cast<GeneralSettingsPage*>(page);
  do {
    QApplication::processEvents(QEventLoop::AllEvents, 1);
    if (!reads || (frame && frame->idleStatesShown() >= 2)) return true;
  } while (limit.elapsed() < waitMs);
  return false;
}

bool settingsPagesShopMade = false;

SettingsPagesShop& settingsPagesShop() {
  settingsPagesShopMade = true;
  static SettingsPagesShop shop = [] {
    SettingsPagesShop s;
    const std::string folder = bench::workingCopy(bench::fullShop(KORVANTO_BENCH_CACHE));
    s.client = backend::EmbeddedBackend::open(folder, {false});
    s.client->createEmailPasswordSession(bench::kFullShopEmail, bench::kFullShopPassword);
    const Json store = *provisioning::existingShop(*s.client->elevated());
    StoreContext::set(store.value("storeSpecificDatabase", ""), store.value("$id", ""));
    auto repo = std::make_shared<AppwriteStoreRepository>(s.client);
    const Store current = *repo->getCurrentStore();
    s.context.store = repo;
    s.context.devices = std::make_shared<AppwriteDeviceRepository>(s.client);
    s.context.errors = std::make_shared<AppwriteErrorRepository>(s.client);
    s.context.parts = std::make_shared<AppwritePartRepository>(s.client);
    s.context.statistics = std::make_shared<AppwriteStatisticsRepository>(s.client);
    s.context.currentStore = [current] { return current; };
    s.context.workers = [] { return std::vector<Worker>{}; };
    s.context.mobile = [] { return false; };
    s.context.onBack = [] {};
    s.context.openMigration = [](QWidget*) {};
    s.context.copyText = [](const QString&) {};
    s.host = std::make_unique<StackedPageHost>();
    s.host->addWidget(new QWidget);
    s.host->resize(1200, 800);
    s.host->show();
    // Which pages read on opening: each opened once, given time to show a read.
    for (auto& c : settingsPageCases()) {
      QWidget* page = c.make(s.context, *s.host);
      s.host->openPage(page);
      c.reads = settingsPageFilled(page, true, 3000);
      s.host->closePage(page);
      QApplication::processEvents();
    }
    return s;
  }();
  return shop;
}

// Target: 100 ms each.
void BM_SettingsPageFilled(benchmark::State& state) {
  auto& shop = settingsPagesShop();
  const auto& c = settingsPageCases().at(static_cast<std::size_t>(state.range(0)));
  state.SetLabel(c.name);
  for (auto _ : state) {
    QWidget* page = c.make(shop.context, *shop.host);
    shop.host->openPage(page);
    const bool filled = settingsPageFilled(page, c.reads);
    state.PauseTiming();
    if (!filled) {
      state.SkipWithError("Seite nicht gefüllt");
      shop.host->closePage(page);
      break;
    }
    shop.host->closePage(page);
    // Closed pages go now, not at the end of the run: each page is measured alone.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SettingsPageFilled)->DenseRange(0, 13)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
  // The page host is a widget: it ends with the application, not after it.
  return korvanto::bench::runScreenBenchmarks(argc, argv, {}, [] {
    if (!settingsPagesShopMade) return;
    settingsPagesShop().host.reset();
    settingsPagesShop().client.reset();
  });
}
