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

NodePtr entryItem(const JobHistorie& entry, const std::map<std::string, std::string>& images) {
  const TextStyle small{.size = 10};
  std::vector<NodePtr> parts{
      row({text(dateText(entry.datum), small, {.width = 80}),
           text(entry.worker, small, {.width = 120}),
           text(euroWords(entry.message), small, {.width = 280})}),
      gap(2),
  };
  // Without any photo of the job no entry reserves room for one.
  if (!images.empty()) {
    if (!entry.imageIDs.empty()) parts.push_back(gap(10));
    for (const std::string& id : entry.imageIDs) {
      const auto bytes = images.find(id);
      if (bytes == images.end()) continue;
      parts.push_back(image(bytes->second, kTextWidth, 200, Align::Start, Align::Center));
      parts.push_back(gap(10));
    }
  }
  parts.push_back(rule());
  return insetColumn(std::move(parts));
}

}  // namespace

std::string PDFApi::generateHistoriePdf(const Job& job, const Customer& customer,
                                        bool withLetterPaper,
                                        const std::optional<std::string>& letterPaper,
                                        const Store& store,
                                        const std::map<std::string, std::string>& images) {
  std::vector<JobHistorie> entries;
  for (const JobHistorie& h : job.historie.value_or(std::vector<JobHistorie>{}))
    if (h.isPublic) entries.push_back(h);
  // Equal dates keep the job's own order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const JobHistorie& a, const JobHistorie& b) { return a.datum < b.datum; });

  NodePtr title = column({titleBlock("Reparaturverlauf", job, store, "IMEI / Sn:"),
                          tableHead({{"Datum", 80}, {"Mitarbeiter", 120}, {"Beschreibung", 280}}),
                          gap(2), rule()});
  std::vector<NodePtr> items{headerBlock(job, customer, store, std::move(title), 97)};
  for (const JobHistorie& entry : entries) items.push_back(entryItem(entry, images));

  PdfDocument doc;
  doc.addSection(
      PageFormat::a4({0.001, 170, 0.001, 60}), items, 20,
      letterDecoration(withLetterPaper, letterPaper, BackgroundPlacement::Centered, store));
  return saveDocument("Historie_" + job.number + ".pdf", doc);
}

}  // namespace korvanto
