// The invoice in the accounting service's public API form.
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "core/number_text.h"
#include "core/record_json.h"
#include "packages/customer_repository/utils/clean_utf.h"
#include "packages/invoice_repository/entities/invoice_entity.h"
#include "packages/invoice_repository/utils/calculate_invoice_sum_and_taxes.h"

namespace korvanto {
namespace {

const QTimeZone& shopZone() {
  static const QTimeZone zone("Europe/Berlin");
  return zone;
}

std::string offsetText(int seconds) {
  const int minutes = std::abs(seconds) / 60;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%c%02d:%02d", seconds < 0 ? '-' : '+', minutes / 60,
                minutes % 60);
  return buf;
}

Json lineItem(const InvoicePosition& p, bool b2b, bool vatFree) {
  const double rate = p.rate();
  const std::optional<double>& price = b2b ? p.b2b : p.b2c;
  if (!price) {
    throw std::invalid_argument("Rechnungsposition " + std::to_string(p.number) + " hat keinen " +
                                (b2b ? "Nettopreis" : "Bruttopreis"));
  }
  Json unit = Json::object();
  unit["currency"] = "EUR";
  unit["netAmount"] = b2b ? num::round(*price) : num::round(*price / (1 + rate / 100));
  unit["grossAmount"] = b2b ? num::round(*price * (1 + rate / 100)) : *price;
  unit["taxRatePercentage"] = vatFree ? 0.0 : rate;

  Json item = Json::object();
  item["type"] = "custom";
  item["name"] = p.name.value_or("");
  item["description"] = json::orNull(p.description);
  item["quantity"] = p.count;
  item["unitName"] = std::trunc(p.count) == p.count ? "Stück" : "Stunde";
  item["unitPrice"] = unit;
  item["discountPercentage"] = 0;
  return item;
}

const Json& objectAt(const Json& map, const char* key) {
  auto it = map.find(key);
  if (it == map.end() || !it->is_object())
    throw TypeError(std::string("Feld \"") + key + "\": Objekt erwartet");
  return *it;
}

const Json& objectOrEmpty(const Json& map, const char* key) {
  static const Json empty = Json::object();
  auto it = map.find(key);
  return it != map.end() && it->is_object() ? *it : empty;
}

}  // namespace

std::string lexofficeDateText(const DateTime& date) {
  const bool zoneKnown = shopZone().isValid();
  // wall time in the shop's zone
  DateTime::Fields f = date.fields();
  if (date.isUtc() && zoneKnown) {
    const QDateTime berlin =
        QDateTime::fromMSecsSinceEpoch(date.millisecondsSinceEpoch(), shopZone());
    const QDate d = berlin.date();
    const QTime t = berlin.time();
    f = {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec(), 0};
  }
  int offset = 0;
  if (zoneKnown) {
    offset = QDateTime(QDate(f.year, f.month, f.day),
                       QTime(f.hour, f.minute, f.second, f.millisecond), shopZone())
                 .offsetFromUtc();
  } else {
    offset = date.toLocal().utcOffsetSeconds();
  }
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", f.year, f.month, f.day,
                f.hour, f.minute, f.second, f.millisecond);
  return buf + offsetText(offset);
}

Json InvoiceEntity::toLexofficeJson(bool vatFree) const {
  Json items = Json::array();
  for (const auto& p : positions) items.push_back(lineItem(p, b2b, vatFree));

  // The figures the invoice document prints, rate by rate.
  const InvoiceTotals sums = invoiceTotals(b2b, positions);
  Json totals = Json::object();
  totals["currency"] = "EUR";
  totals["totalNetAmount"] = sums.net;
  totals["totalGrossAmount"] = sums.gross;
  totals["totalTaxAmount"] = vatFree ? 0.0 : num::round(sums.gross - sums.net);
  Json taxAmounts = Json::array();
  for (const InvoiceTaxLine& line : sums.taxes) {
    Json amount = Json::object();
    amount["taxRatePercentage"] = vatFree ? 0.0 : line.rate;
    amount["taxAmount"] = vatFree ? 0.0 : line.tax;
    amount["netAmount"] = line.net;
    taxAmounts.push_back(amount);
  }

  Json shipping = Json::object();
  if (deliveryDate) {
    shipping["shippingDate"] = lexofficeDateText(*deliveryDate);
    shipping["shippingType"] = "delivery";
  } else {
    shipping["shippingType"] = "none";
  }

  const auto& contact = lexContactId ? lexContactId : customer.lexContactId;
  Json j = Json::object();
  j["voucherDate"] = lexofficeDateText(date);
  j["address"] = Json{{"contactId", json::orNull(contact)}};
  j["lineItems"] = items;
  j["totalPrice"] = totals;
  j["taxAmounts"] = taxAmounts;
  j["taxConditions"] = Json{{"taxType", vatFree ? "vatfree" : (b2b ? "net" : "gross")}};
  j["shippingConditions"] = shipping;
  j["introduction"] = json::orNull(header);
  j["remark"] = freeText;
  return j;
}

InvoiceEntity InvoiceEntity::fromLexofficeJson(const Json& invoice) {
  json::requireObject(invoice);
  InvoiceEntity e;
  e.invoiceNumber = json::reqString(invoice, "voucherNumber");
  e.date = json::reqDate(invoice, "voucherDate");
  const Json& shipping = objectAt(invoice, "shippingConditions");
  e.deliveryDate = json::lenientDate(shipping, "shippingDate");
  e.customer = Customer::empty();

  const Json& totals = objectOrEmpty(invoice, "totalPrice");
  const bool net = objectOrEmpty(invoice, "taxConditions").value("taxType", Json()) == "net";
  auto items = invoice.find("lineItems");
  if (items == invoice.end() || !items->is_array())
    throw TypeError("Feld \"lineItems\": Liste erwartet");
  long long number = 0;
  for (const auto& item : *items) {
    json::requireObject(item);
    InvoicePosition p;
    p.number = ++number;
    p.name = json::optString(item, "name");
    p.description = json::optString(item, "description");
    const Json& unit = objectOrEmpty(item, "unitPrice");
    const auto price = json::optDouble(unit, net ? "netAmount" : "grossAmount");
    p.b2b = price;
    p.b2c = price;
    p.count = json::doubleOr(item, "quantity", 0.0);
    e.positions.push_back(p);
  }

  e.sumBrutto = json::doubleOr(totals, "totalGrossAmount", 0.0);
  e.sumNetto = json::doubleOr(totals, "totalNetAmount", 0.0);
  e.tax = 19;
  e.header = json::optString(invoice, "introduction");
  e.freeText = cleanUtf(json::stringOr(invoice, "remark", ""));
  e.b2b = false;
  e.status = json::optString(invoice, "voucherStatus");
  e.claimed = json::optDouble(invoice, "claimedGrossAmount");
  const auto absolute = json::optDouble(totals, "totalDiscountAbsolute");
  e.absolute = absolute && *absolute != 0;
  e.discount = *e.absolute ? *absolute : json::doubleOr(totals, "totalDiscountPercentage", 0.0);
  e.lexInvoiceId = json::optString(invoice, "id");
  e.taxID = "";
  e.lexContactId = json::optString(objectOrEmpty(invoice, "address"), "contactId");
  e.id = "";
  return e;
}

}  // namespace korvanto
