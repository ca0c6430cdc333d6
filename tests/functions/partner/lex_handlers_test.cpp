#include <gtest/gtest.h>

#include "functions/partner/lexoffice_fake.h"
#include "packages/partner_repository/lex_customer_handler.h"
#include "packages/partner_repository/lex_invoice_handler.h"

namespace korvanto::test {
namespace {

Customer lexTestCustomer(std::optional<std::string> firm = std::nullopt) {
  Customer c = Customer::empty();
  c.number = "23001";
  c.anrede = "Herr";
  c.firstName = "Vuzu";
  c.lastName = "Zade";
  c.firm = std::move(firm);
  c.street = "Hauptstr. 1";
  c.plz = "12345";
  c.city = "Musterstadt";
  c.email = "vuzu@example.de";
  c.category = "Kunde";
  c.id = "local-1";
  return c;
}

// The thrown text of a call.
template <class F>
std::string lexThrown(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(nichts geworfen)";
}

const std::vector<std::string> kWithBody{"Authorization", "Content-Type", "Accept"};
const std::vector<std::string> kWithoutBody{"Authorization", "Accept"};

// Only the headers the client sets itself (libcurl adds Host and Content-Length).
std::vector<std::string> lexOwnHeaders(const RecordedRequest& r) {
  std::vector<std::string> out;
  for (const auto& n : r.headerNames())
    if (n == "Authorization" || n == "Content-Type" || n == "Accept") out.push_back(n);
  return out;
}

class LexHandlerTest : public ::testing::Test {
 protected:
  LexofficeFake lex;
};

TEST_F(LexHandlerTest, CreatingAContactSendsPersonOrCompanyAndReadsItBack) {
  struct Case {
    std::optional<std::string> firm;
    bool company;
  };
  for (const Case& c : {Case{std::nullopt, false}, Case{"", false}, Case{"Zade GmbH", true}}) {
    lex.http.clearRequests();
    const auto given = lexTestCustomer(c.firm);
    const auto created = LexCustomerHandler::createLexofficeCustomer(lex.connection(), given);

    const auto posts = lex.requests("POST", "/v1/contacts/");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(lexOwnHeaders(posts[0]), kWithBody);
    EXPECT_EQ(posts[0].header("Authorization"), "Bearer tok-1");
    EXPECT_EQ(posts[0].header("Content-Type"), "application/json");
    const Json body = Json::parse(posts[0].body);
    EXPECT_EQ(body["company"].is_null(), !c.company);
    EXPECT_EQ(body["person"].is_null(), c.company);
    if (c.company) {
      EXPECT_EQ(body["company"]["name"], "Zade GmbH");
    }

    // Number, id and version are what the read-back reports.
    const std::string id = *created.lexContactId;
    const auto gets = lex.requests("GET", "/v1/contacts/" + id);
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(lexOwnHeaders(gets[0]), kWithoutBody);
    const Json stored = lex.contact(id);
    EXPECT_EQ(created.number, std::to_string(stored["roles"]["customer"]["number"].get<int>()));
    EXPECT_EQ(created.version, 0);
    EXPECT_EQ(created.id, "local-1");
    EXPECT_EQ(created.firstName, "Vuzu");
  }
}

TEST_F(LexHandlerTest, VersionConflictsAreRetriedWithTheNextVersion) {
  const std::string id = lex.addContact(
      Json{{"roles", {{"customer", {{"number", 1}}}}}, {"person", {{"lastName", "Zade"}}}});
  lex.setContactVersion(id, 7);  // the service is two versions ahead
  auto customer = lexTestCustomer();
  customer.lexContactId = id;
  customer.version = 5;

  const auto updated = LexCustomerHandler::updateLexofficeCustomer(lex.connection(), customer);

  const auto puts = lex.requests("PUT", "/v1/contacts/" + id);
  ASSERT_EQ(puts.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Json::parse(puts[i].body)["version"], 5 + i);
    EXPECT_EQ(lexOwnHeaders(puts[i]), kWithBody);
  }
  EXPECT_EQ(updated.version, 8);  // from the last answer
  EXPECT_EQ(updated.lexContactId, id);
}

TEST_F(LexHandlerTest, AVersionConflictIsRetriedAtMostThreeTimes) {
  const std::string id = lex.addContact(Json{{"roles", {{"customer", {{"number", 1}}}}}});
  lex.conflictsLeft = 10;
  auto customer = lexTestCustomer();
  customer.lexContactId = id;  // no version: counts as 0

  EXPECT_EQ(
      lexThrown([&] { LexCustomerHandler::updateLexofficeCustomer(lex.connection(), customer); }),
      "Fehlercode 406");
  const auto puts = lex.requests("PUT", "/v1/contacts/" + id);
  ASSERT_EQ(puts.size(), 4u);
  EXPECT_EQ(Json::parse(puts[3].body)["version"], 3);
}

TEST_F(LexHandlerTest, ContactIdsArePercentEncodedAndAMissingIdSendsNothing) {
  auto customer = lexTestCustomer();
  customer.lexContactId = "../invoices?x=1";
  EXPECT_EQ(
      lexThrown([&] { LexCustomerHandler::updateLexofficeCustomer(lex.connection(), customer); }),
      "Fehlercode 404");
  EXPECT_EQ(lex.requests().at(0).path, "/v1/contacts/..%2Finvoices%3Fx%3D1");

  lex.http.clearRequests();
  customer.lexContactId.reset();
  EXPECT_NE(lexThrown([&] {
              LexCustomerHandler::updateLexofficeCustomer(lex.connection(), customer);
            }).find("nicht mit Lexware Office verknüpft"),
            std::string::npos);
  EXPECT_TRUE(lex.requests().empty());
}

TEST_F(LexHandlerTest, RefusalsBecomeTheirGermanTexts) {
  auto linked = lexTestCustomer();
  linked.lexContactId = "c-1";
  lex.addContact(Json{{"roles", {{"customer", {{"number", 1}}}}}, {"person", {{"lastName", "A"}}}});
  struct Case {
    const char* name;
    int status;
    std::string body;
    std::function<void()> call;
    std::string thrown;
  };
  const auto conn = lex.connection();
  const std::vector<Case> cases = {
      {"read unknown contact", 404, "{}",
       [&] { LexCustomerHandler::getLexofficeCustomer(conn, "c-1"); },
       "Kontakt konnte nicht gefunden werden"},
      {"read unauthorised", 401, "{}",
       [&] { LexCustomerHandler::getLexofficeCustomer(conn, "c-1"); }, "Fehlercode: 401"},
      {"create refused", 400, "{}",
       [&] { LexCustomerHandler::createLexofficeCustomer(conn, linked); }, "Fehlercode 400"},
      {"update without version source", 406, R"({"IssueList":[{"source":"name"}]})",
       [&] { LexCustomerHandler::updateLexofficeCustomer(conn, linked); }, "Fehlercode 406"},
      {"version source with blanks is no conflict", 406, R"({"source": "version"})",
       [&] { LexCustomerHandler::updateLexofficeCustomer(conn, linked); }, "Fehlercode 406"},
      {"list missing", 404, "{}", [&] { LexCustomerHandler::listLexofficeCustomers(conn); },
       "Kontaktliste konnte nicht gefunden werden"},
      {"list failing", 500, "{}", [&] { LexCustomerHandler::listLexofficeCustomers(conn); },
       "Fehlercode: 500"},
      {"invoice read failing", 500, "{}", [&] { LexInvoiceHandler::getInvoice(conn, "inv-1"); },
       "Fehlercode: 500"},
      {"voucher list failing", 403, "{}",
       [&] { LexInvoiceHandler::listInvoiceOverviews(conn, "open"); }, "Fehlercode: 403"},
  };
  for (const auto& c : cases) {
    lex.http.clearRequests();
    lex.override = [&](const RecordedRequest&) -> std::optional<FakeResponse> {
      return FakeResponse{c.status, "Nope", c.body};
    };
    EXPECT_EQ(lexThrown(c.call), c.thrown) << c.name;
    EXPECT_EQ(lex.requests().size(), 1u) << c.name;  // no retry
  }
}

TEST_F(LexHandlerTest, ListsReadEveryPageWithAPauseBetween) {
  struct Case {
    int contacts;
    std::size_t returned;
    std::size_t requests;
    std::size_t pauses;
  };
  for (const Case& c : {Case{600, 600, 3, 2}, Case{250, 250, 1, 0}, Case{120, 120, 1, 0},
                        Case{251, 251, 2, 1}, Case{0, 0, 1, 0}, Case{1001, 1001, 5, 4}}) {
    LexofficeFake fake;
    fake.addCustomers(c.contacts);
    fake.addContact(
        Json{{"roles", {{"vendor", {{"number", 70012}}}}}, {"company", {{"name", "Teile AG"}}}});
    const auto customers = LexCustomerHandler::listLexofficeCustomers(fake.connection());
    EXPECT_EQ(customers.size(), c.returned) << c.contacts;
    const auto gets = fake.requests();
    ASSERT_EQ(gets.size(), c.requests) << c.contacts;
    EXPECT_EQ(gets[0].target, "/v1/contacts?vendor=false&customer=true&size=250");
    if (c.requests >= 2) {
      EXPECT_EQ(gets[1].target, "/v1/contacts?vendor=false&customer=true&size=250&page=1");
      EXPECT_EQ(gets.back().target, "/v1/contacts?vendor=false&customer=true&size=250&page=" +
                                        std::to_string(c.requests - 1));
      EXPECT_EQ(customers.back().lastName, "Kunde" + std::to_string(c.returned - 1));
    }
    EXPECT_EQ(fake.pauses.size(), c.pauses) << c.contacts;
    if (c.pauses) {
      EXPECT_EQ(fake.pauses[0], std::chrono::seconds(1));
    }
  }
}

TEST_F(LexHandlerTest, AFailingSecondPageFailsTheList) {
  lex.addVouchers("paid", 300);
  lex.override = [](const RecordedRequest& r) -> std::optional<FakeResponse> {
    if (r.query.find("page=1") != std::string::npos) return FakeResponse{429, "Too Many", "{}"};
    return std::nullopt;
  };
  EXPECT_EQ(lexThrown([&] { LexInvoiceHandler::listInvoiceOverviews(lex.connection(), "paid"); }),
            "Fehlercode: 429");
}

TEST_F(LexHandlerTest, VoucherListOfOneStatus) {
  lex.addVouchers("open", 3);
  lex.addVouchers("paid", 2);
  const auto open = LexInvoiceHandler::listInvoiceOverviews(lex.connection(), "open");
  ASSERT_EQ(open.size(), 3u);
  EXPECT_EQ(open[0].voucherStatus, "open");
  EXPECT_EQ(open[0].voucherNumber, "RE0");
  EXPECT_EQ(lex.requests().at(0).target,
            "/v1/voucherlist?voucherType=invoice&voucherStatus=open&size=250");
}

Invoice lexTestInvoice(const std::string& contactId) {
  Invoice invoice;
  invoice.date = DateTime::local(2024, 3, 5, 14, 7, 12, 345);
  invoice.customer = lexTestCustomer();
  invoice.lexContactId = contactId;
  InvoicePosition line;
  line.number = 1;
  line.name = "Displaytausch";
  line.count = 1;
  line.b2c = 119;
  line.tax = 19;
  invoice.positions = {line};
  invoice.freeText = "Danke";
  return invoice;
}

TEST_F(LexHandlerTest, CreatingAnInvoiceReadsItAndItsContactBack) {
  const std::string contactId = lex.addContact(
      Json{{"roles", {{"customer", {{"number", 10001}}}}}, {"person", {{"lastName", "Zade"}}}});
  for (bool draft : {true, false}) {
    lex.http.clearRequests();
    const auto created =
        LexInvoiceHandler::createInvoice(lex.connection(), lexTestInvoice(contactId), draft, false);
    const auto first = lex.requests().at(0);
    EXPECT_EQ(first.method, "POST");
    EXPECT_EQ(first.target, std::string("/v1/invoices?finalize=") + (draft ? "false" : "true"));
    EXPECT_EQ(lexOwnHeaders(first), kWithBody);
    EXPECT_EQ(Json::parse(first.body)["address"]["contactId"], contactId);

    ASSERT_TRUE(created.lexInvoiceId);
    EXPECT_EQ(lex.requests("GET", "/v1/invoices/" + *created.lexInvoiceId).size(), 1u);
    EXPECT_EQ(lex.requests("GET", "/v1/contacts/" + contactId).size(), 1u);
    EXPECT_EQ(created.status, draft ? "draft" : "open");
    EXPECT_EQ(created.invoiceNumber.rfind("RE", 0), 0u);
    EXPECT_EQ(created.lexContactId, contactId);
    EXPECT_EQ(created.customerId, "");
    EXPECT_EQ(created.freeText, "Danke");  // the rest stays the shop's
  }
}

TEST_F(LexHandlerTest, InvoiceRefusalsNameTheReason) {
  const std::string vendor = lex.addContact(Json{{"roles", {{"vendor", {{"number", 70012}}}}}});
  EXPECT_EQ(lexThrown([&] {
              LexInvoiceHandler::createInvoice(lex.connection(), lexTestInvoice(vendor), false,
                                               false);
            }),
            "Kunde muss vom Typ „Kunde“ sein");
  EXPECT_EQ(lexThrown([&] {
              LexInvoiceHandler::createInvoice(lex.connection(), lexTestInvoice("c-unbekannt"),
                                               false, false);
            }),
            "Kunde in Lexware Office nicht bekannt");
  lex.override = [](const RecordedRequest&) -> std::optional<FakeResponse> {
    return FakeResponse{406, "Not Acceptable", R"({"message":"Something else."})"};
  };
  EXPECT_EQ(lexThrown([&] {
              LexInvoiceHandler::createInvoice(lex.connection(), lexTestInvoice(vendor), false,
                                               false);
            }),
            "Fehlercode: 406");
}

TEST_F(LexHandlerTest, DownloadingTheInvoiceDocument) {
  const std::string contactId = lex.addContact(
      Json{{"roles", {{"customer", {{"number", 1}}}}}, {"person", {{"lastName", "Zade"}}}});
  const auto created =
      LexInvoiceHandler::createInvoice(lex.connection(), lexTestInvoice(contactId), false, false);
  lex.http.clearRequests();
  const auto pdf = LexInvoiceHandler::downloadPdf(lex.connection(), *created.lexInvoiceId);
  EXPECT_EQ(pdf, LexofficeFake::pdfBytes());
  const auto requests = lex.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/v1/invoices/" + *created.lexInvoiceId + "/document");
  EXPECT_EQ(requests[0].header("Accept"), "application/json");
  EXPECT_EQ(requests[1].path, "/v1/files/file-" + *created.lexInvoiceId);
  EXPECT_EQ(requests[1].header("Accept"), "*/*");

  // The file request's status is the one reported.
  lex.override = [](const RecordedRequest& r) -> std::optional<FakeResponse> {
    if (r.path.rfind("/v1/files/", 0) == 0) return FakeResponse{404, "Not Found", "{}"};
    return std::nullopt;
  };
  EXPECT_EQ(
      lexThrown([&] { LexInvoiceHandler::downloadPdf(lex.connection(), *created.lexInvoiceId); }),
      "Fehlercode: 404");
  lex.override = [](const RecordedRequest&) -> std::optional<FakeResponse> {
    return FakeResponse{500, "Error", "{}"};
  };
  EXPECT_EQ(
      lexThrown([&] { LexInvoiceHandler::downloadPdf(lex.connection(), *created.lexInvoiceId); }),
      "Fehlercode: 500");
}

TEST_F(LexHandlerTest, AnInvoiceWithoutContactFailsWithoutAskingForIt) {
  const std::string contactId = lex.addContact(
      Json{{"roles", {{"customer", {{"number", 1}}}}}, {"person", {{"lastName", "Zade"}}}});
  const auto created =
      LexInvoiceHandler::createInvoice(lex.connection(), lexTestInvoice(contactId), false, false);
  lex.override = [&](const RecordedRequest& r) -> std::optional<FakeResponse> {
    if (r.path != "/v1/invoices/" + *created.lexInvoiceId) return std::nullopt;
    return FakeResponse{200, "OK",
                        Json{{"voucherNumber", "RE1"},
                             {"voucherDate", "2024-03-05T00:00:00.000+01:00"},
                             {"shippingConditions", {{"shippingType", "none"}}},
                             {"lineItems", Json::array()},
                             {"address", {{"name", "Laufkunde"}}}}
                            .dump()};
  };
  lex.http.clearRequests();
  EXPECT_NE(lexThrown([&] {
              LexInvoiceHandler::getInvoice(lex.connection(), *created.lexInvoiceId);
            }).find("keinen Kontakt"),
            std::string::npos);
  EXPECT_EQ(lex.requests().size(), 1u);
}

TEST_F(LexHandlerTest, TokensNeverReachTheLog) {
  lex.override = [](const RecordedRequest&) -> std::optional<FakeResponse> {
    return FakeResponse{500, "Error", R"({"message":"kaputt"})"};
  };
  lexThrown(
      [&] { LexCustomerHandler::getLexofficeCustomer(lex.connection("geheimes-token"), "c-1"); });
  logger().flush();
  const auto log = readFile(logger().filePath());
  EXPECT_NE(log.find("Error getting a lexoffice customer {500} Error {\"message\":\"kaputt\"}"),
            std::string::npos);
  EXPECT_EQ(log.find("geheimes-token"), std::string::npos);
}

}  // namespace
}  // namespace korvanto::test
