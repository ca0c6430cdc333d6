// A folder of an older version keeps every text in one index shared by all collections;
// opening it moves the texts into one index per collection, with progress, in steps that
// survive a killed process.
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "backend_fixture.h"

namespace korvanto::test {
namespace {

namespace Q = backend::Query;

class SearchMigration : public BackendTest {
 protected:
  // Texts enough for more than one step of the move (20,000 texts each).
  static constexpr int kMigrationJobs = 1'100;

  void SetUp() override {
    server->createDatabase("db", "db", "");
    server->createCollection("db", "jobs", "jobs");
    server->createCollection("db", "customers", "customers");
    server->bulkLoad([&] {
      for (int i = 0; i < kMigrationJobs; ++i) {
        Json job{{"customer", i % 3 ? "Anna Müller" : "Ben Schmidt"},
                 {"model", i % 2 ? "Galaxy S21" : "iPhone 12"},
                 {"archived", i % 4 == 0}};
        for (int k = 0; k < 18; ++k) job["note" + std::to_string(k)] = "Notiz " + std::to_string(i);
        server->createDocument("db", "jobs", "j" + std::to_string(i), job, std::nullopt);
      }
      for (int i = 0; i < 50; ++i)
        server->createDocument("db", "customers", "c" + std::to_string(i),
                               {{"name", "Müller " + std::to_string(i)}}, std::nullopt);
    });
    server->deleteDocument("db", "jobs", "j7");
  }

  struct Answer {
    long long total = 0;
    std::vector<std::string> ids;
    bool operator==(const Answer&) const = default;
  };
  // The answers the searches below give in this folder.
  std::map<std::string, Answer> answers() {
    auto s = backend::EmbeddedBackend::open(dir.path(), {false})->elevated();
    const std::vector<std::pair<std::string, std::vector<std::string>>> searches{
        {"müller jobs", {Q::contains("customer", "müller")}},
        {"müller galaxy open",
         {Q::contains("customer", "müller"), Q::contains("model", "galaxy"),
          Q::equal("archived", false)}},
        {"short a", {Q::contains("customer", "a")}},
        {"notiz 1099", {Q::contains("note17", "notiz 1099")}},
        {"notiz 7", {Q::contains("note3", "notiz 7")}},
        {"either", {Q::or_({Q::contains("customer", "ben"), Q::contains("model", "iphone")})}},
    };
    std::map<std::string, Answer> out;
    for (const auto& [name, filters] : searches) {
      std::vector<std::string> q{Q::limit(5000), Q::orderAsc("$id")};
      q.insert(q.end(), filters.begin(), filters.end());
      auto list = s->listDocuments("db", "jobs", q);
      Answer a{list.total, {}};
      for (const auto& d : list.documents) a.ids.push_back(d["$id"]);
      out[name] = a;
    }
    auto customers = s->listDocuments("db", "customers", {Q::contains("name", "müller")});
    out["customers"] = Answer{customers.total, {}};
    return out;
  }

  void sql(const std::string& text) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((dir.path() + "/backend.sqlite").c_str(), &raw), SQLITE_OK);
    sqlite3_busy_timeout(raw, 5000);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(raw, text.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(raw);
  }
  std::vector<std::string> tables(const std::string& like) {
    std::vector<std::string> out;
    sqlite3* raw = nullptr;
    sqlite3_open((dir.path() + "/backend.sqlite").c_str(), &raw);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw,
                       "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE ? "
                       "ESCAPE '\\' AND sql LIKE 'CREATE VIRTUAL TABLE%'",
                       -1, &st, nullptr);
    sqlite3_bind_text(st, 1, like.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW)
      out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(raw);
    return out;
  }
  // Puts the folder back into the older form: every text in one shared index.
  void makeOlder() {
    std::string text =
        "CREATE VIRTUAL TABLE docs_search USING fts5(value, tokenize = 'trigram case_sensitive "
        "1');";
    for (const auto& t : tables("search\\_%"))
      text += "INSERT INTO docs_search(rowid, value) SELECT rowid, value FROM " + t +
              "; DROP TABLE " + t + ";";
    sql(text);
  }
};

TEST_F(SearchMigration, AKilledMoveGoesOnAndLosesNothing) {
  const auto before = answers();
  ASSERT_EQ(before.at("müller jobs").total, 732);
  ASSERT_EQ(before.at("customers").total, 50);
  server.reset();  // closed: the child opens the folder for itself
  makeOlder();
  ASSERT_EQ(tables("search\\_%").size(), 0u);

  // a process killed after the first step of the move
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    backend::EmbeddedBackend::setSearchMigrationProgress([&](long long done, long long) {
      if (done == 0) return;
      const char one = 1;
      if (write(ready[1], &one, 1) == 1) pause();  // killed here
    });
    try {
      backend::EmbeddedBackend::open(dir.path(), {false});
    } catch (...) {
    }
    _exit(1);
  }
  close(ready[1]);  // a child ending early ends the wait
  char one = 0;
  ASSERT_EQ(read(ready[0], &one, 1), 1);
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(ready[0]);
  EXPECT_EQ(tables("docs_search").size(), 1u);  // not done yet

  // stopped by the hook itself: nothing of the step in hand is kept, nothing is lost
  backend::EmbeddedBackend::setSearchMigrationProgress([](long long done, long long) {
    if (done > 0) throw std::runtime_error("abgebrochen");
  });
  EXPECT_THROW(backend::EmbeddedBackend::open(dir.path(), {false}), std::runtime_error);

  std::vector<std::pair<long long, long long>> reports;
  backend::EmbeddedBackend::setSearchMigrationProgress(
      [&](long long done, long long total) { reports.emplace_back(done, total); });
  const auto after = answers();
  backend::EmbeddedBackend::setSearchMigrationProgress({});
  EXPECT_EQ(after, before);
  EXPECT_EQ(tables("docs_search").size(), 0u);
  EXPECT_EQ(tables("search\\_%").size(), 2u);
  // the move went on from where it stopped and reported each step up to the end
  ASSERT_GE(reports.size(), 2u);
  EXPECT_GT(reports.front().first, 0);
  EXPECT_LT(reports.front().first, reports.front().second);
  EXPECT_EQ(reports.back().first, reports.back().second);
  for (std::size_t i = 1; i < reports.size(); ++i)
    EXPECT_GT(reports[i].first, reports[i - 1].first);

  // the moved index takes writes as before
  auto s = backend::EmbeddedBackend::open(dir.path(), {false})->elevated();
  s->updateDocument("db", "jobs", "j1", {{"customer", "Clara Fischer"}}, std::nullopt);
  EXPECT_EQ(s->listDocuments("db", "jobs", {Q::contains("customer", "müller")}).total, 731);
  EXPECT_EQ(s->listDocuments("db", "jobs", {Q::contains("customer", "fisch")}).total, 1);
  EXPECT_EQ(s->listDocuments("db", "customers", {Q::contains("name", "fisch")}).total, 0);
}

// A common word is looked up in its own collection only: the other collection's texts
// neither count nor come back.
TEST_F(SearchMigration, WordsStayInTheirCollection) {
  EXPECT_EQ(tables("search\\_%").size(), 2u);
  EXPECT_EQ(server->listDocuments("db", "customers", {Q::contains("name", "müller 4")}).total, 11);
  server->createCollection("db", "empty", "empty");
  EXPECT_EQ(server->listDocuments("db", "empty", {Q::contains("name", "müller")}).total, 0);
  EXPECT_EQ(server->listDocuments("db", "empty", {Q::contains("name", "m")}).total, 0);
  EXPECT_EQ(server
                ->listDocuments("db", "empty",
                                {Q::or_({Q::contains("name", "müller"), Q::equal("x", 1)})})
                .total,
            0);
}

}  // namespace
}  // namespace korvanto::test
