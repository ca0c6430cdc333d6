#include "pdf_api/kva_history_parts.h"

#include <algorithm>
#include <memory>

namespace korvanto::docs {

using namespace pdf;

std::string euroWords(std::string text) {
  static constexpr std::string_view kEuro = "\xE2\x82\xAC";
  for (auto at = text.find(kEuro); at != std::string::npos; at = text.find(kEuro, at + 4))
    text.replace(at, kEuro.size(), "Euro");
  return text;
}

namespace {

// A part between the text insets that a flowing section can still divide (a long
// description continues on the next page instead of being cut off).
class InsetNode : public Node {
 public:
  explicit InsetNode(NodePtr child) : child_(std::move(child)) {}
  Size layout(LayoutContext& ctx, double maxWidth) override {
    const Size c = child_->layout(ctx, std::max(0.0, maxWidth - kLeftInset - kRightInset));
    size_ = {c.w + kLeftInset + kRightInset, c.h};
    return size_;
  }
  void paint(Painter& painter, double x, double y) const override {
    child_->paint(painter, x + kLeftInset, y);
  }
  std::vector<NodePtr> pieces() const override {
    std::vector<NodePtr> out = child_->pieces();
    for (NodePtr& piece : out) piece = std::make_shared<InsetNode>(std::move(piece));
    return out;
  }

 private:
  NodePtr child_;
};

}  // namespace

NodePtr insetColumn(std::vector<NodePtr> parts) {
  for (NodePtr& part : parts) part = std::make_shared<InsetNode>(std::move(part));
  return column(std::move(parts));
}

NodePtr rule() {
  return box(nullptr, {.width = kTextWidth, .height = 1, .fill = Color::black()});
}

NodePtr tableHead(const std::vector<HeadCell>& cells) {
  std::vector<NodePtr> row;
  for (const HeadCell& c : cells)
    row.push_back(text(c.label, {.size = 10, .bold = true}, {.width = c.width}));
  return box(pdf::row(std::move(row)), {.width = kTextWidth, .fill = Color::hex("#c9c9c9")});
}

NodePtr tickBox(double side) {
  return box(nullptr, {.width = side, .height = side, .border = Color::black(), .borderWidth = 1});
}

NodePtr priceBox(double amount) {
  return box(text(euroText(amount), {.size = 10, .color = Color::white()}),
             {.padding = Insets::all(5), .fill = Color::hex("#4caf50"), .radius = 3});
}

NodePtr fixedDeviceBlock(const Job& job, const Store& store, const std::string& imeiLabel) {
  const TextStyle big{.size = 12, .bold = true};
  const TextStyle small{.size = 10};
  std::vector<NodePtr> rows{
      labelRow(text("Hersteller:", big), text(job.manufacturer, big)),
      labelRow(text("Gerät:", big), text(job.modell, big)),
      gap(5),
      labelRow(text(store.showIMEI ? imeiLabel : "Seriennummer:", small), text(job.imei, small)),
  };
  if (const auto limit = approvalLimit(job.repairCost))
    rows.push_back(labelRow(text("Reparaturfreigabe bis:", small), text(euroText(*limit), small)));
  rows.push_back(gap(10));
  rows.push_back(labelRow(text("Mitgeliefertes Zubehör:", small),
                          text(job.additions.empty() ? "Keins" : job.additions, small,
                               {.width = kValueBesideCodeWidth})));
  // A stored "0.00" shows no approval row yet still counts for the taller block; long
  // accessories make it taller still.
  const double height = job.repairCost.empty() ? 80 : 100;
  return box(column(std::move(rows)), {.width = kLabelWidth + kValueWidth, .minHeight = height});
}

NodePtr titleBlock(const std::string& title, const Job& job, const Store& store,
                   const std::string& imeiLabel) {
  return column({text(title, {.size = 19, .bold = true}), gap(20),
                 fixedDeviceBlock(job, store, imeiLabel), conditionAndFaults(job), gap(20)});
}

}  // namespace korvanto::docs
