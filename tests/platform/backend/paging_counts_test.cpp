// Deep pages and totals of a big shop: a page read after a cursor (keyset) or counted from
// the end gives the same documents as reading by offset from the start, and the totals
// kept with each write equal a fresh count, also after two processes wrote at once and
// after a process was killed in the middle of a write.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "packages/repository_frame/repository_frame.h"
#include "platform/backend/embedded/embedded_backend.h"
#include "support/test_env.h"

namespace korvanto::test {
namespace {

namespace Q = backend::Query;

const char* kPagingDb = "shop";
const char* kPagingColl = "jobs";

std::vector<std::string> pagingIds(const std::vector<Json>& docs) {
  std::vector<std::string> out;
  for (const auto& d : docs) out.push_back(d.at("$id").get<std::string>());
  return out;
}

class PagingCounts : public ::testing::Test {
 protected:
  TempDir dir;

  std::shared_ptr<backend::EmbeddedBackend> open() {
    return backend::EmbeddedBackend::open(dir.path(), {false})->elevated();
  }

  void makeCollection(backend::EmbeddedBackend& s) {
    s.createDatabase(kPagingDb, "Shop", "");
    s.createCollection(kPagingDb, kPagingColl, "jobs");
  }

  // Every page of the read, by offset, in pages of `size`.
  static std::vector<std::string> byOffset(backend::EmbeddedBackend& s,
                                           const std::vector<std::string>& read, long long size) {
    std::vector<std::string> out;
    for (long long offset = 0;; offset += size) {
      std::vector<std::string> q{Q::limit(size), Q::offset(offset)};
      q.insert(q.end(), read.begin(), read.end());
      auto page = s.listDocuments(kPagingDb, kPagingColl, q);
      for (const auto& id : pagingIds(page.documents)) out.push_back(id);
      if (static_cast<long long>(page.documents.size()) < size) return out;
    }
  }

  // Every page after the last one's last document; `between` runs before each next page.
  static std::vector<std::string> byCursor(
      backend::EmbeddedBackend& s, const std::vector<std::string>& read, long long size,
      const std::function<void(int)>& between = [](int) {}) {
    std::vector<std::string> out;
    for (int n = 0;; ++n) {
      std::vector<std::string> q{Q::limit(size)};
      if (!out.empty()) q.push_back(Q::cursorAfter(out.back()));
      q.insert(q.end(), read.begin(), read.end());
      auto page = s.listDocuments(kPagingDb, kPagingColl, q);
      for (const auto& id : pagingIds(page.documents)) out.push_back(id);
      if (static_cast<long long>(page.documents.size()) < size) return out;
      between(n);
    }
  }

  // Every page before the first one's first document, from the end backwards.
  static std::vector<std::string> byCursorBackwards(backend::EmbeddedBackend& s,
                                                    const std::vector<std::string>& read,
                                                    const std::string& last, long long size) {
    std::vector<std::string> out{last};
    for (;;) {
      std::vector<std::string> q{Q::limit(size), Q::cursorBefore(out.front())};
      q.insert(q.end(), read.begin(), read.end());
      auto page = s.listDocuments(kPagingDb, kPagingColl, q);
      auto ids = pagingIds(page.documents);
      out.insert(out.begin(), ids.begin(), ids.end());
      if (static_cast<long long>(ids.size()) < size) return out;
    }
  }

  // Ordered as the lists read: an ordered read's total comes from the kept totals.
  static long long total(backend::EmbeddedBackend& s, std::vector<std::string> filters) {
    filters.push_back(Q::limit(1));
    filters.push_back(Q::orderDesc("number"));
    return s.listDocuments(kPagingDb, kPagingColl, filters).total;
  }
  // The same total counted anew: a filter no kept total answers makes the read count.
  static long long recount(backend::EmbeddedBackend& s, std::vector<std::string> filters) {
    filters.push_back(Q::isNotNull("$id"));
    return total(s, filters);
  }

  static std::vector<std::vector<std::string>> countedFilters() {
    return {{Q::or_({Q::equal("archived", false), Q::isNull("archived")})},
            {Q::equal("archived", true)},
            {Q::equal("status", "fertig")},
            {Q::equal("status", std::vector<std::string>{"Fertig", "Angenommen"})},
            {Q::equal("rank", 2)},
            {Q::equal("rank", 2.0)},
            {Q::isNull("rank")},
            {Q::equal("status", "Fertig"), Q::equal("archived", false)},
            {Q::equal("status", std::vector<std::string>{"Fertig", "Angenommen"}),
             Q::or_({Q::equal("archived", false), Q::isNull("archived")})},
            {Q::equal("group", 1), Q::isNull("rank")},
            {Q::equal("group", std::vector<int>{0, 2}), Q::equal("status", "fertig"),
             Q::equal("archived", false)},
            {}};
  }

  // Makes the indexes (and with them the kept totals) of the counted attributes, and the
  // totals of the sets of several of them.
  static void useIndexes(backend::EmbeddedBackend& s) {
    s.prepareKeptTotals(kPagingDb, kPagingColl,
                        {{"number", {{"archived", "group", "status"}, {"group", "rank"}}}});
    for (const auto& f : countedFilters()) total(s, f);
  }

  void expectCountsExact(backend::EmbeddedBackend& s) {
    for (const auto& f : countedFilters())
      EXPECT_EQ(total(s, f), recount(s, f)) << (f.empty() ? "alle" : f.front());
  }
};

const char* const kPagingStatuses[] = {"Fertig", "fertig", "Angenommen", "In Reparatur"};

Json pagingJob(std::mt19937& r, int i) {
  Json j{{"number", std::to_string(1000 + i % 40)},  // ties: every number several times
         {"status", kPagingStatuses[r() % 4]},
         {"archived", r() % 3 == 0},
         {"group", static_cast<int>(r() % 3)},
         {"customer", (r() % 2 ? "Müller " : "Schmidt ") + std::to_string(i)}};
  if (r() % 5) j["rank"] = static_cast<int>(r() % 4);  // else missing: sorted first
  return j;
}

TEST_F(PagingCounts, KeysetAndFromTheEndEqualOffsetPaging) {
  auto s = open();
  makeCollection(*s);
  std::mt19937 r(7);
  for (int i = 0; i < 130; ++i)
    s->createDocument(kPagingDb, kPagingColl, "unique()", pagingJob(r, i), {});
  struct Case {
    const char* name;
    std::vector<std::string> read;
  };
  const std::vector<Case> cases = {
      {"in write order", {}},
      {"number descending (ties)", {Q::orderDesc("number")}},
      {"number ascending (ties)", {Q::orderAsc("number")}},
      {"rank with missing values", {Q::orderAsc("rank")}},
      {"rank descending with missing values", {Q::orderDesc("rank")}},
      {"two terms", {Q::orderAsc("status"), Q::orderDesc("rank")}},
      {"time of creation", {Q::orderDesc("$createdAt")}},
      {"open jobs, newest first",
       {Q::orderDesc("number"), Q::or_({Q::equal("archived", false), Q::isNull("archived")})}},
      {"one group", {Q::orderAsc("rank"), Q::equal("group", 1)}},
      {"a range", {Q::orderDesc("number"), Q::between("rank", 1, 3)}},
      {"a search", {Q::orderDesc("number"), Q::contains("customer", "müller")}},
      {"a short search", {Q::orderAsc("status"), Q::contains("customer", "1")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> all{Q::limit(1000)};
    all.insert(all.end(), c.read.begin(), c.read.end());
    const auto expected = pagingIds(s->listDocuments(kPagingDb, kPagingColl, all).documents);
    ASSERT_FALSE(expected.empty());
    for (long long size : {1LL, 7LL, 25LL}) {
      EXPECT_EQ(byOffset(*s, c.read, size), expected) << "Seiten zu " << size;
      EXPECT_EQ(byCursor(*s, c.read, size), expected) << "Seiten zu " << size;
      EXPECT_EQ(byCursorBackwards(*s, c.read, expected.back(), size), expected)
          << "Seiten zu " << size;
    }
    // the last page alone, as the list's "last page" asks for it
    std::vector<std::string> last{Q::limit(25),
                                  Q::offset(static_cast<long long>(expected.size()) - 3)};
    last.insert(last.end(), c.read.begin(), c.read.end());
    EXPECT_EQ(pagingIds(s->listDocuments(kPagingDb, kPagingColl, last).documents),
              std::vector<std::string>(expected.end() - 3, expected.end()));
  }
  // a full read of the frame goes by cursor too
  EXPECT_EQ(
      pagingIds(frame::listAllDocuments(backend::Databases(s), kPagingDb, kPagingColl,
                                        {Q::orderDesc("number")}, frame::StopRule::untilShortPage)),
      byOffset(*s, {Q::orderDesc("number")}, 1000));
  try {
    s->listDocuments(kPagingDb, kPagingColl, {Q::cursorAfter("gibtesnicht")});
    ADD_FAILURE() << "unknown cursor accepted";
  } catch (const backend::BackendException& e) {
    EXPECT_EQ(e.code(), 400);
  }
}

// A search ordered by two attributes (the order index holds the first one only) gives the
// matches sorted as a plain sort of them would: case-insensitive, missing values first,
// ties kept in the order of writing; by offset, after a cursor and before one.
TEST_F(PagingCounts, SearchOrderedByTwoAttributesEqualsASortOfTheMatches) {
  auto s = open();
  makeCollection(*s);
  const std::vector<std::optional<std::string>> makers{"Apple", "apple", "Sony", "Samsung",
                                                       std::nullopt};
  const std::vector<std::optional<std::string>> models{"A1", "a1", "B2", std::nullopt};
  struct Written {
    std::string id;
    std::optional<std::string> maker, model;
    std::string name;
  };
  std::vector<Written> written;
  std::mt19937 r(5);
  for (int i = 0; i < 150; ++i) {
    Written w{"", makers[r() % makers.size()], models[r() % models.size()],
              (r() % 3 ? "Tablet " : "Handy ") + std::to_string(i)};
    Json data{{"name", w.name}};
    if (w.maker) data["manufacturer"] = *w.maker;
    if (w.model) data["model"] = *w.model;
    w.id = s->createDocument(kPagingDb, kPagingColl, "unique()", data, {})["$id"];
    written.push_back(w);
  }
  auto lower = [](std::string t) {
    for (auto& ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return t;
  };
  // missing sorts first; -1, 0, 1 as a comparison of a before b
  auto compare = [&](const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a || !b) return a ? 1 : (b ? -1 : 0);
    const auto x = lower(*a), y = lower(*b);
    return x < y ? -1 : (x == y ? 0 : 1);
  };
  struct Case {
    const char* needle;
    bool makerDescending, modelDescending;
  };
  const Case cases[] = {{"tablet", false, false}, {"tablet", true, false}, {"tablet", false, true},
                        {"tablet", true, true},   {"ta", false, false},    {"handy", true, true},
                        {"sung", false, false},   {"sony", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.needle) + (c.makerDescending ? " ab" : " auf") +
                 (c.modelDescending ? " ab" : " auf"));
    std::vector<Written> matches;
    for (const auto& w : written)
      if (lower(w.name + " " + w.maker.value_or("")).find(c.needle) != std::string::npos)
        matches.push_back(w);
    std::stable_sort(matches.begin(), matches.end(), [&](const Written& a, const Written& b) {
      if (int m = compare(a.maker, b.maker)) return c.makerDescending ? m > 0 : m < 0;
      const int n = compare(a.model, b.model);
      return c.modelDescending ? n > 0 : n < 0;
    });
    std::vector<std::string> expected;
    for (const auto& w : matches) expected.push_back(w.id);
    ASSERT_FALSE(expected.empty());
    const std::vector<std::string> read{
        c.makerDescending ? Q::orderDesc("manufacturer") : Q::orderAsc("manufacturer"),
        c.modelDescending ? Q::orderDesc("model") : Q::orderAsc("model"),
        Q::or_({Q::contains("name", c.needle), Q::contains("manufacturer", c.needle)})};
    for (long long size : {1LL, 7LL, 25LL}) {
      EXPECT_EQ(byOffset(*s, read, size), expected) << "Seiten zu " << size;
      EXPECT_EQ(byCursor(*s, read, size), expected) << "Seiten zu " << size;
      EXPECT_EQ(byCursorBackwards(*s, read, expected.back(), size), expected)
          << "Seiten zu " << size;
    }
    EXPECT_EQ(total(*s, read), static_cast<long long>(expected.size()));
  }
}

TEST_F(PagingCounts, KeysetPagingLosesNothingWhenDocumentsGoBetweenPages) {
  auto s = open();
  makeCollection(*s);
  std::mt19937 r(11);
  for (int i = 0; i < 60; ++i)
    s->createDocument(kPagingDb, kPagingColl, "unique()", pagingJob(r, i), {});
  const std::vector<std::string> read{Q::orderDesc("number"),
                                      Q::or_({Q::equal("archived", false), Q::isNull("archived")})};
  auto before = byOffset(*s, read, 1000);
  ASSERT_GT(before.size(), 20u);
  // after the first page: one read document and one still to come go
  const std::string gone = before[2], later = before[15];
  auto paged = byCursor(*s, read, 10, [&](int n) {
    if (n != 0) return;
    s->deleteDocument(kPagingDb, kPagingColl, gone);
    s->deleteDocument(kPagingDb, kPagingColl, later);
  });
  std::vector<std::string> expected;
  for (const auto& id : before)
    if (id != later) expected.push_back(id);
  EXPECT_EQ(paged, expected);
  EXPECT_EQ(std::set<std::string>(paged.begin(), paged.end()).size(), paged.size());
}

TEST_F(PagingCounts, KeptTotalsFollowEveryKindOfWrite) {
  auto s = open();
  makeCollection(*s);
  std::mt19937 r(3);
  std::vector<std::string> docs;
  for (int i = 0; i < 20; ++i)
    docs.push_back(
        s->createDocument(kPagingDb, kPagingColl, "unique()", pagingJob(r, i), {})["$id"]);
  useIndexes(*s);  // the totals start from the documents there are
  expectCountsExact(*s);
  for (int i = 20; i < 60; ++i)
    docs.push_back(
        s->createDocument(kPagingDb, kPagingColl, "unique()", pagingJob(r, i), {})["$id"]);
  s->updateDocument(kPagingDb, kPagingColl, docs[0], {{"status", "FERTIG"}, {"archived", nullptr}},
                    {});
  s->updateDocument(kPagingDb, kPagingColl, docs[1], {{"rank", 2.0}}, {});
  s->updateDocument(kPagingDb, kPagingColl, docs[2], {{"rank", 2.5}}, {});
  s->incrementDocumentAttribute(kPagingDb, kPagingColl, docs[3], "rank", 1, {});
  s->deleteDocument(kPagingDb, kPagingColl, docs[4]);
  try {
    s->exclusive([&] {
      s->updateDocument(kPagingDb, kPagingColl, docs[5], {{"archived", true}}, {});
      throw std::runtime_error("abgebrochen");
    });
  } catch (const std::runtime_error&) {
  }
  expectCountsExact(*s);
  // a value no kept total stands for makes the read count anew
  s->updateDocument(kPagingDb, kPagingColl, docs[6], {{"rank", Json::array({2})}}, {});
  expectCountsExact(*s);
}

// Pages far from both ends of a big filtered read (read over the indexes' entries, not the
// documents passed over) are the pages a read from the start gives: ties in the order
// key, missing values of the filter, from the front and from the back.
TEST_F(PagingCounts, FarPagesByOffsetEqualTheReadFromTheStart) {
  auto s = open();
  makeCollection(*s);
  s->bulkLoad([&] {
    for (int i = 0; i < 45'000; ++i) {
      Json job{{"rank", i % 997}};
      if (i % 5) job["archived"] = i % 3 == 0;
      s->createDocument(kPagingDb, kPagingColl, "d" + std::to_string(i), job, {});
    }
  });
  s->prepareKeptTotals(kPagingDb, kPagingColl, {{"rank", {{"archived"}}}});
  for (bool descending : {true, false}) {
    SCOPED_TRACE(descending ? "absteigend" : "aufsteigend");
    const std::vector<std::string> read{
        descending ? Q::orderDesc("rank") : Q::orderAsc("rank"),
        Q::or_({Q::equal("archived", false), Q::isNull("archived")})};
    const auto all = byCursor(*s, read, 5'000);
    ASSERT_EQ(static_cast<long long>(all.size()), total(*s, read));
    for (long long offset : {15'000LL, 15'987LL, 17'000LL, 18'000LL}) {
      std::vector<std::string> q{Q::limit(25), Q::offset(offset)};
      q.insert(q.end(), read.begin(), read.end());
      const auto page = pagingIds(s->listDocuments(kPagingDb, kPagingColl, q).documents);
      const std::vector<std::string> expected(all.begin() + offset, all.begin() + offset + 25);
      EXPECT_EQ(page, expected) << offset;
    }
  }
}

pid_t pagingChild(const std::string& folder,
                  const std::function<void(backend::EmbeddedBackend&)>& work);

// The same after documents came, went and changed between the reads (the blocks of the
// order's ranks grow, are cut in two, lose documents), here and in another process, and
// after a write undone half-way.
TEST_F(PagingCounts, FarPagesStayExactAsDocumentsComeAndGo) {
  auto s = open();
  makeCollection(*s);
  auto rankedJob = [](int i, int rank) {
    Json job{{"archived", i % 4 == 0}, {"group", i % 3}};
    if (i % 9) job["rank"] = rank;  // else missing: sorted first
    return job;
  };
  s->bulkLoad([&] {
    for (int i = 0; i < 45'000; ++i)
      s->createDocument(kPagingDb, kPagingColl, "d" + std::to_string(i), rankedJob(i, i % 300), {});
  });
  s->prepareKeptTotals(kPagingDb, kPagingColl, {{"rank", {{"archived", "group"}}}});
  const std::vector<std::vector<std::string>> filters{
      {Q::or_({Q::equal("archived", false), Q::isNull("archived")})},
      {Q::equal("archived", false), Q::equal("group", std::vector<int>{0, 2})},
      {}};
  auto expectFarPagesExact = [&](const char* when) {
    SCOPED_TRACE(when);
    for (const auto& filter : filters)
      for (bool descending : {true, false}) {
        std::vector<std::string> read{descending ? Q::orderDesc("rank") : Q::orderAsc("rank")};
        read.insert(read.end(), filter.begin(), filter.end());
        const auto all = byCursor(*s, read, 10'000);
        ASSERT_EQ(static_cast<long long>(all.size()), total(*s, read));
        const long long middle = static_cast<long long>(all.size()) / 2;
        for (long long offset : {middle - 1'234, middle, middle + 777}) {
          std::vector<std::string> q{Q::limit(25), Q::offset(offset)};
          q.insert(q.end(), read.begin(), read.end());
          const auto page = pagingIds(s->listDocuments(kPagingDb, kPagingColl, q).documents);
          const std::vector<std::string> expected(all.begin() + offset, all.begin() + offset + 25);
          EXPECT_EQ(page, expected) << (descending ? "absteigend " : "aufsteigend ") << offset;
        }
      }
  };
  expectFarPagesExact("erzeugt");
  // one order value grows far beyond a block (it cannot be cut), new highest values grow
  // the last block (cut again and again), others move and go
  for (int i = 0; i < 2'500; ++i) {
    s->createDocument(kPagingDb, kPagingColl, "t" + std::to_string(i), rankedJob(i, 150), {});
    s->createDocument(kPagingDb, kPagingColl, "n" + std::to_string(i), rankedJob(i, 300 + i), {});
  }
  for (int i = 0; i < 3'000; i += 7)
    s->deleteDocument(kPagingDb, kPagingColl, "d" + std::to_string(i));
  for (int i = 1; i < 3'000; i += 11)
    if (i % 7)  // not deleted above
      s->updateDocument(
          kPagingDb, kPagingColl, "d" + std::to_string(i),
          {{"rank", i % 2 ? Json(nullptr) : Json(299 - i % 300)}, {"archived", i % 3 == 0}}, {});
  try {
    s->exclusive([&] {
      s->createDocument(kPagingDb, kPagingColl, "x", rankedJob(1, 5), {});
      s->updateDocument(kPagingDb, kPagingColl, "d2", {{"rank", 100}}, {});
      throw std::runtime_error("abgebrochen");
    });
  } catch (const std::runtime_error&) {
  }
  expectFarPagesExact("nach Schreiben");
  const pid_t child = pagingChild(dir.path(), [&](backend::EmbeddedBackend& other) {
    for (int i = 0; i < 600; ++i)
      other.createDocument(kPagingDb, kPagingColl, "o" + std::to_string(i),
                           rankedJob(i, i % 7 * 40), {});
    for (int i = 3'001; i < 4'000; i += 5)
      other.deleteDocument(kPagingDb, kPagingColl, "d" + std::to_string(i));
  });
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  expectFarPagesExact("nach dem anderen Prozess");
}

// Forks a process that opens the folder for itself, runs work and ends without running
// the test program's own clean-up.
pid_t pagingChild(const std::string& folder,
                  const std::function<void(backend::EmbeddedBackend&)>& work) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  int code = 0;
  try {
    auto s = backend::EmbeddedBackend::open(folder, {false})->elevated();
    work(*s);
  } catch (...) {
    code = 1;
  }
  _exit(code);
}

TEST_F(PagingCounts, TotalsStayExactWhenTwoProcessesWriteAtOnce) {
  {
    auto s = open();
    makeCollection(*s);
    std::mt19937 r(5);
    for (int i = 0; i < 20; ++i)
      s->createDocument(kPagingDb, kPagingColl, "unique()", pagingJob(r, i), {});
    useIndexes(*s);
  }  // closed: each process opens the folder for itself
  std::vector<pid_t> children;
  for (unsigned seed : {101u, 202u})
    children.push_back(pagingChild(dir.path(), [seed](backend::EmbeddedBackend& s) {
      std::mt19937 r(seed);
      std::vector<std::string> own;
      for (int i = 0; i < 150; ++i) {
        own.push_back(
            s.createDocument(kPagingDb, kPagingColl, "unique()", pagingJob(r, i), {})["$id"]);
        if (i % 3 == 0)
          s.updateDocument(kPagingDb, kPagingColl, own[r() % own.size()],
                           {{"status", kPagingStatuses[r() % 4]}, {"archived", r() % 2 == 0}}, {});
        if (i % 7 == 0) {
          s.deleteDocument(kPagingDb, kPagingColl, own.front());
          own.erase(own.begin());
        }
      }
    }));
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto s = open();
  EXPECT_EQ(total(*s, {}), 20 + 2 * (150 - 22));
  expectCountsExact(*s);
}

TEST_F(PagingCounts, TotalsStayExactAfterAProcessIsKilledMidWrite) {
  {
    auto s = open();
    makeCollection(*s);
    std::mt19937 r(9);
    for (int i = 0; i < 30; ++i)
      s->createDocument(kPagingDb, kPagingColl, "unique()", pagingJob(r, i), {});
    useIndexes(*s);
  }
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = pagingChild(dir.path(), [&](backend::EmbeddedBackend& s) {
    std::mt19937 r(13);
    s.bulkLoad([&] {
      for (int i = 0;; ++i) {
        s.createDocument(kPagingDb, kPagingColl, "unique()", pagingJob(r, i), {});
        if (i == 100) {
          const char done = 1;
          if (write(ready[1], &done, 1) != 1) return;
          pause();  // killed here, with the transaction open
        }
      }
    });
  });
  char done = 0;
  ASSERT_EQ(read(ready[0], &done, 1), 1);
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(ready[0]);
  close(ready[1]);
  auto s = open();
  EXPECT_EQ(total(*s, {}), 30);
  expectCountsExact(*s);
  s->createDocument(kPagingDb, kPagingColl, "unique()", Json{{"status", "Fertig"}}, {});
  expectCountsExact(*s);
}

}  // namespace
}  // namespace korvanto::test
