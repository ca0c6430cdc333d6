#include <cmath>

#include "core/config.h"
#include "core/utils/address_line.h"
#include "core/utils/device_name.h"
#include "core/utils/pz.h"
#include "pdf_api/document_parts.h"
#include "pdf_api/pdf_api.h"
#include "platform/pdf/document_files.h"
#include "platform/pdf/pdf_document.h"
#include "platform/pdf/printer.h"

namespace korvanto {

using namespace pdf;

namespace {

constexpr double kStickerWidth = 144;
constexpr double kStickerHeight = 72;

const std::string& orElse(const std::string& value, const std::string& fallback) {
  return value.empty() ? fallback : value;
}

NodePtr line(const std::string& s, TextStyle style, double width, Align align = Align::Start,
             int maxLines = 1) {
  return text(s, style, {.width = width, .maxLines = maxLines, .align = align});
}

// The whole label with its content inset; children placed at their offsets.
NodePtr labelPage(double inset, std::vector<Positioned> children) {
  return box(stack(std::move(children)), {.padding = Insets::all(inset), .clip = true});
}

// Job number and name lines or firm, right-aligned.
NodePtr jobNumberColumn(const Job& job, const Customer& customer, double width) {
  const bool firm = docs::present(customer.firm);
  const TextStyle small{.size = 8};
  std::vector<NodePtr> lines{line(job.number, {.size = 17.5, .bold = true}, width, Align::End),
                             gap(firm ? 8 : 1.3)};
  if (firm) {
    lines.push_back(line(*customer.firm, small, width, Align::End));
  } else {
    if (!customer.firstName.empty())
      lines.push_back(line(customer.firstName, small, width, Align::End));
    if (!customer.lastName.empty())
      lines.push_back(line(customer.lastName, small, width, Align::End));
  }
  return column(std::move(lines), Align::End, width);
}

// The storage place under a part's code is only 25 pt wide: longer names wrap at their
// blanks onto up to three lines, set smaller until every word fits whole.
NodePtr storageUnderCode(const std::string& storage) {
  return text(
      storage, {.size = 8},
      {.width = 25, .maxLines = 3, .align = Align::Center, .minSize = 4, .wholeWords = true});
}

// Where the number column ends on every label: the storage compartment's line.
constexpr double kStorageTop = 43;

// The bottom line: model and IMEI on the left, the storage compartment at the right end.
// The IMEI is never cut: room for it at 4 pt is kept free of the compartment, and it is
// set smaller, at worst on a second line, rather than lose a digit. A compartment too
// long for the rest is set smaller as well; a long model is cut where it begins.
NodePtr deviceAndStorageRow(const Job& job, double width, double size) {
  constexpr double kImeiMinSize = 4;
  const TextStyle small{.size = size};
  NodePtr device = column({text(job.modell, small, {.maxLines = 1}),
                           text(job.imei, small, {.maxLines = 2, .minSize = kImeiMinSize})});
  // Helvetica's widest common characters (capitals, digits) stay below 0.75 em; bold
  // compartment names run about 0.65 em a letter.
  const double imeiRoom = 0.75 * kImeiMinSize * static_cast<double>(job.imei.size());
  const double storageWidth = std::min(0.65 * 15 * static_cast<double>(job.storage.size()),
                                       std::max(20.0, width - 4 - imeiRoom));
  NodePtr storage = text(job.storage, {.size = 15, .bold = true},
                         {.width = storageWidth, .maxLines = 2, .align = Align::End, .minSize = 5});
  return box(row({expanded(device), hgap(4), storage}, MainAlign::Start, Align::Center),
             {.width = width});
}

NodePtr jobCode(const Job& job, double size) {
  return qrCode("jb-" + job.id, size, QrLevel::L);
}

NodePtr standardJobLabel(const Job& job, const Customer& customer) {
  constexpr double inner = kStickerWidth - 10;
  return labelPage(5, {
                          {0, 0,
                           column({text(dateText(job.createdAt), {.size = 8, .bold = true}), gap(3),
                                   jobCode(job, 30)})},
                          {35, 0, jobNumberColumn(job, customer, inner - 35)},
                          {0, kStorageTop, deviceAndStorageRow(job, inner, 7)},
                      });
}

NodePtr contactJobLabel(const Job& job, const Customer& customer) {
  constexpr double inner = kStickerWidth - 10;
  const std::string phone = docs::present(customer.mobile)      ? *customer.mobile
                            : docs::present(customer.telephone) ? *customer.telephone
                                                                : "Keine Telefonnummer";
  const std::string email =
      docs::present(customer.email) ? *customer.email : "Keine E-Mail-Adresse";
  return labelPage(
      5, {
             {0, 0,
              column({text(dateText(job.createdAt), {.size = 8, .bold = true}),
                      text(phone, {.size = 7}, {.maxLines = 1}),
                      text(email, {.size = 7}, {.maxLines = 1}), gap(5), jobCode(job, 30)})},
             {inner - 100, 0, jobNumberColumn(job, customer, 100)},
             // Right of the QR code, which reaches the bottom on this variant.
             {34, kStorageTop, deviceAndStorageRow(job, inner - 34, 5)},
         });
}

NodePtr pickupSlip(const Job& job, const std::optional<Branch>& branch, const Store& store) {
  constexpr double inner = kStickerWidth - 4;
  const TextStyle label{.size = 8};
  std::vector<NodePtr> address;
  if (branch) address.push_back(text("Filiale: " + std::to_string(branch->number), {.size = 6}));
  // Each part from the branch when it has one, else from the shop.
  const std::string none;
  const std::string street = orElse(branch ? branch->street : none, store.street);
  const std::string plz = orElse(branch ? branch->plz : none, store.plz);
  const std::string city = orElse(branch ? branch->city : none, store.city);
  address.push_back(text(addressLine(street, plz, city), {.size = 6}, {.maxLines = 1}));

  NodePtr body = column(
      {
          text("Reparatur-Abholschein", {.size = 12, .bold = true}),
          gap(6),
          row({column({gap(2.7), text("Auftrag:", label), gap(2.7), text("Datum:", label)}),
               hgap(3),
               column({text(job.number, {.size = 12, .bold = true}, {.maxLines = 1}),
                       text(dateText(job.createdAt), {.size = 8, .bold = true})})}),
          gap(1),
          text("Werkstatt: " + std::to_string(store.storeNumber), {.size = 7}),
          box(column(std::move(address)), {.width = inner, .padding = {3, 0, 0, 0}}),
      },
      Align::Center, inner);
  std::vector<Positioned> parts{{0, 0, body}};
  constexpr double codeTop = (kStickerHeight - 4 - 25) / 2;
  parts.push_back({3, codeTop, jobCode(job, 25)});
  // The status page's address, so the customer can follow the repair with a phone;
  // left out while the installation has none set.
  if (const auto tracking = config::value("STATUS_PAGE_URL"); tracking && !tracking->empty())
    parts.push_back({inner - 3 - 25, codeTop, qrCode(*tracking, 25, QrLevel::L)});
  return labelPage(2, std::move(parts));
}

}  // namespace

std::string PDFApi::buildJobLabelPdf(const Job& job, const Customer& customer,
                                     const std::optional<Branch>& branch, const Store& store,
                                     bool withPickupSlip) {
  PdfDocument doc;
  const PageFormat format = PageFormat::label(kStickerWidth, kStickerHeight);
  for (int i = 0; i < (withPickupSlip ? 3 : 1); ++i)
    doc.addPage(format, store.etikettStyle == 1 ? contactJobLabel(job, customer)
                                                : standardJobLabel(job, customer));
  if (withPickupSlip) doc.addPage(format, pickupSlip(job, branch, store));
  return doc.bytes();
}

void PDFApi::generateJobLabelPdf(const Job& job, const Customer& customer,
                                 const std::optional<Branch>& branch, const Store& store,
                                 bool withPickupSlip, Printer& printer) {
  // Cancelling the dialog is no failure; what was printed is not needed. The name is the
  // job's own, so printing to a file never takes another job's labels' place.
  printer.print(buildJobLabelPdf(job, customer, branch, store, withPickupSlip),
                "Etiketten_" + job.number);
}

std::string PDFApi::generatePartLabelPdf(const std::vector<PartLabelWrapper>& labels) {
  if (labels.empty()) throw PdfError("Es wurde kein Teil für die Etiketten übergeben.");
  PdfDocument doc;
  for (const PartLabelWrapper& label : labels) {
    const IndividualPart& unit = label.individualPart;
    std::string devices;
    if (!label.devices.empty()) {
      devices = makerAndModel(label.devices.front().manufacturer, label.devices.front().modell);
      if (label.devices.size() >= 2) devices += ", ...";
    }
    const TextStyle note{.size = 7, .italic = true};
    std::vector<NodePtr> lines{
        // A part number is set smaller before it breaks, and then breaks at a hyphen.
        text(label.part.partNumber, {.size = 10, .bold = true},
             {.width = 95, .maxLines = 2, .minSize = 7, .wholeWords = true}),
        line(label.part.name, {.size = 7}, 95, Align::Start, 2), line(devices, note, 95),
        line(unit.supplier + " - " + unit.deliveryNoteNumber, note, 95)};
    // A unit booked in without a delivery date has none to print.
    if (unit.deliveredOn)
      lines.push_back(line("Geliefert: " + dateText(*unit.deliveredOn), note, 95));
    lines.push_back(line("ID: " + unit.shortCode, note, 95));
    NodePtr content = row(
        {
            hgap(5),
            column({qrCode(unit.shortCode, 25, QrLevel::L), gap(2),
                    storageUnderCode(label.part.storage)},
                   Align::Center),
            hgap(10),
            column(std::move(lines), Align::Start, 95),
        },
        MainAlign::Start, Align::Center);
    doc.addPage(PageFormat::label(kStickerWidth, kStickerHeight),
                box(content, {.width = kStickerWidth,
                              .height = kStickerHeight,
                              .padding = Insets::all(2),
                              .alignY = Align::Center,
                              .clip = true}));
  }
  return saveDocument("Teileetiketten_" + labels.front().individualPart.shortCode + ".pdf", doc);
}

std::string PDFApi::generateMaintenanceLabel(const Maintenance& maintenance,
                                             const Customer& customer, const Device& device,
                                             double width, double height) {
  if (!(width > 10 && height > 10 && std::isfinite(width) && std::isfinite(height)))
    throw PdfError("Die Größe des Etiketts ist ungültig.");
  const double inner = width - 10;
  const TextStyle caption{.size = 5};
  const TextStyle date{.size = 8, .bold = true};
  NodePtr page = labelPage(
      5, {
             {0, 0,
              column({text("Letzte Wartung:", caption),
                      text(dateText(maintenance.lastMaintenance), date),
                      text("Nächste Wartung:", caption),
                      text(dateText(maintenance.nextMaintenance), date), gap(5),
                      qrCode("wt-" + maintenance.id, 25, QrLevel::L)})},
             {40, 0,
              column({line(customer.number, {.size = 15, .bold = true}, inner - 40, Align::End),
                      line("Kunden\nNummer", {.size = 8}, inner - 40, Align::End, 2)},
                     Align::End, inner - 40)},
             {0, 45,
              column({line(device.manufacturer, {.size = 6}, inner, Align::Center),
                      line(device.modell, {.size = 7}, inner, Align::Center)})},
         });
  PdfDocument doc;
  doc.addPage(PageFormat::label(width, height), page);
  return saveDocument("Wartung_" + customer.number + ".pdf", doc);
}

}  // namespace korvanto
