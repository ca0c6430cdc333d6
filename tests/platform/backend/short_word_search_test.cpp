// Words of one or two letters (the first keystrokes in a search box) are too short for the
// trigram index; they are answered from texts kept in memory, which must give exactly what
// reading every document gives, also after writes, rollbacks and other connections' writes.
#include <sqlite3.h>

#include <QFile>

#include "backend_fixture.h"

namespace korvanto::test {
namespace {
namespace Q = backend::Query;

class ShortWordSearch : public BackendTest {
 protected:
  const std::vector<std::string> attrs{"customer", "modell", "storage", "number"};

  void SetUp() override {
    server->createDatabase("db", "db", "");
    for (const char* coll : {"jobs", "other"}) server->createCollection("db", coll, coll);
  }

  // The words as a search box sends them, and the same with an "or" no index answers.
  std::pair<std::vector<std::string>, std::vector<std::string>> searches(
      const std::vector<std::string>& words, std::vector<std::string> head) {
    std::vector<std::string> fastWords, slowWords;
    for (const auto& w : words) {
      std::vector<std::string> parts;
      for (const auto& a : attrs) parts.push_back(Q::contains(a, w));
      fastWords.push_back(Q::or_(parts));
      parts.push_back(Q::equal("$id", "-"));
      slowWords.push_back(Q::or_(parts));
    }
    auto fast = head, slow = head;
    fast.push_back(words.size() == 1 ? fastWords[0] : Q::and_(fastWords));
    slow.push_back(words.size() == 1 ? slowWords[0] : Q::and_(slowWords));
    return {fast, slow};
  }

  static std::vector<std::string> ids(const backend::DocumentList& l) {
    std::vector<std::string> out;
    for (const auto& d : l.documents) out.push_back(d["$id"]);
    return out;
  }

  void fillJobs();
  void agreesForEveryWord();

  // Both reads agree; gives the total.
  long long agreed(const std::vector<std::string>& words,
                   const std::vector<std::string>& head = {Q::limit(100)}) {
    auto [fast, slow] = searches(words, head);
    auto a = server->listDocuments("db", "jobs", fast);
    auto b = server->listDocuments("db", "jobs", slow);
    EXPECT_EQ(a.total, b.total) << fast.back();
    EXPECT_EQ(ids(a), ids(b)) << fast.back();
    return a.total;
  }
};

TEST_F(ShortWordSearch, AgreesWithReadingEveryDocument) {
  fillJobs();
  agreesForEveryWord();
}

// Texts too many for the memory kept for them are read from the database instead.
TEST_F(ShortWordSearch, AgreesBeyondTheMemoryKeptForTexts) {
  const std::size_t kept = backend::EmbeddedBackend::shortWordMemory();
  backend::EmbeddedBackend::setShortWordMemory(20'000);
  fillJobs();
  // the customers' texts fit and are kept; the other attributes' do not
  server->listDocuments("db", "jobs", {Q::contains("customer", "m")});
  agreesForEveryWord();
  backend::EmbeddedBackend::setShortWordMemory(kept);
}

void ShortWordSearch::fillJobs() {
  const char* customers[] = {"Anna Müller", "Ben MÜLLER", "Clara Schmidt",
                             "Émile Weber", "Ölaf",       "X"};
  const char* models[] = {"iPhone 12", "Galaxy S21", "Pixel 6", ""};
  const char* makers[] = {"Apple", "apple", "Samsung"};
  for (int i = 0; i < 240; ++i) {
    Json doc{{"customer", customers[(i * 7) % 6]},
             {"modell", models[(i * 5) % 4]},
             {"storage", "Fach " + std::to_string(i % 23)},
             {"maker", makers[i % 3]},
             {"number", std::to_string(1000 + (i * 37) % 250)}};
    if (i % 4 != 3) doc["archived"] = i % 4 == 0;
    server->createDocument("db", "jobs", "unique()", doc, std::nullopt);
    if (i % 2) server->createDocument("db", "other", "unique()", doc, std::nullopt);
  }
}

void ShortWordSearch::agreesForEveryWord() {
  const std::vector<std::vector<std::string>> words = {
      {"m"}, {"M"}, {"ü"}, {"é"}, {"ll"}, {"1"}, {"x"}, {"q"}, {"m", "fach"}, {"a", "ll", "13"}};
  const std::vector<std::vector<std::string>> filters = {
      {},
      {Q::or_({Q::equal("archived", false), Q::isNull("archived")})},
      {Q::equal("maker", "APPLE")},
      {Q::isNull("archived"), Q::between("number", "1100", "1200")}};
  const std::vector<std::vector<std::string>> orders = {
      {}, {Q::orderDesc("number")}, {Q::orderAsc("modell"), Q::orderDesc("number")}};
  int found = 0;
  for (const auto& w : words)
    for (const auto& f : filters)
      for (const auto& o : orders)
        for (const auto& [limit, offset] : {std::pair{25LL, 0LL}, std::pair{5LL, 7LL}}) {
          std::vector<std::string> head{Q::limit(limit), Q::offset(offset)};
          head.insert(head.end(), o.begin(), o.end());
          head.insert(head.end(), f.begin(), f.end());
          found += agreed(w, head) > 0;
        }
  EXPECT_GT(found, 150);
}

TEST_F(ShortWordSearch, FollowsWritesRollbacksAndOtherConnections) {
  auto job = [&](const std::string& id, const std::string& customer) {
    return server->createDocument("db", "jobs", id, {{"customer", customer}, {"number", id}},
                                  std::nullopt);
  };
  job("1", "Weber");
  job("2", "Fischer");
  EXPECT_EQ(agreed({"q"}), 0);  // the texts are in memory from here on
  EXPECT_EQ(agreed({"w"}), 1);

  job("3", "Quast");
  EXPECT_EQ(agreed({"q"}), 1);
  server->updateDocument("db", "jobs", "3", {{"customer", "Kunz"}}, std::nullopt);
  EXPECT_EQ(agreed({"q"}), 0);
  server->updateDocument("db", "jobs", "1", {{"modell", "Q5"}}, std::nullopt);
  EXPECT_EQ(agreed({"q"}), 1);
  server->deleteDocument("db", "jobs", "1");
  EXPECT_EQ(agreed({"q"}), 0);
  EXPECT_EQ(agreed({"w"}), 0);

  // a step undone as a whole leaves nothing behind
  EXPECT_THROW(server->exclusive([&] {
    job("4", "Quandt");
    server->updateDocument("db", "jobs", "2", {{"customer", "Quirin"}}, std::nullopt);
    EXPECT_EQ(agreed({"q"}), 2);
    throw std::runtime_error("abgebrochen");
  }),
               std::runtime_error);
  EXPECT_EQ(agreed({"q"}), 0);
  EXPECT_EQ(agreed({"fi"}), 1);

  // another connection (as another program on the same folder has): the texts are read again
  ASSERT_TRUE(QFile::link(QString::fromStdString(dir.path()),
                          QString::fromStdString(dir.path() + "/zweites-programm")));
  auto other =
      backend::EmbeddedBackend::open(dir.path() + "/zweites-programm", {false})->elevated();
  other->updateDocument("db", "jobs", "2", {{"customer", "Quelle"}}, std::nullopt);
  other->createDocument("db", "jobs", "5", {{"storage", "Quer"}}, std::nullopt);
  EXPECT_EQ(agreed({"q"}), 2);
  EXPECT_EQ(agreed({"fi"}), 0);
  // the other one writes, then this one: this one's write follows the other's
  other->updateDocument("db", "jobs", "5", {{"storage", "Fach 1"}}, std::nullopt);
  job("6", "Quade");
  EXPECT_EQ(agreed({"q"}), 2);
  EXPECT_EQ(agreed({"fi"}), 0);

  // a log that no longer reaches back: all texts are read again
  other->updateDocument("db", "jobs", "2", {{"customer", "Fiedler"}}, std::nullopt);
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open((dir.path() + "/backend.sqlite").c_str(), &raw), SQLITE_OK);
  sqlite3_busy_timeout(raw, 5000);
  EXPECT_EQ(sqlite3_exec(raw, "DELETE FROM search_changes", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(raw);
  EXPECT_EQ(agreed({"q"}), 1);
  EXPECT_EQ(agreed({"fi"}), 1);
  other.reset();
}

// A filtered total is kept until the next write; a step undone as a whole is no write.
TEST_F(ShortWordSearch, TotalsKeptForAFilterForgetAnUndoneStep) {
  for (int i = 0; i < 3; ++i)
    server->createDocument("db", "jobs", "u" + std::to_string(i),
                           {{"part", "p"}, {"used", false}, {"number", std::to_string(i)}},
                           std::nullopt);
  const std::vector<std::string> free{Q::limit(1), Q::orderDesc("number"), Q::equal("part", "p"),
                                      Q::equal("used", false)};
  EXPECT_EQ(server->listDocuments("db", "jobs", free).total, 3);
  EXPECT_THROW(server->exclusive([&] {
    server->updateDocument("db", "jobs", "u0", {{"used", true}}, std::nullopt);
    EXPECT_EQ(server->listDocuments("db", "jobs", free).total, 2);
    throw std::runtime_error("abgebrochen");
  }),
               std::runtime_error);
  EXPECT_EQ(server->listDocuments("db", "jobs", free).total, 3);
}

// A large collection searched before: after a start, listing it reads its texts ahead on a
// thread of their own; a write right after the listing is still found.
TEST_F(ShortWordSearch, TextsReadAheadAfterAStartMissNoWrite) {
  server->exclusive([&] {
    for (int i = 0; i < 1'000; ++i)
      server->createDocument("db", "jobs", "j" + std::to_string(i),
                             {{"customer", i % 7 ? "Weber" : "Fischer"}, {"number", "0"}},
                             std::nullopt);
  });
  EXPECT_EQ(agreed({"f"}), 143);  // the attributes are noted with the shop
  for (int start = 1; start <= 5; ++start) {
    server.reset();  // the last view: the folder is closed
    server = backend::EmbeddedBackend::open(dir.path(), {false})->elevated();
    server->listDocuments("db", "jobs", {Q::limit(1)});
    server->updateDocument("db", "jobs", "j" + std::to_string(start), {{"customer", "Quast"}},
                           std::nullopt);
    EXPECT_EQ(agreed({"q"}), start);
    EXPECT_EQ(agreed({"f"}), 143);
  }
}

}  // namespace
}  // namespace korvanto::test
