#pragma once
// The one place that turns the shop's two colours into the program's look: a palette
// for the Fusion style and a style sheet, light and dark. Widgets ask currentTheme()
// for colours they paint themselves and mark their role with the "kind" property,
// which the style sheet picks up.
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QPointF>
#include <QString>
#include <cstdint>

class QApplication;
class QPainter;
class QWidget;

namespace korvanto {

enum class ThemeMode { light, dark };

struct Theme {
  ThemeMode mode = ThemeMode::light;
  QColor primary;      // filled buttons, title bars
  QColor onPrimary;    // text and icons on primary
  QColor accent;       // icons and links on the surface (primary, lighter in the dark)
  QColor secondary;    // the shop's second colour: info marks
  QColor error;        // failure marks
  QColor danger;       // delete buttons
  QColor window;       // behind the cards
  QColor surface;      // cards, dialogs, fields
  QColor onSurface;    // text
  QColor muted;        // secondary text, disabled icons
  QColor outline;      // field borders, grid lines
  QColor headerFill;   // table header row
  QColor hover;        // hovered and selected rows
  QColor fieldFill;    // inside text fields
  QColor messageFill;  // message bar
  QColor container;    // tinted panels: list tiles, history boxes, quiet boxes
  QColor highlight;    // the highlighted row of a suggestion list
  QColor success;      // done marks: saved, sent, exported
  QColor warning;      // attention marks that are no failure
  QColor indicator;    // outline of check boxes, radio buttons and scroll handles
  QColor lockedFill;   // inside fields that cannot be edited (a stored record)
  QColor disabledFill;  // buttons that cannot be pressed; their text is `muted`

  static constexpr std::uint32_t kShopPrimary = 0xFF4042E2;
  // A teal: a shop without a second colour must not have every notice look like a failure.
  static constexpr std::uint32_t kShopSecondary = 0xFF00897B;

  static Theme make(ThemeMode mode, std::uint32_t primary = kShopPrimary,
                    std::uint32_t secondary = kShopSecondary);

  QPalette palette() const;
  QString styleSheet() const;
  bool dark() const { return mode == ThemeMode::dark; }
};

// Sets the Fusion style, the palette and the style sheet for the whole program and
// remembers the theme for currentTheme().
void applyTheme(QApplication& app, const Theme& theme);
// GUI thread only.
const Theme& currentTheme();

// Near-black or white, whichever reads better on the colour (a status colour filling a
// row is the same in light and dark mode; the theme's text colour is not).
QColor readableTextOn(const QColor& background);

// The one rule for text and icons on a coloured fill (tiles, cards, price boxes, status
// rows, badges): the fill is laid over what lies behind it (its transparency counts;
// behind defaults to the theme's surface) and near-black or white is taken, whichever
// reads better.
QColor textOn(const QColor& background, const QColor& behind = QColor());
// `top` laid over `under` by its alpha.
QColor compositeOver(const QColor& top, const QColor& under);
// Contrast ratio of two opaque colours as accessibility rules measure it (1 .. 21).
double contrastRatio(const QColor& a, const QColor& b);

// The type scale: every text of the program takes one of these sizes (pixels) and one of
// the four weights. Labels take them through setKind ("caption", "body", "subtitle",
// "title", "heading", "display"); painted text through themeFont.
enum class TextRole { caption, body, subtitle, title, headline, display };
namespace weight {
inline constexpr int regular = 400, medium = 500, semiBold = 600, bold = 700;
}
int textSize(TextRole role);
QFont themeFont(TextRole role, int fontWeight = weight::regular);
// The program's type face: Inter (bundled by the fonts-inter package), DejaVu Sans where
// it is missing. Loaded once; applyTheme calls it.
QString uiFontFamily();

// The spacing scale: margins and gaps are multiples from here, not free numbers.
namespace space {
inline constexpr int xs = 4, s = 8, m = 12, l = 16, xl = 24, xxl = 32;
}
// One height for primary buttons, one for dense rows (lists, tables, chips).
inline constexpr int kPrimaryButtonHeight = 40;
inline constexpr int kDenseRowHeight = 32;
// Check boxes and radio buttons are never smaller than this.
inline constexpr int kIndicatorSize = 18;

// A check box drawn by hand (table cells) as the style sheet draws QCheckBox: a rounded
// square of kIndicatorSize centred on `centre`, outlined when off, filled with the primary
// colour and a tick when on. `outline` replaces the off outline and leaves the empty box
// unfilled (a box on a coloured row).
void paintCheckIndicator(QPainter& painter, const QPointF& centre, bool checked,
                         const QColor& outline = QColor());

// Sets the "kind" property the style sheet selects on (e.g. "primary", "card").
void setKind(QWidget* widget, const char* kind);

}  // namespace korvanto
