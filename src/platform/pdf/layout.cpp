/*
 * Builds pages from a tree of shared nodes that work in two passes. layout hands the available
 * width down the tree and brings sizes back up, each node keeping its result; paint then takes a
 * top-left corner and draws from those kept sizes, lines and offsets. So layout has to run before
 * paint or pieces. Text is converted to the font's encoding once and wrapped by measuring, while
 * barcodes become plain rectangles as soon as their node is built, before any layout.
 */
#include "platform/pdf/layout.h"

#include <zint.h>

#include <algorithm>

#include "core/logger.h"
#include "platform/pdf/painter.h"
#include "platform/pdf/win_ansi.h"

namespace korvanto::pdf {

Color Color::hex(std::string_view text) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  // Exactly six digits are needed after the optional "#", so a short form such as "#abc" gives
  // black too.
  if (text.size() != 6) return black();
  unsigned value = 0;
  for (char ch : text) {
    value <<= 4;
    if (ch >= '0' && ch <= '9')
      value |= static_cast<unsigned>(ch - '0');
    else if (ch >= 'a' && ch <= 'f')
      value |= static_cast<unsigned>(ch - 'a' + 10);
    else if (ch >= 'A' && ch <= 'F')
      value |= static_cast<unsigned>(ch - 'A' + 10);
    else
      return black();
  }
  // "#ff8000" has become 0xFF8000 by now, which splits into 255, 128 and 0 and gives about 1.0,
  // 0.502 and 0.0.
  return {((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0};
}

namespace {

// Distance from the start of the space to content of the given extent. It turns negative when the
// content is larger: 120 centred in 100 gives -10, an equal overhang on both sides, while Start
// lets it all hang out at the end.
double alignOffset(Align align, double space, double used) {
  switch (align) {
    case Align::Start:
      return 0;
    case Align::Center:
      return (space - used) / 2;
    case Align::End:
      return space - used;
  }
  return 0;
}

// ---- text ----

constexpr double kFitSlack = 1e-6;

// Paragraphs as set: WinAnsi bytes for the standard font, or UTF-8 when a character is
// beyond WinAnsi, each character then printed from the face that has it (see
// LayoutContext::hasGlyph).
struct SetText {
  std::vector<std::string> paragraphs;
  // Tells how the bytes of every paragraph are to be read, so measuring, cutting and painting must
  // all be given this flag along with the text.
  bool unicode = false;
};

// One character beyond WinAnsi switches all paragraphs to UTF-8, because a node carries a single
// flag for its whole text.
SetText setFor(const std::vector<std::string>& utf8, const LayoutContext& ctx) {
  const bool standard =
      std::all_of(utf8.begin(), utf8.end(), [](const std::string& p) { return fitsWinAnsi(p); });
  SetText out;
  out.unicode = !standard;
  for (const std::string& p : utf8)
    out.paragraphs.push_back(
        out.unicode ? toFontText(p, [&ctx](char32_t c) { return ctx.hasGlyph(c); }) : toWinAnsi(p));
  return out;
}

// A soft hyphen as set: one byte in WinAnsi, two in UTF-8. It marks where a word may
// break; only a line that breaks there shows it, as a hyphen.
std::string_view softHyphen(bool unicode) {
  return unicode ? std::string_view("\xC2\xAD") : std::string_view("\xAD");
}

std::string withoutSoftHyphens(std::string s, bool unicode) {
  const std::string_view mark = softHyphen(unicode);
  // After an erase the search resumes at the same index, where the following bytes have moved up,
  // so adjacent marks go as well.
  for (auto at = s.find(mark); at != std::string::npos; at = s.find(mark, at))
    s.erase(at, mark.size());
  return s;
}

// Text width in one style and one encoding. It borrows the context by reference, so it must not
// outlive the layout call that made it.
struct Measure {
  LayoutContext& ctx;
  TextStyle style;
  bool unicode;
  // As printed: soft hyphens take no room.
  double operator()(const std::string& s) const {
    if (s.find(softHyphen(unicode)) == std::string::npos) return ctx.textWidth(s, style, unicode);
    return ctx.textWidth(withoutSoftHyphens(s, unicode), style, unicode);
  }
  // End of the character that starts at byte i.
  std::size_t charEnd(const std::string& s, std::size_t i) const {
    // A WinAnsi character is one byte. In UTF-8 the continuation bytes (10xxxxxx) are passed over
    // too, so for "€" at byte 4 the result is 7.
    ++i;
    while (unicode && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    return i;
  }
};

// Consecutive blanks give empty words: "a  b" becomes "a", "" and "b", and joining with single
// blanks restores the spacing. An empty paragraph gives one empty word and so still makes a line.
std::vector<std::string> splitWords(const std::string& paragraph) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (true) {
    const std::size_t blank = paragraph.find(' ', start);
    words.push_back(
        paragraph.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
    if (blank == std::string::npos) break;
    start = blank + 1;
  }
  return words;
}

// The longest start of the word that fits the width when the word breaks at one of its
// soft hyphens: that start with a hyphen, and the rest; none when no break fits.
std::optional<std::pair<std::string, std::string>> softBreak(const Measure& measure,
                                                             const std::string& word,
                                                             double width) {
  const std::string_view mark = softHyphen(measure.unicode);
  std::optional<std::pair<std::string, std::string>> best;
  for (auto at = word.find(mark); at != std::string::npos; at = word.find(mark, at + 1)) {
    // A mark at the very start or end of the word would leave one side of the break empty.
    if (at == 0 || at + mark.size() >= word.size()) continue;
    std::string head = word.substr(0, at) + "-";
    // Each further mark makes the head longer, so the first one too wide ends the search and the
    // last that fitted stands. A negative width, from a line already full, gives no break.
    if (measure(head) > width + kFitSlack) break;
    // The rest keeps its later marks, so it can be broken again on the next line.
    best.emplace(std::move(head), word.substr(at + mark.size()));
  }
  return best;
}

// Wraps at blanks, and at a soft hyphen where the word it stands in would not fit the
// rest of the line. A word longer than the line is split where it must: after its last
// hyphen (typed or soft) that still fits, else between characters. Soft hyphens where
// no line breaks vanish.
std::vector<std::string> wrapParagraph(const Measure& measure, const std::string& paragraph,
                                       double width) {
  std::vector<std::string> lines;
  std::string current;
  // An empty word counts as a started line too, which an empty current alone could not show. That
  // keeps leading blanks: " a" gives the words "" and "a", rejoined as " a".
  bool hasCurrent = false;
  for (const std::string& word : splitWords(paragraph)) {
    std::string rest = word;
    if (hasCurrent) {
      std::string candidate = current + " " + word;
      if (measure(candidate) <= width + kFitSlack) {
        current = std::move(candidate);
        continue;
      }
      // The head has to fit beside what the line already holds: with a width of 100 and 70 taken
      // by the line and its blank, 30 remain for the head and its hyphen.
      if (auto split = softBreak(measure, word, width - measure(current + " "))) {
        current += " " + split->first;
        rest = std::move(split->second);
      }
      lines.push_back(std::move(current));
      current.clear();
    }
    // Each pass that goes on moves at least one character to a finished line, so the loop ends
    // even at width 0.
    while (measure(rest) > width + kFitSlack) {
      // Starts behind the first character without measuring it, then grows while the next one
      // still fits. On leaving the loop, end is the last cut that fits, or one character when not
      // even that does.
      std::size_t end = measure.charEnd(rest, 0);
      for (std::size_t next = end; next < rest.size(); end = next) {
        next = measure.charEnd(rest, end);
        if (measure(rest.substr(0, next)) > width + kFitSlack) break;
      }
      // Reached when a single character is wider than the line. It stays whole and overhangs;
      // cutting it off would leave an empty rest to start another line.
      if (end >= rest.size()) break;
      const std::size_t hyphen = rest.rfind('-', end - 1);
      // A hyphen in first place is no break point, or a leading minus sign would stand alone on
      // its line.
      const bool typed = hyphen != std::string::npos && hyphen > 0;
      // The cut moves back to just behind the hyphen: when five characters of "AB-CDEF" fit, end
      // goes from 5 to 3 and the line is "AB-".
      if (typed) end = hyphen + 1;
      // A soft hyphen beats a split between letters, and a typed hyphen when further on.
      if (auto split = softBreak(measure, rest, width);
          split && (!typed || split->second.size() < rest.size() - end)) {
        lines.push_back(std::move(split->first));
        rest = std::move(split->second);
        continue;
      }
      lines.push_back(rest.substr(0, end));
      rest.erase(0, end);
    }
    // What is left opens the next line, so the following word can still join it.
    current = std::move(rest);
    hasCurrent = true;
  }
  if (hasCurrent) lines.push_back(std::move(current));
  if (lines.empty()) lines.emplace_back();
  // Measure has ignored these marks all along, so removing them now changes no line's width.
  for (std::string& line : lines) line = withoutSoftHyphens(std::move(line), measure.unicode);
  return lines;
}

// The last line shown of a text cut off after it: ends in "…" within the width.
std::string withEllipsis(std::string line, const Measure& measure, double width) {
  const std::string mark = measure.unicode ? "\xE2\x80\xA6" : "\x85";
  // Blanks before the mark are dropped at each step, so a cut after a word gives "word…" and not
  // "word …".
  const auto trimBlanks = [&] {
    while (!line.empty() && line.back() == ' ') line.pop_back();
  };
  trimBlanks();
  // The mark is measured together with the line. When even the mark alone is too wide, the loop
  // stops at an empty line and the mark is returned by itself.
  while (!line.empty() && measure(line + mark) > width + kFitSlack) {
    // Continuation bytes go first and the lead byte after them, so no UTF-8 character is left half
    // removed.
    while (measure.unicode && !line.empty() &&
           (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80)
      line.pop_back();
    if (!line.empty()) line.pop_back();
    trimBlanks();
  }
  return line + mark;
}

class TextNode : public Node {
 public:
  TextNode(std::vector<std::string> utf8, TextStyle style, TextOptions options)
      : source_(std::move(utf8)), given_(style), style_(style), options_(options) {}
  // One line already set (a piece of a flowing text).
  TextNode(std::string line, bool unicode, TextStyle style, TextOptions options)
      : given_(style), style_(style), options_(options) {
    // This line is in the font's encoding already. Filling set_ keeps layout from converting it a
    // second time, and source_ stays empty.
    set_ = SetText{{std::move(line)}, unicode};
  }

  Size layout(LayoutContext& ctx, double maxWidth) override {
    // The conversion asks the context which glyphs exist, so it waits for the first layout; later
    // layouts reuse the result.
    if (!set_) set_ = setFor(source_, ctx);
    const std::vector<std::string>& paragraphs = set_->paragraphs;
    const double avail = std::max(0.0, options_.width.value_or(maxWidth));
    const auto maxLines = static_cast<std::size_t>(std::max(0, options_.maxLines));
    const auto measureAt = [&](const TextStyle& style) {
      return Measure{ctx, style, set_->unicode};
    };
    // Every layout starts from the size asked for. Starting from the last result would shrink the
    // text further each time.
    style_ = given_;
    if (options_.wholeWords && options_.minSize > 0 && options_.minSize < given_.size) {
      // A size passes when each word fits a line whole and the wrapped lines stay within maxLines.
      // The text is wrapped anew for each size tried, since the breaks move with it.
      const auto fits = [&](const TextStyle& style) {
        const Measure measure = measureAt(style);
        std::size_t count = 0;
        for (const std::string& p : paragraphs) {
          for (const std::string& word : splitWords(p))
            if (measure(word) > avail + kFitSlack) return false;
          count += wrapParagraph(measure, p, avail).size();
        }
        return maxLines == 0 || count <= maxLines;
      };
      // Shrinks by 5 percent a step and stops at minSize whether the text fits or not: from 12
      // with a minimum of 11 it tries 12 and 11.4, then settles for 11.
      while (style_.size > options_.minSize && !fits(style_))
        style_.size = std::max(options_.minSize, style_.size * 0.95);
    } else if (options_.minSize > 0 && options_.minSize < given_.size) {
      // Width is taken as proportional to size, so one measurement is enough: a 12 point text 200
      // wide in a space of 150 gives 12 * 150 / 200 * 0.995 = 8.955. With a minSize of 9 it would
      // be set at 9 and wrapped.
      const Measure measure = measureAt(given_);
      double widest = 0;
      for (const std::string& p : paragraphs) widest = std::max(widest, measure(p));
      // A hair under the exact fit, so rounding never wraps the last character.
      if (widest > avail && widest > 0)
        style_.size = std::max(options_.minSize, given_.size * avail / widest * 0.995);
    }
    const Measure measure = measureAt(style_);
    lines_.clear();
    widths_.clear();
    for (const std::string& p : paragraphs)
      for (std::string& line : wrapParagraph(measure, p, avail)) lines_.push_back(std::move(line));
    // Never cut off unmarked: the last line kept says that more follows.
    if (maxLines > 0 && lines_.size() > maxLines) {
      // The kept line gets its mark even when it is short, since the lines after it are lost
      // either way.
      lines_.resize(maxLines);
      lines_.back() = withEllipsis(std::move(lines_.back()), measure, avail);
    }
    double widest = 0;
    for (const std::string& line : lines_) {
      // One width per line in the same order; paint uses the same index for both lists.
      widths_.push_back(measure(line));
      widest = std::max(widest, widths_.back());
    }
    // Start-aligned text takes its own width, so neighbours in a row can follow closely. Centred
    // or end-aligned text takes all the space, because within its own width there would be nothing
    // to align against.
    double w = std::min(widest, avail);
    if (options_.width)
      w = *options_.width;
    else if (options_.align != Align::Start)
      w = avail;
    // Each paragraph yields at least one line, so an empty text still has a height: 14.4 at size
    // 12 with the default line height.
    size_ = {w, lineHeight() * static_cast<double>(lines_.size())};
    return size_;
  }

  void paint(Painter& painter, double x, double y) const override {
    // The text is placed by its baseline, not by the top of the line. At size 10 with line height
    // 1.2 the line is 12 high, and the baseline lies (12 - 9.25) / 2 + 7.18 = 8.555 below its top.
    const double lh = lineHeight();
    // Helvetica: ascender 718, descender -207 per 1000; the glyphs sit centred in the line.
    const double baselineOffset = (lh - 0.925 * style_.size) / 2 + 0.718 * style_.size;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      const double dx = alignOffset(options_.align, size_.w, widths_[i]);
      painter.text(x + dx, y + lh * static_cast<double>(i) + baselineOffset, lines_[i], style_,
                   set_->unicode);
    }
  }

  std::vector<NodePtr> pieces() const override {
    if (lines_.size() < 2) return {};
    std::vector<NodePtr> out;
    TextOptions one = options_;
    // The fixed width keeps an aligned line where it stood in the whole text.
    one.width = size_.w;
    one.maxLines = 1;
    // style_ holds the size already reduced to fit, so a piece must not be shrunk again. Pieces
    // are new nodes and need their own layout before they are painted.
    one.minSize = 0;
    for (const std::string& line : lines_)
      out.push_back(std::make_shared<TextNode>(line, set_->unicode, style_, one));
    return out;
  }

 private:
  // Follows the size as set, so shrunk text also moves its lines closer together.
  double lineHeight() const { return style_.size * options_.lineHeight; }
  std::vector<std::string> source_;  // UTF-8 paragraphs
  // Empty until the first layout, except in a piece, where the constructor fills it.
  std::optional<SetText> set_;
  TextStyle given_;
  TextStyle style_;  // as set: given_, or smaller to fit (minSize)
  TextOptions options_;
  std::vector<std::string> lines_;
  std::vector<double> widths_;
};

// ---- fixed space ----

class SizedNode : public Node {
 public:
  SizedNode(double w, double h) : fixed_{w, h} {}
  // The width offered is ignored, so fixed space can be wider than what is left.
  Size layout(LayoutContext&, double) override {
    size_ = fixed_;
    return size_;
  }
  void paint(Painter&, double, double) const override {}

 private:
  Size fixed_;
};

// ---- box ----

class BoxNode : public Node {
 public:
  BoxNode(NodePtr child, BoxOptions options) : child_(std::move(child)), o_(options) {}

  Size layout(LayoutContext& ctx, double maxWidth) override {
    const double outer = o_.width.value_or(maxWidth);
    // Padding comes out of the width before the child sees it: a box 200 wide with 10 on each side
    // offers 180.
    const double inner = std::max(0.0, outer - o_.padding.left - o_.padding.right);
    Size c = child_ ? child_->layout(ctx, inner) : Size{};
    // Without a fixed width the box closes around its child instead of filling maxWidth. A missing
    // child counts as size zero, which leaves the padding.
    size_.w = o_.width.value_or(c.w + o_.padding.left + o_.padding.right);
    // A fixed height overrides both minHeight and the child's need; a taller child then hangs over
    // the edge unless clip is set.
    size_.h = o_.height.value_or(std::max(o_.minHeight, c.h + o_.padding.top + o_.padding.bottom));
    return size_;
  }

  void paint(Painter& painter, double x, double y) const override {
    // Fill and border go first, so the child is drawn on top of them.
    painter.rect(x, y, size_.w, size_.h, o_.radius, o_.fill, o_.border, o_.borderWidth);
    if (!child_) return;
    const double innerW = size_.w - o_.padding.left - o_.padding.right;
    const double innerH = size_.h - o_.padding.top - o_.padding.bottom;
    const double cx = x + o_.padding.left + alignOffset(o_.alignX, innerW, child_->size().w);
    const double cy = y + o_.padding.top + alignOffset(o_.alignY, innerH, child_->size().h);
    if (o_.clip) {
      // A clip stays in force until the saved graphics state is restored, so without this pair
      // everything drawn later on the page would be cut as well.
      painter.save();
      painter.clip(x, y, size_.w, size_.h);
      child_->paint(painter, cx, cy);
      painter.restore();
    } else {
      child_->paint(painter, cx, cy);
    }
  }

 private:
  NodePtr child_;
  BoxOptions o_;
};

// ---- column ----

class ColumnNode : public Node {
 public:
  ColumnNode(std::vector<NodePtr> children, Align align, std::optional<double> width)
      : children_(std::move(children)), align_(align), width_(width) {}

  Size layout(LayoutContext& ctx, double maxWidth) override {
    const double avail = width_.value_or(maxWidth);
    double widest = 0, height = 0;
    for (const NodePtr& c : children_) {
      // Height is not limited here: each child gets the full width and the heights simply add up.
      const Size s = c->layout(ctx, avail);
      widest = std::max(widest, s.w);
      height += s.h;
    }
    size_ = {width_.value_or(widest), height};
    return size_;
  }

  void paint(Painter& painter, double x, double y) const override {
    for (const NodePtr& c : children_) {
      c->paint(painter, x + alignOffset(align_, size_.w, c->size().w), y);
      y += c->size().h;
    }
  }

  std::vector<NodePtr> pieces() const override {
    // A lone child is handed on as the one piece only if it can itself be split, so that the split
    // can go on inside it.
    if (children_.size() < 2 && (children_.empty() || children_.front()->pieces().empty()))
      return {};
    if (align_ == Align::Start) return children_;
    std::vector<NodePtr> out;
    // Once placed separately, a piece no longer knows the column's width. The box around it
    // restores that: a child 100 wide, centred in a column of 300, keeps its offset of 100. These
    // boxes are new and need a layout before painting.
    for (const NodePtr& c : children_)
      out.push_back(std::make_shared<BoxNode>(c, BoxOptions{.width = size_.w, .alignX = align_}));
    return out;
  }

 private:
  std::vector<NodePtr> children_;
  Align align_;
  std::optional<double> width_;
};

// ---- row ----

class ExpandedNode : public Node {
 public:
  ExpandedNode(NodePtr child, double flex) : child_(std::move(child)), flex_(flex) {}
  double flex() const { return flex_; }
  Size layout(LayoutContext& ctx, double maxWidth) override {
    const Size c = child_->layout(ctx, maxWidth);
    // Claims the whole share even when the child is narrower; the child is then painted at its
    // left edge.
    size_ = {maxWidth, c.h};
    return size_;
  }
  void paint(Painter& painter, double x, double y) const override { child_->paint(painter, x, y); }

 private:
  NodePtr child_;
  double flex_;
};

class RowNode : public Node {
 public:
  RowNode(std::vector<NodePtr> children, MainAlign main, Align cross)
      : children_(std::move(children)), main_(main), cross_(cross) {}

  // Works in two rounds, since the width left over is known only after the fixed children are
  // measured. In a row of 300 with a fixed child of 60, flex values of 1 and 2 receive 80 and 160.
  Size layout(LayoutContext& ctx, double maxWidth) override {
    double used = 0, flexSum = 0;
    for (const NodePtr& c : children_) {
      // Only direct children are recognised; an expanded node wrapped in a box is measured like
      // any fixed child.
      if (auto* e = dynamic_cast<ExpandedNode*>(c.get())) {
        flexSum += e->flex();
        continue;
      }
      // Earlier children are served first and later ones get what remains, down to 0.
      used += c->layout(ctx, std::max(0.0, maxWidth - used)).w;
    }
    const double free = std::max(0.0, maxWidth - used);
    double height = 0;
    for (const NodePtr& c : children_) {
      if (auto* e = dynamic_cast<ExpandedNode*>(c.get()))
        e->layout(ctx, free * e->flex() / flexSum);
      // Taken in the second round because an expanded child's height depends on its share of the
      // width.
      height = std::max(height, c->size().h);
    }
    const bool fill = flexSum > 0 || main_ != MainAlign::Start;
    double total = 0;
    for (const NodePtr& c : children_) total += c->size().w;
    // Children wider than the space offered widen the row rather than being cut or squeezed.
    size_ = {fill ? std::max(maxWidth, total) : total, height};
    // Horizontal positions.
    offsets_.clear();
    // Nothing is spare when the row closes around its children or expanded ones have taken the
    // rest, so main_ then has no effect.
    const double spare = std::max(0.0, size_.w - total);
    // With SpaceBetween, three children of 50 in a width of 300 leave 150 spare, so 75 goes
    // between them and they start at 0, 125 and 250. A single child stays at the left.
    double x = 0, between = 0;
    if (main_ == MainAlign::Center)
      x = spare / 2;
    else if (main_ == MainAlign::End)
      x = spare;
    else if (main_ == MainAlign::SpaceBetween && children_.size() > 1)
      between = spare / static_cast<double>(children_.size() - 1);
    for (const NodePtr& c : children_) {
      offsets_.push_back(x);
      x += c->size().w + between;
    }
    return size_;
  }

  void paint(Painter& painter, double x, double y) const override {
    for (std::size_t i = 0; i < children_.size(); ++i) {
      const NodePtr& c = children_[i];
      c->paint(painter, x + offsets_[i], y + alignOffset(cross_, size_.h, c->size().h));
    }
  }

 private:
  std::vector<NodePtr> children_;
  MainAlign main_;
  Align cross_;
  std::vector<double> offsets_;
};

// ---- stack ----

class StackNode : public Node {
 public:
  explicit StackNode(std::vector<Positioned> children) : children_(std::move(children)) {}
  Size layout(LayoutContext& ctx, double maxWidth) override {
    size_ = {};
    for (const Positioned& p : children_) {
      const Size s = p.node->layout(ctx, std::max(0.0, maxWidth - p.dx));
      // The size reaches from the stack's own corner to the farthest right and bottom edges. A
      // child with a negative offset is drawn outside it without enlarging it.
      size_.w = std::max(size_.w, p.dx + s.w);
      size_.h = std::max(size_.h, p.dy + s.h);
    }
    return size_;
  }
  void paint(Painter& painter, double x, double y) const override {
    // Painted in list order, so later children cover earlier ones.
    for (const Positioned& p : children_) p.node->paint(painter, x + p.dx, y + p.dy);
  }

 private:
  std::vector<Positioned> children_;
};

// ---- image ----

class ImageNode : public Node {
 public:
  ImageNode(std::string bytes, double w, double h, Align ax, Align ay)
      : bytes_(std::move(bytes)), box_{w, h}, ax_(ax), ay_(ay) {}
  Size layout(LayoutContext& ctx, double) override {
    // The image is fetched here because paint has no context to load it from.
    image_ = ctx.image(bytes_);
    // The whole area is taken up whatever the picture's proportions, so these do not move the
    // nodes around it.
    size_ = box_;
    return size_;
  }
  void paint(Painter& painter, double x, double y) const override {
    const double iw = HPDF_Image_GetWidth(image_), ih = HPDF_Image_GetHeight(image_);
    if (iw <= 0 || ih <= 0) return;
    // The tighter direction decides: a picture of 400 x 200 in an area of 100 x 100 is scaled by
    // 0.25 to 100 x 50 and, when centred, starts 25 lower. Small pictures are enlarged in the same
    // way.
    const double scale = std::min(box_.w / iw, box_.h / ih);
    const double w = iw * scale, h = ih * scale;
    painter.image(image_, x + alignOffset(ax_, box_.w, w), y + alignOffset(ay_, box_.h, h), w, h);
  }

 private:
  std::string bytes_;
  Size box_;
  Align ax_, ay_;
  // Null until layout has run; this node does not release it.
  HPDF_Image image_ = nullptr;
};

// ---- barcodes ----

struct Module {
  double x, y, w, h;  // fractions of the symbol's size
};

// Encodes the content with zint and returns its bars or squares as rectangles, independent of any
// final size. Throws PdfError with zint's own reason when the content cannot be encoded.
std::vector<Module> encodeSymbol(int symbology, int option1, std::string_view content,
                                 const char* what, int inputMode = UNICODE_MODE) {
  zint_symbol* symbol = ZBarcode_Create();
  if (!symbol) throw PdfError(std::string(what) + " konnte nicht erzeugt werden.");
  symbol->symbology = symbology;
  symbol->input_mode = inputMode;
  symbol->show_hrt = 0;
  // With no margin or border the modules fill the area edge to edge, so a quiet zone has to come
  // from the layout around the symbol.
  symbol->whitespace_width = 0;
  symbol->border_width = 0;
  // For QR codes this is the error correction level. 0 leaves zint's default in place, as for Code
  // 128.
  if (option1 > 0) symbol->option_1 = option1;
  int rc = ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(content.data()),
                           static_cast<int>(content.size()));
  // Codes below ZINT_ERROR are warnings and the symbol is still usable; vector output is built
  // only then.
  if (rc < ZINT_ERROR) rc = ZBarcode_Buffer_Vector(symbol, 0);
  if (rc >= ZINT_ERROR) {
    // The message lies inside the symbol, so it is copied before the symbol is deleted.
    const std::string reason = symbol->errtxt;
    ZBarcode_Delete(symbol);
    throw PdfError(std::string(what) + " konnte nicht erzeugt werden: " + reason);
  }
  std::vector<Module> modules;
  // Dividing by the symbol's own size makes the result independent of zint's scale: a bar at 10
  // and 2 wide in a symbol of 200 becomes 0.05 and 0.01.
  const double W = symbol->vector->width, H = symbol->vector->height;
  for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next)
    modules.push_back({r->x / W, r->y / H, r->width / W, r->height / H});
  ZBarcode_Delete(symbol);
  return modules;
}

class SymbolNode : public Node {
 public:
  SymbolNode(std::vector<Module> modules, double w, double h, Color color)
      : modules_(std::move(modules)), box_{w, h}, color_(color) {}
  Size layout(LayoutContext&, double) override {
    size_ = box_;
    return size_;
  }
  // The fractions are stretched separately in each direction, so a symbol fills its area exactly;
  // a QR code stays square because qrCode passes one size for both. With no modules the space is
  // kept and nothing is drawn.
  void paint(Painter& painter, double x, double y) const override {
    for (const Module& m : modules_)
      painter.fillRect(x + m.x * box_.w, y + m.y * box_.h, m.w * box_.w, m.h * box_.h, color_);
  }

 private:
  std::vector<Module> modules_;
  Size box_;
  Color color_;
};

// ---- transform ----

class TransformNode : public Node {
 public:
  TransformNode(NodePtr child, double radians, double opacity)
      : child_(std::move(child)), radians_(radians), opacity_(opacity) {}
  Size layout(LayoutContext& ctx, double maxWidth) override {
    size_ = child_->layout(ctx, maxWidth);
    return size_;
  }
  void paint(Painter& painter, double x, double y) const override {
    painter.save();
    // The coordinate system is turned, not the child, so the child is painted at its usual
    // position. The restore below ends both the turn and the opacity for whatever follows.
    if (radians_ != 0) painter.rotateAbout(x + size_.w / 2, y + size_.h / 2, radians_);
    if (opacity_ < 1) painter.setOpacity(std::max(0.0, opacity_));
    child_->paint(painter, x, y);
    painter.restore();
  }

 private:
  NodePtr child_;
  double radians_, opacity_;
};

}  // namespace

NodePtr text(std::string_view utf8, TextStyle style, TextOptions options) {
  // Typed text may carry "\r\n" or a lone "\r" (pasted, imported): each is one break.
  std::vector<std::string> paragraphs;
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = utf8.find_first_of("\r\n", start);
    paragraphs.emplace_back(utf8.substr(start, nl == std::string_view::npos ? nl : nl - start));
    if (nl == std::string_view::npos) break;
    // "\r\n" is passed over as a pair, otherwise it would add an empty paragraph: "a\r\n\r\nb"
    // gives "a", "" and "b". A break at the very end leaves an empty last paragraph.
    start = nl + (utf8.compare(nl, 2, "\r\n") == 0 ? 2 : 1);
  }
  return std::make_shared<TextNode>(std::move(paragraphs), style, options);
}

// Has no width, so it cannot widen a column; hgap has no height for the same reason in a row.
NodePtr gap(double height) {
  return std::make_shared<SizedNode>(0, height);
}
NodePtr hgap(double width) {
  return std::make_shared<SizedNode>(width, 0);
}
NodePtr sized(double width, double height) {
  return std::make_shared<SizedNode>(width, height);
}

NodePtr column(std::vector<NodePtr> children, Align crossAlign, std::optional<double> width) {
  return std::make_shared<ColumnNode>(std::move(children), crossAlign, width);
}

NodePtr row(std::vector<NodePtr> children, MainAlign mainAlign, Align crossAlign) {
  return std::make_shared<RowNode>(std::move(children), mainAlign, crossAlign);
}

NodePtr expanded(NodePtr child, double flex) {
  // A flex of zero or less becomes 1, which keeps the flex sum RowNode divides by above zero.
  return std::make_shared<ExpandedNode>(std::move(child), flex > 0 ? flex : 1);
}

NodePtr box(NodePtr child, BoxOptions options) {
  return std::make_shared<BoxNode>(std::move(child), options);
}

NodePtr stack(std::vector<Positioned> children) {
  return std::make_shared<StackNode>(std::move(children));
}

NodePtr image(std::string bytes, double width, double height, Align alignX, Align alignY) {
  return std::make_shared<ImageNode>(std::move(bytes), width, height, alignX, alignY);
}

NodePtr qrCode(std::string_view content, double size, QrLevel level, Color color) {
  // Empty content leaves the area empty.
  std::vector<Module> modules;
  // The level's number goes to zint as it is. Unlike in code128, content that cannot be encoded
  // throws PdfError out of this call.
  if (!content.empty())
    modules = encodeSymbol(BARCODE_QRCODE, static_cast<int>(level), content, "QR-Code");
  return std::make_shared<SymbolNode>(std::move(modules), size, size, color);
}

NodePtr code128(std::string_view content, double width, double height, Color color) {
  std::vector<Module> modules;
  // The content is free text (an IMEI field): characters outside Latin-1 are mapped as
  // in text, and a content the symbology cannot hold leaves the area empty rather
  // than failing the whole document; the text itself is printed beside it anyway.
  const std::string latin1 = toWinAnsi(content);
  if (!latin1.empty()) {
    try {
      // DATA_MODE makes zint take the bytes as they are. In the default mode they would be read as
      // UTF-8, which single WinAnsi bytes above 127 are not.
      modules = encodeSymbol(BARCODE_CODE128, 0, latin1, "Barcode", DATA_MODE);
    } catch (const PdfError& e) {
      // The failure is only logged; modules stays empty, and the node below keeps its full width
      // and height.
      logger().e(std::string("Barcode ausgelassen: ") + e.what());
    }
  }
  return std::make_shared<SymbolNode>(std::move(modules), width, height, color);
}

NodePtr transformed(NodePtr child, double radians, double opacity) {
  return std::make_shared<TransformNode>(std::move(child), radians, opacity);
}

}  // namespace korvanto::pdf
