#include <map>
#include <memory>
#include <string>

#include "platform/backend/embedded/embedded_internal.h"

// The text index per collection: made with the collection (for an older folder's
// collections at opening), and the move of an older folder's one shared index into them.

namespace korvanto::backend {

namespace {
// Texts moved per transaction.
constexpr long long kSearchMigrationBatch = 20'000;
constexpr const char* kSearchMigratedUpTo = "searchMigratedUpTo";  // settings: last row moved
}  // namespace

bool EmbeddedCore::hasSearchTable(long long ckey) {
  if (conn->rollbacks() != searchTablesRollbacks) {
    searchTables.clear();
    searchTablesRollbacks = conn->rollbacks();
  }
  if (searchTables.count(ckey)) return true;
  Statement st(conn->handle(), "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
  st.bind(1, searchTable(ckey));
  if (!st.step()) return false;
  searchTables.insert(ckey);
  return true;
}

void EmbeddedCore::ensureSearchTable(long long ckey) {
  if (hasSearchTable(ckey)) return;
  // the name holds only the collection's number
  conn->exec("CREATE VIRTUAL TABLE IF NOT EXISTS " + searchTable(ckey) +
             " USING fts5(value, tokenize = 'trigram case_sensitive 1')");
  searchTables.insert(ckey);
}

void EmbeddedCore::makeSearchTables() {
  std::vector<long long> missing;
  {
    Statement st(conn->handle(),
                 "SELECT ckey FROM collections c WHERE NOT EXISTS (SELECT 1 FROM sqlite_master m "
                 "WHERE m.type = 'table' AND m.name = 'search_' || c.ckey)");
    while (st.step()) missing.push_back(st.integer(0));
  }
  if (missing.empty()) return;
  sql::Transaction tx(*conn);
  for (long long ckey : missing) ensureSearchTable(ckey);
  tx.commit();
}

void EmbeddedCore::migrateSearch(const SearchMigrationProgress& progress) {
  auto present = [&] {
    Statement st(conn->handle(),
                 "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'docs_search'");
    return st.step();
  };
  if (!present()) return;
  auto reached = [&] {
    Statement st(conn->handle(), "SELECT value FROM settings WHERE name = ?");
    st.bind(1, std::string(kSearchMigratedUpTo));
    return st.step() ? std::stoll(st.text(0)) : -1LL;
  };
  long long total = 0, done = 0;
  {
    Statement all(conn->handle(), "SELECT count(*) FROM docs_search_content");
    all.step();
    total = all.integer(0);
    Statement before(conn->handle(), "SELECT count(*) FROM docs_search_content WHERE id <= ?");
    before.bind(1, reached());
    before.step();
    done = before.integer(0);
  }
  if (progress) progress(done, total);
  while (true) {
    sql::Transaction tx(*conn);
    if (!present()) return;  // another process finished meanwhile
    const long long from = reached();
    // a row whose document is gone (none should be) has no collection and is left behind
    Statement rows(conn->handle(),
                   "SELECT s.id, s.c0, d.ckey FROM docs_search_content s LEFT JOIN docs d ON "
                   "d.seq = s.id >> " +
                       std::to_string(kTextShift) + " WHERE s.id > ? ORDER BY s.id LIMIT ?");
    rows.bindAll({from, kSearchMigrationBatch});
    std::map<long long, std::unique_ptr<Statement>> inserts;
    long long last = from, moved = 0;
    while (rows.step()) {
      last = rows.integer(0);
      ++moved;
      if (rows.isNull(2)) continue;
      const long long ckey = rows.integer(2);
      auto& ins = inserts[ckey];
      if (!ins) {
        ensureSearchTable(ckey);
        ins = std::make_unique<Statement>(
            conn->handle(), "INSERT INTO " + searchTable(ckey) + "(rowid, value) VALUES (?, ?)");
      }
      ins->bindAll({last, rows.text(1)}).run();
      ins->reset();
    }
    rows.reset();
    inserts.clear();
    if (moved == 0) {
      conn->exec("DROP TABLE docs_search");
      Statement forget(conn->handle(), "DELETE FROM settings WHERE name = ?");
      forget.bind(1, std::string(kSearchMigratedUpTo)).run();
      tx.commit();
      return;
    }
    Statement mark(conn->handle(),
                   "INSERT INTO settings(name, value) VALUES (?, ?) "
                   "ON CONFLICT(name) DO UPDATE SET value = excluded.value");
    mark.bindAll({std::string(kSearchMigratedUpTo), std::to_string(last)}).run();
    tx.commit();
    done += moved;
    if (progress) progress(done, total);
  }
}

}  // namespace korvanto::backend
