// The number-range save of the general settings on a shop of 100,000 jobs: checking the
// four wanted next numbers against the numbers in use and writing the counters, in one
// server step.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <iostream>

#include "core/store_context.h"
#include "functions/server_functions.h"
#include "functions/shop_provisioning.h"
#include "packages/store_repository/appwrite_store_repository.h"
#include "platform/backend/embedded/embedded_backend.h"

#include "../common/full_shop.h"
#include "../common/working_copy.h"

using namespace korvanto;

namespace {

struct SettingsShop {
  std::shared_ptr<backend::EmbeddedBackend> client;
  std::shared_ptr<AppwriteStoreRepository> store;
};

// The next free numbers of the shop: customers are numbered from 10000, jobs from 100000.
long long settingsNextCustomer() {
  return 10000 + bench::fullShopCustomers();
}
long long settingsNextJob() {
  return 100000 + bench::fullShopJobs() + 1;
}

SettingsShop& settingsShop() {
  static SettingsShop shop = [] {
    SettingsShop s;
    const std::string folder = bench::workingCopy(bench::fullShop(KORVANTO_BENCH_CACHE));
    s.client = backend::EmbeddedBackend::open(folder, {false});
    // As the program does on opening: a shop made by an older version gets the attributes
    // of this one, and its records their numeric number copies (beside the window there).
    QElapsedTimer opening;
    opening.start();
    provisioning::describeCollections(*s.client->elevated());
    provisioning::fillAllNumberValues(*s.client->elevated());
    std::cerr << "Felder beim Öffnen ergänzt: " << opening.elapsed() << " ms\n";
    s.client->createEmailPasswordSession(bench::kFullShopEmail, bench::kFullShopPassword);
    const Json store = *provisioning::existingShop(*s.client->elevated());
    StoreContext::set(store.value("storeSpecificDatabase", ""), store.value("$id", ""));
    s.store = std::make_shared<AppwriteStoreRepository>(s.client);
    // The index the check reads numbers by is made at its first use, once in the shop's
    // life (seconds for 100,000 jobs); the figures are for every later save.
    s.store->updateNumbers(settingsNextCustomer(), 80000, settingsNextJob(), 1300001, false);
    return s;
  }();
  return shop;
}

// Target: 300 ms.
void BM_NumberRangeSaveWithCheck(benchmark::State& state) {
  auto& shop = settingsShop();
  const auto loaded = shop.store->getNumbers();
  for (auto _ : state)
    shop.store->updateNumbers(settingsNextCustomer(), 80000, settingsNextJob(), 1300001, false, loaded);
}
BENCHMARK(BM_NumberRangeSaveWithCheck)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The check alone: the server function reading the numbers in use by index ranges.
void BM_NumberRangeCheckOnly(benchmark::State& state) {
  auto& shop = settingsShop();
  const backend::Functions functions(shop.client);
  const Json body{{"storeID", StoreContext::storeId()},
                  {"customerNumber", settingsNextCustomer()},
                  {"vendorNumber", 80000},
                  {"jobNumber", settingsNextJob()},
                  {"invoiceNumber", 1300001}};
  for (auto _ : state)
    benchmark::DoNotOptimize(frame::callFunction(functions, ids::numberRangesFunction, body));
}
BENCHMARK(BM_NumberRangeCheckOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The write alone: the counters set in one serial server step.
void BM_NumberRangeSerialWriteOnly(benchmark::State& state) {
  auto& shop = settingsShop();
  const auto loaded = shop.store->getNumbers();
  for (auto _ : state) shop.store->updateNumbers(settingsNextCustomer(), 80000, settingsNextJob(), 1300001, true, loaded);
}
BENCHMARK(BM_NumberRangeSerialWriteOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  registerServerFunctions();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
