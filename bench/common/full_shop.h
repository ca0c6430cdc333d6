#pragma once
// A provisioned shop from a seeded generator, the same on every run: as many jobs as
// KORVANTO_BENCH_JOBS says (100,000 unless set) and 30 % of that in customers; the owner
// signs in with kFullShopEmail / kFullShopPassword. Made once per size under cacheDir and
// kept; delete the folder to generate again.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <functional>
#include <iostream>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/store_context.h"
#include "functions/shop_provisioning.h"
#include "packages/customer_repository/models/customer.h"
#include "packages/error_repository/models/error.h"
#include "packages/job_repository/models/job.h"
#include "packages/repository_frame/repository_frame.h"
#include "packages/status_repository/models/status.h"
#include "platform/backend/embedded/embedded_backend.h"

#include "bench_size.h"

namespace korvanto::bench {

using ShopFill = std::function<void(backend::EmbeddedBackend& server, const std::string& db)>;

// Adds fill's records to the shop in folder and marks it ready, so later runs keep it.
inline std::string fillAndMarkReady(std::shared_ptr<backend::EmbeddedBackend> server,
                                    const std::string& folder, const ShopFill& fill) {
  const Json store = *provisioning::existingShop(*server);
  const std::string db = store.value("storeSpecificDatabase", "");
  StoreContext::set(db, store.value("$id", ""));
  fill(*server, db);
  server.reset();
  QFile ready(QString::fromStdString(folder + "/ready"));
  if (!ready.open(QIODevice::WriteOnly)) throw std::runtime_error("ready-Datei nicht schreibbar");
  return folder;
}

inline constexpr const char* kFullShopEmail = "inhaber@example.de";
inline constexpr const char* kFullShopPassword = "startzeit-messen";

// The default size; the shop's own size comes from fullShopJobs() / fullShopCustomers().
inline constexpr int kFullShopJobs = kDefaultBenchJobs;
inline constexpr int kFullShopCustomers = kDefaultBenchJobs / 10 * 3;
inline int fullShopJobs() {
  return benchJobs();
}
inline int fullShopCustomers() {
  return benchCustomers();
}

inline const char* const kFullShopFirst[] = {"Anna", "Ben",   "Clara", "David",
                                             "Emma", "Felix", "Greta", "Hans"};
inline const char* const kFullShopLast[] = {"Müller",  "Schmidt", "Schneider",
                                            "Fischer", "Weber",   "Meyer"};
inline const char* const kFullShopMakers[] = {"Apple",  "Samsung", "Huawei",
                                              "Xiaomi", "Google",  "Sony"};
inline const char* const kFullShopModels[] = {"iPhone 13", "Galaxy S21", "P30 Lite",
                                              "Redmi Note 10", "Pixel 6"};
inline const char* const kFullShopStatuses[] = {"Angenommen", "In Reparatur", "Warten auf Teile",
                                                "Fertig", "Abgeholt"};
inline const char* const kFullShopFaults[] = {"Display gebrochen", "Akku schwach",
                                              "Ladebuchse defekt"};

template <std::size_t N>
inline std::string fullShopPick(std::mt19937& r, const char* const (&list)[N]) {
  return list[r() % N];
}

// Runs make(i) for i in [0, count) in transactions of kFullShopBatch writes each: each
// transaction writes every index page it touched once, and new jobs touch most of them.
inline constexpr int kFullShopBatch = 50'000;
template <typename Make>
void fullShopBatches(backend::EmbeddedBackend& server, int count, Make make) {
  for (int from = 0; from < count; from += kFullShopBatch)
    server.bulkLoad([&] {
      for (int i = from; i < std::min(count, from + kFullShopBatch); ++i) make(i);
    });
}

// The folder of the shop, made when it is not there yet.
inline std::string fullShop(const std::string& cacheDir) {
  const std::string kFolder = benchShopFolder(cacheDir, "full-v2");
  if (QFile::exists(QString::fromStdString(kFolder + "/ready"))) return kFolder;
  const int jobs = fullShopJobs(), customerCount = fullShopCustomers();
  std::cerr << "Erzeuge den Shop mit " << jobs << " Aufträgen und " << customerCount
            << " Kunden …\n";
  if (!std::getenv("KORVANTO_BENCH_GLIBC_DEFAULTS")) benchKeepFreedMemory();
  QElapsedTimer clock;
  clock.start();
  QDir(QString::fromStdString(kFolder)).removeRecursively();
  auto server = backend::EmbeddedBackend::open(kFolder, {false})->elevated();
  provisioning::provisionShop(
      *server,
      {.shopName = "Startzeit", .ownerEmail = kFullShopEmail, .password = kFullShopPassword});
  const Json store = *provisioning::existingShop(*server);
  const std::string db = store.value("storeSpecificDatabase", "");
  StoreContext::set(db, store.value("$id", ""));
  std::mt19937 r(20241214);
  std::vector<Status> statuses;
  for (int i = 0; i < 5; ++i) {
    Status s;
    s.name = kFullShopStatuses[i];
    s.index = i;
    statuses.push_back(Status::fromEntity(StatusEntity::fromJson(
        server->createDocument(db, ids::statuses, "unique()", s.toEntity().toJson(), {}))));
  }
  std::vector<Error> faults;
  for (int i = 0; i < 3; ++i) {
    Error e;
    e.name = kFullShopFaults[i];
    e.index = i;
    faults.push_back(Error::fromEntity(ErrorEntity::fromJson(
        server->createDocument(db, ids::faults, "unique()", e.toEntity().toJson(), {}))));
  }
  std::vector<std::pair<std::string, std::string>> customers;  // id, name
  customers.reserve(static_cast<std::size_t>(customerCount));
  fullShopBatches(*server, customerCount, [&](int i) {
    Customer c;
    c.number = std::to_string(10000 + i);
    c.firstName = fullShopPick(r, kFullShopFirst);
    c.lastName = fullShopPick(r, kFullShopLast);
    c.category = "Kunde";
    const Json doc =
        server->createDocument(db, ids::customers, "unique()", c.toEntity().toJson(), {});
    customers.emplace_back(doc.value("$id", ""), c.firstName + " " + c.lastName);
  });
  // The job list's ranks and totals are made once after the load: kept while loading,
  // every new job would move each of them.
  server->prepareKeptTotals(db, ids::jobs, {});
  fullShopBatches(*server, jobs, [&](int i) {
    Job j;
    j.number = std::to_string(100000 + i);
    const auto& customer = customers[r() % customers.size()];
    j.customerId = customer.first;
    j.customer = customer.second;
    const Status& st = statuses[r() % statuses.size()];
    j.statusId = st.id;
    j.statusName = st.name;
    j.manufacturer = fullShopPick(r, kFullShopMakers);
    j.modell = fullShopPick(r, kFullShopModels);
    j.imei = std::to_string(350000000000000ULL + r());
    j.error = {faults[r() % faults.size()]};
    j.archived = r() % 4 == 0;
    j.historie = std::vector<JobHistorie>{};
    server->createDocument(db, ids::jobs, "unique()", j.toEntity().toJson(), {});
  });
  provisioning::prepareKeptLists(*server);
  server.reset();
  std::cerr << "Shop erzeugt in " << clock.elapsed() / 1000 << " s\n";
  QFile ready(QString::fromStdString(kFolder + "/ready"));
  if (!ready.open(QIODevice::WriteOnly)) throw std::runtime_error("ready-Datei nicht schreibbar");
  return kFolder;
}

}  // namespace korvanto::bench
