#pragma once
// A small box layout for PDF pages: text, rows, columns, boxes, images and
// barcodes. Positions are in PDF points measured from the top-left corner.
// Nodes are built by the free functions below and laid out by PdfDocument. A node
// keeps its own layout, so one node must not stand in two places of a document.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korvanto::pdf {

// Failures of building a document (page limit, unreadable image, libharu).
class PdfError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Color {
  double r = 0, g = 0, b = 0;
  // "#rrggbb" (or "rrggbb"); anything else gives black.
  static Color hex(std::string_view text);
  static Color black() { return {0, 0, 0}; }
  static Color white() { return {1, 1, 1}; }
};

enum class Align { Start, Center, End };
enum class MainAlign { Start, Center, End, SpaceBetween };

struct TextStyle {
  double size = 12;
  bool bold = false;
  bool italic = false;
  Color color = Color::black();
  bool strike = false;
};

struct Insets {
  double left = 0, top = 0, right = 0, bottom = 0;
  static Insets all(double v) { return {v, v, v, v}; }
  static Insets symmetric(double h, double v) { return {h, v, h, v}; }
};

struct Size {
  double w = 0, h = 0;
};

class LayoutContext;  // text measure and image loading, owned by the document
class Painter;        // drawing on one page

class Node {
 public:
  virtual ~Node() = default;
  // Lays the node out for the available width; the result is kept in size().
  virtual Size layout(LayoutContext& ctx, double maxWidth) = 0;
  virtual void paint(Painter& painter, double x, double y) const = 0;
  // Pieces a flowing section may put on different pages (after layout); empty
  // when the node cannot be split.
  virtual std::vector<std::shared_ptr<Node>> pieces() const { return {}; }
  const Size& size() const { return size_; }

 protected:
  Size size_;
};
using NodePtr = std::shared_ptr<Node>;

struct TextOptions {
  std::optional<double> width;  // fixed width; else the text's own, at most the space given
  // 0 = no limit; a text that needs more lines is cut off after the last one, which
  // then ends in "…".
  int maxLines = 0;
  Align align = Align::Start;
  double lineHeight = 1.2;  // times the font size
  // When above 0: a text wider than its space is first set smaller, down to this size,
  // and only then wrapped (a number that must not be cut).
  double minSize = 0;
  // With minSize: set smaller until no word has to be split and the text fits in maxLines
  // (a name that reads wrong when broken mid-word); split only what minSize cannot hold.
  bool wholeWords = false;
};

struct BoxOptions {
  std::optional<double> width;
  std::optional<double> height;
  // Without a fixed height: at least this tall, taller when the child needs it.
  double minHeight = 0;
  Insets padding;
  std::optional<Color> fill;
  std::optional<Color> border;
  double borderWidth = 1;
  double radius = 0;
  Align alignX = Align::Start;  // of the child inside a fixed size
  Align alignY = Align::Start;
  bool clip = false;  // cut the child off at the box edge
};

enum class QrLevel { L = 1, M = 2, Q = 3, H = 4 };

struct Positioned {
  double dx = 0, dy = 0;
  NodePtr node;
};

// Text in UTF-8; "\n" (also "\r\n" or "\r") breaks the line. Wraps at blanks, splits words
// longer than a line (after a hyphen when one fits). Set in Helvetica when every letter is
// in WinAnsi, else in the embedded face that has the letters (see UnicodeFont), with
// pictographs from the symbols' face (SymbolFont); a character no face has prints as "□".
NodePtr text(std::string_view utf8, TextStyle style = {}, TextOptions options = {});
// Empty space.
NodePtr gap(double height);
NodePtr hgap(double width);
NodePtr sized(double width, double height);
// Children top to bottom; crossAlign places narrower children in the widest's width
// (or in `width` when given).
NodePtr column(std::vector<NodePtr> children, Align crossAlign = Align::Start,
               std::optional<double> width = std::nullopt);
// Children left to right. A row takes the whole width given when its alignment is not
// Start or when it holds an expanded child; crossAlign is vertical.
NodePtr row(std::vector<NodePtr> children, MainAlign mainAlign = MainAlign::Start,
            Align crossAlign = Align::Start);
// In a row: takes the width left over, shared by flex.
NodePtr expanded(NodePtr child, double flex = 1);
NodePtr box(NodePtr child, BoxOptions options);
// Children drawn over each other at their offsets.
NodePtr stack(std::vector<Positioned> children);
// Picture bytes (PNG, JPEG or anything Qt reads) fitted with its proportions into
// width x height, placed by align inside that area.
NodePtr image(std::string bytes, double width, double height, Align alignX = Align::Center,
              Align alignY = Align::Center);
NodePtr qrCode(std::string_view content, double size, QrLevel level, Color color = Color::black());
// Code 128 without the text line, of the content as WinAnsi text (as printed); empty
// content, or one the symbology cannot hold, draws nothing.
NodePtr code128(std::string_view content, double width, double height,
                Color color = Color::black());
// The child turned by `radians` (counter-clockwise, i.e. rising to the right) about
// its centre and drawn with the opacity; the space taken is the unturned child's.
NodePtr transformed(NodePtr child, double radians, double opacity = 1);

}  // namespace korvanto::pdf
