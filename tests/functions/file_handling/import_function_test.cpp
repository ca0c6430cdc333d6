#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "functions/file_handling/file_handling_fixture.h"
#include "packages/store_repository/entities/store_entity.h"

namespace korvanto::test {
namespace {

const char* const kCreated = "2023-01-02T03:04:05.678+00:00";
const char* const kUpdated = "2023-02-03T04:05:06.789+00:00";

class ImportFunctionTest : public FileHandlingTest {
 protected:
  Json condition(long long index, const std::string& name) {
    return Json{{"index", index}, {"name", name}, {"storeID", storeId}};
  }
  std::vector<std::string> teamRights() {
    const std::string team = "team:" + teamId;
    return {"read(\"" + team + "\")", "update(\"" + team + "\")", "delete(\"" + team + "\")"};
  }
  void templates() {
    server->createDatabase(ids::templateDatabase, "templates", "");
    server->createCollection(ids::templateDatabase, ids::deviceCategories, "devices",
                             {"read(\"users\")"});
    server->createCollection(ids::templateDatabase, ids::faultCategories, "faults",
                             {"read(\"users\")"});
  }
};

TEST_F(ImportFunctionTest, OverwriteReplacesEachPayloadCollectionKeepingIdsAndTimes) {
  Json old = condition(1, "Kratzer");
  old["alt"] = "nur im alten Dokument";
  asOldShop([&] { seed(shopDb, ids::conditions, old, "c2"); });
  seed(shopDb, ids::conditions, condition(2, "Delle"));
  const std::string fault = seed(shopDb, ids::faults, {{"index", 1}, {"name", "Display"}});

  Json payload = Json::parse(R"json({"conditions": [
      {"$id": "c2", "index": 5, "name": "Neu", "storeID": "fremder-shop",
       "$permissions": ["read(\"any\")"], "$databaseId": "anderswo"},
      {"index": 6, "name": "Ohne ID"}]})json");
  payload["conditions"][0]["$createdAt"] = kCreated;
  payload["conditions"][0]["$updatedAt"] = kUpdated;
  repository().uploadKvx(true, payload);

  auto conditions = documents(shopDb, ids::conditions);
  ASSERT_EQ(conditions.size(), 2u);
  const Json& kept = conditions[0];
  EXPECT_EQ(kept["$id"], "c2");
  EXPECT_EQ(kept["$createdAt"], kCreated);
  EXPECT_EQ(kept["$updatedAt"], kUpdated);
  EXPECT_EQ(kept["name"], "Neu");
  EXPECT_FALSE(kept.contains("alt"));  // replaced, not merged
  EXPECT_EQ(kept["storeID"], storeId);
  EXPECT_EQ(kept["$permissions"], Json(teamRights()));
  EXPECT_EQ(conditions[1]["name"], "Ohne ID");
  EXPECT_EQ(conditions[1]["storeID"], storeId);
  EXPECT_EQ(conditions[1]["$id"].get<std::string>().size(), 20u);
  EXPECT_EQ(document(shopDb, ids::faults, fault)["name"], "Display");  // not in the payload
  EXPECT_GT(polls.load(), 0);
}

TEST_F(ImportFunctionTest, OnlyTheServerWritesADocumentsOwnTimes) {
  Json data = condition(1, "Kratzer");
  data["$createdAt"] = kCreated;
  data["$updatedAt"] = kUpdated;
  const Json mine = backend::Databases(user).createDocument(shopDb, ids::conditions, "m1", data);
  EXPECT_NE(mine["$createdAt"], kCreated);
  const Json updated = backend::Databases(user).updateDocument(shopDb, ids::conditions, "m1", data);
  EXPECT_NE(updated["$updatedAt"], kUpdated);
  EXPECT_EQ(updated["$createdAt"], mine["$createdAt"]);

  const Json kept = server->createDocument(shopDb, ids::conditions, "s1", data, std::nullopt);
  EXPECT_EQ(kept["$createdAt"], kCreated);
  EXPECT_EQ(kept["$updatedAt"], kUpdated);
  data["$createdAt"] = "2022-06-01T10:00:00Z";  // any zone, written as the server writes times
  data.erase("$updatedAt");
  const Json moved = server->updateDocument(shopDb, ids::conditions, "s1", data, std::nullopt);
  EXPECT_EQ(moved["$createdAt"], "2022-06-01T10:00:00.000+00:00");
  EXPECT_NE(moved["$updatedAt"], kUpdated);
  data["$createdAt"] = "2022-06-01T10:00:00";  // no zone: not a point in time
  try {
    server->createDocument(shopDb, ids::conditions, "s2", data, std::nullopt);
    ADD_FAILURE() << "created";
  } catch (const backend::BackendException& e) {
    EXPECT_EQ(e.code(), 400);
  }
}

TEST_F(ImportFunctionTest, WithoutOverwriteUpdatesByIdAndAddsTheRest) {
  Json first = condition(1, "Alt");
  first["notiz"] = "bleibt";
  asOldShop([&] { seed(shopDb, ids::conditions, first, "c1"); });
  seed(shopDb, ids::conditions, condition(2, "Unberührt"), "c2");
  const Json before = document(shopDb, ids::conditions, "c1");

  Json payload = Json::parse(R"({"conditions": [
      {"$id": "c1", "name": "Neu"},
      {"$id": "c9", "index": 9, "name": "Neun"},
      {"$id": "", "index": 10, "name": "Zehn"}]})");
  payload["conditions"][0]["$updatedAt"] = kUpdated;
  payload["conditions"][1]["$createdAt"] = kCreated;
  repository().uploadKvx(false, payload);

  const Json updated = document(shopDb, ids::conditions, "c1");
  EXPECT_EQ(updated["name"], "Neu");
  EXPECT_EQ(updated["index"], 1);
  EXPECT_EQ(updated["notiz"], "bleibt");
  EXPECT_EQ(updated["$createdAt"], before["$createdAt"]);
  EXPECT_EQ(updated["$updatedAt"], kUpdated);
  EXPECT_EQ(document(shopDb, ids::conditions, "c2")["name"], "Unberührt");
  EXPECT_EQ(document(shopDb, ids::conditions, "c9")["$createdAt"], kCreated);
  EXPECT_EQ(documents(shopDb, ids::conditions).size(), 4u);
}

TEST_F(ImportFunctionTest, SettingsWriteOnlyTheSettingsKeysAndKeepTheMailPassword) {
  const std::string smtp =
      R"({"userName":"mail","password":"geheim","host":"smtp.example.de","port":465,"ssl":true})";
  server->updateDocument(ids::globalDatabase, ids::stores, storeId, {{"customSMTP", smtp}},
                         std::nullopt);
  // the backup form: the settings keys only, the mail server without its password
  StoreEntity store = StoreEntity::fromJson(storeDocument());
  store.storeName = "Neuer Name";
  store.kvaCost = 35.5;
  Json settings = store.toJson(/*obfuscate=*/true);
  ASSERT_FALSE(settings["customSMTP"].contains("password"));
  Json foreign = settings;
  const Json outside{{"teamID", "fremd"},    {"storeSpecificDatabase", dbB},
                     {"customerCount", 999}, {"jobNumber", 1},
                     {"FirstTime", true},    {"$id", "anders"}};
  for (const auto& [key, value] : outside.items()) foreign[key] = value;
  repository().uploadKvx(true, Json{{"settings", Json::array({foreign})}});

  Json stored = storeDocument();
  EXPECT_EQ(stored["storeName"], "Neuer Name");
  EXPECT_EQ(stored["kvaCost"], 35.5);
  EXPECT_EQ(stored["teamID"], teamId);
  EXPECT_EQ(stored["storeSpecificDatabase"], shopDb);
  EXPECT_EQ(stored["customerCount"], 0);
  EXPECT_EQ(stored["jobNumber"], 100);
  EXPECT_FALSE(stored.contains("FirstTime"));
  EXPECT_EQ(stored["$id"], storeId);
  ASSERT_TRUE(stored["customSMTP"].is_string());
  EXPECT_EQ(json::decodeText(stored["customSMTP"].get<std::string>()), Json::parse(smtp));

  // another server without password: the old password is not carried over to it
  settings["customSMTP"]["host"] = "smtp.anders.de";
  repository().uploadKvx(false, Json{{"settings", Json::array({settings})}});
  EXPECT_EQ(json::decodeText(storeDocument()["customSMTP"].get<std::string>())["password"], "");
}

TEST_F(ImportFunctionTest, TemplatesAreImportedAndNeverDeletedUploadsAre) {
  templates();
  const std::string templateFile = upload(
      Json{{"errors",
            Json::array({{{"index", 1}, {"name", "Display"}}, {{"index", 2}, {"name", "Akku"}}})}});
  server->createDocument(
      ids::templateDatabase, ids::faultCategories, "unique()",
      {{"categoryName", "Smartphone"}, {"errorCount", 2}, {"kvxId", templateFile}}, std::nullopt);
  repository().uploadKvx(false, std::nullopt, templateFile);
  EXPECT_EQ(documents(shopDb, ids::faults).size(), 2u);
  EXPECT_TRUE(fileExists(templateFile));

  // named as an upload it is still a template
  Json execution = runImport(user, importBody(templateFile, false));
  EXPECT_EQ(checkForErrors(user, execution["$id"]), "");
  EXPECT_TRUE(fileExists(templateFile));
  EXPECT_EQ(documents(shopDb, ids::faults).size(), 4u);

  // a file no package names is no template, and is not deleted when refused as one
  const std::string uploaded = upload(Json{{"errors", Json::array()}});
  execution = runImport(user, importBody(uploaded, false, /*useTemplate=*/true));
  EXPECT_EQ(checkForErrors(user, execution["$id"]), "Die Vorlage wurde nicht gefunden.");
  EXPECT_TRUE(fileExists(uploaded));

  execution = runImport(user, importBody(uploaded, false));
  EXPECT_EQ(checkForErrors(user, execution["$id"]), "");
  EXPECT_FALSE(fileExists(uploaded));
}

TEST_F(ImportFunctionTest, StrangersAreRefusedAndLearnNothing) {
  seed(shopDb, ids::conditions, condition(1, "Kratzer"), "c1");
  const std::string file = upload(Json{{"conditions", Json::array()}});
  const std::string denied = "Kein Zugriff auf die Daten dieses Shops.";

  // another shop's member naming shop A, or naming its own store with A's database
  Json body = importBody(file, true);
  Json execution = runImport(userB, body);
  EXPECT_EQ(checkForErrors(userB, execution["$id"]), denied);
  body["storeID"] = storeB;
  execution = runImport(userB, body);
  EXPECT_EQ(checkForErrors(userB, execution["$id"]), denied);
  EXPECT_EQ(documents(shopDb, ids::conditions).size(), 1u);
  EXPECT_TRUE(fileExists(file));  // nobody's to delete

  try {
    backend::Functions(guest()).createExecution(ids::importFunction, importBody(file, true).dump(),
                                                true);
    ADD_FAILURE() << "guest ran the import";
  } catch (const backend::BackendException& e) {
    EXPECT_EQ(e.code(), 401);
  }

  // the outcome of a member's import is his alone
  execution = runImport(user, importBody(file, false));
  EXPECT_EQ(checkForErrors(userB, execution["$id"]), "Kein Zugriff auf diesen Import.");
  EXPECT_EQ(checkForErrors(user, execution["$id"]), "");
  EXPECT_EQ(checkForErrors(user, "00000000000000000000"), "Der Import wurde nicht gefunden.");

  // through the repository
  StoreContext::set(shopDb, storeId);
  EXPECT_EQ(failure([&] {
              repository(userB).uploadKvx(true, Json{{"conditions", Json::array()}});
            }),
            denied);
  EXPECT_EQ(documents(shopDb, ids::conditions).size(), 1u);
}

TEST_F(ImportFunctionTest, NothingIsWrittenOrDeletedWhenAnyPartIsWrong) {
  struct BadPayload {
    std::string file;
    std::string errors;  // the beginning of the import's errors
  };
  const std::vector<BadPayload> cases = {
      {"kein json", "Die Importdatei ist keine gültige kvx-Datei."},
      {"[1, 2]", "Die Importdatei ist keine gültige kvx-Datei."},
      {R"({"errors": [], "unbekannt": []})", "Unbekannte Datenart „unbekannt“ in der Importdatei."},
      {R"({"conditions": {"index": 1}})", "„conditions“ in der Importdatei ist keine Liste."},
      {R"({"conditions": [{"index": 1, "name": "A"}, 7]})",
       "Eintrag 2 von „conditions“ ist kein Dokument."},
      {R"({"errors": [], "conditions": [{"index": 1, "name": "A"},
                                                   {"index": "zwei", "name": "B"}]})",
       "Eintrag 2 von „conditions“ ist fehlerhaft ("},
      {R"({"conditions": [{"$id": "x1", "index": 1, "name": "A"},
                                      {"$id": "x1", "index": 2, "name": "B"}]})",
       "Eintrag 2 von „conditions“: die ID „x1“ kommt mehrfach vor."},
      {R"({"conditions": [{"$id": "kein gültiger Name", "index": 1, "name": "A"}]})",
       "Eintrag 1 von „conditions“: ungültige ID „kein gültiger Name“."},
      {R"({"conditions": [{"index": 1, "name": "A", "$createdAt": "gestern"}]})",
       "Eintrag 1 von „conditions“: ungültige Zeitangabe in „$createdAt“."},
      {R"({"conditions": [], "settings": [{}, {}]})",
       "„settings“ in der Importdatei muss genau ein Dokument enthalten."},
      {R"({"conditions": [], "settings": [{"storeName": 5}]})",
       "Die Einstellungen in der Importdatei sind fehlerhaft ("}};
  seed(shopDb, ids::conditions, condition(1, "Kratzer"), "c1");
  seed(shopDb, ids::faults, {{"index", 1}, {"name", "Display"}}, "f1");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string file =
        server->createFile(ids::transferFiles, "unique()", "upload.kvx", c.file, std::nullopt)
            .at("$id")
            .get<std::string>();
    Json execution = runImport(user, importBody(file, true));
    const std::string errors = checkForErrors(user, execution["$id"]);
    EXPECT_EQ(errors.substr(0, c.errors.size()), c.errors) << errors;
    ASSERT_EQ(documents(shopDb, ids::conditions).size(), 1u);
    EXPECT_EQ(document(shopDb, ids::conditions, "c1")["name"], "Kratzer");
    EXPECT_EQ(documents(shopDb, ids::faults).size(), 1u);
    EXPECT_EQ(storeDocument()["storeName"], "Werkstatt");
  }
}

TEST_F(ImportFunctionTest, AFailedWritePutsBackWhatWasThere) {
  // a shop from before strict mode: its documents may keep keys of their own
  server->setStrictSchema(false);
  Json first = condition(1, "Kratzer");
  first["notiz"] = "alt";
  seed(shopDb, ids::conditions, first, "c1");
  seed(shopDb, ids::conditions, condition(2, "Delle"), "c2");
  seed(shopDb, ids::faults, {{"index", 1}, {"name", "Display"}}, "f1");
  // put back in full, though not necessarily in the old insertion order
  auto byId = [](std::vector<Json> docs) {
    std::sort(docs.begin(), docs.end(),
              [](const Json& a, const Json& b) { return a["$id"] < b["$id"]; });
    return docs;
  };
  const auto conditionsBefore = byId(documents(shopDb, ids::conditions));
  const auto faultsBefore = documents(shopDb, ids::faults);

  // readable as a record, but more attributes than the server takes: the write fails
  Json tooWide = condition(3, "Zu breit");
  for (int i = 0; i < 300; ++i) tooWide["feld" + std::to_string(i)] = i;
  for (bool overwrite : {true, false}) {
    Json payload{{"errors", Json::array({{{"index", 7}, {"name", "Neu"}}})},
                 {"conditions",
                  Json::array({{{"$id", "c1"}, {"index", 1}, {"name", "Geändert"}, {"neu", "x"}},
                               {{"$id", "n1"}, {"index", 4}, {"name", "Neu"}},
                               tooWide})}};
    const std::string errors = failure([&] { repository().uploadKvx(overwrite, payload); });
    EXPECT_EQ(errors.rfind("Der Import ist fehlgeschlagen (", 0), 0u) << errors;
    EXPECT_NE(errors.find("Es wurde nichts geändert."), std::string::npos) << errors;
    EXPECT_EQ(byId(documents(shopDb, ids::conditions)), conditionsBefore)
        << "overwrite " << overwrite;
    EXPECT_EQ(documents(shopDb, ids::faults), faultsBefore) << "overwrite " << overwrite;
  }
}

TEST_F(ImportFunctionTest, ListScreensReloadingOnEveryChangeDoNotStopAnImport) {
  for (int i = 0; i < 150; ++i)
    seed(shopDb, ids::conditions, condition(i, "Alt " + std::to_string(i)));
  std::atomic<int> messages{0}, reloads{0};
  backend::Databases databases(user);
  auto subscription = backend::Realtime(user).subscribe(
      {frame::collectionChannel(shopDb, ids::conditions)}, [&](const backend::RealtimeMessage&) {
        ++messages;
        // as a list screen does: the current page again
        databases.listDocuments(shopDb, ids::conditions,
                                {backend::Query::limit(25), backend::Query::orderAsc("index")});
        ++reloads;
      });
  Json list = Json::array();
  for (int i = 0; i < 200; ++i) list.push_back(condition(i, "Neu " + std::to_string(i)));
  repository().uploadKvx(true, Json{{"conditions", list}});

  EXPECT_EQ(documents(shopDb, ids::conditions).size(), 200u);
  EXPECT_TRUE(eventually([&] { return messages.load() >= 350; }, std::chrono::seconds(30)))
      << messages.load();
  subscription->close();
  EXPECT_EQ(reloads.load(), messages.load());
}

}  // namespace
}  // namespace korvanto::test
