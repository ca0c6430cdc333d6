#include "core/number_text.h"
#include "pdf_api/document_parts.h"
#include "pdf_api/kva_history_parts.h"
#include "pdf_api/pdf_api.h"
#include "platform/pdf/document_files.h"

namespace korvanto {

using namespace pdf;
using namespace docs;

namespace {

NodePtr decision(const std::string& label) {
  return row({tickBox(10), hgap(10), text(label)}, MainAlign::Start, Align::Center);
}

NodePtr priceAndDecisions(const Kva& kva, const Store& store) {
  std::vector<NodePtr> price{text("Preis:", {.size = 14, .bold = true}), hgap(5),
                             text(euroText(kva.kvaPrice), {.size = 14, .bold = true})};
  if (kva.kvaNetto) {
    price.push_back(hgap(10));
    price.push_back(text("zzgl. MwSt", {.size = 10}));
  }
  // The price never ends a page alone: it stays with the description's first line, or
  // else with the choices.
  std::vector<FlowPart> parts{{row(std::move(price), MainAlign::Start, Align::End), true}};
  const std::string description = euroWords(kva.kvaDescription);
  const bool described = description.find_first_not_of(" \t\n") != std::string::npos;
  // The heading stands only over a description, and never apart from its first line.
  if (described) {
    parts.push_back({gap(10), true});
    parts.push_back({text("Beschreibung:", {.size = 10, .bold = true}), true});
    parts.push_back({gap(5), true});
    parts.push_back({text(description, {.size = 10})});
  }
  // The customer decides once and signs under the decision: the choices share a page.
  std::vector<NodePtr> choices{
      decision("Reparatur zum Preis von " + num::decimalComma(kva.kvaPrice) + " Euro ausführen"),
      gap(15),
      decision("Gerät unrepariert zurück (" + num::decimalComma(store.kvaCost) +
               " Euro Überprüfungspauschale)")};
  // Style 2 leaves out the free disposal.
  if (store.kvaStyle != 2) {
    choices.push_back(gap(15));
    choices.push_back(decision("Gerät umweltgerecht entsorgen (kostenlos)"));
  }
  parts.push_back({gap(30), !described});
  parts.push_back({box(column(std::move(choices)), {})});
  return insetColumn(std::move(parts));
}

NodePtr optionLine(const OptionalPosition& option) {
  std::vector<NodePtr> line{tickBox(5), hgap(10), expanded(text(option.d, {.size = 10}))};
  if (option.r) {
    line.push_back(
        text(euroText(*option.r), {.size = 10, .color = Color::hex("#ff0000"), .strike = true}));
    line.push_back(hgap(10));
  }
  line.push_back(priceBox(option.p));
  return row(std::move(line), MainAlign::Start, Align::Center);
}

NodePtr optionGroup(const OptionGroup& group) {
  const TextStyle grey{.size = 10, .color = Color::hex("#b1b1b1")};
  std::vector<NodePtr> heading;
  if (group.size() < 2) {
    heading.push_back(text("diese Option wählen (optional):", {.size = 10}));
    heading.push_back(text(
        "Wählen Sie (bei Bedarf) die Option durch ein Kreuz in dem Kästchen links aus.", grey));
  } else {
    heading.push_back(text("maximal eine der folgenden Optionen wählen (optional):", {.size = 10}));
    heading.push_back(
        text("Die nächsten " + std::to_string(group.size()) +
                 " Optionen sind eine Gruppe.\nWählen Sie daher (bei Bedarf) nur eine der Optionen "
                 "durch ein Kreuz in dem Kästchen links aus.",
             grey));
  }
  heading.push_back(gap(10));
  // The heading and its hint stay whole, with the first option.
  std::vector<FlowPart> parts{{gap(30)}, {box(column(std::move(heading)), {}), true}};
  for (const OptionalPosition& option : group)
    parts.push_back({box(column({optionLine(option), gap(5)}), {})});
  return insetColumn(std::move(parts));
}

// A note up to this tall moves whole with the signature.
constexpr double kWholeNoteHeight = 200;

// Note and signature, on one page with the end of the block before them.
NodePtr withNoteAndSignature(NodePtr before, const Store& store) {
  std::vector<FlowPart> parts{{gap(40), true}};
  if (store.kvaFooter && store.kvaFooter->find_first_not_of(" \t\n") != std::string::npos) {
    parts.push_back({text("Hinweis:", {.size = 8, .bold = true}), true});
    parts.push_back({keepWhole(text(*store.kvaFooter, {.size = 8}), kWholeNoteHeight), true});
  }
  parts.push_back(
      {box(column({gap(35), text("Unterschrift:", {.size = 12, .bold = true}), gap(15)}), {})});
  return flowColumn({{std::move(before), true}, {insetColumn(std::move(parts))}});
}

}  // namespace

std::string PDFApi::generateKvaPdf(const Kva& kva, const Job& job, const Customer& customer,
                                   const Store& store, bool withLetterPaper,
                                   const std::optional<std::string>& letterPaper) {
  std::vector<NodePtr> items{
      headerBlock(job, customer, store, titleBlock("Kostenvoranschlag", job, store, "IMEI / SN:"),
                  72),
      priceAndDecisions(kva, store),
  };
  for (const OptionGroup& group : kva.optionalPositions) items.push_back(optionGroup(group));
  items.back() = withNoteAndSignature(std::move(items.back()), store);

  PageDecoration decoration =
      letterDecoration(withLetterPaper, letterPaper, BackgroundPlacement::Centered, store);
  nameJobOnFollowingPages(decoration, "Kostenvoranschlag", job);
  PdfDocument doc;
  doc.addSection(PageFormat::a4({0.001, 180, 0.001, 60}), items, 30, decoration);
  return saveDocument("Kostenvoranschlag_" + job.number + ".pdf", doc);
}

}  // namespace korvanto
