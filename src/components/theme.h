#pragma once
// The one place that turns the shop's two colours into the program's look: a palette
// for the Fusion style and a style sheet, light and dark. Widgets ask currentTheme()
// for colours they paint themselves and mark their role with the "kind" property,
// which the style sheet picks up.
#include <QColor>
#include <QPalette>
#include <QString>
#include <cstdint>

class QApplication;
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

  static constexpr std::uint32_t kShopPrimary = 0xFF4042E2;
  static constexpr std::uint32_t kShopSecondary = 0xFFE73A60;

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

// Sets the "kind" property the style sheet selects on (e.g. "primary", "card").
void setKind(QWidget* widget, const char* kind);

}  // namespace korvanto
