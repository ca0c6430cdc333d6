#include <QFile>
#include <regex>
#include <thread>

#include "backend_fixture.h"

namespace korvanto::test {
namespace {

class Documents : public BackendTest {
 protected:
  void SetUp() override {
    server->createDatabase("db", "db", "");
    server->createCollection("db", "c", "c");
  }
  template <class F>
  int codeOf(F f) {
    try {
      f();
    } catch (const backend::BackendException& e) {
      return e.code();
    }
    return 0;
  }
};

TEST_F(Documents, CreateUpdateDelete) {
  auto doc = server->createDocument("db", "c", "unique()", {{"name", "A"}, {"n", 1}}, std::nullopt);
  const std::string id = doc["$id"];
  EXPECT_EQ(id.size(), 20u);
  const std::regex stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}\+00:00)");
  EXPECT_TRUE(std::regex_match(doc["$createdAt"].get<std::string>(), stamp));
  EXPECT_EQ(doc["$databaseId"], "db");
  EXPECT_EQ(doc["$collectionId"], "c");
  EXPECT_NE(server->createDocument("db", "c", "unique()", Json::object(), std::nullopt)["$id"], id);

  server->createDocument("db", "c", "fixed", {{"x", 1}}, std::nullopt);
  EXPECT_EQ(codeOf([&] {
              server->createDocument("db", "c", "fixed", {{"x", 2}}, std::nullopt);
            }),
            409);
  EXPECT_EQ(server->getDocument("db", "c", "fixed", {})["x"], 1);

  // partial: keys not sent stay
  auto updated = server->updateDocument("db", "c", id, {{"n", 2}}, std::nullopt);
  EXPECT_EQ(updated["name"], "A");
  EXPECT_EQ(updated["n"], 2);
  EXPECT_EQ(updated["$createdAt"], doc["$createdAt"]);

  // the text index follows every change: new texts found, old and removed ones not
  auto found = [&](const char* attr, const char* needle) {
    return server->listDocuments("db", "c", {backend::Query::contains(attr, needle)}).total;
  };
  server->updateDocument("db", "c", id, {{"name", "Werkstatt Süd"}, {"city", "Köln"}},
                         std::nullopt);
  EXPECT_EQ(found("name", "stat"), 1);
  server->updateDocument("db", "c", id, {{"name", "Filiale Nord"}, {"city", nullptr}},
                         std::nullopt);
  EXPECT_EQ(found("name", "stat"), 0);
  EXPECT_EQ(found("name", "nord"), 1);
  EXPECT_EQ(found("city", "köln"), 0);
  server->updateDocument("db", "c", id, {{"n", 3}}, std::nullopt);
  EXPECT_EQ(found("name", "nord"), 1);

  server->deleteDocument("db", "c", id);
  EXPECT_EQ(found("name", "nord"), 0);
  try {
    server->deleteDocument("db", "c", id);
    ADD_FAILURE();
  } catch (const backend::BackendException& e) {
    EXPECT_EQ(e.code(), 404);
    EXPECT_EQ(e.type(), "document_not_found");
    EXPECT_EQ(e.message(), "Document with the requested ID could not be found.");
    EXPECT_STREQ(e.what(),
                 "AppwriteException: document_not_found, Document with the requested ID could not "
                 "be found. (404)");
  }
  EXPECT_EQ(codeOf([&] { server->getDocument("db", "c", id, {}); }), 404);
  EXPECT_EQ(codeOf([&] { server->updateDocument("db", "c", id, Json::object(), std::nullopt); }),
            404);
  EXPECT_EQ(codeOf([&] { server->listDocuments("db", "nope", {}); }), 404);
  EXPECT_EQ(codeOf([&] { server->createDocument("db", "c", "../x", {}, std::nullopt); }), 400);
}

TEST_F(Documents, CountersNeverGiveTheSameNumberTwice) {
  server->createDocument("db", "c", "store", {{"jobNumber", 120000}}, std::nullopt);
  // two programs on one folder, each with its own connection to the same file
  auto other = backend::EmbeddedBackend::open(dir.path(), {false})->elevated();
  std::vector<long long> seen[2];
  std::thread t1([&] {
    for (int i = 0; i < 40; ++i)
      seen[0].push_back(
          server->incrementDocumentAttribute("db", "c", "store", "jobNumber", 1, {})["jobNumber"]);
  });
  std::thread t2([&] {
    for (int i = 0; i < 40; ++i)
      seen[1].push_back(
          other->incrementDocumentAttribute("db", "c", "store", "jobNumber", 1, {})["jobNumber"]);
  });
  t1.join();
  t2.join();
  std::set<long long> all(seen[0].begin(), seen[0].end());
  all.insert(seen[1].begin(), seen[1].end());
  EXPECT_EQ(all.size(), 80u);
  EXPECT_EQ(server->getDocument("db", "c", "store", {})["jobNumber"], 120080);

  EXPECT_EQ(
      server->decrementDocumentAttribute("db", "c", "store", "jobNumber", 80, {})["jobNumber"],
      120000);
  EXPECT_EQ(codeOf([&] {
              server->decrementDocumentAttribute("db", "c", "store", "jobNumber", 1, 120000);
            }),
            400);
  EXPECT_EQ(server->incrementDocumentAttribute("db", "c", "store", "fresh", 2.5, {})["fresh"], 2.5);
}

TEST_F(Documents, FilesAreStoredUnderTheirIds) {
  server->createBucket("b", "b", {});
  std::string bytes("\x00\x01PDF", 5);
  auto file = server->createFile("b", "unique()", "../../etc/passwd", bytes, std::nullopt);
  const std::string id = file["$id"];
  EXPECT_EQ(file["name"], "../../etc/passwd");
  EXPECT_TRUE(QFile::exists(QString::fromStdString(dir.path() + "/files/b/" + id)));
  EXPECT_EQ(server->getFileDownload("b", id), bytes);
  server->deleteFile("b", id);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.path() + "/files/b/" + id)));
  try {
    server->deleteFile("b", id);
    ADD_FAILURE();
  } catch (const backend::BackendException& e) {
    EXPECT_NE(std::string(e.what()).find("404"), std::string::npos);
  }
  EXPECT_EQ(codeOf([&] { server->getFileDownload("b", id); }), 404);
  EXPECT_EQ(codeOf([&] { server->createFile("b", "../evil", "x", "x", std::nullopt); }), 400);
}

}  // namespace
}  // namespace korvanto::test
