/*
 * Brings a shop on a server up to the described schema, looking for each thing first and posting
 * what is absent. The provisioner works on a shared server connection and a shared report, in
 * which it counts what it made and lists differences it left alone. One path completes a shop
 * whose store document exists; the other sets up a new one in a fixed order: shared databases,
 * team and owner, shop database, store document, then defaults and templates. The store document
 * marks the shop as present, so it decides which path a repeated run takes.
 */
#include "functions/remote_provisioning.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include "functions/schema.h"
#include "functions/shop_defaults.h"
#include "functions/shop_templates.h"
#include "packages/repository_frame/repository_frame.h"
#include "platform/backend/embedded/embedded_backend.h"
#include "platform/backend/remote/remote_admin.h"

namespace korvanto::provisioning {
namespace {

using backend::RemoteAdmin;

std::string rpDatabase(const std::string& id) {
  return "/databases" + RemoteAdmin::segment(id);
}
std::string rpCollection(const std::string& db, const std::string& id) {
  return rpDatabase(db) + "/collections" + RemoteAdmin::segment(id);
}

// The type is missing from the body because it is part of the path the body is posted to. For
// flag("kva", false) the body holds key kva, required false, array false and default false; a
// string attribute gets its size as well.
Json rpAttributeBody(const schema::Attribute& a) {
  Json body{{"key", a.key}, {"required", a.required}, {"array", a.array}};
  if (a.type == schema::AttributeType::string) body["size"] = a.size;
  // The server takes no default for a required attribute or a list.
  if (!a.required && !a.array && !a.defaultValue.is_null()) body["default"] = a.defaultValue;
  return body;
}

// Whether an attribute the server has is the one described.
std::optional<std::string> rpDifference(const schema::Attribute& want, const Json& have) {
  const std::string type = have.value("type", std::string());
  // A floating attribute is posted as "float" but may be listed by the server as "double", so both
  // names count as the same type.
  if (type != schema::typeName(want.type) &&
      !(want.type == schema::AttributeType::floating && type == "double"))
    return "Typ " + type + " statt " + schema::typeName(want.type);
  if (have.value("array", false) != want.array) return want.array ? "keine Liste" : "eine Liste";
  // A larger size on the server is no difference, since every value of the described length still
  // fits. With 500 wanted, 1000 passes and 100 gives "Größe 100 statt 500".
  if (want.type == schema::AttributeType::string && have.value("size", 0LL) < want.size)
    return "Größe " + std::to_string(have.value("size", 0LL)) + " statt " +
           std::to_string(want.size);
  return std::nullopt;
}

// Holds references only, so the server connection and the report must outlive it. Its steps build
// on each other: a database has to exist before its collections, and a collection's attributes
// before its indexes.
class RemoteProvisioner {
 public:
  RemoteProvisioner(RemoteAdmin& server, RemoteReport& report) : s_(server), r_(report) {}

  void database(const std::string& id, const std::string& name) {
    if (s_.find(rpDatabase(id))) return;
    s_.post("/databases", Json{{"databaseId", id}, {"name", name}, {"enabled", true}});
    ++r_.created;
  }

  void collection(const std::string& db, const schema::Collection& c,
                  const std::vector<std::string>& permissions) {
    // A new collection takes the same way as an existing one: the answer to the post stands in for
    // the fetched description, and whatever attributes and indexes it does not list are made
    // below.
    std::optional<Json> have = s_.find(rpCollection(db, c.id));
    if (!have) {
      have = s_.post(rpDatabase(db) + "/collections", Json{{"collectionId", c.id},
                                                           {"name", c.name},
                                                           {"permissions", permissions},
                                                           {"documentSecurity", c.documentSecurity},
                                                           {"enabled", true}});
      ++r_.created;
    }
    const std::string path = rpCollection(db, c.id);
    std::set<std::string> known;
    for (const auto& a : have->value("attributes", Json::array())) {
      if (!a.is_object()) continue;
      const std::string key = a.value("key", std::string());
      // A differing attribute is noted as known too; otherwise the next loop would post a key the
      // server already has.
      known.insert(key);
      // Attributes on the server that the description does not name match nothing here and stay
      // without a warning.
      for (const auto& want : c.attributes)
        if (want.key == key)
          if (auto diff = rpDifference(want, a))
            r_.warnings.push_back("Sammlung " + c.name + ", Feld " + key + ": " + *diff +
                                  " (nicht geändert)");
    }
    for (const auto& a : c.attributes) {
      if (known.count(a.key)) continue;
      s_.post(path + "/attributes/" + schema::typeName(a.type), rpAttributeBody(a));
      ++r_.created;
    }
    std::set<std::string> indexes;
    for (const auto& i : have->value("indexes", Json::array()))
      if (i.is_object()) indexes.insert(i.value("key", std::string()));
    // Also when nothing was added now: an interrupted run may have left some in the making.
    bool waited = false;
    for (const auto& i : c.indexes) {
      if (indexes.count(i.key)) continue;
      // One wait covers all indexes of the collection, because its attributes were all posted
      // above. A collection that lacks no index skips the wait entirely.
      if (!waited) waitForAttributes(path, c.name);
      waited = true;
      s_.post(path + "/indexes", Json{{"key", i.key},
                                      {"type", i.type},
                                      {"attributes", i.attributes},
                                      {"orders", i.orders}});
      ++r_.created;
    }
  }

  // The server makes attributes in the background; an index needs them done.
  void waitForAttributes(const std::string& path, const std::string& name) {
    // 240 rounds with a pause of 250 ms give about 60 seconds, plus the time of the requests. An
    // attribute reported as failed or stuck ends the wait at once, since more waiting is
    // pointless; one without a status counts as available.
    for (int round = 0; round < kAttributeWaitRounds; ++round) {
      const Json c = s_.get(path);
      bool pending = false;
      for (const auto& a : c.value("attributes", Json::array())) {
        const std::string status = a.value("status", std::string("available"));
        if (status == "failed" || status == "stuck")
          throw std::runtime_error("Der Server konnte das Feld " + a.value("key", std::string()) +
                                   " der Sammlung " + name + " nicht anlegen.");
        if (status != "available") pending = true;
      }
      if (!pending) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    throw std::runtime_error("Der Server hat die Felder der Sammlung " + name +
                             " nicht rechtzeitig angelegt.");
  }

  void bucket(const schema::Bucket& b, const std::vector<std::string>& permissions) {
    // An existing bucket is left as it is, so a changed size limit or permission list in the
    // description reaches new buckets only.
    if (s_.find("/storage/buckets" + RemoteAdmin::segment(b.id))) return;
    s_.post("/storage/buckets", Json{{"bucketId", b.id},
                                     {"name", b.name},
                                     {"permissions", permissions},
                                     {"fileSecurity", false},
                                     {"enabled", true},
                                     {"maximumFileSize", b.maximumFileSize}});
    ++r_.created;
  }

  void sharedDatabase(const schema::Database& d) {
    database(d.id, d.name);
    for (const auto& c : d.collections) collection(d.id, c, c.permissions);
  }

  void shopDatabase(const std::string& id, const std::string& name, const std::string& teamId) {
    // The shop's collections carry no permissions in the schema because they depend on the team;
    // the team's four are passed in here. teamId must therefore be set, which both paths of
    // provisionRemoteShop see to beforehand.
    database(id, name);
    for (const auto& c : schema::shopCollections())
      collection(id, c, schema::teamPermissions(teamId));
    for (const auto& b : schema::buckets()) bucket(b, schema::teamPermissions(teamId));
  }

  // The default statuses, handling types and tax rates of every collection still empty.
  void defaults(const std::string& db, const std::string& storeId) {
    // seedMissingDefaults reaches the server through two callbacks, one telling whether a
    // collection is empty, the other storing a record. For the first, a query limited to one
    // document is enough.
    r_.created += seedMissingDefaults(
        storeId,
        [&](const std::string& c) {
          const Json list =
              s_.get(rpCollection(db, c) + "/documents", {{"queries[0]", backend::Query::limit(1)}});
          return list.value("documents", Json::array()).empty();
        },
        [&](const std::string& c, const Json& data) {
          s_.post(rpCollection(db, c) + "/documents", Json{{"documentId", backend::uniqueId()},
                                                            {"data", data},
                                                            {"permissions", Json::array()}});
        });
  }

  // The shipped catalogue packages: each file into the transfer bucket, where only the
  // import function reads it (no permissions), and its record into the template
  // database, where the first-run wizard lists it.
  void templates() {
    const auto& files = shippedTemplateFiles();
    const std::string filesPath =
        "/storage/buckets" + RemoteAdmin::segment(ids::transferFiles) + "/files";
    for (const TemplatePackage& t : shippedTemplates()) {
      // A device package goes to deviceCategories with deviceCount, another one to faultCategories
      // with errorCount. Path and count key must switch together, as each of the two collections
      // has just its own count attribute.
      const std::string path =
          rpCollection(ids::templateDatabase,
                       t.devices ? ids::deviceCategories : ids::faultCategories) +
          "/documents";
      const Json listed = s_.get(path, {{"queries[0]", backend::Query::equal("kvxId", t.kvxId)},
                                        {"queries[1]", backend::Query::limit(1)}});
      // The record is written after the file, so a record found means that the package is done. It
      // is searched by kvxId because its document id is newly drawn on creation.
      if (!listed.value("documents", Json::array()).empty()) continue;
      const auto content = files.find(t.file);
      if (content == files.end()) continue;
      // The file's id is the kvxId, so a file left by a run that stopped before the record is
      // found again and only the record is added.
      if (!s_.find(filesPath + RemoteAdmin::segment(t.kvxId)))
        s_.upload(filesPath, {{"fileId", t.kvxId}}, "file", t.file, std::string(content->second));
      s_.post(path, Json{{"documentId", backend::uniqueId()},
                         {"data", Json{{"categoryName", t.categoryName},
                                       {"description", t.description},
                                       {t.devices ? "deviceCount" : "errorCount", t.count},
                                       {"kvxId", t.kvxId}}},
                         {"permissions", Json::array()}});
      ++r_.created;
    }
  }

  void appVersion() {
    const std::string path = rpCollection(ids::templateDatabase, ids::appVersions) + "/documents";
    // The document has a fixed id and is kept once it exists, whatever version it names.
    if (s_.find(path + RemoteAdmin::segment(ids::appVersionDocument))) return;
    s_.post(path, Json{{"documentId", ids::appVersionDocument},
                       {"data", appVersionDocument()},
                       {"permissions", Json::array()}});
    ++r_.created;
  }

  std::optional<std::string> userId(const std::string& email) {
    const Json found =
        s_.get("/users", {{"queries[0]", backend::Query::equal("email", Json::array({email}))}});
    for (const auto& u : found.value("users", Json::array()))
      if (u.is_object() && u.value("email", std::string()) == email && u.contains("$id") &&
          u["$id"].is_string())
        return u["$id"].get<std::string>();
    return std::nullopt;
  }

  // The one team the account owns ("" for none or several).
  std::string ownedTeam(const std::string& userId) {
    const Json list = s_.get("/users" + RemoteAdmin::segment(userId) + "/memberships");
    std::string team;
    for (const auto& m : list.value("memberships", Json::array())) {
      const Json roles = m.value("roles", Json::array());
      // Memberships without the owner role are passed over: owner of A and plain member of B gives
      // A, while owner of both gives the empty text once the second is met. The caller refuses the
      // account on an empty text.
      if (std::find(roles.begin(), roles.end(), Json("owner")) == roles.end()) continue;
      if (!team.empty()) return {};
      team = m.value("teamId", std::string());
    }
    return team;
  }

 private:
  RemoteAdmin& s_;
  RemoteReport& r_;
};

}  // namespace

std::optional<Json> existingShop(backend::RemoteAdmin& server) {
  const std::string path = rpCollection(ids::globalDatabase, ids::stores) + "/documents";
  try {
    // The first store document found stands for the server's shop; further ones are not looked at.
    const Json list = server.get(path, {{"queries[0]", backend::Query::limit(1)}});
    const Json docs = list.value("documents", Json::array());
    if (docs.is_array() && !docs.empty() && docs[0].is_object()) return docs[0];
    return std::nullopt;
  } catch (const backend::BackendException& e) {
    if (e.code() == 404) return std::nullopt;  // no global database yet
    throw;
  }
}

void ensureShopCollection(backend::RemoteAdmin& server, const std::string& databaseId,
                          const std::string& collectionId, const std::string& teamId) {
  // This report ends with the call, so the caller learns the outcome by a normal return or an
  // exception. The database itself must already exist, as it is not made here.
  RemoteReport report;
  RemoteProvisioner p(server, report);
  for (const auto& c : schema::shopCollections())
    if (c.id == collectionId) return p.collection(databaseId, c, schema::teamPermissions(teamId));
  throw std::runtime_error("Unbekannte Sammlung " + collectionId);
}

RemoteReport provisionRemoteShop(backend::RemoteAdmin& server, const ShopSetup& given,
                                 const std::function<std::string()>& password) {
  RemoteReport report;
  RemoteProvisioner p(server, report);
  // On this path neither the given setup nor password() is used; name, team and database come from
  // the store document.
  if (auto store = existingShop(server)) {
    // Completes what an older or interrupted provisioning left out; the shop stays as is.
    report.shopName = store->value("storeName", std::string());
    p.sharedDatabase(schema::globalDatabase());
    p.sharedDatabase(schema::templateDatabase());
    p.appVersion();
    const std::string teamId = store->value("teamID", std::string());
    const std::string shopDb = store->value("storeSpecificDatabase", std::string());
    // Without the team no permissions can be built, and without the database id no path. The
    // shared databases have been completed by this point, which does not depend on the shop.
    if (teamId.empty() || shopDb.empty())
      throw std::runtime_error("Der Shop auf dem Server nennt kein Team oder keine Datenbank.");
    p.shopDatabase(shopDb, report.shopName, teamId);
    p.defaults(shopDb, store->value("$id", std::string()));
    p.templates();
    return report;
  }

  // Everything is checked before anything is written.
  const ShopSetup setup = normalisedSetup(given);
  if (setup.shopName.empty())
    throw SetupError(SetupProblem::missingShopName, "Bitte einen Namen für den Shop eingeben.");
  if (!plausibleEmail(setup.ownerEmail))
    throw SetupError(SetupProblem::invalidEmail, "Bitte eine gültige E-Mail-Adresse eingeben.");
  // An earlier run that stopped before the store document left the owner's account with
  // the team it owns: that team is taken up again. Any other existing account is refused.
  std::string teamId;
  const std::optional<std::string> existing = p.userId(setup.ownerEmail);
  if (existing) {
    teamId = p.ownedTeam(*existing);
    if (teamId.empty())
      throw SetupError(SetupProblem::accountExists,
                       "Ein Konto mit dieser E-Mail-Adresse besteht bereits.");
  }
  // An owner taken up again keeps the existing password: password() is not called, and the empty
  // text here goes nowhere.
  const std::string secret = existing ? std::string() : password();
  if (!existing) checkPassword(secret);

  p.sharedDatabase(schema::globalDatabase());
  p.sharedDatabase(schema::templateDatabase());
  p.appVersion();
  if (!existing) {
    // The id is drawn here instead of being left to the server, because it also names the shop's
    // database and goes into the permissions and the store document.
    teamId = backend::uniqueId();
    server.post("/teams", Json{{"teamId", teamId}, {"name", setup.shopName}});
    // Here the server picks the id, so it has to be read back from the answer before the
    // membership can link account and team.
    const Json user = server.post("/users", Json{{"userId", "unique()"},
                                                 {"email", setup.ownerEmail},
                                                 {"password", secret},
                                                 {"name", setup.ownerName}});
    if (!user.contains("$id") || !user["$id"].is_string())
      throw std::runtime_error("Der Server hat das Konto ohne Kennung angelegt.");
    server.post("/teams" + RemoteAdmin::segment(teamId) + "/memberships",
                Json{{"userId", user["$id"].get<std::string>()},
                     {"roles", Json::array({"owner", "admin"})}});
    // Team, account and membership.
    report.created += 3;
  }
  // Named after the team, so that a repeated run finds it.
  const std::string shopDb = teamId;
  p.shopDatabase(shopDb, setup.shopName, teamId);
  // The store document last: until it exists, the shop is not there for anybody.
  const std::string storeId = backend::uniqueId();
  server.post(rpCollection(ids::globalDatabase, ids::stores) + "/documents",
              Json{{"documentId", storeId},
                   {"data", storeDocument(setup, teamId, shopDb)},
                   {"permissions", storePermissions(teamId)}});
  ++report.created;
  // After the store: a run cut short here is completed by the next one.
  p.defaults(shopDb, storeId);
  p.templates();
  report.shopCreated = true;
  report.shopName = setup.shopName;
  return report;
}

}  // namespace korvanto::provisioning
