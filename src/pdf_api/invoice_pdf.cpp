/*
 * Prints one or more invoices into a single PDF, with a section and a page decoration for each. A
 * section is made of the head block with title and column header, one block per position, and the
 * closing sums and texts. Line amounts and totals come from the shared invoice calculation rather
 * than being worked out here, so the printout follows the same rounding. A cancelled invoice also
 * gets a stamp over its pages.
 */
#include <cmath>
#include <numbers>

#include "core/date_time.h"
#include "core/number_text.h"
#include "core/utils/placeholders.h"
#include "core/utils/pz.h"
#include "packages/customer_repository/models/salutation.h"
#include "packages/invoice_repository/utils/calculate_invoice_sum_and_taxes.h"
#include "pdf_api/document_parts.h"
#include "pdf_api/pdf_api.h"
#include "platform/pdf/document_files.h"

namespace korvanto {

using namespace pdf;
using namespace docs;

namespace {

// The limit applies to one section, hence to one invoice: a batch of three may run to 60 pages.
constexpr int kMaxPagesPerInvoice = 20;
constexpr double kPageWidth = 595.2756;
constexpr double kPageHeight = 841.8898;
// 595.2756 - 0.002 - 79 - 54 = 462.2736 pt. The 0.002 is the sum of the two 0.001 page margins
// given to addSection.
constexpr double kTextWidth = kPageWidth - 0.002 - kLeftInset - kRightInset;
constexpr double kAmountWidth = 70;  // wide enough for six-digit sums

NodePtr rule() {
  return box(nullptr, {.width = kTextWidth, .height = 1, .fill = Color::black()});
}

// The invoice's b2b flag picks the price. A missing one counts as 0, with no fallback to the other
// price.
double unitPrice(const Invoice& invoice, const InvoicePosition& p) {
  return (invoice.b2b ? p.b2b : p.b2c).value_or(0.0);
}

std::string fillInvoiceText(const std::string& text, const Invoice& invoice) {
  const Customer& c = invoice.customer;
  return fillPlaceholders(text, {{"{rechnungsnummer}", invoice.invoiceNumber},
                                 {"{anrede}", c.anrede.value_or("")},
                                 {"{vorname}", c.firstName},
                                 {"{nachname}", c.lastName}});
}

// The row is 110 + 120 = 230 pt wide. Beside the 220 pt address column that makes 450 of the 462
// pt text width, so widening either soon makes them collide.
NodePtr invoiceNumberRow(const std::string& label, const std::string& value) {
  return row({text(label, {.size = 10}, {.width = 110, .align = Align::End}),
              text(value, {.size = 10, .bold = true}, {.width = 120})});
}

// The widths 30, 80, 180, 50, 60 and 60 add up to 460 pt and must match positionBlock, which
// splits them into text and spacing: 75 + 5, 175 + 5 and 4 + 56. Change both together.
NodePtr columnHeader() {
  const TextStyle bold{.size = 10, .bold = true};
  return column({
      box(row({text("Pos.", bold, {.width = 30}), text("Nr.", bold, {.width = 80}),
               text("Bezeichnung", bold, {.width = 180}),
               text("Menge", bold, {.width = 50, .align = Align::End}),
               text("Einzel P.", bold, {.width = 60, .align = Align::End}),
               text("Gesamt P.", bold, {.width = 60, .align = Align::End})}),
          {.width = kTextWidth, .fill = Color::hex("#c9c9c9")}),
      gap(2),
      rule(),
  });
}

NodePtr headBlock(const Invoice& invoice, const Store& store) {
  const Customer& c = invoice.customer;
  NodePtr address = addressColumn(c, 220);

  std::vector<NodePtr> numbers{invoiceNumberRow("Rechnungsnummer:    ", invoice.invoiceNumber),
                               invoiceNumberRow("Kundennummer:    ", c.number)};
  if (!invoice.taxID.empty()) numbers.push_back(invoiceNumberRow("Steuer-ID:    ", invoice.taxID));
  // Converted to local time first, because the calendar day may differ: 23:30 UTC on 31 March is
  // already 1 April in Germany.
  numbers.push_back(invoiceNumberRow("Datum:    ", dateText(invoice.date.toLocal())));
  // The date of supply a German invoice must state, when the invoice has one.
  if (invoice.deliveryDate)
    numbers.push_back(
        invoiceNumberRow("Lieferdatum:    ", dateText(invoice.deliveryDate->toLocal())));

  // The address keeps clear of the number block, which stays flush right.
  constexpr double kAddressTop = 8 * 1.2 + 5;  // under the shop number line and its gap
  // The first two children determine kAddressTop: 8 * 1.2 + 5 = 14.6 pt. A change to this font
  // size or gap needs the same change there, or headWithTitle misjudges where a long address ends.
  NodePtr head = column({
      text("Werkstattnummer " + std::to_string(store.storeNumber), {.size = 8}),
      gap(5),
      row({column({address, gap(30)}), column(std::move(numbers))}, MainAlign::SpaceBetween),
      row({qrCode("iv-" + invoice.id, 50, QrLevel::H)}, MainAlign::End),
  });
  // The column header belongs to the title, so it is printed once per invoice and not repeated on
  // following pages.
  NodePtr title = column({
      text("Rechnung", {.size = 19, .bold = true}),
      gap(10),
      text(letterSalutation(c) + ",\nwir erlauben uns, Ihnen Folgendes zu berechnen:",
           {.size = 10}),
      gap(20),
      columnHeader(),
  });
  // The title starts 97 pt below the head's top unless a long address pushes it down. The head
  // already holds its own reference to the address node, so moving the address here takes nothing
  // from it.
  return headWithTitle(std::move(head), std::move(address), kAddressTop, std::move(title), 72 + 25);
}

// Name, description and serial numbers share one wrapping cell, each on a new line, so a position
// with many serials grows in height. The unit price is for display; the line total comes from
// invoiceLineAmount.
NodePtr positionBlock(const Invoice& invoice, const InvoicePosition& p) {
  const TextStyle normal{.size = 10};
  std::string description = p.name.value_or("");
  if (present(p.description)) description += "\n" + *p.description;
  for (const std::string& serial : p.partId) description += "\n" + serial;
  const double unit = unitPrice(invoice, p);
  // Quantity and unit price with every decimal they have, so that the one times the other
  // is the line's amount for anyone checking; a long figure is set smaller, never cut.
  return column({
      gap(3),
      row({text(std::to_string(p.number), normal, {.width = 30}),
           text(p.partNumber.value_or(""), normal, {.width = 75}), hgap(5),
           text(description, normal, {.width = 175}), hgap(5),
           text(num::quantity(p.count), normal, {.width = 50, .align = Align::End, .minSize = 6}),
           // Clear of the quantity however small a long price is set.
           box(text(num::moneyAllDecimals(unit), normal,
                    {.width = 56, .align = Align::End, .minSize = 5}),
               {.padding = {4, 0, 0, 0}}),
           text(num::money(invoiceLineAmount(invoice.b2b, p)), normal,
                {.width = 60, .align = Align::End})}),
      gap(4),
      rule(),
  });
}

// Label and amount are pushed to the right together, and the fixed amount width keeps the figures
// of successive rows flush. The flag makes the label bold, not the amount.
NodePtr amountRow(const std::string& label, const std::string& amount, bool boldLabel = false) {
  return row({text(label, {.size = 10, .bold = boldLabel}),
              text(amount, {.size = 10}, {.width = kAmountWidth, .align = Align::End})},
             MainAlign::End);
}

// Items of their own, so sums and texts may flow onto the next page. The figures follow
// the invoice's rounding rule, so net and tax lines add up to the printed total.
std::vector<NodePtr> closingBlock(const Invoice& invoice, const Store& store) {
  const InvoiceTotals totals = storedInvoiceTotals(invoice);
  std::vector<NodePtr> parts{gap(5), amountRow("Nettobetrag: ", num::money(totals.net))};
  // One row per tax line. The caption is told whether there are at least two, so it can differ
  // between an invoice with one tax line and one with several.
  for (const InvoiceTaxLine& line : totals.taxes)
    parts.push_back(
        amountRow(invoiceTaxCaption(line, totals.taxes.size() >= 2) + ":", num::money(line.tax)));
  parts.push_back(gap(5));
  parts.push_back(rule());
  parts.push_back(gap(5));
  parts.push_back(amountRow("Summe: ", num::money(totals.gross), true));
  parts.push_back(gap(15));
  // The invoice's own text is printed as it stands; placeholders are filled in the shop's text
  // below only.
  parts.push_back(text(invoice.freeText, {.size = 10}));
  parts.push_back(gap(15));
  parts.push_back(text(fillInvoiceText(store.invoiceText.value_or(""), invoice), {.size = 10}));
  return parts;
}

// Centred on the page, 60 pt above its middle, rising to the right: a red frame and red
// letters in half-transparent ink, so every text under the stamp stays readable.
NodePtr cancellationStamp(const DateTime& storno) {
  // A twelfth of pi is 15 degrees.
  constexpr double angle = std::numbers::pi / 12;
  const Color ink = Color::hex("#d50000");
  NodePtr stamp = box(column({text("Storniert", {.size = 24, .bold = true, .color = ink}),
                              text(dateText(storno), {.size = 12, .color = ink})},
                             Align::Center),
                      {.padding = {60, 8, 60, 8}, .border = ink, .borderWidth = 3});
  // Centring in a box 120 pt shorter than the page raises the stamp by half of that, 60 pt. This
  // holds as long as the box starts at the page's top edge.
  return box(transformed(std::move(stamp), angle, 0.45), {.width = kPageWidth,
                                                          .height = kPageHeight - 120,
                                                          .alignX = Align::Center,
                                                          .alignY = Align::Center});
}

}  // namespace

// A single invoice is named by its number, otherwise the name carries today's date, so two batches
// made on the same day get the same name.
std::string PDFApi::invoiceFileName(const std::vector<Invoice>& invoices) {
  if (invoices.size() == 1) return "Rechnung_" + invoices.front().invoiceNumber + ".pdf";
  const DateTime today = DateTime::now();
  return "Rechnungen_" + pZ(today.day()) + "_" + pZ(today.month()) + "_" +
         std::to_string(today.year()) + ".pdf";
}

std::string PDFApi::generateInvoicePdf(const std::vector<Invoice>& invoices, const Store& store,
                                       bool withLetterPaper,
                                       const std::optional<std::string>& letterPaper) {
  if (invoices.empty()) throw pdf::PdfError("Es wurde keine Rechnung zum Drucken übergeben.");
  PdfDocument doc;
  for (const Invoice& invoice : invoices) {
    PageDecoration decoration =
        letterDecoration(withLetterPaper, letterPaper, BackgroundPlacement::Centered, store,
                         /*withTaxNumber=*/true);
    if (invoice.storno) {
      const DateTime storno = *invoice.storno;
      // The capture takes the earlier foreground before the assignment replaces it; otherwise a
      // shop head drawn there would be lost. The date is captured by value, so the function does
      // not depend on the loop's invoice.
      decoration.foreground = [storno, head = decoration.foreground] {
        NodePtr stamp = cancellationStamp(storno);
        // Both an unset foreground and one that returns nullptr leave the stamp alone on the
        // layer.
        NodePtr shop = head ? head() : nullptr;
        return shop ? stack({{0, 0, shop}, {0, 0, stamp}}) : stamp;
      };
    }
    // Each item is inset in a box, which keeps it whole on one page.
    std::vector<NodePtr> items{headBlock(invoice, store)};
    for (const InvoicePosition& p : invoice.positions)
      items.push_back(inset(positionBlock(invoice, p)));
    for (NodePtr& part : closingBlock(invoice, store)) items.push_back(inset(std::move(part)));
    try {
      doc.addSection(PageFormat::a4({0.001, 170, 0.001, 60}), items, kMaxPagesPerInvoice,
                     decoration);
    } catch (const pdf::PdfError& e) {
      // The invoice number goes in front of the message so that the failing one can be found in a
      // batch. The exception ends the whole run before saveDocument, so no partial batch is saved.
      throw pdf::PdfError("Rechnung " + invoice.invoiceNumber + ": " + e.what());
    }
  }
  return saveDocument(invoiceFileName(invoices), doc);
}

}  // namespace korvanto
