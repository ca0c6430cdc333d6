/*
 * Checks the stored form of invoices, their positions and payments, and the conversions between
 * entity, model and overview. Most tests begin with one fully filled sample, write it to JSON or
 * convert it, then compare the result with the source. Others remove or alter single keys to
 * separate values with a default from those whose absence must throw. Tests that write store
 * documents set the shared store context first.
 */
#include <gtest/gtest.h>

#include "core/store_context.h"
#include "invoice_fixtures.h"

namespace korvanto {
namespace {

using test::invoiceCustomer;
using test::line;

// The sums fit the lines: 119 + 1.5 * 10.7 = 135.05 gross and 100 + 1.5 * 10 = 115 net. Nearly
// every optional field is filled, so a field lost on the way shows up in the comparisons.
InvoiceEntity sampleInvoice() {
  InvoiceEntity e;
  e.invoiceNumber = "RE-2024-17";
  e.date = DateTime::local(2024, 3, 5, 14, 7, 9, 123);
  e.deliveryDate = DateTime::local(2024, 3, 4);
  e.customer = invoiceCustomer();
  InvoicePosition a = line(100, 119, 1, 19);
  a.name = "Display";
  a.partNumber = "P-1";
  a.partId = {"u1"};
  a.number = 1;
  InvoicePosition b = line(10, 10.7, 1.5, 7);
  b.name = "Arbeitszeit";
  b.description = "Stunden";
  b.number = 2;
  e.positions = {a, b};
  e.sumBrutto = 135.05;
  e.sumNetto = 115;
  e.header = "Vielen Dank";
  e.freeText = "Zahlbar sofort";
  e.b2b = true;
  e.taxID = "DE123";
  e.jobIds = std::vector<std::string>{"j1"};
  e.customerId = "c1";
  e.lexContactId = "lex-c";
  e.lexInvoiceId = "lex-i";
  e.status = "open";
  e.claimed = 0.0;
  e.discount = 5.0;
  e.absolute = true;
  e.id = "i1";
  return e;
}

TEST(InvoiceRecord, WrittenBackAsRead) {
  StoreContext::set("db", "s1");
  const InvoiceEntity original = sampleInvoice();
  // With uploadJson off the document ends with its $id; by default the id is left out.
  const Json written = original.toJson({.uploadJson = false});
  EXPECT_EQ(written.back(), "i1");
  EXPECT_FALSE(original.toJson().contains("$id"));
  const InvoiceEntity read = InvoiceEntity::fromJson(written);
  // Writing again and comparing text catches changes in key order and number form that comparing
  // parsed values could miss.
  EXPECT_EQ(read.toJson({.uploadJson = false}).dump(), written.dump());
  // the embedded customer loses its id; everything else comes back
  EXPECT_EQ(read.customer.id, "");
  // Taking over the customer as read removes the one expected difference, so the comparison still
  // covers all other fields.
  InvoiceEntity expected = original;
  expected.customer = read.customer;
  EXPECT_EQ(read, expected);
  EXPECT_EQ(Invoice::fromEntity(read).toEntity(), read);

  const Json fromService = original.toJson({.updateFromLexoffice = true});
  EXPECT_EQ(fromService["customerID"], "c1");
  // The invoice's customerId and its customer's id are both c1, so only clearing the first shows
  // the fallback: a normal write then gives null, an update from the service takes the customer's
  // id.
  InvoiceEntity noCustomerId = original;
  noCustomerId.customerId.reset();
  EXPECT_TRUE(noCustomerId.toJson()["customerID"].is_null());
  EXPECT_EQ(noCustomerId.toJson({.updateFromLexoffice = true})["customerID"], "c1");
}

TEST(InvoiceRecord, DefaultsAndRequiredKeys) {
  StoreContext::set("db", "s1");
  Json doc = sampleInvoice().toJson({.uploadJson = false});
  // These keys may be missing. Each gets an empty, zero or false default except claimed, which
  // stays absent so that it differs from a claimed amount of 0.
  for (const char* k : {"sumNetto", "freeText", "taxID", "discount", "absolute", "claimed"})
    doc.erase(k);
  // An empty text counts as no delivery date, not as a bad one.
  doc["deliveryDate"] = "";
  const auto e = InvoiceEntity::fromJson(doc);
  EXPECT_EQ(e.sumNetto, 0.0);
  EXPECT_EQ(e.freeText, "");
  EXPECT_EQ(e.taxID, "");
  EXPECT_EQ(e.discount, 0.0);
  EXPECT_EQ(e.absolute, false);
  EXPECT_FALSE(e.claimed.has_value());
  EXPECT_FALSE(e.deliveryDate.has_value());
  for (const char* k :
       {"number", "date", "customer", "positions", "sumBrutto", "tax", "b2b", "$id"}) {
    // A fresh document for each key, so that exactly one is missing at a time.
    Json broken = sampleInvoice().toJson({.uploadJson = false});
    broken.erase(k);
    EXPECT_THROW(InvoiceEntity::fromJson(broken), TypeError) << k;
  }
}

TEST(InvoiceRecord, PositionRatesAndProduct) {
  // a stored null rate and missing prices read as 0, never as absent
  const auto stored = InvoicePosition::fromJson(
      Json::parse(R"({"partId":[],"name":"x","number":1,"count":1.0,"b2b":null,"tax":null})"));
  EXPECT_EQ(stored.tax, 0.0);
  EXPECT_EQ(stored.b2b, 0.0);
  EXPECT_EQ(stored.b2c, 0.0);
  EXPECT_TRUE(stored.partId.empty());

  // The line's own rate comes first, then the product's, then 19. A rate of 0 counts as given: own
  // 0 beside a product at 19 stores 0.
  struct Case {
    std::optional<double> own, product;
    double stored;
  } cases[] = {{7, 19, 7}, {std::nullopt, 7, 7}, {std::nullopt, std::nullopt, 19}, {0, 19, 0}};
  for (const auto& c : cases) {
    // The product is not written, so its rate has to be settled into the line's tax here or it
    // would be lost.
    const Json j = line(1, 1, 1, c.own, c.product).toJson();
    EXPECT_EQ(j["tax"], c.stored);
    EXPECT_FALSE(j.contains("product"));
  }
  // a stored line that carries its product is read with it
  const auto withProduct = InvoicePosition::fromJson(Json::parse(
      R"({"product":"{\"partNumber\":\"P\",\"name\":\"Akku\",\"price\":1,\"availableCount\":1,\"partStatus\":0,\"$id\":\"p1\"}","number":1,"count":1})"));
  ASSERT_TRUE(withProduct.product.has_value());
  EXPECT_EQ(withProduct.product->name, "Akku");
  EXPECT_THROW(InvoicePosition::fromJson(Json::parse(R"({"number":1.5,"count":1})")), TypeError);
}

TEST(InvoiceRecord, CopyWithKeepsSetsAndClearsStorno) {
  Invoice i = Invoice::fromEntity(sampleInvoice());
  EXPECT_FALSE(i.payments.has_value());
  i.storno = DateTime::local(2024, 4, 1);
  i.openSum = 12.5;
  EXPECT_EQ(i.copyWith({}), i);
  // An empty optional means "leave as it is", so it cannot remove a value. Removing the
  // cancellation date needs the separate clear marker.
  EXPECT_EQ(i.copyWith({.openSum = std::nullopt}).openSum, 12.5);
  EXPECT_FALSE(i.copyWith({.storno = clear}).storno.has_value());
  const auto changed = i.copyWith({.invoiceNumber = "RE-1", .open = false, .status = "paid"});
  EXPECT_EQ(changed.invoiceNumber, "RE-1");
  EXPECT_EQ(changed.open, false);
  EXPECT_EQ(changed.status, "paid");
  EXPECT_EQ(changed.storno, i.storno);
  EXPECT_EQ(changed.toEntity().sumBrutto, i.sumBrutto);
}

TEST(InvoiceRecord, OverviewAndSameInvoice) {
  const Invoice i = Invoice::fromEntity(sampleInvoice());
  const InvoiceOverview o = i.toOverview();
  EXPECT_EQ(o.voucherStatus, "open");
  EXPECT_EQ(o.contactName, "Muster, Max");
  EXPECT_EQ(o.openSum, i.sumBrutto);
  EXPECT_EQ(o.id, "lex-i");
  EXPECT_EQ(o.localInvoiceId, "i1");
  // equals ignores status, open sum, date, archive flag and contact, so one invoice in two states
  // still matches. The gross sum does count, and a cent is enough to tell two apart; operator==
  // sees all the changes made here.
  InvoiceOverview other = o;
  other.voucherStatus = "paid";
  other.openSum = 0;
  other.date = DateTime::local(2020, 1, 1);
  other.archived = true;
  other.contactId = "zz";
  EXPECT_TRUE(o.equals(other));
  EXPECT_NE(o, other);
  other.sumBrutto += 0.01;
  EXPECT_FALSE(o.equals(other));
  EXPECT_EQ(Invoice::fromEntity(InvoiceEntity{}).toOverview().voucherStatus, "");
}

TEST(InvoicePaymentRecord, DocumentsOfPaymentsCancellingAndClosing) {
  // The cancellation record takes its storeID from this context, hence a store id other than that
  // of the tests above.
  StoreContext::set("db", "s9");
  const char* payment =
      R"({"date":"2024-03-05T00:00:00.000","sum":20.0,"invoiceID":"i1","paymentType":"Bar"})";
  // The text must come back unchanged, with the date free of an offset and the sum still 20.0.
  EXPECT_EQ(InvoicePayment::fromJson(Json::parse(payment)).toJson().dump(), payment);
  EXPECT_THROW(InvoicePayment::fromJson(Json::parse(R"({"date":"2024-03-05","sum":1})")),
               TypeError);
  EXPECT_EQ(stornoRecordJson("i1").dump(), R"({"invoiceID":"i1","storno":true,"storeID":"s9"})");
  EXPECT_EQ(invoiceClosedRecordJson("i1").dump(), R"({"invoiceID":"i1","invoiceOpen":false})");
}

}  // namespace
}  // namespace korvanto
