// A text search with equality filters (the job list leaves archived jobs and other
// branches out) answers the filters from their indexes: by looking the few candidates up,
// by the index range of the values, or not at all when every document passes. Each way
// must give what the same read gives with the filters tested on every document.
#include <sqlite3.h>

#include "backend_fixture.h"

namespace korvanto::test {
namespace {
namespace Q = backend::Query;

class SearchFilters : public BackendTest {
 protected:
  void SetUp() override {
    server->createDatabase("db", "db", "");
    server->createCollection("db", "jobs", "jobs");
    // 300 jobs: "selten" in 6 of them, "häufig" in 200; a quarter archived, some without
    // the flag; branches in varying case, some without one
    for (int i = 0; i < 300; ++i) {
      Json job{{"customer", (i % 50 == 7 ? "Selten " : "Kunde ") + std::to_string(i)},
               {"modell", i % 3 == 0 ? "Pixel" : "Häufig Galaxy"},
               {"number", i},
               {"everywhere", "ja"}};
      if (i % 10 != 3) job["archived"] = i % 4 == 0;
      if (i % 7 != 2) job["branchID"] = i % 2 ? "filiale1" : "Filiale2";
      server->createDocument("db", "jobs", "unique()", job, std::nullopt);
    }
  }

  static std::vector<std::string> ids(const backend::DocumentList& l) {
    std::vector<std::string> out;
    for (const auto& d : l.documents) out.push_back(d["$id"]);
    return out;
  }

  // The word over the searched attributes, as a search box sends it.
  static std::string word(const std::string& w) {
    return Q::or_({Q::contains("customer", w), Q::contains("modell", w)});
  }
};

TEST_F(SearchFilters, EqualTheFiltersTestedOnEveryDocument) {
  const std::string notArchived = Q::or_({Q::equal("archived", false), Q::isNull("archived")});
  const std::string branch =
      Q::or_({Q::equal("branchID", "FILIALE1"), Q::equal("branchID", ""), Q::isNull("branchID")});
  const std::string always = Q::equal("everywhere", "ja");
  const std::string nobody = Q::equal("archived", "vielleicht");
  struct Case {
    std::vector<std::string> words, filters;
  };
  const std::vector<Case> cases{
      {{"selten"}, {notArchived}},          // few candidates: looked up one by one
      {{"häufig"}, {notArchived}},          // most documents: the index range
      {{"selten"}, {notArchived, branch}},  // two filters, values in another case
      {{"häufig", "galaxy"}, {notArchived, branch}},
      {{"selten"}, {always}},  // holds for every document
      {{"häufig"}, {always, notArchived}},
      {{"selten"}, {nobody}},  // holds for none
      {{"kunde"}, {Q::equal("archived", true)}},
      {{"nirgends"}, {notArchived}},  // no candidate at all
  };
  for (const auto& c : cases) {
    std::vector<std::string> fast{Q::limit(500), Q::orderDesc("number")};
    std::vector<std::string> slow = fast;
    for (const auto& w : c.words) {
      fast.push_back(word(w));
      slow.push_back(word(w));
    }
    for (const auto& f : c.filters) {
      fast.push_back(f);
      // an "or" with a condition no index answers: tested on each document
      slow.push_back(Q::or_({f, Q::equal("$id", "-")}));
    }
    // before and after the filters' indexes and totals exist
    for (int round = 0; round < 2; ++round) {
      auto a = server->listDocuments("db", "jobs", fast);
      auto b = server->listDocuments("db", "jobs", slow);
      EXPECT_EQ(a.total, b.total) << c.words.front() << " / " << c.filters.front();
      EXPECT_EQ(ids(a), ids(b)) << c.words.front() << " / " << c.filters.front();
      server->prepareIndexes("db", "jobs", {"archived", "branchID", "everywhere"});
    }
  }
  // a write moves the totals that decide the way: the answers follow it
  auto some = server->listDocuments("db", "jobs", {Q::limit(1), Q::equal("everywhere", "ja")});
  server->updateDocument("db", "jobs", some.documents.front()["$id"], {{"everywhere", "nein"}},
                         std::nullopt);
  auto a = server->listDocuments("db", "jobs", {Q::limit(500), word("kunde"), always});
  auto b = server->listDocuments(
      "db", "jobs", {Q::limit(500), word("kunde"), Q::or_({always, Q::equal("$id", "-")})});
  EXPECT_EQ(a.total, b.total);
  EXPECT_EQ(ids(a), ids(b));
}

TEST_F(SearchFilters, CollectionsHaveTheirTextIndexBeforeTheFirstText) {
  server->createCollection("db", "empty", "empty");
  sqlite3* db = nullptr;
  ASSERT_EQ(
      sqlite3_open_v2((dir.path() + "/backend.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
      SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT count(*) FROM collections c WHERE NOT EXISTS (SELECT 1 FROM "
                     "sqlite_master m WHERE m.type = 'table' AND m.name = 'search_' || c.ckey)",
                     -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 0);
  sqlite3_finalize(st);
  sqlite3_close(db);
  auto found = server->listDocuments("db", "empty", {word("selten")});
  EXPECT_EQ(found.total, 0);
}

// The texts kept for one- and two-letter words lie in one block per attribute: a changed
// text is added at its end and the block compacted from time to time. Many changes of a
// few jobs later, short words still find what reading every document finds.
TEST_F(SearchFilters, ShortWordsFollowManyChangesOfTheKeptTexts) {
  auto agree = [&](const std::string& w) {
    auto a = server->listDocuments("db", "jobs", {Q::limit(500), word(w)});
    auto b = server->listDocuments(
        "db", "jobs",
        {Q::limit(500),
         Q::or_({Q::contains("customer", w), Q::contains("modell", w), Q::equal("$id", "-")})});
    EXPECT_EQ(a.total, b.total) << w;
    EXPECT_EQ(ids(a), ids(b)) << w;
  };
  agree("se");  // the texts are kept from here on
  auto few = server->listDocuments("db", "jobs", {Q::limit(3), Q::orderAsc("number")});
  for (int round = 0; round < 300; ++round) {
    for (const auto& job : few.documents) {
      const std::string text =
          round % 2 ? "Zq Kundin mit langem Namen " + std::to_string(round) : "";
      server->updateDocument("db", "jobs", job["$id"], {{"customer", text}}, std::nullopt);
    }
    if (round % 97 == 0)
      for (const char* w : {"zq", "se", "ku", "9"}) agree(w);
  }
  for (const char* w : {"zq", "se", "ku", "29", "g"}) agree(w);
}

}  // namespace
}  // namespace korvanto::test
