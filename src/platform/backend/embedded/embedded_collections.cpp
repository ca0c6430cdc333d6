// Databases and collections (made with the server's rights), a collection's lookups for
// reads and writes, and the steps that run several calls in one transaction.
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/embedded/embedded_backend.h"
#include "platform/backend/embedded/embedded_internal.h"
#include "platform/backend/embedded/query_compiler.h"
#include "platform/backend/embedded/sqlite_db.h"

namespace korvanto::backend {

// Looks up the database and the collection separately, so that each missing one gives its own 404
// code. It throws rather than returning an empty result, so callers use the ckey, permissions and
// team without a check.
Collection EmbeddedCore::collection(const std::string& db, const std::string& coll) {
  Statement d(conn->handle(), "SELECT team FROM databases WHERE id = ?");
  d.bind(1, db);
  if (!d.step()) notFound("database_not_found", "Database not found");
  Collection c;
  c.db = db;
  c.team = d.text(0);
  Statement st(conn->handle(), "SELECT ckey, perms, name FROM collections WHERE db = ? AND id = ?");
  st.bindAll({db, coll});
  if (!st.step())
    notFound("collection_not_found", "Collection with the requested ID could not be found.");
  c.ckey = st.integer(0);
  c.id = coll;
  c.perms = stringList(parseOr(st.text(1), Json::array()));
  c.name = st.text(2);
  return c;
}

// columns: id, created, updated, perms, data
Json EmbeddedCore::documentJson(Statement& st, const Collection& c,
                                const std::optional<std::vector<std::string>>& select) {
  Json data = parseOr(st.text(4), Json::object());
  Json out = Json::object();
  for (auto it = data.begin(); it != data.end(); ++it)
    if (!select || std::find(select->begin(), select->end(), it.key()) != select->end())
      out[it.key()] = it.value();
  // Without a select list every system key is wanted.
  auto want = [&](const char* k) {
    return !select || std::find(select->begin(), select->end(), k) != select->end();
  };
  // The document's id and the ids of its database and collection go into every result, whatever
  // was selected; the permissions only into an unselected one. System keys are set after the
  // stored data, so they win over a stored key of the same name.
  out["$id"] = st.text(0);
  if (want("$createdAt")) out["$createdAt"] = st.text(1);
  if (want("$updatedAt")) out["$updatedAt"] = st.text(2);
  if (!select) out["$permissions"] = parseOr(st.text(3), Json::array());
  out["$databaseId"] = c.db;
  out["$collectionId"] = c.id;
  return out;
}

// Looks in the map first, then in the table. With create false an unknown name gives nullopt and
// leaves the table as it was.
std::optional<long long> EmbeddedCore::textAttrId(const std::string& attr, bool create) {
  if (auto it = textIds.find(attr); it != textIds.end()) return it->second;
  // Tells a number this call gave from one that was there already: an ignored insert changes no
  // row, and only a number found that way goes into the map below.
  bool added = false;
  if (create) {
    Statement ins(conn->handle(), "INSERT OR IGNORE INTO text_attrs(name) VALUES (?)");
    ins.bind(1, attr).run();
    added = conn->changes() > 0;
  }
  Statement st(conn->handle(), "SELECT id FROM text_attrs WHERE name = ?");
  st.bind(1, attr);
  if (!st.step()) return std::nullopt;
  long long id = st.integer(0);
  if (id >= (1LL << kTextShift)) return std::nullopt;  // beyond the index's room
  if (!added)
    textIds[attr] = id;  // a number given in an open transaction is kept only once committed
  return id;
}

AttributeInfo EmbeddedCore::attributeInfo(long long ckey) {
  // During bulkLoad the texts wait in a queue, and a search made inside the load would miss them
  // if they were not written first.
  writeQueuedTexts();  // a query may read the text index
  AttributeInfo info;
  // Both functions hold a pointer to this core, so the info must not outlive it.
  info.isArray = [this, ckey](const std::string& a) { return isArrayAttr(ckey, a); };
  info.textId = [this](const std::string& a) { return textAttrId(a, false); };
  if (hasSearchTable(ckey)) info.searchTable = searchTable(ckey);
  return info;
}

// ---- databases and collections (server rights only) ----

void EmbeddedBackend::createDatabase(const std::string& id, const std::string& name,
                                     const std::string& teamId) {
  KV_WHO;
  if (!w.elevated) unauthorized();
  Statement st(conn.handle(), "INSERT INTO databases(id, name, team, created) VALUES (?, ?, ?, ?)");
  // The insert itself finds out whether the id is taken, so no separate lookup comes before it.
  insertNew(st, {newId(id), name, teamId, serverTimestamp()}, "database_already_exists",
            "Database already exists");
}

void EmbeddedBackend::createCollection(const std::string& db, const std::string& id,
                                       const std::string& name,
                                       const std::vector<std::string>& permissions) {
  KV_WHO;
  if (!w.elevated) unauthorized();
  // collection() refuses a collection whose database is missing, so a row made without one could
  // not be reached.
  if (!databaseExistsLocked(db)) notFound("database_not_found", "Database not found");
  Statement st(conn.handle(), "INSERT INTO collections(db, id, name, perms) VALUES (?, ?, ?, ?)");
  // Kept in a variable because the id may be made here: the lookup below needs the id that was
  // stored, not the argument.
  const std::string made = newId(id);
  insertNew(st, {db, made, name, Json(checkedPermissions(w, permissions)).dump()},
            "collection_already_exists", "A collection with the requested ID already exists.");
  // Ends the insert before the search table is made on the same connection.
  st.reset();
  // made now rather than with the first text, in the middle of a screen
  core_->ensureSearchTable(core_->collection(db, made).ckey);
}

void EmbeddedBackend::setCollectionPermissions(const std::string& db, const std::string& id,
                                               const std::vector<std::string>& permissions) {
  KV_WHO;
  if (!w.elevated) unauthorized();
  // Gives 404 for an unknown collection, where the UPDATE alone would match no row and seem to
  // succeed.
  Collection c = core_->collection(db, id);
  Statement st(conn.handle(), "UPDATE collections SET perms = ? WHERE ckey = ?");
  st.bindAll({Json(checkedPermissions(w, permissions)).dump(), c.ckey}).run();
}

void EmbeddedBackend::prepareIndexes(const std::string& db, const std::string& id,
                                     const std::vector<std::string>& attributes) {
  KV_WHO;
  if (!w.elevated) unauthorized();
  Collection c = core_->collection(db, id);
  for (const auto& a : attributes)
    if (!isSystemAttribute(a)) core_->ensureIndex(c.ckey, a, true);
}

bool EmbeddedBackend::databaseExists(const std::string& id) {
  std::lock_guard lock(core_->mutex);
  return databaseExistsLocked(id);
}
std::vector<std::string> EmbeddedBackend::databaseIds() {
  std::lock_guard lock(core_->mutex);
  std::vector<std::string> out;
  Statement st(core_->conn->handle(), "SELECT id FROM databases ORDER BY id");
  while (st.step()) out.push_back(st.text(0));
  return out;
}
std::string EmbeddedBackend::databaseTeam(const std::string& id) {
  std::lock_guard lock(core_->mutex);
  Statement st(core_->conn->handle(), "SELECT team FROM databases WHERE id = ?");
  st.bind(1, id);
  // An unknown database gives the same empty string as one without a team; databaseExists() tells
  // them apart.
  return st.step() ? st.text(0) : std::string();
}

void EmbeddedBackend::exclusive(const std::function<void()>& work) {
  std::lock_guard lock(core_->mutex);
  try {
    sql::Transaction tx(*core_->conn);
    work();
    tx.commit();
  } catch (...) {
    // By now unwinding has destroyed tx and so undone the writes; what the core remembers in
    // memory from them has to go too.
    core_->forgetUncommitted();
    throw;
  }
}

void EmbeddedBackend::bulkLoad(const std::function<void()>& work) {
  // exclusive() below locks the same mutex again on this thread, as do the calls made by work, so
  // the mutex has to be a recursive one.
  std::lock_guard lock(core_->mutex);
  // A load touches far more pages than a transaction of the program: those of every index
  // stay at hand instead of being read and written again for each part of the load.
  struct Quiet {
    // Declared before exclusive() runs, so its destructor restores the core's flags after the
    // commit or the rollback, also when work throws.
    EmbeddedCore& core;
    long long cache = 0;
    explicit Quiet(EmbeddedCore& c) : core(c) {
      core.quietEvents = true;
      core.queueTexts = true;
      Statement size(core.conn->handle(), "PRAGMA cache_size");
      cache = size.step() ? size.integer(0) : -16384;
      size.reset();
      // A negative size is in KiB: -262144 is 256 MiB, and the fallback of -16384 above is 16 MiB.
      core.conn->exec("PRAGMA cache_size=-262144");
    }
    ~Quiet() {
      core.quietEvents = false;
      core.queueTexts = false;
      core.queuedTexts.clear();  // written before the commit, or undone with the load
      // Called directly with its result ignored, since a destructor that threw while an exception
      // is under way would end the program.
      sqlite3_exec(core.conn->handle(), ("PRAGMA cache_size=" + std::to_string(cache)).c_str(),
                   nullptr, nullptr, nullptr);
    }
  } quiet(*core_);
  exclusive([&] {
    work();
    // Still inside the transaction, so that the texts are committed or undone together with their
    // documents.
    core_->writeQueuedTexts();
  });
}

// Takes no lock itself; the caller must hold the core's mutex, as databaseExists() does.
bool EmbeddedBackend::databaseExistsLocked(const std::string& id) {
  Statement st(core_->conn->handle(), "SELECT 1 FROM databases WHERE id = ?");
  st.bind(1, id);
  return st.step();
}
}  // namespace korvanto::backend
