#include "packages/customer_repository/models/customer.h"

#include <gtest/gtest.h>

#include "core/clock.h"
#include "core/store_context.h"
#include "packages/customer_repository/utils/clean_utf.h"
#include "support/test_env.h"

using namespace korvanto;

namespace {

const char* kCustomerDoc =
    R"({"number":"23001","anrede":"Herr","titel":"Dr.","firstName":"Vuzu","lastName":"Zade",
  "firm":"Zade GmbH","street":"Hauptstr. 1","plz":"12345","city":"Musterstadt","email":"v@zade.de",
  "mobile":"0170 1","telephone":"030 2","worker":"Ana","category":"Kunde","storeID":"s1",
  "lecContactId":"lex-9","version":4,"summary":"alt","notice":"Stammkunde",
  "$id":"cu1","$createdAt":"2024-03-05T14:07:09.123+00:00","$updatedAt":"2024-03-06T08:00:00.000+00:00"})";

using korvanto::test::StoreScope;

Customer sampleCustomer() {
  return Customer::fromEntity(CustomerEntity::fromJson(Json::parse(kCustomerDoc)));
}

}  // namespace

TEST(Customer, StoredDocumentRoundTripsWithARecomputedSummary) {
  StoreScope store;
  auto e = CustomerEntity::fromJson(Json::parse(kCustomerDoc));
  EXPECT_EQ(
      e.toJson().dump(),
      R"({"number":"23001","numberValue":23001,"anrede":"Herr","titel":"Dr.",)"
      R"("firstName":"Vuzu","lastName":"Zade",)"
      R"("firm":"Zade GmbH","street":"Hauptstr. 1","plz":"12345","city":"Musterstadt","email":"v@zade.de",)"
      R"("mobile":"0170 1","telephone":"030 2","worker":"Ana","category":"Kunde","storeID":"s1",)"
      R"("lecContactId":"lex-9","version":4,)"
      R"("summary":"23001 Vuzu Zade Zade GmbH v@zade.de Hauptstr. 1 12345 Musterstadt","notice":"Stammkunde"})");
  auto embedded = e.toJson({.uploadJson = false, .updateNotice = false});
  EXPECT_FALSE(embedded.contains("notice"));
  EXPECT_EQ(embedded["$id"], "cu1");
  EXPECT_EQ(embedded["$updatedAt"], "2024-03-06T08:00:00.000Z");
  auto again = CustomerEntity::fromJson(embedded);
  EXPECT_EQ(again.id, "cu1");
  EXPECT_EQ(again.updatedAt, e.updatedAt);
  EXPECT_EQ(Customer::fromEntity(e).toEntity(), e);
}

TEST(Customer, MissingKeysAndCategories) {
  auto doc = Json::parse(R"({"firstName":"A","lastName":"B","street":"S","plz":"1","city":"C"})");
  auto e = CustomerEntity::fromJson(doc);
  EXPECT_EQ(e.category, "Kunde");
  EXPECT_EQ(e.number, "null");
  EXPECT_EQ(e.email, "");
  EXPECT_EQ(e.anrede, "");
  EXPECT_EQ(e.lexContactId, std::nullopt);
  EXPECT_EQ(e.version, std::nullopt);
  EXPECT_EQ(e.notice, std::nullopt);
  EXPECT_EQ(e.id, "");
  EXPECT_EQ(e.updatedAt, DateTime::utc(2023, 7, 16, 10, 30));
  EXPECT_EQ(e.createdAt, DateTime::utc(2023, 7, 16, 10, 30));

  struct Case {
    Json category;
    const char* reads;
  } cases[] = {{"Firma", "Kunde"},  {"VENDOR", "Lieferant"}, {"Partner", "partner"},
               {"person", "Kunde"}, {"Company", "Kunde"},    {"lieferant", "Lieferant"},
               {nullptr, "Kunde"}};
  for (const auto& c : cases) {
    doc["category"] = c.category;
    EXPECT_EQ(CustomerEntity::fromJson(doc).category, c.reads) << c.category.dump();
  }
  doc["number"] = 23001;
  EXPECT_EQ(CustomerEntity::fromJson(doc).number, "23001");

  for (const char* key : {"firstName", "lastName", "street", "plz", "city"}) {
    auto bad = doc;
    bad.erase(key);
    EXPECT_THROW(CustomerEntity::fromJson(bad), TypeError) << key;
  }
  struct Bad {
    const char* key;
    Json value;
  } bad[] = {{"category", 3}, {"version", "4"}, {"$updatedAt", "gestern"}, {"email", 5}};
  for (const auto& b : bad) {
    auto d = doc;
    d[b.key] = b.value;
    EXPECT_THROW(CustomerEntity::fromJson(d), TypeError) << b.key;
  }
}

TEST(Customer, SummaryLeavesOutEmptyFirmAndEmail) {
  auto c = sampleCustomer();
  c.firm = "";
  c.email = std::nullopt;
  EXPECT_EQ(c.toShortString(), "23001 Vuzu Zade");
  EXPECT_EQ(c.toString(), "23001 Vuzu Zade Hauptstr. 1 12345 Musterstadt");
  c.firm = "Zade GmbH";
  EXPECT_EQ(c.toShortString(), "23001 Vuzu Zade Zade GmbH");
}

TEST(Customer, NoticeIsWrittenAsNullWhenEmpty) {
  auto e = sampleCustomer().toEntity();
  e.notice = "";
  EXPECT_EQ(e.toJson()["notice"], Json(nullptr));
}

TEST(Customer, CopyWithKeepsWhatIsNotGiven) {
  auto c = sampleCustomer();
  auto d = c.copyWith({.email = std::nullopt, .number = "23002", .version = 5});
  EXPECT_EQ(d.email, "v@zade.de");
  EXPECT_EQ(d.number, "23002");
  EXPECT_EQ(d.version, 5);
  EXPECT_EQ(d.firstName, c.firstName);
  EXPECT_EQ(c.copyWith({}), c);
}

TEST(Customer, ContactComparisonIgnoresFirmNotesAndBookkeeping) {
  auto a = sampleCustomer();
  auto b = a;
  b.firm = "Andere AG";
  b.notice = "neu";
  b.titel = "Prof.";
  b.id = "other";
  EXPECT_TRUE(a.equals(b));
  EXPECT_NE(a, b);
  b = a.copyWith({.telephone = "040 3"});
  EXPECT_FALSE(a.equals(b));
}

TEST(Customer, EmptyCustomer) {
  ManualClock clock(DateTime::utc(2025, 1, 2).microsecondsSinceEpoch());
  auto c = Customer::empty();
  EXPECT_EQ(c.category, "");
  EXPECT_EQ(c.anrede, std::nullopt);
  EXPECT_EQ(c.createdAt.microsecondsSinceEpoch(), clock.micros());
}

TEST(CustomerPayload, SupplierFirmWithoutContactPerson) {
  auto c = sampleCustomer().toEntity();
  c.category = "Lieferant";
  c.firm = "Teile AG";
  c.lastName = "";
  c.mobile = "";
  c.telephone = "040 3";
  c.email = "";
  c.version = std::nullopt;
  EXPECT_EQ(
      c.toLexofficeJson(true).dump(),
      R"({"addresses":{"billing":[{"street":"Hauptstr. 1","zip":"12345","city":"Musterstadt","countryCode":"DE"}],)"
      R"("shipping":[{"street":"Hauptstr. 1","zip":"12345","city":"Musterstadt","countryCode":"DE"}]},)"
      R"("roles":{"vendor":{},"customer":null},)"
      R"("company":{"name":"Teile AG","allowTaxFreeInvoices":true,"contactPersons":null},"person":null,)"
      R"("emailAddresses":null,"phoneNumbers":{"mobile":null,"private":["040 3"]},"version":0})");
}

TEST(CustomerPayload, PersonAndCompanyWithContactPerson) {
  auto c = sampleCustomer().toEntity();
  auto person = c.toLexofficeJson(false);
  EXPECT_EQ(person["roles"].dump(), R"({"vendor":null,"customer":{}})");
  EXPECT_EQ(person["company"], Json(nullptr));
  EXPECT_EQ(person["person"].dump(),
            R"({"salutation":"Herr","firstName":"Vuzu","lastName":"Zade"})");
  EXPECT_EQ(person["emailAddresses"].dump(), R"({"business":["v@zade.de"]})");
  EXPECT_EQ(person["phoneNumbers"].dump(), R"({"mobile":["0170 1"],"private":["030 2"]})");
  EXPECT_EQ(person["version"], 4);
  auto company = c.toLexofficeJson(true);
  EXPECT_EQ(
      company["company"]["contactPersons"].dump(),
      R"([{"salutation":"Herr","firstName":"Vuzu","lastName":"Zade","emailAddress":"v@zade.de",)"
      R"("phoneNumber":"0170 1","primary":true}])");
  c.mobile = "";
  c.telephone = std::nullopt;
  EXPECT_EQ(c.toLexofficeJson(false)["phoneNumbers"], Json(nullptr));
}

TEST(CustomerPayload, ReadsContacts) {
  auto vendor = CustomerEntity::fromLexofficeJson(Json::parse(R"({
    "id":"lex-1","version":3,"roles":{"vendor":{"number":70012}},
    "company":{"name":"MÃ¼ller Teile","contactPersons":[{"firstName":"Jan","lastName":"Ober"}]},
    "addresses":{"billing":[{"street":"Weg 2","zip":"54321","city":"Dorf"}]},
    "phoneNumbers":{"business":["0301"],"mobile":["0171","0172"]},
    "emailAddresses":{"business":[],"private":["p@x.de"]}})"));
  EXPECT_EQ(vendor.number, "70012");
  EXPECT_EQ(vendor.category, "Lieferant");
  EXPECT_EQ(vendor.firm, "Müller Teile");
  EXPECT_EQ(vendor.firstName, "Jan");
  EXPECT_EQ(vendor.lastName, "Ober");
  EXPECT_EQ(vendor.street, "Weg 2");
  EXPECT_EQ(vendor.plz, "54321");
  EXPECT_EQ(vendor.mobile, "0171");
  EXPECT_EQ(vendor.telephone, "0301");
  EXPECT_EQ(vendor.email, "p@x.de");
  EXPECT_EQ(vendor.lexContactId, "lex-1");
  EXPECT_EQ(vendor.version, 3);
  EXPECT_EQ(vendor.id, "");
  EXPECT_EQ(vendor.titel, "");
  EXPECT_EQ(vendor.updatedAt, DateTime::utc(2023, 7, 16, 10, 30));

  auto person = CustomerEntity::fromLexofficeJson(Json::parse(R"({
    "roles":{"customer":{"number":10001}},"person":{"salutation":"Frau","firstName":"Eva","lastName":"Lind"},
    "phoneNumbers":{"mobile":["0170"]}})"));
  EXPECT_EQ(person.category, "Person");
  EXPECT_EQ(person.anrede, "Frau");
  EXPECT_EQ(person.mobile, "0170");
  EXPECT_EQ(person.telephone, "");
  EXPECT_EQ(person.street, "");
  EXPECT_EQ(person.lexContactId, std::nullopt);

  auto firm = CustomerEntity::fromLexofficeJson(Json::parse(
      R"({"roles":{"customer":{"number":1}},"company":{"name":"X","contactPersons":null}})"));
  EXPECT_EQ(firm.category, "Company");
  EXPECT_EQ(firm.firstName, "");

  for (const char* bad :
       {R"({"person":{"firstName":"A"}})", R"({"roles":{"customer":{"number":1}}})",
        R"({"roles":{"customer":{"number":1}},"company":{"name":"X","contactPersons":[]}})"}) {
    EXPECT_THROW(CustomerEntity::fromLexofficeJson(Json::parse(bad)), TypeError) << bad;
  }
}

TEST(CleanUtf, RepairsMisreadGermanTexts) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"MÃ¼ller", "Müller"},
      {"5 â‚¬", "5 €"},
      {"Ã¤Ã„Ã¶Ã–Ã¼ÃœÃŸ", "äÄöÖüÜß"},
      {"Stra\u00C3\u009Fe", "Straße"},
      {"Ã ", "à"},
      {"unverändert", "unverändert"},
      // Other misread sequences lose their leading "â"; a genuine one stays.
      {"Â«â€žZitatâ€œ", "Â«€žZitat€œ"},
      {"â€“ ende", "€“ ende"},
      {"Château", "Château"},
      {"â", "â"},
  };
  for (const auto& c : cases) EXPECT_EQ(cleanUtf(c.in), c.out) << c.in;
}
