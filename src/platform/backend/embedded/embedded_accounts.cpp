#include <sodium.h>

#include <QString>
#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/date_time.h"
#include "platform/backend/embedded/embedded_backend.h"
#include "platform/backend/embedded/embedded_internal.h"
#include "platform/backend/embedded/query_compiler.h"
#include "platform/backend/embedded/sqlite_db.h"

// Accounts and teams: who a session stands for and what its roles allow, users and
// passwords, sessions, teams and memberships.

namespace korvanto::backend {

// ---- access ----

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

// ---- users and teams (server rights only) ----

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

Json EmbeddedBackend::userPrefs(const std::string& userId) {
  KV_WHO;
  if (!w.elevated) unauthorized();
  Statement st(
      conn.handle(),
      "SELECT p.prefs FROM users u LEFT JOIN user_prefs p ON p.user = u.id WHERE u.id = ?");
  st.bind(1, userId);
  if (!st.step()) notFound("user_not_found", "User with the requested ID could not be found.");
  return parseOr(st.text(0), Json::object());
}

void EmbeddedBackend::updateUserPrefs(const std::string& userId, const Json& prefs) {
  if (!prefs.is_object())
    throw BackendException(400, "general_argument_invalid", "Die Einstellungen sind kein Objekt.");
  KV_WHO;
  if (!w.elevated) unauthorized();
  Statement known(conn.handle(), "SELECT 1 FROM users WHERE id = ?");
  known.bind(1, userId);
  if (!known.step()) notFound("user_not_found", "User with the requested ID could not be found.");
  Statement st(conn.handle(),
               "INSERT INTO user_prefs(user, prefs) VALUES (?, ?) "
               "ON CONFLICT(user) DO UPDATE SET prefs = excluded.prefs");
  st.bindAll({userId, prefs.dump()}).run();
}

void EmbeddedBackend::deleteUser(const std::string& userId) {
  KV_WHO;
  if (!w.elevated) unauthorized();
  sql::Transaction tx(conn);
  Statement st(conn.handle(), "DELETE FROM users WHERE id = ?");
  st.bind(1, userId).run();
  if (conn.changes() == 0)
    notFound("user_not_found", "User with the requested ID could not be found.");
  // The teams hear that the account left them: their worker lists follow.
  Statement left(conn.handle(), "SELECT id, team FROM memberships WHERE user = ?");
  left.bind(1, userId);
  while (left.step())
    core_->addEvent("membership", left.text(1), "", left.text(0), "delete",
                    {"team:" + left.text(1)},
                    Json{{"$id", left.text(0)}, {"userId", userId}, {"teamId", left.text(1)}});
  for (const char* sqlText :
       {"DELETE FROM sessions WHERE user = ?", "DELETE FROM memberships WHERE user = ?",
        "DELETE FROM user_prefs WHERE user = ?"}) {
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
  const std::string fresh = uniqueId();
  st.bindAll({fresh, teamId, userId, Json(roles).dump(), serverTimestamp()}).run();
  Statement made(conn.handle(), "SELECT id FROM memberships WHERE team = ? AND user = ?");
  made.bindAll({teamId, userId});
  if (!made.step()) return;
  const std::string id = made.text(0);
  core_->addEvent("membership", teamId, "", id, id == fresh ? "create" : "update",
                  {"team:" + teamId},
                  Json{{"$id", id}, {"userId", userId}, {"teamId", teamId}, {"roles", roles}});
}

// ---- account ----

namespace {
constexpr long long kHour = 3600LL * 1000000;
constexpr long long kSessionLifetime = 365LL * 24 * kHour;
constexpr long long kFailureLimit = 10;  // per address and hour

// Made once per process with the parameters of real hashes; its password is never known.
const std::string& standInHash() {
  static const std::string hash = hashPassword(hexRandom(32));
  return hash;
}

// id, email, name, created, updated, password_update, prefs
Json accountJson(Statement& st) {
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
              {"prefs", parseOr(st.text(6), Json::object())},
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
    // Checking the limit and counting the attempt are one write transaction, so parallel
    // attempts (threads or processes) never get more guesses checked than the limit.
    // The attempt counts as failed until the password proves right.
    sql::Transaction tx(conn);
    Statement fails(conn.handle(),
                    "SELECT count(*) FROM login_failures WHERE email = ? AND at > ?");
    fails.bindAll({mail, static_cast<long long>(nowMicros()) - kHour});
    fails.step();
    if (fails.integer(0) >= kFailureLimit)
      throw BackendException(429, "general_rate_limit_exceeded",
                             "Rate limit for the current endpoint has been exceeded. Please try "
                             "again after some time.");
    Statement add(conn.handle(), "INSERT INTO login_failures(email, at) VALUES (?, ?)");
    add.bindAll({mail, static_cast<long long>(nowMicros())}).run();
    Statement st(conn.handle(), "SELECT id, hash FROM users WHERE email = ?");
    st.bind(1, mail);
    if (st.step()) {
      userId = st.text(0);
      hash = st.text(1);
    }
    tx.commit();
  }
  // Verifying takes a while; it runs outside the lock. An unknown address is verified
  // against a stand-in hash, so its answer takes as long as a wrong password.
  bool known = !hash.empty();
  bool ok = crypto_pwhash_str_verify(known ? hash.c_str() : standInHash().c_str(), password.data(),
                                     password.size()) == 0 &&
            known;
  std::lock_guard lock(core_->mutex);
  auto& conn = *core_->conn;
  if (!ok)
    throw BackendException(401, "user_invalid_credentials",
                           "Invalid credentials. Please check the email and password.");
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
  {
    std::lock_guard own(sessionMutex_);
    knownSession_ = id;
  }
  return session;
}

Json EmbeddedBackend::getAccount() {
  KV_WHO;
  if (w.userId.empty())
    throw BackendException(401, "general_unauthorized_scope",
                           "User (role: guests) missing scope (account)");
  Statement st(conn.handle(),
               "SELECT id, email, name, created, updated, password_update, "
               "(SELECT prefs FROM user_prefs WHERE user = users.id) FROM users WHERE id = ?");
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
