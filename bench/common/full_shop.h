#pragma once
// A provisioned shop of 100,000 jobs and 10,000 customers from a seeded generator, the
// same on every run: the owner signs in with kFullShopEmail / kFullShopPassword. Made
// once under cacheDir and kept; delete the folder to generate again.
#include <QDir>
#include <QFile>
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

namespace korvanto::bench {

inline constexpr const char* kFullShopEmail = "inhaber@example.de";
inline constexpr const char* kFullShopPassword = "startzeit-messen";

inline constexpr int kFullShopJobs = 100'000;
inline constexpr int kFullShopCustomers = 10'000;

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

// The folder of the shop, made when it is not there yet.
inline std::string fullShop(const std::string& cacheDir) {
  const std::string kFolder = cacheDir + "/full-v1";
  if (QFile::exists(QString::fromStdString(kFolder + "/ready"))) return kFolder;
  std::cerr << "Erzeuge den Shop mit " << kFullShopJobs << " Aufträgen …\n";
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
  for (int i = 0; i < kFullShopCustomers; ++i) {
    Customer c;
    c.number = std::to_string(10000 + i);
    c.firstName = fullShopPick(r, kFullShopFirst);
    c.lastName = fullShopPick(r, kFullShopLast);
    c.category = "Kunde";
    const Json doc =
        server->createDocument(db, ids::customers, "unique()", c.toEntity().toJson(), {});
    customers.emplace_back(doc.value("$id", ""), c.firstName + " " + c.lastName);
  }
  for (int i = 0; i < kFullShopJobs; ++i) {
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
  }
  server.reset();
  QFile ready(QString::fromStdString(kFolder + "/ready"));
  if (!ready.open(QIODevice::WriteOnly)) throw std::runtime_error("ready-Datei nicht schreibbar");
  return kFolder;
}

}  // namespace korvanto::bench
