#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "backend_fixture.h"
#include "platform/backend/embedded/sqlite_db.h"

namespace korvanto::test {
namespace {

// The mail-server login lives in the store document; the text index, the events table and
// the files on disk must not keep a copy of it beside the document itself.
class Secrets : public BackendTest {
 protected:
  void SetUp() override {
    server->createDatabase("global", "global", "");
    server->createCollection("global", "stores", "stores");
  }
  static Json smtp(const std::string& password) {
    return Json({{"host", "mail.example.de"}, {"userName", "werkstatt"}, {"password", password}})
        .dump();
  }
  std::string fileBytes(const char* suffix) {
    QFile f(QString::fromStdString(dir.path() + "/backend.sqlite" + suffix));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
  }
  // Every text of a table, read over a connection of its own.
  std::string tableText(const char* table, const char* columns) {
    backend::sql::Connection db(dir.path() + "/backend.sqlite");
    backend::sql::Statement st(db.handle(), std::string("SELECT ") + columns + " FROM " + table);
    std::string out;
    while (st.step()) out += st.text(0) + "\n";
    return out;
  }
  // The texts of every collection's text index.
  std::string searchText() {
    std::vector<std::string> tables;
    {
      backend::sql::Connection db(dir.path() + "/backend.sqlite");
      backend::sql::Statement st(db.handle(),
                                 "SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                 "sql LIKE 'CREATE VIRTUAL TABLE%fts5%'");
      while (st.step()) tables.push_back(st.text(0));
    }
    std::string out;
    for (const auto& t : tables) out += tableText(t.c_str(), "value");
    return out;
  }
  static int count(const std::string& haystack, const std::string& needle) {
    int n = 0;
    for (auto at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + 1))
      ++n;
    return n;
  }
};

TEST_F(Secrets, PasswordStaysOnlyInTheDocument) {
  std::mutex m;
  std::vector<Json> payloads;
  auto sub = server->subscribe({"databases.global.collections.stores.documents"},
                               [&](const backend::RealtimeMessage& msg) {
                                 std::lock_guard lock(m);
                                 payloads.push_back(msg.payload);
                               });
  server->createDocument("global", "stores", "s1",
                         {{"name", "Werkstatt Süd"},
                          {"customSMTP", smtp("Geheim-123")},
                          {"accessToken", "Zugang-789"},
                          {"jobNumber", 1}},
                         std::nullopt);
  auto doc =
      server->updateDocument("global", "stores", "s1", {{"customSMTP", smtp("Neu-456")}}, {});
  EXPECT_EQ(doc["customSMTP"], smtp("Neu-456"));  // the caller still gets it back
  // the change was written back to the database file and the WAL emptied
  EXPECT_EQ(QFileInfo(QString::fromStdString(dir.path() + "/backend.sqlite-wal")).size(), 0);

  const std::string search = searchText();
  ASSERT_NE(search.find("werkstatt süd"), std::string::npos);  // the index keeps texts folded
  const std::string events = tableText("events", "payload");
  for (const char* secret : {"Geheim-123", "Neu-456", "Zugang-789"}) {
    SCOPED_TRACE(secret);
    EXPECT_EQ(count(search, secret), 0);
    EXPECT_EQ(count(search, QString(secret).toLower().toStdString()), 0);
    EXPECT_EQ(count(events, secret), 0);
  }
  EXPECT_EQ(count(fileBytes("") + fileBytes("-wal"), "Geheim-123"), 0);
  EXPECT_EQ(count(fileBytes("") + fileBytes("-wal"), "Neu-456"), 1);  // the document row
  EXPECT_EQ(server->getDocument("global", "stores", "s1", {})["customSMTP"], smtp("Neu-456"));

  // other attributes are still found, and events still carry them
  EXPECT_EQ(
      server->listDocuments("global", "stores", {backend::Query::contains("name", "Süd")}).total,
      1);
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(m);
    return payloads.size() >= 2;
  }));
  std::lock_guard lock(m);
  for (const auto& p : payloads) {
    EXPECT_EQ(p["name"], "Werkstatt Süd");
    EXPECT_FALSE(p.contains("customSMTP"));
    EXPECT_FALSE(p.contains("accessToken"));
  }
}

// Only a write that changes a secret pays for the checkpoint.
TEST_F(Secrets, OtherWritesLeaveTheWalAlone) {
  const QString wal = QString::fromStdString(dir.path() + "/backend.sqlite-wal");
  server->createDocument("global", "stores", "s1",
                         {{"customSMTP", smtp("Geheim-123")}, {"jobNumber", 1}}, std::nullopt);
  EXPECT_EQ(QFileInfo(wal).size(), 0);
  server->incrementDocumentAttribute("global", "stores", "s1", "jobNumber", 1, std::nullopt);
  server->updateDocument("global", "stores", "s1", {{"customSMTP", smtp("Geheim-123")}}, {});
  EXPECT_GT(QFileInfo(wal).size(), 0);
  server->updateDocument("global", "stores", "s1", {{"customSMTP", nullptr}}, {});
  EXPECT_EQ(QFileInfo(wal).size(), 0);
  EXPECT_EQ(count(fileBytes("") + fileBytes("-wal"), "Geheim-123"), 0);
}

// A deleted document takes its secrets with it: no copy stays in the file or the WAL.
TEST_F(Secrets, DeletedDocumentLeavesNoCopy) {
  server->createDocument("global", "stores", "s1",
                         {{"customSMTP", smtp("Geheim-123")}, {"refreshToken", "Erneuern-42"}},
                         std::nullopt);
  server->createDocument("global", "stores", "s2", {{"name", "bleibt"}}, std::nullopt);
  server->deleteDocument("global", "stores", "s1");
  for (const char* secret : {"Geheim-123", "Erneuern-42"})
    EXPECT_EQ(count(fileBytes("") + fileBytes("-wal"), secret), 0) << secret;
  EXPECT_EQ(server->getDocument("global", "stores", "s2", {})["name"], "bleibt");
}

}  // namespace
}  // namespace korvanto::test
