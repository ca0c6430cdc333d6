// The ranks and totals a list reads are made by their preparation only (at provisioning, at
// the start of a newer version): prepared, they equal a recount and a read from the start
// after every kind of write; a read of what is not prepared is answered the old way and
// makes nothing; a preparation that was stopped goes on where it stopped, and one with
// nothing missing does nothing.
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "backend_fixture.h"
#include "functions/schema.h"
#include "functions/shop_provisioning.h"
#include "packages/repository_frame/repository_frame.h"

namespace korvanto::test {
namespace {

namespace Q = backend::Query;

const char* kKeptDb = "shop";
const char* kKeptColl = "jobs";

// The job list's filters, as its repository writes them.
std::string keptOpen() {
  return Q::or_({Q::equal("archived", false), Q::isNull("archived")});
}
std::string keptBranch(int id) {
  return Q::or_({Q::equal("branchID", id), Q::equal("branchID", ""), Q::isNull("branchID")});
}

// Ties in the number, missing flags, branches and workers, empty branches. Numbers where
// the list has texts (but for the empty branch): texts go into the text index, which would
// make writing the big collection six times slower.
Json keptJob(int i) {
  Json j{{"number", 100000 + i % 9000}};
  if (i % 7) j["archived"] = i % 4 == 0;
  j["branchID"] = i % 5 == 0 ? Json("") : Json(i % 3);
  if (i % 11) j["worker"] = i / 2 % 4;
  return j;
}

const std::vector<backend::KeptList> kJobList{{"number", {{"archived", "branchID", "worker"}}}};

class KeptTotals : public BackendTest {
 protected:
  void SetUp() override {
    server->createTeam("team", "Werkstatt");
    server->createDatabase(kKeptDb, "Werkstatt", "team");
    server->createCollection(kKeptDb, kKeptColl, "jobs");
  }

  void load(int jobs) {
    server->bulkLoad([&] {
      for (int i = 0; i < jobs; ++i)
        server->createDocument(kKeptDb, kKeptColl, "d" + std::to_string(i), keptJob(i), {});
    });
  }

  // Ordered as the list reads.
  static backend::DocumentList page(backend::EmbeddedBackend& as, std::vector<std::string> read,
                                    long long offset, long long limit) {
    read.push_back(Q::orderDesc("number"));
    read.push_back(Q::limit(limit));
    read.push_back(Q::offset(offset));
    return as.listDocuments(kKeptDb, kKeptColl, read);
  }
  // The same total counted anew: a filter no kept total answers makes the read count.
  static long long recount(backend::EmbeddedBackend& as, std::vector<std::string> read) {
    read.push_back(Q::isNotNull("$id"));
    return page(as, read, 0, 1).total;
  }
  // The whole read, page after page by cursor from the start.
  static std::vector<std::string> allByCursor(backend::EmbeddedBackend& as,
                                              const std::vector<std::string>& read) {
    std::vector<std::string> out;
    for (;;) {
      std::vector<std::string> q = read;
      q.push_back(Q::orderDesc("number"));
      q.push_back(Q::limit(5'000));
      if (!out.empty()) q.push_back(Q::cursorAfter(out.back()));
      const auto docs = as.listDocuments(kKeptDb, kKeptColl, q).documents;
      for (const auto& d : docs) out.push_back(d.at("$id"));
      if (docs.size() < 5'000) return out;
    }
  }

  // Totals equal a recount; pages far from both ends equal the read from the start.
  void expectListsExact(backend::EmbeddedBackend& as) {
    const std::vector<std::vector<std::string>> reads{
        {keptOpen()},
        {keptOpen(), keptBranch(1)},
        {keptOpen(), keptBranch(2), Q::equal("worker", 1)},
        {keptBranch(0), Q::equal("worker", std::vector<int>{0, 3})},
        {Q::equal("archived", true), Q::equal("worker", 2)},
        {}};
    for (std::size_t i = 0; i < reads.size(); ++i) {
      SCOPED_TRACE("Lesart " + std::to_string(i));
      const long long total = page(as, reads[i], 0, 1).total;
      EXPECT_EQ(total, recount(as, reads[i]));
      if (i % 2) continue;  // the far pages of every other read: each reads all of it
      ASSERT_GT(total, 100);
      const auto all = allByCursor(as, reads[i]);
      ASSERT_EQ(static_cast<long long>(all.size()), total);
      for (long long offset : {total / 2, total * 3 / 5}) {
        std::vector<std::string> ids;
        for (const auto& d : page(as, reads[i], offset, 25).documents) ids.push_back(d.at("$id"));
        EXPECT_EQ(ids, std::vector<std::string>(all.begin() + offset, all.begin() + offset + 25))
            << offset;
      }
    }
  }
};

TEST_F(KeptTotals, PreparedRanksAndTotalsStayExactThroughWrites) {
  load(45'000);
  const long long missing = server->keptTotalsToMake(kKeptDb, kKeptColl, kJobList);
  // every subset of the three filters: eight rank orders in one pass, four sets of totals in
  // another
  EXPECT_EQ(missing, 2 * 45'000);
  // stopped in the middle of the rank orders' pass: nothing of it is kept
  EXPECT_THROW(server->prepareKeptTotals(kKeptDb, kKeptColl, kJobList,
                                         [](long long done, long long) {
                                           if (done > 0) throw std::runtime_error("beendet");
                                         }),
               std::runtime_error);
  EXPECT_EQ(server->keptTotalsToMake(kKeptDb, kKeptColl, kJobList), missing);
  long long last = -1, reports = 0;
  server->prepareKeptTotals(kKeptDb, kKeptColl, kJobList, [&](long long done, long long total) {
    EXPECT_GE(done, last);
    EXPECT_EQ(total, missing);
    last = done;
    ++reports;
  });
  EXPECT_EQ(last, missing);
  EXPECT_GT(reports, 4);  // within each pass too, not only after each
  EXPECT_EQ(server->keptTotalsToMake(kKeptDb, kKeptColl, kJobList), 0);
  expectListsExact(*server);
  // documents come, change (flag, branch, worker, number) and go
  for (int i = 45'000; i < 45'150; ++i)
    server->createDocument(kKeptDb, kKeptColl, "d" + std::to_string(i), keptJob(i), {});
  for (int i = 1; i < 3'000; i += 23)
    server->updateDocument(kKeptDb, kKeptColl, "d" + std::to_string(i),
                           {{"archived", i % 2 ? Json(nullptr) : Json(i % 3 == 0)},
                            {"branchID", i % 4},
                            {"worker", i % 5},
                            {"number", 100000 + (i * 7) % 9000}},
                           {});
  for (int i = 3'000; i < 6'000; i += 29)
    server->deleteDocument(kKeptDb, kKeptColl, "d" + std::to_string(i));
  try {
    server->exclusive([&] {
      server->updateDocument(kKeptDb, kKeptColl, "d2", {{"archived", true}}, {});
      server->createDocument(kKeptDb, kKeptColl, "x", keptJob(3), {});
      throw std::runtime_error("abgebrochen");
    });
  } catch (const std::runtime_error&) {
  }
  expectListsExact(*server);
}

TEST_F(KeptTotals, AReadOfWhatIsNotPreparedMakesNothing) {
  load(45'000);
  auto member = this->member("team", "erika@example.de");
  const long long missing = server->keptTotalsToMake(kKeptDb, kKeptColl, kJobList);
  ASSERT_GT(missing, 0);
  // far pages and counts of several filters, as a signed-in member's list reads them
  expectListsExact(*member);
  EXPECT_EQ(server->keptTotalsToMake(kKeptDb, kKeptColl, kJobList), missing);
  // what is prepared for one list does not grow by another's reads
  server->prepareKeptTotals(kKeptDb, kKeptColl, {{"number", {{"archived", "worker"}}}});
  ASSERT_EQ(server->keptTotalsToMake(kKeptDb, kKeptColl, {{"number", {{"archived", "worker"}}}}),
            0);
  expectListsExact(*member);
  EXPECT_EQ(server->keptTotalsToMake(kKeptDb, kKeptColl, kJobList), missing);
}

TEST_F(KeptTotals, PreparationGoesOnWhereItStoppedAndThenDoesNothing) {
  load(30);
  int reports = 0;
  // stopped after the rank orders' pass, before the sets'
  EXPECT_THROW(server->prepareKeptTotals(kKeptDb, kKeptColl, kJobList,
                                         [&](long long done, long long) {
                                           if (done == 30) throw std::runtime_error("beendet");
                                         }),
               std::runtime_error);
  EXPECT_EQ(server->keptTotalsToMake(kKeptDb, kKeptColl, kJobList), 30);
  std::vector<std::pair<long long, long long>> seen;
  server->prepareKeptTotals(kKeptDb, kKeptColl, kJobList, [&](long long done, long long total) {
    seen.push_back({done, total});
  });
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), std::make_pair(0LL, 30LL));
  EXPECT_EQ(seen.back(), std::make_pair(30LL, 30LL));
  server->prepareKeptTotals(kKeptDb, kKeptColl, kJobList, [&](long long, long long) { ++reports; });
  EXPECT_EQ(reports, 0);
  EXPECT_EQ(server->keptTotalsToMake(kKeptDb, kKeptColl, kJobList), 0);
  const std::vector<std::string> read{keptOpen(), keptBranch(1), Q::equal("worker", 1)};
  EXPECT_EQ(page(*server, read, 0, 1).total, recount(*server, read));
  // another declaration keeps what it reads and drops the rest
  server->prepareKeptTotals(kKeptDb, kKeptColl, {{"rank", {{"archived"}}}});
  EXPECT_EQ(server->keptTotalsToMake(kKeptDb, kKeptColl, kJobList), 2 * 30);
  EXPECT_EQ(server->keptTotalsToMake(kKeptDb, kKeptColl, {{"rank", {}}}), 0);
  EXPECT_EQ(page(*server, read, 0, 1).total, recount(*server, read));
}

// Two programs starting at once on an older shop both prepare it: each rank order and set
// is made once, and the totals are those of the documents.
TEST_F(KeptTotals, TwoProcessesPreparingAtOnceMakeEachOnce) {
  load(3'000);
  server->prepareKeptTotals(kKeptDb, kKeptColl, {{"number", {{"archived"}}}});
  std::vector<pid_t> children;
  for (int n = 0; n < 2; ++n) {
    const pid_t pid = fork();
    if (pid == 0) {
      int code = 0;
      try {
        auto other = backend::EmbeddedBackend::open(dir.path(), {false})->elevated();
        other->prepareKeptTotals(kKeptDb, kKeptColl, kJobList);
      } catch (...) {
        code = 1;
      }
      _exit(code);
    }
    children.push_back(pid);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(server->keptTotalsToMake(kKeptDb, kKeptColl, kJobList), 0);
  for (const auto& read : std::vector<std::vector<std::string>>{
           {keptOpen(), keptBranch(1)},
           {keptOpen(), keptBranch(2), Q::equal("worker", 1)},
           {Q::equal("archived", true), Q::equal("worker", std::vector<int>{1, 2})}})
    EXPECT_EQ(page(*server, read, 0, 1).total, recount(*server, read));
}

TEST_F(KeptTotals, OnlyTheServerPreparesAndOnlyWhatIsKept) {
  load(10);
  auto member = this->member("team", "erika@example.de");
  try {
    member->prepareKeptTotals(kKeptDb, kKeptColl, kJobList);
    ADD_FAILURE() << "a member prepared";
  } catch (const backend::BackendException& e) {
    EXPECT_EQ(e.code(), 401);
  }
  const std::vector<std::vector<backend::KeptList>> refused{
      {{"number", {{"a", "b", "c", "d", "e"}}}},                       // five filters together
      {{"number", {{"archived", "archived"}}}},                        // one twice
      {{"number", {{"a", "b", "c", "d"}}}, {"rank", {{"archived"}}}},  // 18 rank orders
      {{"$createdAt", {{"archived"}}}},
      {{"number", {{"a'b"}}}}};
  for (const auto& lists : refused) {
    try {
      server->prepareKeptTotals(kKeptDb, kKeptColl, lists);
      ADD_FAILURE() << "accepted " << lists.front().order;
    } catch (const backend::BackendException& e) {
      EXPECT_EQ(e.code(), 400) << lists.front().order;
    }
  }
  EXPECT_EQ(server->keptTotalsToMake(kKeptDb, kKeptColl, kJobList), 2 * 10);
}

TEST_F(KeptTotals, ANewShopKeepsItsListsAndAnOlderOneGetsThemOnce) {
  provisioning::provisionShop(*server, {"Handy Klinik", "chef@example.de", "", "passwort123"});
  const std::string db = provisioning::existingShop(*server)->at("storeSpecificDatabase");
  for (const auto& kept : schema::shopKeptLists()) {
    const std::vector<backend::KeptList> lists{{kept.order, kept.filterSets}};
    EXPECT_EQ(server->keptTotalsToMake(db, kept.collection, lists), 0);
  }
  // as a shop of an older version: jobs, and nothing kept for the job list
  server->prepareKeptTotals(db, ids::jobs, {});
  for (int i = 0; i < 40; ++i)
    server->createDocument(db, ids::jobs, "unique()",
                           Json{{"number", std::to_string(120000 + i)},
                                {"archived", i % 3 == 0},
                                {"branchID", i % 2 ? "b1" : ""},
                                {"worker", "w" + std::to_string(i % 4)}},
                           std::nullopt);
  const std::vector<backend::KeptList> jobList{{"number", {{"archived", "branchID", "worker"}}}};
  ASSERT_EQ(server->keptTotalsToMake(db, ids::jobs, jobList), 2 * 40);
  long long last = 0;
  EXPECT_EQ(provisioning::prepareKeptLists(*server,
                                           [&](long long done, long long total) {
                                             EXPECT_EQ(total, 2 * 40);
                                             last = done;
                                           }),
            2 * 40);
  EXPECT_EQ(last, 2 * 40);
  EXPECT_EQ(server->keptTotalsToMake(db, ids::jobs, jobList), 0);
  int reports = 0;
  EXPECT_EQ(provisioning::prepareKeptLists(*server, [&](long long, long long) { ++reports; }), 0);
  EXPECT_EQ(reports, 0);
}

}  // namespace
}  // namespace korvanto::test
