// Creating invoices, payments, closing and cancelling, the sales of the year, and
// the invoices of the accounting service.
#include <algorithm>
#include <chrono>
#include <utility>
#include <cmath>

#include "core/cache.h"
#include "core/logger.h"
#include "core/store_context.h"
#include "packages/invoice_repository/appwrite_invoice_repository.h"
#include "packages/invoice_repository/utils/calculate_invoice_sum_and_taxes.h"
#include "packages/partner_repository/lex_invoice_handler.h"
#include "packages/repository_frame/drawn_numbers.h"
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
  return "Das Teil mit der ID „" + code + "“";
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

std::vector<std::vector<std::string>> AppwriteInvoiceRepository::checkPieces(
    const Invoice& invoice) {
  std::vector<std::vector<std::string>> resolved;
  std::vector<std::string> seen;
  // Units wanted per non-serial product, over all lines.
  std::vector<std::pair<Part, long long>> wanted;
  for (const auto& position : invoice.positions) {
    std::vector<std::string> units;
    for (const auto& code : position.partId) {
      IndividualPart unit;
      bool service = false;
      if (position.product && !position.product->id.empty()) {
        // Short codes are only unique within a product.
        const auto found = parts_.findProductUnit(position.product->id, code);
        if (!found)
          throw std::runtime_error(invoice_changes::pieceText(code) + " des Produkts „" +
                                   position.product->name + "“ wurde nicht gefunden");
        unit = *found;
        service = position.product->service;
      } else {
        const auto mapping = parts_.mapIndividualPartsToPartsById({code});
        if (mapping.units.empty())
          throw std::runtime_error(invoice_changes::pieceText(code) + " wurde nicht gefunden");
        unit = mapping.units.front().first;
        service = mapping.units.front().second.service;
      }
      if (std::find(seen.begin(), seen.end(), unit.id) != seen.end())
        throw std::runtime_error(invoice_changes::pieceText(code) +
                                 " ist mehrfach in der Rechnung aufgeführt");
      if (unit.used && !service)
        throw std::runtime_error(invoice_changes::pieceText(code) + " ist bereits ausgebucht");
      seen.push_back(unit.id);
      units.push_back(unit.id);
    }
    if (position.partId.empty() && position.product && !position.product->useSerial &&
        !position.product->service && !position.product->id.empty()) {
      const long long count = static_cast<long long>(position.count);
      auto entry = std::find_if(wanted.begin(), wanted.end(), [&](const auto& w) {
        return w.first.id == position.product->id;
      });
      if (entry == wanted.end())
        wanted.emplace_back(*position.product, count);
      else
        entry->second += count;
    }
    resolved.push_back(std::move(units));
  }
  for (const auto& [product, count] : wanted) {
    if (count <= 0) continue;
    const long long free = parts_.listIndividualParts(product.id, {.count = 1, .used = false}).total;
    if (free < count)
      throw std::runtime_error("Vom Produkt „" + product.name + "“ sind nur " +
                               std::to_string(free) + " Stück auf Lager, die Rechnung braucht " +
                               std::to_string(count));
  }
  return resolved;
}

std::vector<std::string> AppwriteInvoiceRepository::bookStock(const Invoice& stored,
                                                              InvoiceCreateProgress& progress) {
  std::vector<std::string> shortfalls;
  const PartBooking booking{
      .jobTarget = false, .targetId = stored.id, .targetNumber = stored.invoiceNumber};
  progress.booked.resize(stored.positions.size(), 0);
  for (std::size_t i = 0; i < stored.positions.size(); ++i) {
    const auto& position = stored.positions[i];
    const bool service = position.product && position.product->service;
    long long needed = 0;
    if (!position.partId.empty()) {
      // Booking a unit again to the same invoice changes nothing: all are sent.
      const auto& units = i < progress.units.size() ? progress.units[i] : position.partId;
      needed = static_cast<long long>(units.size());
      if (progress.booked[i] < needed)
        progress.booked[i] = static_cast<long long>(parts_.useParts(units, booking).size());
    } else if (position.product && !position.product->useSerial) {
      needed = static_cast<long long>(position.count);
      const long long missing = needed - progress.booked[i];
      if (missing > 0)
        progress.booked[i] += static_cast<long long>(
            parts_
                .useMultipleNonSerializedParts(position.product->id, missing, stored.id,
                                               stored.invoiceNumber)
                .size());
    }
    if (!service && progress.booked[i] < needed)
      shortfalls.push_back(
          std::to_string(needed - progress.booked[i]) + " × „" +
          (position.product ? position.product->name : position.name.value_or("")) + "“");
  }
  return shortfalls;
}

Invoice AppwriteInvoiceRepository::createInvoice(const Invoice& input, bool draft, bool vatFree,
                                                 const InvoiceCreateProgress& resume) {
  InvoiceCreateProgress progress = resume;
  std::optional<long long> drawnHere;  // a number of the shop's counter drawn by this call
  if (!progress.numbered) {
    invoice_changes::checkAmounts(input);
    progress.units = checkPieces(input);
    if (connection()) {
      const PartnerConnection renewed = renewedConnection();
      progress.numbered = LexInvoiceHandler::createInvoice(renewed, input, draft, vatFree);
    } else {
      // Taken before the write, so two programs creating at once never share a number.
      // A create that fails later leaves a gap, unless the store refused the document.
      drawnHere = takeInvoiceNumber();
      progress.numbered = input.copyWith({.invoiceNumber = std::to_string(*drawnHere)});
    }
  }
  const Invoice& invoice = *progress.numbered;
  const std::string number = invoice.invoiceNumber;

  if (!progress.stored) {
    try {
      progress.stored = Invoice::fromEntity(InvoiceEntity::fromJson(databases_.createDocument(
          StoreContext::databaseId(), ids::invoices, "unique()", invoice.toEntity().toJson())));
    } catch (const std::exception& e) {
      // The store refused this very document: saving it again would be refused again. The
      // number goes back if nobody drew a later one, and the next save starts afresh from
      // what was entered.
      if (drawnHere && frame::refusedWrite(e)) {
        const bool givenBack = frame::giveBackNumbers(databases_, StoreContext::storeId(),
                                                      "invoiceNumber", *drawnHere);
        logger().e("Rechnung " + number + " nicht gespeichert" +
                       (givenBack ? ", Nummer freigegeben: " : ", Nummer bleibt unbenutzt: "),
                   e);
        throw std::runtime_error(std::string("Die Rechnung wurde nicht gespeichert (") + e.what() +
                                 ")");
      }
      throw InvoiceCreateError("Die Rechnung " + number +
                                   " ist nummeriert, wurde aber nicht gespeichert (" + e.what() +
                                   ")",
                               std::move(progress));
    }
  }
  const Invoice stored = *progress.stored;

  // The lines as given still know their products; the stored ones do not.
  Invoice booking = invoice;
  booking.id = stored.id;
  booking.invoiceNumber = stored.invoiceNumber;
  std::vector<std::string> shortfalls;
  try {
    shortfalls = bookStock(booking, progress);
  } catch (const std::exception& e) {
    throw InvoiceCreateError("Die Rechnung " + number +
                                 " wurde gespeichert, aber die Teile wurden nicht ausgebucht (" +
                                 e.what() + ")",
                             std::move(progress));
  }

  if (!progress.counted) {
    try {
      statistics_.incrementStatisticsValue(StatisticsCategory::openInvoices);
      statistics_.incrementDoubleStatisticsValue(StatisticsCategory::openSum,
                                                 storedInvoiceTotal(stored));
      progress.counted = true;
    } catch (const std::exception& e) {
      throw InvoiceCreateError("Die Rechnung " + number +
                                   " wurde gespeichert, aber die Statistik wurde nicht "
                                   "aktualisiert (" +
                                   e.what() + ")",
                               std::move(progress));
    }
  }
  if (!shortfalls.empty()) {
    // Taken meanwhile by someone else: everything is done that can be.
    std::string list;
    for (const auto& s : shortfalls) list += (list.empty() ? "" : ", ") + s;
    logger().e("Teile der Rechnung " + number + " nicht ausgebucht: " + list);
    throw InvoiceCreateError("Die Rechnung " + number +
                                 " wurde gespeichert, aber nicht alle Teile wurden ausgebucht: " +
                                 list,
                             std::move(progress));
  }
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
  state.rest = std::max(0.0, invoiceRest(invoice, paid));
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
  std::vector<Invoice> out;
  for (const auto& id : lexInvoiceIds) {
    // A long run outlives one access token: each request asks for one good for at least
    // five more minutes (no call while the current one is).
    out.push_back(LexInvoiceHandler::getInvoice(renewedConnection(), id));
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
