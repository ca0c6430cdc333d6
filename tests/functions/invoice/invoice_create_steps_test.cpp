// Creating an invoice as resumable steps, stock refused before anything is written,
// codes resolved within the line's product, and the keys an invoice flow writes.
#include <map>
#include <set>

#include "functions/invoice/faulty_writes_client.h"
#include "functions/invoice/invoice_fixture.h"
#include "functions/schema.h"
#include "packages/part_repository/appwrite_part_repository.h"

namespace korvanto::test {
namespace {

class InvoiceCreateSteps : public InvoiceTest {
 protected:
  std::shared_ptr<FaultyWritesClient> client;
  std::unique_ptr<AppwriteInvoiceRepository> faulty;
  std::unique_ptr<AppwritePartRepository> parts;
  Part display, glue;
  std::vector<IndividualPart> displays, glues;

  void SetUp() override {
    InvoiceTest::SetUp();
    client = std::make_shared<FaultyWritesClient>(user);
    faulty = std::make_unique<AppwriteInvoiceRepository>(client);
    parts = std::make_unique<AppwritePartRepository>(user);
    Part s;
    s.partNumber = "DSP-1";
    s.name = "Display";
    s.warnAt = 0;
    Part b = s;
    b.partNumber = "KL-1";
    b.name = "Kleber";
    b.useSerial = false;
    displays = parts->createDelivery({s}, {2}, "L", "LS-1", std::nullopt, std::nullopt, std::nullopt);
    glues = parts->createDelivery({b}, {3}, "L", "LS-1", std::nullopt, std::nullopt, std::nullopt);
    display = productOf(displays[0].partInfoId);
    glue = productOf(glues[0].partInfoId);
  }
  Part productOf(const std::string& id) {
    return Part::fromEntity(PartEntity::fromJson(server->getDocument(shopDb, ids::parts, id, {})));
  }
  bool used(const IndividualPart& u) {
    return server->getDocument(shopDb, ids::individualParts, u.id, {})["used"] == true;
  }
  static InvoicePosition lineOf(long long number, const Part& product,
                                std::vector<std::string> pieces, double count) {
    InvoicePosition p;
    p.number = number;
    p.product = product;
    p.name = product.name;
    p.partId = std::move(pieces);
    p.count = count;
    p.b2c = 10;
    return p;
  }
};

TEST_F(InvoiceCreateSteps, AFailedLaterStepReportsTheInvoiceAndARetryFinishesIt) {
  const auto lines = std::vector<InvoicePosition>{lineOf(10, display, {displays[0].id}, 1),
                                                  lineOf(20, glue, {}, 2)};
  struct Case {
    const char* name;
    std::function<void(bool)> arm;
    bool stored;  // the document was written before the failure
    const char* says;
  };
  const std::vector<Case> cases = {
      {"document write", [&](bool on) {
         if (on) client->failCreateIn.insert(ids::invoices);
         else client->failCreateIn.clear();
       }, false, "nicht gespeichert"},
      {"unit bookings", [&](bool on) { client->failSteps = on; }, true, "Teile"},
      {"statistics", [&](bool on) { client->failStatistics = on; }, true, "Statistik"},
  };
  long long number = 41;
  long long openInvoices = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh stock for every case.
    parts->useParts({displays[0].id}, {.free = true});
    for (const auto& g : glues) parts->useParts({g.id}, {.free = true});
    const auto invoicesBefore = count(ids::invoices);

    c.arm(true);
    InvoiceCreateProgress progress;
    try {
      faulty->createInvoice(invoiceOf(20, lines), false, false);
      ADD_FAILURE() << "no failure";
    } catch (const InvoiceCreateError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(std::to_string(number + 1)), std::string::npos);
      progress = e.progress();
    }
    ++number;
    ASSERT_TRUE(progress.numbered);
    EXPECT_EQ(progress.stored.has_value(), c.stored);
    EXPECT_EQ(count(ids::invoices), invoicesBefore + (c.stored ? 1 : 0));
    c.arm(false);

    // The retry makes no second invoice and takes no second number.
    const Invoice done = faulty->createInvoice(Invoice{}, false, false, progress);
    EXPECT_EQ(done.invoiceNumber, std::to_string(number));
    EXPECT_EQ(count(ids::invoices), invoicesBefore + 1);
    EXPECT_EQ(counter(), number);
    EXPECT_TRUE(used(displays[0]));
    EXPECT_EQ(parts->listIndividualParts(glue.id, {.used = true}).total, 2);
    EXPECT_EQ(statistics().openInvoices, ++openInvoices);
  }
}

TEST_F(InvoiceCreateSteps, StockIsRefusedBeforeAnythingIsWritten) {
  // Another product sharing the display's short code does not lend it its unit.
  Part other;
  other.partNumber = "AK-1";
  other.name = "Akku";
  auto akku = parts->createDelivery({other}, {1}, "L", "LS-2", std::nullopt, std::nullopt,
                                    std::nullopt);
  server->updateDocument(shopDb, ids::individualParts, akku[0].id,
                         Json{{"short", displays[1].shortCode}}, std::nullopt);
  repo->createInvoice(invoiceOf(10, {lineOf(10, display, {displays[1].id}, 1)}), false, false);

  struct Refusal {
    const char* name;
    std::vector<InvoicePosition> lines;
    const char* says;
  };
  const std::vector<Refusal> refusals = {
      {"more of a bulk product than free", {lineOf(10, glue, {}, 4)}, "Kleber"},
      {"two lines together more than free",
       {lineOf(10, glue, {}, 2), lineOf(20, glue, {}, 2)},
       "nur 3"},
      {"a code of another product's unit",
       {lineOf(10, productOf(akku[0].partInfoId), {displays[0].id}, 1)},
       "nicht gefunden"},
      {"the sold unit by its short code", {lineOf(10, display, {displays[1].shortCode}, 1)},
       "ausgebucht"},
  };
  const auto invoicesBefore = count(ids::invoices);
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.name);
    try {
      repo->createInvoice(invoiceOf(10, r.lines), false, false);
      ADD_FAILURE() << "the invoice was created";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(r.says), std::string::npos) << e.what();
    }
    EXPECT_EQ(count(ids::invoices), invoicesBefore);
    EXPECT_EQ(counter(), 42);
  }
  EXPECT_FALSE(used(akku[0]));
  EXPECT_EQ(parts->listIndividualParts(glue.id, {.used = true}).total, 0);

  // The shared short code within the line's product books the product's own unit.
  parts->useParts({displays[1].id}, {.free = true});
  repo->createInvoice(invoiceOf(10, {lineOf(10, display, {displays[1].shortCode}, 1)}), false,
                      false);
  EXPECT_TRUE(used(displays[1]));
  EXPECT_FALSE(used(akku[0]));
}

TEST_F(InvoiceCreateSteps, EveryKeyAnInvoiceFlowWritesIsInTheSchema) {
  auto invoice = faulty->createInvoice(
      invoiceOf(20, {lineOf(10, display, {displays[0].id}, 1), lineOf(20, glue, {}, 1)}), false,
      false);
  faulty->addInvoicePayment(paymentOf(invoice, 5), false);
  faulty->addInvoicePayment(paymentOf(invoice, 5), true);
  auto second = faulty->createInvoice(invoiceOf(10), false, false);
  faulty->stornoInvoice(second);

  std::map<std::string, std::set<std::string>> known;
  for (const auto& c : schema::shopCollections())
    for (const auto& a : c.attributes) known[c.id].insert(a.key);
  ASSERT_TRUE(client->written.count(ids::invoices));
  EXPECT_TRUE(client->written[ids::invoices].count("customerSummary"));
  for (const auto& [collection, keys] : client->written) {
    for (const auto& key : keys) {
      if (key[0] == '$') continue;
      EXPECT_TRUE(known[collection].count(key)) << collection << " lacks " << key;
    }
  }
}

TEST_F(InvoiceCreateSteps, TheSearchFindsInvoicesByTheirCustomerSummary) {
  auto made = repo->createInvoice(invoiceOf(10, {}, "Schmidt"), false, false);
  auto stored = server->getDocument(shopDb, ids::invoices, made.id, {});
  EXPECT_EQ(stored["customerSummary"], made.customer.toString());
  EXPECT_EQ(repo->queryInvoices("Schmidt", 0).total, 1);
}

}  // namespace
}  // namespace korvanto::test
