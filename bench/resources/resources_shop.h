/*
 * Fills a benchmark shop through a callback handed to seededShop. The callback first stores the
 * customers and devices and keeps copies in memory, then writes one contract, one loaner and one
 * storage place for each index it is given. That order matters, because the contracts and loaners
 * pick from the kept copies. One random generator runs through it all, so the data depends on the
 * sequence of draws.
 */
#pragma once
// A provisioned shop with 100,000 maintenance contracts, 100,000 loaners and 100,000
// storage places from a seeded generator; the contracts name 1,000 customers and 50
// devices, one loaner in a hundred is lent out.
#include <random>
#include <string>
#include <vector>

#include "packages/customer_repository/models/customer.h"
#include "packages/device_repository/models/device.h"
#include "packages/loaner_repository/models/loaner.h"
#include "packages/maintenance_repository/models/maintenance.h"
#include "packages/repository_frame/repository_frame.h"
#include "packages/storage_place_repository/models/storage_place.h"
#include "platform/backend/embedded/embedded_backend.h"

#include "../common/full_shop.h"
#include "../common/seeded_shop.h"

namespace korvanto::bench {

inline constexpr int kResourcesShopRecords = 100'000;

inline std::string resourcesShop(const std::string& cacheDir) {
  return seededShop(
      cacheDir, "resources-v2", "Werkstatt",
      "je " + std::to_string(kResourcesShopRecords) + " Wartungen, Leihgeräten und Lagerfächern",
      [](backend::EmbeddedBackend& server, const std::string& db) {
        // The fixed seed gives the same numbers on every run. One draw more or less shifts the
        // values of everything made after it.
        std::mt19937 r(20251216);
        std::vector<Customer> customers;
        std::vector<Device> devices;
        server.exclusive([&] {
          for (int i = 0; i < 1000; ++i) {
            Customer c;
            c.number = std::to_string(20000 + i);
            c.firstName = fullShopPick(r, kFullShopFirst);
            c.lastName = fullShopPick(r, kFullShopLast);
            c.category = "Kunde";
            // Contracts refer to the customer by this id, so it is set here and not left to the
            // server as with "unique()" below.
            c.id = "kunde" + std::to_string(i);
            server.createDocument(db, ids::customers, c.id, c.toEntity().toJson(), {});
            customers.push_back(c);
          }
          for (int i = 0; i < 50; ++i) {
            Device d;
            d.group = i % 2 ? "Kaffeemaschine" : "Handy";
            d.manufacturer = fullShopPick(r, kFullShopMakers);
            // The index keeps the 50 names apart even when the same model is picked twice.
            d.modell = fullShopPick(r, kFullShopModels) + " " + std::to_string(i);
            d.id = "geraet" + std::to_string(i);
            server.createDocument(db, ids::devices, d.id, d.toEntity().toJson(), {});
            devices.push_back(d);
          }
        });
        fullShopBatches(server, kResourcesShopRecords, [&](int i) {
          const Customer& c = customers[r() % customers.size()];
          const Device& d = devices[r() % devices.size()];
          Maintenance m;
          m.customerID = c.id;
          m.customerSummary = c.firstName + " " + c.lastName + " " + c.number;
          m.deviceID = d.id;
          m.deviceSummary = d.manufacturer + " " + d.modell;
          // A draw is at most 4294967295, so the number keeps its 15 digits and stays below those
          // of the loaners.
          m.imei = std::to_string(350000000000000ULL + r());
          m.repeatTime = 30 + 30 * (i % 12);
          // Days stop at 28 so that the date exists in every month. For i = 13 the contract starts
          // on 14 February 2024, repeats after 60 days and is next due on 14 April 2024.
          m.start = m.lastMaintenance = DateTime::local(2024, 1 + i % 12, 1 + i % 28);
          m.nextMaintenance = m.start.addDays(m.repeatTime);
          server.createDocument(db, ids::maintenances, "unique()", m.toEntity().toJson(), {});

          Loaner l;
          l.name = "Leihgerät " + std::to_string(i);
          l.group = d.group;
          l.manufacturer = d.manufacturer;
          l.modell = d.modell;
          l.imei = std::to_string(359000000000000ULL + r());
          l.historie = std::vector<JobHistorie>{};
          if (i % 100 == 0) {  // one in a hundred is lent out
            l.jobID = "auftrag" + std::to_string(i);
            l.connectedJob = std::to_string(100000 + i);
            l.issued = true;
          }
          server.createDocument(db, ids::loaners, "unique()", l.toEntity().toJson(), {});

          StoragePlace p;
          p.index = i;
          // Index 1234 becomes "Fach 12-34" and index 5 "Fach 0-5"; no two indexes share a name.
          p.name = "Fach " + std::to_string(i / 100) + "-" + std::to_string(i % 100);
          server.createDocument(db, ids::storagePlaces, "unique()", p.toEntity().toJson(), {});
        });
      });
}

}  // namespace korvanto::bench
