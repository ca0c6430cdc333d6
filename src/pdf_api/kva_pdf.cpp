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

// What stands between a page's top and its bottom margin, and what opens a following page:
// the room a part has when it moves to the next page.
struct PageRoom {
  double height;
  std::function<NodePtr()> head;
};

NodePtr onOnePage(NodePtr node, const PageRoom& room) {
  return keepOnPage(std::move(node), room.height, room.head);
}

// The choices, every option group, the note and the signature form the part the customer
// ticks and signs: it stands on one page. Only one taller than a page divides, between its
// units (the choices, each group), the last one staying with the signature; lead stands
// before it, glued to it.
NodePtr signedBlock(std::vector<FlowPart> lead, std::vector<NodePtr> units, NodePtr signature,
                    const PageRoom& room) {
  units.back() = flowColumn({{std::move(units.back()), true}, {std::move(signature)}});
  std::vector<FlowPart> parts = std::move(lead);
  for (NodePtr& unit : units) parts.push_back({onOnePage(std::move(unit), room)});
  return onOnePage(flowColumn(std::move(parts)), room);
}

NodePtr choices(const Kva& kva, const Store& store) {
  std::vector<NodePtr> lines{
      decision("Reparatur zum Preis von " + num::decimalComma(kva.kvaPrice) + " Euro ausführen"),
      gap(15),
      decision("Gerät unrepariert zurück (" + num::decimalComma(store.kvaCost) +
               " Euro Überprüfungspauschale)")};
  // Style 2 leaves out the free disposal.
  if (store.kvaStyle != 2) {
    lines.push_back(gap(15));
    lines.push_back(decision("Gerät umweltgerecht entsorgen (kostenlos)"));
  }
  return box(column(std::move(lines)), {});
}

// Price and description, then the block the customer signs (groups: one unit each).
NodePtr priceDescriptionAndBlock(const Kva& kva, const Store& store, std::vector<NodePtr> groups,
                                 NodePtr signature, const PageRoom& room) {
  std::vector<NodePtr> price{text("Preis:", {.size = 14, .bold = true}), hgap(5),
                             text(euroText(kva.kvaPrice), {.size = 14, .bold = true})};
  if (kva.kvaNetto) {
    price.push_back(hgap(10));
    price.push_back(text("zzgl. MwSt", {.size = 10}));
  }
  // The price never ends a page alone: it stays with the description's first line, or
  // else with the choices.
  std::vector<FlowPart> parts{
      {flowingInset(row(std::move(price), MainAlign::Start, Align::End)), true}};
  const std::string description = euroWords(kva.kvaDescription);
  const bool described = description.find_first_not_of(" \t\n") != std::string::npos;
  // The heading stands only over a description, and never apart from its first line.
  if (described) {
    parts.push_back({gap(10), true});
    parts.push_back({flowingInset(text("Beschreibung:", {.size = 10, .bold = true})), true});
    parts.push_back({gap(5), true});
    parts.push_back({flowingInset(text(description, {.size = 10}))});
  }
  std::vector<NodePtr> units{insetColumn({{gap(30)}, {choices(kva, store)}})};
  for (NodePtr& group : groups) units.push_back(std::move(group));
  if (described) {
    parts.push_back({signedBlock({}, std::move(units), std::move(signature), room)});
    return flowColumn(std::move(parts));
  }
  return signedBlock(std::move(parts), std::move(units), std::move(signature), room);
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

NodePtr noteAndSignature(const Store& store) {
  std::vector<FlowPart> parts{{gap(40), true}};
  if (store.kvaFooter && store.kvaFooter->find_first_not_of(" \t\n") != std::string::npos) {
    parts.push_back({text("Hinweis:", {.size = 8, .bold = true}), true});
    parts.push_back({keepWhole(text(*store.kvaFooter, {.size = 8}), kWholeNoteHeight), true});
  }
  parts.push_back(
      {box(column({gap(35), text("Unterschrift:", {.size = 12, .bold = true}), gap(15)}), {})});
  return insetColumn(std::move(parts));
}

}  // namespace

std::string PDFApi::generateKvaPdf(const Kva& kva, const Job& job, const Customer& customer,
                                   const Store& store, bool withLetterPaper,
                                   const std::optional<std::string>& letterPaper) {
  PageDecoration decoration =
      letterDecoration(withLetterPaper, letterPaper, BackgroundPlacement::Centered, store);
  nameJobOnFollowingPages(decoration, "Kostenvoranschlag", job);
  const PageFormat format = PageFormat::a4({0.001, 180, 0.001, 60});
  constexpr int kMaxPages = 30;
  const PageRoom room{format.height - format.margins.top - format.margins.bottom,
                      [next = decoration.continuation] { return next(kMaxPages); }};

  std::vector<NodePtr> groups;
  for (const OptionGroup& group : kva.optionalPositions) groups.push_back(optionGroup(group));
  const std::vector<NodePtr> items{
      headerBlock(job, customer, store, titleBlock("Kostenvoranschlag", job, store, "IMEI / SN:"),
                  72),
      priceDescriptionAndBlock(kva, store, std::move(groups), noteAndSignature(store), room),
  };
  PdfDocument doc;
  doc.addSection(format, items, kMaxPages, decoration);
  return saveDocument("Kostenvoranschlag_" + job.number + ".pdf", doc);
}

}  // namespace korvanto
