// korvanto-admin against a shop server (the loopback test server over an empty folder):
// provisioning from the one schema description, idempotent; the API key only from a
// file and never in output or logs; deploy-functions; the functions' entry point.
#include <QDir>
#include <QDirIterator>
#include <QProcess>

#include <set>

#include "functions/schema.h"
#include "functions/server_functions.h"
#include "functions/shop_defaults.h"
#include "functions/shop_provisioning.h"
#include "functions/shop_templates.h"
#include "packages/branch_repository/entities/branch_entity.h"
#include "packages/condition_repository/entities/condition_entity.h"
#include "packages/customer_repository/entities/customer_entity.h"
#include "packages/device_repository/entities/device_entity.h"
#include "packages/device_repository/models/manufacturer.h"
#include "packages/error_repository/entities/error_entity.h"
#include "packages/invoice_repository/entities/invoice_entity.h"
#include "packages/invoice_repository/models/invoice_payment.h"
#include "packages/job_repository/entities/job_entity.h"
#include "packages/job_repository/models/delivery_target.h"
#include "packages/job_repository/models/external_kva.h"
#include "packages/kva_repository/entities/kva_entity.h"
#include "packages/loaner_repository/entities/loaner_entity.h"
#include "packages/maintenance_repository/entities/maintenance_entity.h"
#include "packages/offer_repository/entities/offer_entity.h"
#include "packages/part_repository/entities/individual_part_entity.h"
#include "packages/part_repository/entities/part_entity.h"
#include "packages/part_repository/models/tax.h"
#include "packages/partner_repository/entities/partner_connection_entity.h"
#include "packages/process_repository/entities/process_entity.h"
#include "packages/repository_frame/repository_frame.h"
#include "packages/signature_repository/entities/job_to_sign_entity.h"
#include "packages/statistics_repository/entities/statistic_document_entity.h"
#include "packages/status_repository/entities/status_entity.h"
#include "packages/storage_place_repository/entities/storage_place_entity.h"
#include "packages/store_repository/entities/store_entity.h"
#include "packages/store_repository/store_repo.h"
#include "packages/user_repository/entities/my_user_entity.h"
#include "platform/backend/backend_fixture.h"
#include "platform/backend/remote/appwrite_test_server.h"
#include "platform/backend/remote/remote_admin.h"
#include "platform/backend/remote/remote_backend.h"
#include "platform/backend/remote/server_version.h"

namespace korvanto::test {
namespace {

// What one finished program left behind. The code is -1 when the program did not end normally,
// which keeps a crash apart from the exit codes 1, 2 and 3 that the tests expect.
struct AdminRun {
  int code = -1;
  std::string out, err;
};

// Gives each test its own folder, test server and key file. The members depend on their order: the
// folder comes first because the others take their paths from it, and the server is destroyed
// before it.
class AdminRemote : public ::testing::Test {
 protected:
  TempDir dir;
  std::string serverFolder = dir.file("server");
  // The comma expression creates the folder before the server is constructed over it; both have to
  // happen within the member's initializer.
  std::unique_ptr<AppwriteTestServer> appwrite =
      (QDir().mkpath(QString::fromStdString(serverFolder)),
       std::make_unique<AppwriteTestServer>(serverFolder));
  std::string keyFile = dir.file("api-key");

  // The key is written with a line end, as an editor would leave it. The tool has to drop it: the
  // deploy test compares the stored key without one.
  void SetUp() override { writeFile(keyFile, std::string(AppwriteTestServer::kApiKey) + "\n"); }

  // Copies the test process's environment at the time of the call, so variables set before run()
  // reach the program too.
  QProcessEnvironment environment() const {
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("KORVANTO_ADMIN_PASSWORD_FILE", QString::fromStdString(dir.file("pw")));
    // Everything the tool may write (log included) stays in the test's folder.
    for (const char* name :
         {"KORVANTO_DATA_DIR", "KORVANTO_DOCUMENTS_DIR", "KORVANTO_DOWNLOADS_DIR"})
      env.insert(name, QString::fromStdString(dir.file("home")));
    return env;
  }
  // Runs a program to its end and collects its exit code and both outputs. The input is written at
  // once and the channel closed, so a program reading to the end of its input does not wait
  // forever.
  AdminRun run(const char* program, const QStringList& args, const std::string& input = "") {
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(program, args);
    p.write(input.data(), static_cast<qint64>(input.size()));
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
  }
  // The options that point the tool at this fixture's server. Tests that need another endpoint or
  // no key file build their arguments themselves.
  QStringList server() const {
    return {"--endpoint",     QString::fromStdString(appwrite->endpoint()),
            "--project",      AppwriteTestServer::kProject,
            "--api-key-file", QString::fromStdString(keyFile)};
  }
  // The password file is written before each call; tests that call run() directly write it
  // themselves where an owner is created. The additional arguments come after the server's, and
  // the key tests count on a second --api-key-file replacing the first.
  AdminRun admin(const QString& command, const QStringList& more = {}) {
    writeFile(dir.file("pw"), "Geheim!123\n");
    return run(KORVANTO_ADMIN_EXE, QStringList{command} + server() + more);
  }
  AdminRun init() {
    return admin("init", {"--shop-name", "Handy Klinik", "--owner-email", "chef@example.de"});
  }
  // Opens the server's own folder directly and with elevated rights, so a test can look at or
  // prepare data without sending a request to the server.
  std::shared_ptr<backend::EmbeddedBackend> embedded() {
    return backend::EmbeddedBackend::open(serverFolder, {false})->elevated();
  }
  // Gives the first store document, or a null value if there is none, which callers can tell by
  // is_object(). It does not show whether there are more; tests that care compare the total.
  Json store() {
    auto list = embedded()->listDocuments(ids::globalDatabase, ids::stores, {});
    return list.documents.empty() ? Json() : list.documents[0];
  }
};

// Sets make the comparison independent of the order in which the server lists things. An item
// without the field enters as an empty string and so shows up as a difference.
std::set<std::string> keysOf(const Json& list, const char* field = "key") {
  std::set<std::string> out;
  for (const auto& item : list) out.insert(item.value(field, std::string()));
  return out;
}

// The counterpart of keysOf for the described side: both give plain sets of keys, so a failed
// comparison prints what is missing or extra.
template <class Items>
std::set<std::string> schemaKeys(const Items& items) {
  std::set<std::string> out;
  for (const auto& item : items) out.insert(item.key);
  return out;
}

// A server refuses a document with a key its collection has no attribute for: every key
// a record writes must be described.
TEST(Schema, DescribesEveryKeyTheRecordsWrite) {
  // Looks through the shop, global and template collections and returns a pointer into the
  // schema's own lists, or null for an id that none of them describes.
  auto collection = [](const std::string& id) -> const schema::Collection* {
    for (const auto* list : {&schema::shopCollections(), &schema::globalDatabase().collections,
                             &schema::templateDatabase().collections})
      for (const auto& c : *list)
        if (c.id == id) return &c;
    return nullptr;
  };
  // Records with default values are enough here, since the keys matter most. Stores appear twice
  // because provisioning builds its document by a path of its own, apart from the entity.
  const std::vector<std::pair<const char*, Json>> written = {
      {ids::branches, BranchEntity{}.toJson()},
      {ids::conditions, ConditionEntity{}.toJson()},
      {ids::customers, CustomerEntity{}.toJson()},
      {ids::devices, DeviceEntity{}.toJson()},
      {ids::manufacturers, Manufacturer{}.toJson()},
      {ids::faults, ErrorEntity{}.toJson()},
      {ids::invoices, InvoiceEntity{}.toJson()},
      {ids::invoicePayments, InvoicePayment{}.toJson()},
      {ids::invoiceCancellations, stornoRecordJson("r")},
      {ids::invoiceStates, invoiceClosedRecordJson("r")},
      {ids::jobs, JobEntity{}.toJson()},
      {ids::deliveryTargets, DeliveryTarget{}.toJson()},
      {ids::partnerEstimates, ExternalKVA{}.toJson(true)},
      {ids::costEstimates, KvaEntity{}.toJson()},
      {ids::loaners, LoanerEntity{}.toJson()},
      {ids::maintenances, MaintenanceEntity{}.toJson()},
      {ids::offers, OfferEntity{}.toJson()},
      {ids::individualParts, IndividualPartEntity{}.toJson()},
      {ids::parts, PartEntity{}.toJson()},
      {ids::taxRates, Tax{}.toJson()},
      {ids::accountingConnections, PartnerConnectionEntity{}.toJson()},
      {ids::processes, ProcessEntity{}.toJson()},
      {ids::signatureRequests, JobToSignEntity{}.toJson()},
      {ids::statistics, StatisticDocumentEntity{}.toJson()},
      {ids::statuses, StatusEntity{}.toJson()},
      {ids::storagePlaces, StoragePlaceEntity{}.toJson()},
      {ids::stores, StoreEntity{}.toJson()},
      {ids::stores, provisioning::storeDocument({"S", "a@b.de"}, "team", "db")},
      {ids::appVersions, provisioning::appVersionDocument()},
  };
  for (const auto& [id, json] : written) {
    const schema::Collection* c = collection(id);
    ASSERT_NE(c, nullptr) << id;
    for (const auto& [key, value] : json.items()) {
      // Fields such as "$id" belong to the server and are not attributes. Searching backwards from
      // position 0 can match only at the very start of the key.
      if (key.rfind('$', 0) == 0) continue;
      const schema::Attribute* a = nullptr;
      for (const auto& candidate : c->attributes)
        if (candidate.key == key) a = &candidate;
      // Reports and goes on, so one run lists all missing keys; the rest of the loop body needs a
      // valid attribute.
      if (!a) {
        ADD_FAILURE() << c->name << ": " << key << " not described";
        continue;
      }
      // And of the described type: the server refuses a value of another.
      auto fits = [&](const Json& v) {
        switch (a->type) {
          case schema::AttributeType::string:
          case schema::AttributeType::datetime:
            return v.is_string();
          case schema::AttributeType::integer:
            return v.is_number_integer();
          case schema::AttributeType::floating:
            // Whole numbers fit a floating attribute, but not the other way round: 0 passes here,
            // while 0.0 would fail as an integer.
            return v.is_number();
          case schema::AttributeType::boolean:
            return v.is_boolean();
        }
        return false;
      };
      // A null has no type to compare. Its key has already been checked above, so an optional
      // field still has to be described.
      if (value.is_null()) continue;
      if (a->array) {
        EXPECT_TRUE(value.is_array()) << c->name << ": " << key;
        // Each element is checked on its own; an empty list passes with any element type.
        for (const auto& v : value) EXPECT_TRUE(fits(v)) << c->name << ": " << key << " " << v;
      } else {
        EXPECT_TRUE(fits(value)) << c->name << ": " << key << " " << value;
      }
    }
  }
}

TEST_F(AdminRemote, AServerWithoutCountersAndTransactionsIsRefusedBeforeAnyWrite) {
  appwrite->setVersion("1.7.4");
  // Drops what was recorded so far, so that the loop below sees only requests of the two commands.
  appwrite->clearExchanges();
  for (const char* command : {"init", "status"}) {
    const AdminRun run = std::string(command) == "init" ? init() : admin("status");
    EXPECT_EQ(run.code, 1) << command;
    EXPECT_NE(run.err.find("Der Server hat die Version 1.7.4; Korvanto braucht mindestens "
                           "Appwrite 1.8.0"),
              std::string::npos)
        << run.err;
  }
  // Both commands may ask for the version and nothing else. One more path here would mean the tool
  // had touched the server before refusing it.
  for (const auto& e : appwrite->exchanges())
    EXPECT_EQ(e.request.path, "/v1/health/version") << e.request.method;
  EXPECT_TRUE(appwrite->adminState()["databases"].empty());
  // A pre-release suffix is accepted as long as the numbers are high enough.
  for (const char* version : {"1.8.0", "1.8.1-rc.1", "2.0.0"})
    EXPECT_TRUE(backend::serverVersionSupported(version)) << version;
  // Besides older versions, text that is not a full three-part version is refused: empty, a word,
  // or "1.8" without its last number.
  for (const char* version : {"1.7.4", "1.6.2", "", "neu", "1.8"})
    EXPECT_FALSE(backend::serverVersionSupported(version)) << version;
}

TEST_F(AdminRemote, InitProvisionsTheDescribedShopOnceAndStatusSeesIt) {
  // Exit code 3 says that the server was reached but holds no finished shop; once init has run,
  // the same command gives 0.
  EXPECT_EQ(admin("status").code, 3);
  const AdminRun first = init();
  ASSERT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(admin("status").code, 0);

  // This snapshot serves twice: the checks below read from it, and at the end it must equal the
  // state after the second run.
  const Json state = appwrite->adminState();
  const Json shop = store();
  ASSERT_TRUE(shop.is_object());
  const std::string team = shop["teamID"], shopDb = shop["storeSpecificDatabase"];
  EXPECT_EQ(shop["storeName"], "Handy Klinik");
  EXPECT_EQ(shop["2Ready"], true);

  // Every described collection with exactly its attributes (types, sizes, defaults, lists)
  // and indexes; the shop's collections belong to its team.
  auto check = [&](const std::string& db, const schema::Collection& c,
                   const std::vector<std::string>& permissions) {
    SCOPED_TRACE(c.name);
    // A failed assertion leaves only this call of the lambda, so the remaining collections are
    // still checked.
    ASSERT_TRUE(state["databases"][db]["collections"].contains(c.id));
    const Json& made = state["databases"][db]["collections"][c.id];
    EXPECT_EQ(made["permissions"], Json(permissions));
    // The sets are compared first because the loops below only look at pairs with equal keys; a
    // missing attribute would pass through them unnoticed.
    EXPECT_EQ(keysOf(made["attributes"]), schemaKeys(c.attributes));
    EXPECT_EQ(keysOf(made["indexes"]), schemaKeys(c.indexes));
    for (const auto& a : c.attributes)
      for (const auto& m : made["attributes"])
        if (m["key"] == a.key) {
          EXPECT_EQ(m["array"], a.array) << a.key;
          // The size is compared for strings only, and the default for single values only, not for
          // lists.
          if (a.type == schema::AttributeType::string) {
            EXPECT_EQ(m["size"], a.size) << a.key;
          }
          if (!a.array) {
            EXPECT_EQ(m["default"], a.defaultValue) << a.key;
          }
        }
  };
  // The global and template collections carry their permissions in the description itself. Those
  // of a shop are built from its team's id, which exists only after provisioning.
  for (const auto* d : {&schema::globalDatabase(), &schema::templateDatabase()})
    for (const auto& c : d->collections) check(d->id, c, c.permissions);
  for (const auto& c : schema::shopCollections()) check(shopDb, c, schema::teamPermissions(team));
  // The loop above finds missing collections; the count finds surplus ones.
  EXPECT_EQ(state["databases"][shopDb]["collections"].size(), schema::shopCollections().size());
  for (const auto& b : schema::buckets())
    EXPECT_EQ(state["buckets"][b.id]["permissions"], Json(schema::teamPermissions(team))) << b.id;

  // The owner signs in over the server and reaches the shop.
  backend::RemoteBackendClient::Options o;
  // No API key is given here, so the client has just the rights of the account that signs in.
  o.endpoint = appwrite->endpoint();
  o.projectId = AppwriteTestServer::kProject;
  auto owner = backend::RemoteBackendClient::open(o);
  owner->createEmailPasswordSession("chef@example.de", "Geheim!123");
  EXPECT_EQ(backend::Databases(owner).listDocuments(ids::globalDatabase, ids::stores).total, 1);
  // An empty result still counts: the owner can query the shop's jobs, and no example job was left
  // in them.
  EXPECT_EQ(backend::Databases(owner).listDocuments(shopDb, ids::jobs).total, 0);
  // It can take in its first job: the default statuses, handling types and tax rates.
  const auto seeded = provisioning::defaultShopRecords(shop["$id"]);
  // The expected numbers come from the same defaults that provisioning writes, so adding a default
  // record needs no change here.
  for (const auto& records : seeded)
    EXPECT_EQ(backend::Databases(owner).listDocuments(shopDb, records.collection).total,
              static_cast<long long>(records.items.size()))
        << records.collection;
  // The shipped catalogue packages are there for the first-run wizard, each with its file.
  for (const auto& t : provisioning::shippedTemplates()) {
    SCOPED_TRACE(t.file);
    // Device packages and fault packages are listed in different collections; the package's id
    // finds its entry there and is also the id of its file in the bucket.
    const auto listed = embedded()->listDocuments(
        ids::templateDatabase, t.devices ? ids::deviceCategories : ids::faultCategories,
        {backend::Query::equal("kvxId", t.kvxId)});
    // Stops the test before the first document is read from an empty list.
    ASSERT_EQ(listed.total, 1);
    EXPECT_EQ(listed.documents[0]["categoryName"], t.categoryName);
    EXPECT_EQ(embedded()->getFileDownload(ids::transferFiles, t.kvxId),
              std::string(provisioning::shippedTemplateFiles().at(t.file)));
  }
  auto teams = backend::Teams(owner).list();
  ASSERT_EQ(teams["total"], 1);
  EXPECT_EQ(teams["teams"][0]["$id"], team);

  // A second run looks, finds everything and writes nothing, whatever it is given.
  appwrite->clearExchanges();
  // The other shop name and address must have no effect: the run finds the existing shop and
  // neither renames it nor creates a second owner.
  const AdminRun again =
      admin("init", {"--shop-name", "Anderer Name", "--owner-email", "x@example.de"});
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_NE(again.out.find("nichts zu ergänzen"), std::string::npos) << again.out;
  for (const auto& e : appwrite->exchanges()) EXPECT_EQ(e.request.method, "GET") << e.request.path;
  // Comparing the whole state also covers what a look at the request methods alone would not show.
  EXPECT_EQ(appwrite->adminState(), state);
  EXPECT_EQ(embedded()->listDocuments(ids::globalDatabase, ids::stores, {}).total, 1);
}

TEST_F(AdminRemote, InitCompletesAnOlderShopAndLeavesDifferingAttributesAlone) {
  // A shop made without attribute types (the embedded provisioning of the same folder).
  writeFile(dir.file("pw"), "Geheim!123\n");
  // Works on the folder itself, without endpoint or key. Since the test server uses the same
  // folder, the shop made here is the one that the later init finds there.
  ASSERT_EQ(run(KORVANTO_ADMIN_EXE, {"--data-dir", QString::fromStdString(serverFolder), "init",
                                     "--shop-name", "Alt", "--owner-email", "alt@example.de"})
                .code,
            0);
  const std::string shopDb = store()["storeSpecificDatabase"];
  // Older versions described no attributes in the folder.
  for (const auto& c : schema::shopCollections())
    embedded()->setCollectionAttributes(shopDb, c.id, {});
  // One attribute made by hand as something else.
  auto direct = backend::RemoteAdmin::open(
      {appwrite->endpoint(), AppwriteTestServer::kProject, AppwriteTestServer::kApiKey});
  // Has to come after the attributes were emptied, as the key "number" would otherwise be taken
  // already. The description wants a string here.
  direct->post("/databases/" + shopDb + "/collections/" + ids::jobs + "/attributes/integer",
               Json{{"key", "number"}, {"required", false}, {"array", false}});

  const AdminRun completed = init();
  ASSERT_EQ(completed.code, 0) << completed.err;
  EXPECT_NE(completed.out.find("fehlende Teile ergänzt"), std::string::npos) << completed.out;
  // The difference is reported on the error output, yet the run still ends with 0: a differing
  // attribute is a notice, not a failure.
  EXPECT_NE(completed.err.find("Feld number: Typ integer statt string (nicht geändert)"),
            std::string::npos)
      << completed.err;
  const Json jobs = appwrite->adminState()["databases"][shopDb]["collections"][ids::jobs];
  for (const auto& a : jobs["attributes"])
    if (a["key"] == "number") {
      // The type made by hand stays, since changing it could affect stored values. That the
      // attribute exists at all is covered by the comparison of keys below.
      EXPECT_EQ(a["type"], "integer");
    }
  for (const auto& c : schema::shopCollections())
    EXPECT_EQ(
        keysOf(appwrite->adminState()["databases"][shopDb]["collections"][c.id]["attributes"]),
        schemaKeys(c.attributes))
        << c.name;
  // The name passed to the second init was another one; an existing shop keeps its own.
  EXPECT_EQ(store()["storeName"], "Alt");
}

TEST_F(AdminRemote, AnInitCutShortBeforeTheStoreIsFinishedByTheNextRun) {
  // Answers the creation of a store document with an error 500. An empty optional lets the request
  // through, so everything the run creates before that point really exists afterwards.
  appwrite->setFault([](const ServerRequest& r) -> std::optional<RawAnswer> {
    if (r.method == "POST" &&
        r.path.find(std::string(ids::stores) + "/documents") != std::string::npos)
      return RawAnswer{"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n"};
    return std::nullopt;
  });
  EXPECT_EQ(init().code, 1);
  appwrite->setFault(nullptr);
  // Account and team may be there already, but without the store document the shop still counts as
  // not set up.
  EXPECT_EQ(admin("status").code, 3);

  const AdminRun again = init();
  ASSERT_EQ(again.code, 0) << again.err;
  const Json shop = store();
  // Team and shop database share one id. If the second run had made up a new id for just one of
  // them, the two would differ here.
  EXPECT_EQ(shop["teamID"], shop["storeSpecificDatabase"]);
  backend::RemoteBackendClient::Options o;
  o.endpoint = appwrite->endpoint();
  o.projectId = AppwriteTestServer::kProject;
  auto owner = backend::RemoteBackendClient::open(o);
  owner->createEmailPasswordSession("chef@example.de", "Geheim!123");
  EXPECT_EQ(backend::Databases(owner).listDocuments(ids::globalDatabase, ids::stores).total, 1);
  const Json teams = backend::Teams(owner).list();
  EXPECT_EQ(teams["total"], 1);  // the team of the first run, not a second one
  EXPECT_EQ(teams["teams"][0]["$id"], shop["teamID"]);

  // Another account of the address, owning no team, is not taken over.
  writeFile(dir.file("pw"), "Geheim!123\n");
  // A second server over an empty folder of its own. The account created there has the owner's
  // address but another password and no team, so it cannot be what an interrupted run left behind.
  TempDir other;
  AppwriteTestServer second(other.path());
  second.setFault(nullptr);
  auto direct = backend::RemoteAdmin::open(
      {second.endpoint(), AppwriteTestServer::kProject, AppwriteTestServer::kApiKey});
  direct->post("/users", Json{{"userId", "unique()"},
                              {"email", "chef@example.de"},
                              {"password", "Fremd!1234"},
                              {"name", "Fremd"}});
  // The arguments are written out because admin() would address the fixture's server instead of
  // the second one.
  const AdminRun taken =
      run(KORVANTO_ADMIN_EXE,
          {"init", "--endpoint", QString::fromStdString(second.endpoint()), "--project",
           AppwriteTestServer::kProject, "--api-key-file", QString::fromStdString(keyFile),
           "--shop-name", "S", "--owner-email", "chef@example.de"});
  EXPECT_EQ(taken.code, 1);
  EXPECT_NE(taken.err.find("besteht bereits"), std::string::npos) << taken.err;
}

// A program on another computer was killed in the middle of a save: its journal entry is
// open and its storage place held by a job that was never written. The status run puts
// it right with the key's rights, before any program saves again.
TEST_F(AdminRemote, StatusFinishesASaveAProgramWasKilledIn) {
  ASSERT_EQ(init().code, 0);
  const std::string shopDb = store()["storeSpecificDatabase"];
  // Kept open during the whole test, so the same handle prepares the interrupted save and later
  // reads what the tool made of it.
  auto server = embedded();
  StoragePlaceEntity place;
  place.name = "A1";
  // Takes the entity's normal record and marks the place as held by a job id for which no job
  // document exists.
  Json held = place.toJson();
  held["jobID"] = "nie-gespeichert";
  held["connectedJob"] = "7";
  const std::string placeId = server->createDocument(shopDb, ids::storagePlaces, "unique()",
                                                     held, std::nullopt)
                                  .at("$id")
                                  .get<std::string>();
  // The entry that a killed program leaves: state open, and the places it meant to take. Both
  // "take" and "took" hold JSON as text, so "take" reads {"places":["<id>"]} for the place created
  // above.
  server->createDocument(shopDb, ids::jobSaveJournal, "unique()",
                         Json{{"jobID", "nie-gespeichert"},
                              {"jobNumber", "7"},
                              {"worker", "Erika"},
                              {"writer", "anderer-rechner/4711/1"},
                              {"until", 1},  // its time ran out long ago
                              {"state", "open"},
                              {"take", Json{{"places", {placeId}}}.dump()},
                              {"took", "{}"}},
                         std::nullopt);
  appwrite->clearExchanges();

  const AdminRun status = admin("status");
  ASSERT_EQ(status.code, 0) << status.err;
  EXPECT_NE(status.out.find("Abgebrochene Speichervorgänge abgeschlossen: 1"), std::string::npos)
      << status.out;
  // Undone means both: the place is free again, and the journal entry that described the save is
  // gone.
  EXPECT_TRUE(server->getDocument(shopDb, ids::storagePlaces, placeId, {})["jobID"].is_null());
  EXPECT_EQ(server->listDocuments(shopDb, ids::jobSaveJournal, {}).total, 0);
  // The undo ran as a step of the server: under the shop's lock, in one transaction.
  const auto transactions = appwrite->transactions();
  ASSERT_EQ(transactions.size(), 1u);
  EXPECT_EQ(transactions[0].second, "committed");
  // The lock document is named after the shop's database. Its time is even once the lock has been
  // given back, so the remainder by 2 tells without knowing the time itself.
  EXPECT_EQ(server->getDocument(ids::globalDatabase, schema::kSerialLocks, shopDb, {})
                    .at("until")
                    .get<long long>() %
                2,
            0);
  // A second status finds nothing left to finish and so does not print the line again.
  EXPECT_EQ(admin("status").out.find("Abgebrochene"), std::string::npos);
}

TEST_F(AdminRemote, KeyOnlyFromAFileNeverShownAndNoPlainHttpToOtherMachines) {
  // Exit code 2 stands for wrong usage, in contrast to 1 for a run that failed. The message has to
  // name the option that takes a file instead.
  const AdminRun onCommandLine =
      run(KORVANTO_ADMIN_EXE,
          {"status", "--endpoint", QString::fromStdString(appwrite->endpoint()), "--project",
           AppwriteTestServer::kProject, "--api-key", AppwriteTestServer::kApiKey});
  EXPECT_EQ(onCommandLine.code, 2);
  EXPECT_NE(onCommandLine.err.find("--api-key-file"), std::string::npos);

  const AdminRun missing =
      admin("status", {"--api-key-file", QString::fromStdString(dir.file("nix"))});
  EXPECT_NE(missing.code, 0);

  // The address in a local network is refused just like the public name: being nearby does not
  // make a plain connection acceptable for the key.
  for (const char* url : {"http://shop.example.de/v1", "http://192.168.1.20/v1"}) {
    const AdminRun clear =
        run(KORVANTO_ADMIN_EXE, {"status", "--endpoint", url, "--project", "p", "--api-key-file",
                                 QString::fromStdString(keyFile)});
    EXPECT_EQ(clear.code, 1) << url;
    EXPECT_NE(clear.err.find("verschlüsselte Verbindung (https)"), std::string::npos) << clear.err;
  }

  // A wrong key is refused by the server; neither key reaches output or any file written.
  writeFile(dir.file("wrong-key"), "falscher-schluessel-123\n");
  const AdminRun wrong =
      admin("status", {"--api-key-file", QString::fromStdString(dir.file("wrong-key"))});
  EXPECT_EQ(wrong.code, 1);
  const AdminRun ok = init();
  ASSERT_EQ(ok.code, 0) << ok.err;
  // Nothing is expected to answer on this port, which brings the text of a connection error into
  // the check below.
  const AdminRun unreachable =
      run(KORVANTO_ADMIN_EXE, {"status", "--endpoint", "http://127.0.0.1:9/v1", "--project", "p",
                               "--api-key-file", QString::fromStdString(keyFile)});
  EXPECT_EQ(unreachable.code, 1);
  // Covers three ways a run can end: refused by the server, successful, and not connected at all.
  for (const auto* r : {&wrong, &ok, &unreachable})
    for (const std::string* text : {&r->out, &r->err}) {
      EXPECT_EQ(text->find(AppwriteTestServer::kApiKey), std::string::npos) << *text;
      // Searches for the beginning of the wrong key only, so a shortened form of it would be
      // noticed as well.
      EXPECT_EQ(text->find("falscher-schluessel"), std::string::npos) << *text;
    }
  // environment() sends the tool's data, documents and downloads to this folder, so whatever it
  // wrote there, logs included, is found here.
  QDirIterator files(QString::fromStdString(dir.file("home")), QDir::Files,
                     QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const std::string content = readFile(files.next().toStdString());
    EXPECT_EQ(content.find(AppwriteTestServer::kApiKey), std::string::npos)
        << files.filePath().toStdString();
  }
  // On the wire the key travels as a header only.
  for (const auto& e : appwrite->exchanges()) {
    // Bodies and query values are searched over all recorded requests. Headers are left out, since
    // the key belongs there.
    EXPECT_EQ(e.request.body.find(AppwriteTestServer::kApiKey), std::string::npos);
    for (const auto& [name, value] : e.request.query)
      EXPECT_EQ(value.find(AppwriteTestServer::kApiKey), std::string::npos);
  }
}

TEST_F(AdminRemote, DeployUploadsOneDeploymentPerFunctionAndSetsVariablesFromFiles) {
  writeFile(dir.file("secret"), "client-secret-1\n");
  // The option names the variable and a file, not the value, so the secret itself does not stand
  // on the command line.
  const QStringList vars{"--variable", "KORVANTO_LEXOFFICE_CLIENT_SECRET=" +
                                           QString::fromStdString(dir.file("secret"))};
  const AdminRun first = admin("deploy-functions", vars);
  ASSERT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(first.out.find("client-secret-1"), std::string::npos);

  // Fills the registry in the test's own process; the lookup below needs it to learn which
  // functions admit guests.
  registerServerFunctions();
  Json functions = appwrite->adminState()["functions"];
  EXPECT_EQ(functions.size(), schema::serverFunctions().size());
  for (const auto& f : schema::serverFunctions()) {
    SCOPED_TRACE(f.name);
    ASSERT_TRUE(functions.contains(f.id));
    const Json& made = functions[f.id];
    const bool guests = backend::FunctionRegistry::instance().find(f.id)->guests;
    // Who may call a function follows from its registration: "any" if guests are admitted,
    // otherwise "users", meaning signed-in accounts.
    EXPECT_EQ(made["execute"], Json::array({guests ? "any" : "users"}));
    ASSERT_EQ(made["deployments"].size(), 1u);
    EXPECT_EQ(made["deployments"][0]["entrypoint"], "src/index.cc");
    EXPECT_EQ(made["deployments"][0]["activate"], true);
    // Hides the argument list of the same name inside the loop; the outer one is used again for
    // the second deployment.
    std::map<std::string, std::string> vars;
    for (const auto& v : made["variables"]) vars[v["key"]] = v["value"];
    // The tool adds the server key by itself, beside the variables given as arguments, so each
    // function ends up with two.
    EXPECT_EQ(vars["KORVANTO_SERVER_API_KEY"], AppwriteTestServer::kApiKey);
    EXPECT_EQ(vars["KORVANTO_LEXOFFICE_CLIENT_SECRET"], "client-secret-1");
  }

  // The archive is the serial step's entry point with the sources it is built from.
  const std::string archive = appwrite->deploymentArchive(ids::serialStepsFunction, 0);
  writeFile(dir.file("steps.tar.gz"), archive);
  // tar unpacks into an existing folder but does not create it.
  QDir().mkpath(QString::fromStdString(dir.file("unpacked")));
  QProcess tar;
  tar.start("tar", {"-xzf", QString::fromStdString(dir.file("steps.tar.gz")), "-C",
                    QString::fromStdString(dir.file("unpacked"))});
  ASSERT_TRUE(tar.waitForFinished(60000));
  ASSERT_EQ(tar.exitCode(), 0);
  // The entry file is made for one function: it has to contain that function's id.
  EXPECT_NE(readFile(dir.file("unpacked/src/index.cc")).find(ids::serialStepsFunction),
            std::string::npos);
  for (const char* path : {"korvanto/CMakeLists.txt", "korvanto/src/functions/serial_steps.cpp",
                           "korvanto/tools/functions-runtime/function_entry.h",
                           "korvanto/tools/functions-runtime/build.sh"})
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(dir.file("unpacked/") + path))) << path;

  // Again with a new secret: a second deployment each, the variable changed, not doubled.
  writeFile(dir.file("secret"), "client-secret-2\n");
  ASSERT_EQ(admin("deploy-functions", vars).code, 0);
  functions = appwrite->adminState()["functions"];
  for (const auto& f : schema::serverFunctions()) {
    // A new deployment is added to the earlier one, while the variables stay two: the server key
    // and the secret with its new value.
    EXPECT_EQ(functions[f.id]["deployments"].size(), 2u);
    EXPECT_EQ(functions[f.id]["variables"].size(), 2u);
    for (const auto& v : functions[f.id]["variables"])
      if (v["key"] == "KORVANTO_LEXOFFICE_CLIENT_SECRET") {
        EXPECT_EQ(v["value"], "client-secret-2");
      }
  }

  // "kaputt" lacks the equals sign. "klein" names a file that exists, so its lower-case name is
  // what gets it refused; both count as wrong usage.
  EXPECT_EQ(admin("deploy-functions", {"--variable", "kaputt"}).code, 2);
  EXPECT_EQ(admin("deploy-functions",
                  {"--variable", "klein=" + QString::fromStdString(dir.file("secret"))})
                .code,
            2);
}

TEST_F(AdminRemote, EntryPointAnswersJsonForABodyAndTheCaller) {
  ASSERT_EQ(init().code, 0);
  const Json shop = store();
  const std::string storeId = shop["$id"], team = shop["teamID"];
  const std::string shopDb = shop["storeSpecificDatabase"];
  std::string ownerId;
  const Json users = appwrite->adminState()["users"];
  // The state lists users by id, so the owner's id is found through the address used at init.
  for (const auto& [id, user] : users.items())
    if (user["email"] == "chef@example.de") ownerId = id;
  ASSERT_FALSE(ownerId.empty());

  // Runs one function as its own program: the body goes in as JSON on the input, and the answer
  // comes back as JSON on the output. An empty user leaves out --user, which makes the caller a
  // guest.
  auto entry = [&](const std::string& function, const std::string& user, const Json& body) {
    QStringList args{"--function", QString::fromStdString(function)};
    if (!user.empty()) args << "--user" << QString::fromStdString(user);
    // These must be set before run(), which copies the environment when it starts the program.
    // They go out of scope with the lambda and so do not reach the tool runs of other tests.
    ScopedEnv endpoint("APPWRITE_FUNCTION_API_ENDPOINT", appwrite->endpoint());
    ScopedEnv project("APPWRITE_FUNCTION_PROJECT_ID", AppwriteTestServer::kProject);
    ScopedEnv key("KORVANTO_SERVER_API_KEY", AppwriteTestServer::kApiKey);
    const AdminRun r = run(KORVANTO_FUNCTION_RUNNER_EXE, args, body.dump());
    // Parsing without exceptions turns unreadable output into a value that is no object. The check
    // below then prints what the program really wrote.
    Json answer = Json::parse(r.out, nullptr, false);
    EXPECT_TRUE(answer.is_object()) << r.out << r.err;
    return std::make_pair(r.code, answer);
  };

  // The caller's teams come from the server: a member sees the shop's team, a guest not.
  auto [memberCode, member] = entry(ids::publicStoreFunction, ownerId, Json{{"storeID", storeId}});
  EXPECT_EQ(memberCode, 0);
  EXPECT_EQ(member["error"], nullptr);
  EXPECT_EQ(member["store"]["teamID"], team);
  auto [guestCode, guest] = entry(ids::publicStoreFunction, "", Json{{"storeID", storeId}});
  EXPECT_EQ(guestCode, 0);
  // The guest still gets the store, but with the team's id blanked.
  EXPECT_EQ(guest["store"]["teamID"], "");

  // The serial step runs over the server under the shop's lock, and gives it back.
  auto [stepCode, step] = entry(ids::serialStepsFunction, ownerId,
                                Json{{"action", "openJournal"}, {"storeSpecificDatabase", shopDb}});
  EXPECT_EQ(stepCode, 0);
  EXPECT_EQ(step["error"], nullptr) << step.dump();
  // Given back: its time is even.
  const auto locks = embedded()->listDocuments(ids::globalDatabase, schema::kSerialLocks, {});
  // Exactly one lock document may exist: the step has to use the shop's lock rather than add one
  // per call.
  ASSERT_EQ(locks.total, 1);
  EXPECT_EQ(locks.documents[0].at("until").get<long long>() % 2, 0);
  auto [otherCode, other] =
      entry(ids::serialStepsFunction, ownerId,
            Json{{"action", "openJournal"}, {"storeSpecificDatabase", "fremd"}});
  // A refusal by the function itself is a normal answer: the program ends with 0 and the reason
  // stands in "error".
  EXPECT_EQ(otherCode, 0);
  EXPECT_EQ(other["error"], "Kein Zugriff auf die Daten dieses Shops.");

  // The user management keeps account, membership and roles on the server.
  auto [createCode, created] = entry(ids::userManagementFunction, ownerId,
                                     Json{{"createUser", true},
                                          {"email", "neu@example.de"},
                                          {"password", "Passwort1"},
                                          {"firstName", "Mehmet Ali"},
                                          {"lastName", "Yılmaz-Schneider"},
                                          {"admin", false}});
  EXPECT_EQ(createCode, 0);
  ASSERT_EQ(created["error"], nullptr) << created.dump();
  const std::string workerId = created["$id"];
  auto [listCode, listed] = entry(ids::userManagementFunction, ownerId, Json{{"listUsers", true}});
  // The owner counts as a worker too, so the list holds two after one was created.
  EXPECT_EQ(listed["workers"].size(), 2u) << listed.dump();
  // The name's parts as typed, kept beside the account's name on the server.
  for (const auto& w : listed["workers"]) {
    // Each entry of the list is itself JSON as text and has to be parsed once more.
    const Json doc = Json::parse(w.get<std::string>());
    if (doc["$id"] != workerId) continue;
    EXPECT_EQ(doc["firstName"], "Mehmet Ali");
    EXPECT_EQ(doc["lastName"], "Yılmaz-Schneider");
  }
  backend::RemoteBackendClient::Options o;
  o.endpoint = appwrite->endpoint();
  o.projectId = AppwriteTestServer::kProject;
  // Signing in as the new worker shows that the account is real and takes the password as typed.
  auto worker = backend::RemoteBackendClient::open(o);
  EXPECT_NO_THROW(worker->createEmailPasswordSession("neu@example.de", "Passwort1"));
  EXPECT_EQ(backend::Teams(worker).list()["teams"][0]["$id"], team);
  // Read with the worker's own session, so the split name must be readable for the worker and not
  // just in the administrator's list.
  const MyUserEntity own = MyUserEntity::fromJson(backend::Account(worker).get());
  EXPECT_EQ(own.firstName, "Mehmet Ali");
  EXPECT_EQ(own.lastName, "Yılmaz-Schneider");
  // The same request that worked for the owner, now from a worker created without the admin role.
  auto [refusedCode, refused] = entry(ids::userManagementFunction, workerId,
                                      Json{{"createUser", true},
                                           {"email", "x@example.de"},
                                           {"password", "Passwort1"},
                                           {"firstName", "X"}});
  EXPECT_EQ(refused["error"],
            "Keine Berechtigung: nur Administratoren dürfen Mitarbeiter verwalten.");
  auto [editCode, edited] = entry(ids::userManagementFunction, ownerId,
                                  Json{{"editUser", true},
                                       {"workerID", workerId},
                                       {"email", "nina@example.de"},
                                       {"firstName", "Nina"},
                                       {"admin", true}});
  EXPECT_EQ(edited["error"], nullptr) << edited.dump();
  // The session opened before the edit is used again here, so changing address and role must not
  // have ended it.
  auto members = backend::Teams(worker).listMemberships(team);
  for (const auto& m : members["memberships"])
    if (m["userId"] == workerId) {
      EXPECT_NE(std::find(m["roles"].begin(), m["roles"].end(), "admin"), m["roles"].end());
    }

  // A guest may not call what needs a session; an unknown id is no function.
  EXPECT_EQ(entry(ids::serialStepsFunction, "", Json::object()).first, 1);
  EXPECT_EQ(entry("keine-funktion", ownerId, Json::object()).first, 1);
}

}  // namespace
}  // namespace korvanto::test
