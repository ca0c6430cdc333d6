#pragma once
// Pieces the cost estimate, the repair history and the delivery note share.
#include <functional>
#include <string>
#include <vector>

#include "packages/job_repository/models/job.h"
#include "packages/store_repository/models/store.h"
#include "pdf_api/document_parts.h"
#include "platform/pdf/layout.h"

namespace korvanto::docs {

// Width between the text insets of an A4 page with 0.001 pt page margins.
inline constexpr double kTextWidth = 595.2756 - 0.002 - kLeftInset - kRightInset;

// Every "€" of a free text written out as "Euro", without blanks added.
std::string euroWords(std::string text);

// A part of a flowing column; one that keeps with the next shares its page with the
// next part's first line (a heading is never the last line of a page, nor a signature the
// first one).
struct FlowPart {
  pdf::NodePtr node;
  bool keepWithNext = false;
};

// The parts one under another; a flowing section may break the column between its parts
// and within them, except where a part keeps with the next.
pdf::NodePtr flowColumn(std::vector<FlowPart> parts);

// The node on one page as a whole, unless it is taller than maxHeight (a short note
// moves whole; a long one may still divide rather than be cut off).
pdf::NodePtr keepWhole(pdf::NodePtr node, double maxHeight);

// The node on one page as a whole while it fits on a fresh page of a flowing section:
// pageHeight is the section's content height, pageHead gives the head that opens the
// following pages (none: no head). A taller node divides where it divides.
pdf::NodePtr keepOnPage(pdf::NodePtr node, double pageHeight,
                        std::function<pdf::NodePtr()> pageHead);

// The same with each part between the text insets.
pdf::NodePtr insetColumn(std::vector<FlowPart> parts);

// A black rule 1 pt high across the text width.
pdf::NodePtr rule();

// Table head cells (bold 10 pt, fixed widths) on the grey band across the text width.
struct HeadCell {
  std::string label;
  double width;
};
pdf::NodePtr tableHead(const std::vector<HeadCell>& cells);

// An empty square to be ticked by hand.
pdf::NodePtr tickBox(double side);

// The amount as money text in white on the green box.
pdf::NodePtr priceBox(double amount);

// Manufacturer, model, IMEI, approval limit and accessories in a block at least 80 pt
// high (100 pt when the job has a repairCost text); imeiLabel is used when the store
// shows IMEIs, else "Seriennummer:".
pdf::NodePtr fixedDeviceBlock(const Job& job, const Store& store, const std::string& imeiLabel);

// The title block of the cost estimate and the history: title, device block,
// condition and faults, 20 pt space.
pdf::NodePtr titleBlock(const std::string& title, const Job& job, const Store& store,
                        const std::string& imeiLabel);

}  // namespace korvanto::docs
