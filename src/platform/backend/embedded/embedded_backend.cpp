#include "platform/backend/embedded/embedded_backend.h"

#include <sodium.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <variant>

#include "core/clock.h"
#include "core/date_time.h"
#include "core/logger.h"
#include "core/number_text.h"
#include "platform/backend/embedded/query_compiler.h"
#include "platform/backend/embedded/sqlite_db.h"

namespace korvanto::backend {

namespace {
using sql::Statement;
using sql::Value;

// Rows read along an order index to fill a page before sorting the matches is cheaper.
constexpr long long kOrderWalkLimit = 20'000;

[[noreturn]] void unauthorized() {
  throw BackendException(401, "user_unauthorized",
                         "The current user is not authorized to perform the requested action.");
}
[[noreturn]] void notFound(const char* type, const std::string& message) {
  throw BackendException(404, type, message + " (404)");
}

bool validId(const std::string& id) {
  if (id.empty() || id.size() > 36) return false;
  if (id[0] == '.' || id[0] == '-' || id[0] == '_') return false;
  for (char ch : id)
    if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
          ch == '.' || ch == '-' || ch == '_'))
      return false;
  return true;
}
std::string newId(const std::string& requested) {
  if (requested == "unique()") return uniqueId();
  if (!validId(requested))
    throw BackendException(
        400, "general_argument_invalid",
        "Invalid id: Parameter must contain at most 36 chars. Valid chars are a-z, A-Z, 0-9, "
        "period, hyphen, and underscore. Can't start with a special char");
  return requested;
}

// Inserts a row whose key must be new; a taken key is the conflict the server reports.
void insertNew(Statement& st, const std::vector<Value>& values, const char* type,
               const char* message) {
  try {
    st.bindAll(values).run();
  } catch (const BackendException& e) {
    if (e.code() != 409) throw;
    throw BackendException(409, type, message);
  }
}

std::string perm(const std::string& action, const std::string& role) {
  return action + "(\"" + role + "\")";
}

Json parseOr(const std::string& text, Json fallback) {
  try {
    return text.empty() ? fallback : Json::parse(text);
  } catch (const std::exception&) {
    return fallback;
  }
}

std::vector<std::string> stringList(const Json& j) {
  std::vector<std::string> out;
  if (j.is_array())
    for (const auto& v : j)
      if (v.is_string()) out.push_back(v);
  return out;
}

std::string hexRandom(size_t bytes) {
  std::string raw(bytes, '\0');
  randombytes_buf(raw.data(), raw.size());
  std::string out(bytes * 2, '\0');
  sodium_bin2hex(out.data(), out.size() + 1, reinterpret_cast<const unsigned char*>(raw.data()),
                 raw.size());
  return out;
}
std::string secretHash(const std::string& secret) {
  unsigned char h[32];
  crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(secret.data()),
                     secret.size(), nullptr, 0);
  char hex[65];
  sodium_bin2hex(hex, sizeof hex, h, sizeof h);
  return hex;
}

std::vector<std::string> documentEvents(const std::string& db, const std::string& coll,
                                        const std::string& id, const std::string& action) {
  std::vector<std::string> out;
  const std::string ids[3] = {db, coll, id};
  for (int mask = 0; mask < 8; ++mask) {
    std::string base = "databases." + ((mask & 4) ? std::string("*") : ids[0]) + ".collections." +
                       ((mask & 2) ? std::string("*") : ids[1]) + ".documents." +
                       ((mask & 1) ? std::string("*") : ids[2]);
    out.push_back(base + "." + action);
    out.push_back(base);
  }
  for (int mask = 0; mask < 4; ++mask)
    out.push_back("databases." + ((mask & 2) ? std::string("*") : db) + ".collections." +
                  ((mask & 1) ? std::string("*") : coll));
  out.push_back("databases." + db);
  out.push_back("databases.*");
  return out;
}

std::vector<std::string> sessionEvents(const std::string& user, const std::string& session,
                                       const std::string& action) {
  return {"users." + user + ".sessions." + session + "." + action,
          "users." + user + ".sessions." + session,
          "users." + user + ".sessions.*." + action,
          "users.*.sessions.*." + action,
          "users." + user + ".sessions.*",
          "users.*.sessions.*",
          "users." + user,
          "users.*"};
}

void expandEvent(const std::string& kind, const std::string& a, const std::string& b,
                 const std::string& c, const std::string& action, RealtimeMessage& m) {
  if (kind == "document") {
    std::string base = "databases." + a + ".collections." + b + ".documents";
    m.channels = {"documents", base, base + "." + c};
    m.events = documentEvents(a, b, c, action);
  } else if (kind == "file") {
    std::string base = "buckets." + a + ".files";
    m.channels = {"files", base, base + "." + c};
    m.events = {
        base + "." + c + "." + action, base + "." + c,      base + ".*." + action, base + ".*",
        "buckets.*.files.*." + action, "buckets.*.files.*", "buckets." + a,        "buckets.*"};
  } else if (kind == "session") {
    m.channels = {"account"};
    m.events = sessionEvents(a, c, action);
  }
}

struct Collection {
  long long ckey = 0;
  std::string db, id, team;
  std::vector<std::string> perms;
};

struct Who {
  bool elevated = false;
  std::string userId, email, sessionId;
  std::vector<std::string> roles{"any"};
  std::vector<std::string> teams;
  bool has(const std::string& role) const {
    return std::find(roles.begin(), roles.end(), role) != roles.end();
  }
};

}  // namespace

std::string uniqueId() {
  // 13 hex digits of microseconds keep ids in creation order; 7 random ones make them unique.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%013llx",
                static_cast<unsigned long long>(nowMicros()) & 0xFFFFFFFFFFFFFULL);
  return std::string(buf) + hexRandom(4).substr(0, 7);
}

std::string serverTimestamp() {
  auto d = DateTime::fromMicrosecondsSinceEpoch(nowMicros(), true);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d+00:00", d.year(), d.month(),
                d.day(), d.hour(), d.minute(), d.second(), d.millisecond());
  return buf;
}

// ---------------------------------------------------------------------------------
// The shared part per folder: the connection, the dispatcher, subscriptions, executions.

class EmbeddedSubscription;

class EmbeddedCore : public std::enable_shared_from_this<EmbeddedCore> {
 public:
  explicit EmbeddedCore(std::string folder);
  ~EmbeddedCore();

  std::string folder;
  std::mutex mutex;  // guards conn
  std::unique_ptr<sql::Connection> conn;
  std::set<std::pair<long long, std::string>> knownIndexes;
  std::map<std::string, long long> textIds;  // a name keeps its number once given

  // realtime
  std::mutex subsMutex;
  std::vector<std::weak_ptr<EmbeddedSubscription>> subs;
  std::thread dispatcher;
  std::atomic<bool> stopping{false};
  int views =
      0;  // client views over this core (guarded by coresMutex); none left: the dispatcher ends
  void start();
  std::thread::id dispatcherId;
  long long lastEvent = 0;
  std::mutex wakeMutex;
  std::condition_variable wake;

  // executions of this process
  std::mutex execMutex;
  std::map<std::string, Json> executions;

  void createSchema();
  void dispatchLoop();
  // kind "document" (a database, b collection, c document), "file" (a bucket, c file)
  // or "session" (a user, c session); names and channels are made when dispatched.
  void addEvent(const char* kind, const std::string& a, const std::string& b, const std::string& c,
                const std::string& action, const std::vector<std::string>& roles,
                const Json& payload);
  Who whoFor(const std::string& secret, bool elevated);
  Collection collection(const std::string& db, const std::string& coll);
  void ensureIndex(long long ckey, const std::string& attr);
  static std::string indexName(long long ckey, const std::string& attr);
  // Totals of filtered reads, kept until this or another process writes.
  std::optional<long long> cachedCount(const std::string& key);
  void keepCount(const std::string& key, long long count);
  std::map<std::string, long long> counts;
  std::pair<long long, long long> countsVersion{-1, -1};
  void countDocuments(long long ckey, int delta);
  long long documentsIn(long long ckey);  // the count kept with the collection
  bool isArrayAttr(long long ckey, const std::string& attr);
  std::optional<long long> textAttrId(const std::string& attr, bool create);
  AttributeInfo attributeInfo(long long ckey);
  void removeSearch(long long seq);
  Json documentJson(Statement& st, const Collection& c,
                    const std::optional<std::vector<std::string>>& select = {});
  void writeSearch(long long seq, const Json& data, long long ckey);
};

class EmbeddedSubscription : public Subscription {
 public:
  std::set<std::string> channels;
  RealtimeCallback callback;
  std::weak_ptr<EmbeddedBackend> view;
  std::weak_ptr<EmbeddedCore> core;
  std::mutex callMutex;
  std::atomic<bool> isClosed{false};
  long long after = 0;  // only events written after the subscription

  void close() override {
    if (isClosed.exchange(true)) return;
    auto c = core.lock();
    if (c && std::this_thread::get_id() == c->dispatcherId) return;  // inside a callback
    std::lock_guard wait(callMutex);  // let a running callback finish
  }
  bool closed() const override { return isClosed; }
};

EmbeddedCore::EmbeddedCore(std::string f) : folder(std::move(f)) {
  QDir().mkpath(QString::fromStdString(folder));
  conn = std::make_unique<sql::Connection>(folder + "/backend.sqlite");
  createSchema();
  Statement st(conn->handle(), "SELECT coalesce(max(id), 0) FROM events");
  st.step();
  lastEvent = st.integer(0);
}

// The dispatcher keeps the core alive until the last client view is gone, so the core
// may end on the dispatcher's own thread (when a callback held the last view).
void EmbeddedCore::start() {
  dispatcher = std::thread([self = shared_from_this()]() mutable {
    self->dispatchLoop();
    self.reset();
  });
}

EmbeddedCore::~EmbeddedCore() {
  stopping = true;
  wake.notify_all();
  if (dispatcher.joinable()) {
    if (dispatcher.get_id() == std::this_thread::get_id())
      dispatcher.detach();  // the thread ends right after this
    else
      dispatcher.join();
  }
}

void EmbeddedCore::createSchema() {
  conn->exec(R"SQL(
CREATE TABLE IF NOT EXISTS databases(id TEXT PRIMARY KEY, name TEXT NOT NULL, team TEXT NOT NULL DEFAULT '', created TEXT);
CREATE TABLE IF NOT EXISTS collections(ckey INTEGER PRIMARY KEY, db TEXT NOT NULL, id TEXT NOT NULL, name TEXT,
  perms TEXT NOT NULL DEFAULT '[]', documents INTEGER NOT NULL DEFAULT 0, UNIQUE(db, id));
CREATE TABLE IF NOT EXISTS coll_arrays(ckey INTEGER, attr TEXT, PRIMARY KEY(ckey, attr)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS docs(seq INTEGER PRIMARY KEY AUTOINCREMENT, ckey INTEGER NOT NULL, id TEXT NOT NULL,
  created TEXT NOT NULL, updated TEXT NOT NULL, perms TEXT NOT NULL DEFAULT '[]', data TEXT NOT NULL, UNIQUE(ckey, id));
CREATE VIRTUAL TABLE IF NOT EXISTS docs_search USING fts5(value, tokenize = 'trigram case_sensitive 1');
CREATE TABLE IF NOT EXISTS text_attrs(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
CREATE TABLE IF NOT EXISTS buckets(id TEXT PRIMARY KEY, name TEXT, perms TEXT NOT NULL DEFAULT '[]');
CREATE TABLE IF NOT EXISTS files(bucket TEXT, id TEXT, name TEXT, size INTEGER, perms TEXT, created TEXT, updated TEXT,
  PRIMARY KEY(bucket, id));
CREATE TABLE IF NOT EXISTS users(id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE, name TEXT, hash TEXT NOT NULL,
  created TEXT, updated TEXT, password_update TEXT);
CREATE TABLE IF NOT EXISTS sessions(id TEXT PRIMARY KEY, user TEXT NOT NULL, secret TEXT NOT NULL UNIQUE, created TEXT,
  expire INTEGER);
CREATE TABLE IF NOT EXISTS teams(id TEXT PRIMARY KEY, name TEXT, created TEXT);
CREATE TABLE IF NOT EXISTS memberships(id TEXT PRIMARY KEY, team TEXT NOT NULL, user TEXT NOT NULL, roles TEXT NOT NULL,
  created TEXT, UNIQUE(team, user));
CREATE TABLE IF NOT EXISTS login_failures(email TEXT NOT NULL, at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS login_failures_email ON login_failures(email, at);
CREATE TABLE IF NOT EXISTS events(id INTEGER PRIMARY KEY AUTOINCREMENT, at INTEGER NOT NULL, kind TEXT, a TEXT,
  b TEXT, c TEXT, action TEXT, roles TEXT, payload TEXT);
)SQL");
}

// An index per collection and attribute that is ordered or compared, made on first use.
// Names and the collection number come from checked names and our own table, never
// from a value.
std::string EmbeddedCore::indexName(long long ckey, const std::string& attr) {
  return "\"ix_" + std::to_string(ckey) + "_" + attr + "\"";
}

std::optional<long long> EmbeddedCore::cachedCount(const std::string& key) {
  // data_version moves with other connections' commits, total_changes with our own
  Statement v(conn->handle(), "PRAGMA data_version");
  v.step();
  std::pair<long long, long long> now{
      v.integer(0), static_cast<long long>(sqlite3_total_changes64(conn->handle()))};
  if (now != countsVersion) {
    counts.clear();
    countsVersion = now;
  }
  auto it = counts.find(key);
  if (it == counts.end()) return std::nullopt;
  return it->second;
}

void EmbeddedCore::keepCount(const std::string& key, long long count) {
  if (counts.size() >= 256) counts.clear();
  counts[key] = count;
}

void EmbeddedCore::ensureIndex(long long ckey, const std::string& attr) {
  if (knownIndexes.count({ckey, attr})) return;
  checkAttributeName(attr);
  const std::string key = std::to_string(ckey);
  // ckey leads so that the collection test is read from the index while paging
  conn->exec("CREATE INDEX IF NOT EXISTS " + indexName(ckey, attr) +
             " ON docs(ckey, json_extract(data, '$.\"" + attr +
             "\"') COLLATE KVNOCASE, seq) WHERE ckey = " + key);
  knownIndexes.insert({ckey, attr});
}

void EmbeddedCore::countDocuments(long long ckey, int delta) {
  Statement st(conn->handle(), "UPDATE collections SET documents = documents + ? WHERE ckey = ?");
  st.bindAll({static_cast<long long>(delta), ckey}).run();
}

long long EmbeddedCore::documentsIn(long long ckey) {
  Statement st(conn->handle(), "SELECT documents FROM collections WHERE ckey = ?");
  st.bind(1, ckey);
  st.step();
  return st.integer(0);
}

bool EmbeddedCore::isArrayAttr(long long ckey, const std::string& attr) {
  Statement st(conn->handle(), "SELECT 1 FROM coll_arrays WHERE ckey = ? AND attr = ?");
  st.bindAll({ckey, attr});
  return st.step();
}

Collection EmbeddedCore::collection(const std::string& db, const std::string& coll) {
  Statement d(conn->handle(), "SELECT team FROM databases WHERE id = ?");
  d.bind(1, db);
  if (!d.step()) notFound("database_not_found", "Database not found");
  Collection c;
  c.db = db;
  c.team = d.text(0);
  Statement st(conn->handle(), "SELECT ckey, perms FROM collections WHERE db = ? AND id = ?");
  st.bindAll({db, coll});
  if (!st.step())
    notFound("collection_not_found", "Collection with the requested ID could not be found.");
  c.ckey = st.integer(0);
  c.id = coll;
  c.perms = stringList(parseOr(st.text(1), Json::array()));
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
  auto want = [&](const char* k) {
    return !select || std::find(select->begin(), select->end(), k) != select->end();
  };
  out["$id"] = st.text(0);
  if (want("$createdAt")) out["$createdAt"] = st.text(1);
  if (want("$updatedAt")) out["$updatedAt"] = st.text(2);
  if (!select) out["$permissions"] = parseOr(st.text(3), Json::array());
  out["$databaseId"] = c.db;
  out["$collectionId"] = c.id;
  return out;
}

std::optional<long long> EmbeddedCore::textAttrId(const std::string& attr, bool create) {
  if (auto it = textIds.find(attr); it != textIds.end()) return it->second;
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
  AttributeInfo info;
  info.isArray = [this, ckey](const std::string& a) { return isArrayAttr(ckey, a); };
  info.textId = [this](const std::string& a) { return textAttrId(a, false); };
  return info;
}

void EmbeddedCore::removeSearch(long long seq) {
  Statement del(conn->handle(), "DELETE FROM docs_search WHERE rowid >= ? AND rowid < ?");
  del.bindAll({seq << kTextShift, (seq + 1) << kTextShift}).run();
}

// Only the texts that changed are rewritten: most writes (counters, stock, status) touch
// one text or none, and every index row costs a write of its own.
void EmbeddedCore::writeSearch(long long seq, const Json& data, long long ckey) {
  std::map<long long, std::string> wanted;
  for (auto it = data.begin(); it != data.end(); ++it) {
    if (it.value().is_string()) {
      if (auto id = textAttrId(it.key(), true))
        wanted[(seq << kTextShift) | *id] = sql::fold(it.value().get<std::string>());
    } else if (it.value().is_array()) {
      Statement a(conn->handle(), "INSERT OR IGNORE INTO coll_arrays(ckey, attr) VALUES (?, ?)");
      a.bindAll({ckey, it.key()}).run();
    }
  }
  std::vector<long long> stale;
  {
    Statement cur(conn->handle(),
                  "SELECT rowid, value FROM docs_search WHERE rowid >= ? AND rowid < ?");
    cur.bindAll({seq << kTextShift, (seq + 1) << kTextShift});
    while (cur.step()) {
      auto it = wanted.find(cur.integer(0));
      if (it != wanted.end() && it->second == cur.text(1))
        wanted.erase(it);  // unchanged
      else
        stale.push_back(cur.integer(0));
    }
  }
  Statement del(conn->handle(), "DELETE FROM docs_search WHERE rowid = ?");
  for (long long row : stale) {
    del.bind(1, row).run();
    del.reset();
  }
  Statement ins(conn->handle(), "INSERT INTO docs_search(rowid, value) VALUES (?, ?)");
  for (const auto& [row, value] : wanted) {
    ins.bindAll({row, value}).run();
    ins.reset();
  }
}

void EmbeddedCore::addEvent(const char* kind, const std::string& a, const std::string& b,
                            const std::string& c, const std::string& action,
                            const std::vector<std::string>& roles, const Json& payload) {
  Statement st(conn->handle(),
               "INSERT INTO events(at, kind, a, b, c, action, roles, payload) VALUES (?, ?, ?, ?, "
               "?, ?, ?, ?)");
  st.bindAll({static_cast<long long>(nowMicros()), std::string(kind), a, b, c, action,
              Json(roles).dump(), payload.dump()})
      .run();
  wake.notify_all();
}

Who EmbeddedCore::whoFor(const std::string& secret, bool elevated) {
  Who w;
  w.elevated = elevated;
  if (secret.empty()) return w;
  Statement st(conn->handle(),
               "SELECT s.id, u.id, u.email FROM sessions s JOIN users u ON u.id = s.user WHERE "
               "s.secret = ? AND "
               "s.expire > ?");
  st.bindAll({secretHash(secret), static_cast<long long>(nowMicros())});
  if (!st.step()) return w;
  w.sessionId = st.text(0);
  w.userId = st.text(1);
  w.email = st.text(2);
  w.roles.push_back("users");
  w.roles.push_back("user:" + w.userId);
  Statement m(conn->handle(), "SELECT id, team, roles FROM memberships WHERE user = ?");
  m.bind(1, w.userId);
  while (m.step()) {
    std::string team = m.text(1);
    w.teams.push_back(team);
    w.roles.push_back("team:" + team);
    w.roles.push_back("member:" + m.text(0));
    for (const auto& r : stringList(parseOr(m.text(2), Json::array())))
      w.roles.push_back("team:" + team + "/" + r);
  }
  return w;
}

void EmbeddedCore::dispatchLoop() {
  dispatcherId = std::this_thread::get_id();
  std::unique_ptr<sql::Connection> own;
  try {
    own = std::make_unique<sql::Connection>(folder + "/backend.sqlite");
  } catch (const std::exception& e) {
    logger().e("Echtzeit-Verteiler konnte nicht starten: ", e);
    return;
  }
  auto lastPrune = std::chrono::steady_clock::now();
  while (!stopping) {
    {
      std::unique_lock lock(wakeMutex);
      wake.wait_for(lock, std::chrono::milliseconds(100));
    }
    if (stopping) break;
    std::vector<std::shared_ptr<EmbeddedSubscription>> live;
    struct Row {
      long long id;
      RealtimeMessage msg;
      std::vector<std::string> roles;
    };
    std::vector<Row> rows;
    try {
      {
        // the snapshot of subscribers and the events read belong together (see subscribe)
        std::lock_guard lock(subsMutex);
        std::erase_if(subs, [](const auto& w) {
          auto s = w.lock();
          return !s || s->closed();
        });
        for (auto& w : subs)
          if (auto s = w.lock()) live.push_back(s);
        if (live.empty()) {
          // nobody listens: later subscribers start after the newest event anyway
          Statement last(own->handle(), "SELECT max(id) FROM events");
          if (last.step() && !last.isNull(0)) lastEvent = last.integer(0);
        } else {
          Statement st(own->handle(),
                       "SELECT id, at, kind, a, b, c, action, roles, payload FROM events WHERE "
                       "id > ? ORDER BY id");
          st.bind(1, lastEvent);
          while (st.step()) {
            Row r;
            r.id = st.integer(0);
            r.msg.timestamp =
                DateTime::fromMicrosecondsSinceEpoch(st.integer(1), true).toIso8601String();
            expandEvent(st.text(2), st.text(3), st.text(4), st.text(5), st.text(6), r.msg);
            r.roles = stringList(parseOr(st.text(7), Json::array()));
            r.msg.payload = parseOr(st.text(8), Json::object());
            rows.push_back(std::move(r));
          }
        }
      }
      if (!rows.empty()) lastEvent = rows.back().id;
      if (!rows.empty() && !live.empty()) {
        std::map<EmbeddedSubscription*, Who> whos;
        for (auto& s : live) {
          auto v = s->view.lock();
          Who w;
          if (v) {
            std::lock_guard lock(mutex);
            w = whoFor(v->sessionSecret(), v->isElevated());
          }
          whos[s.get()] = w;
        }
        for (const auto& r : rows) {
          for (auto& s : live) {
            if (s->closed() || r.id <= s->after) continue;
            bool channel = false;
            for (const auto& ch : r.msg.channels)
              if (s->channels.count(ch)) channel = true;
            if (!channel) continue;
            const Who& w = whos[s.get()];
            bool allowed = w.elevated;
            for (const auto& role : r.roles)
              if (w.has(role)) allowed = true;
            if (!allowed) continue;
            std::lock_guard call(s->callMutex);
            if (s->closed()) continue;
            try {
              s->callback(r.msg);
            } catch (const std::exception& e) {
              logger().e("Fehler in einem Echtzeit-Empfänger: ", e);
            }
          }
        }
      }
      if (std::chrono::steady_clock::now() - lastPrune > std::chrono::seconds(10)) {
        lastPrune = std::chrono::steady_clock::now();
        Statement del(own->handle(), "DELETE FROM events WHERE at < ?");
        del.bind(1, static_cast<long long>(nowMicros()) - 60LL * 1000000).run();
      }
    } catch (const std::exception& e) {
      logger().e("Echtzeit-Verteiler: ", e);
    }
  }
}

// ---------------------------------------------------------------------------------
// Client views

namespace {
std::mutex coresMutex;
std::map<std::string, std::weak_ptr<EmbeddedCore>> cores;

enum class Grant { Full, PerDocument };

bool listed(const std::vector<std::string>& perms, const std::string& action, const Who& w) {
  for (const auto& r : w.roles) {
    if (std::find(perms.begin(), perms.end(), perm(action, r)) != perms.end()) return true;
    if (action != "read" && std::find(perms.begin(), perms.end(), perm("write", r)) != perms.end())
      return true;
  }
  return false;
}

Grant grant(const Who& w, const Collection& c, const std::string& action) {
  if (w.elevated) return Grant::Full;
  if (!c.team.empty()) {
    if (w.has("team:" + c.team)) return Grant::Full;
    unauthorized();
  }
  return listed(c.perms, action, w) ? Grant::Full : Grant::PerDocument;
}

std::string roleOf(const std::string& permission) {
  auto a = permission.find('"'), b = permission.rfind('"');
  return (a == std::string::npos || b <= a) ? std::string() : permission.substr(a + 1, b - a - 1);
}

// Roles that may see a document (realtime delivery).
std::vector<std::string> readers(const Collection& c, const std::vector<std::string>& docPerms) {
  if (!c.team.empty()) return {"team:" + c.team};
  std::vector<std::string> out;
  for (const auto* list : {&c.perms, &docPerms})
    for (const auto& p : *list)
      if (p.rfind("read(", 0) == 0) out.push_back(roleOf(p));
  return out;
}

std::vector<std::string> checkedPermissions(const Who& w,
                                            const std::optional<std::vector<std::string>>& perms) {
  if (!perms) return {};
  static const std::set<std::string> actions = {"read", "create", "update", "delete", "write"};
  for (const auto& p : *perms) {
    auto open = p.find('(');
    std::string role = roleOf(p);
    if (open == std::string::npos || !actions.count(p.substr(0, open)) || role.empty() ||
        p != perm(p.substr(0, open), role))
      throw BackendException(400, "general_argument_invalid", "Invalid permissions param: " + p);
    if (!w.elevated && !w.has(role))
      throw BackendException(
          401, "user_unauthorized",
          "Permissions must be one of: (" + role + " is not a role of the current user)");
  }
  return *perms;
}

Json checkedData(const Json& data) {
  if (!data.is_object())
    throw BackendException(400, "document_invalid_structure",
                           "Invalid document structure: data must be a map");
  Json out = Json::object();
  for (auto it = data.begin(); it != data.end(); ++it) {
    if (!it.key().empty() && it.key()[0] == '$') continue;  // system keys are the server's
    if (it.key().empty() || it.key().find_first_of("\x1e\x1f") != std::string::npos)
      throw BackendException(400, "document_invalid_structure",
                             "Invalid document structure: Unknown attribute");
    out[it.key()] = it.value();
  }
  return out;
}

void writeSecretFile(const std::string& folder, const std::string& secret) {
  QString path = QString::fromStdString(folder + "/session");
  if (secret.empty()) {
    QFile::remove(path);
    return;
  }
  QSaveFile f(path);
  if (f.open(QIODevice::WriteOnly)) {
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(secret.data(), static_cast<qint64>(secret.size()));
    f.commit();
  }
}

std::string filePath(const std::string& folder, const std::string& bucket, const std::string& id) {
  return folder + "/files/" + bucket + "/" + id;
}

Json fileJson(const std::string& bucket, const std::string& id, const std::string& name,
              long long size, const Json& perms, const std::string& created,
              const std::string& updated) {
  return Json{{"$id", id},
              {"bucketId", bucket},
              {"$createdAt", created},
              {"$updatedAt", updated},
              {"$permissions", perms},
              {"name", name},
              {"signature", ""},
              {"mimeType", "application/octet-stream"},
              {"sizeOriginal", size},
              {"chunksTotal", 1},
              {"chunksUploaded", 1}};
}
}  // namespace

// Views are made and dropped under coresMutex so that open() never takes a core whose
// dispatcher is ending.
EmbeddedBackend::EmbeddedBackend(std::shared_ptr<EmbeddedCore> core, Options options, bool elevated)
    : core_(std::move(core)), options_(options), elevated_(elevated) {
  ++core_->views;
}
// The last view waits for the dispatcher, so the database is closed when it returns: a
// program may end or copy the folder right after (a close left running on the dispatcher
// crashed programs that ended at once).
EmbeddedBackend::~EmbeddedBackend() {
  std::thread dispatcher;
  {
    std::lock_guard lock(coresMutex);
    if (--core_->views != 0) return;
    core_->stopping = true;
    core_->wake.notify_all();
    dispatcher = std::move(core_->dispatcher);
  }
  if (!dispatcher.joinable()) return;
  if (dispatcher.get_id() == std::this_thread::get_id())
    dispatcher.detach();  // dropped inside a realtime callback: the thread ends right after
  else
    dispatcher.join();
}

std::shared_ptr<EmbeddedBackend> EmbeddedBackend::open(const std::string& folder, Options options) {
  if (sodium_init() < 0)
    throw BackendException(500, "general_unknown", "libsodium konnte nicht starten");
  std::string key = QDir(QString::fromStdString(folder)).absolutePath().toStdString();
  std::shared_ptr<EmbeddedBackend> view;
  {
    std::lock_guard lock(coresMutex);
    auto core = cores[key].lock();
    if (!core || core->stopping) {
      core = std::make_shared<EmbeddedCore>(key);
      core->start();
      cores[key] = core;
    }
    view = std::shared_ptr<EmbeddedBackend>(new EmbeddedBackend(core, options, false));
  }
  if (options.persistSession) {
    QFile f(QString::fromStdString(key + "/session"));
    if (f.open(QIODevice::ReadOnly)) view->secret_ = f.readAll().trimmed().toStdString();
  }
  return view;
}

std::shared_ptr<EmbeddedBackend> EmbeddedBackend::elevated() const {
  std::lock_guard lock(coresMutex);
  return std::shared_ptr<EmbeddedBackend>(new EmbeddedBackend(core_, Options{false}, true));
}

std::string EmbeddedBackend::sessionSecret() const {
  std::lock_guard lock(sessionMutex_);
  return secret_;
}
void EmbeddedBackend::setSecret(const std::string& secret) {
  {
    std::lock_guard lock(sessionMutex_);
    secret_ = secret;
  }
  if (options_.persistSession) writeSecretFile(core_->folder, secret);
}

Caller EmbeddedBackend::caller() {
  std::lock_guard lock(core_->mutex);
  Who w = core_->whoFor(sessionSecret(), elevated_);
  return Caller{w.userId, w.email, w.teams};
}

#define KV_WHO                        \
  std::lock_guard lock(core_->mutex); \
  auto& conn = *core_->conn;          \
  (void)conn;                         \
  Who w = core_->whoFor(sessionSecret(), elevated_)

// ---- provisioning ----

void EmbeddedBackend::createDatabase(const std::string& id, const std::string& name,
                                     const std::string& teamId) {
  KV_WHO;
  if (!w.elevated) unauthorized();
  Statement st(conn.handle(), "INSERT INTO databases(id, name, team, created) VALUES (?, ?, ?, ?)");
  insertNew(st, {newId(id), name, teamId, serverTimestamp()}, "database_already_exists",
            "Database already exists");
}

void EmbeddedBackend::createCollection(const std::string& db, const std::string& id,
                                       const std::string& name,
                                       const std::vector<std::string>& permissions) {
  KV_WHO;
  if (!w.elevated) unauthorized();
  if (!databaseExistsLocked(db)) notFound("database_not_found", "Database not found");
  Statement st(conn.handle(), "INSERT INTO collections(db, id, name, perms) VALUES (?, ?, ?, ?)");
  insertNew(st, {db, newId(id), name, Json(checkedPermissions(w, permissions)).dump()},
            "collection_already_exists", "A collection with the requested ID already exists.");
}

void EmbeddedBackend::setCollectionPermissions(const std::string& db, const std::string& id,
                                               const std::vector<std::string>& permissions) {
  KV_WHO;
  if (!w.elevated) unauthorized();
  Collection c = core_->collection(db, id);
  Statement st(conn.handle(), "UPDATE collections SET perms = ? WHERE ckey = ?");
  st.bindAll({Json(checkedPermissions(w, permissions)).dump(), c.ckey}).run();
}

void EmbeddedBackend::createBucket(const std::string& id, const std::string& name,
                                   const std::vector<std::string>& permissions) {
  KV_WHO;
  if (!w.elevated) unauthorized();
  Statement st(conn.handle(), "INSERT OR IGNORE INTO buckets(id, name, perms) VALUES (?, ?, ?)");
  st.bindAll({newId(id), name, Json(checkedPermissions(w, permissions)).dump()}).run();
}

namespace {
void checkPassword(const std::string& password) {
  if (password.size() < 8 || password.size() > 256)
    throw BackendException(400, "general_argument_invalid",
                           "Das Passwort muss zwischen 8 und 256 Zeichen lang sein.");
}
std::string hashPassword(const std::string& password) {
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw BackendException(500, "general_unknown",
                           "Passwort konnte nicht verschlüsselt werden (zu wenig Speicher).");
  return out;
}
std::string normalEmail(const std::string& email) {
  return sql::fold(QString::fromStdString(email).trimmed().toStdString());
}
}  // namespace

std::string EmbeddedBackend::createUser(const std::string& email, const std::string& password,
                                        const std::string& name) {
  checkPassword(password);
  std::string mail = normalEmail(email);
  if (mail.find('@') == std::string::npos || mail.size() < 3)
    throw BackendException(400, "general_argument_invalid", "Ungültige E-Mail-Adresse: " + email);
  std::string hash = hashPassword(password);  // slow: outside the lock
  KV_WHO;
  if (!w.elevated) unauthorized();
  std::string id = uniqueId(), now = serverTimestamp();
  Statement st(conn.handle(),
               "INSERT INTO users(id, email, name, hash, created, updated, password_update) VALUES "
               "(?, ?, ?, ?, ?, ?, ?)");
  insertNew(st, {id, mail, name, hash, now, now, now}, "user_already_exists",
            "A user with the same id, email, or phone already exists in this project.");
  return id;
}

void EmbeddedBackend::updatePassword(const std::string& userId, const std::string& password) {
  checkPassword(password);
  std::string hash = hashPassword(password);
  KV_WHO;
  if (!w.elevated) unauthorized();
  Statement st(conn.handle(),
               "UPDATE users SET hash = ?, password_update = ?, updated = ? WHERE id = ?");
  st.bindAll({hash, serverTimestamp(), serverTimestamp(), userId}).run();
  if (conn.changes() == 0)
    notFound("user_not_found", "User with the requested ID could not be found.");
  Statement del(conn.handle(),
                "DELETE FROM sessions WHERE user = ?");  // a new password ends old sessions
  del.bind(1, userId).run();
}

std::optional<std::string> EmbeddedBackend::findUserByEmail(const std::string& email) {
  KV_WHO;
  if (!w.elevated) unauthorized();
  Statement st(conn.handle(), "SELECT id FROM users WHERE email = ?");
  st.bind(1, normalEmail(email));
  if (!st.step()) return std::nullopt;
  return st.text(0);
}

void EmbeddedBackend::updateUser(const std::string& userId, const std::string& email,
                                 const std::string& name) {
  std::string mail = normalEmail(email);
  if (mail.find('@') == std::string::npos || mail.size() < 3)
    throw BackendException(400, "general_argument_invalid", "Ungültige E-Mail-Adresse: " + email);
  KV_WHO;
  if (!w.elevated) unauthorized();
  Statement st(conn.handle(), "UPDATE users SET email = ?, name = ?, updated = ? WHERE id = ?");
  insertNew(st, {mail, name, serverTimestamp(), userId}, "user_email_already_exists",
            "A user with the same email already exists in this project.");
  if (conn.changes() == 0)
    notFound("user_not_found", "User with the requested ID could not be found.");
}

void EmbeddedBackend::deleteUser(const std::string& userId) {
  KV_WHO;
  if (!w.elevated) unauthorized();
  sql::Transaction tx(conn);
  Statement st(conn.handle(), "DELETE FROM users WHERE id = ?");
  st.bind(1, userId).run();
  if (conn.changes() == 0)
    notFound("user_not_found", "User with the requested ID could not be found.");
  for (const char* sqlText :
       {"DELETE FROM sessions WHERE user = ?", "DELETE FROM memberships WHERE user = ?"}) {
    Statement del(conn.handle(), sqlText);
    del.bind(1, userId).run();
  }
  tx.commit();
}

void EmbeddedBackend::createTeam(const std::string& id, const std::string& name) {
  KV_WHO;
  if (!w.elevated) unauthorized();
  Statement st(conn.handle(), "INSERT INTO teams(id, name, created) VALUES (?, ?, ?)");
  insertNew(st, {newId(id), name, serverTimestamp()}, "team_already_exists",
            "Team with requested ID already exists.");
}

void EmbeddedBackend::addMembership(const std::string& teamId, const std::string& userId,
                                    const std::vector<std::string>& roles) {
  KV_WHO;
  if (!w.elevated) unauthorized();
  Statement st(conn.handle(),
               "INSERT INTO memberships(id, team, user, roles, created) VALUES (?, ?, ?, ?, ?) "
               "ON CONFLICT(team, user) DO UPDATE SET roles = excluded.roles");
  st.bindAll({uniqueId(), teamId, userId, Json(roles).dump(), serverTimestamp()}).run();
}

bool EmbeddedBackend::databaseExists(const std::string& id) {
  std::lock_guard lock(core_->mutex);
  return databaseExistsLocked(id);
}
bool EmbeddedBackend::databaseExistsLocked(const std::string& id) {
  Statement st(core_->conn->handle(), "SELECT 1 FROM databases WHERE id = ?");
  st.bind(1, id);
  return st.step();
}

// ---- documents ----

namespace {
std::vector<long long> intersection(const std::vector<long long>& a,
                                    const std::vector<long long>& b) {
  std::vector<long long> out;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

// A list of documents as one bound value, read back with json_each.
std::string seqList(const std::vector<long long>& seqs) {
  std::string out = "[";
  for (long long seq : seqs) {
    if (out.size() > 1) out += ',';
    out += std::to_string(seq);
  }
  return out + "]";
}

void sortUnique(std::vector<long long>& v) {
  if (!std::is_sorted(v.begin(), v.end())) std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

// A read with text words: each word and each equality filter is taken from its index
// as a sorted set of documents and the sets are intersected, so only the documents
// that remain are read, and only when a filter needs their content. The page then
// comes from walking the order index while matches are dense, else from sorting them.
struct MatchSearch {
  EmbeddedCore& core;
  sql::Connection& conn;
  const Collection& c;
  const CompiledQuery& q;
  const std::string& rights;
  const std::vector<Value>& rightsArgs;

  std::vector<long long> words(const Conjunct& j) {
    std::vector<long long> out;
    if (j.textIds.empty()) return out;
    Statement st(conn.handle(), "SELECT rowid FROM docs_search WHERE docs_search MATCH ?");
    st.bind(1, matchPhrase(j.needle));
    const long long mask = (1LL << kTextShift) - 1;
    while (st.step()) {
      const long long row = st.integer(0);
      if (std::find(j.textIds.begin(), j.textIds.end(), row & mask) != j.textIds.end())
        out.push_back(row >> kTextShift);
    }
    sortUnique(out);
    return out;
  }

  std::vector<long long> equal(const Conjunct& j) {
    std::vector<long long> out;
    const std::string head =
        "SELECT d.seq FROM docs d INDEXED BY " + EmbeddedCore::indexName(c.ckey, j.attribute) +
        " WHERE d.ckey = " + std::to_string(c.ckey) + " AND " + attributeExpression(j.attribute);
    for (const auto& v : j.values) {
      const bool missing = std::holds_alternative<std::nullptr_t>(v);
      Statement st(conn.handle(), head + (missing ? " IS NULL" : " = ? COLLATE KVNOCASE"));
      if (!missing) st.bind(1, v);
      while (st.step()) out.push_back(st.integer(0));
    }
    sortUnique(out);
    return out;
  }

  // The documents meeting every filter when each is answered by its index.
  std::optional<std::vector<long long>> indexed() {
    if (!rights.empty() || q.conjuncts.empty() ||
        std::any_of(q.conjuncts.begin(), q.conjuncts.end(),
                    [](const auto& j) { return j.kind != Conjunct::Kind::Index; }))
      return std::nullopt;
    std::vector<long long> out = equal(q.conjuncts.front());
    for (size_t i = 1; i < q.conjuncts.size(); ++i) out = intersection(out, equal(q.conjuncts[i]));
    return out;
  }

  void run(DocumentList& out) {
    const long long all = std::max(core.documentsIn(c.ckey), 1LL);
    std::vector<long long> matches;
    bool first = true, inCollection = false;
    std::vector<const Conjunct*> rowFilters;
    for (const auto& j : q.conjuncts) {
      if (j.kind != Conjunct::Kind::Text || (!first && matches.empty())) continue;
      auto found = words(j);
      matches = first ? std::move(found) : intersection(matches, found);
      first = false;
    }
    for (const auto& j : q.conjuncts) {
      if (j.kind == Conjunct::Kind::Text) continue;
      // a few candidates are cheaper to read than an index range of most documents
      if (j.kind == Conjunct::Kind::Other || static_cast<long long>(matches.size()) * 30 < all) {
        rowFilters.push_back(&j);
        continue;
      }
      matches = intersection(matches, equal(j));
      inCollection = true;
    }
    if (!rowFilters.empty() || !inCollection || !rights.empty()) {
      // the text index spans all collections: the collection is checked here as well
      std::string text =
          "SELECT d.seq FROM json_each(?) j CROSS JOIN docs d ON d.seq = j.value WHERE d.ckey = " +
          std::to_string(c.ckey);
      std::vector<Value> args{seqList(matches)};
      for (const auto* j : rowFilters) {
        text += " AND " + j->sql;
        args.insert(args.end(), j->args.begin(), j->args.end());
      }
      text += rights;
      args.insert(args.end(), rightsArgs.begin(), rightsArgs.end());
      Statement st(conn.handle(), text);
      st.bindAll(args);
      std::vector<long long> kept;
      while (st.step()) kept.push_back(st.integer(0));
      sortUnique(kept);
      matches = std::move(kept);
    }
    out.total = static_cast<long long>(matches.size());
    if (out.total <= q.offset || q.limit == 0) return;
    Statement one(conn.handle(),
                  "SELECT d.id, d.created, d.updated, d.perms, d.data FROM docs d WHERE d.seq = ?");
    for (long long seq : page(matches, all)) {
      one.bind(1, seq);
      if (one.step()) out.documents.push_back(core.documentJson(one, c, q.select));
      one.reset();
    }
  }

  // The seqs of the page, in the query's order.
  std::vector<long long> page(const std::vector<long long>& matches, long long all) {
    const auto total = static_cast<long long>(matches.size());
    const long long wanted = std::min(q.offset + q.limit, total);
    std::vector<long long> ordered;
    if (q.orderBy == "d.seq ASC") {
      ordered = matches;
    } else if (!q.leadingOrder.empty() && wanted * all / total <= 16 * total) {
      // walking an index entry costs a fraction of reading a document to sort it
      Statement walk(conn.handle(), "SELECT d.seq FROM docs d INDEXED BY " +
                                        EmbeddedCore::indexName(c.ckey, q.leadingOrder) +
                                        " WHERE d.ckey = " + std::to_string(c.ckey) + " ORDER BY " +
                                        q.orderBy);
      while (static_cast<long long>(ordered.size()) < wanted && walk.step()) {
        const long long seq = walk.integer(0);
        if (std::binary_search(matches.begin(), matches.end(), seq)) ordered.push_back(seq);
      }
    } else {
      Statement sorted(conn.handle(),
                       "SELECT d.seq FROM json_each(?) j CROSS JOIN docs d ON d.seq = j.value "
                       "ORDER BY " +
                           q.orderByMatches);
      sorted.bind(1, seqList(matches));
      while (sorted.step()) ordered.push_back(sorted.integer(0));
    }
    const auto from = std::min<std::size_t>(static_cast<std::size_t>(q.offset), ordered.size());
    const auto to = std::min<std::size_t>(static_cast<std::size_t>(wanted), ordered.size());
    return {ordered.begin() + static_cast<std::ptrdiff_t>(from),
            ordered.begin() + static_cast<std::ptrdiff_t>(to)};
  }
};
}  // namespace

DocumentList EmbeddedBackend::listDocuments(const std::string& db, const std::string& coll,
                                            const std::vector<std::string>& queries) {
  KV_WHO;
  Collection c = core_->collection(db, coll);
  Grant g = grant(w, c, "read");
  CompiledQuery q = compileQueries(queries, core_->attributeInfo(c.ckey));
  for (const auto& a : q.orderAttributes) core_->ensureIndex(c.ckey, a);
  // the collection number is written out so that the collection's own indexes apply
  std::string rights;
  std::vector<Value> rightsArgs;
  if (g == Grant::PerDocument) {
    rights = " AND EXISTS (SELECT 1 FROM json_each(d.perms) p WHERE p.value IN (";
    for (size_t i = 0; i < w.roles.size(); ++i) {
      rights += i ? ", ?" : "?";
      rightsArgs.push_back(perm("read", w.roles[i]));
    }
    rights += "))";
  }
  DocumentList out;
  if (q.textSearch && std::any_of(q.conjuncts.begin(), q.conjuncts.end(),
                                  [](const auto& j) { return j.kind == Conjunct::Kind::Text; })) {
    MatchSearch{*core_, conn, c, q, rights, rightsArgs}.run(out);
    return out;
  }
  std::string where = "d.ckey = " + std::to_string(c.ckey) + " AND " + q.where + rights;
  std::vector<Value> args = q.whereArgs;
  args.insert(args.end(), rightsArgs.begin(), rightsArgs.end());
  const std::string columns =
      "SELECT d.id, d.created, d.updated, d.perms, d.data FROM docs d WHERE ";
  if (q.where == "1" && g == Grant::Full) {
    // no filter: the count is kept with the collection, the page comes from the order index
    out.total = core_->documentsIn(c.ckey);
    Statement page(conn.handle(), columns + where + " ORDER BY " + q.orderBy + " LIMIT ? OFFSET ?");
    args.push_back(q.limit);
    args.push_back(q.offset);
    page.bindAll(args);
    while (page.step()) out.documents.push_back(core_->documentJson(page, c, q.select));
    return out;
  }
  if (!q.textSearch && !q.leadingOrder.empty()) {
    // Equality filters are answered from their indexes: the total by counting there, the
    // page by walking the order index while most documents match, else by sorting the
    // few matches.
    const std::string countSql = "SELECT count(*) FROM docs d WHERE " + where;
    std::string key = countSql;
    for (const auto& a : args) {
      key += '\x1f' + std::to_string(a.index()) + ':';
      if (auto n = std::get_if<long long>(&a)) key += std::to_string(*n);
      if (auto d = std::get_if<double>(&a)) key += num::shortest(*d);
      if (auto t = std::get_if<std::string>(&a)) key += std::to_string(t->size()) + ':' + *t;
    }
    if (auto known = core_->cachedCount(key)) {
      out.total = *known;
    } else if (auto matches = MatchSearch{*core_, conn, c, q, rights, rightsArgs}.indexed()) {
      out.total = static_cast<long long>(matches->size());
      core_->keepCount(key, out.total);
    } else {
      Statement count(conn.handle(), countSql);
      count.bindAll(args);
      count.step();
      out.total = count.integer(0);
      core_->keepCount(key, out.total);
    }
    if (out.total <= q.offset || q.limit == 0) return out;
    const long long walk =
        (q.offset + q.limit) * std::max(core_->documentsIn(c.ckey), 1LL) / out.total;
    std::string from = "docs d";
    if (walk < kOrderWalkLimit)
      from += " INDEXED BY " + EmbeddedCore::indexName(c.ckey, q.leadingOrder);
    Statement page(conn.handle(), "SELECT d.id, d.created, d.updated, d.perms, d.data FROM " +
                                      from + " WHERE " + where + " ORDER BY " + q.orderBy +
                                      " LIMIT ? OFFSET ?");
    args.push_back(q.limit);
    args.push_back(q.offset);
    page.bindAll(args);
    while (page.step()) out.documents.push_back(core_->documentJson(page, c, q.select));
    return out;
  }
  // filters are evaluated once: all matches in order, then the page is read by key
  std::vector<long long> matches;
  {
    Statement st(conn.handle(), "SELECT d.seq FROM docs d WHERE " + where + " ORDER BY " +
                                    (q.textSearch ? q.orderByMatches : q.orderBy));
    st.bindAll(args);
    while (st.step()) matches.push_back(st.integer(0));
  }
  out.total = static_cast<long long>(matches.size());
  Statement one(conn.handle(),
                "SELECT d.id, d.created, d.updated, d.perms, d.data FROM docs d WHERE d.seq = ?");
  for (long long i = q.offset; i < out.total && i < q.offset + q.limit; ++i) {
    one.bind(1, matches[static_cast<size_t>(i)]);
    if (one.step()) out.documents.push_back(core_->documentJson(one, c, q.select));
    one.reset();
  }
  return out;
}

namespace {
struct Row {
  long long seq = 0;
  std::string id, created, updated;
  Json perms, data;
};
std::optional<Row> readRow(sql::Connection& conn, long long ckey, const std::string& id) {
  Statement st(conn.handle(),
               "SELECT seq, id, created, updated, perms, data FROM docs WHERE ckey = ? AND id = ?");
  st.bindAll({ckey, id});
  if (!st.step()) return std::nullopt;
  return Row{st.integer(0),
             st.text(1),
             st.text(2),
             st.text(3),
             parseOr(st.text(4), Json::array()),
             parseOr(st.text(5), Json::object())};
}
Json rowJson(const Row& r, const Collection& c) {
  Json out = r.data;
  out["$id"] = r.id;
  out["$createdAt"] = r.created;
  out["$updatedAt"] = r.updated;
  out["$permissions"] = r.perms;
  out["$databaseId"] = c.db;
  out["$collectionId"] = c.id;
  return out;
}
[[noreturn]] void documentMissing() {
  notFound("document_not_found", "Document with the requested ID could not be found.");
}
// The row to change: 404 when missing, 401 without the right to the action.
std::optional<Row> writableRow(sql::Connection& conn, const Collection& c, Grant g, const Who& w,
                               const std::string& id, const char* action) {
  auto r = readRow(conn, c.ckey, id);
  if (!r) documentMissing();
  if (g == Grant::PerDocument && !listed(stringList(r->perms), action, w)) unauthorized();
  return r;
}
}  // namespace

Json EmbeddedBackend::getDocument(const std::string& db, const std::string& coll,
                                  const std::string& id, const std::vector<std::string>& queries) {
  KV_WHO;
  Collection c = core_->collection(db, coll);
  Grant g = grant(w, c, "read");
  CompiledQuery q = compileQueries(queries);
  Statement st(conn.handle(),
               "SELECT d.id, d.created, d.updated, d.perms, d.data FROM docs d WHERE d.ckey = ? "
               "AND d.id = ?");
  st.bindAll({c.ckey, id});
  if (!st.step()) documentMissing();
  if (g == Grant::PerDocument && !listed(stringList(parseOr(st.text(3), Json::array())), "read", w))
    documentMissing();
  return core_->documentJson(st, c, q.select);
}

namespace {
void emitDocument(EmbeddedCore& core, const Collection& c, const std::string& id,
                  const std::string& action, const Json& doc) {
  core.addEvent("document", c.db, c.id, id, action, readers(c, stringList(doc["$permissions"])),
                doc);
}
}  // namespace

Json EmbeddedBackend::createDocument(const std::string& db, const std::string& coll,
                                     const std::string& documentId, const Json& data,
                                     const std::optional<std::vector<std::string>>& permissions) {
  Json clean = checkedData(data);
  std::string id = newId(documentId);
  KV_WHO;
  Collection c = core_->collection(db, coll);
  if (grant(w, c, "create") != Grant::Full) unauthorized();
  auto perms = checkedPermissions(w, permissions);
  sql::Transaction tx(conn);
  if (readRow(conn, c.ckey, id))
    throw BackendException(
        409, "document_already_exists",
        "Document with the requested ID already exists. Try again with a different ID or use "
        "ID.unique() to generate a unique ID.");
  std::string now = serverTimestamp();
  Statement st(
      conn.handle(),
      "INSERT INTO docs(ckey, id, created, updated, perms, data) VALUES (?, ?, ?, ?, ?, ?)");
  st.bindAll({c.ckey, id, now, now, Json(perms).dump(), clean.dump()}).run();
  Row r{conn.lastInsertId(), id, now, now, Json(perms), clean};
  core_->countDocuments(c.ckey, 1);
  core_->writeSearch(r.seq, clean, c.ckey);
  Json doc = rowJson(r, c);
  emitDocument(*core_, c, id, "create", doc);
  tx.commit();
  return doc;
}

namespace {
Json writeRow(EmbeddedCore& core, const Collection& c, Row& r, const std::string& action) {
  r.updated = serverTimestamp();
  Statement st(core.conn->handle(),
               "UPDATE docs SET updated = ?, perms = ?, data = ? WHERE seq = ?");
  st.bindAll({r.updated, r.perms.dump(), r.data.dump(), r.seq}).run();
  core.writeSearch(r.seq, r.data, c.ckey);
  Json doc = rowJson(r, c);
  emitDocument(core, c, r.id, action, doc);
  return doc;
}
}  // namespace

Json EmbeddedBackend::updateDocument(const std::string& db, const std::string& coll,
                                     const std::string& id, const Json& data,
                                     const std::optional<std::vector<std::string>>& permissions) {
  Json clean = checkedData(data);
  KV_WHO;
  Collection c = core_->collection(db, coll);
  Grant g = grant(w, c, "update");
  sql::Transaction tx(conn);
  auto r = writableRow(conn, c, g, w, id, "update");
  for (auto it = clean.begin(); it != clean.end(); ++it) r->data[it.key()] = it.value();
  if (permissions) r->perms = Json(checkedPermissions(w, permissions));
  Json doc = writeRow(*core_, c, *r, "update");
  tx.commit();
  return doc;
}

void EmbeddedBackend::deleteDocument(const std::string& db, const std::string& coll,
                                     const std::string& id) {
  KV_WHO;
  Collection c = core_->collection(db, coll);
  Grant g = grant(w, c, "delete");
  sql::Transaction tx(conn);
  auto r = writableRow(conn, c, g, w, id, "delete");
  Statement del(conn.handle(), "DELETE FROM docs WHERE seq = ?");
  del.bind(1, r->seq).run();
  core_->removeSearch(r->seq);
  core_->countDocuments(c.ckey, -1);
  emitDocument(*core_, c, id, "delete", rowJson(*r, c));
  tx.commit();
}

Json EmbeddedBackend::changeAttribute(const std::string& db, const std::string& coll,
                                      const std::string& id, const std::string& attribute,
                                      double delta, std::optional<double> bound) {
  checkAttributeName(attribute);
  if (isSystemAttribute(attribute))
    throw BackendException(400, "attribute_type_invalid",
                           "Attribute " + attribute + " is not numeric");
  KV_WHO;
  Collection c = core_->collection(db, coll);
  Grant g = grant(w, c, "update");
  sql::Transaction tx(conn);
  auto r = writableRow(conn, c, g, w, id, "update");
  Json& cur = r->data[attribute];
  if (!cur.is_null() && !cur.is_number())
    throw BackendException(400, "attribute_type_invalid",
                           "Attribute " + attribute + " is not numeric");
  double now = cur.is_null() ? 0 : cur.get<double>();
  double next = now + delta;
  if (bound && ((delta >= 0 && next > *bound) || (delta < 0 && next < *bound)))
    throw BackendException(400, "attribute_limit_exceeded",
                           "Attribute value exceeds the allowed limit");
  bool whole = (cur.is_null() || cur.is_number_integer()) &&
               delta == static_cast<double>(static_cast<long long>(delta));
  if (whole)
    cur = (cur.is_null() ? 0LL : cur.get<long long>()) + static_cast<long long>(delta);
  else
    cur = next;
  Json doc = writeRow(*core_, c, *r, "update");
  tx.commit();
  return doc;
}

Json EmbeddedBackend::incrementDocumentAttribute(const std::string& db, const std::string& coll,
                                                 const std::string& id,
                                                 const std::string& attribute, double value,
                                                 std::optional<double> max) {
  if (value <= 0) throw BackendException(400, "general_argument_invalid", "Value must be positive");
  return changeAttribute(db, coll, id, attribute, value, max);
}
Json EmbeddedBackend::decrementDocumentAttribute(const std::string& db, const std::string& coll,
                                                 const std::string& id,
                                                 const std::string& attribute, double value,
                                                 std::optional<double> min) {
  if (value <= 0) throw BackendException(400, "general_argument_invalid", "Value must be positive");
  return changeAttribute(db, coll, id, attribute, -value, min);
}

// ---- storage ----

namespace {
std::vector<std::string> bucketPerms(sql::Connection& conn, const std::string& bucket) {
  Statement st(conn.handle(), "SELECT perms FROM buckets WHERE id = ?");
  st.bind(1, bucket);
  if (!st.step())
    notFound("storage_bucket_not_found",
             "Storage bucket with the requested ID could not be found.");
  return stringList(parseOr(st.text(0), Json::array()));
}
[[noreturn]] void fileMissing() {
  notFound("storage_file_not_found", "The requested file could not be found.");
}
void emitFile(EmbeddedCore& core, const std::string& bucket, const std::string& id,
              const std::string& action, const Json& file,
              const std::vector<std::string>& bucketRoles) {
  std::vector<std::string> roles;
  for (const auto* list : {&bucketRoles})
    for (const auto& p : *list)
      if (p.rfind("read(", 0) == 0) roles.push_back(roleOf(p));
  for (const auto& p : stringList(file["$permissions"]))
    if (p.rfind("read(", 0) == 0) roles.push_back(roleOf(p));
  core.addEvent("file", bucket, "", id, action, roles, file);
}
}  // namespace

Json EmbeddedBackend::createFile(const std::string& bucket, const std::string& fileId,
                                 const std::string& fileName, const std::string& bytes,
                                 const std::optional<std::vector<std::string>>& permissions) {
  std::string id = newId(fileId);
  KV_WHO;
  auto bp = bucketPerms(conn, bucket);
  if (!w.elevated && !listed(bp, "create", w)) unauthorized();
  auto perms = checkedPermissions(w, permissions);
  sql::Transaction tx(conn);
  std::string now = serverTimestamp();
  Statement st(conn.handle(),
               "INSERT INTO files(bucket, id, name, size, perms, created, updated) VALUES (?, ?, "
               "?, ?, ?, ?, ?)");
  insertNew(
      st,
      {bucket, id, fileName, static_cast<long long>(bytes.size()), Json(perms).dump(), now, now},
      "storage_file_already_exists", "A storage file with the requested ID already exists.");
  // stored under its id only; the given name is kept as data
  QDir().mkpath(QString::fromStdString(core_->folder + "/files/" + bucket));
  QSaveFile f(QString::fromStdString(filePath(core_->folder, bucket, id)));
  if (!f.open(QIODevice::WriteOnly) ||
      f.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
          static_cast<qint64>(bytes.size()) ||
      !f.commit())
    throw BackendException(500, "storage_device_not_found",
                           "Datei konnte nicht gespeichert werden.");
  Json file =
      fileJson(bucket, id, fileName, static_cast<long long>(bytes.size()), Json(perms), now, now);
  emitFile(*core_, bucket, id, "create", file, bp);
  try {
    tx.commit();
  } catch (...) {
    QFile::remove(QString::fromStdString(filePath(core_->folder, bucket, id)));
    throw;
  }
  return file;
}

std::string EmbeddedBackend::getFileDownload(const std::string& bucket, const std::string& fileId) {
  std::string path;
  {
    KV_WHO;
    auto bp = bucketPerms(conn, bucket);
    Statement st(conn.handle(), "SELECT perms FROM files WHERE bucket = ? AND id = ?");
    st.bindAll({bucket, fileId});
    if (!st.step()) fileMissing();
    if (!w.elevated && !listed(bp, "read", w) &&
        !listed(stringList(parseOr(st.text(0), Json::array())), "read", w))
      fileMissing();
    path = filePath(core_->folder, bucket, fileId);
  }
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) fileMissing();
  QByteArray data = f.readAll();
  return std::string(data.constData(), static_cast<size_t>(data.size()));
}

void EmbeddedBackend::deleteFile(const std::string& bucket, const std::string& fileId) {
  KV_WHO;
  auto bp = bucketPerms(conn, bucket);
  sql::Transaction tx(conn);
  Statement st(conn.handle(),
               "SELECT name, size, perms, created, updated FROM files WHERE bucket = ? AND id = ?");
  st.bindAll({bucket, fileId});
  if (!st.step()) fileMissing();
  Json perms = parseOr(st.text(2), Json::array());
  if (!w.elevated && !listed(bp, "delete", w) && !listed(stringList(perms), "delete", w))
    unauthorized();
  Json file = fileJson(bucket, fileId, st.text(0), st.integer(1), perms, st.text(3), st.text(4));
  Statement del(conn.handle(), "DELETE FROM files WHERE bucket = ? AND id = ?");
  del.bindAll({bucket, fileId}).run();
  emitFile(*core_, bucket, fileId, "delete", file, bp);
  tx.commit();
  QFile::remove(QString::fromStdString(filePath(core_->folder, bucket, fileId)));
}

// ---- functions ----

namespace {
Json execution(const std::string& id, const std::string& functionId, const std::string& status,
               const std::string& response, const std::string& errors, double seconds) {
  std::string now = serverTimestamp();
  return Json{{"$id", id},
              {"$createdAt", now},
              {"$updatedAt", now},
              {"$permissions", Json::array()},
              {"functionId", functionId},
              {"trigger", "http"},
              {"status", status},
              {"requestMethod", "POST"},
              {"requestPath", "/"},
              {"responseStatusCode", status == "completed" ? 200 : (status == "failed" ? 500 : 0)},
              {"responseBody", response},
              {"logs", ""},
              {"errors", errors},
              {"duration", seconds}};
}
Json runFunction(const FunctionHandler& handler, const FunctionCall& call, const std::string& id,
                 const std::string& functionId) {
  auto start = std::chrono::steady_clock::now();
  std::string response, errors, status = "completed";
  try {
    response = handler(call);
  } catch (const std::exception& e) {
    status = "failed";
    errors = e.what();
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return execution(id, functionId, status, response, errors, secs);
}
}  // namespace

Json EmbeddedBackend::createExecution(const std::string& functionId, const std::string& body,
                                      bool async) {
  auto entry = FunctionRegistry::instance().find(functionId);
  if (!entry) notFound("function_not_found", "Function with the requested ID could not be found.");
  Caller who = caller();
  if (!elevated_ && !entry->guests && who.userId.empty()) unauthorized();
  FunctionCall call{who, body, elevated()};
  std::string id = uniqueId();
  if (!async) return runFunction(entry->handler, call, id, functionId);
  Json waiting = execution(id, functionId, "waiting", "", "", 0);
  {
    std::lock_guard lock(core_->execMutex);
    core_->executions[id] = waiting;
  }
  std::weak_ptr<EmbeddedCore> weak = core_;
  std::thread([weak, call, id, functionId, handler = entry->handler]() {
    auto set = [&](const Json& e) {
      if (auto core = weak.lock()) {
        std::lock_guard lock(core->execMutex);
        core->executions[id] = e;
      }
    };
    set(execution(id, functionId, "processing", "", "", 0));
    set(runFunction(handler, call, id, functionId));
  }).detach();
  return waiting;
}

Json EmbeddedBackend::getExecution(const std::string& functionId, const std::string& executionId) {
  std::lock_guard lock(core_->execMutex);
  auto it = core_->executions.find(executionId);
  if (it == core_->executions.end() || it->second.value("functionId", "") != functionId)
    notFound("execution_not_found", "Execution with the requested ID could not be found.");
  return it->second;
}

// ---- realtime ----

std::shared_ptr<Subscription> EmbeddedBackend::subscribe(const std::vector<std::string>& channels,
                                                         RealtimeCallback callback) {
  auto s = std::make_shared<EmbeddedSubscription>();
  s->channels = std::set<std::string>(channels.begin(), channels.end());
  s->callback = std::move(callback);
  s->view = weak_from_this();
  s->core = core_;
  std::lock_guard lock(core_->subsMutex);
  {
    std::lock_guard db(core_->mutex);
    Statement st(core_->conn->handle(), "SELECT coalesce(max(id), 0) FROM events");
    st.step();
    s->after = st.integer(0);
  }
  core_->subs.push_back(s);
  return s;
}

// ---- account ----

namespace {
constexpr long long kHour = 3600LL * 1000000;
constexpr long long kSessionLifetime = 365LL * 24 * kHour;

Json accountJson(Statement& st) {  // id, email, name, created, updated, password_update
  return Json{{"$id", st.text(0)},
              {"$createdAt", st.text(3)},
              {"$updatedAt", st.text(4)},
              {"name", st.text(2)},
              {"registration", st.text(3)},
              {"status", true},
              {"labels", Json::array()},
              {"passwordUpdate", st.text(5)},
              {"email", st.text(1)},
              {"phone", ""},
              {"emailVerification", false},
              {"phoneVerification", false},
              {"mfa", false},
              {"prefs", Json::object()},
              {"targets", Json::array()},
              {"accessedAt", st.text(4)}};
}
Json sessionJson(const std::string& id, const std::string& user, const std::string& created,
                 long long expire) {
  return Json{{"$id", id},
              {"$createdAt", created},
              {"$updatedAt", created},
              {"userId", user},
              {"expire", DateTime::fromMicrosecondsSinceEpoch(expire, true).toIso8601String()},
              {"provider", "email"},
              {"current", true},
              {"secret", ""}};
}
}  // namespace

Json EmbeddedBackend::createEmailPasswordSession(const std::string& email,
                                                 const std::string& password) {
  std::string mail = normalEmail(email);
  std::string hash, userId;
  {
    KV_WHO;
    if (!w.sessionId.empty())
      throw BackendException(401, "user_session_already_exists",
                             "Creation of a session is prohibited when a session is active.");
    Statement fails(conn.handle(),
                    "SELECT count(*) FROM login_failures WHERE email = ? AND at > ?");
    fails.bindAll({mail, static_cast<long long>(nowMicros()) - kHour});
    fails.step();
    if (fails.integer(0) >= 10)
      throw BackendException(429, "general_rate_limit_exceeded",
                             "Rate limit for the current endpoint has been exceeded. Please try "
                             "again after some time.");
    Statement st(conn.handle(), "SELECT id, hash FROM users WHERE email = ?");
    st.bind(1, mail);
    if (st.step()) {
      userId = st.text(0);
      hash = st.text(1);
    }
  }
  // Verifying takes a while; it runs outside the lock.
  bool ok = !hash.empty() &&
            crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
  std::lock_guard lock(core_->mutex);
  auto& conn = *core_->conn;
  if (!ok) {
    Statement add(conn.handle(), "INSERT INTO login_failures(email, at) VALUES (?, ?)");
    add.bindAll({mail, static_cast<long long>(nowMicros())}).run();
    throw BackendException(401, "user_invalid_credentials",
                           "Invalid credentials. Please check the email and password.");
  }
  std::string secret = hexRandom(32), id = uniqueId(), now = serverTimestamp();
  long long expire = static_cast<long long>(nowMicros()) + kSessionLifetime;
  sql::Transaction tx(conn);
  Statement clear(conn.handle(), "DELETE FROM login_failures WHERE email = ? OR at < ?");
  clear.bindAll({mail, static_cast<long long>(nowMicros()) - kHour}).run();
  Statement st(conn.handle(),
               "INSERT INTO sessions(id, user, secret, created, expire) VALUES (?, ?, ?, ?, ?)");
  st.bindAll({id, userId, secretHash(secret), now, expire}).run();
  Json session = sessionJson(id, userId, now, expire);
  core_->addEvent("session", userId, "", id, "create", {"user:" + userId}, session);
  tx.commit();
  setSecret(secret);
  return session;
}

Json EmbeddedBackend::getAccount() {
  KV_WHO;
  if (w.userId.empty())
    throw BackendException(401, "general_unauthorized_scope",
                           "User (role: guests) missing scope (account)");
  Statement st(conn.handle(),
               "SELECT id, email, name, created, updated, password_update FROM users WHERE id = ?");
  st.bind(1, w.userId);
  if (!st.step())
    throw BackendException(401, "user_not_found", "User with the requested ID could not be found.");
  return accountJson(st);
}

void EmbeddedBackend::deleteSession(const std::string& sessionId) {
  {
    KV_WHO;
    if (w.userId.empty())
      throw BackendException(401, "general_unauthorized_scope",
                             "User (role: guests) missing scope (account)");
    std::string id = sessionId == "current" ? w.sessionId : sessionId;
    Statement st(conn.handle(), "SELECT created, expire FROM sessions WHERE id = ? AND user = ?");
    st.bindAll({id, w.userId});
    if (!st.step())
      notFound("user_session_not_found", "The current user session could not be found.");
    Json session = sessionJson(id, w.userId, st.text(0), st.integer(1));
    session["current"] = id == w.sessionId;
    sql::Transaction tx(conn);
    Statement del(conn.handle(), "DELETE FROM sessions WHERE id = ?");
    del.bind(1, id).run();
    core_->addEvent("session", w.userId, "", id, "delete", {"user:" + w.userId}, session);
    tx.commit();
    if (id != w.sessionId) return;
  }
  setSecret("");
}

// ---- teams ----

namespace {
std::pair<long long, long long> limitOffset(const std::vector<std::string>& queries) {
  CompiledQuery q = compileQueries(queries);
  return {q.limit, q.offset};
}
}  // namespace

Json EmbeddedBackend::listTeams(const std::vector<std::string>& queries) {
  auto [limit, offset] = limitOffset(queries);
  KV_WHO;
  if (w.userId.empty())
    throw BackendException(401, "general_unauthorized_scope",
                           "User (role: guests) missing scope (teams.read)");
  Statement st(conn.handle(),
               "SELECT t.id, t.name, t.created, (SELECT count(*) FROM memberships x WHERE x.team = "
               "t.id) FROM teams t "
               "JOIN memberships m ON m.team = t.id WHERE m.user = ? ORDER BY t.rowid");
  st.bind(1, w.userId);
  Json teams = Json::array();
  long long total = 0;
  while (st.step()) {
    ++total;
    if (total <= offset || static_cast<long long>(teams.size()) >= limit) continue;
    teams.push_back(Json{{"$id", st.text(0)},
                         {"$createdAt", st.text(2)},
                         {"$updatedAt", st.text(2)},
                         {"name", st.text(1)},
                         {"total", st.integer(3)},
                         {"prefs", Json::object()}});
  }
  return Json{{"total", total}, {"teams", teams}};
}

Json EmbeddedBackend::listMemberships(const std::string& teamId,
                                      const std::vector<std::string>& queries) {
  auto [limit, offset] = limitOffset(queries);
  KV_WHO;
  if (!w.elevated && !w.has("team:" + teamId)) unauthorized();
  Statement st(
      conn.handle(),
      "SELECT m.id, m.created, m.user, u.name, u.email, t.id, t.name, m.roles FROM memberships m "
      "JOIN users u ON u.id = m.user JOIN teams t ON t.id = m.team WHERE m.team = ? ORDER BY "
      "m.rowid");
  st.bind(1, teamId);
  Json list = Json::array();
  long long total = 0;
  while (st.step()) {
    ++total;
    if (total <= offset || static_cast<long long>(list.size()) >= limit) continue;
    list.push_back(Json{{"$id", st.text(0)},
                        {"$createdAt", st.text(1)},
                        {"$updatedAt", st.text(1)},
                        {"userId", st.text(2)},
                        {"userName", st.text(3)},
                        {"userEmail", st.text(4)},
                        {"teamId", st.text(5)},
                        {"teamName", st.text(6)},
                        {"invited", st.text(1)},
                        {"joined", st.text(1)},
                        {"confirm", true},
                        {"mfa", false},
                        {"roles", parseOr(st.text(7), Json::array())}});
  }
  return Json{{"total", total}, {"memberships", list}};
}

}  // namespace korvanto::backend
