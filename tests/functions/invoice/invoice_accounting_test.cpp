#include "core/clock.h"
#include "functions/invoice/invoice_fixture.h"
#include "functions/partner/lexoffice_fake.h"

namespace korvanto::test {
namespace {

class ConnectedInvoiceTest : public InvoiceTest {
 protected:
  LexofficeFake lex;
  std::string contactId;
  std::vector<std::string> opened;

  void SetUp() override {
    InvoiceTest::SetUp();
    contactId =
        lex.addContact(Json{{"roles", {{"customer", {{"number", 10001}}}}},
                            {"person", {{"firstName", "Erika"}, {"lastName", "Mustermann"}}}});
    repo = std::make_unique<AppwriteInvoiceRepository>(
        user, lex.connection(), [this](const std::string& url) { opened.push_back(url); });
  }
  Invoice serviceInvoiceOf(const std::string& contact) {
    InvoicePosition line;
    line.number = 10;
    line.name = "Displaytausch";
    line.count = 1;
    line.b2c = 119;
    auto invoice = invoiceOf(119, {line});
    invoice.lexContactId = contact;
    return invoice;
  }
};

TEST_F(ConnectedInvoiceTest, TheServiceNumbersTheInvoiceAndTheShopCounterStays) {
  auto created = repo->createInvoice(serviceInvoiceOf(contactId), false, false);
  EXPECT_EQ(created.invoiceNumber.rfind("RE", 0), 0u);
  ASSERT_TRUE(created.lexInvoiceId);
  EXPECT_EQ(created.status, "open");
  EXPECT_EQ(counter(), 41);
  EXPECT_EQ(lex.requests("POST", "/v1/invoices").size(), 1u);
  EXPECT_EQ(statistics().openInvoices, 1);

  auto loaded = repo->getInvoiceById(created.id);
  EXPECT_EQ(loaded.open, true);
  EXPECT_EQ(loaded.openSum, 119.0);

  EXPECT_EQ(repo->getLexofficeInvoicePdf(*created.lexInvoiceId), LexofficeFake::pdfBytes());
  auto details = repo->listLexofficeInvoiceDetails({*created.lexInvoiceId, *created.lexInvoiceId});
  ASSERT_EQ(details.size(), 2u);
  EXPECT_EQ(details[0].invoiceNumber, created.invoiceNumber);
  EXPECT_EQ(lex.pauses.size(), 2u);  // one second after each read, the last one too

  repo->openInvoiceInLexoffice(*created.lexInvoiceId);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0],
            http::serviceOrigin("localhost") + "/permalink/invoices/view/" + *created.lexInvoiceId);
}

TEST_F(ConnectedInvoiceTest, ALongDetailReadRenewsTheTokenBeforeARequestWouldOutliveIt) {
  auto created = repo->createInvoice(serviceInvoiceOf(contactId), false, false);
  ASSERT_TRUE(created.lexInvoiceId);
  ManualClock clock(nowMicros() / 1'000'000 * 1'000'000);
  // The stored connection's access token is good for six more minutes; each read is
  // followed by a pause the test stretches to two minutes.
  const std::string team = "team:" + teamId;
  const std::string connectionId =
      server
          ->createDocument(shopDb, ids::accountingConnections, "unique()",
                           Json{{"useCase", "lexoffice"},
                                {"userId", "lex-user-1"},
                                {"accessToken", "tok-1"},
                                {"accessDies", DateTime::now().addSeconds(360).toUtc().toIso8601String()},
                                {"refreshToken", "ref-1"},
                                {"refreshDies", DateTime::now().addDays(30).toUtc().toIso8601String()}},
                           std::vector<std::string>{"read(\"" + team + "\")",
                                                    "update(\"" + team + "\")"})
          .at("$id")
          .get<std::string>();
  lex.addRefreshToken("ref-1");
  PartnerConnection connection = lex.connection();
  connection.accessDies = DateTime::now().addSeconds(360);
  connection.id = connectionId;
  repo = std::make_unique<AppwriteInvoiceRepository>(user, connection);
  http::setSleeper([&](std::chrono::milliseconds) { clock.advanceSeconds(120); });
  lex.http.clearRequests();
  const std::string id = *created.lexInvoiceId;
  ASSERT_EQ(repo->listLexofficeInvoiceDetails({id, id, id}).size(), 3u);
  // The first read still had six minutes; before the second only four were left.
  EXPECT_EQ(lex.tokenRequests(), 1);
  const auto reads = lex.requests("GET", "/v1/invoices/" + id);
  ASSERT_EQ(reads.size(), 3u);
  EXPECT_EQ(reads[0].header("Authorization"), "Bearer tok-1");
  EXPECT_NE(reads[1].header("Authorization"), "Bearer tok-1");
  EXPECT_EQ(reads[2].header("Authorization"), reads[1].header("Authorization"));
}

TEST_F(ConnectedInvoiceTest, ARefusalOfTheServiceStoresNothing) {
  const auto vendor = lex.addContact(Json{{"roles", {{"vendor", {{"number", 70001}}}}},
                                          {"company", {{"name", "Teilehandel GmbH"}}}});
  EXPECT_THROW(repo->createInvoice(serviceInvoiceOf(vendor), false, false), std::runtime_error);
  EXPECT_EQ(count(ids::invoices), 0);
  EXPECT_EQ(statistics().openInvoices, 0);
}

TEST_F(ConnectedInvoiceTest, VoucherOverviewsOfAllThreeStatesNewestNumberFirst) {
  lex.addVouchers("open", 2);
  lex.addVouchers("paid", 1);
  lex.addVouchers("voided", 1);
  auto list = repo->listLexofficeInvoiceOverviews();
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].voucherNumber, "RE1");
  for (std::size_t i = 1; i < list.size(); ++i)
    EXPECT_GE(list[i - 1].voucherNumber, list[i].voucherNumber);
}

}  // namespace
}  // namespace korvanto::test
