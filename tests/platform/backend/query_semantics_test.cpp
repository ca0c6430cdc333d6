// The query contract: what any backend (embedded or a real server) must answer.
#include <regex>

#include "backend_fixture.h"

namespace korvanto::test {
namespace {
namespace Q = backend::Query;

// Each test starts from the same five documents written in SetUp, so expected ids and totals can
// be spelled out by hand. A test that adds documents has to count these five in.
class QuerySemantics : public BackendTest {
 protected:
  // The order of the add calls matters: c and d share n = 2, so sorting by n leaves them in the
  // order they were written. The gaps matter too. Documents c, d and e have no date, and e has no
  // name, which gives the null, notEqual and missing-first cases something to act on. Changing a
  // value or adding a document here shifts the expectations of the tests below.
  void SetUp() override {
    server->createDatabase("db", "db", "");
    server->createCollection("db", "c", "c");
    auto add = [&](const std::string& id, Json data) {
      server->createDocument("db", "c", id, data, std::nullopt);
    };
    add("a", {{"name", "Bob"},
              {"n", 3},
              {"tags", {"red", "Blue"}},
              {"date", "2024-03-05T10:00:00.000"},
              {"flag", true}});
    add("b", {{"name", "alice"},
              {"n", 1},
              {"tags", {"blue"}},
              {"date", "2024-03-05T12:00:00.000+00:00"},
              {"flag", false}});
    add("c", {{"name", "Bobby Müller"}, {"n", 2}, {"tags", Json::array()}});
    add("d", {{"name", "ÄRGER"}, {"n", 2}});
    add("e", {{"n", 5}});
  }
  // Keeps the order of the list, so comparing the result checks the sorting as well as which
  // documents matched.
  std::vector<std::string> ids(const backend::DocumentList& l) {
    std::vector<std::string> out;
    for (const auto& d : l.documents) out.push_back(d["$id"]);
    return out;
  }
};

TEST_F(QuerySemantics, FiltersOrdersAndPages) {
  struct Case {
    const char* what;
    std::vector<std::string> queries;
    std::vector<std::string> expected;
    long long total;
  };
  // Each row holds a label, the queries, the ids in the order expected and the total. The total
  // counts the matches before limit and offset: sorting by n gives b, c, d, a, e, so offset 1 with
  // limit 1 returns only c while the total stays 5. In the row with two orders, b comes first with
  // n = 1, then c and d tie on 2 and the descending name puts d ahead of c.
  const std::vector<Case> cases = {
      {"equal ignores case", {Q::equal("name", "bob")}, {"a"}, 1},
      {"equal with a list is any of", {Q::equal("name", Json{"BOB", "alice"})}, {"a", "b"}, 2},
      {"notEqual leaves out missing values", {Q::notEqual("name", "bob")}, {"b", "c", "d"}, 3},
      {"equal on a number", {Q::equal("n", 2)}, {"c", "d"}, 2},
      {"equal on a flag", {Q::equal("flag", true)}, {"a"}, 1},
      {"contains is a substring", {Q::contains("name", "OBB")}, {"c"}, 1},
      {"contains folds umlauts", {Q::contains("name", "ärg")}, {"d"}, 1},
      {"contains with a short needle", {Q::contains("name", "ob")}, {"a", "c"}, 2},
      {"contains on a list matches whole elements exactly",
       {Q::contains("tags", "blue")},
       {"b"},
       1},
      {"contains on a list, other case", {Q::contains("tags", "Blue")}, {"a"}, 1},
      {"contains on a list, part of an element", {Q::contains("tags", "blu")}, {}, 0},
      {"isNull matches a missing key", {Q::isNull("name")}, {"e"}, 1},
      {"isNotNull", {Q::isNotNull("date")}, {"a", "b"}, 2},
      {"between includes both ends", {Q::between("n", 2, 3)}, {"a", "c", "d"}, 3},
      // a is 09:00 UTC (Berlin local), b 12:00 UTC: compared as instants, not as text
      {"between compares dates as instants",
       {Q::between("date", "2024-03-05T08:30:00.000Z", "2024-03-05T09:30:00.000Z")},
       {"a"},
       1},
      {"order with insertion order as tie-break", {Q::orderAsc("n")}, {"b", "c", "d", "a", "e"}, 5},
      {"descending order keeps insertion order for ties",
       {Q::orderDesc("n")},
       {"e", "a", "c", "d", "b"},
       5},
      {"text order ignores case, missing first",
       {Q::orderAsc("name")},
       {"e", "b", "a", "c", "d"},
       5},
      {"orders apply in sequence",
       {Q::orderAsc("n"), Q::orderDesc("name")},
       {"b", "d", "c", "a", "e"},
       5},
      {"total ignores limit and offset", {Q::limit(1), Q::offset(1), Q::orderAsc("n")}, {"c"}, 5},
      {"offset past the end", {Q::offset(10)}, {}, 5},
      {"or", {Q::or_({Q::equal("name", "bob"), Q::equal("n", 5)})}, {"a", "e"}, 2},
      {"and", {Q::and_({Q::contains("name", "bob"), Q::equal("n", 2)})}, {"c"}, 1},
      {"or of contains over several attributes",
       {Q::or_({Q::contains("name", "lic"), Q::contains("date", "12:00")})},
       {"b"},
       1},
      {"a value is never SQL", {Q::equal("name", "x' OR 1=1 --")}, {}, 0},
      {"system attributes", {Q::equal("$id", Json{"c", "e"}), Q::orderDesc("$id")}, {"e", "c"}, 2},
  };
  // The rows only read, so they can share one set of documents. EXPECT lets the remaining rows run
  // after a mismatch, and the label tells which one failed.
  for (const auto& c : cases) {
    auto list = server->listDocuments("db", "c", c.queries);
    EXPECT_EQ(ids(list), c.expected) << c.what;
    EXPECT_EQ(list.total, c.total) << c.what;
  }
}

// The comparison is of exact text, so the order of the keys counts as well as their values. A
// single value is still wrapped in a list, a query without an attribute or without values leaves
// that key out, and queries nested in "or" appear as JSON objects, not as quoted strings.
TEST_F(QuerySemantics, SerialisedAsTheServerReadsThem) {
  EXPECT_EQ(Q::equal("name", "Bob"), R"({"method":"equal","attribute":"name","values":["Bob"]})");
  EXPECT_EQ(Q::limit(25), R"({"method":"limit","values":[25]})");
  EXPECT_EQ(Q::orderAsc("index"), R"({"method":"orderAsc","attribute":"index"})");
  EXPECT_EQ(Q::isNull("x"), R"({"method":"isNull","attribute":"x"})");
  EXPECT_EQ(Q::between("n", 1, 2), R"({"method":"between","attribute":"n","values":[1,2]})");
  EXPECT_EQ(Q::select({"a", "b"}), R"({"method":"select","values":["a","b"]})");
  EXPECT_EQ(Q::or_({Q::equal("a", 1), Q::contains("b", "x")}),
            R"({"method":"or","values":[{"method":"equal","attribute":"a","values":[1]},)"
            R"({"method":"contains","attribute":"b","values":["x"]}]})");
}

TEST_F(QuerySemantics, DefaultPageSelectAndBadQueries) {
  // With the five documents of SetUp this makes 35, more than the 25 that a read without a limit
  // returns, so page size and total can be told apart.
  for (int i = 0; i < 30; ++i)
    server->createDocument("db", "c", "unique()", {{"n", 100 + i}}, std::nullopt);
  auto page = server->listDocuments("db", "c", {});
  EXPECT_EQ(page.total, 35);
  EXPECT_EQ(page.documents.size(), 25u);

  // Document b does have n and tags, so their absence from the result comes from the select.
  auto selected =
      server->listDocuments("db", "c", {Q::select({"name"}), Q::equal("name", "alice")});
  ASSERT_EQ(selected.documents.size(), 1u);
  EXPECT_EQ(selected.documents[0]["name"], "alice");
  EXPECT_FALSE(selected.documents[0].contains("n"));
  EXPECT_FALSE(selected.documents[0].contains("tags"));

  // One sample for each way to be malformed: a quote inside the attribute name, an unknown method,
  // text that is not JSON, and a negative limit. Each must be refused with code 400.
  for (const std::string& bad :
       {std::string(R"({"method":"equal","attribute":"na\"me","values":["x"]})"),
        std::string(R"({"method":"drop","attribute":"n"})"), std::string("kein json"),
        Q::limit(-1)}) {
    try {
      server->listDocuments("db", "c", {bad});
      ADD_FAILURE() << bad;
    } catch (const backend::BackendException& e) {
      EXPECT_EQ(e.code(), 400) << bad;
    }
  }
}

// Text searches take words and equality filters from their indexes as sets of documents.
// The same search with each word hidden in an "or" that no index answers is read
// document by document; both must give the same pages and totals, also with per-document
// rights and with the same texts in another collection.
TEST_F(QuerySemantics, IndexedTextSearchAgreesWithReadingEveryDocument) {
  const std::vector<std::string> teamRead{"read(\"team:t\")"};
  for (const char* coll : {"jobs", "other", "mine"}) server->createCollection("db", coll, coll);
  const char* customers[] = {"Anna Müller", "Ben MÜLLER",   "Clara Schmidt",
                             "David Weber", "Emma Fischer", "Felix Müllerová"};
  const char* models[] = {"iPhone 12", "iPhone 13 Pro", "Galaxy S21", "Pixel 6"};
  const char* makers[] = {"Apple", "apple", "Samsung"};
  for (int i = 0; i < 300; ++i) {
    // The remainders spread the values over the documents. For i = 13 this gives Ben MÜLLER,
    // iPhone 13 Pro, Fach 13, apple, number 1231 and 14 March. Numbers repeat after 250 documents,
    // so i = 0 and i = 250 both get 1000 and sorting by number has ties to settle.
    Json doc{{"customer", customers[(i * 7) % 6]},
             {"modell", models[(i * 5) % 4]},
             {"storage", "Fach " + std::to_string(i % 23)},
             {"maker", makers[i % 3]},
             {"number", std::to_string(1000 + (i * 37) % 250)},  // some numbers twice
             {"when", "2024-03-" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1) +
                          "T10:00:00.000+00:00"}};
    if (i % 4 != 3) doc["archived"] = i % 4 == 0;  // else missing
    server->createDocument("db", "jobs", "unique()", doc, std::nullopt);
    server->createDocument("db", "other", "unique()", doc, std::nullopt);
    // Two of three documents carry the team's read right; those with i divisible by 3 get an
    // explicitly empty list of rights.
    server->createDocument(
        "db", "mine", "unique()", doc,
        i % 3 ? std::optional(teamRead) : std::optional(std::vector<std::string>{}));
  }
  auto reader = member("t", "leser@example.de");

  const std::vector<std::vector<std::string>> searches = {
      {"müller"}, {"müller", "fach 1"}, {"iphone", "fach"},           {"schmidt", "pixel"},
      {"xyz"},    {"müller", "ll"},     {"weber", "fach 2", "13 pro"}};
  // The date range keeps 3 to 19 March, because the documents are stamped 10:00 and the upper end
  // is midnight at the start of the 20th.
  const std::vector<std::vector<std::string>> filters = {
      {},
      {Q::or_({Q::equal("archived", false), Q::isNull("archived")})},
      {Q::equal("maker", "APPLE")},
      {Q::isNull("archived"),
       Q::between("when", "2024-03-03T00:00:00.000Z", "2024-03-20T00:00:00.000Z")}};
  const std::vector<std::vector<std::string>> orders = {
      {}, {Q::orderDesc("number")}, {Q::orderAsc("modell"), Q::orderDesc("number")}};
  const std::vector<std::pair<long long, long long>> pages = {{25, 0}, {5, 7}};
  const std::vector<std::string> attrs{"customer", "modell", "storage", "number"};

  int compared = 0;
  for (const auto& [client, coll] : {std::pair{server, "jobs"}, std::pair{reader, "mine"}})
    for (const auto& words : searches)
      for (const auto& fixed : filters)
        for (const auto& order : orders)
          for (const auto& [limit, offset] : pages) {
            // Both queries start with the same limit and offset and then receive the same orders
            // and filters, so only the form of the word search differs.
            std::vector<std::string> fast{Q::limit(limit), Q::offset(offset)}, slow = fast;
            for (const auto* list : {&order, &fixed}) {
              fast.insert(fast.end(), list->begin(), list->end());
              slow.insert(slow.end(), list->begin(), list->end());
            }
            std::vector<std::string> fastWords, slowWords;
            // A word may be found in any of the four attributes, and all words must be found,
            // though not necessarily in the same attribute. The fast form is stored before the $id
            // alternative is added to parts; the other order would put that alternative into both
            // queries and leave nothing to compare.
            for (const auto& w : words) {
              std::vector<std::string> parts;
              for (const auto& a : attrs) parts.push_back(Q::contains(a, w));
              fastWords.push_back(Q::or_(parts));
              parts.push_back(Q::equal("$id", "-"));
              slowWords.push_back(Q::or_(parts));
            }
            fast.push_back(Q::and_(fastWords));
            slow.push_back(Q::and_(slowWords));
            auto a = client->listDocuments("db", coll, fast);
            auto b = client->listDocuments("db", coll, slow);
            std::string what = std::string(coll) + ": " + fast.back() + " " +
                               (fixed.empty() ? "" : fixed[0]) + " " +
                               (order.empty() ? "" : order[0]) + " " + std::to_string(offset);
            // ASSERT ends the test at the first difference, and the message carries the
            // collection, the words, the first filter, the first order and the offset to find the
            // combination again.
            ASSERT_EQ(a.total, b.total) << what;
            ASSERT_EQ(ids(a), ids(b)) << what;
            compared += a.total > 0;
          }
  // Guards against agreement on empty results alone. There are 2 * 7 * 4 * 3 * 2 = 336
  // combinations, and some cannot match: Schmidt falls on even i and Pixel on odd i. Changes to
  // the test data or the searches may move this count.
  EXPECT_GT(compared, 150);  // most searches find something
}

}  // namespace
}  // namespace korvanto::test
