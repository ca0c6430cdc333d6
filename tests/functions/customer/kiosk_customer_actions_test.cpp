/*
 * Checks two lookups of the shop data function that link a kiosk visitor to a stored customer: by
 * name and address, or by name or number together with a device's serial. SetUp stores a customer
 * with contact data filled in, so a reply that gives away too much has something to show. The
 * tests first send raw JSON as guest, member or outsider and read the raw reply, then run the same
 * lookups through the repositories. A guest is served while the store's kiosk switch is on, so
 * tests that call as a guest set it first.
 */
#include <gtest/gtest.h>

#include "functions/customer/customer_fixture.h"
#include "packages/customer_repository/appwrite_customer_repository.h"
#include "packages/job_repository/appwrite_job_repository.h"

namespace korvanto::test {
namespace {

// Every test starts with its own stored customer. SetUp sets no address, so the matches below rely
// on person() supplying Hauptstr. 1, 12345 Musterstadt.
class KioskCustomerActions : public CustomerShopTest {
 protected:
  Json erika;  // the stored customer document

  void SetUp() override {
    CustomerShopTest::SetUp();
    auto c = person("Erika", "Müller");
    c.number = "23001";
    c.anrede = "Frau";
    c.email = "erika@example.de";
    c.telephone = "030 1234";
    c.mobile = "0170 999";
    c.notice = "zahlt bar";
    c.worker = "Max";
    erika = seedCustomer(c);
  }
  // Changes the switch in the store record itself, so a test can flip it between two calls and the
  // next call has to obey the new value.
  void openKiosk(bool open) {
    server->updateDocument(ids::globalDatabase, ids::stores, storeId,
                           {{"enableExternalKiosk", open}}, std::nullopt);
  }
  // Runs the function as the given client against this test's store. The keys of body are copied
  // over the default, so a storeID inside body would win. The execution is not asynchronous, which
  // is why the reply can be parsed right away.
  Json call(const std::shared_ptr<backend::EmbeddedBackend>& as, Json body) {
    Json full{{"storeID", storeId}};
    for (auto it = body.begin(); it != body.end(); ++it) full[it.key()] = it.value();
    auto execution =
        backend::Functions(as).createExecution(ids::shopDataService, full.dump(), false);
    return Json::parse(execution.at("responseBody").get<std::string>());
  }
  static Json match(const std::string& first, const std::string& last, const std::string& street,
                    const std::string& plz, const std::string& city) {
    return {{"action", "matchCustomer"}, {"firstName", first}, {"lastName", last},
            {"street", street},          {"plz", plz},         {"city", city}};
  }
  // numberName carries either a last name or a customer number; the request does not say which, so
  // the function has to accept both.
  static Json regular(const std::string& numberName, const std::string& serial) {
    return {{"action", "matchRegularCustomer"}, {"numberName", numberName}, {"imeiSN", serial}};
  }
};

TEST_F(KioskCustomerActions, GuestsOnlyWhileTheKioskIsOnAndStrangersNeverSeeTheShop) {
  seedJob({{"imei", "356938035643809"}, {"customerID", erika["$id"]}, {"deviceID", "d1"}});
  // a member of another provisioned shop
  server->createTeam("other", "Andere Werkstatt");
  // The outsider's shop gets a database with the full set of collections, so its lookups run
  // normally and find nobody instead of failing on a missing collection.
  const std::string otherDb = backend::uniqueId();
  server->createDatabase(otherDb, "Andere Werkstatt", "other");
  for (const char* c : ids::shopCollections) server->createCollection(otherDb, c, c);
  server->createDocument(
      ids::globalDatabase, ids::stores, "unique()",
      Json{{"storeName", "Andere"}, {"teamID", "other"}, {"storeSpecificDatabase", otherDb}},
      std::vector<std::string>{"read(\"team:other\")"});
  auto outsider = member("other", "fremd@example.de");
  const std::string denied = "Kein Zugriff auf die Daten dieses Shops.";
  struct Case {
    std::string who;
    std::shared_ptr<backend::EmbeddedBackend> client;
    bool kioskOpen;
    bool served;  // false: refused; the stranger is answered from its own (empty) shop
  };
  // The switch matters to guests alone: a member is served with the kiosk off, and an outsider
  // gets no customer even with it on.
  for (const auto& c : {Case{"Gast", guest(), false, false}, Case{"Gast", guest(), true, true},
                        Case{"Mitglied", user, false, true}, Case{"fremd", outsider, true, false},
                        Case{"fremd", outsider, false, false}}) {
    openKiosk(c.kioskOpen);
    auto byData = call(c.client, match("Erika", "Müller", "Hauptstr. 1", "12345", "Musterstadt"));
    auto byJob = call(c.client, regular("23001", "356938035643809"));
    EXPECT_EQ(byData.contains("customer"), c.served) << c.who << " " << c.kioskOpen;
    EXPECT_EQ(byJob.contains("customer"), c.served) << c.who << " " << c.kioskOpen;
    // Of the five rows just the first, a guest with the kiosk off, gets here. The outsider is left
    // out because its answer comes from its own shop and need not carry this refusal.
    if (c.client != outsider && !c.served) {
      EXPECT_EQ(byData["error"], denied);
      EXPECT_EQ(byJob["error"], denied);
    }
  }
}

TEST_F(KioskCustomerActions, AllFiveFieldsMustMatchAfterTrimmingInAnyCase) {
  // The supplier shares the customer's name but has its own street. The last row below gives
  // exactly the supplier's data, so a miss there shows that suppliers are not matched.
  auto supplier = person("Erika", "Müller", "Lieferant");
  supplier.street = "Werkstr. 9";
  seedCustomer(supplier);
  struct Case {
    Json body;
    bool found;
  };
  for (const auto& c : {
           Case{match("Erika", "Müller", "Hauptstr. 1", "12345", "Musterstadt"), true},
           Case{match("  ERIKA ", "MÜLLER", "hauptstr. 1 ", " 12345", "musterstadt"), true},
           Case{match("Erika", "Müll", "Hauptstr. 1", "12345", "Musterstadt"), false},
           Case{match("Erika", "Müller", "Hauptstr. 1", "1234", "Musterstadt"), false},
           Case{match("Erika", "Müller", "Hauptstr. 2", "12345", "Musterstadt"), false},
           Case{match("Erika", "Müller", "Hauptstr. 1", "12345", ""), false},
           Case{match("Erika", "Müller", "Werkstr. 9", "12345", "Musterstadt"), false},  // supplier
       }) {
    auto answer = call(user, c.body);
    // Finding nobody is a normal answer here, with neither "error" nor "customer". The lookup by
    // serial further down differs: it reports a miss as an error.
    EXPECT_FALSE(answer.contains("error")) << c.body.dump();
    EXPECT_EQ(answer.contains("customer"), c.found) << c.body.dump();
  }

  // The match links the record by its id; a guest who typed a name and an address
  // learns nothing of the stored contact data.
  auto found = call(user, match("Erika", "Müller", "Hauptstr. 1", "12345", "Musterstadt"));
  // Compares the whole object, so any extra field in the reply fails the test, not just the
  // contact fields known today.
  EXPECT_EQ(found["customer"], (Json{{"$id", erika["$id"]}}));

  // An empty field matches nobody, not even a customer who left it empty.
  auto blank = person("", "Leer");
  // This record has an empty first name, so a plain comparison of all five fields would match the
  // request below.
  seedCustomer(blank);
  EXPECT_FALSE(
      call(user, match("", "Leer", "Hauptstr. 1", "12345", "Musterstadt")).contains("customer"));
  // A number in place of text is refused with a message naming the field, rather than being
  // converted or treated as a miss.
  EXPECT_EQ(call(user, {{"action", "matchCustomer"}, {"firstName", 5}})["error"],
            "Ungültige Anfrage: \"firstName\" muss ein Text sein.");
}

TEST_F(KioskCustomerActions, RegularCustomerByNumberOrNameAndExactlyTheSerial) {
  const std::string id = erika["$id"];
  seedJob({{"number", "10"}, {"imei", "SN-1"}, {"customerID", id}, {"deviceID", "altes"}});
  // The same serial as job 10 once trimmed and compared without case. Both jobs match, and the
  // newer one decides the device: "neues", not "altes".
  seedJob({{"number", "11"}, {"imei", " sn-1 "}, {"customerID", id}, {"deviceID", "neues"}});
  // Newer still, but its serial merely begins with SN-1. If prefixes counted, a search for SN-1
  // would answer "anderes".
  seedJob({{"number", "12"}, {"imei", "SN-12"}, {"customerID", id}, {"deviceID", "anderes"}});
  // linked only through the copy the job keeps
  seedJob({{"number", "13"},
           {"imei", "SN-7"},
           {"customer", R"({"$id":")" + id + R"(","lastName":"Müller"})"}});
  auto other = person("Max", "Muster");
  other.number = "23002";
  auto max = seedCustomer(other);
  seedJob({{"number", "14"}, {"imei", "SN-9"}, {"customerID", max["$id"]}, {"deviceID", "max"}});

  const std::string none = "Zu diesen Angaben wurde kein früherer Auftrag gefunden.";
  struct Case {
    std::string numberName;
    std::string serial;
    Json deviceId;      // of the newest matching job; null when it has none
    std::string error;  // when refused
  };
  // 23002 with SN-1 is refused although both exist, because that serial belongs to the other
  // customer's job: name and serial must meet in one job. SN-7 is found through the job's customer
  // copy and has no device, hence null.
  for (const auto& c : {Case{"23001", "SN-1", "neues", ""}, Case{" müller ", "sn-1", "neues", ""},
                        Case{"Müller", "SN-7", nullptr, ""}, Case{"23001", "SN-", nullptr, none},
                        Case{"23002", "SN-1", nullptr, none}, Case{"Muster", "SN-9", "max", ""},
                        Case{"", "SN-1", nullptr,
                             "Bitte geben Sie Ihren Nachnamen oder Ihre Kundennummer und die "
                             "Seriennummer an."},
                        Case{"23001", "  ", nullptr,
                             "Bitte geben Sie Ihren Nachnamen oder Ihre Kundennummer und die "
                             "Seriennummer an."}}) {
    auto answer = call(user, regular(c.numberName, c.serial));
    const auto label = c.numberName + "/" + c.serial;
    if (!c.error.empty()) {
      EXPECT_EQ(answer["error"], c.error) << label;
      continue;
    }
    ASSERT_TRUE(answer.contains("customer")) << label << answer.dump();
    // Reading a missing key from this non-const object yields null, so an absent deviceId and an
    // explicit null both pass for SN-7.
    EXPECT_EQ(answer["deviceId"], c.deviceId) << label;
    // SetUp filled both fields for the first customer, so their absence means they were held back,
    // not that they were empty.
    EXPECT_FALSE(answer["customer"].contains("notice"));
    EXPECT_FALSE(answer["customer"].contains("mobile"));
  }
}

// The guest at the online kiosk may be anyone who knows a name and a serial number: the
// answer is the link and what the guest typed, never the stored address or contacts.
TEST_F(KioskCustomerActions, ARegularCustomerMatchTellsAGuestNothingHeDidNotType) {
  openKiosk(true);
  seedJob({{"number", "10"}, {"imei", "SN-1"}, {"customerID", erika["$id"]}, {"deviceID", "d1"}});
  struct Case {
    std::string typed;
    Json customer;
  };
  // The name comes back trimmed but in the guest's own spelling, "müller" and not the stored
  // "Müller". A typed number returns the id alone, since repeating it would confirm a stored
  // value.
  for (const auto& c : {Case{" müller ", Json{{"$id", erika["$id"]}, {"lastName", "müller"}}},
                        Case{"23001", Json{{"$id", erika["$id"]}}}}) {
    const Json answer = call(guest(), regular(c.typed, "SN-1"));
    EXPECT_EQ(answer["customer"], c.customer) << answer.dump();
    EXPECT_EQ(answer["deviceId"], "d1");
    // Searches the text of the whole customer object, so a stored value is caught under whatever
    // key it appears.
    for (const char* stored : {"Hauptstr. 1", "Musterstadt", "12345", "erika@example.de",
                               "030 1234", "Erika", "23001", "Frau"})
      EXPECT_EQ(answer["customer"].dump().find(stored), std::string::npos)
          << c.typed << ": " << stored;
  }

  // The kiosk goes on with the link and the name as typed; the rest the guest types.
  StoreContext::set("", storeId);
  AppwriteJobRepository kiosk(guest());
  // The repository turns the same answer into a customer object. Fields the reply leaves out must
  // end up empty, so the form cannot show stored data.
  const RegularCustomerMatch match = kiosk.matchRegularCustomerJob("Müller", "SN-1");
  EXPECT_EQ(match.customer.id, erika["$id"]);
  EXPECT_EQ(match.customer.lastName, "Müller");
  EXPECT_EQ(match.customer.firstName, "");
  EXPECT_EQ(match.customer.street, "");
  EXPECT_EQ(match.customer.email.value_or(""), "");
  EXPECT_EQ(match.customer.telephone.value_or(""), "");
  EXPECT_EQ(match.deviceId, std::optional<std::string>("d1"));
}

TEST_F(KioskCustomerActions, TheKioskRepositoryReadsTheAnswer) {
  openKiosk(true);
  StoreContext::set("", storeId);  // the online kiosk knows the store, not its database
  AppwriteCustomerRepository kiosk(guest());
  auto found = kiosk.matchCustomer("Erika", "Müller", "Hauptstr. 1", "12345", "Musterstadt");
  // Must stop the test here, since the next lines dereference the result.
  ASSERT_TRUE(found);
  EXPECT_EQ(found->id, erika["$id"]);
  EXPECT_EQ(found->number, "");
  EXPECT_EQ(found->telephone.value_or(""), "");
  EXPECT_EQ(found->email.value_or(""), "");
  // Four matching fields and a wrong city give an empty result, not an exception; exceptions are
  // for refusals such as the one below.
  EXPECT_FALSE(kiosk.matchCustomer("Erika", "Müller", "Hauptstr. 1", "12345", "Berlin"));

  // The same repository object is used again after the switch goes off, so permission has to be
  // decided per request and not once at construction.
  openKiosk(false);
  try {
    kiosk.matchCustomer("Erika", "Müller", "Hauptstr. 1", "12345", "Musterstadt");
    // Reached when the call returns normally, which would mean a closed kiosk still answered.
    ADD_FAILURE();
  } catch (const FunctionError& e) {
    EXPECT_STREQ(e.what(), "Kein Zugriff auf die Daten dieses Shops.");
  }
}

}  // namespace
}  // namespace korvanto::test
