// Hostile input to the embedded backend: every case is refused with 400, nothing is
// written, and the database afterwards still answers filtered and ordered reads.
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "backend_fixture.h"
#include "platform/backend/backend.h"

namespace korvanto::test {
namespace {

using backend::BackendException;
namespace Query = backend::Query;

// A query whose and/or groups are nested the given number of levels, built as text.
std::string nestedQuery(const char* method, int levels) {
  std::string open, close;
  for (int i = 0; i < levels; ++i) {
    open += std::string(R"({"method":")") + method + R"(","values":[)";
    close += "]}";
  }
  return open + R"({"method":"equal","attribute":"name","values":["B"]})" + close;
}

// A document with a list nested the given number of levels below its top.
Json nestedDocument(int levels) {
  Json inner = 1;
  for (int i = 0; i < levels; ++i) {
    Json outer = Json::array();
    outer.push_back(std::move(inner));
    inner = std::move(outer);
  }
  Json doc = Json::object();
  doc["deep"] = std::move(inner);
  return doc;
}

// count attributes k<first> ... k<first + count - 1>
Json wideDocument(int first, int count) {
  Json doc = Json::object();
  for (int i = first; i < first + count; ++i) doc["k" + std::to_string(i)] = i;
  return doc;
}

class HostileInput : public BackendTest {
 protected:
  void SetUp() override {
    server->createDatabase("db", "db", "");
    server->createCollection("db", "c", "c");
    for (const auto& [id, name, n] : {std::tuple{"a", "A", 1}, {"b", "B", 2}, {"c", "C", 3}})
      server->createDocument("db", "c", id, {{"name", name}, {"n", n}}, std::nullopt);
  }

  // An ordinary filtered and ordered read, which must keep working.
  void expectReadsServed() {
    auto list = server->listDocuments(
        "db", "c", {Query::notEqual("name", "B"), Query::orderDesc("n"), Query::limit(10)});
    ASSERT_EQ(list.total, 2);
    EXPECT_EQ(list.documents[0]["$id"], "c");
    EXPECT_EQ(list.documents[1]["$id"], "a");
    EXPECT_EQ(server->getDocument("db", "c", "b", {})["n"], 2);
  }

  std::vector<std::string> q(const std::string& text) { return {text, Query::orderAsc("n")}; }
};

TEST_F(HostileInput, RefusedWith400AndReadsStillServed) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  server->createDocument("db", "c", "big", {{"n", std::numeric_limits<long long>::max()}},
                         std::nullopt);
  server->createDocument("db", "c", "low", {{"n", std::numeric_limits<long long>::min()}},
                         std::nullopt);
  const auto list = [&](const std::string& text) { server->listDocuments("db", "c", q(text)); };
  const auto create = [&](const Json& data) {
    server->createDocument("db", "c", "unique()", data, std::nullopt);
  };
  const auto update = [&](const Json& data) {
    server->updateDocument("db", "c", "a", data, std::nullopt);
  };
  const auto inc = [&](const std::string& id, double v, std::optional<double> max = {}) {
    server->incrementDocumentAttribute("db", "c", id, "n", v, max);
  };
  const auto dec = [&](const std::string& id, double v) {
    server->decrementDocumentAttribute("db", "c", id, "n", v, std::nullopt);
  };

  const std::vector<std::pair<std::string, std::function<void()>>> cases = {
      // nesting
      {"or 65 deep", [&] { list(nestedQuery("or", 65)); }},
      {"or 100 deep", [&] { list(nestedQuery("or", 100)); }},
      {"and 1000 deep", [&] { list(nestedQuery("and", 1000)); }},
      {"and 100000 deep", [&] { list(nestedQuery("and", 100'000)); }},
      {"brackets 100000 deep", [&] { list(std::string(100'000, '[')); }},
      // 60 levels of maps around a sub-query given as text with 10 more: each text
      // passes the text check, the levels together are too many
      {"sub-query text nesting 70 deep",
       [&] {
         Json query = nestedQuery("and", 10);
         for (int i = 0; i < 60; ++i)
           query = Json{{"method", "and"}, {"values", Json::array({std::move(query)})}};
         list(query.dump());
       }},
      {"document 65 deep", [&] { create(nestedDocument(64)); }},
      {"document 2500 deep", [&] { create(nestedDocument(2500)); }},
      {"document 200000 deep", [&] { create(nestedDocument(200'000)); }},
      {"update 200000 deep", [&] { update(nestedDocument(200'000)); }},
      {"4000 keys", [&] { create(wideDocument(0, 4'000)); }},
      {"257 keys in an update", [&] { update(wideDocument(0, 257)); }},
      {"257 keys over two updates",
       [&] {
         update(wideDocument(0, 200));
         update(wideDocument(200, 57));
       }},
      // invalid UTF-8 and malformed queries
      {"UTF-8 value",
       [&] {
         create({{"name", "Fa\xff"}});
       }},
      {"UTF-8 surrogate",
       [&] {
         create({{"name", "\xed\xa0\x80"}});
       }},
      {"UTF-8 cut off",
       [&] {
         create({{"name", "M\xc3"}});
       }},
      {"UTF-8 key",
       [&] {
         create({{"na\xc0\xafme", "x"}});
       }},
      {"UTF-8 nested",
       [&] {
         update({{"tags", {"ok", {{"k", "\x80"}}}}});
       }},
      {"UTF-8 query helper", [&] { list(Query::equal("name", "\xfe")); }},
      {"UTF-8 query text",
       [&] { list("{\"method\":\"equal\",\"attribute\":\"name\",\"values\":[\"\xff\"]}"); }},
      {"or of a number", [&] { list(R"({"method":"or","values":[5]})"); }},
      {"and of a number", [&] { list(R"({"method":"and","values":[5]})"); }},
      {"and of broken text", [&] { list(R"({"method":"and","values":["{bad"]})"); }},
      {"attribute a number", [&] { list(R"({"method":"equal","attribute":5,"values":["B"]})"); }},
      {"attribute a number in or",
       [&] {
         list(R"({"method":"or","values":[{"method":"contains","attribute":7,"values":["abc"]}]})");
       }},
      {"order by a map", [&] { list(R"({"method":"orderAsc","attribute":{"x":1}})"); }},
      {"missing method", [&] { list(R"({"attribute":"name","values":["B"]})"); }},
      {"sub-query without method",
       [&] { list(R"({"method":"or","values":[{"attribute":"name","values":["B"]}]})"); }},
      {"method a number", [&] { list(R"({"method":["equal"],"values":[]})"); }},
      {"group of broken text",
       [&] {
         Query::and_({Query::equal("name", "B"), "{bad"});
       }},
      // counters
      {"increment NaN", [&] { inc("a", nan); }},
      {"increment inf", [&] { inc("a", inf); }},
      {"decrement inf", [&] { dec("a", inf); }},
      {"increment with NaN bound", [&] { inc("a", 1, nan); }},
      {"increment past 2^63-1", [&] { inc("big", 1); }},
      {"decrement past -2^63", [&] { dec("low", 1); }},
      {"increment by 2^63", [&] { inc("a", 9223372036854775808.0); }},
      {"increment by 1e300", [&] { inc("a", 1e300); }},
      // NUL in a stored text
      {"NUL in value",
       [&] {
         create({{"name", std::string("vor\0nach", 8)}});
       }},
      {"NUL in key",
       [&] {
         create({{std::string("na\0me", 5), "x"}});
       }},
  };
  for (const auto& [name, call] : cases) {
    SCOPED_TRACE(name);
    int code = 0;
    try {
      call();
    } catch (const BackendException& e) {
      code = e.code();
    }
    EXPECT_EQ(code, 400);
    expectReadsServed();
  }
  // nothing was written: the counters kept their values, no document was added
  EXPECT_EQ(server->getDocument("db", "c", "a", {})["n"], 1);
  EXPECT_EQ(server->getDocument("db", "c", "big", {})["n"], std::numeric_limits<long long>::max());
  EXPECT_EQ(server->listDocuments("db", "c", {}).total, 5);
}

TEST_F(HostileInput, AFileNameThatIsNoTextIsRefusedWith400AndNothingStored) {
  server->createBucket("bilder", "bilder", {});
  for (const std::string& name : {std::string("bild\xff.jpg"), std::string("a\0b", 3)}) {
    try {
      server->createFile("bilder", "f1", name, "bytes", std::nullopt);
      ADD_FAILURE() << "stored";
    } catch (const backend::BackendException& e) {
      EXPECT_EQ(e.code(), 400);
      EXPECT_EQ(e.type(), "general_argument_invalid");
    }
  }
  EXPECT_THROW(server->getFileDownload("bilder", "f1"), backend::BackendException);
  EXPECT_EQ(server->createFile("bilder", "f1", "Bild ä.jpg", "bytes", std::nullopt)["name"],
            "Bild ä.jpg");
}

TEST_F(HostileInput, LimitsStillAllowTheirOwnDepth) {
  // 64 levels of and/or and a document of 64 levels (itself counted) are ordinary input
  EXPECT_EQ(server->listDocuments("db", "c", {nestedQuery("or", 64)}).total, 1);
  EXPECT_EQ(server->listDocuments("db", "c", {nestedQuery("and", 64)}).total, 1);
  auto doc = server->createDocument("db", "c", "deep", nestedDocument(63), std::nullopt);
  EXPECT_EQ(server->getDocument("db", "c", "deep", {})["deep"], doc["deep"]);
  EXPECT_EQ(server->listDocuments("db", "c", {Query::isNotNull("deep")}).total, 1);
  expectReadsServed();
}

// A NUL in a stored text is refused above; in a query value it is bound with the full
// length, so "vor\0nach" is not read as "vor".
TEST_F(HostileInput, QueryTextsKeepTheirFullLength) {
  server->createDocument("db", "c", "vor", {{"name", "vor"}}, std::nullopt);
  const std::string withNul("vor\0nach", 8);
  EXPECT_EQ(server->listDocuments("db", "c", {Query::equal("name", withNul)}).total, 0);
  EXPECT_EQ(server
                ->listDocuments(
                    "db", "c",
                    {R"({"method":"startsWith","attribute":"name","values":["vor\u0000nach"]})"})
                .total,
            0);
  EXPECT_EQ(server->listDocuments("db", "c", {Query::equal("name", "vor")}).total, 1);
}

}  // namespace
}  // namespace korvanto::test
