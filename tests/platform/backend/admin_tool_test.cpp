/*
 * Runs the admin program as a separate process on a temporary data directory and checks what it
 * leaves behind. After each run the tests look at the exit code and the error text, then open the
 * same directory through the embedded backend to inspect the result or sign in. They cover the
 * first setup of a shop, the collections and buckets made with it, and the refusal of bad input.
 */
#include <QProcess>

#include "backend_fixture.h"
#include "functions/schema.h"
#include "packages/repository_frame/repository_frame.h"

namespace korvanto::test {
namespace {

struct ToolRun {
  int code;
  std::string err;
};

class AdminTool : public ::testing::Test {
 protected:
  TempDir dir;
  std::string data = dir.file("data");
  // Passes the password through a file named in the environment, not as an argument. The file is
  // rewritten for each run, so one test can use several passwords in turn.
  ToolRun admin(const QStringList& args, const std::string& password = "Geheim!123") {
    writeFile(dir.file("pw"), password + "\n");
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("KORVANTO_ADMIN_PASSWORD_FILE", QString::fromStdString(dir.file("pw")));
    p.setProcessEnvironment(env);
    p.start(KORVANTO_ADMIN_EXE, QStringList{"--data-dir", QString::fromStdString(data)} + args);
    // Blocks until the program ends, for at most a minute; the exit code and error text are read
    // only afterwards.
    p.waitForFinished(60000);
    return {p.exitCode(), p.readAllStandardError().toStdString()};
  }
};

TEST_F(AdminTool, InitThenSignIn) {
  // Exit code 3 means that the directory holds no shop yet.
  EXPECT_EQ(admin({"status"}).code, 3);
  ASSERT_EQ(admin({"init", "--shop-name", "Handy Klinik", "--owner-email", "chef@example.de"}).code,
            0);
  EXPECT_EQ(admin({"status"}).code, 0);

  auto client = backend::EmbeddedBackend::open(data, {false});
  backend::Account(client).createEmailPasswordSession("chef@example.de", "Geheim!123");
  auto teams = backend::Teams(client).list();
  ASSERT_EQ(teams["total"], 1);
  auto members = backend::Teams(client).listMemberships(teams["teams"][0]["$id"]);
  // The owner may hold further roles, so admin is searched for and not compared with the whole
  // list.
  EXPECT_NE(std::find(members["memberships"][0]["roles"].begin(),
                      members["memberships"][0]["roles"].end(), "admin"),
            members["memberships"][0]["roles"].end());

  auto stores = backend::Databases(client).listDocuments(ids::globalDatabase, ids::stores);
  ASSERT_EQ(stores.total, 1);
  const Json& store = stores.documents[0];
  EXPECT_EQ(store["storeName"], "Handy Klinik");
  // The counters must start at these values and not at zero.
  EXPECT_EQ(store["jobNumber"], 120000);
  EXPECT_EQ(store["customerNumber"], 23000);
  EXPECT_EQ(store["deliveryNumber"], 69999);
  EXPECT_EQ(store["invoiceNumber"], 1200000);
  EXPECT_EQ(store["2Ready"], true);  // a new shop offers no migration
  // The shop's jobs lie in a database of their own, whose id is found only in the store document.
  // Listing it as the owner shows that it exists and that the owner has access.
  const std::string shopDb = store["storeSpecificDatabase"];
  EXPECT_EQ(backend::Databases(client).listDocuments(shopDb, ids::jobs).total, 0);
  EXPECT_EQ(
      backend::Databases(backend::EmbeddedBackend::open(data, {false}))
          .getDocument(ids::templateDatabase, ids::appVersions, ids::appVersionDocument)["version"],
      "2.0.10");

  // a second init changes nothing
  auto again = admin({"init", "--shop-name", "Anderer", "--owner-email", "x@example.de"});
  // The refusal must say that a shop is already there, and the number of stores must stay at one.
  EXPECT_NE(again.code, 0);
  EXPECT_NE(again.err.find("bereits"), std::string::npos);
  EXPECT_EQ(backend::Databases(client).listDocuments(ids::globalDatabase, ids::stores).total, 1);
}

// The embedded init makes its collections and buckets from the same description a server
// is provisioned with.
TEST_F(AdminTool, InitMakesEveryDescribedCollectionAndBucket) {
  ASSERT_EQ(admin({"init", "--shop-name", "S", "--owner-email", "chef@example.de"}).code, 0);
  // The elevated client reads without a sign-in, so a failure below means a missing collection or
  // bucket and not a missing permission.
  auto server = backend::EmbeddedBackend::open(data, {false})->elevated();
  const std::string shopDb = server->listDocuments(ids::globalDatabase, ids::stores, {})
                                 .documents.at(0)
                                 .at("storeSpecificDatabase");
  // An empty collection lists without an error; one that does not exist throws.
  auto reachable = [&](const std::string& db, const std::string& collection) {
    try {
      server->listDocuments(db, collection, {backend::Query::limit(1)});
      return true;
    } catch (const backend::BackendException&) {
      return false;
    }
  };
  for (const auto* d : {&schema::globalDatabase(), &schema::templateDatabase()})
    for (const auto& c : d->collections) EXPECT_TRUE(reachable(d->id, c.id)) << c.name;
  for (const auto& c : schema::shopCollections()) EXPECT_TRUE(reachable(shopDb, c.id)) << c.name;
  for (const auto& b : schema::buckets()) {
    try {
      // No file has this id, so the download has to fail, and the type of the error tells a
      // missing file from a missing bucket.
      server->getFileDownload(b.id, "keine-datei");
      ADD_FAILURE() << b.name;
    } catch (const backend::BackendException& e) {
      EXPECT_EQ(e.type(), "storage_file_not_found") << b.name;  // the bucket is there
    }
  }
}

TEST_F(AdminTool, RefusesBadInputWithoutWriting) {
  auto shortPw = admin({"init", "--shop-name", "S", "--owner-email", "chef@example.de"}, "kurz");
  EXPECT_NE(shortPw.code, 0);
  EXPECT_NE(shortPw.err.find("mindestens 8 Zeichen"), std::string::npos);
  EXPECT_NE(admin({"init", "--shop-name", "S", "--owner-email", "keine-adresse"}).code, 0);
  // The password is not accepted on the command line; an unknown option gives code 2.
  EXPECT_EQ(admin({"init", "--password", "x"}).code, 2);
  // Still 3: none of the refused runs left a shop behind, so the proper init below can use the
  // same directory.
  EXPECT_EQ(admin({"status"}).code, 3);

  ASSERT_EQ(admin({"init", "--shop-name", "S", "--owner-email", "chef@example.de"}).code, 0);
  ASSERT_EQ(admin({"add-user", "--email", "kollege@example.de"}).code, 0);
  // The colleague was added with the default password of the helper, so signing in with the new
  // one proves that the reset took effect.
  ASSERT_EQ(admin({"reset-password", "--email", "kollege@example.de"}, "NeuesPasswort1").code, 0);
  auto client = backend::EmbeddedBackend::open(data, {false});
  EXPECT_NO_THROW(
      backend::Account(client).createEmailPasswordSession("kollege@example.de", "NeuesPasswort1"));
  // A reset for an unknown address fails and does not create a user.
  EXPECT_NE(admin({"reset-password", "--email", "fremd@example.de"}).code, 0);
}

}  // namespace
}  // namespace korvanto::test
