#pragma once
// What the page benchmarks share: a shop made on top of full_shop.h, the shop opened as
// a signed-in program opens it, and waiting for a list page the way the user sees it.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/repositories.h"
#include "components/data_table.h"

#include "full_shop.h"
#include "working_copy.h"

namespace korvanto::bench {

// The shop of fullShop with fill's records added, made once under cacheDir/name and kept.
inline std::string shopOnFullShop(
    const std::string& cacheDir, const std::string& name,
    const std::function<void(backend::EmbeddedBackend& server, const std::string& db)>& fill) {
  const std::string folder = cacheDir + "/" + name;
  if (QFile::exists(QString::fromStdString(folder + "/ready"))) return folder;
  const std::string base = workingCopy(fullShop(cacheDir));
  QDir(QString::fromStdString(folder)).removeRecursively();
  QDir().rename(QString::fromStdString(base), QString::fromStdString(folder));
  QFile::remove(QString::fromStdString(folder + "/ready"));
  auto server = backend::EmbeddedBackend::open(folder, {false})->elevated();
  return fillAndMarkReady(std::move(server), folder, fill);
}

struct SignedInShop {
  std::shared_ptr<backend::EmbeddedBackend> client;
  Repositories repositories;
  std::string storeId;
};

// A fresh copy of the shop, opened with the owner signed in.
inline SignedInShop openSignedIn(const std::string& made) {
  SignedInShop s;
  s.client = backend::EmbeddedBackend::open(workingCopy(made), {false});
  s.client->createEmailPasswordSession(kFullShopEmail, kFullShopPassword);
  const Json store = *provisioning::existingShop(*s.client->elevated());
  s.storeId = store.value("$id", "");
  StoreContext::set(store.value("storeSpecificDatabase", ""), s.storeId);
  s.repositories = makeRepositories(s.client, [](const std::string&) {});
  return s;
}

// Runs the event loop until done() or a minute.
inline bool runUntil(const std::function<bool()>& done) {
  QElapsedTimer limit;
  limit.start();
  while (limit.elapsed() < 60000) {
    if (done()) return true;
    QApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  return false;
}

// Until the list frame shows a loaded, non-empty page for query.
inline bool tableShows(const CustomDataTable& frame, const std::string& query) {
  return runUntil([&] {
    const DataTableView& v = frame.view();
    return !v.loading && v.rows && !v.rows->empty() && v.query.value_or("") == query;
  });
}

}  // namespace korvanto::bench
