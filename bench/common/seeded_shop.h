#pragma once
// A provisioned shop of its own (not on top of the full shop) that a benchmark fills from
// a seeded generator: made once under cacheDir/name and kept; delete the folder to
// generate again. The owner signs in with kFullShopEmail / kFullShopPassword.
#include <QDir>
#include <QFile>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>

#include "core/store_context.h"
#include "functions/shop_provisioning.h"
#include "platform/backend/embedded/embedded_backend.h"

#include "full_shop.h"

namespace korvanto::bench {

// fill writes the records, best in fullShopBatches; what says what is made (shown once).
inline std::string seededShop(
    const std::string& cacheDir, const std::string& name, const std::string& shopName,
    const std::string& what,
    const std::function<void(backend::EmbeddedBackend& server, const std::string& db)>& fill) {
  const std::string folder = cacheDir + "/" + name;
  if (QFile::exists(QString::fromStdString(folder + "/ready"))) return folder;
  std::cerr << "Erzeuge den Shop mit " << what << " …\n";
  QDir(QString::fromStdString(folder)).removeRecursively();
  auto server = backend::EmbeddedBackend::open(folder, {false})->elevated();
  provisioning::provisionShop(
      *server, {.shopName = shopName, .ownerEmail = kFullShopEmail, .password = kFullShopPassword});
  return fillAndMarkReady(std::move(server), folder, fill);
}

}  // namespace korvanto::bench
