#include "backend_fixture.h"
#include "packages/repository_frame/generate_filters.h"
#include "packages/repository_frame/repository_frame.h"

namespace korvanto::test {
namespace {
namespace Q = backend::Query;

std::string orOf(const std::string& word) {
  return Q::or_({Q::contains("a", word), Q::contains("b", word)});
}

TEST(GenerateFilters, WordsPhrasesAndQuotes) {
  struct Case {
    const char* text;
    std::vector<std::string> words;
  };
  const std::vector<Case> cases = {
      {"bob", {"bob"}},
      {"  bob  ", {"bob"}},
      {"iphone \"display defekt\"", {"iphone", "display defekt"}},
      {"\"a b\" \"c d\"", {"a b", "\"c", "d\""}},     // only the first phrase stays together
      {"x\"a b\"y", {"xa by"}},                       // glued to letters: one word
      {"nokia \"akku leer", {"nokia", "akku leer"}},  // an open quote runs to the end
      {"a;b", {"a b"}},                               // ";" stands for a blank
      {"a  b", {"a", "", "b"}},                       // repeated blanks give empty words
      {"", {""}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> expected;
    for (const auto& w : c.words) expected.push_back(orOf(w));
    EXPECT_EQ(generateFilters({"a", "b"}, c.text), expected) << c.text;
  }
  EXPECT_EQ(generateFilters({"name"}, "x y"),
            (std::vector<std::string>{Q::contains("name", "x"), Q::contains("name", "y")}));
}

TEST(GenerateFilters, CatalogueWordRule) {
  EXPECT_EQ(catalogueFilters("12"),
            std::vector<std::string>{Q::or_({Q::equal("index", 12), Q::contains("name", "12")})});
  EXPECT_EQ(catalogueFilters("12a"), std::vector<std::string>{Q::contains("name", "12a")});
  EXPECT_EQ(catalogueFilters("-3 \"x"),
            (std::vector<std::string>{Q::or_({Q::equal("index", -3), Q::contains("name", "-3")}),
                                      Q::contains("name", "\"x")}));
  EXPECT_EQ(catalogueFilters("99999999999999999999"),
            std::vector<std::string>{Q::contains("name", "99999999999999999999")});
}

TEST(SearchRead, EmptyWordsDroppedAndWordsJoined) {
  auto base = std::vector<std::string>{Q::limit(25), Q::offset(5), Q::orderAsc("index")};
  auto with = [&](std::vector<std::string> extra) {
    auto v = base;
    v.insert(v.end(), extra.begin(), extra.end());
    return v;
  };
  EXPECT_EQ(frame::searchQueries(25, 5, {Q::orderAsc("index")}, generateFilters({"a", "b"}, "   ")),
            base);
  EXPECT_EQ(frame::searchQueries(25, 5, {Q::orderAsc("index")}, generateFilters({"a", "b"}, "x")),
            with({orOf("x")}));
  EXPECT_EQ(
      frame::searchQueries(25, 5, {Q::orderAsc("index")}, generateFilters({"a", "b"}, "x   y")),
      with({Q::and_({orOf("x"), orOf("y")})}));
}

// Counts list calls on the real backend and can overstate the total, as a server does
// when documents are deleted while a list is read.

struct Counting : backend::BackendClient {
  std::shared_ptr<backend::BackendClient> inner;
  int lists = 0;
  long long extraTotal = 0;
  backend::DocumentList listDocuments(const std::string& d, const std::string& c,
                                      const std::vector<std::string>& q) override {
    ++lists;
    auto l = inner->listDocuments(d, c, q);
    l.total += extraTotal;
    return l;
  }
  Json getDocument(const std::string& d, const std::string& c, const std::string& i,
                   const std::vector<std::string>& q) override {
    return inner->getDocument(d, c, i, q);
  }
  Json createDocument(const std::string& d, const std::string& c, const std::string& i,
                      const Json& j, const std::optional<std::vector<std::string>>& p) override {
    return inner->createDocument(d, c, i, j, p);
  }
  Json updateDocument(const std::string& d, const std::string& c, const std::string& i,
                      const Json& j, const std::optional<std::vector<std::string>>& p) override {
    return inner->updateDocument(d, c, i, j, p);
  }
  void deleteDocument(const std::string& d, const std::string& c, const std::string& i) override {
    inner->deleteDocument(d, c, i);
  }
  Json incrementDocumentAttribute(const std::string& d, const std::string& c, const std::string& i,
                                  const std::string& a, double v,
                                  std::optional<double> m) override {
    return inner->incrementDocumentAttribute(d, c, i, a, v, m);
  }
  Json decrementDocumentAttribute(const std::string& d, const std::string& c, const std::string& i,
                                  const std::string& a, double v,
                                  std::optional<double> m) override {
    return inner->decrementDocumentAttribute(d, c, i, a, v, m);
  }
  Json createFile(const std::string& b, const std::string& i, const std::string& n,
                  const std::string& x, const std::optional<std::vector<std::string>>& p) override {
    return inner->createFile(b, i, n, x, p);
  }
  std::string getFileDownload(const std::string& b, const std::string& i) override {
    return inner->getFileDownload(b, i);
  }
  void deleteFile(const std::string& b, const std::string& i) override { inner->deleteFile(b, i); }
  Json createExecution(const std::string& f, const std::string& b, bool a) override {
    return inner->createExecution(f, b, a);
  }
  Json getExecution(const std::string& f, const std::string& e) override {
    return inner->getExecution(f, e);
  }
  std::shared_ptr<backend::Subscription> subscribe(const std::vector<std::string>& c,
                                                   backend::RealtimeCallback cb) override {
    return inner->subscribe(c, std::move(cb));
  }
  Json createEmailPasswordSession(const std::string& e, const std::string& p) override {
    return inner->createEmailPasswordSession(e, p);
  }
  Json getAccount() override { return inner->getAccount(); }
  void deleteSession(const std::string& s) override { inner->deleteSession(s); }
  Json listTeams(const std::vector<std::string>& q) override { return inner->listTeams(q); }
  Json listMemberships(const std::string& t, const std::vector<std::string>& q) override {
    return inner->listMemberships(t, q);
  }
};

class FullList : public BackendTest {
 protected:
  std::shared_ptr<Counting> counting = std::make_shared<Counting>();
  void SetUp() override {
    counting->inner = server;
    server->createDatabase("db", "db", "");
    server->createCollection("db", "c", "c");
  }
  void fill(int n) {
    for (int i = 0; i < n; ++i)
      server->createDocument("db", "c", "unique()", {{"i", i}}, std::nullopt);
  }
  size_t run(frame::StopRule rule) {
    counting->lists = 0;
    return frame::listAllDocuments(backend::Databases(counting), "db", "c", {Q::orderAsc("i")},
                                   rule)
        .size();
  }
};

TEST_F(FullList, RequestsPerStopRule) {
  EXPECT_EQ(run(frame::StopRule::untilTotal), 0u);
  EXPECT_EQ(counting->lists, 1);
  fill(100);
  EXPECT_EQ(run(frame::StopRule::untilTotal), 100u);
  EXPECT_EQ(counting->lists, 1);
  EXPECT_EQ(run(frame::StopRule::untilShortPage), 100u);
  EXPECT_EQ(counting->lists, 2);  // exactly 100 takes a second, empty page
  fill(150);
  auto all = frame::listAllDocuments(backend::Databases(server), "db", "c", {Q::orderAsc("i")},
                                     frame::StopRule::untilTotal);
  ASSERT_EQ(all.size(), 250u);
  EXPECT_EQ(all[1]["i"], 0);  // equal values keep insertion order
  EXPECT_EQ(run(frame::StopRule::untilTotal), 250u);
  EXPECT_EQ(counting->lists, 3);
}

TEST_F(FullList, EndsWhenTheTotalIsNeverReached) {
  fill(200);
  counting->extraTotal = 5;  // documents deleted while paging
  EXPECT_EQ(run(frame::StopRule::untilTotal), 200u);
  EXPECT_EQ(counting->lists, 3);
}

}  // namespace
}  // namespace korvanto::test
