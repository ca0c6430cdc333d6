// Reads answered along indexes give what a plain evaluation of the documents gives: a
// search ordered by two attributes (walked along their joint order index) equals a sort
// of its matches, and an equality with a list of values (searched in the attribute's
// index once per value) equals testing each document.
#include <algorithm>
#include <cctype>
#include <optional>
#include <random>

#include "backend_fixture.h"
#include "functions/shop_provisioning.h"
#include "platform/backend/embedded/sqlite_db.h"

namespace korvanto::test {
namespace {
namespace Q = backend::Query;

class OrderAndListIndex : public BackendTest {
 protected:
  void SetUp() override {
    server->createDatabase("db", "db", "");
    server->createCollection("db", "c", "c", {"read(\"any\")"});
  }

  static std::vector<std::string> idsOf(const backend::DocumentList& l) {
    std::vector<std::string> out;
    for (const auto& d : l.documents) out.push_back(d["$id"]);
    return out;
  }

  // Every page of the read by offset, in pages of size.
  static std::vector<std::string> pagesByOffset(backend::EmbeddedBackend& as,
                                                const std::vector<std::string>& read,
                                                long long size) {
    std::vector<std::string> out;
    for (long long offset = 0;; offset += size) {
      std::vector<std::string> q{Q::limit(size), Q::offset(offset)};
      q.insert(q.end(), read.begin(), read.end());
      const auto ids = idsOf(as.listDocuments("db", "c", q));
      out.insert(out.end(), ids.begin(), ids.end());
      if (static_cast<long long>(ids.size()) < size) return out;
    }
  }

  // Every page after the last one's last document.
  static std::vector<std::string> pagesByCursor(backend::EmbeddedBackend& as,
                                                const std::vector<std::string>& read,
                                                long long size) {
    std::vector<std::string> out;
    for (;;) {
      std::vector<std::string> q{Q::limit(size)};
      if (!out.empty()) q.push_back(Q::cursorAfter(out.back()));
      q.insert(q.end(), read.begin(), read.end());
      const auto ids = idsOf(as.listDocuments("db", "c", q));
      out.insert(out.end(), ids.begin(), ids.end());
      if (static_cast<long long>(ids.size()) < size) return out;
    }
  }

  long long orderIndexes() {
    backend::sql::Connection db(dir.path() + "/backend.sqlite");
    backend::sql::Statement st(db.handle(),
                               "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND "
                               "name LIKE 'ix_%+%'");
    st.step();
    return st.integer(0);
  }
};

std::string orderLower(std::string t) {
  for (auto& ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return t;
}

// Devices of a shop where one manufacturer has most of them: the search's first page lies
// inside that manufacturer's group, pages further on pass into the next ones, and the
// matches of a rare manufacturer lie at the end of the order (reached by sorting them).
TEST_F(OrderAndListIndex, SearchOrderedByTwoAttributesEqualsASortOfTheMatches) {
  struct Device {
    std::string id;
    std::optional<std::string> maker, model;
    std::string group;
  };
  std::vector<Device> written;
  std::mt19937 r(21);
  const std::vector<std::optional<std::string>> others{"Samsung", "samsung", "Sony", std::nullopt};
  const std::vector<std::optional<std::string>> models{"A1", "a1", "B2", "Galaxy", std::nullopt};
  for (int i = 0; i < 2000; ++i) {
    Device d;
    if (i % 25 == 7)
      d.maker = "Zeiss";  // 80 devices, near the end of the order
    else if (i % 100 == 13)
      d.maker = "Zorki";  // 20 devices, last: too far to walk to, sorted
    else
      d.maker = r() % 4 ? std::optional<std::string>("Apple") : others[r() % others.size()];
    d.model = r() % 3 ? std::optional<std::string>("M" + std::to_string(r() % 400))
                      : models[r() % models.size()];
    d.group = r() % 3 ? "Tablet" : "Handy";
    Json data{{"group", d.group}};
    if (d.maker) data["manufacturer"] = *d.maker;
    if (d.model) data["modell"] = *d.model;
    d.id = server->createDocument("db", "c", "unique()", data, std::nullopt)["$id"];
    written.push_back(d);
  }
  // missing sorts first; -1, 0, 1 as a comparison of a before b
  auto compare = [](const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a || !b) return a ? 1 : (b ? -1 : 0);
    const auto x = orderLower(*a), y = orderLower(*b);
    return x < y ? -1 : (x == y ? 0 : 1);
  };
  server->createTeam("t", "Werkstatt");
  auto staff = member("t", "werker@example.de");
  struct Case {
    const char* needle;
    bool makerDescending, modelDescending;
  };
  const Case cases[] = {{"tablet", false, false}, {"tablet", true, true},  {"apple", false, false},
                        {"apple", true, false},   {"sung", false, false},  {"handy", false, true},
                        {"zeiss", false, false},  {"zeiss", true, true},   {"zorki", false, false},
                        {"zorki", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.needle) + (c.makerDescending ? " ab" : " auf") +
                 (c.modelDescending ? " ab" : " auf"));
    std::vector<Device> matches;
    for (const auto& d : written)
      if (orderLower(d.group + " " + d.maker.value_or("")).find(c.needle) != std::string::npos)
        matches.push_back(d);
    std::stable_sort(matches.begin(), matches.end(), [&](const Device& a, const Device& b) {
      if (int m = compare(a.maker, b.maker)) return c.makerDescending ? m > 0 : m < 0;
      const int n = compare(a.model, b.model);
      return c.modelDescending ? n > 0 : n < 0;
    });
    std::vector<std::string> expected;
    for (const auto& d : matches) expected.push_back(d.id);
    ASSERT_FALSE(expected.empty());
    const std::vector<std::string> read{
        c.makerDescending ? Q::orderDesc("manufacturer") : Q::orderAsc("manufacturer"),
        c.modelDescending ? Q::orderDesc("modell") : Q::orderAsc("modell"),
        Q::or_({Q::contains("group", c.needle), Q::contains("manufacturer", c.needle)})};
    // the first page alone, as a keystroke reads it
    for (std::ptrdiff_t size : {5, 25}) {
      std::vector<std::string> first{Q::limit(size)};
      first.insert(first.end(), read.begin(), read.end());
      const auto page = staff->listDocuments("db", "c", first);
      EXPECT_EQ(idsOf(page),
                std::vector<std::string>(expected.begin(),
                                         expected.begin() + std::min<std::ptrdiff_t>(
                                                                size, expected.size())));
      EXPECT_EQ(page.total, static_cast<long long>(expected.size()));
    }
    EXPECT_EQ(pagesByOffset(*staff, read, 100), expected);
    EXPECT_EQ(pagesByCursor(*staff, read, 100), expected);
    // a guest makes no index and reads the same
    EXPECT_EQ(pagesByOffset(*guest(), read, 100), expected);
  }
  // one joint index for both directions of the order, made by the team's search
  EXPECT_EQ(orderIndexes(), 1);
}

// A guest's search makes no index; provisioning makes it once (the server's rights only).
TEST_F(OrderAndListIndex, JointOrderIndexIsMadeByProvisioningNotByAGuest) {
  for (int i = 0; i < 5; ++i)
    server->createDocument("db", "c", "unique()",
                           Json{{"manufacturer", "Apple"}, {"modell", "M" + std::to_string(i)}},
                           std::nullopt);
  const std::vector<std::string> search{Q::orderAsc("manufacturer"), Q::orderDesc("modell"),
                                        Q::contains("modell", "m")};
  EXPECT_EQ(guest()->listDocuments("db", "c", search).total, 5);
  EXPECT_EQ(orderIndexes(), 0);
  EXPECT_THROW(guest()->prepareOrderIndex("db", "c", {"manufacturer", "modell"}),
               backend::BackendException);
  EXPECT_THROW(server->prepareOrderIndex("db", "c", {"manufacturer", "$createdAt"}),
               backend::BackendException);
  server->prepareOrderIndex("db", "c", {"manufacturer", "modell"});
  server->prepareOrderIndex("db", "c", {"manufacturer", "modell"});
  EXPECT_EQ(orderIndexes(), 1);
  const auto read = guest()->listDocuments("db", "c", search);
  ASSERT_EQ(read.documents.size(), 5u);
  EXPECT_EQ(read.documents.front()["modell"], "M4");
}

// A new shop has the device search's order index before its first search.
TEST_F(OrderAndListIndex, NewShopHasTheDeviceSearchOrderIndex) {
  provisioning::provisionShop(*server, {"Handy Klinik", "chef@example.de", "", "passwort123"});
  EXPECT_EQ(orderIndexes(), 1);
}

// Each case's list read alone, with an order and a page, and by a guest (for whom the
// attribute has no index), against a test of every document.
TEST_F(OrderAndListIndex, EqualityWithAListEqualsTestingEachDocument) {
  const std::vector<Json> statuses{"Offen", "offen", "Bezahlt", "Storniert", 3, 3.5, 7, "3",
                                   nullptr};
  std::vector<std::pair<std::string, Json>> written;  // id, status (null: missing)
  for (int i = 0; i < 300; ++i) {
    const Json status = statuses[static_cast<std::size_t>(i * 7 % 9)];
    Json data{{"number", i}};
    if (!status.is_null()) data["status"] = status;
    written.emplace_back(server->createDocument("db", "c", "unique()", data, std::nullopt)["$id"],
                         status);
  }
  auto same = [](const Json& stored, const Json& asked) {
    if (stored.is_null()) return false;
    if (stored.is_string() != asked.is_string()) return false;
    if (stored.is_string())
      return orderLower(stored.get<std::string>()) == orderLower(asked.get<std::string>());
    return stored.get<double>() == asked.get<double>();
  };
  struct Case {
    const char* what;
    Json values;
  };
  // more values than an expression of single comparisons may hold
  Json many = Json::array();
  for (int i = 0; i < 1500; ++i) many.push_back("Status " + std::to_string(i));
  many.push_back("bezahlt");
  const Case cases[] = {{"a list of 1,501 values", many},
                        {"one value", Json::array({"OFFEN"})},
                        {"many texts", Json::array({"offen", "storniert", "Unbekannt"})},
                        {"numbers", Json::array({3, 7, 99})},
                        {"a whole number equals its decimal", Json::array({3.0})},
                        {"numbers and texts", Json::array({3.5, "Bezahlt", "3"})},
                        {"none of them there", Json::array({"Entwurf", 42})}};
  server->createTeam("t", "Werkstatt");
  auto staff = member("t", "werker@example.de");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> expected;
    for (const auto& [id, status] : written)
      if (std::any_of(c.values.begin(), c.values.end(),
                      [&](const Json& v) { return same(status, v); }))
        expected.push_back(id);
    auto all = staff->listDocuments("db", "c", {Q::equal("status", c.values), Q::limit(5000)});
    EXPECT_EQ(idsOf(all), expected);
    EXPECT_EQ(all.total, static_cast<long long>(expected.size()));
    // newest first, in pages
    std::vector<std::string> newest(expected.rbegin(), expected.rend());
    EXPECT_EQ(pagesByOffset(*staff, {Q::equal("status", c.values), Q::orderDesc("number")}, 25),
              newest);
    // with a second filter
    std::vector<std::string> early;
    for (std::size_t i = 0; i < written.size(); ++i)
      if (i < 100 && std::find(expected.begin(), expected.end(), written[i].first) != expected.end())
        early.push_back(written[i].first);
    EXPECT_EQ(idsOf(staff->listDocuments(
                  "db", "c",
                  {Q::equal("status", c.values), Q::between("number", 0, 99), Q::limit(5000)})),
              early);
    // no index for a guest: the same answers
    EXPECT_EQ(idsOf(guest()->listDocuments("db", "c", {Q::equal("status", c.values), Q::limit(5000)})),
              expected);
  }
  // a missing value among the list's values
  std::vector<std::string> offenOrMissing;
  for (const auto& [id, status] : written)
    if (status.is_null() || same(status, "offen")) offenOrMissing.push_back(id);
  EXPECT_EQ(idsOf(staff->listDocuments("db", "c",
                                       {Q::equal("status", Json::array({"offen", nullptr})),
                                        Q::limit(5000)})),
            offenOrMissing);
  // an empty list is refused, as a server refuses it
  try {
    staff->listDocuments("db", "c", {Q::equal("status", Json::array())});
    ADD_FAILURE() << "leere Liste angenommen";
  } catch (const backend::BackendException& e) {
    EXPECT_EQ(e.code(), 400);
  }
}

}  // namespace
}  // namespace korvanto::test
