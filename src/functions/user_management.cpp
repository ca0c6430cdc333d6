/*
 * Lists, creates, edits and deletes the accounts of a shop's workers, one action for each JSON
 * request. answerUserManagement checks the kinds of the fields, has shopOf read the caller's shop
 * with its members, and picks the action. The actions decide on rights and targets from that one
 * snapshot and reach accounts and teams through the AccountServer interface, which
 * EmbeddedAccountServer fulfils for the embedded backend. A Refusal thrown anywhere on the way
 * becomes the reply's error. In each action the checks come before the first write.
 */
#include "functions/user_management.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "core/logger.h"
#include "functions/shop_data_service.h"
#include "packages/repository_frame/repository_frame.h"
#include "packages/user_repository/entities/account_name.h"
#include "platform/backend/embedded/embedded_backend.h"

namespace korvanto {

namespace {

namespace Query = backend::Query;

// A refusal that goes back to the program as the reply's "error".
struct Refusal {
  // A German sentence for the user, put into the reply unchanged.
  std::string text;
};

// One membership of the shop's team. Name and address come from the membership entry; the separate
// name parts are in the account's preferences and are read when needed.
struct Member {
  std::string userId;
  std::string name;
  std::string email;
  // When the membership changed, not the account.
  std::string updatedAt;
  std::vector<std::string> roles;
  bool admin() const { return std::find(roles.begin(), roles.end(), "admin") != roles.end(); }
};

// The caller's shop as the server sees it: its store, team, database and members.
struct Shop {
  std::string storeId;
  std::string teamId;
  std::string databaseId;
  std::vector<Member> members;
  // The pointer leads into members, so it is valid only while the Shop lives and its list is
  // unchanged; null means the user is no member.
  const Member* find(const std::string& userId) const {
    for (const auto& m : members)
      if (m.userId == userId) return &m;
    return nullptr;
  }
  // editUser needs this count to keep the last administrator from losing the role.
  long long admins() const {
    return std::count_if(members.begin(), members.end(), [](const Member& m) { return m.admin(); });
  }
};

Shop shopOf(AccountServer& server, const backend::Caller& caller) {
  // Both are needed: the user id to find the caller among the members, the teams to find the
  // store.
  if (caller.userId.empty() || caller.teamIds.empty())
    throw Refusal{"Keine Berechtigung: nicht angemeldet."};
  Json teams = Json::array();
  for (const auto& t : caller.teamIds) teams.push_back(t);
  // One query covers all the caller's teams, and the first store it returns is the shop for the
  // whole request.
  auto stores = server.client().listDocuments(ids::globalDatabase, ids::stores,
                                              {Query::limit(1), Query::equal("teamID", teams)});
  if (stores.documents.empty()) throw Refusal{"Zum angemeldeten Konto gibt es keinen Shop."};
  const Json& store = stores.documents.front();
  if (!provisionedStore(server.client(), store))
    throw Refusal{"Keine Berechtigung: der Shop dieses Kontos ist nicht eindeutig."};
  Shop shop{store.at("$id"), store.at("teamID"), store.at("storeSpecificDatabase"), {}};
  // The limit is given explicitly because the checks on members and administrators rely on the
  // whole team being in the snapshot.
  Json memberships = server.client().listMemberships(shop.teamId, {Query::limit(5000)});
  for (const auto& m : memberships.at("memberships")) {
    // Only userId must be there; without it at() throws and the request ends as invalid. Missing
    // texts become empty.
    Member member{m.at("userId"),
                  m.value("userName", ""),
                  m.value("userEmail", ""),
                  m.value("$updatedAt", ""),
                  {}};
    for (const auto& r : m.value("roles", Json::array()))
      member.roles.push_back(r.get<std::string>());
    shop.members.push_back(std::move(member));
  }
  return shop;
}

// Worker document as the program reads it, with the name's parts as they were typed.
Json workerDocument(const Member& m, const AccountName& name, const Shop& shop) {
  return Json{{"firstName", name.first},
              {"lastName", name.last},
              {"email", m.email},
              {"storeID", shop.storeId},
              {"admin", m.admin()},
              {"$id", m.userId},
              {"$updatedAt", m.updatedAt}};
}

// A missing field, a null and another type all give "". After checkFields the last cannot occur,
// so an empty text means the field was absent, null or empty.
std::string text(const Json& body, const char* key) {
  auto it = body.find(key);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Only a boolean true counts as set.
bool flag(const Json& body, const char* key) {
  auto it = body.find(key);
  return it != body.end() && it->is_boolean() && it->get<bool>();
}

// Every field is checked for its kind before anything is read or changed, so a mistyped body
// is refused as a whole instead of being half understood. A null counts as missing.
void checkKinds(const Json& body, const std::string& prefix,
                std::initializer_list<const char*> flags,
                std::initializer_list<const char*> texts) {
  // The prefix names the place in the message: "admin": "yes" is refused as „admin“, the same
  // inside base as „base.admin“.
  for (const char* key : flags) {
    auto it = body.find(key);
    if (it != body.end() && !it->is_null() && !it->is_boolean())
      throw Refusal{"Ungültige Anfrage: „" + prefix + key + "“ muss wahr oder falsch sein."};
  }
  for (const char* key : texts) {
    auto it = body.find(key);
    if (it != body.end() && !it->is_null() && !it->is_string())
      throw Refusal{"Ungültige Anfrage: „" + prefix + key + "“ muss ein Text sein."};
  }
}

void checkFields(const Json& body) {
  checkKinds(body, "", {"listUsers", "createUser", "editUser", "admin"},
             {"email", "password", "firstName", "lastName", "branchID", "workerID", "userID"});
  auto base = body.find("base");
  // base is optional; without it editUser writes the request as it stands.
  if (base == body.end() || base->is_null()) return;
  if (!base->is_object()) throw Refusal{"Ungültige Anfrage: „base“ muss ein Objekt sein."};
  checkKinds(*base, "base.", {"admin"}, {"email", "firstName", "lastName", "branchID"});
}

// The state a request asks for. An empty branchId means no branch, an empty password in an edit
// means the old one stays.
struct Account {
  std::string email, password;
  AccountName name;
  std::string branchId;
  bool admin = false;
};

// Reads and checks the fields for both creating and editing; only creating insists on a password.
Account accountOf(const Json& body, bool passwordRequired) {
  Account a{text(body, "email"), text(body, "password"),
            AccountName{text(body, "firstName"), text(body, "lastName")}, text(body, "branchID"),
            flag(body, "admin")};
  auto at = a.email.find('@');
  if (at == std::string::npos || at == 0 || a.email.find('.', at) == std::string::npos ||
      a.email.find(' ') != std::string::npos)
    throw Refusal{"Bitte eine gültige E-Mail-Adresse angeben."};
  // Only the first name is required; the last name may stay empty.
  if (a.name.first.empty()) throw Refusal{"Bitte einen Vornamen angeben."};
  // In an edit an empty password passes and one of five letters is refused, so a short one is not
  // silently ignored.
  if ((passwordRequired || !a.password.empty()) && a.password.size() < 8)
    throw Refusal{"Das Passwort muss mindestens 8 Zeichen lang sein."};
  return a;
}

// Works on its own copy and leaves the other roles in their order: {"owner", "admin"} without
// admin gives {"owner"}. Removing first keeps "admin" from being listed twice.
std::vector<std::string> withAdmin(std::vector<std::string> roles, bool admin) {
  std::erase(roles, "admin");
  if (admin) roles.push_back("admin");
  return roles;
}

// The user's place in the branches: removed everywhere, then listed in branchId (if any).
void placeInBranch(AccountServer& server, const Shop& shop, const std::string& userId,
                   const std::string& branchId) {
  auto holding = server.client().listDocuments(
      shop.databaseId, ids::branches,
      {Query::limit(5000), Query::contains("connectedWorkers", userId)});
  for (const auto& b : holding.documents) {
    // The chosen branch is left out here, so a worker who is already in it keeps the place in its
    // list.
    if (b.at("$id") == branchId) continue;
    auto workers = b.value("connectedWorkers", Json::array());
    // Rebuilt without the user, which also drops a repeated entry.
    Json kept = Json::array();
    for (const auto& w : workers)
      if (w != userId) kept.push_back(w);
    server.client().updateDocument(shop.databaseId, ids::branches, b.at("$id"),
                                   Json{{"connectedWorkers", kept}}, std::nullopt);
  }
  // With an empty id the work ends after the removal; deleteUser uses exactly that.
  if (branchId.empty()) return;
  Json branch = server.client().getDocument(shop.databaseId, ids::branches, branchId, {});
  Json workers = branch.value("connectedWorkers", Json());
  // A branch that has no list yet, or null in its place, starts with an empty one.
  if (!workers.is_array()) workers = Json::array();
  // Already listed: nothing is written, so the branch does not count as changed.
  if (std::find(workers.begin(), workers.end(), userId) != workers.end()) return;
  workers.push_back(userId);
  server.client().updateDocument(shop.databaseId, ids::branches, branchId,
                                 Json{{"connectedWorkers", workers}}, std::nullopt);
}

// Called before accounts are written, so an unknown branch is refused while everything is still as
// it was. Only a 404 means unknown; other errors travel on.
void checkBranch(AccountServer& server, const Shop& shop, const std::string& branchId) {
  if (branchId.empty()) return;
  try {
    server.client().getDocument(shop.databaseId, ids::branches, branchId, {});
  } catch (const backend::BackendException& e) {
    if (e.code() == 404) throw Refusal{"Die gewählte Filiale gibt es nicht."};
    throw;
  }
}

void requireAdmin(const Member& caller) {
  if (!caller.admin())
    throw Refusal{"Keine Berechtigung: nur Administratoren dürfen Mitarbeiter verwalten."};
}

// Finds the worker among the shop's own members only, which keeps an administrator from reaching
// the accounts of another shop by their id. The reference points into shop.
const Member& target(const Shop& shop, const std::string& userId) {
  const Member* m = shop.find(userId);
  if (!m) throw Refusal{"Der Mitarbeiter gehört nicht zu diesem Shop."};
  return *m;
}

// The name's parts beside the account's name, everything else in its preferences kept.
void keepNameParts(AccountServer& server, const std::string& userId, const AccountName& name) {
  // Reads the preferences, puts the name parts in and writes the result back, since updating with
  // the parts alone would not carry the other entries along.
  server.updateUserPrefs(userId, name.into(server.userPrefs(userId)));
}

// Open to every member, as no administrator role is asked for. The preferences are read once for
// each member.
Json listUsers(AccountServer& server, const Shop& shop) {
  Json workers = Json::array();
  for (const auto& m : shop.members) {
    const AccountName name = AccountName::of(m.name, server.userPrefs(m.userId));
    // Each worker is added as JSON text, so the reply holds a list of strings and not of objects.
    workers.push_back(json::encodeText(workerDocument(m, name, shop)));
  }
  return Json{{"error", nullptr}, {"workers", workers}};
}

Json createUser(AccountServer& server, const Shop& shop, const Member& caller, const Json& body) {
  requireAdmin(caller);
  Account a = accountOf(body, true);
  checkBranch(server, shop, a.branchId);
  // Asks the whole server, not just this shop: an address can belong to one account only.
  if (server.findUserByEmail(a.email))
    throw Refusal{"Ein Konto mit dieser E-Mail-Adresse besteht bereits."};
  // Stands before the try because there is nothing to take back until an id exists.
  std::string id = server.createUser(a.email, a.password, a.name.full());
  // From here on the account exists. If the name parts, the membership or the branch fail, it is
  // deleted again and the error goes on to the caller, so the address is free for another attempt.
  try {
    keepNameParts(server, id, a.name);
    server.setMembership(shop.teamId, id, withAdmin({}, a.admin));
    placeInBranch(server, shop, id, a.branchId);
  } catch (...) {
    server.deleteUser(id);  // no account without its team
    throw;
  }
  return Json{{"error", nullptr}, {"$id", id}};
}

// The worker's fields an editor shows, by the keys of the request.
constexpr const char* kAccountKeys[] = {"email", "firstName", "lastName", "admin", "branchID"};

// Missing fields become "" or false, so the result has all five keys and can be compared key by
// key with storedFields.
Json accountFields(const Json& body) {
  return Json{{"email", text(body, "email")},
              {"firstName", text(body, "firstName")},
              {"lastName", text(body, "lastName")},
              {"admin", flag(body, "admin")},
              {"branchID", text(body, "branchID")}};
}

// The first branch that lists the user; none: "".
std::string branchOf(AccountServer& server, const Shop& shop, const std::string& userId) {
  // One branch is enough, since placeInBranch takes a worker out of the others.
  auto holding =
      server.client().listDocuments(shop.databaseId, ids::branches,
                                    {Query::limit(1), Query::contains("connectedWorkers", userId)});
  return holding.documents.empty() ? std::string()
                                   : holding.documents.front().at("$id").get<std::string>();
}

// The same five keys as accountFields, filled from the server's present state: the third side of
// the comparison in editUser.
Json storedFields(AccountServer& server, const Shop& shop, const Member& worker) {
  const AccountName name = AccountName::of(worker.name, server.userPrefs(worker.userId));
  return Json{{"email", worker.email},
              {"firstName", name.first},
              {"lastName", name.last},
              {"admin", worker.admin()},
              {"branchID", branchOf(server, shop, worker.userId)}};
}

// Addresses are stored in small letters: "Max@" typed and "max@" stored are the same.
bool sameValue(const std::string& key, const Json& a, const Json& b) {
  // Only addresses ignore case; for names, "max" and "Max" are different values and count as a
  // change.
  if (key != "email" || !a.is_string() || !b.is_string()) return a == b;
  auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
  };
  return lower(a.get<std::string>()) == lower(b.get<std::string>());
}

Json editUser(AccountServer& server, const Shop& shop, const Member& caller, const Json& body) {
  // Fails for a worker outside the shop, before any right is looked at.
  const Member& worker = target(shop, text(body, "workerID"));
  // Everybody may edit their own account; that of another needs an administrator.
  if (worker.userId != caller.userId) requireAdmin(caller);
  // Checks what was typed, before it is merged with the stored values; the password is taken from
  // here in either case.
  Account a = accountOf(body, false);
  const Json typed = accountFields(body);
  Json fields = typed;
  if (auto base = body.find("base"); base != body.end() && base->is_object()) {
    // Only what the editor changed since it opened the worker is written; a field changed
    // here and at another place to another value refuses the whole edit.
    const Json opened = accountFields(*base);
    const Json stored = storedFields(server, shop, worker);
    // Starts from what is stored, so a field the editor left alone keeps a value that somebody
    // else has saved meanwhile.
    fields = stored;
    Json conflicts = Json::array();
    // Every key in the list must be present in accountFields and storedFields: reading a missing
    // key of a constant Json is undefined.
    for (const char* key : kAccountKeys) {
      if (sameValue(key, opened[key], typed[key])) continue;
      // Opened with the last name "Alt" and typed as "Neu": if "Alt" or "Neu" is stored, the edit
      // goes on; if "Anders" is stored, the field is a conflict.
      if (!sameValue(key, stored[key], opened[key]) && !sameValue(key, stored[key], typed[key]))
        conflicts.push_back(key);
      fields[key] = typed[key];
    }
    // Returned and not thrown as a Refusal, because the reply also carries the fields in conflict
    // and the stored values. Nothing has been written yet.
    if (!conflicts.empty())
      return Json{{"error",
                   "Der Mitarbeiter wurde inzwischen an anderer Stelle geändert und deshalb "
                   "nicht gespeichert."},
                  {"conflicts", conflicts},
                  {"current", stored}};
    auto field = [&](const char* key) { return fields[key].get<std::string>(); };
    // From here on the checks and writes use the merged values. The password takes no part in the
    // comparison, as the stored one is not among the fields.
    a = Account{field("email"), a.password, AccountName{field("firstName"), field("lastName")},
                field("branchID"), fields["admin"].get<bool>()};
  }
  // Bites when a worker edits their own account: without it they could give themselves the admin
  // role.
  if (a.admin && !worker.admin()) requireAdmin(caller);
  // With two administrators one may give up the role; with one the edit is refused. Nobody could
  // manage the workers otherwise.
  if (!a.admin && worker.admin() && shop.admins() <= 1)
    throw Refusal{"Der Shop braucht mindestens einen Administrator."};
  checkBranch(server, shop, a.branchId);
  // Finding the worker's own account is fine, as happens whenever the address stays the same.
  if (auto other = server.findUserByEmail(a.email); other && *other != worker.userId)
    throw Refusal{"Ein Konto mit dieser E-Mail-Adresse besteht bereits."};
  // Everything above only reads and checks; from here on the account changes.
  server.updateUser(worker.userId, a.email, a.name.full());
  keepNameParts(server, worker.userId, a.name);
  if (!a.password.empty()) server.updatePassword(worker.userId, a.password);
  // Set even when the roles stay: the membership's change tells the team's open
  // screens that a worker changed.
  server.setMembership(shop.teamId, worker.userId, withAdmin(worker.roles, a.admin));
  placeInBranch(server, shop, worker.userId, a.branchId);
  // account holds the merged fields when a base was sent, so the program also learns of values
  // that were changed elsewhere.
  return Json{{"error", nullptr}, {"$id", worker.userId}, {"account", fields}};
}

Json deleteUser(AccountServer& server, const Shop& shop, const Member& caller, const Json& body) {
  requireAdmin(caller);
  const Member& worker = target(shop, text(body, "userID"));
  // Since the caller must be an administrator and cannot delete themselves, the shop keeps at
  // least one without a count as in editUser.
  if (worker.userId == caller.userId) throw Refusal{"Das eigene Konto kann nicht gelöscht werden."};
  // The branches come first: if this fails, the account is still there and the deletion can be
  // repeated.
  placeInBranch(server, shop, worker.userId, "");
  server.deleteUser(worker.userId);
  return Json{{"error", nullptr}};
}

// The embedded backend's accounts and teams.
class EmbeddedAccountServer : public AccountServer {
 public:
  explicit EmbeddedAccountServer(std::shared_ptr<backend::EmbeddedBackend> server)
      : server_(std::move(server)) {}
  // The reference is good as long as this object lives, since it shares ownership of the backend.
  backend::BackendClient& client() override { return *server_; }
  std::optional<std::string> findUserByEmail(const std::string& email) override {
    return server_->findUserByEmail(email);
  }
  std::string createUser(const std::string& email, const std::string& password,
                         const std::string& name) override {
    return server_->createUser(email, password, name);
  }
  void updateUser(const std::string& userId, const std::string& email,
                  const std::string& name) override {
    server_->updateUser(userId, email, name);
  }
  void updatePassword(const std::string& userId, const std::string& password) override {
    server_->updatePassword(userId, password);
  }
  Json userPrefs(const std::string& userId) override { return server_->userPrefs(userId); }
  void updateUserPrefs(const std::string& userId, const Json& prefs) override {
    server_->updateUserPrefs(userId, prefs);
  }
  void deleteUser(const std::string& userId) override { server_->deleteUser(userId); }
  void setMembership(const std::string& teamId, const std::string& userId,
                     const std::vector<std::string>& roles) override {
    // editUser calls this for existing members too and counts on the given roles taking the place
    // of the old ones.
    server_->addMembership(teamId, userId, roles);
  }

 private:
  std::shared_ptr<backend::EmbeddedBackend> server_;
};

std::string handle(const backend::FunctionCall& call) {
  // The cast gives null for any other kind of backend; the request is then answered with an error
  // instead of failing.
  auto server = std::dynamic_pointer_cast<backend::EmbeddedBackend>(call.server);
  if (!server) return Json{{"error", "Die Benutzerverwaltung ist hier nicht verfügbar."}}.dump();
  EmbeddedAccountServer accounts(server);
  return answerUserManagement(call, accounts);
}

}  // namespace

std::string answerUserManagement(const backend::FunctionCall& call, AccountServer& server) {
  try {
    // Broken JSON gives a discarded value here instead of an exception and is refused as no
    // object.
    Json body = Json::parse(call.body, nullptr, false);
    if (!body.is_object()) throw Refusal{"Ungültige Anfrage."};
    checkFields(body);
    // Team, database and store come from the caller, never from the request.
    Shop shop = shopOf(server, call.caller);
    // Points into shop, which therefore has to outlive the action. The roles used for the rights
    // come from this membership entry, not from the request.
    const Member* caller = shop.find(call.caller.userId);
    if (!caller) throw Refusal{"Keine Berechtigung: kein Mitglied des Shops."};
    Json reply;
    // The first flag set decides. A deletion has no flag of its own and is known by its userID, so
    // it is tried last: a request with both listUsers and userID lists the workers and deletes
    // nobody.
    if (flag(body, "listUsers"))
      reply = listUsers(server, shop);
    else if (flag(body, "createUser"))
      reply = createUser(server, shop, *caller, body);
    else if (flag(body, "editUser"))
      reply = editUser(server, shop, *caller, body);
    else if (body.contains("userID"))
      reply = deleteUser(server, shop, *caller, body);
    else
      throw Refusal{"Ungültige Anfrage."};
    return reply.dump();
  } catch (const Refusal& r) {
    return Json{{"error", r.text}}.dump();
  } catch (const Json::exception& e) {
    // a last guard: a reply is always given, never an empty one
    logger().e("Benutzerverwaltung: ", e);
    return Json{{"error", "Ungültige Anfrage."}}.dump();
  } catch (const backend::BackendException& e) {
    logger().e("Benutzerverwaltung: ", e);
    return Json{{"error", "Die Benutzerverwaltung ist fehlgeschlagen: " + e.message()}}.dump();
  }
}

void registerUserManagementFunction() {
  // Registers handle, which wraps the call's backend and passes it to answerUserManagement; other
  // AccountServer implementations can call that directly.
  backend::FunctionRegistry::instance().add(ids::userManagementFunction, handle);
}

}  // namespace korvanto
