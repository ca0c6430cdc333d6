// The administration routes of the loopback test server: what provisioning and
// deployment send under the project's API key. Databases, collections, buckets, teams,
// accounts and memberships are made in the embedded backend (so a provisioned shop can be
// used at once); attributes, indexes, functions, deployments and variables are kept as
// records for the tests to check, with the server's status codes and error types.
#include <set>

#include "platform/backend/remote/appwrite_test_server.h"

namespace korvanto::test {

namespace {

// Ends the request with an exception that route turns into an error reply of this code and type.
// It does not return, so a branch may close with it and need no return value.
[[noreturn]] void taFail(int code, const std::string& type, const std::string& message) {
  throw backend::BackendException(code, type, message);
}

// Reads a required text. A missing key, a value that is not a string and an empty string get the
// same 400, so callers may use body[key] afterwards without testing it again.
std::string taText(const Json& body, const char* key) {
  if (!body.contains(key) || !body[key].is_string() || body[key].get<std::string>().empty())
    taFail(400, "general_argument_invalid", std::string("Param \"") + key + "\" is not optional.");
  return body[key].get<std::string>();
}

// Reads an optional list of texts. A missing key gives an empty list, while null, a single string
// or a list holding a non-string is refused with 400.
std::vector<std::string> taTexts(const Json& body, const char* key) {
  std::vector<std::string> out;
  if (!body.contains(key)) return out;
  if (!body[key].is_array())
    taFail(400, "general_argument_invalid", std::string("Invalid `") + key + "` param");
  for (const auto& v : body[key]) {
    if (!v.is_string())
      taFail(400, "general_argument_invalid", std::string("Invalid `") + key + "` param");
    out.push_back(v.get<std::string>());
  }
  return out;
}

// Multipart fields by name; the file part under its field name too.
std::map<std::string, std::string> taMultipart(const ServerRequest& r) {
  // Walks the body from delimiter to delimiter and cuts each part into head and data. A part
  // without a blank line or a following delimiter ends the walk, and the fields found so far are
  // returned.
  std::map<std::string, std::string> out;
  const std::string type = r.header("Content-Type");
  const auto b = type.find("boundary=");
  if (type.rfind("multipart/form-data", 0) != 0 || b == std::string::npos)
    taFail(400, "general_argument_invalid", "Invalid `code` param: File is not valid");
  std::string boundary = type.substr(b + 9);
  if (!boundary.empty() && boundary.front() == '"')
    boundary = boundary.substr(1, boundary.size() - 2);
  const std::string delimiter = "--" + boundary;
  std::size_t pos = r.body.find(delimiter);
  while (pos != std::string::npos) {
    pos += delimiter.size();
    if (r.body.compare(pos, 2, "--") == 0) break;
    pos += 2;
    const auto headEnd = r.body.find("\r\n\r\n", pos);
    if (headEnd == std::string::npos) break;
    const std::string head = r.body.substr(pos, headEnd - pos);
    // The line break before the next delimiter belongs to the delimiter, not to the data.
    // Searching from right behind the blank line lets an empty field match at once with length
    // zero.
    const auto next = r.body.find("\r\n" + delimiter, headEnd + 4);
    if (next == std::string::npos) break;
    // The leading space keeps filename=" from being taken for the field's name. The 7 is the
    // length of the searched text, so start is the first character of the name.
    const auto k = head.find(" name=\"");
    if (k != std::string::npos) {
      const auto start = k + 7;
      out[head.substr(start, head.find('"', start) - start)] =
          r.body.substr(headEnd + 4, next - headEnd - 4);
    }
    pos = next + 2;
  }
  return out;
}

// Tells from the path whether routeAdmin is in charge. Document, file and execution paths are left
// out, such as databases/d/collections/c/documents with its fifth segment; they go on to the later
// routes in routeOrThrow.
bool taAdminRoute(const std::vector<std::string>& p) {
  if (p.empty()) return false;
  if (p[0] == "databases") return p.size() <= 6 && (p.size() < 5 || p[4] != "documents");
  if (p[0] == "storage") return p.size() >= 2 && p[1] == "buckets" && p.size() <= 3;
  if (p[0] == "users") return true;
  if (p[0] == "teams") return p.size() <= 4;
  if (p[0] == "functions") return p.size() < 3 || p[2] != "executions";
  return false;
}

// The types as they stand in the path of an attribute request. The record can differ: float is
// kept as double, enum as string with a format.
const std::set<std::string> kTaTypes = {"string",   "integer", "float", "boolean",
                                        "datetime", "email",   "url",   "enum"};

}  // namespace

// Hands out a copy made under the lock, so a test can read it while connection threads go on
// changing admin_.
Json AppwriteTestServer::adminState() const {
  std::lock_guard lock(mutex_);
  return admin_;
}

// The index counts a function's finished deployments from 0 in the order deploy added them, as in
// the recorded deployments list. An unknown function or an index past the end gives an empty
// string.
std::string AppwriteTestServer::deploymentArchive(const std::string& functionId,
                                                  std::size_t index) const {
  std::lock_guard lock(mutex_);
  auto it = archives_.find(functionId);
  if (it == archives_.end() || index >= it->second.size()) return {};
  return it->second[index];
}

// Answers a request made with the API key, or returns nullopt so that routeOrThrow tries its later
// routes; GET teams with a key goes that way. Routes are matched by the segment count n, the fixed
// words in p and the method.
std::optional<AppwriteTestServer::Reply> AppwriteTestServer::routeAdmin(
    const ServerRequest& r, const std::vector<std::string>& p, const Json& body, bool keyed) {
  // Listing the teams and memberships is also a member's route.
  const bool memberRoute = !keyed && !p.empty() && p[0] == "teams" && r.method == "GET";
  if (!taAdminRoute(p) || memberRoute) return std::nullopt;
  if (!keyed)
    taFail(401, "general_unauthorized_scope",
           "User (role: guests) missing scope (" + p[0] + ".write)");
  auto server = guest_->elevated();
  const auto& m = r.method;
  const auto n = p.size();
  auto ok = [](const Json& j, int status = 200) { return Reply{status, j.dump()}; };
  // Held until the function returns, also while the backend works, so the duplicate checks and the
  // new records are one step for other connections. deploy relies on it; helpers that lock mutex_
  // themselves, such as viewFor, do not belong below.
  std::lock_guard lock(mutex_);
  Json& dbs = admin_["databases"];

  // ---- databases, collections, attributes, indexes ----
  if (p[0] == "databases") {
    if (n == 1 && m == "POST") {
      const std::string id = taText(body, "databaseId");
      // The backend is asked, not the record, so a database made outside these routes is a
      // conflict too.
      if (server->databaseExists(id))
        taFail(409, "database_already_exists", "Database already exists");
      server->createDatabase(id, taText(body, "name"), "");
      dbs[id] = Json{{"name", body["name"]}, {"collections", Json::object()}};
      return ok(Json{{"$id", id}, {"name", body["name"]}, {"enabled", true}}, 201);
    }
    if (n < 2) return std::nullopt;
    const std::string& db = p[1];
    if (!server->databaseExists(db)) taFail(404, "database_not_found", "Database not found");
    // A database that the backend knows but the record does not gets its entry at first use, with
    // the id as its name.
    if (!dbs.contains(db)) dbs[db] = Json{{"name", db}, {"collections", Json::object()}};
    Json& colls = dbs[db]["collections"];
    if (n == 2 && m == "GET") return ok(Json{{"$id", db}, {"name", dbs[db]["name"]}});
    if (n == 3 && p[2] == "collections" && m == "POST") {
      const std::string id = taText(body, "collectionId");
      if (colls.contains(id))
        taFail(409, "collection_already_exists",
               "Collection with the requested ID already exists.");
      server->createCollection(db, id, taText(body, "name"), taTexts(body, "permissions"));
      colls[id] = Json{{"$id", id},
                       {"name", body["name"]},
                       {"permissions", taTexts(body, "permissions")},
                       {"documentSecurity", body.value("documentSecurity", false)},
                       {"attributes", Json::array()},
                       {"indexes", Json::array()}};
      return ok(colls[id], 201);
    }
    if (n < 4 || p[2] != "collections") return std::nullopt;
    const std::string& coll = p[3];
    if (!colls.contains(coll)) {
      // Made by the embedded provisioning: known to the backend, without attributes.
      try {
        // Reading one document is the probe for whether the collection exists: a 404 becomes
        // collection_not_found, other errors go on unchanged.
        server->listDocuments(db, coll, {backend::Query::limit(1)});
      } catch (const backend::BackendException& e) {
        if (e.code() == 404)
          taFail(404, "collection_not_found",
                 "Collection with the requested ID could not be found.");
        throw;
      }
      // Takes over the attributes the backend already holds; without them the duplicate check and
      // the index check below would not know these keys.
      Json attributes = Json::array();
      for (const auto& a : server->collectionAttributes(db, coll)) {
        Json described = backend::attributeJson(a);
        described["status"] = "available";
        attributes.push_back(described);
      }
      colls[coll] = Json{{"$id", coll},
                         {"name", coll},
                         {"permissions", Json::array()},
                         {"documentSecurity", false},
                         {"attributes", attributes},
                         {"indexes", Json::array()}};
    }
    Json& c = colls[coll];
    if (n == 4 && m == "GET") return ok(c);
    if (n == 6 && p[4] == "attributes" && m == "POST") {
      const std::string& type = p[5];
      if (!kTaTypes.count(type)) taFail(404, "general_route_not_found", "Route not found");
      const std::string key = taText(body, "key");
      for (const auto& a : c["attributes"])
        if (a["key"] == key) taFail(409, "attribute_already_exists", "Attribute already exists");
      if (!body.contains("required") || !body["required"].is_boolean())
        taFail(400, "general_argument_invalid", "Param \"required\" is not optional.");
      if (type == "string" && (!body.contains("size") || !body["size"].is_number_integer()))
        taFail(400, "general_argument_invalid", "Param \"size\" is not optional.");
      if (body.value("required", false) && body.contains("default") && !body["default"].is_null())
        taFail(400, "attribute_default_unsupported",
               "Cannot set default value for required attribute");
      // One object serves as the record, the answer and the source of the backend's attribute. A
      // request to attributes/float is kept with type double, and a missing default is written as
      // null.
      Json a{{"key", key},
             {"type", type == "float" ? "double" : type},
             {"status", "available"},
             {"required", body["required"]},
             {"array", body.value("array", false)},
             {"default", body.value("default", Json(nullptr))}};
      if (type == "string") a["size"] = body["size"];
      // An enum becomes a string with a format: elements ["new", "paid"] give type string, format
      // enum, size 255 and these two elements.
      if (type == "enum") {
        a["type"] = "string";
        a["format"] = "enum";
        a["elements"] = taTexts(body, "elements");
        a["size"] = 255;
      }
      for (const char* bound : {"min", "max"})
        if (body.contains(bound) && body[bound].is_number()) a[bound] = body[bound];
      // the documents written from now on are checked against it, as on a server
      server->createAttribute(db, coll, backend::attributeFromJson(a));
      // Recorded after the backend has accepted it, so a refused attribute leaves no entry. The
      // status is available from the start, so a client that polls for it is done at its first
      // look.
      c["attributes"].push_back(a);
      return ok(a, 202);
    }
    if (n == 5 && p[4] == "indexes" && m == "POST") {
      const std::string key = taText(body, "key");
      for (const auto& i : c["indexes"])
        if (i["key"] == key) taFail(409, "index_already_exists", "Index already exists");
      // Names starting with $ pass without a look at the record, so $createdAt is accepted, while
      // price needs an attribute with that key. One unknown name refuses the whole index.
      for (const auto& attribute : taTexts(body, "attributes")) {
        bool known = attribute.rfind('$', 0) == 0;
        for (const auto& a : c["attributes"]) known = known || a["key"] == attribute;
        if (!known) taFail(400, "attribute_unknown", "Unknown attribute: " + attribute + ".");
      }
      Json i{{"key", key},
             {"type", taText(body, "type")},
             {"status", "available"},
             {"attributes", taTexts(body, "attributes")},
             {"orders", taTexts(body, "orders")}};
      c["indexes"].push_back(i);
      return ok(i, 202);
    }
    return std::nullopt;
  }

  // ---- buckets ----
  if (p[0] == "storage") {
    Json& buckets = admin_["buckets"];
    if (n == 2 && m == "POST") {
      const std::string id = taText(body, "bucketId");
      if (buckets.contains(id))
        taFail(409, "storage_bucket_already_exists",
               "A storage bucket with the requested ID already exists.");
      server->createBucket(id, taText(body, "name"), taTexts(body, "permissions"));
      // The body is kept as it came, so a test can check the settings that were sent, also those
      // this server makes no use of.
      buckets[id] = body;
      return ok(Json{{"$id", id}, {"name", body["name"]}}, 201);
    }
    if (n == 3 && m == "GET") {
      if (!buckets.contains(p[2])) {
        // Made by the embedded provisioning: its files' errors tell that it is there.
        try {
          server->getFileDownload(p[2], "no-such-file");
        } catch (const backend::BackendException& e) {
          // A 404 for the missing file proves that the bucket exists; a 404 that names the bucket
          // itself, or another kind of error, goes back to the client.
          if (e.type() == "storage_bucket_not_found" || e.code() != 404) throw;
        }
        buckets[p[2]] = Json{{"name", p[2]}};
      }
      return ok(Json{{"$id", p[2]}, {"name", buckets[p[2]]["name"]}});
    }
    return std::nullopt;
  }

  // ---- teams, accounts, memberships ----
  Json& users = admin_["users"];
  if (p[0] == "teams") {
    if (n == 1 && m == "POST") {
      const std::string id = taText(body, "teamId");
      server->createTeam(id, taText(body, "name"));
      return ok(Json{{"$id", id}, {"name", body["name"]}, {"total", 0}}, 201);
    }
    if (n == 3 && p[2] == "memberships" && m == "GET") {
      // User ids named by queries on userId. Other queries are passed over, and an empty set means
      // no filter, so the full list is returned.
      std::set<std::string> wanted;
      for (const auto& [k, query] : r.query) {
        const Json q = Json::parse(query, nullptr, false);
        if (k.rfind("queries[", 0) == 0 && q.is_object() && q.value("attribute", "") == "userId")
          for (const auto& v : q.value("values", Json::array()))
            wanted.insert(v.get<std::string>());
      }
      Json list = Json::array();
      const Json all = server->listMemberships(p[1], {});
      for (const auto& ms : all["memberships"])
        if (wanted.empty() || wanted.count(ms.value("userId", std::string()))) list.push_back(ms);
      return ok(Json{{"total", list.size()}, {"memberships", list}});
    }
    if (n == 4 && p[2] == "memberships" && m == "PATCH") {
      const Json all = server->listMemberships(p[1], {});
      // The path names the membership, but the backend is addressed by team and user, so the
      // membership is looked up first to find its user.
      for (const auto& ms : all["memberships"])
        if (ms.value("$id", std::string()) == p[3]) {
          server->addMembership(p[1], ms["userId"].get<std::string>(), taTexts(body, "roles"));
          return ok(ms);
        }
      taFail(404, "membership_not_found", "Membership with the requested ID could not be found.");
    }
    if (n == 3 && p[2] == "memberships" && m == "POST") {
      const std::string userId = taText(body, "userId");
      server->addMembership(p[1], userId, taTexts(body, "roles"));
      if (users.contains(userId)) users[userId]["teams"].push_back(p[1]);
      return ok(Json{{"$id", backend::uniqueId()},
                     {"teamId", p[1]},
                     {"userId", userId},
                     {"roles", taTexts(body, "roles")},
                     {"confirm", true}},
                201);
    }
    return std::nullopt;
  }
  if (p[0] == "users") {
    if (n == 1 && m == "GET") {
      // Filled by equal queries on email alone, so a request without such a query finds nobody.
      // With two addresses of which one is known, total is 1.
      Json found = Json::array();
      for (const auto& [k, query] : r.query) {
        if (k.rfind("queries[", 0) != 0) continue;
        const Json q = Json::parse(query, nullptr, false);
        if (!q.is_object() || q.value("method", "") != "equal" ||
            q.value("attribute", "") != "email")
          continue;
        for (const auto& email : q.value("values", Json::array()))
          if (email.is_string())
            if (auto id = server->findUserByEmail(email.get<std::string>()))
              found.push_back(Json{{"$id", *id}, {"email", email}});
      }
      return ok(Json{{"total", found.size()}, {"users", found}});
    }
    if (n == 1 && m == "POST") {
      // The id comes out of createUser, so a client may ask for unique() but not choose an id.
      if (body.value("userId", std::string()) != "unique()")
        taFail(400, "general_argument_invalid", "This server makes the account ids itself.");
      const std::string id = server->createUser(taText(body, "email"), taText(body, "password"),
                                                body.value("name", std::string()));
      users[id] = Json{
          {"email", body["email"]}, {"name", body.value("name", "")}, {"teams", Json::array()}};
      return ok(Json{{"$id", id}, {"email", body["email"]}, {"name", users[id]["name"]}}, 201);
    }
    if (n >= 2 && !users.contains(p[1]))
      taFail(404, "user_not_found", "User with the requested ID could not be found.");
    Json& user = users[p[1]];
    if (n == 2 && m == "GET")
      return ok(Json{{"$id", p[1]}, {"email", user["email"]}, {"name", user["name"]}});
    if (n == 2 && m == "DELETE") {
      server->deleteUser(p[1]);
      // The reference user ends with this erase, so it must not be used afterwards.
      users.erase(p[1]);
      return Reply{204, ""};
    }
    if (n == 3 && m == "PATCH" && (p[2] == "email" || p[2] == "name")) {
      // p[2] is both the record's field and the parameter's name: PATCH users/u1/name sets
      // user["name"]. updateUser takes email and name together, so the unchanged one is sent from
      // the record.
      user[p[2]] = taText(body, p[2].c_str());
      server->updateUser(p[1], user["email"].get<std::string>(), user["name"].get<std::string>());
      return ok(Json{{"$id", p[1]}, {"email", user["email"]}, {"name", user["name"]}});
    }
    if (n == 3 && p[2] == "prefs" && m == "GET") return ok(server->userPrefs(p[1]));
    if (n == 3 && p[2] == "prefs" && m == "PATCH") {
      if (!body.contains("prefs") || !body["prefs"].is_object())
        taFail(400, "general_argument_invalid", "Param \"prefs\" is not optional.");
      server->updateUserPrefs(p[1], body["prefs"]);
      return ok(body["prefs"]);
    }
    if (n == 3 && m == "PATCH" && p[2] == "password") {
      server->updatePassword(p[1], taText(body, "password"));
      return ok(Json{{"$id", p[1]}});
    }
    if (n == 3 && m == "DELETE" && p[2] == "sessions") return Reply{204, ""};
    if (n == 3 && p[2] == "memberships" && m == "GET") {
      Json list = Json::array();
      for (const auto& team : users[p[1]]["teams"]) {
        // Roles are read from the backend for each noted team; the list stays empty if the team no
        // longer has this user.
        Json roles = Json::array();
        const Json all = server->listMemberships(team.get<std::string>(), {});
        for (const auto& ms : all["memberships"])
          if (ms.value("userId", std::string()) == p[1]) roles = ms["roles"];
        list.push_back(
            Json{{"teamId", team}, {"userId", p[1]}, {"roles", roles}, {"confirm", true}});
      }
      return ok(Json{{"total", list.size()}, {"memberships", list}});
    }
    return std::nullopt;
  }

  // ---- functions, deployments, variables ----
  Json& functions = admin_["functions"];
  if (n == 1 && m == "POST") {
    const std::string id = taText(body, "functionId");
    if (functions.contains(id))
      taFail(409, "function_already_exists", "Function with the requested ID already exists.");
    // The whole body becomes the record, with functionId renamed to $id, so the settings sent can
    // be checked. The two lists are set afterwards and replace entries of the same name in the
    // body.
    Json f = body;
    f.erase("functionId");
    f["$id"] = id;
    f["deployments"] = Json::array();
    f["variables"] = Json::array();
    functions[id] = f;
    return ok(f, 201);
  }
  if (n < 2) return std::nullopt;
  if (!functions.contains(p[1]))
    taFail(404, "function_not_found", "Function with the requested ID could not be found.");
  Json& f = functions[p[1]];
  if (n == 2 && m == "GET") return ok(f);
  if (n == 2 && m == "PUT") {
    // Merges instead of replacing: a body with just a timeout changes that setting and keeps the
    // fields it does not name.
    for (const auto& [k, v] : body.items()) f[k] = v;
    return ok(f);
  }
  if (n == 3 && p[2] == "deployments" && m == "POST") return deploy(r, p[1]);
  if (n == 3 && p[2] == "variables" && m == "GET")
    return ok(Json{{"total", f["variables"].size()}, {"variables", f["variables"]}});
  if (n == 3 && p[2] == "variables" && m == "POST") {
    const std::string key = taText(body, "key");
    for (const auto& v : f["variables"])
      if (v["key"] == key) taFail(409, "variable_already_exists", "Variable already exists.");
    Json v{{"$id", backend::uniqueId()}, {"key", key}, {"value", taText(body, "value")}};
    f["variables"].push_back(v);
    return ok(v, 201);
  }
  if (n == 4 && p[2] == "variables" && m == "PUT") {
    for (auto& v : f["variables"])
      if (v["$id"] == p[3]) {
        v["key"] = taText(body, "key");
        v["value"] = taText(body, "value");
        return ok(v);
      }
    taFail(404, "variable_not_found", "Variable not found.");
  }
  return std::nullopt;
}

// A deployment's archive, whole or in parts named by Content-Range (mutex_ held).
AppwriteTestServer::Reply AppwriteTestServer::deploy(const ServerRequest& r,
                                                     const std::string& functionId) {
  const auto fields = taMultipart(r);
  // Both fields are required in each request, also in the later parts of an archive sent in
  // pieces.
  if (!fields.count("code"))
    taFail(400, "general_argument_invalid", "Param \"code\" is not optional.");
  if (!fields.count("activate"))
    taFail(400, "general_argument_invalid", "Param \"activate\" is not optional.");
  std::string id = r.header("X-Appwrite-ID");
  std::string bytes = fields.at("code");
  if (const std::string range = r.header("Content-Range"); !range.empty()) {
    unsigned long long start = 0, end = 0, size = 0;
    // The end is inclusive: bytes 0-9/25 has to come with exactly 10 bytes.
    if (std::sscanf(range.c_str(), "bytes %llu-%llu/%llu", &start, &end, &size) != 3 ||
        end - start + 1 != bytes.size())
      taFail(400, "general_argument_invalid", "Invalid content-range header");
    // The first part gets its id here, whatever the header said; the later parts have to name that
    // id in X-Appwrite-ID.
    if (start == 0) id = backend::uniqueId();
    std::string& part = partialArchives_[id];
    // Parts must follow one another without a gap. Sent as 0-9, 10-19 and 20-24 of 25, they find
    // 0, 10 and 20 bytes collected, and the third completes the archive because 24 + 1 is not
    // below 25. An unknown id starts with an empty entry, so a later part is refused.
    if (part.size() != start) taFail(400, "general_argument_invalid", "Chunk out of order");
    part += bytes;
    if (end + 1 < size) return Reply{202, Json{{"$id", id}, {"status", "waiting"}}.dump()};
    // Moved out before the erase, because part refers into the map entry.
    bytes = std::move(part);
    partialArchives_.erase(id);
  } else {
    id = backend::uniqueId();
  }
  // Entrypoint, commands and activate come from the request that completed the archive; activate
  // is true for the exact text true. The size is read before bytes is moved away below.
  Json d{{"$id", id},
         {"resourceId", functionId},
         {"entrypoint", fields.count("entrypoint") ? fields.at("entrypoint") : ""},
         {"commands", fields.count("commands") ? fields.at("commands") : ""},
         {"activate", fields.at("activate") == "true"},
         {"size", bytes.size()},
         {"status", "ready"}};
  // Both lists grow together under the caller's lock, so the same index names a deployment and its
  // archive.
  admin_["functions"][functionId]["deployments"].push_back(d);
  archives_[functionId].push_back(std::move(bytes));
  return Reply{202, d.dump()};
}

}  // namespace korvanto::test
