/*
 * Builds the parts that the shop's printed documents share: the shop head, address and number
 * blocks, labelled lines and the head with its QR code. The title is drawn over the lower part of
 * the head, beside the code, so HeadWithTitle first measures the head, then tells CodeClearColumn
 * where the code stands, and the column picks a wide or narrow form for its lines. Sizes and
 * positions found in layout are reused by paint and pieces, so layout has to run first. Dividing
 * into pieces lets long values continue on the next page.
 */
#include "pdf_api/document_parts.h"

#include <charconv>
#include <deque>

#include "core/number_text.h"
#include "core/utils/pz.h"

namespace korvanto::docs {

using namespace pdf;

std::string euroText(double amount) {
  return num::decimalComma(amount) + " Euro";
}

// Reads a repair cost as a limit only if the whole text is one positive number. " +150 " gives
// 150, while "150 Euro", "12,5", "0" and an empty text give none.
std::optional<double> approvalLimit(const std::string& repairCost) {
  std::string_view text = repairCost;
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // std::from_chars does not accept a leading plus sign, so it is taken off first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses text left over after the number. Writing !(value > 0) also refuses NaN,
  // which value <= 0 would let through.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !(value > 0))
    return std::nullopt;
  return value;
}

// There are three outcomes. Without letter paper the shop head is drawn; with it and
// withLetterPaper set, the paper is used; with it but the flag off, the page gets neither. The tax
// number matters in the first case alone.
PageDecoration letterDecoration(bool withLetterPaper, const std::optional<std::string>& letterPaper,
                                BackgroundPlacement placement, const Store& store,
                                bool withTaxNumber) {
  PageDecoration d;
  d.placement = placement;
  // The store is captured by value because the function is kept in the returned decoration and
  // runs after this call has ended.
  if (!hasLetterPaper(letterPaper))
    d.foreground = [store, withTaxNumber] { return shopHeadLayer(store, withTaxNumber); };
  else if (withLetterPaper)
    d.letterPaper = letterPaper;
  return d;
}

bool hasLetterPaper(const std::optional<std::string>& letterPaper) {
  return letterPaper && !letterPaper->empty();
}

// Gives none for a missing or blank number. Otherwise two leading letters with something after
// them mark a VAT id: " DE123 " becomes "USt-IdNr.: DE123", and "12/345" becomes "Steuernummer:
// 12/345".
std::optional<std::string> taxNumberLine(const Store& store) {
  if (!store.taxNumber) return std::nullopt;
  const std::string& given = *store.taxNumber;
  const auto first = given.find_first_not_of(" \t");
  if (first == std::string::npos) return std::nullopt;
  // A character other than a blank was found above, so the search from the back finds one too and
  // the length is at least 1.
  const std::string number = given.substr(first, given.find_last_not_of(" \t") - first + 1);
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  const bool vatId = number.size() > 2 && letter(number[0]) && letter(number[1]);
  return (vatId ? "USt-IdNr.: " : "Steuernummer: ") + number;
}

// Shop details on the left, contact details on the right, a thin line below. Empty fields leave no
// row, and with nothing to show the result is null, which shopHeadLayer passes on. One line per
// entry keeps a long value from making the head taller.
NodePtr shopHead(const Store& store, bool withTaxNumber) {
  const TextStyle small{.size = 9};
  std::vector<NodePtr> left;
  if (!store.storeName.empty()) {
    left.push_back(text(store.storeName, {.size = 14, .bold = true}, {.maxLines = 1}));
    left.push_back(gap(3));
  }
  if (!store.street.empty()) left.push_back(text(store.street, small, {.maxLines = 1}));
  // The space is added only between two filled parts, so a town without a postcode does not start
  // with a blank.
  std::string town = store.plz;
  if (!store.city.empty()) town += (town.empty() ? "" : " ") + store.city;
  if (!town.empty()) left.push_back(text(town, small, {.maxLines = 1}));

  std::vector<NodePtr> right;
  if (!store.telephoneNumber.empty())
    right.push_back(text("Telefon: " + store.telephoneNumber, small, {.maxLines = 1}));
  if (!store.email.empty()) right.push_back(text("E-Mail: " + store.email, small, {.maxLines = 1}));
  if (withTaxNumber)
    if (auto line = taxNumberLine(store)) right.push_back(text(*line, small, {.maxLines = 1}));
  if (left.empty() && right.empty()) return nullptr;

  // The width of A4 in points, less two side margins of 0.001 as generateDeliveryNote sets them,
  // less the text insets. The shares 0.55 and 0.45 below add up to exactly this width.
  constexpr double width = 595.2756 - 0.002 - kLeftInset - kRightInset;
  return column({
      row({column(std::move(left), Align::Start, width * 0.55),
           column(std::move(right), Align::End, width * 0.45)},
          MainAlign::SpaceBetween, Align::End),
      gap(6),
      box(nullptr, {.width = width, .height = 0.5, .fill = Color::hex("#9e9e9e")}),
  });
}

NodePtr shopHeadLayer(const Store& store, bool withTaxNumber) {
  NodePtr head = shopHead(store, withTaxNumber);
  if (!head) return nullptr;
  return box(std::move(head), {.padding = {kLeftInset, 40, kRightInset, 0}});
}

// The widths 90 and 130 are repeated in headerBlock as kNumbersWidth to keep the address clear;
// change them together.
NodePtr numberRow(const std::string& label, const std::string& value) {
  return row({text(label, {.size = 10}, {.width = 90, .align = Align::End}),
              text(value, {.size = 10, .bold = true}, {.width = 130})});
}

std::vector<NodePtr> addressLines(const Customer& customer) {
  std::vector<NodePtr> address;
  if (present(customer.firm)) address.push_back(text(*customer.firm, {.size = 10}));
  // The form of address brings its own trailing space, so a customer without one gets no leading
  // blank.
  const std::string salutation = present(customer.anrede) ? *customer.anrede + " " : "";
  address.push_back(text(salutation + customer.firstName + " " + customer.lastName, {.size = 10}));
  address.push_back(text(customer.street, {.size = 10}));
  address.push_back(text(customer.plz + " " + customer.city, {.size = 10}));
  return address;
}

NodePtr addressColumn(const Customer& customer, double width) {
  return column(addressLines(customer), Align::Start, width);
}

namespace {

// Keeps free beside the code's rows so the code reads without a letter in its margin.
constexpr double kCodeClearance = 10;

// Stacks lines and switches those beside the QR code to their narrow form. keepClearOf has to be
// called before layout; without it the code's range is empty and every line stays wide.
class CodeClearColumn : public Node {
 public:
  CodeClearColumn(std::vector<CodeLine> lines, double minHeight)
      : lines_(std::move(lines)), minHeight_(minHeight) {}

  // The code's rows, measured from this block's top.
  void keepClearOf(double top, double bottom) {
    codeTop_ = top;
    codeBottom_ = bottom;
  }

  Size layout(LayoutContext& ctx, double maxWidth) override {
    width_ = maxWidth;
    // HeadWithTitle may lay this column out twice, so the earlier choices must go.
    chosen_.clear();
    double y = 0, widest = 0;
    for (const CodeLine& line : lines_) {
      // A nested column measures from its own top, so the code's range is shifted by y: rows 100
      // to 160 become 60 to 120 for a column starting at 40.
      if (auto* nested = dynamic_cast<CodeClearColumn*>(line.wide.get()))
        nested->keepClearOf(codeTop_ - y, codeBottom_ - y);
      Size s = line.wide->layout(ctx, maxWidth);
      NodePtr chosen = line.wide;
      // True when the line overlaps the code's rows widened by the clearance of 10. For a code
      // from 100 to 160, a line from 80 to 95 counts as beside it, while one starting at 170 does
      // not.
      const bool besideCode = codeBottom_ > codeTop_ && y < codeBottom_ + kCodeClearance &&
                              y + s.h > codeTop_ - kCodeClearance;
      if (line.narrow && besideCode) {
        const Size narrow = line.narrow->layout(ctx, maxWidth);
        // The small allowance absorbs rounding. A limit of 0 or less accepts the narrow form at
        // whatever height it needs.
        if (line.narrowMaxHeight <= 0 || narrow.h <= line.narrowMaxHeight + 0.01) {
          s = narrow;
          chosen = line.narrow;
        } else {
          // Too tall when narrow, so the line keeps its wide form and moves under the code; the
          // lines after it follow from there.
          y = codeBottom_ + kCodeClearance;
        }
      }
      chosen_.push_back({chosen, y});
      y += s.h;
      widest = std::max(widest, s.w);
    }
    size_ = {widest, std::max(y, minHeight_)};
    return size_;
  }

  void paint(Painter& painter, double x, double y) const override {
    for (const auto& [line, dy] : chosen_) line->paint(painter, x, y + dy);
  }

  // Each line as laid out (its wide or narrow form) and where it starts.
  const std::vector<std::pair<NodePtr, double>>& laidOut() const { return chosen_; }
  // The width it was laid out in.
  double width() const { return width_; }

 private:
  std::vector<CodeLine> lines_;
  double minHeight_;
  double codeTop_ = 0, codeBottom_ = 0;
  double width_ = 0;
  std::vector<std::pair<NodePtr, double>> chosen_;  // each line and where it starts
};

// Places the title over the head and moves it down when a long address or numbers block needs the
// room. The address and numbers nodes are part of the head and are kept here just to read their
// sizes, so they are not painted a second time.
class HeadWithTitle : public Node {
 public:
  // numbers (optional) stands flush right in the head, as high as the address.
  HeadWithTitle(NodePtr head, NodePtr address, double addressTop, NodePtr title, double titleTop,
                std::shared_ptr<CodeClearColumn> besideCode = nullptr, double codeSize = 0,
                NodePtr numbers = nullptr)
      : head_(std::move(head)),
        address_(std::move(address)),
        numbers_(std::move(numbers)),
        title_(std::move(title)),
        besideCode_(std::move(besideCode)),
        addressTop_(addressTop),
        titleTop_(titleTop),
        codeSize_(codeSize) {}

  Size layout(LayoutContext& ctx, double maxWidth) override {
    ctx_ = &ctx;
    const Size head = head_->layout(ctx, maxWidth);
    // The line boxes may overlap this much; the glyphs inside them still keep clear.
    constexpr double kTouch = 3;
    // The title keeps its usual place unless the address reaches into it. With the address at 14.6
    // and 60 high, the title starts no higher than 71.6.
    titleAt_ = std::max(titleTop_, addressTop_ + address_->size().h - kTouch);
    // The code closes the head, flush with its bottom.
    const auto layoutTitle = [&] {
      // Converts the code's rows to the title's own coordinates. In a head 300 high with a code of
      // 60 and the title at 80, they run from 160 to 220.
      if (besideCode_) besideCode_->keepClearOf(head.h - codeSize_ - titleAt_, head.h - titleAt_);
      return title_->layout(ctx, maxWidth);
    };
    Size title = layoutTitle();
    // A long value makes the numbers block taller than usual: the title's lines may stand
    // beside it only while they are narrower than the room left of it; the first wider
    // one (the device block) starts below it.
    if (numbers_) {
      constexpr double kBelowNumbers = 10;
      const double inner = std::max(0.0, maxWidth - kLeftInset - kRightInset);
      const double room = inner - numbers_->size().w - 8;
      // Without a line column nothing is known about single lines, so the whole title has to start
      // below the numbers.
      double firstWide = 0;
      if (besideCode_) {
        // If no line turns out too wide, the column's full height counts as the place of the first
        // wide one.
        firstWide = besideCode_->size().h;
        for (const auto& [line, top] : besideCode_->laidOut())
          if (line->size().w > room + 0.01) {
            firstWide = top;
            break;
          }
      }
      const double below = addressTop_ + numbers_->size().h + kBelowNumbers - firstWide;
      if (below > titleAt_ + 0.01) {
        titleAt_ = below;
        // Moving the title shifts the code relative to its lines, so the choice between wide and
        // narrow has to be made again.
        title = layoutTitle();
      }
    }
    size_ = {std::max(head.w, title.w), std::max(head.h, titleAt_ + title.h)};
    return size_;
  }
  void paint(Painter& painter, double x, double y) const override {
    head_->paint(painter, x, y);
    title_->paint(painter, x, y + titleAt_);
  }

  // The head with the title's lines beside it on one page; the lines under the head each
  // on their own, so long values continue on the next page instead of being cut off.
  std::vector<NodePtr> pieces() const override;

 private:
  NodePtr head_, address_, numbers_, title_;
  std::shared_ptr<CodeClearColumn> besideCode_;
  double addressTop_, titleTop_, codeSize_;
  double titleAt_ = 0;
  // The document's, kept from the layout: a flowing section asks for the pieces
  // right after it, and a divided line's parts are measured in it.
  LayoutContext* ctx_ = nullptr;
};

// The head and the title's first lines as HeadWithTitle laid them out.
class HeadPart : public Node {
 public:
  HeadPart(NodePtr head, std::vector<std::pair<NodePtr, double>> lines, Size size)
      : head_(std::move(head)), lines_(std::move(lines)) {
    size_ = size;
  }
  // Keeps the size given at construction and lays nothing out again, because head and lines were
  // already laid out by HeadWithTitle.
  Size layout(LayoutContext&, double) override { return size_; }
  void paint(Painter& painter, double x, double y) const override {
    head_->paint(painter, x, y);
    // The lines come from inside the title's inset box, so the left inset is added back here.
    for (const auto& [line, dy] : lines_) line->paint(painter, x + kLeftInset, y + dy);
  }

 private:
  NodePtr head_;
  std::vector<std::pair<NodePtr, double>> lines_;  // each line and where it starts
};

std::vector<NodePtr> HeadWithTitle::pieces() const {
  // Without a line column, or before a layout, there is nothing to divide by, and the empty result
  // leaves the block whole.
  if (!besideCode_ || !ctx_) return {};
  const double headBottom = head_->size().h - titleAt_;
  // The title's lines from its top; a line that reaches from beside the head below it
  // is divided where it can be, so only what stands beside the head stays with it.
  std::deque<std::pair<NodePtr, double>> lines(besideCode_->laidOut().begin(),
                                               besideCode_->laidOut().end());
  std::vector<std::pair<NodePtr, double>> beside;
  // Sorts out the lines that start above the head's bottom. With the bottom at 100, a line at 80
  // made of five parts 12 high is split to 80, 92, 104, 116 and 128; the parts at 80 and 92 stay
  // beside the head if they divide no further.
  while (!lines.empty() && lines.front().second < headBottom - 0.01) {
    auto [line, top] = lines.front();
    lines.pop_front();
    const std::vector<NodePtr> parts =
        top + line->size().h > headBottom + 0.01 ? line->pieces() : std::vector<NodePtr>{};
    if (parts.empty()) {
      beside.emplace_back(std::move(line), titleAt_ + top);
      continue;
    }
    std::vector<std::pair<NodePtr, double>> placed;
    for (const NodePtr& part : parts) {
      placed.emplace_back(part, top);
      // A part has no height until it is laid out, and the next part's start depends on it.
      top += part->layout(*ctx_, besideCode_->width()).h;
    }
    // Put back at the front in their order, so the loop tests the parts like ordinary lines and
    // may divide them again.
    lines.insert(lines.begin(), placed.begin(), placed.end());
  }
  // With lines on one side only there is no place to break, so the block stays whole.
  if (beside.empty() || lines.empty()) return {};
  // The first piece ends where the first remaining line starts. This is not above the head's
  // bottom, apart from the rounding allowance, so the code stays on that piece.
  double bottom = lines.front().second;
  std::vector<NodePtr> out{
      std::make_shared<HeadPart>(head_, std::move(beside), Size{size_.w, titleAt_ + bottom})};
  for (const auto& [line, top] : lines) {
    // Restores the space between lines, for instance where one was moved below the code: an end at
    // 104 and a next start at 110 give a gap of 6.
    if (top > bottom + 0.01) out.push_back(gap(top - bottom));
    out.push_back(flowingInset(line));
    bottom = top + line->size().h;
  }
  // The column may be taller than its lines because of its minimum height; this gap keeps what
  // follows at the same distance as in the undivided block.
  if (besideCode_->size().h > bottom + 0.01) out.push_back(gap(besideCode_->size().h - bottom));
  return out;
}

// A label beside its value; divides between the lines of both, the label with the first.
class LabelledText : public Node {
 public:
  LabelledText(NodePtr label, NodePtr value)
      : label_(std::move(label)), value_(std::move(value)), row_(row({label_, value_})) {}
  Size layout(LayoutContext& ctx, double maxWidth) override {
    size_ = row_->layout(ctx, maxWidth);
    return size_;
  }
  void paint(Painter& painter, double x, double y) const override { row_->paint(painter, x, y); }
  std::vector<NodePtr> pieces() const override {
    std::vector<NodePtr> labels = label_->pieces(), values = value_->pieces();
    // Neither side has a second line, so there is nothing to divide.
    if (labels.size() < 2 && values.size() < 2) return {};
    // A text that does not divide gives no pieces and then counts as a single one.
    if (labels.empty()) labels.push_back(label_);
    if (values.empty()) values.push_back(value_);
    std::vector<NodePtr> out;
    // Pairs the lines by index. One label line and three value lines give three rows, the last two
    // with a blank as wide as the label so that the value stays in its column.
    for (std::size_t i = 0; i < std::max(labels.size(), values.size()); ++i)
      out.push_back(row({i < labels.size() ? labels[i] : hgap(label_->size().w),
                         i < values.size() ? values[i] : gap(0)}));
    return out;
  }

 private:
  NodePtr label_, value_, row_;
};

// Between the text insets, and divisible where its content is.
class FlowingInset : public Node {
 public:
  explicit FlowingInset(NodePtr child) : child_(std::move(child)) {}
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
    // Each piece is wrapped again, so it keeps the side insets and can itself be divided further.
    for (NodePtr& piece : out) piece = std::make_shared<FlowingInset>(std::move(piece));
    return out;
  }

 private:
  NodePtr child_;
};

}  // namespace

NodePtr flowingInset(NodePtr content) {
  return std::make_shared<FlowingInset>(std::move(content));
}

// Passes neither a line column nor a numbers block, so only the address can push the title down,
// and the result is not divided between pages.
NodePtr headWithTitle(NodePtr head, NodePtr address, double addressTop, NodePtr title,
                      double titleTop) {
  return std::make_shared<HeadWithTitle>(inset(std::move(head)), std::move(address), addressTop,
                                         inset(std::move(title)), titleTop);
}

NodePtr codeClearColumn(std::vector<CodeLine> lines, double minHeight) {
  return std::make_shared<CodeClearColumn>(std::move(lines), minHeight);
}

// With no narrow form the line stays as it is even beside the code, which suits gaps and content
// that is short anyway or a nested column that adapts itself.
CodeLine codeLine(NodePtr node) {
  return {std::move(node), nullptr};
}

// Prepares both forms of a labelled value. The narrow one gives up the code's width and clearance
// and has no line limit; its height is limited instead to what maxLines lines would take. Two
// lines of size 10 at a line height of 1.2 allow 24; anything taller sends the line below the
// code.
CodeLine labelLine(const std::string& label, const TextStyle& labelStyle, const std::string& value,
                   const TextStyle& valueStyle, int maxLines) {
  const auto line = [&](double valueWidth, int lines) {
    return std::make_shared<LabelledText>(
        text(label, labelStyle, {.width = kLabelWidth}),
        text(value, valueStyle, {.width = valueWidth, .maxLines = lines}));
  };
  // Beside the code the value may not lose words to its line limit (it moves below).
  return {line(kValueWidth, maxLines), line(kValueWidth - kQrCodeSize - kCodeClearance, 0),
          maxLines > 0 ? maxLines * valueStyle.size * TextOptions{}.lineHeight : 0};
}

CodeLine labelLine(const std::string& label, const std::string& value, int maxLines) {
  return labelLine(label, {.size = 10}, value, {.size = 10}, maxLines);
}

// Puts together the head of a job document: address and numbers side by side, the QR code at the
// bottom right, and the title laid over the space to its left. Rows for reference, telephone,
// mobile and storage place appear only when they have a value.
NodePtr headerBlock(const Job& job, const Customer& customer, const Store& store, NodePtr title,
                    double titleTop, const std::optional<std::string>& code) {
  // The address keeps clear of the numbers block (label 90, value 130) on its right.
  constexpr double kNumbersWidth = 90 + 130;
  // At most 250 wide, and less if the text width minus the numbers block and a space of 8 leaves
  // less room.
  NodePtr address =
      addressColumn(customer, std::min(250.0, kLabelWidth + kValueWidth - kNumbersWidth - 8));

  std::vector<NodePtr> numberRows{numberRow("Auftragsnummer:    ", job.number)};
  if (present(job.reference)) numberRows.push_back(numberRow("Referenz:    ", *job.reference));
  numberRows.push_back(numberRow("Kundennummer:    ", customer.number));
  if (present(customer.telephone))
    numberRows.push_back(numberRow("Telefonnummer:    ", *customer.telephone));
  if (present(customer.mobile))
    numberRows.push_back(numberRow("Mobilnummer:    ", *customer.mobile));
  numberRows.push_back(numberRow("Datum:    ", dateText(job.createdAt)));
  if (!job.storage.empty()) numberRows.push_back(numberRow("Lagerfach:    ", job.storage));

  NodePtr numbers = column(std::move(numberRows));

  constexpr double kAddressTop = 8 * 1.2 + 5;  // under the shop number line and its gap
  // The code has to remain the last row, because HeadWithTitle works out its position from the
  // head's bottom. The first two rows must agree with kAddressTop, 8 * 1.2 + 5 = 14.6. Without a
  // given code the job's id with "jb-" in front is encoded.
  NodePtr head = column({
      text("Werkstattnummer " + std::to_string(store.storeNumber), {.size = 8}),
      gap(5),
      row({column({address, gap(30)}), numbers}, MainAlign::SpaceBetween),
      gap(70),
      row({qrCode(code.value_or("jb-" + job.id), kQrCodeSize, QrLevel::H)}, MainAlign::End),
  });
  // Looked up before the title is moved into its inset box, which would hide its type. For another
  // kind of node this is null, and the title is then treated as one block.
  auto besideCode = std::dynamic_pointer_cast<CodeClearColumn>(title);
  return std::make_shared<HeadWithTitle>(inset(std::move(head)), std::move(address), kAddressTop,
                                         inset(std::move(title)), titleTop, std::move(besideCode),
                                         kQrCodeSize, std::move(numbers));
}

// Uses the same two column widths as the wide form of labelLine, so both kinds of row line up.
NodePtr labelRow(NodePtr label, NodePtr value) {
  return row({box(std::move(label), {.width = kLabelWidth}),
              box(std::move(value), {.width = kValueWidth})});
}

// Gives a gap and a labelled line for the condition and for the faults, and leaves out both when
// there is nothing to say.
std::vector<CodeLine> conditionAndFaults(const Job& job) {
  // A part left empty (or blank) leaves no blank and no empty brackets.
  const auto blank = [](const std::string& s) {
    return s.find_first_not_of(" \t\n") == std::string::npos;
  };
  // "Gebraucht" with the notes "Kratzer" becomes "Gebraucht (Kratzer)"; without notes the first
  // part stands alone, and without a first part the notes stand in brackets.
  const auto joined = [&](const std::string& head, const std::string& notes) {
    if (blank(notes)) return head;
    return blank(head) ? "(" + notes + ")" : head + " (" + notes + ")";
  };
  std::string faults;
  for (const Error& e : job.error) faults += (faults.empty() ? "" : ", ") + e.name;
  std::vector<CodeLine> lines;
  for (const auto& [label, value] :
       {std::pair<const char*, std::string>{"Zustand:", joined(job.condition, job.conditionNotes)},
        {"Fehlerbeschreibung:", joined(faults, job.errorNotes)}}) {
    if (blank(value)) continue;
    lines.push_back(codeLine(gap(5)));
    lines.push_back(labelLine(label, value));
  }
  return lines;
}

void nameJobOnFollowingPages(PageDecoration& decoration, const std::string& document,
                             const Job& job) {
  // The texts are captured as copies because the function is called later, with the page number,
  // when the job may be gone. Page 2 of a "Lieferung" for job 17 reads "Lieferung –
  // Auftragsnummer: 17 – Seite 2".
  decoration.continuation = [document, number = job.number](int page) {
    return inset(column({text(document + " \u2013 Auftragsnummer: " + number + " \u2013 Seite " +
                                  std::to_string(page),
                              {.size = 10, .bold = true}),
                         gap(15)}));
  };
}

// HeadPart adds the same left inset by hand when it paints the title's lines, so the two must stay
// equal.
NodePtr inset(NodePtr content) {
  return box(std::move(content), {.padding = {kLeftInset, 0, kRightInset, 0}});
}

}  // namespace korvanto::docs
