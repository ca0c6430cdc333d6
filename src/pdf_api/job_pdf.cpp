/*
 * Builds the repair order receipt as a PDF section of two items. The first is the header block,
 * whose lines come from deviceLines, an optional loaner row, the condition and faults, and the
 * tracking address. The second holds the shop's notices and both signature areas, glued so that
 * the signatures never start a page alone. The page decoration is prepared before the section is
 * added, and the result is saved under a name made from the job number.
 */
#include "core/number_text.h"
#include "core/utils/tracking_address.h"
#include "packages/device_repository/utils/calculate_job_sum.h"
#include "packages/store_repository/utils/process_notices.h"
#include "pdf_api/document_parts.h"
#include "pdf_api/kva_history_parts.h"
#include "pdf_api/pdf_api.h"
#include "platform/pdf/document_files.h"

namespace korvanto {

using namespace pdf;
using namespace docs;

namespace {

// The receipt's content may run this close to the page's bottom edge.
constexpr double kReceiptBottom = 30;

// An empty IMEI is printed as "unbekannt". The approval and price rows appear only when there is
// something to show, so the number of lines varies from job to job.
std::vector<CodeLine> deviceLines(const Job& job, const Device& device, const Store& store) {
  const TextStyle big{.size = 12, .bold = true};
  const TextStyle small{.size = 10};
  std::vector<CodeLine> lines{
      labelLine("Hersteller:", big, job.manufacturer, big),
      labelLine("Gerät:", big, job.modell, big),
      codeLine(gap(5)),
      labelLine(store.showIMEI ? "IMEI / SN:" : "Seriennummer:", small,
                job.imei.empty() ? "unbekannt" : job.imei, small),
      codeLine(labelRow(gap(15), column({code128(job.imei, 130, 10), gap(5)}))),
  };
  if (const auto limit = approvalLimit(job.repairCost))
    lines.push_back(labelLine("Reparaturfreigabe bis:", euroText(*limit)));
  // A stored jobSum wins even when it is 0: with 0 stored and 89 calculated, the result is 0 and
  // the price row is left out.
  const double expected = job.jobSum ? *job.jobSum : calculateJobSum(device, job.error);
  if (expected != 0) {
    // The gaps differ so that both texts start level: 10 pt above the label equals 5 pt above the
    // price box plus its 5 pt padding.
    lines.push_back(
        codeLine(labelRow(column({gap(10), text("Voraussichtlicher Preis:", small), gap(5)}),
                          column({gap(5), priceBox(expected)}))));
  }
  lines.push_back(codeLine(gap(10)));
  lines.push_back(
      labelLine("Mitgeliefertes Zubehör:", job.additions.empty() ? "Keins" : job.additions));
  return lines;
}

// The width stays 150 pt with or without an image, so the second area starts 150 + 70 = 220 pt
// into the row either way.
NodePtr signatureArea(const char* label, const std::optional<std::string>& image) {
  std::vector<NodePtr> parts{text(label), gap(10)};
  if (image) parts.push_back(pdf::image(*image, 100, 40));
  return column(std::move(parts), Align::Start, 150);
}

// The shop's notices under their heading, then the signatures on one page with the last
// notice; without notices no heading.
NodePtr noticesAndSignatures(const Job& job, const Store& store, const JobPdfExtras& extras) {
  std::vector<FlowPart> parts{{gap(40), true}};
  const std::vector<StoreNotice> notices = processNotices(
      store.storeNotices.value_or(std::vector<StoreNotice>{}), job.deviceID, job.error);
  if (!notices.empty()) parts.push_back({text("Hinweis", {.size = 8, .bold = true}), true});
  for (const StoreNotice& notice : notices)
    parts.push_back({box(column({text(notice.message, {.size = 8}), gap(5)}), {})});
  // The opening gap is in the list even without notices, so back() is valid. Notices A and B give
  // two pieces: gap, heading and A, then B, gap and signatures. A single notice leaves one piece.
  parts.back().keepWithNext = true;
  parts.push_back({gap(30), true});
  parts.push_back({row({signatureArea("Auftrag erteilt:", extras.createdImageBytes), hgap(70),
                        signatureArea("Gerät zurückerhalten:", extras.finishedImageBytes)})});
  return insetColumn(std::move(parts));
}

}  // namespace

std::string PDFApi::generateJobPdf(const Job& job, const Customer& customer, const Device& device,
                                   bool withLetterPaper,
                                   const std::optional<std::string>& letterPaper,
                                   const Store& store, const JobPdfExtras& extras) {
  std::vector<CodeLine> content{
      codeLine(text("Reparaturauftrag", {.size = 19, .bold = true})),
      codeLine(gap(20)),
  };
  for (CodeLine& line : deviceLines(job, device, store)) content.push_back(std::move(line));
  if (extras.loaner) {
    content.push_back(codeLine(gap(5)));
    content.push_back(labelLine("Leihgerät:", {.size = 10},
                                extras.loaner->name + " - " + extras.loaner->imei,
                                {.size = 10, .bold = true}));
  }
  for (CodeLine& line : conditionAndFaults(job)) content.push_back(std::move(line));
  // Where the customer follows the repair; a phone opens only a web address, so the QR
  // code leads there only then and otherwise stays the code the shop scans.
  const TrackingAddress tracking = jobTrackingAddress(store.id, job.number, job.createdAt);
  content.push_back(codeLine(gap(5)));
  content.push_back(labelLine("Reparaturstatus:",
                              tracking.web
                                  ? tracking.text + " (oder QR-Code scannen)"
                                  : tracking.text + "\n(auf dem Computer der Werkstatt)",
                              3));

  // Notices that do not fit under the device take the signatures to a second page
  // rather than being cut off.
  const std::vector<NodePtr> items{
      headerBlock(job, customer, store, codeClearColumn(std::move(content)), 262 - 172,
                  tracking.web ? std::optional(tracking.text) : std::nullopt),
      noticesAndSignatures(job, store, extras)};
  PageDecoration decoration =
      letterDecoration(withLetterPaper, letterPaper, BackgroundPlacement::TopLeft, store);
  // Has to run before addSection receives the decoration.
  nameJobOnFollowingPages(decoration, "Reparaturauftrag", job);
  PdfDocument doc;
  // The top margin 172 is also what is subtracted for headerBlock above (262 - 172 = 90), so the
  // two change together.
  doc.addSection(PageFormat::a4({0.001, 172, 0.001, kReceiptBottom}), items, 10, decoration);
  return saveDocument("Auftrag_" + job.number + ".pdf", doc);
}

}  // namespace korvanto
