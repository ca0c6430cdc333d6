// Order and equality indexes are made on first use: never by a guest, and only up to a
// bounded number per collection, since each one slows every later write.
#include "backend_fixture.h"
#include "platform/backend/embedded/sqlite_db.h"

namespace korvanto::test {
namespace {
namespace Q = backend::Query;

class IndexCap : public BackendTest {
 protected:
  static constexpr int kAttributes = 40;
  static constexpr long long kCap = 32;
  void SetUp() override {
    server->createDatabase("db", "db", "");
    server->createCollection("db", "c", "c", {"read(\"any\")"});
    // a<i> runs opposite to the id, so an order by it is seen in the result
    for (int d = 0; d < 5; ++d) {
      Json data;
      for (int i = 0; i < kAttributes; ++i) data["a" + std::to_string(i)] = 4 - d;
      server->createDocument("db", "c", "d" + std::to_string(d), data, std::nullopt);
    }
  }
  // Counted on a second connection to the data folder's database.
  long long indexes() {
    backend::sql::Connection db(dir.path() + "/backend.sqlite");
    backend::sql::Statement st(db.handle(),
                               "SELECT count(*) FROM sqlite_master WHERE type = 'index'");
    st.step();
    return st.integer(0);
  }
  // Reads ordered by and filtered on each attribute; every result checked.
  void readAll(backend::EmbeddedBackend& as) {
    for (int i = 0; i < kAttributes; ++i) {
      const std::string a = "a" + std::to_string(i);
      auto ordered = as.listDocuments("db", "c", {Q::orderAsc(a), Q::limit(3)});
      std::vector<std::string> got;
      for (const auto& d : ordered.documents) got.push_back(d["$id"]);
      EXPECT_EQ(got, (std::vector<std::string>{"d4", "d3", "d2"})) << a;
      EXPECT_EQ(ordered.total, 5) << a;
      auto filtered =
          as.listDocuments("db", "c", {Q::equal(a, Json::array({1, 3})), Q::orderDesc(a)});
      got.clear();
      for (const auto& d : filtered.documents) got.push_back(d["$id"]);
      EXPECT_EQ(got, (std::vector<std::string>{"d1", "d3"})) << a;
      EXPECT_EQ(filtered.total, 2) << a;
    }
  }
};

TEST_F(IndexCap, GuestReadsAddNoIndexAndMembersStopAtTheCap) {
  const long long before = indexes();
  readAll(*guest());
  EXPECT_EQ(indexes(), before);

  server->createTeam("t", "Werkstatt");
  auto staff = member("t", "werker@example.de");
  readAll(*staff);
  EXPECT_EQ(indexes(), before + kCap);
  // a guest reads over the indexes a member made, and still makes none
  readAll(*guest());
  EXPECT_EQ(indexes(), before + kCap);
}

}  // namespace
}  // namespace korvanto::test
