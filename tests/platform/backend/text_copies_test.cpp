// The texts short words are looked for in are stored when a folder is closed, so that the
// first one-letter search after a start need not read them from the text index. A stored
// copy is taken only where the change log brings it up to date: the answers stay those of
// reading every document, whatever other programs wrote, undid or broke meanwhile.
#include <sqlite3.h>

#include <QFile>

#include "backend_fixture.h"

namespace korvanto::test {
namespace {
namespace Q = backend::Query;

// A number read from the folder's database file, as another program reads it.
long long textCopiesNumber(const std::string& folder, const std::string& text) {
  sqlite3* raw = nullptr;
  EXPECT_EQ(sqlite3_open((folder + "/backend.sqlite").c_str(), &raw), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  long long n = -1;
  if (sqlite3_prepare_v2(raw, text.c_str(), -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    n = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  sqlite3_close(raw);
  return n;
}

class StoredTextCopies : public BackendTest {
 protected:
  static constexpr int kJobs = 1'200;  // a collection large enough for its texts to be stored
  int links = 0;

  void SetUp() override {
    server->createDatabase("db", "db", "");
    server->createCollection("db", "jobs", "jobs");
    server->exclusive([&] {
      for (int i = 0; i < kJobs; ++i)
        server->createDocument("db", "jobs", "j" + std::to_string(i),
                               {{"customer", i % 6 ? "Weber" : "Fischer"},
                                {"storage", "Fach " + std::to_string(i % 9)}},
                               std::nullopt);
    });
  }

  // The total of the documents holding the word, searched as the search box does; a read
  // of every document (the "or" no index answers) must give the same.
  long long found(const std::string& word) {
    std::vector<std::string> parts{Q::contains("customer", word), Q::contains("storage", word)};
    const auto fast = server->listDocuments("db", "jobs", {Q::limit(5), Q::or_(parts)});
    parts.push_back(Q::equal("$id", "-"));
    const auto slow = server->listDocuments("db", "jobs", {Q::limit(5), Q::or_(parts)});
    EXPECT_EQ(fast.total, slow.total) << word;
    return fast.total;
  }

  // The program ends (its texts are stored) and starts again; the list opens.
  void restart() {
    server.reset();
    server = backend::EmbeddedBackend::open(dir.path(), {false})->elevated();
    server->listDocuments("db", "jobs", {Q::limit(1)});
  }

  // Another program on the same folder.
  std::shared_ptr<backend::EmbeddedBackend> otherProgram() {
    const std::string path = dir.path() + "/anderes-programm-" + std::to_string(++links);
    EXPECT_TRUE(QFile::link(QString::fromStdString(dir.path()), QString::fromStdString(path)));
    return backend::EmbeddedBackend::open(path, {false})->elevated();
  }

  void sqlOnFile(const std::string& text) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((dir.path() + "/backend.sqlite").c_str(), &raw), SQLITE_OK);
    sqlite3_busy_timeout(raw, 5000);
    EXPECT_EQ(sqlite3_exec(raw, text.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << text;
    sqlite3_close(raw);
  }

  long long numberOnFile(const std::string& text) { return textCopiesNumber(dir.path(), text); }
};

TEST_F(StoredTextCopies, AStartTakesTheCopyAndTheChangesSince) {
  EXPECT_EQ(found("f"), 1'200);  // "Fach" everywhere
  EXPECT_EQ(found("sc"), 200);
  restart();
  EXPECT_EQ(numberOnFile("SELECT min(gen) FROM search_short_copies"),
            numberOnFile("SELECT n FROM search_generation"));

  // a current copy is taken instead of the index: a text changed behind the change log's
  // back (in the index only) is not seen
  const std::string index =
      "search_" + std::to_string(numberOnFile("SELECT ckey FROM collections WHERE id = 'jobs'"));
  sqlOnFile("UPDATE " + index + " SET value = 'quelle' WHERE rowid = (SELECT min(rowid) FROM " +
            index + " WHERE value = 'fischer')");
  restart();
  EXPECT_EQ(server->listDocuments("db", "jobs", {Q::limit(1), Q::contains("customer", "q")}).total,
            0);
  sqlOnFile("UPDATE " + index + " SET value = 'fischer' WHERE value = 'quelle'");

  // changes of another program while this one was not running, and one right after the start
  {
    auto other = otherProgram();
    other->updateDocument("db", "jobs", "j1", {{"customer", "Quast"}}, std::nullopt);
    other->deleteDocument("db", "jobs", "j0");
    other->createDocument("db", "jobs", "neu", {{"storage", "Quer 1"}}, std::nullopt);
  }
  restart();
  server->updateDocument("db", "jobs", "j2", {{"customer", "Quandt"}}, std::nullopt);
  EXPECT_EQ(found("q"), 3);
  EXPECT_EQ(found("sc"), 199);
  EXPECT_EQ(found("f"), 1'199);

  // and from the copy stored at this close
  restart();
  EXPECT_EQ(found("q"), 3);
  EXPECT_EQ(found("sc"), 199);
}

// Each case leaves the stored copy behind the folder's texts or broken; the search must
// read the texts anew rather than take it.
TEST_F(StoredTextCopies, AStaleOrBrokenCopyIsNeverUsed) {
  struct Case {
    const char* name;
    std::function<void()> meanwhile;
    long long q;  // documents holding "q" afterwards
  };
  int next = 10;
  auto rename = [&](backend::EmbeddedBackend& b) {
    b.updateDocument("db", "jobs", "j" + std::to_string(next++), {{"customer", "Quast"}},
                     std::nullopt);
  };
  const std::vector<Case> cases = {
      {"log no longer reaching back",
       [&] {
         rename(*otherProgram());
         sqlOnFile("DELETE FROM search_changes");
       },
       1},
      {"a step of another program undone, then a write of it",
       [&] {
         auto other = otherProgram();
         EXPECT_THROW(other->exclusive([&] {
           rename(*other);
           rename(*other);
           throw std::runtime_error("abgebrochen");
         }),
                      std::runtime_error);
         next -= 2;
         rename(*other);
         other->updateDocument("db", "jobs", "j3", {{"customer", "Quade"}}, std::nullopt);
       },
       3},
      {"a copy cut short",
       [&] {
         sqlOnFile("UPDATE search_short_copies SET data = substr(data, 1, length(data) / 2)");
       },
       3},
      {"a copy of parts not all there",
       [&] { sqlOnFile("UPDATE search_short_copies SET parts = parts + 1"); }, 3},
      {"a copy of another format",
       [&] {
         rename(*otherProgram());
         sqlOnFile("UPDATE search_short_copies SET data = X'07' || substr(data, 2)");
       },
       4},
  };
  EXPECT_EQ(found("q"), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();  // the copy as of now
    server.reset();
    c.meanwhile();
    restart();
    EXPECT_EQ(found("q"), c.q);
    EXPECT_EQ(found("f"), 1'200);
  }
  // too big for the memory kept for texts: looked for in the index, the answers the same
  const std::size_t kept = backend::EmbeddedBackend::shortWordMemory();
  backend::EmbeddedBackend::setShortWordMemory(10'000);
  restart();
  EXPECT_EQ(found("q"), 4);
  EXPECT_EQ(found("sc"), 199);
  backend::EmbeddedBackend::setShortWordMemory(kept);
}

}  // namespace
}  // namespace korvanto::test

namespace korvanto::test {
namespace {
namespace Q = backend::Query;

// A bulk load writes new documents' texts into the text index at its end; whatever reads or
// changes the index before that finds them all the same, and a step undone inside the load
// leaves none of its texts behind.
class BulkLoadTexts : public BackendTest {};

TEST_F(BulkLoadTexts, FoundBeforeTheLoadEndsAndGoneWithAnUndoneStep) {
  server->createDatabase("db", "db", "");
  server->createCollection("db", "jobs", "jobs");
  auto hits = [&](const std::string& word) {
    return server->listDocuments("db", "jobs", {Q::limit(50), Q::contains("customer", word)}).total;
  };
  auto job = [&](const std::string& id, const std::string& customer) {
    server->createDocument("db", "jobs", id, {{"customer", customer}}, std::nullopt);
  };
  server->bulkLoad([&] {
    for (int i = 0; i < 30; ++i) job("a" + std::to_string(i), "Weber Anna");
    EXPECT_EQ(hits("weber"), 30);  // a query in the middle of the load
    job("b", "Weber Ben");
    server->updateDocument("db", "jobs", "b", {{"customer", "Fischer Ben"}}, std::nullopt);
    job("c", "Weber Carl");
    server->deleteDocument("db", "jobs", "c");
    EXPECT_THROW(server->exclusive([&] {
      job("d", "Weber Dora");
      job("e", "Quast Emil");
      throw std::runtime_error("abgebrochen");
    }),
                 std::runtime_error);
    EXPECT_THROW(job("a1", "Quast doppelt"), backend::BackendException);  // the id is taken
    job("f", "Quast Fritz");
  });
  EXPECT_EQ(hits("weber"), 30);
  EXPECT_EQ(hits("fischer"), 1);
  EXPECT_EQ(hits("quast"), 1);
  EXPECT_EQ(hits("q"), 1);
  EXPECT_EQ(hits("dora"), 0);
  // the index holds the texts of the documents there are and no others
  auto number = [&](const std::string& text) { return textCopiesNumber(dir.path(), text); };
  const std::string index =
      "search_" + std::to_string(number("SELECT ckey FROM collections WHERE id = 'jobs'"));
  EXPECT_EQ(number("SELECT count(*) FROM " + index + "_content s WHERE NOT EXISTS (SELECT 1 " +
                   "FROM docs d WHERE d.seq = s.id >> 16)"),
            0);
  EXPECT_EQ(number("SELECT count(*) FROM " + index + "_content"), 32);

  // a load undone as a whole leaves nothing
  EXPECT_THROW(server->bulkLoad([&] {
    job("g", "Quast Gustav");
    throw std::runtime_error("abgebrochen");
  }),
               std::runtime_error);
  EXPECT_EQ(hits("quast"), 1);
  job("h", "Quast Hanna");
  EXPECT_EQ(hits("quast"), 2);
}

}  // namespace
}  // namespace korvanto::test
