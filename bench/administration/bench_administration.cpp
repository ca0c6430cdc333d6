// The administration's long runs on the shop of 100,000 jobs (bench/common/full_shop.h):
// a backup of every category streamed to a file, with the memory it takes on the way;
// 50,000 CSV rows checked, and imported as customers; and the settings home from its
// making to drawn.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>

#include "components/loading_overlay.h"
#include "components/theme.h"
#include "core/config.h"
#include "features/administration/backups/backup_screen.h"
#include "core/store_context.h"
#include "features/administration/settings/settings_home.h"
#include "functions/shop_provisioning.h"
#include "packages/file_handling_repository/appwrite_file_handling_repository.h"
#include "packages/file_handling_repository/models/csv_import_attribute.h"
#include "packages/store_repository/appwrite_store_repository.h"
#include "platform/backend/embedded/embedded_backend.h"

#include "../common/full_shop.h"
#include "../common/screen_main.h"
#include "../common/working_copy.h"

namespace korvanto::bench {
namespace {

struct AdminBenchShop {
  std::shared_ptr<backend::EmbeddedBackend> client;
  Store store;
};

AdminBenchShop& adminBenchShop() {
  static AdminBenchShop shop = [] {
    AdminBenchShop s;
    const std::string folder = workingCopy(fullShop(KORVANTO_BENCH_CACHE));
    s.client = backend::EmbeddedBackend::open(folder, {false});
    s.client->createEmailPasswordSession(kFullShopEmail, kFullShopPassword);
    const Json store = *provisioning::existingShop(*s.client->elevated());
    StoreContext::set(store.value("storeSpecificDatabase", ""), store.value("$id", ""));
    s.store = *AppwriteStoreRepository(s.client).getCurrentStore();
    return s;
  }();
  return shop;
}

// The resident memory of this process now, in MB.
double adminBenchResidentMb() {
  std::ifstream statm("/proc/self/statm");
  long long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

// Target: streamed, memory flat (the growth stays a few pages of documents, whatever the
// shop's size).
void BM_BackupOfTheWholeShop(benchmark::State& state) {
  auto& shop = adminBenchShop();
  AppwriteFileHandlingRepository files(shop.client);
  BackupSelection all;
  std::string last;
  for (const auto& k : kvxCollections())
    if (k.category != last) all.emplace_back(last = k.category, true);
  QTemporaryDir dir;
  const std::string path = dir.filePath("backup.kvx").toStdString();
  double growth = 0, megabytes = 0;
  for (auto _ : state) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const double start = adminBenchResidentMb();
    double peak = start;
    long long pieces = 0;
    files.writeKvxFile(
        all, shop.store,
        [&](const std::string& text) {
          out.write(text.data(), static_cast<std::streamsize>(text.size()));
          if (++pieces % 64 == 0) peak = std::max(peak, adminBenchResidentMb());
        },
        {});
    out.close();
    state.PauseTiming();
    growth = std::max(growth, std::max(peak, adminBenchResidentMb()) - start);
    megabytes = static_cast<double>(QFile(QString::fromStdString(path)).size()) / 1e6;
    state.ResumeTiming();
  }
  state.counters["file_MB"] = megabytes;
  state.counters["rss_growth_MB"] = growth;
}
BENCHMARK(BM_BackupOfTheWholeShop)->Unit(benchmark::kMillisecond)->Iterations(2);

// The backup page writing the whole shop: the longest the program's own thread is busy at
// a time (rendering the page's progress) while the backup runs on the page's container.
// Target: never more than 50 ms.
void BM_BackupPageLongestGuiStall(benchmark::State& state) {
  auto& shop = adminBenchShop();
  QTemporaryDir downloads;
  qputenv("KORVANTO_DOWNLOADS_DIR", downloads.path().toUtf8());
  config::reload();
  double longest = 0, veilPicture = 0;
  long long steps = 0;
  for (auto _ : state) {
    auto bloc = std::make_shared<BackupBloc>(std::make_shared<AppwriteFileHandlingRepository>(shop.client));
    BackupScreen page(bloc, {.onBack = [] {}, .store = [&] { return std::optional(shop.store); }});
    page.resize(1280, 800);
    page.show();
    QApplication::processEvents();
    bloc->add(SelectBackupType{BackupType::createBackup});
    bloc->add(CreateBackup{shop.store});
    // The veil over the page takes one blurred picture of it when it shows; counted apart.
    const auto* veil =
        dynamic_cast<LoadingOverlay*>(page.findChild<QWidget*>(QStringLiteral("backup.loading")));
    QElapsedTimer step;
    do {
      const int grabs = veil ? veil->backdropGrabs() : 0;
      step.start();
      QApplication::processEvents(QEventLoop::AllEvents, 5);
      const double ms = static_cast<double>(step.nsecsElapsed()) / 1e6;
      if (veil && veil->backdropGrabs() != grabs) {
        veilPicture = std::max(veilPicture, ms);
        continue;
      }
      if (ms > 20 && std::getenv("KORVANTO_BENCH_STALLS"))
        std::cerr << "stall " << ms << " ms at step " << steps << ": "
                  << bloc->state().message << "\n";
      longest = std::max(longest, ms);
      ++steps;
    } while (bloc->state().status == BackupStatus::loading ||
             bloc->state().status == BackupStatus::loaded);
    if (bloc->state().status != BackupStatus::success)
      state.SkipWithError(("Backup fehlgeschlagen: " + bloc->state().message).c_str());
    bloc->close();
  }
  state.counters["longest_gui_ms"] = longest;
  state.counters["veil_picture_ms"] = veilPicture;
  state.counters["gui_steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_BackupPageLongestGuiStall)->Unit(benchmark::kMillisecond)->Iterations(1);

const std::vector<std::string>& adminCsvHeaders() {
  static const std::vector<std::string> headers{
      "Nr",    "Anrede", "Titel",   "Vorname",     "Nachname",  "Firma", "Straße",
      "PLZ",   "Ort",    "Email",   "Mobil",       "Telefon",   "Mitarbeiter", "Kategorie"};
  return headers;
}

// 50,000 customers numbered above the shop's own, as a CSV file gives them (cells as text).
std::vector<CsvDataRow> adminCsvRows(int count) {
  std::vector<CsvDataRow> rows;
  rows.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(500'000 + i);
    rows.push_back(CsvDataRow{n, i % 2 ? "Frau" : "Herr", "", kFullShopFirst[i % 8],
                              kFullShopLast[i % 6], "", "Hauptstr. " + std::to_string(i % 300),
                              "10115", "Berlin", "kunde" + n + "@example.de", "0170" + n, "", "",
                              "Kunde"});
  }
  return rows;
}

// Target: 2 s.
void BM_CsvFiftyThousandRowsChecked(benchmark::State& state) {
  const auto rows = adminCsvRows(50'000);
  const auto fields = customerCsvFields();
  for (auto _ : state) benchmark::DoNotOptimize(csvDocuments(fields, adminCsvHeaders(), rows, {}));
}
BENCHMARK(BM_CsvFiftyThousandRowsChecked)->Unit(benchmark::kMillisecond);

// The whole import once (it adds the customers to the working copy): the check, the
// transfer file, the import function's own check and its 50,000 writes.
void BM_CsvFiftyThousandRowsImported(benchmark::State& state) {
  auto& shop = adminBenchShop();
  const auto rows = adminCsvRows(50'000);
  AppwriteFileHandlingRepository files(shop.client);
  for (auto _ : state)
    files.uploadCsvFile("customers", customerCsvFields(), adminCsvHeaders(), rows, false);
}
BENCHMARK(BM_CsvFiftyThousandRowsImported)->Unit(benchmark::kMillisecond)->Iterations(1);

// Target: 100 ms from the screen's making to the page drawn (mobile: with its header).
void BM_SettingsHomeShown(benchmark::State& state) {
  const bool mobile = state.range(0) != 0;
  state.SetLabel(mobile ? "mobile" : "desktop");
  for (auto _ : state) {
    SettingsHomeContext context;
    context.select = [](AdminTarget) {};
    context.features = settingsFeatureTiles();
    SettingsHomeScreen home(context);
    home.setValues({.mobile = mobile, .admin = true, .useStoragePlaces = true,
                    .firstName = QStringLiteral("Anna"), .lastName = QStringLiteral("Müller")});
    home.resize(mobile ? QSize(420, 900) : QSize(1280, 900));
    home.show();
    QApplication::processEvents();
    benchmark::DoNotOptimize(home.grab());
    state.PauseTiming();
    home.hide();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SettingsHomeShown)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvanto::bench

int main(int argc, char** argv) {
  return korvanto::bench::runScreenBenchmarks(argc, argv, [](QApplication& app) {
    korvanto::applyTheme(app, korvanto::Theme::make(korvanto::ThemeMode::light));
  });
}
