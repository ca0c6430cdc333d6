/*
 * Prints a job's public history entries as a table under the job header, in one section that flows
 * over several pages. The entries are filtered and sorted by date first, then each becomes a
 * column of its own with a text row, its photos and a closing rule. The table head and the entry
 * rows share the same three width constants, which keeps the columns aligned.
 */
#include <algorithm>

#include "core/utils/pz.h"
#include "pdf_api/document_parts.h"
#include "pdf_api/kva_history_parts.h"
#include "pdf_api/pdf_api.h"
#include "platform/pdf/document_files.h"

namespace korvanto {

using namespace pdf;
using namespace docs;

namespace {

// The message column takes the rest of the text width.
constexpr double kHistoryDateWidth = 80;
constexpr double kHistoryWorkerWidth = 120;
constexpr double kHistoryMessageWidth = kTextWidth - kHistoryDateWidth - kHistoryWorkerWidth;

NodePtr entryItem(const JobHistorie& entry, const std::map<std::string, std::string>& images) {
  const TextStyle small{.size = 10};
  // The entry's text stays with its first photo.
  std::vector<FlowPart> parts{
      {row({text(dateText(entry.datum), small, {.width = kHistoryDateWidth}),
            text(entry.worker, small, {.width = kHistoryWorkerWidth}),
            text(euroWords(entry.message), small, {.width = kHistoryMessageWidth})}),
       true},
      {gap(2), true},
  };
  // Without any photo of the job no entry reserves room for one.
  if (!images.empty()) {
    // The gap depends on the listed ids, not on photos found, so an entry whose photos are all
    // absent from the map still gets these 10 pt.
    if (!entry.imageIDs.empty()) parts.push_back({gap(10), true});
    for (const std::string& id : entry.imageIDs) {
      const auto bytes = images.find(id);
      // An id without bytes in the map is passed over, and the entry prints without that photo.
      if (bytes == images.end()) continue;
      parts.push_back({image(bytes->second, kTextWidth, 200, Align::Start, Align::Center)});
      parts.push_back({gap(10)});
    }
  }
  // The last part is the 2 pt gap, the 10 pt gap or the gap after the last photo. Whichever it is,
  // it holds the closing rule to it, so the rule does not open a page alone.
  parts.back().keepWithNext = true;
  parts.push_back({rule()});
  return insetColumn(std::move(parts));
}

}  // namespace

std::string PDFApi::generateHistoriePdf(const Job& job, const Customer& customer,
                                        bool withLetterPaper,
                                        const std::optional<std::string>& letterPaper,
                                        const Store& store,
                                        const std::map<std::string, std::string>& images) {
  std::vector<JobHistorie> entries;
  // A job without a history counts as an empty list and yields a document with the header block
  // alone.
  for (const JobHistorie& h : job.historie.value_or(std::vector<JobHistorie>{}))
    if (h.isPublic) entries.push_back(h);
  // Equal dates keep the job's own order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const JobHistorie& a, const JobHistorie& b) { return a.datum < b.datum; });

  // The table head stands only over entries, and on the page of the first one.
  std::vector<NodePtr> items{
      headerBlock(job, customer, store, titleBlock("Reparaturverlauf", job, store, "IMEI / Sn:"), 97)};
  std::vector<FlowPart> table;
  if (!entries.empty())
    table.push_back({insetColumn({{box(column({tableHead({{"Datum", kHistoryDateWidth},
                                                          {"Mitarbeiter", kHistoryWorkerWidth},
                                                          {"Beschreibung", kHistoryMessageWidth}}),
                                               gap(2), rule()}),
                                       {})}}),
                     true});
  for (const JobHistorie& entry : entries) table.push_back({entryItem(entry, images)});
  if (!table.empty()) items.push_back(flowColumn(std::move(table)));

  PageDecoration decoration =
      letterDecoration(withLetterPaper, letterPaper, BackgroundPlacement::Centered, store);
  // This changes the decoration in place, so it has to run before addSection receives it.
  nameJobOnFollowingPages(decoration, "Reparaturverlauf", job);
  PdfDocument doc;
  doc.addSection(PageFormat::a4({0.001, 170, 0.001, 60}), items, 20, decoration);
  return saveDocument("Historie_" + job.number + ".pdf", doc);
}

}  // namespace korvanto
