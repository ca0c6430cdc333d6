/*
 * Provides shared layout blocks and the rules for where they may break across pages. A node tells
 * through pieces() what it divides into, and an empty list means it stays whole. FlowColumn merges
 * the pieces that must share a page, while KeepWhole hides its child's pieces as long as the child
 * fits. Layout has to come first, because painting and KeepWhole's answer both use the sizes it
 * stored.
 */
#include "pdf_api/kva_history_parts.h"

#include <algorithm>
#include <deque>
#include <memory>

namespace korvanto::docs {

using namespace pdf;

std::string euroWords(std::string text) {
  static constexpr std::string_view kEuro = "\xE2\x82\xAC";
  // The search resumes after the four letters just written: in "5€" the sign at 1 becomes "Euro"
  // and the next search starts at 5.
  for (auto at = text.find(kEuro); at != std::string::npos; at = text.find(kEuro, at + 4))
    text.replace(at, kEuro.size(), "Euro");
  return text;
}

namespace {

// Pieces on one page together.
NodePtr together(std::vector<NodePtr> pieces) {
  return box(column(std::move(pieces)), {});
}

// Divides the front (or back) piece until it is one that cannot be divided further.
void openEnd(std::deque<NodePtr>& pieces, bool front) {
  while (!pieces.empty()) {
    NodePtr& end = front ? pieces.front() : pieces.back();
    // Taken before the pop, which invalidates the reference end. An end is replaced only by a
    // non-empty list, so a filled deque never runs empty here.
    const std::vector<NodePtr> inner = end->pieces();
    if (inner.empty()) return;
    if (front) {
      pieces.pop_front();
      pieces.insert(pieces.begin(), inner.begin(), inner.end());
    } else {
      pieces.pop_back();
      pieces.insert(pieces.end(), inner.begin(), inner.end());
    }
  }
}

class FlowColumn : public Node {
 public:
  explicit FlowColumn(std::vector<FlowPart> parts) : parts_(std::move(parts)) {}

  Size layout(LayoutContext& ctx, double maxWidth) override {
    // Starts from zero because a node may be laid out more than once; otherwise the heights would
    // add up.
    size_ = {};
    for (const FlowPart& part : parts_) {
      const Size s = part.node->layout(ctx, maxWidth);
      size_ = {std::max(size_.w, s.w), size_.h + s.h};
    }
    return size_;
  }
  void paint(Painter& painter, double x, double y) const override {
    for (const FlowPart& part : parts_) {
      part.node->paint(painter, x, y);
      y += part.node->size().h;
    }
  }

  std::vector<NodePtr> pieces() const override {
    // A lone part that cannot be divided makes the whole column indivisible.
    if (parts_.size() < 2 && (parts_.empty() || parts_.front().node->pieces().empty())) return {};
    std::deque<NodePtr> out;
    bool glued = false;  // the last piece so far keeps with the next
    for (const FlowPart& part : parts_) {
      std::deque<NodePtr> own{part.node};
      // Only the first indivisible piece of this part joins the one before it: a heading H kept
      // with a text of lines a, b, c gives H+a, b, c.
      if (glued) {
        openEnd(own, true);
        NodePtr last = out.back();
        out.pop_back();
        out.push_back(together({std::move(last), own.front()}));
        own.pop_front();
      }
      // Opening the back binds just the last piece to the next part. If the part had a single
      // piece, it is already merged into out and own is empty, so a chain of keeping parts grows
      // into one piece.
      if (part.keepWithNext) openEnd(own, false);
      out.insert(out.end(), own.begin(), own.end());
      glued = part.keepWithNext && !out.empty();
    }
    return {out.begin(), out.end()};
  }

 private:
  std::vector<FlowPart> parts_;
};

class KeepWhole : public Node {
 public:
  KeepWhole(NodePtr child, double maxHeight, std::function<NodePtr()> less = {})
      : child_(std::move(child)), room_(maxHeight), less_(std::move(less)), maxHeight_(maxHeight) {}
  Size layout(LayoutContext& ctx, double maxWidth) override {
    size_ = child_->layout(ctx, maxWidth);
    // Without a head the limit stays as given. With room for 600 and a head of 40 it becomes 560,
    // so a node of 580 divides although it is below 600.
    if (NodePtr head = less_ ? less_() : nullptr) {
      // Measured where the section sets it, at the same width.
      maxHeight_ = room_ - head->layout(ctx, maxWidth).h;
    }
    return size_;
  }
  void paint(Painter& painter, double x, double y) const override { child_->paint(painter, x, y); }
  // A node exactly as tall as the limit still stays whole.
  std::vector<NodePtr> pieces() const override {
    return size_.h <= maxHeight_ ? std::vector<NodePtr>{} : child_->pieces();
  }

 private:
  NodePtr child_;
  // Never changed after construction, so a repeated layout does not subtract the head twice.
  double room_;
  std::function<NodePtr()> less_;  // what a page holds besides the node
  double maxHeight_;               // room_ less that
};

}  // namespace

NodePtr keepWhole(NodePtr node, double maxHeight) {
  return std::make_shared<KeepWhole>(std::move(node), maxHeight);
}

// pageHead is called again on each layout, so whatever it captures must live as long as the node.
NodePtr keepOnPage(NodePtr node, double pageHeight, std::function<NodePtr()> pageHead) {
  return std::make_shared<KeepWhole>(std::move(node), pageHeight, std::move(pageHead));
}

NodePtr flowColumn(std::vector<FlowPart> parts) {
  return std::make_shared<FlowColumn>(std::move(parts));
}

NodePtr insetColumn(std::vector<FlowPart> parts) {
  // Insetting each part instead of the finished column leaves the keepWithNext flags where
  // FlowColumn reads them.
  for (FlowPart& part : parts) part.node = flowingInset(std::move(part.node));
  return flowColumn(std::move(parts));
}

NodePtr rule() {
  return box(nullptr, {.width = kTextWidth, .height = 1, .fill = Color::black()});
}

NodePtr tableHead(const std::vector<HeadCell>& cells) {
  // This local hides pdf::row, hence the qualified call below.
  std::vector<NodePtr> row;
  for (const HeadCell& c : cells)
    row.push_back(text(c.label, {.size = 10, .bold = true}, {.width = c.width}));
  return box(pdf::row(std::move(row)), {.width = kTextWidth, .fill = Color::hex("#c9c9c9")});
}

NodePtr tickBox(double side) {
  return box(nullptr, {.width = side, .height = side, .border = Color::black(), .borderWidth = 1});
}

// The receipt aligns its price label with this padding, so changing it means changing the gaps
// there.
NodePtr priceBox(double amount) {
  return box(text(euroText(amount), {.size = 10, .color = Color::white()}),
             {.padding = Insets::all(5), .fill = Color::hex("#4caf50"), .radius = 3});
}

NodePtr fixedDeviceBlock(const Job& job, const Store& store, const std::string& imeiLabel) {
  const TextStyle big{.size = 12, .bold = true};
  const TextStyle small{.size = 10};
  std::vector<CodeLine> lines{
      labelLine("Hersteller:", big, job.manufacturer, big),
      labelLine("Gerät:", big, job.modell, big),
      codeLine(gap(5)),
      labelLine(store.showIMEI ? imeiLabel : "Seriennummer:", small, job.imei, small),
  };
  if (const auto limit = approvalLimit(job.repairCost))
    lines.push_back(labelLine("Reparaturfreigabe bis:", euroText(*limit)));
  lines.push_back(codeLine(gap(10)));
  lines.push_back(
      labelLine("Mitgeliefertes Zubehör:", job.additions.empty() ? "Keins" : job.additions));
  // A stored "0.00" shows no approval row yet still counts for the taller block; long
  // accessories make it taller still.
  return codeClearColumn(std::move(lines), job.repairCost.empty() ? 80 : 100);
}

NodePtr titleBlock(const std::string& title, const Job& job, const Store& store,
                   const std::string& imeiLabel) {
  // The device block goes in as one line, so its minimum height applies before the condition rows
  // begin.
  std::vector<CodeLine> lines{codeLine(text(title, {.size = 19, .bold = true})), codeLine(gap(20)),
                              codeLine(fixedDeviceBlock(job, store, imeiLabel))};
  for (CodeLine& line : conditionAndFaults(job)) lines.push_back(std::move(line));
  lines.push_back(codeLine(gap(20)));
  return codeClearColumn(std::move(lines));
}

}  // namespace korvanto::docs
