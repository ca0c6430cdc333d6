/*
 * Runs SQL on SQLite and turns its error codes into exceptions with an HTTP status. A Connection
 * opens the database, gets a cache entry for its idle statements and registers the collation and
 * functions that queries may name. A Statement takes a prepared statement out of that cache or
 * prepares one, binds values, steps through rows and puts it back when destroyed. The caches of
 * all connections sit in one map behind one mutex, while a connection itself is opened without a
 * mutex and must not be used by two threads at once. Transactions nest as savepoints.
 */
#include "platform/backend/embedded/sqlite_db.h"

#include <QString>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "core/date_time.h"
#include "platform/backend/backend.h"

namespace korvanto::backend::sql {

namespace {
// Must run before another call on the connection, since SQLite keeps only the latest error. The
// low byte of the extended code is the primary one: a unique violation is 2067, and 2067 & 0xff is
// 19, SQLITE_CONSTRAINT. So constraint failures of every kind give 409.
[[noreturn]] void fail(sqlite3* db, const std::string& what) {
  int code = sqlite3_extended_errcode(db);
  std::string message = what + ": " + sqlite3_errmsg(db);
  if ((code & 0xff) == SQLITE_CONSTRAINT)
    throw BackendException(409, "general_conflict", "Eintrag besteht bereits: " + message);
  if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED)
    throw BackendException(503, "general_service_unavailable", "Datenbank ist belegt: " + message);
  throw BackendException(500, "general_unknown", "Datenbankfehler: " + message);
}
}  // namespace

namespace {
// Prepared statements kept per open connection: preparing (parsing and planning) took
// a third of a small write. A statement goes back reset, so it holds no read snapshot.
struct StatementCache {
  // A multimap, because the same text can be in use several times at once, and each of those
  // statements comes back here. One in use is not in the map, so no two Statement objects share a
  // handle.
  std::unordered_multimap<std::string, sqlite3_stmt*> idle;
};
constexpr std::size_t kCachedStatements = 256;
std::mutex cachesMutex;
std::unordered_map<sqlite3*, StatementCache>& caches() {
  static std::unordered_map<sqlite3*, StatementCache> all;
  return all;
}
}  // namespace

Statement::Statement(sqlite3* db, const std::string& text) : db_(db) {
  {
    std::lock_guard lock(cachesMutex);
    auto cache = caches().find(db);
    if (cache != caches().end()) {
      // A non-empty text_ marks the statement as one to give back, also when it is prepared fresh
      // below.
      text_ = text;
      auto it = cache->second.idle.find(text);
      if (it != cache->second.idle.end()) {
        stmt_ = it->second;
        cache->second.idle.erase(it);
        return;
      }
    }
  }
  // Prepared outside the lock, so other threads need not wait for the planner. Only the first SQL
  // statement in the text is compiled; anything after it is ignored.
  if (sqlite3_prepare_v2(db, text.c_str(), static_cast<int>(text.size()), &stmt_, nullptr) !=
      SQLITE_OK)
    fail(db, "prepare");
}
Statement::~Statement() {
  if (!stmt_) return;
  if (!text_.empty()) {
    sqlite3_reset(stmt_);
    // Drops the bound values, so the next user starts with every parameter NULL.
    sqlite3_clear_bindings(stmt_);
    std::lock_guard lock(cachesMutex);
    auto cache = caches().find(db_);
    if (cache != caches().end()) {
      auto& idle = cache->second.idle;
      // At 256 idle statements all of them are dropped at once, and the cache refills from the
      // texts still in use.
      if (idle.size() >= kCachedStatements) {
        for (auto& [key, stmt] : idle) sqlite3_finalize(stmt);
        idle.clear();
      }
      idle.emplace(std::move(text_), stmt_);
      return;
    }
  }
  // Reached when the connection has already removed its cache entry.
  sqlite3_finalize(stmt_);
}

// Parameters count from 1, columns from 0. A statement that has been stepped must be reset before
// it is bound again.
Statement& Statement::bind(int i, const Value& v) {
  int rc = SQLITE_OK;
  if (std::holds_alternative<std::nullptr_t>(v))
    rc = sqlite3_bind_null(stmt_, i);
  else if (auto p = std::get_if<long long>(&v))
    rc = sqlite3_bind_int64(stmt_, i, *p);
  else if (auto d = std::get_if<double>(&v))
    rc = sqlite3_bind_double(stmt_, i, *d);
  else {
    const auto& s = std::get<std::string>(v);
    // SQLITE_TRANSIENT makes SQLite copy the text, so the value may go away before the step.
    rc = sqlite3_bind_text(stmt_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  }
  if (rc != SQLITE_OK) fail(db_, "bind");
  return *this;
}
Statement& Statement::bindAll(const std::vector<Value>& values) {
  for (size_t i = 0; i < values.size(); ++i) bind(static_cast<int>(i + 1), values[i]);
  return *this;
}
bool Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail(db_, "step");
}
void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}
bool Statement::isNull(int c) const {
  return sqlite3_column_type(stmt_, c) == SQLITE_NULL;
}
long long Statement::integer(int c) const {
  return sqlite3_column_int64(stmt_, c);
}
double Statement::real(int c) const {
  return sqlite3_column_double(stmt_, c);
}
// NULL reads as an empty string; isNull tells the two apart. The text is fetched before its length
// because the fetch may convert the value and change its size.
std::string Statement::text(int c) const {
  auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
  return p ? std::string(p, sqlite3_column_bytes(stmt_, c)) : std::string();
}
Value Statement::value(int c) const {
  switch (sqlite3_column_type(stmt_, c)) {
    case SQLITE_INTEGER:
      return integer(c);
    case SQLITE_FLOAT:
      return real(c);
    case SQLITE_NULL:
      return nullptr;
    default:
      return text(c);
  }
}

Connection::Connection(const std::string& path) {
  // SQLite counts every allocation under one lock of the whole process by default: threads
  // reading on connections of their own then wait for each other at every allocation.
  static const int uncounted = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  (void)uncounted;
  if (sqlite3_open_v2(path.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    std::string m = db_ ? sqlite3_errmsg(db_) : "unbekannt";
    sqlite3_close(db_);
    throw BackendException(500, "general_unknown", "Datenbank konnte nicht geöffnet werden: " + m);
  }
  // Waits up to 10 seconds for another connection's lock before a call fails as busy, which
  // becomes a 503.
  sqlite3_busy_timeout(db_, 10000);
  {
    std::lock_guard lock(cachesMutex);
    caches()[db_];
  }
  // The resident set follows what is mapped and cached, not the file: a shop of a million
  // jobs is well over a gigabyte, and a pass over it would pull all of it into the process.
  // 16 MB of page cache per connection and no mapping keep the program small (a mapped
  // page read once stays counted in the process); the system's file cache keeps the rest
  // at hand.
  exec(
      "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;"
      "PRAGMA cache_size=-16384; PRAGMA mmap_size=0;");
  registerFunctions(db_);
}
// Idle statements are finalized first. One still held by a Statement keeps the closed handle alive
// until its destructor finalizes it.
Connection::~Connection() {
  {
    std::lock_guard lock(cachesMutex);
    auto cache = caches().find(db_);
    if (cache != caches().end()) {
      for (auto& [key, stmt] : cache->second.idle) sqlite3_finalize(stmt);
      caches().erase(cache);
    }
  }
  sqlite3_close_v2(db_);
}
void Connection::exec(const std::string& text) {
  char* err = nullptr;
  if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string m = err ? err : "";
    sqlite3_free(err);
    fail(db_, m);
  }
}

// Autocommit is off inside a transaction, which selects the savepoint. BEGIN IMMEDIATE takes the
// write lock at once, so waiting happens here and not halfway through at the first write.
// Savepoints may share a name, as SQLite picks the innermost.
Transaction::Transaction(Connection& c) : c_(c), nested_(sqlite3_get_autocommit(c.handle()) == 0) {
  Statement(c_.handle(), nested_ ? "SAVEPOINT kv_nested" : "BEGIN IMMEDIATE").run();
}
Transaction::~Transaction() {
  if (done_) return;
  c_.noteRollback();
  // ROLLBACK TO leaves the savepoint open, hence the RELEASE. Called directly because
  // Connection::exec could throw out of a destructor.
  sqlite3_exec(c_.handle(), nested_ ? "ROLLBACK TO kv_nested; RELEASE kv_nested" : "ROLLBACK",
               nullptr, nullptr, nullptr);
}
void Transaction::commit() {
  Statement(c_.handle(), nested_ ? "RELEASE kv_nested" : "COMMIT").run();
  // Set only after success, so a failed commit is still rolled back by the destructor.
  done_ = true;
}

namespace {
bool isAscii(std::string_view s) {
  for (unsigned char ch : s)
    if (ch >= 0x80) return false;
  return true;
}
}  // namespace

std::string fold(const std::string& text) {
  if (isAscii(text)) {
    std::string out = text;
    for (auto& ch : out)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return out;
  }
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
      .toCaseFolded()
      .toStdString();
}

namespace {
// Orders by folded bytes, without allocating when both sides are ASCII. "Ab" against "abc" matches
// over two characters, then the shorter sorts first: -1. Both paths must agree with fold, and
// indexes built with this collation depend on its order staying the same.
int noCase(void*, int la, const void* a, int lb, const void* b) {
  std::string_view sa(static_cast<const char*>(a), la), sb(static_cast<const char*>(b), lb);
  if (isAscii(sa) && isAscii(sb)) {
    size_t n = std::min(sa.size(), sb.size());
    for (size_t i = 0; i < n; ++i) {
      unsigned char x = static_cast<unsigned char>(sa[i]), y = static_cast<unsigned char>(sb[i]);
      if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
      if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
      if (x != y) return x < y ? -1 : 1;
    }
    return sa.size() == sb.size() ? 0 : (sa.size() < sb.size() ? -1 : 1);
  }
  std::string fa = fold(std::string(sa)), fb = fold(std::string(sb));
  int c = fa.compare(fb);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string argText(sqlite3_value* v) {
  auto p = reinterpret_cast<const char*>(sqlite3_value_text(v));
  return p ? std::string(p, sqlite3_value_bytes(v)) : std::string();
}

// Values other than text pass through unchanged: 42 stays 42 and NULL stays NULL.
void foldFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
    sqlite3_result_value(ctx, argv[0]);
    return;
  }
  std::string r = fold(argText(argv[0]));
  sqlite3_result_text(ctx, r.data(), static_cast<int>(r.size()), SQLITE_TRANSIENT);
}

// Gives microseconds since the epoch, so instants compare as integers. Anything but text, and text
// that does not parse, gives NULL.
void instantFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
    sqlite3_result_null(ctx);
    return;
  }
  auto d = DateTime::tryParse(argText(argv[0]));
  if (d)
    sqlite3_result_int64(ctx, d->microsecondsSinceEpoch());
  else
    sqlite3_result_null(ctx);
}

}  // namespace

void registerFunctions(sqlite3* db) {
  sqlite3_create_collation(db, "KVNOCASE", SQLITE_UTF8, nullptr, noCase);
  // SQLITE_DETERMINISTIC allows the functions in index expressions, so a result must depend on the
  // argument alone.
  int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
  sqlite3_create_function(db, "kv_fold", 1, flags, nullptr, foldFn, nullptr, nullptr);
  sqlite3_create_function(db, "kv_instant", 1, flags, nullptr, instantFn, nullptr, nullptr);
}

}  // namespace korvanto::backend::sql
