/*
 * Opens a folder as a database that several client views share, and holds the id, hash, JSON and
 * UTF-8 helpers. open() finds or builds one EmbeddedCore per absolute path; each EmbeddedBackend
 * counts itself on that core, and the last one to go stops its dispatcher and waits for it. Writes
 * report secret attributes to the core, which keeps their digests pending until SQLite's commit or
 * rollback hook settles them. coresMutex guards the map of cores and the view counts, the core's
 * mutex is held around session lookups and trials, and sessionMutex_ covers one view's secret.
 */
#include "platform/backend/embedded/embedded_backend.h"

#include <sodium.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <atomic>
#include <cstdio>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>

#include "core/clock.h"
#include "core/date_time.h"
#include "platform/backend/embedded/embedded_internal.h"

// The shared part of the embedded backend: the helpers every concern uses, opening a
// folder (its core with the schema and the dispatcher) and the client views over it.
// Documents, storage, accounts and teams, realtime and functions have files of their own.

namespace korvanto::backend {

namespace {
// Accepts 1 to 36 ASCII letters, digits, periods, hyphens and underscores, with a letter or digit
// first: "a.b" passes, "_a" and "" do not.
bool validId(const std::string& id) {
  if (id.empty() || id.size() > 36) return false;
  if (id[0] == '.' || id[0] == '-' || id[0] == '_') return false;
  for (char ch : id)
    if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
          ch == '.' || ch == '-' || ch == '_'))
      return false;
  return true;
}
}  // namespace

[[noreturn]] void unauthorized() {
  throw BackendException(401, "user_unauthorized",
                         "The current user is not authorized to perform the requested action.");
}
[[noreturn]] void notFound(const char* type, const std::string& message) {
  throw BackendException(404, type, message);
}

// The literal "unique()" asks for a generated id; anything else is checked and returned unchanged,
// or refused with a 400.
std::string newId(const std::string& requested) {
  if (requested == "unique()") return uniqueId();
  if (!validId(requested))
    throw BackendException(
        400, "general_argument_invalid",
        "Invalid id: Parameter must contain at most 36 chars. Valid chars are a-z, A-Z, 0-9, "
        "period, hyphen, and underscore. Can't start with a special char");
  return requested;
}

// Runs a prepared insert and gives a conflict (409) the caller's own type and message, so that a
// duplicate user and a duplicate document can be told apart. Other errors pass through untouched.
void insertNew(Statement& st, const std::vector<Value>& values, const char* type,
               const char* message) {
  try {
    st.bindAll(values).run();
  } catch (const BackendException& e) {
    if (e.code() != 409) throw;
    throw BackendException(409, type, message);
  }
}

// Empty and malformed text both give the fallback, so callers never see a parse error.
Json parseOr(const std::string& text, Json fallback) {
  try {
    return text.empty() ? fallback : Json::parse(text);
  } catch (const std::exception&) {
    return fallback;
  }
}

// Anything but an array gives an empty list, and elements that are not strings are dropped: ["a",
// 1, "b"] becomes a, b.
std::vector<std::string> stringList(const Json& j) {
  std::vector<std::string> out;
  if (j.is_array())
    for (const auto& v : j)
      if (v.is_string()) out.push_back(v);
  return out;
}

// The result has two digits per byte: hexRandom(4) is 8 characters long.
std::string hexRandom(size_t bytes) {
  std::string raw(bytes, '\0');
  randombytes_buf(raw.data(), raw.size());
  std::string out(bytes * 2, '\0');
  // sodium_bin2hex also writes a closing NUL, hence the size plus one; it lands on the string's
  // own terminator.
  sodium_bin2hex(out.data(), out.size() + 1, reinterpret_cast<const unsigned char*>(raw.data()),
                 raw.size());
  return out;
}
// An unkeyed 32-byte hash as 64 hex digits. The same input gives the same text every time, so
// digests can be compared for equality.
std::string secretHash(const std::string& secret) {
  unsigned char h[32];
  crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(secret.data()),
                     secret.size(), nullptr, 0);
  // 64 digits and the closing NUL.
  char hex[65];
  sodium_bin2hex(hex, sizeof hex, h, sizeof h);
  return hex;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool validUtf8(const std::string& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  // Each round reads one character: the lead byte gives the number n of bytes that follow and the
  // range allowed for the second one. For E2 82 AC n is 2, both followers lie in 80..BF and p
  // moves on by 3.
  while (p < end) {
    const unsigned char c = *p;
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    if (c < 0x80)
      n = 0;
    else if (c >= 0xC2 && c <= 0xDF)
      n = 1;
    else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
      // E0 9F BF would be U+07FF, which fits in two bytes, so the second byte starts at A0.
      if (c == 0xE0) lo = 0xA0;
      // ED A0 80 would be U+D800, the first surrogate.
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
      // F0 8F BF BF would be U+FFFF, which fits in three bytes.
      if (c == 0xF0) lo = 0x90;
      // F4 90 80 80 would be U+110000, one past the last code point.
      if (c == 0xF4) hi = 0x8F;
    } else {
      // A stray continuation byte (80..BF), C0 or C1 (which could only start overlong forms), or
      // F5 and above.
      return false;
    }
    // Must come before the loop, which reads up to p[n]. With E2 82 at the end of the text, 2
    // bytes are left and n is 2, so the character is cut off and the text refused.
    if (static_cast<std::size_t>(end - p) <= n) return n == 0;
    for (std::size_t i = 1; i <= n; ++i) {
      const unsigned char lower = i == 1 ? lo : 0x80, upper = i == 1 ? hi : 0xBF;
      if (p[i] < lower || p[i] > upper) return false;
    }
    p += n + 1;
  }
  return true;
}

// The one list of secret names, matched exactly and with case. Stripping secrets and tracking
// their changes both depend on it, so a new name added here takes effect in both.
bool isSecretAttribute(const std::string& name) {
  return name == "customSMTP" || name == "password" || name == "accessToken" ||
         name == "refreshToken";
}

// Works on a copy and looks at the top-level keys; a value that is not an object comes back as it
// is.
Json withoutSecrets(const Json& doc) {
  if (!doc.is_object()) return doc;
  Json out = doc;
  for (auto it = out.begin(); it != out.end();)
    it = isSecretAttribute(it.key()) ? out.erase(it) : std::next(it);
  return out;
}

// Tells whether a write changes the secrets of document seq, by comparing a digest of its secret
// attributes with the last committed one. A change goes to pendingDigests and sets secretChanged,
// on which afterCommit acts. Must run inside the writing transaction, before its commit.
void EmbeddedCore::noteSecrets(long long seq, const Json& data) {
  Json secrets = Json::object();
  for (auto it = data.begin(); it != data.end(); ++it)
    if (isSecretAttribute(it.key())) secrets[it.key()] = it.value();
  auto known = secretDigests.find(seq);
  // The usual case: the document has no secrets and none were ever noted. If a digest is known, an
  // empty set still has to be compared, since the secrets may just have been removed.
  if (secrets.empty() && known == secretDigests.end()) return;
  std::string digest = secretHash(secrets.dump());
  if (known != secretDigests.end() && known->second == digest) return;
  pendingDigests[seq] = digest;  // a document seen first in this process counts as changed
  secretChanged = true;
}

// The counterpart for a document that loses its secrets. It counts as holding some if a digest is
// known or if data has a secret attribute that is not null.
void EmbeddedCore::noteSecretsGone(long long seq, const Json& data) {
  bool held = secretDigests.count(seq) > 0;
  for (auto it = data.begin(); it != data.end() && !held; ++it)
    held = isSecretAttribute(it.key()) && !it.value().is_null();
  if (!held) return;
  // The digest of an empty object is also what noteSecrets computes for a document without
  // secrets, so the two agree later.
  pendingDigests[seq] = secretHash(Json::object().dump());
  secretChanged = true;
}

std::string uniqueId() {
  // 13 hex digits of microseconds keep ids in creation order; 7 random ones make them unique.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%013llx",
                static_cast<unsigned long long>(nowMicros()) & 0xFFFFFFFFFFFFFULL);
  // hexRandom works in whole bytes, so 4 bytes give 8 digits and one is cut off. The id has 13 + 7
  // = 20 characters and passes validId.
  return std::string(buf) + hexRandom(4).substr(0, 7);
}

// Every field is padded to a fixed width and the offset is constant, so comparing two stamps as
// text compares them as times, down to the millisecond.
std::string serverTimestamp() {
  auto d = DateTime::fromMicrosecondsSinceEpoch(nowMicros(), true);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d+00:00", d.year(), d.month(),
                d.day(), d.hour(), d.minute(), d.second(), d.millisecond());
  return buf;
}

// ---------------------------------------------------------------------------------
// The shared part per folder: the connection and the schema; the dispatcher is started
// here and runs in embedded_realtime.cpp.

namespace {
// After a commit that changed a secret the WAL is written back and emptied; otherwise
// the usual automatic checkpoint (which this hook replaces) runs.
int afterCommit(void* ctx, sqlite3* db, const char* name, int frames) {
  auto* core = static_cast<EmbeddedCore*>(ctx);
  if (core->secretChanged) {
    core->secretChanged = false;
    // Only now are the digests true of the stored data; taken over earlier, a rollback would leave
    // them describing secrets that were never written.
    for (auto& [seq, digest] : core->pendingDigests) core->secretDigests[seq] = digest;
    core->pendingDigests.clear();
    // The WAL can still hold older versions of pages, old secrets included; TRUNCATE copies its
    // content to the database and cuts the file to zero length.
    sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  } else if (frames >= 1000) {
    // PASSIVE does what it can without waiting for other readers or writers.
    sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  }
  return SQLITE_OK;
}
// Drops what the undone transaction had noted, so that the next commit does not take it for its
// own.
void afterRollback(void* ctx) {
  auto* core = static_cast<EmbeddedCore*>(ctx);
  core->secretChanged = false;
  core->pendingDigests.clear();
  core->textColumns.clear();
}

// Mode 0600.
constexpr auto kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// Mode 0700: without the execute bit the owner could not enter the folder.
constexpr auto kOwnerFolder = kOwnerFile | QFileDevice::ExeOwner;

// Only the owner may read the folder and what is in it, whatever the umask; files made
// by an earlier version get the same modes when the folder is opened.
void restrictModes(const QString& root) {
  QFile::setPermissions(root, kOwnerFolder);
  // The WAL and SHM files need not exist at this moment.
  for (const char* name : {"/backend.sqlite", "/backend.sqlite-wal", "/backend.sqlite-shm"})
    if (QFile::exists(root + name)) QFile::setPermissions(root + name, kOwnerFile);
  QDirIterator it(root + "/files", QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFileInfo entry(it.next());
    QFile::setPermissions(entry.filePath(), entry.isDir() ? kOwnerFolder : kOwnerFile);
  }
  if (QFile::exists(root + "/files")) QFile::setPermissions(root + "/files", kOwnerFolder);
}

void makeOwnerFile(const std::string& path) {
  QFile::setPermissions(QString::fromStdString(path), kOwnerFile);
}
}  // namespace

// Missing parent folders are created too, but only the last one has its mode set here.
void makeOwnerFolder(const std::string& path) {
  QString p = QString::fromStdString(path);
  QDir().mkpath(p);
  QFile::setPermissions(p, kOwnerFolder);
}

// The order matters: the folder is closed to others before the database is created in it, the
// hooks are in place before the first write, and the schema exists before the steps that use it.
// The dispatcher is not started here; see start().
EmbeddedCore::EmbeddedCore(std::string f, const SearchMigrationProgress& progress)
    : folder(std::move(f)) {
  makeOwnerFolder(folder);
  conn = std::make_unique<sql::Connection>(folder + "/backend.sqlite");
  makeOwnerFile(folder + "/backend.sqlite");  // the WAL and SHM files take its mode
  conn->exec("PRAGMA secure_delete=ON");      // freed space is zeroed: no old secret survives
  sqlite3_wal_hook(conn->handle(), afterCommit, this);
  sqlite3_rollback_hook(conn->handle(), afterRollback, this);
  createSchema();
  migrateSearch(progress);
  makeSearchTables();
  restrictModes(QString::fromStdString(folder));
  sweepFiles(*this);
  // max() over an empty table is NULL, so coalesce makes a new folder begin at 0.
  Statement st(conn->handle(), "SELECT coalesce(max(id), 0) FROM events");
  st.step();
  lastEvent = st.integer(0);
}

// The dispatcher keeps the core alive until the last client view is gone, so the core
// may end on the dispatcher's own thread (when a callback held the last view).
void EmbeddedCore::start() {
  // shared_from_this() needs a shared_ptr that already owns the core, so this cannot be done in
  // the constructor. The lambda is mutable so that it can give up its reference itself, which may
  // destroy the core right there.
  dispatcher = std::thread([self = shared_from_this()]() mutable {
    self->dispatchLoop();
    self.reset();
  });
}

EmbeddedCore::~EmbeddedCore() {
  // Set before the wake-up, so that a woken dispatcher finds it.
  stopping = true;
  stopTextReader();
  wake.notify_all();
  // Not joinable if the last view has already taken the thread over.
  if (dispatcher.joinable()) {
    if (dispatcher.get_id() == std::this_thread::get_id())
      dispatcher.detach();  // the thread ends right after this
    else
      dispatcher.join();
  }
}

// Runs on every open, so each statement must tolerate being repeated. IF NOT EXISTS leaves an
// existing table alone: a column changed here does not reach folders that already have the table.
// AUTOINCREMENT keeps a deleted document's seq from being reused, and the secret digests are keyed
// by seq. KVNOCASE is not built into SQLite, so the connection must know it before this runs.
void EmbeddedCore::createSchema() {
  conn->exec(R"SQL(
CREATE TABLE IF NOT EXISTS databases(id TEXT PRIMARY KEY, name TEXT NOT NULL, team TEXT NOT NULL DEFAULT '', created TEXT);
CREATE TABLE IF NOT EXISTS collections(ckey INTEGER PRIMARY KEY, db TEXT NOT NULL, id TEXT NOT NULL, name TEXT,
  perms TEXT NOT NULL DEFAULT '[]', documents INTEGER NOT NULL DEFAULT 0, UNIQUE(db, id));
CREATE TABLE IF NOT EXISTS coll_attrs(ckey INTEGER NOT NULL, pos INTEGER NOT NULL, spec TEXT NOT NULL,
  PRIMARY KEY(ckey, pos)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS settings(name TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS coll_arrays(ckey INTEGER, attr TEXT, PRIMARY KEY(ckey, attr)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS docs(seq INTEGER PRIMARY KEY AUTOINCREMENT, ckey INTEGER NOT NULL, id TEXT NOT NULL,
  created TEXT NOT NULL, updated TEXT NOT NULL, perms TEXT NOT NULL DEFAULT '[]', data TEXT NOT NULL, UNIQUE(ckey, id));
CREATE TABLE IF NOT EXISTS counted_attrs(ckey INTEGER NOT NULL, attr TEXT NOT NULL,
  PRIMARY KEY(ckey, attr)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS value_counts(ckey INTEGER NOT NULL, attr TEXT NOT NULL, value TEXT NOT NULL,
  n INTEGER NOT NULL, PRIMARY KEY(ckey, attr, value)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS counted_sets(ckey INTEGER NOT NULL, attrs TEXT NOT NULL,
  PRIMARY KEY(ckey, attrs)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS set_counts(ckey INTEGER NOT NULL, attrs TEXT NOT NULL, vals TEXT NOT NULL,
  n INTEGER NOT NULL, PRIMARY KEY(ckey, attrs, vals)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS rank_orders(id INTEGER PRIMARY KEY, ckey INTEGER NOT NULL, attr TEXT NOT NULL,
  filter TEXT NOT NULL, UNIQUE(ckey, attr, filter));
CREATE TABLE IF NOT EXISTS rank_blocks(id INTEGER PRIMARY KEY, rank_order INTEGER NOT NULL, lo COLLATE KVNOCASE);
CREATE INDEX IF NOT EXISTS rank_blocks_lo ON rank_blocks(rank_order, lo);
CREATE TABLE IF NOT EXISTS rank_counts(block INTEGER NOT NULL, value TEXT NOT NULL, n INTEGER NOT NULL,
  PRIMARY KEY(block, value)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS text_attrs(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
CREATE TABLE IF NOT EXISTS search_generation(id INTEGER PRIMARY KEY CHECK (id = 1), n INTEGER NOT NULL);
INSERT OR IGNORE INTO search_generation(id, n) VALUES (1, 0);
CREATE TABLE IF NOT EXISTS search_changes(gen INTEGER PRIMARY KEY, seq INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS search_short_attrs(ckey INTEGER NOT NULL, attr INTEGER NOT NULL,
  PRIMARY KEY(ckey, attr)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS buckets(id TEXT PRIMARY KEY, name TEXT, perms TEXT NOT NULL DEFAULT '[]');
CREATE TABLE IF NOT EXISTS files(bucket TEXT, id TEXT, name TEXT, size INTEGER, perms TEXT, created TEXT, updated TEXT,
  PRIMARY KEY(bucket, id));
CREATE TABLE IF NOT EXISTS users(id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE, name TEXT, hash TEXT NOT NULL,
  created TEXT, updated TEXT, password_update TEXT);
CREATE TABLE IF NOT EXISTS user_prefs(user TEXT PRIMARY KEY, prefs TEXT NOT NULL);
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

// ---------------------------------------------------------------------------------
// Client views

namespace {
// Guards the map below, the view count of each core and the handing over of its dispatcher thread.
std::mutex coresMutex;
// Weak, so the map does not keep a database open; an expired entry is replaced by the next open()
// of that folder.
std::map<std::string, std::weak_ptr<EmbeddedCore>> cores;
SearchMigrationProgress searchMigrationProgress;  // guarded by coresMutex

// An empty secret means signed out and removes the file.
void writeSecretFile(const std::string& folder, const std::string& secret) {
  QString path = QString::fromStdString(folder + "/session");
  if (secret.empty()) {
    QFile::remove(path);
    return;
  }
  // Writes to a temporary file that replaces the old one on commit, so a reader never finds half a
  // secret. The mode is set before the secret is written.
  QSaveFile f(path);
  if (f.open(QIODevice::WriteOnly)) {
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(secret.data(), static_cast<qint64>(secret.size()));
    f.commit();
  }
}
}  // namespace

// Views are made and dropped under coresMutex so that open() never takes a core whose
// dispatcher is ending.
EmbeddedBackend::EmbeddedBackend(std::shared_ptr<EmbeddedCore> core, Options options, bool elevated)
    : core_(std::move(core)), options_(options), elevated_(elevated) {
  // The callers, open() and elevated(), hold coresMutex.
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
    // Taken out under the lock but joined after it: a callback on the dispatcher may itself be
    // waiting for coresMutex to open or drop a view. Once the join is done the thread has released
    // its reference, and core_ can close the database.
    dispatcher = std::move(core_->dispatcher);
  }
  core_->stopTextReader();
  if (!dispatcher.joinable()) return;
  if (dispatcher.get_id() == std::this_thread::get_id())
    dispatcher.detach();  // dropped inside a realtime callback: the thread ends right after
  else
    dispatcher.join();
}

std::shared_ptr<EmbeddedBackend> EmbeddedBackend::open(const std::string& folder, Options options) {
  if (sodium_init() < 0)
    throw BackendException(500, "general_unknown", "libsodium konnte nicht starten");
  // The absolute path makes "data" and "./data" share one core.
  std::string key = QDir(QString::fromStdString(folder)).absolutePath().toStdString();
  std::shared_ptr<EmbeddedBackend> view;
  {
    // Held while a core is built, so two threads cannot build one for the same folder. Code
    // reached from the core's constructor must therefore not call open(), elevated() or
    // setSearchMigrationProgress(): the mutex is not recursive.
    std::lock_guard lock(coresMutex);
    auto core = cores[key].lock();
    // A core can still be alive while its last view waits for the dispatcher; it is ending and
    // must not be handed out.
    if (!core || core->stopping) {
      core = std::make_shared<EmbeddedCore>(key, searchMigrationProgress);
      core->start();
      core->readNotedTextColumnsAhead();
      cores[key] = core;
    }
    view = std::shared_ptr<EmbeddedBackend>(new EmbeddedBackend(core, options, false));
  }
  if (options.persistSession) {
    QFile f(QString::fromStdString(key + "/session"));
    // No sessionMutex_ needed: no other thread knows this view yet.
    if (f.open(QIODevice::ReadOnly)) view->secret_ = f.readAll().trimmed().toStdString();
    if (!view->secret_.empty()) {
      std::lock_guard lock(view->core_->mutex);
      view->whoAmI();  // the session found in the folder is the one this client stands for
    }
  }
  return view;
}

namespace {
// 128 MiB, for the whole process; atomic because it is read and set without a lock.
std::atomic<std::size_t> shortWordBytes{128u << 20};
}  // namespace

void EmbeddedBackend::setShortWordMemory(std::size_t bytes) {
  shortWordBytes = bytes;
}
std::size_t EmbeddedBackend::shortWordMemory() {
  return shortWordBytes;
}

// Is passed to cores built after this call; those already open are unaffected.
void EmbeddedBackend::setSearchMigrationProgress(SearchMigrationProgress progress) {
  std::lock_guard lock(coresMutex);
  searchMigrationProgress = std::move(progress);
}

// Shares the core but not the session: the new view does not take over this one's secret. It
// counts as a view, so it keeps the database open on its own.
std::shared_ptr<EmbeddedBackend> EmbeddedBackend::elevated() const {
  std::lock_guard lock(coresMutex);
  return std::shared_ptr<EmbeddedBackend>(new EmbeddedBackend(core_, Options{false}, true));
}

std::string EmbeddedBackend::sessionSecret() const {
  std::lock_guard lock(sessionMutex_);
  return secret_;
}
// The session id last found by whoAmI() for the current secret. It is empty after setSecret()
// until a lookup succeeds, and stays when a later lookup finds no session.
std::string EmbeddedBackend::ownSession() const {
  std::lock_guard lock(sessionMutex_);
  return knownSession_;
}
// Looks the session up with a copy of the secret, so sessionMutex_ is not held during the database
// work. Callers here hold the core's mutex.
Who EmbeddedBackend::whoAmI() const {
  const std::string secret = sessionSecret();
  Who w = core_->whoFor(secret, elevated_);
  if (!w.sessionId.empty()) {
    std::lock_guard lock(sessionMutex_);
    // Another thread may have called setSecret() during the lookup; the id found would then belong
    // to the old secret.
    if (secret_ == secret) knownSession_ = w.sessionId;
  }
  return w;
}
void EmbeddedBackend::setSecret(const std::string& secret) {
  {
    std::lock_guard lock(sessionMutex_);
    secret_ = secret;
    // The remembered id belonged to the previous secret.
    knownSession_.clear();
  }
  if (options_.persistSession) writeSecretFile(core_->folder, secret);
}

// Runs work inside a transaction that is never committed here, then drops what the core had noted
// along the way, whether work returns or throws.
void EmbeddedBackend::trial(const std::function<void()>& work) {
  std::lock_guard lock(core_->mutex);
  try {
    // Lives in the try block so that it has ended before forgetUncommitted() runs, on both paths.
    sql::Transaction tx(*core_->conn);
    work();
  } catch (...) {
    core_->forgetUncommitted();
    throw;
  }
  core_->forgetUncommitted();
}

// Who the current secret stands for, read under the core's mutex and reduced to user id, email and
// teams.
Caller EmbeddedBackend::caller() {
  std::lock_guard lock(core_->mutex);
  Who w = whoAmI();
  return Caller{w.userId, w.email, w.teams};
}

}  // namespace korvanto::backend
