/*
 * Checks the JSON exchanged with Lexoffice in both directions: what an invoice is sent as, and
 * what a fetched invoice or a voucher list entry is read into. The sending tests start from one
 * small consumer invoice, change a few fields and compare either the whole dumped text or single
 * values. The reading tests parse literal service documents, including wrongly decoded umlauts,
 * and pin the exception thrown when required keys are missing. No test needs another to have run
 * first.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "invoice_fixtures.h"
#include "packages/invoice_repository/utils/calculate_invoice_sum_and_taxes.h"

namespace korvanto {
namespace {

using test::invoiceCustomer;
using test::line;

// The single line has only a gross price, so its net has to be worked out: 119 / 1.19 = 100,
// leaving 19 of tax. Tests that replace the line or remove its price rely on no other price being
// set.
InvoiceEntity consumerInvoice() {
  InvoiceEntity e;
  e.invoiceNumber = "RE-1";
  e.date = DateTime::local(2024, 3, 5, 14, 7, 12, 345, 678);
  e.customer = invoiceCustomer();
  InvoicePosition p = line({}, 119, 1, 19);
  p.name = "Display";
  p.number = 1;
  e.positions = {p};
  e.freeText = "Danke";
  return e;
}

// The offset must belong to the date itself, not to the day the test runs. 22:00 UTC on 30 June is
// midnight on 1 July at +02:00, so even the month changes; 03:30 on 27 October lies after that
// night's clock change and already carries +01:00. Microseconds are cut off: 345 ms and 678 µs
// print as .345.
TEST(InvoiceLexoffice, DatesCarryTheShopOffsetOfThatDay) {
  struct Case {
    DateTime date;
    const char* text;
  } cases[] = {
      {DateTime::local(2024, 3, 5, 14, 7, 12, 345, 678), "2024-03-05T14:07:12.345+01:00"},
      {DateTime::local(2024, 3, 5, 14, 7, 12, 345), "2024-03-05T14:07:12.345+01:00"},
      // summer time: a day picked at midnight keeps its day
      {DateTime::local(2024, 7, 1), "2024-07-01T00:00:00.000+02:00"},
      {DateTime::local(2024, 10, 27, 3, 30), "2024-10-27T03:30:00.000+01:00"},
      {DateTime::utc(2024, 6, 30, 22), "2024-07-01T00:00:00.000+02:00"},
      {DateTime::utc(2024, 12, 31, 23, 30), "2025-01-01T00:30:00.000+01:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(lexofficeDateText(c.date), c.text) << c.text;
}

TEST(InvoiceLexoffice, ConsumerInvoiceBody) {
  // Comparing the dumped text also pins the key order and the number forms, such as the quantity
  // 1.0 beside the discount 0.
  EXPECT_EQ(
      consumerInvoice().toLexofficeJson(false).dump(),
      R"({"voucherDate":"2024-03-05T14:07:12.345+01:00","address":{"contactId":"lex-c"},)"
      R"("lineItems":[{"type":"custom","name":"Display","description":null,"quantity":1.0,)"
      R"("unitName":"Stück","unitPrice":{"currency":"EUR","netAmount":100.0,"grossAmount":119.0,)"
      R"("taxRatePercentage":19.0},"discountPercentage":0}],"totalPrice":{"currency":"EUR",)"
      R"("totalNetAmount":100.0,"totalGrossAmount":119.0,"totalTaxAmount":19.0},)"
      R"("taxAmounts":[{"taxRatePercentage":19.0,"taxAmount":19.0,"netAmount":100.0}],)"
      R"("taxConditions":{"taxType":"gross"},"shippingConditions":{"shippingType":"none"},)"
      R"("introduction":null,"remark":"Danke"})");
}

TEST(InvoiceLexoffice, BusinessLinesDeliveryAndVatFree) {
  InvoiceEntity e = consumerInvoice();
  e.b2b = true;
  // Only the net price is given, so the gross is derived: 10 * 1.07 = 10.7. With a count of 1.5
  // the unit is expected to be Stunde, where the count of 1 above gave Stück.
  e.positions = {line(10, {}, 1.5, 7)};
  e.deliveryDate = DateTime::local(2024, 8, 1);
  // The customer still carries lex-c, so this shows that the invoice's own contact id wins.
  e.lexContactId = "own";
  const Json body = e.toLexofficeJson(false);
  const Json& unit = body["lineItems"][0]["unitPrice"];
  EXPECT_EQ(unit["netAmount"], 10.0);
  EXPECT_EQ(unit["grossAmount"], 10.7);
  EXPECT_EQ(body["lineItems"][0]["unitName"], "Stunde");
  EXPECT_EQ(body["lineItems"][0]["name"], "");
  EXPECT_EQ(body["taxConditions"]["taxType"], "net");
  EXPECT_EQ(body["address"]["contactId"], "own");
  EXPECT_EQ(body["shippingConditions"].dump(),
            R"({"shippingDate":"2024-08-01T00:00:00.000+02:00","shippingType":"delivery"})");

  // The net is still taken out of the gross at the line's 19 %, giving 100, and only then is the
  // rate sent as 0. Dropping the rate first would send 119 as net.
  const Json vatFree = consumerInvoice().toLexofficeJson(true);
  EXPECT_EQ(vatFree["lineItems"][0]["unitPrice"]["netAmount"], 100.0);
  EXPECT_EQ(vatFree["lineItems"][0]["unitPrice"]["taxRatePercentage"], 0.0);
  EXPECT_EQ(vatFree["taxConditions"]["taxType"], "vatfree");
  EXPECT_EQ(vatFree["totalPrice"]["totalTaxAmount"], 0.0);

  InvoiceEntity noContact = consumerInvoice();
  noContact.customer.lexContactId.reset();
  EXPECT_TRUE(noContact.toLexofficeJson(false)["address"]["contactId"].is_null());

  // A consumer line needs a price to send. With its only one removed, the conversion throws
  // instead of sending 0.
  InvoiceEntity noPrice = consumerInvoice();
  noPrice.positions[0].b2c.reset();
  EXPECT_THROW(noPrice.toLexofficeJson(false), std::invalid_argument);
}

TEST(InvoiceLexoffice, LineRateAgreesWithSumsAndStoredLine) {
  // a line without its own rate taken from a product at 7 %
  InvoiceEntity e = consumerInvoice();
  // The net shows which rate was used: 10.7 / 1.07 = 10, while the default of 19 % would give
  // about 8.99. The sent line, the invoice sums and the stored line must all resolve the rate
  // alike, or their figures drift apart.
  e.positions = {line({}, 10.7, 1, {}, 7)};
  const Json body = e.toLexofficeJson(false);
  EXPECT_EQ(body["lineItems"][0]["unitPrice"]["taxRatePercentage"], 7.0);
  EXPECT_EQ(body["lineItems"][0]["unitPrice"]["netAmount"], 10.0);
  EXPECT_DOUBLE_EQ(body["totalPrice"]["totalNetAmount"].get<double>(),
                   calculateInvoiceSumNetto(false, e.positions));
  EXPECT_EQ(e.positions[0].toJson()["tax"], 7.0);
}

TEST(InvoiceLexoffice, InvoiceReadBack) {
  const auto e = InvoiceEntity::fromLexofficeJson(Json::parse(R"({
    "id":"lex-i","voucherNumber":"RE0042","voucherDate":"2024-03-05T00:00:00.000+01:00",
    "voucherStatus":"paid","claimedGrossAmount":23.8,"introduction":"Hallo","remark":"MÃ¼ller",
    "address":{"contactId":"lex-c"},
    "lineItems":[{"name":"A","quantity":2,"unitPrice":{"netAmount":10,"grossAmount":11.9}},
                 {"name":"B","description":"d","unitPrice":{"netAmount":5,"grossAmount":5.95}}],
    "totalPrice":{"totalNetAmount":25,"totalGrossAmount":29.75,"totalDiscountAbsolute":2},
    "taxConditions":{"taxType":"net"},"shippingConditions":{"shippingType":"none"}})"));
  EXPECT_EQ(e.invoiceNumber, "RE0042");
  // Midnight at +01:00 is 23:00 UTC on the day before.
  EXPECT_EQ(e.date, DateTime::utc(2024, 3, 4, 23));
  EXPECT_FALSE(e.deliveryDate.has_value());
  ASSERT_EQ(e.positions.size(), 2u);
  EXPECT_EQ(e.positions[0].number, 1);
  EXPECT_EQ(e.positions[0].b2b, 10.0);
  EXPECT_EQ(e.positions[0].b2c, 10.0);
  EXPECT_EQ(e.positions[1].number, 2);
  // Line B has neither quantity nor rate: the quantity reads as 0, while the rate stays absent.
  // Line numbers come from the order in the list, starting at 1.
  EXPECT_EQ(e.positions[1].count, 0.0);
  EXPECT_FALSE(e.positions[1].tax.has_value());
  EXPECT_FALSE(e.b2b);
  EXPECT_EQ(e.tax, 19.0);
  // The remark arrives as UTF-8 bytes that were decoded as single characters, and reading repairs
  // it. The introduction is not what ends up in the free text.
  EXPECT_EQ(e.freeText, "Müller");
  EXPECT_EQ(e.discount, 2.0);
  EXPECT_EQ(e.absolute, true);
  EXPECT_EQ(e.claimed, 23.8);
  EXPECT_EQ(e.lexContactId, "lex-c");
  // The service's id lex-i is not taken as the record's own id.
  EXPECT_EQ(e.id, "");
  EXPECT_THROW(InvoiceEntity::fromLexofficeJson(Json::parse(
                   R"({"voucherNumber":"R","voucherDate":"2024-03-05","lineItems":[]})")),
               TypeError);
}

TEST(InvoiceLexoffice, VoucherListEntry) {
  const auto o = InvoiceOverview::fromLexofficeJson(Json::parse(
      R"({"id":"v1","voucherStatus":"open","voucherNumber":"RE1","contactName":"GrÃ¶ÃŸe GmbH","totalAmount":50,"voucherDate":"2024-03-05T00:00:00.000+01:00","archived":false})"));
  // The entry names no separate open amount, so an open voucher's whole total of 50 counts as
  // open.
  EXPECT_EQ(o.openSum, 50.0);
  EXPECT_EQ(o.contactName, "Größe GmbH");
  EXPECT_EQ(o.date, DateTime::utc(2024, 3, 5, 23));
  EXPECT_FALSE(o.contactId.has_value());
  EXPECT_THROW(InvoiceOverview::fromLexofficeJson(Json::parse(R"({"voucherStatus":"open"})")),
               TypeError);
}

}  // namespace
}  // namespace korvanto
