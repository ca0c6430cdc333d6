/*
 * Fills a shop database with test stock in two passes that share one table of unit counts per
 * product. The first pass writes the products, taking each stock figure from that table; the
 * second expands the table into a list of owners and writes one unit per entry, so figures and
 * units agree. The fill function is handed to the shared seeding helper together with the cache
 * folder.
 */
#pragma once
// A provisioned shop with 20,000 products and 100,000 units from a seeded generator: one
// product ("DSP-00000") holds 20,000 units, the others 80,000 between them, in delivery
// notes of 50. Made once under cacheDir and kept; delete the folder to generate again.
#include <QDir>
#include <QFile>
#include <iostream>
#include <random>
#include <string>

#include "core/store_context.h"
#include "functions/shop_provisioning.h"
#include "packages/part_repository/entities/individual_part_entity.h"
#include "packages/part_repository/models/part.h"
#include "packages/repository_frame/repository_frame.h"
#include "platform/backend/embedded/embedded_backend.h"

#include "../common/full_shop.h"
#include "../common/seeded_shop.h"

namespace korvanto::bench {

inline constexpr int kPartsShopProducts = 20'000;
inline constexpr int kPartsShopUnits = 100'000;
inline constexpr int kPartsShopBigProductUnits = 20'000;
// Spelled out by hand, so it must stay equal to productId(0) in fillPartsShop.
inline constexpr const char* kPartsShopBigProduct = "produkt00000";

inline void fillPartsShop(backend::EmbeddedBackend& server, const std::string& db) {
  std::mt19937 r(20251215);
  const char* const kinds[] = {"Display", "Akku", "Ladebuchse", "Kamera", "Lautsprecher"};
  // Pads to five digits: 42 gives produkt00042. From 100,000 on, 5 - n.size() would wrap around
  // and the string constructor throw.
  auto productId = [](int i) {
    std::string n = std::to_string(i);
    return "produkt" + std::string(5 - n.size(), '0') + n;
  };
  std::vector<long long> counts(kPartsShopProducts, 0);
  counts[0] = kPartsShopBigProductUnits;
  // Spreads the other 80,000 units over indexes 1 to 19,999, about four each; the 1 + keeps
  // product 0 at exactly 20,000. A product that draws none is written as notAvailable.
  for (int u = 0; u < kPartsShopUnits - kPartsShopBigProductUnits; ++u)
    ++counts[1 + r() % (kPartsShopProducts - 1)];
  const int batch = 5000;
  for (int from = 0; from < kPartsShopProducts; from += batch)
    server.exclusive([&] {
      for (int i = from; i < std::min(from + batch, kPartsShopProducts); ++i) {
        Part p;
        const std::string n = productId(i).substr(7);
        p.partNumber = std::string(i == 0 ? "DSP" : "T") + "-" + n;
        p.name = std::string(kinds[i % 5]) + " " + fullShopPick(r, kFullShopMakers) + " " +
                 fullShopPick(r, kFullShopModels);
        p.storage = "R" + std::to_string(i % 40) + "-" + std::to_string(i % 7);
        p.price = 10 + i % 90;
        p.availableCount = counts[static_cast<std::size_t>(i)];
        p.partStatus = p.availableCount > 0 ? PartAvailabilityStatus::available
                                            : PartAvailabilityStatus::notAvailable;
        server.createDocument(db, ids::parts, productId(i), p.toEntity().toJson(), {});
      }
    });
  int unit = 0;
  std::vector<int> owners;
  owners.reserve(kPartsShopUnits);
  // Entries 0 to 19,999 are product 0, then the others follow in order. The counts add up to
  // kPartsShopUnits, so owners[unit] stays in range.
  for (int i = 0; i < kPartsShopProducts; ++i)
    for (long long k = 0; k < counts[static_cast<std::size_t>(i)]; ++k) owners.push_back(i);
  for (int from = 0; from < kPartsShopUnits; from += batch)
    server.exclusive([&] {
      // unit is declared outside the lambda and carries on where the previous batch stopped.
      for (; unit < std::min(from + batch, kPartsShopUnits); ++unit) {
        IndividualPartEntity e;
        e.id = "einheit" + std::to_string(unit);
        e.partInfoId = productId(owners[static_cast<std::size_t>(unit)]);
        e.shortCode = shortCodeFor(e.id);
        e.supplier = unit % 2 ? "Teilehandel Nord" : "Ersatzteile Süd";
        // Integer division: units 61,700 to 61,749 share LS-1234.
        e.deliveryNoteNumber = "LS-" + std::to_string(unit / 50);
        // Days end at 28, so the date exists in every month.
        e.orderedOn = e.deliveredOn = DateTime::local(2024, 1 + unit % 12, 1 + unit % 28);
        e.used = unit % 5 == 0;
        server.createDocument(db, ids::individualParts, e.id, e.toJson(), {});
      }
    });
}

inline std::string partsShop(const std::string& cacheDir) {
  return seededShop(cacheDir, "parts-v1", "Lager",
                    std::to_string(kPartsShopProducts) + " Produkten", fillPartsShop);
}

}  // namespace korvanto::bench
