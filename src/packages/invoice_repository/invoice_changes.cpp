// Creating invoices, payments, closing and cancelling, the sales of the year, and
// the invoices of the accounting service.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/cache.h"
#include "core/logger.h"
#include "core/store_context.h"
#include "packages/invoice_repository/appwrite_invoice_repository.h"
#include "packages/partner_repository/lex_invoice_handler.h"
#include "platform/http/http_client.h"

namespace korvanto {

namespace Query = backend::Query;

namespace invoice_changes {

// Counts beyond this are typing mistakes, not quantities.
constexpr double kLargestCount = 1e9;

void checkAmounts(const Invoice& invoice) {
  if (!std::isfinite(invoice.sumBrutto) || !std::isfinite(invoice.sumNetto))
    throw std::runtime_error("Die Summe der Rechnung ist ungültig");
  for (const auto& p : invoice.positions) {
    const std::string line = "Die Position " + std::to_string(p.number);
    if (!std::isfinite(p.count) || std::fabs(p.count) > kLargestCount)
      throw std::runtime_error(line + " hat eine ungültige Menge");
    if ((p.b2b && !std::isfinite(*p.b2b)) || (p.b2c && !std::isfinite(*p.b2c)))
      throw std::runtime_error(line + " hat einen ungültigen Preis");
  }
}

std::string pieceText(const std::string& code) {
  return "Das Teil mit der ID \"" + code + "\"";
}

}  // namespace invoice_changes

PartnerConnection AppwriteInvoiceRepository::renewedConnection() {
  std::optional<PartnerConnection> current = connection();
  if (!current) throw std::runtime_error("Es besteht keine Verbindung zu Lexware Office");
  PartnerConnection renewed = partners_.refreshToken(current->configuration, *current);
  std::lock_guard lock(mutex_);
  connection_ = renewed;
  return renewed;
}

void AppwriteInvoiceRepository::checkPieces(const Invoice& invoice) {
  std::vector<std::string> seen;
  for (const auto& position : invoice.positions) {
    for (const auto& code : position.partId) {
      const auto mapping = parts_.mapIndividualPartsToPartsById({code});
      if (mapping.units.empty())
        throw std::runtime_error(invoice_changes::pieceText(code) + " wurde nicht gefunden");
      const auto& [unit, product] = mapping.units.front();
      if (std::find(seen.begin(), seen.end(), unit.id) != seen.end())
        throw std::runtime_error(invoice_changes::pieceText(code) +
                                 " ist mehrfach in der Rechnung aufgeführt");
      if (unit.used && !product.service)
        throw std::runtime_error(invoice_changes::pieceText(code) + " ist bereits ausgebucht");
      seen.push_back(unit.id);
    }
  }
}

void AppwriteInvoiceRepository::bookStock(const Invoice& stored) {
  for (const auto& position : stored.positions) {
    if (!position.partId.empty()) {
      parts_.useParts(
          position.partId,
          {.jobTarget = false, .targetId = stored.id, .targetNumber = stored.invoiceNumber});
    } else if (position.product && !position.product->useSerial) {
      parts_.useMultipleNonSerializedParts(position.product->id,
                                           static_cast<long long>(position.count), stored.id,
                                           stored.invoiceNumber);
    }
  }
}

Invoice AppwriteInvoiceRepository::createInvoice(const Invoice& input, bool draft, bool vatFree) {
  invoice_changes::checkAmounts(input);
  checkPieces(input);

  Invoice invoice = input;
  if (connection()) {
    const PartnerConnection renewed = renewedConnection();
    invoice = LexInvoiceHandler::createInvoice(renewed, input, draft, vatFree);
  } else {
    // Taken for good: a create that fails later leaves a gap, and two programs
    // creating at once never share a number.
    invoice = input.copyWith({.invoiceNumber = std::to_string(takeInvoiceNumber())});
  }

  Json data = invoice.toEntity().toJson();
  data["customerSummary"] = invoice.customer.toString();  // what the search looks at
  Invoice stored = Invoice::fromEntity(InvoiceEntity::fromJson(
      databases_.createDocument(StoreContext::databaseId(), ids::invoices, "unique()", data)));

  // The lines as given still know their products; the stored ones do not.
  Invoice booking = invoice;
  booking.id = stored.id;
  booking.invoiceNumber = stored.invoiceNumber;
  bookStock(booking);

  statistics_.incrementStatisticsValue(StatisticsCategory::openInvoices);
  statistics_.incrementDoubleStatisticsValue(StatisticsCategory::openSum, stored.sumBrutto);
  return stored;
}

AppwriteInvoiceRepository::OpenState AppwriteInvoiceRepository::readOpenState(
    const Invoice& invoice) {
  OpenState state;
  state.storno = getInvoiceStorno(invoice.id);
  state.closed = !getInvoiceOpen(invoice.id);
  if (state.storno || state.closed) return state;
  double paid = 0;
  if (isShopInvoice(invoice)) {
    for (const auto& p : getInvoicePayments(invoice.id)) paid += p.sum;
  } else {
    if (invoice.status == "paid" || invoice.status == "voided") return state;
    paid = invoice.claimed.value_or(0.0);
  }
  state.rest = std::max(0.0, invoice.sumBrutto - paid);
  return state;
}

void AppwriteInvoiceRepository::writeClosed(const std::string& invoiceId,
                                            const std::optional<DateTime>& storno) {
  databases_.createDocument(StoreContext::databaseId(), ids::invoiceStates, "unique()",
                            invoiceClosedRecordJson(invoiceId));
  cache().set(invoiceId, InvoiceStatusEntry{storno, false});
  statistics_.decrementStatisticsValue(StatisticsCategory::openInvoices);
}

InvoicePayment AppwriteInvoiceRepository::addInvoicePayment(const InvoicePayment& payment,
                                                            bool close) {
  if (!std::isfinite(payment.sum) || payment.sum < 0)
    throw std::runtime_error("Der gezahlte Betrag ist ungültig");
  const Invoice invoice = readStoredInvoice(payment.invoiceID);
  const OpenState state = readOpenState(invoice);

  auto stored = InvoicePayment::fromJson(databases_.createDocument(
      StoreContext::databaseId(), ids::invoicePayments, "unique()", payment.toJson()));

  const bool closing = close && !state.closed && !state.storno;
  if (closing) writeClosed(invoice.id, std::nullopt);
  // A payment takes at most what is still owed off the open sum; closing takes all of it.
  const double settled = closing ? state.rest : std::min(payment.sum, state.rest);
  if (settled > 0) statistics_.decrementDoubleStatisticsValue(StatisticsCategory::openSum, settled);

  // The statistics document is this year's: a payment dated in another year is no
  // sale of this one.
  const DateTime day = payment.date.toLocal();
  if (payment.sum > 0 && day.year() == DateTime::now().year())
    statistics_.incrementDoubleStatisticsValue(StatisticsCategory::sales, payment.sum,
                                               day.month() - 1);
  return stored;
}

void AppwriteInvoiceRepository::closeInvoice(const std::string& invoiceId) {
  const Invoice invoice = readStoredInvoice(invoiceId);
  const OpenState state = readOpenState(invoice);
  if (state.closed || state.storno) {
    cache().set(invoiceId, InvoiceStatusEntry{state.storno, false});
    return;
  }
  writeClosed(invoiceId, std::nullopt);
  if (state.rest > 0)
    statistics_.decrementDoubleStatisticsValue(StatisticsCategory::openSum, state.rest);
}

DateTime AppwriteInvoiceRepository::stornoInvoice(const Invoice& given) {
  const Invoice invoice = readStoredInvoice(given.id);
  const OpenState state = readOpenState(invoice);
  if (state.storno) throw std::runtime_error("Die Rechnung wurde bereits storniert");

  const Json record =
      databases_.createDocument(StoreContext::databaseId(), ids::invoiceCancellations, "unique()",
                                stornoRecordJson(invoice.id));
  const DateTime when =
      DateTime::tryParse(record.value("$createdAt", std::string())).value_or(DateTime::now());

  if (state.rest > 0)
    statistics_.decrementDoubleStatisticsValue(StatisticsCategory::openSum, state.rest);
  if (!state.closed)
    writeClosed(invoice.id, when);
  else
    cache().set(invoice.id, InvoiceStatusEntry{when, false});
  return when;
}

std::vector<double> AppwriteInvoiceRepository::calculateSalesPerMonth() {
  const int year = DateTime::now().year();
  std::vector<double> months(12, 0.0);
  for (const auto& d : frame::listAllDocuments(
           databases_, StoreContext::databaseId(), ids::invoicePayments,
           {Query::between("date", DateTime::local(year, 1, 1).toIso8601String(),
                           DateTime::local(year + 1, 1, 1).toIso8601String())},
           frame::StopRule::untilTotal)) {
    const auto payment = InvoicePayment::fromJson(d);
    const DateTime day = payment.date.toLocal();
    if (day.year() == year) months[static_cast<std::size_t>(day.month() - 1)] += payment.sum;
  }
  return months;
}

std::optional<std::string> AppwriteInvoiceRepository::getLexofficeInvoicePdf(
    const std::string& lexInvoiceId) {
  return LexInvoiceHandler::downloadPdf(renewedConnection(), lexInvoiceId);
}

void AppwriteInvoiceRepository::openInvoiceInLexoffice(const std::string& lexInvoiceId) {
  try {
    const auto current = connection();
    if (!current) throw std::runtime_error("Es besteht keine Verbindung zu Lexware Office");
    if (!openUrl_) throw std::runtime_error("Kein Browser zum Öffnen eingerichtet");
    openUrl_(http::serviceOrigin(current->configuration.appHost) + "/permalink/invoices/view/" +
             http::percentEncode(lexInvoiceId));
  } catch (const std::exception& e) {
    logger().e("error opening the invoice in lexoffice ", e);
  }
}

std::vector<Invoice> AppwriteInvoiceRepository::listLexofficeInvoiceDetails(
    const std::vector<std::string>& lexInvoiceIds) {
  const PartnerConnection renewed = renewedConnection();
  std::vector<Invoice> out;
  for (const auto& id : lexInvoiceIds) {
    out.push_back(LexInvoiceHandler::getInvoice(renewed, id));
    http::pause(std::chrono::seconds(1));  // the service allows about one request a second
  }
  return out;
}

std::vector<InvoiceOverview> AppwriteInvoiceRepository::listLexofficeInvoiceOverviews() {
  const PartnerConnection renewed = renewedConnection();
  std::vector<InvoiceOverview> out;
  for (const char* status : {"open", "paid", "voided"}) {
    auto part = LexInvoiceHandler::listInvoiceOverviews(renewed, status);
    out.insert(out.end(), part.begin(), part.end());
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const auto& a, const auto& b) { return a.voucherNumber > b.voucherNumber; });
  return out;
}

}  // namespace korvanto
