// A search whose words are all common reads them in parts of the text index at once, on
// connections of its own. It must find what reading the words one after another finds,
// and what testing every document finds; inside a step of the caller's own transaction it
// must see that step's uncommitted writes.
#include "backend_fixture.h"

namespace korvanto::test {
namespace {
namespace Q = backend::Query;

class WordReaders : public BackendTest {
 protected:
  static constexpr int kJobs = 6'000;  // every word below is in more than 4,000 jobs

  void SetUp() override {
    server->createDatabase("db", "db", "");
    server->createCollection("db", "jobs", "jobs");
    server->createCollection("db", "other", "other");
    server->bulkLoad([&] {
      for (int i = 0; i < kJobs; ++i) {
        Json job{{"customer", std::string(i % 6 == 1 ? "Kundin " : "Kunde ") +
                                  (i % 3 ? "Müller " : "Schmidt ") + std::to_string(i)},
                 {"modell", i % 7 == 0 ? "Pixel 6" : "Galaxy S21"},
                 {"notes", i % 5 == 0 ? "Kunde ruft an" : "Gerät ohne Hülle"},
                 {"hidden", "Galaxy Müller"},  // a word in an attribute not searched
                 {"number", i}};
        if (i % 4 == 0) job["archived"] = true;
        server->createDocument("db", "jobs", "unique()", job, std::nullopt);
        // another collection's documents lie between the jobs
        if (i % 500 == 0)
          server->createDocument("db", "other", "unique()",
                                 {{"customer", "Kunde Müller Galaxy"}, {"modell", "Galaxy"}},
                                 std::nullopt);
      }
    });
  }
  void TearDown() override { backend::EmbeddedBackend::setWordReadersFrom(usual); }
  const long long usual = backend::EmbeddedBackend::wordReadersFrom();

  static std::vector<std::string> ids(const backend::DocumentList& l) {
    std::vector<std::string> out;
    for (const auto& d : l.documents) out.push_back(d["$id"]);
    return out;
  }
  static std::string word(const std::string& w) {
    return Q::or_({Q::contains("customer", w), Q::contains("modell", w), Q::contains("notes", w)});
  }
};

TEST_F(WordReaders, CommonWordsFindWhatOneAfterAnotherAndEveryDocumentFind) {
  const std::string open = Q::or_({Q::equal("archived", false), Q::isNull("archived")});
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> more;  // filters and page
  };
  const std::vector<Case> cases{
      {{"kund", "galaxy"}, {}},
      {{"kunde", "gerät", "s21"}, {open}},  // a word in several attributes of one job
      {{"kund", "galaxy", "6"}, {}},        // with a short word from the kept texts
      {{"galaxy", "pixel"}, {}},            // none has both
      {{"kund", "gerät"}, {open, Q::offset(2'000)}},
      {{"kund", "müller"}, {Q::orderAsc("number"), Q::offset(1'500)}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> queries{Q::limit(100), Q::orderDesc("number")};
    std::vector<std::string> everyDocument = queries;
    for (const auto& w : c.words) {
      queries.push_back(word(w));
      // an "or" with a condition no index answers: tested on each document
      everyDocument.push_back(Q::or_({word(w), Q::equal("$id", "-")}));
    }
    queries.insert(queries.end(), c.more.begin(), c.more.end());
    everyDocument.insert(everyDocument.end(), c.more.begin(), c.more.end());
    backend::EmbeddedBackend::setWordReadersFrom(1);
    auto together = server->listDocuments("db", "jobs", queries);
    backend::EmbeddedBackend::setWordReadersFrom(1'000'000);
    auto oneByOne = server->listDocuments("db", "jobs", queries);
    auto tested = server->listDocuments("db", "jobs", everyDocument);
    EXPECT_EQ(together.total, tested.total) << c.words.front() << " " << c.words.back();
    EXPECT_EQ(oneByOne.total, tested.total) << c.words.front() << " " << c.words.back();
    EXPECT_EQ(ids(together), ids(tested)) << c.words.front() << " " << c.words.back();
    EXPECT_EQ(ids(oneByOne), ids(tested)) << c.words.front() << " " << c.words.back();
  }
}

TEST_F(WordReaders, AStepOfTheCallersOwnTransactionSeesItsUncommittedDocuments) {
  backend::EmbeddedBackend::setWordReadersFrom(1);
  const std::vector<std::string> search{Q::limit(1), Q::orderDesc("number"), word("kund"),
                                        word("gerät")};
  const auto before = server->listDocuments("db", "jobs", search).total;
  long long within = -1;
  server->exclusive([&] {
    server->createDocument("db", "jobs", "unique()",
                           {{"customer", "Kunde Neu"}, {"notes", "Gerät neu"}, {"number", 99'999}},
                           std::nullopt);
    within = server->listDocuments("db", "jobs", search).total;
  });
  EXPECT_EQ(within, before + 1);
  auto first = server->listDocuments("db", "jobs", search);
  ASSERT_EQ(first.documents.size(), 1u);
  EXPECT_EQ(first.documents.front()["number"], 99'999);
}

// The open jobs a search is filtered by are kept between keystrokes: a job archived or
// brought back in between is left out or found again at once.
TEST_F(WordReaders, TheKeptOpenJobsFollowEveryWrite) {
  backend::EmbeddedBackend::setWordReadersFrom(1);
  const std::string open = Q::or_({Q::equal("archived", false), Q::isNull("archived")});
  const std::vector<std::string> search{Q::limit(5), Q::orderDesc("number"), word("kund"),
                                        word("galaxy"), open};
  const auto before = server->listDocuments("db", "jobs", search);
  ASSERT_FALSE(before.documents.empty());
  const std::string first = before.documents.front()["$id"];
  server->updateDocument("db", "jobs", first, {{"archived", true}}, std::nullopt);
  auto archived = server->listDocuments("db", "jobs", search);
  EXPECT_EQ(archived.total, before.total - 1);
  EXPECT_NE(archived.documents.front()["$id"], first);
  try {
    server->exclusive([&] {
      server->updateDocument("db", "jobs", first, {{"archived", false}}, std::nullopt);
      EXPECT_EQ(server->listDocuments("db", "jobs", search).total, before.total);
      throw std::runtime_error("zurück");
    });
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(server->listDocuments("db", "jobs", search).total, before.total - 1);
  server->updateDocument("db", "jobs", first, {{"archived", nullptr}}, std::nullopt);
  auto back = server->listDocuments("db", "jobs", search);
  EXPECT_EQ(back.total, before.total);
  EXPECT_EQ(back.documents.front()["$id"], first);
}

}  // namespace
}  // namespace korvanto::test
