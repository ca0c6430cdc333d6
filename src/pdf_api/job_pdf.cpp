#include "core/number_text.h"
#include "core/utils/tracking_address.h"
#include "packages/device_repository/utils/calculate_job_sum.h"
#include "packages/store_repository/utils/process_notices.h"
#include "pdf_api/document_parts.h"
#include "pdf_api/pdf_api.h"
#include "platform/pdf/document_files.h"

namespace korvanto {

using namespace pdf;
using namespace docs;

namespace {

NodePtr priceBox(double amount) {
  return box(text(euroText(amount), {.size = 10, .color = Color::white()}),
             {.padding = Insets::all(5), .fill = Color::hex("#4caf50"), .radius = 3});
}

NodePtr deviceBlock(const Job& job, const Device& device, const Store& store) {
  const TextStyle big{.size = 12, .bold = true};
  const TextStyle small{.size = 10};
  std::vector<NodePtr> rows{
      labelRow(text("Hersteller:", big), text(job.manufacturer, big)),
      labelRow(text("Gerät:", big), text(job.modell, big)),
      gap(5),
      labelRow(text(store.showIMEI ? "IMEI / SN:" : "Seriennummer:", small),
               text(job.imei.empty() ? "unbekannt" : job.imei, small)),
      labelRow(gap(15), column({code128(job.imei, 130, 10), gap(5)})),
  };
  if (const auto limit = approvalLimit(job.repairCost))
    rows.push_back(labelRow(text("Reparaturfreigabe bis:", small), text(euroText(*limit), small)));
  const double expected = job.jobSum ? *job.jobSum : calculateJobSum(device, job.error);
  if (expected != 0) {
    rows.push_back(labelRow(column({gap(10), text("Voraussichtlicher Preis:", small), gap(5)}),
                            column({gap(5), priceBox(expected)})));
  }
  rows.push_back(gap(10));
  rows.push_back(labelRow(text("Mitgeliefertes Zubehör:", small),
                          text(job.additions.empty() ? "Keins" : job.additions, small,
                               {.width = kValueBesideCodeWidth})));
  return column(std::move(rows));
}

NodePtr signatureArea(const char* label, const std::optional<std::string>& image) {
  std::vector<NodePtr> parts{text(label), gap(10)};
  if (image) parts.push_back(pdf::image(*image, 100, 40));
  return column(std::move(parts), Align::Start, 150);
}

}  // namespace

std::string PDFApi::generateJobPdf(const Job& job, const Customer& customer, const Device& device,
                                   bool withLetterPaper,
                                   const std::optional<std::string>& letterPaper,
                                   const Store& store, const JobPdfExtras& extras) {
  std::vector<NodePtr> content{
      text("Reparaturauftrag", {.size = 19, .bold = true}),
      gap(20),
      deviceBlock(job, device, store),
  };
  if (extras.loaner) {
    content.push_back(gap(5));
    content.push_back(labelRow(text("Leihgerät:", {.size = 10}),
                               text(extras.loaner->name + " - " + extras.loaner->imei,
                                    {.size = 10, .bold = true}, {.maxLines = 3})));
  }
  content.push_back(conditionAndFaults(job));
  // Where the customer follows the repair; a phone opens only a web address, so the QR
  // code leads there only then and otherwise stays the code the shop scans.
  const TrackingAddress tracking = jobTrackingAddress(store.id, job.number, job.createdAt);
  content.push_back(gap(5));
  content.push_back(labelRow("Reparaturstatus:",
                             tracking.web ? tracking.text + " (oder QR-Code scannen)"
                                          : tracking.text + "\n(auf dem Computer der Werkstatt)",
                             3));
  content.push_back(gap(40));
  content.push_back(text("Hinweis", {.size = 8, .bold = true}));
  for (const StoreNotice& notice : processNotices(
           store.storeNotices.value_or(std::vector<StoreNotice>{}), job.deviceID, job.error)) {
    content.push_back(text(notice.message, {.size = 8}));
    content.push_back(gap(5));
  }
  content.push_back(gap(30));
  content.push_back(row({signatureArea("Auftrag erteilt:", extras.createdImageBytes), hgap(70),
                         signatureArea("Gerät zurückerhalten:", extras.finishedImageBytes)}));

  PdfDocument doc;
  doc.addPage(PageFormat::a4(),
              stack({{0, 172,
                      headerBlock(job, customer, store, column(std::move(content)), 262 - 172,
                                  tracking.web ? std::optional(tracking.text) : std::nullopt)}}),
              letterDecoration(withLetterPaper, letterPaper, BackgroundPlacement::TopLeft, store));
  return saveDocument("Auftrag_" + job.number + ".pdf", doc);
}

}  // namespace korvanto
