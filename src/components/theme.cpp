/*
 * Derives the application's colours, fonts, palette and style sheet from a mode and two base
 * colours, and installs them on the QApplication. Theme::make builds a Theme value; applyTheme
 * copies it into the shared g_theme, then sets font, style, palette and sheet in that order.
 * paintCheckIndicator and textOn read it back through currentTheme and so follow the last
 * applyTheme. Widgets are matched to rules in the sheet mainly by a "kind" property, which setKind
 * writes. Text colours are chosen by contrast, measured with relativeLuminance.
 */
#include "components/theme.h"

#include "components/ink.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QLabel>
#include <QPixmap>
#include <QProxyStyle>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QWidget>

#include "components/icons.h"
#include "core/utils/colors.h"

namespace korvanto {
namespace {

// Gives currentTheme a value before the first applyTheme. At namespace scope it is normally built
// before main(), when no QApplication exists: make must keep to colour arithmetic and create no
// pixmaps or widgets.
Theme g_theme = Theme::make(ThemeMode::light);

// The top byte is alpha and is kept: 0xFFC62828 is opaque, 0x00C62828 would be fully transparent.
// Colours handed to make therefore need their FF byte.
QColor argb(std::uint32_t v) {
  return QColor::fromRgba(v);
}

// Translucent colours come out as #aarrggbb, the order in which Qt style sheets read eight digits;
// alpha 204 puts cc in front.
QString css(const QColor& c) {
  return c.alpha() == 255 ? c.name(QColor::HexRgb) : c.name(QColor::HexArgb);
}

// Weighted sum of linearised channels, from 0 for black to 1 for white. Alpha plays no part, so a
// translucent colour must first be flattened with compositeOver. For 0x212121 each channel is
// 33/255 = 0.129, which linearises to about 0.0152; the weights add up to 1, so that is also the
// result.
double relativeLuminance(const QColor& c) {
  auto channel = [](double v) {
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The style sheet draws indicator marks from image files: they are drawn once per
// colour into a folder that lives as long as the program.
QString indicatorImage(Icon icon, const QColor& colour) {
  // Static, because the folder and its images are deleted with this object: as a plain local it
  // would take them away while the style sheet still refers to them.
  static QTemporaryDir dir;
  if (!dir.isValid()) return QString();
  // Icon number and colour, alpha included, form the file name, so another theme colour gets its
  // own file. mid(1) drops the leading #: opaque white ends up as ffffffff.
  const QString path = dir.filePath(QStringLiteral("mark_%1_%2.png")
                                        .arg(static_cast<int>(icon))
                                        .arg(colour.name(QColor::HexArgb).mid(1)));
  // Drawing takes a QPixmap, which needs an application object; hence styleSheet can only be
  // called once that exists.
  if (!QFile::exists(path)) makeIcon(icon, colour).pixmap(32, 32).save(path);
  return path;
}

}  // namespace

// Matches the sheet's QCheckBox::indicator for painting by hand. An invalid outline means the
// ordinary look, with theme outline and filled box. A valid one changes the empty box only; a
// checked box is drawn in primary either way.
void paintCheckIndicator(QPainter& painter, const QPointF& centre, bool checked,
                         const QColor& outline) {
  const Theme& t = currentTheme();
  // The pen straddles the rectangle's edge and adds 1 px on each side: with kIndicatorSize at 20
  // the rectangle is 18 and the mark 20 wide, like the sheet's 16 px indicator plus two 2 px
  // borders.
  const qreal side = kIndicatorSize - 2;  // the 2 px border drawn half inside
  const QRectF box(centre.x() - side / 2, centre.y() - side / 2, side, side);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(checked ? t.primary : (outline.isValid() ? outline : t.indicator), 2));
  // On a coloured row the empty box lets the row show through.
  painter.setBrush(checked              ? QBrush(t.primary)
                   : outline.isValid() ? QBrush(Qt::NoBrush)
                                       : QBrush(t.fieldFill));
  painter.drawRoundedRect(box, 4, 4);
  if (checked)
    makeIcon(Icon::check, t.onPrimary).paint(&painter, box.adjusted(1, 1, -1, -1).toRect());
  painter.restore();
}

// Later fields derive from earlier ones, so the order counts: onPrimary needs primary, container
// needs surface and primary, highlight needs container. The result is a plain value; nothing on
// screen changes until applyTheme gets it.
Theme Theme::make(ThemeMode mode, std::uint32_t primary, std::uint32_t secondary) {
  Theme t;
  t.mode = mode;
  t.primary = argb(primary);
  // White on the shop colour, unless the shop chose a light one.
  t.onPrimary = readableTextOn(t.primary);
  t.secondary = argb(secondary);
  // Red deep enough for white labels and to read on the grey page.
  t.danger = argb(0xFFC62828);
  if (mode == ThemeMode::light) {
    t.accent = t.primary;
    t.error = argb(0xFFC62828);
    // The page a shade darker than the cards and a firmer outline, so cards stand out.
    t.window = argb(0xFFECECF2);
    t.surface = Qt::white;
    t.onSurface = argb(0xFF1C1B22);
    t.muted = argb(0xFF62626E);
    t.outline = argb(0xFFCFCFDB);
    t.success = argb(0xFF2E7D32);
    t.warning = argb(0xFFB26A00);
    t.indicator = argb(0xFF7A7A88);
    t.headerFill = argb(0xFFF0F0F6);
    t.hover = argb(0xFFF5F5F5);
    t.fieldFill = Qt::white;
    t.lockedFill = argb(0xFFF5F5F9);
    t.disabledFill = argb(0xFFE2E2E8);
  } else {
    // The shop colour is too dark for icons and focus marks on a dark surface.
    t.accent = argb(lightenColor(primary, 0.45));
    // error colours text and borders on the surface, so it differs by mode; danger is a fill under
    // labels and keeps one red in both.
    t.error = argb(0xFFEF6B6B);
    t.window = argb(0xFF121216);
    t.surface = argb(0xFF1E1E24);
    t.onSurface = argb(0xFFE8E8EE);
    t.muted = argb(0xFFA2A2AE);
    t.outline = argb(0xFF474755);
    t.success = argb(0xFF66BB6A);
    t.warning = argb(0xFFFFB74D);
    t.indicator = argb(0xFF9A9AA8);
    t.headerFill = argb(0xFF2A2A32);
    // Fields a step above the card in the card's own blue-grey, their outline visible;
    // a neutral grey field looked pasted onto the tinted surface.
    t.hover = argb(0xFF383844);
    t.fieldFill = argb(0xFF2A2A33);
    // Locked fields sink back to the card's own shade; their outline stays.
    t.lockedFill = argb(0xFF222228);
    t.disabledFill = argb(0xFF34343C);
  }
  // A faint tint of the shop colour for panels on the surface.
  auto mix = [](const QColor& a, const QColor& b, double share) {
    // share is the part taken from b. The result is opaque, as fromRgbF defaults alpha to 1. In
    // light mode a primary channel of 0 turns white's 255 into 255 * 0.93 = 237.
    return QColor::fromRgbF(a.redF() * (1 - share) + b.redF() * share,
                            a.greenF() * (1 - share) + b.greenF() * share,
                            a.blueF() * (1 - share) + b.blueF() * share);
  };
  // In dark mode a surface channel of 0x1E (30) and a primary channel of 255 give 30 * 0.84 + 255
  // * 0.16 = 66.
  t.container =
      mode == ThemeMode::light ? mix(Qt::white, t.primary, 0.07) : mix(t.surface, t.primary, 0.16);
  t.highlight = QColor::fromRgba(darkenColor(t.container.rgba(), 0.95));
  // Grey 900; on the dark surface a shade lighter so the bar stands out.
  t.messageFill = argb(mode == ThemeMode::dark ? 0xFF34343C : 0xFF212121);
  return t;
}

// Supplies colours where no style sheet rule applies. setColor without a group writes the active,
// inactive and disabled groups together, so the disabled overrides have to come last or onSurface
// would replace them.
QPalette Theme::palette() const {
  QPalette p;
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, onSurface);
  p.setColor(QPalette::Base, surface);
  p.setColor(QPalette::AlternateBase, hover);
  p.setColor(QPalette::Text, onSurface);
  p.setColor(QPalette::Button, surface);
  p.setColor(QPalette::ButtonText, onSurface);
  p.setColor(QPalette::BrightText, onPrimary);
  p.setColor(QPalette::Highlight, primary);
  p.setColor(QPalette::HighlightedText, onPrimary);
  p.setColor(QPalette::ToolTipBase, messageFill);
  p.setColor(QPalette::ToolTipText, Qt::white);
  p.setColor(QPalette::PlaceholderText, muted);
  p.setColor(QPalette::Link, accent);
  p.setColor(QPalette::Light, surface.lighter(120));
  p.setColor(QPalette::Midlight, outline);
  p.setColor(QPalette::Mid, outline.darker(120));
  p.setColor(QPalette::Dark, outline.darker(150));
  p.setColor(QPalette::Shadow, Qt::black);
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, muted);
  return p;
}

// Replaces each @name token in turn: sizes, then image paths, then colours. Sizes must precede
// colours because the colour @indicator is also the start of @indicatorInnerpx and
// @indicatorRadiuspx. The result holds fixed values, so a changed theme needs a new sheet.
QString Theme::styleSheet() const {
  const QColor primaryHover = primary.lighter(112), primaryDown = primary.darker(115);
  const QColor dangerHover = danger.lighter(110), dangerDown = danger.darker(115);
  // A copy, so that container itself stays opaque for the rules that fill with it. 0.8 becomes
  // alpha 204.
  QColor containerSoft = container;
  containerSoft.setAlphaF(0.8f);
  // Among rules of equal weight the later one wins. A field box both focused and invalid therefore
  // shows the error border, and readOnly, listed after both, returns it to the plain outline.
  // Sizes are balanced too: primary buttons have 9px 26px padding and no border, secondary ones
  // 8px 25px plus a 1 px border, which comes to the same outer size. Transparent borders, as on
  // paymentType, keep the place of a visible one so nothing shifts when it appears.
  QString s = QStringLiteral(R"(
QWidget[kind="page"] { background: @window; }
QFrame[kind="card"] { background: @surface; border: 1px solid @outline; border-radius: 8px; }
QLabel { background: transparent; }
QLabel[kind="caption"] { font-size: @captionpx; }
QLabel[kind="body"] { font-size: @bodypx; }
QLabel[kind="subtitle"] { font-size: @subtitlepx; font-weight: 600; }
QLabel[kind="title"] { font-size: @titlepx; font-weight: 700; }
QLabel[kind="heading"] { font-size: @headlinepx; font-weight: 700; }
QLabel[kind="display"] { font-size: @displaypx; font-weight: 700; }
QLabel[kind="subheading"] { font-weight: 700; }
QLabel[kind="count"] { font-size: @subtitlepx; font-weight: 700; }
QLabel[kind="muted"] { color: @muted; }
QLabel[kind="fieldLabel"] { font-weight: 600; }
QLabel[kind="fieldError"] { color: @error; }
QLabel[kind="empty"] { background: @surface; border: 1px solid @outline; border-radius: 8px;
  padding: 10px 16px; color: @muted; }
QLabel[kind="notice"] { background: @containerSoft; border: 1px solid @outline;
  border-radius: 8px; padding: 10px 16px; color: @onSurface; }

QPushButton[kind="primary"], QPushButton[kind="danger"] {
  color: @onPrimary; border: none; border-radius: 10px; padding: 9px 26px; font-weight: 700; }
QPushButton[kind="primary"] { background: @primary; }
QPushButton[kind="primary"]:hover { background: @primaryHover; }
QPushButton[kind="primary"]:pressed { background: @primaryDown; }
QPushButton[kind="danger"] { background: @danger; }
QPushButton[kind="danger"]:hover { background: @dangerHover; }
QPushButton[kind="danger"]:pressed { background: @dangerDown; }
QPushButton[kind="primary"]:disabled, QPushButton[kind="danger"]:disabled {
  background: @disabledFill; color: @muted; }
QPushButton[kind="primary"][compact="true"] { padding: 8px 10px; }
QPushButton[kind="primary"]:focus, QPushButton[kind="danger"]:focus { outline: none; }
QPushButton[kind="secondary"] { background: @surface; color: @onSurface; border: 1px solid @outline;
  border-radius: 10px; padding: 8px 25px; font-weight: 700; }
QPushButton[kind="secondary"]:hover { background: @hover; }
QPushButton[kind="secondary"]:pressed { background: @outline; }
QPushButton[kind="secondary"]:focus { border: 1px solid @accent; outline: none; }
QPushButton[kind="secondary"]:disabled, QPushButton[kind="secondary"][inactive="true"] {
  background: @disabledFill; color: @muted; border: 1px solid @disabledFill; }

QToolButton[kind="tool"] { background: @surface; border: 1px solid @outline; border-radius: 10px;
  padding: 7px; }
QToolButton[kind="tool"]:hover { background: @hover; }
QToolButton[kind="tool"]:pressed { background: @outline; }
QToolButton[kind="flat"] { background: transparent; border: none; border-radius: 8px; padding: 5px; }
QToolButton[kind="flat"]:hover { background: @hover; }
QToolButton[kind="onPrimary"] { background: transparent; border: none; border-radius: 8px; padding: 6px; }
QToolButton[kind="onPrimary"]:hover { background: rgba(255, 255, 255, 40); }
QToolButton[kind="dangerIcon"] { background: @danger; border: none; border-radius: 8px; padding: 6px; }
QToolButton[kind="dangerIcon"]:hover { background: @dangerHover; }
QPushButton[kind="pager"] { background: @surface; border: 1px solid @outline; border-radius: 8px;
  padding: 4px 12px; color: @onSurface; }
QPushButton[kind="pager"]:hover { background: @hover; }

QLineEdit { background: @fieldFill; border: 1px solid @outline; border-radius: 8px;
  padding: 7px 10px; selection-background-color: @primary; selection-color: @onPrimary; }
QLineEdit:focus { border: 1px solid @accent; }
QLineEdit[invalid="true"] { border: 1px solid @error; }

QTableView { background: @surface; border: none; selection-background-color: @hover;
  selection-color: @onSurface; outline: none; }
QTableView::item { padding: 0px 12px; border-bottom: 1px solid @outline; }
QTableView::item:hover { background: @hover; }
QHeaderView { background: @headerFill; border: none; }
QHeaderView::section { background: @headerFill; color: @onSurface; border: none;
  border-bottom: 1px solid @outline; padding: 9px 12px; font-weight: 700; }

QFrame[kind="appBar"] { background: @primary; border: none; }
QFrame[kind="appBar"] QLabel { color: @onPrimary; font-size: @titlepx; font-weight: 700; }

QFrame[kind="messageBar"] { background: @messageFill; border-radius: 8px; border: none; }
QFrame[kind="messageBar"] QLabel { color: #FFFFFF; }
QLabel[kind="messageTitle"] { font-size: @subtitlepx; font-weight: 700; }

QDialog { background: @surface; }
QDialog[kind="dialog"] { background: @surface; }
QWidget#dialogVeil { background: transparent; }
QScrollArea[kind="plain"], QScrollArea[kind="plain"] > QWidget,
QScrollArea[kind="plain"] > QWidget > QWidget { background: transparent; border: none; }

QPushButton[kind="primary"][inactive="true"], QPushButton[kind="danger"][inactive="true"] {
  background: @disabledFill; color: @muted; }
QPushButton[light="true"] { font-weight: 400; }

QFrame[kind="fieldBox"] { background: @fieldFill; border: 1px solid @outline; border-radius: 12px; }
QFrame[kind="fieldBox"][focused="true"] { border: 1px solid @accent; }
QFrame[kind="fieldBox"][invalid="true"] { border: 1px solid @error; }
QFrame[kind="fieldBox"][readOnly="true"] { background: @lockedFill; border: 1px solid @outline; }
QFrame[cell="true"] QFrame[kind="fieldBox"][readOnly="true"],
QFrame[kind="container"] QFrame[kind="fieldBox"][readOnly="true"],
QFrame[kind="containerSoft"] QFrame[kind="fieldBox"][readOnly="true"] { background: transparent;
  border: 1px solid transparent; }
QFrame[kind="fieldBox"] QLineEdit { border: none; background: transparent; padding: 8px 0px; }
QFrame[kind="fieldBox"] QTextEdit { border: none; background: transparent; padding: 0px; }
QFrame[kind="fieldBox"][dense="true"] QLineEdit { padding: 3px 0px; }
QLabel[kind="fieldCounter"] { color: @muted; }
QLabel[kind="fieldCounter"][over="true"] { color: @error; font-weight: 700; }
QLabel[kind="fieldRequired"] { color: @error; font-weight: 700; }
QFrame[kind="suggestions"] { background: @surface; border: 1px solid @outline; border-radius: 10px; }
QWidget[kind="suggestionRow"] { background: transparent; }
QWidget[kind="suggestionRow"][highlighted="true"] { background: @highlight; }
QLabel[kind="suggestionAction"] { color: @accent; font-weight: 600; }
QFrame[kind="chip"] { background: @surface; border: 1px solid @outline; border-radius: 8px; }
QFrame[kind="container"] { background: @container; border: none; border-radius: 12px; }
QFrame[kind="containerSoft"] { background: @containerSoft; border: none; border-radius: 12px; }
QFrame[kind="paymentType"] { background: @container; border: 1px solid transparent; border-radius: 10px; }
QFrame[kind="paymentType"][chosen="true"] { border: 1px solid @primary; }
QFrame[kind="paymentType"]:focus { border: 1px dashed @accent; }
QFrame[kind="iconContainer"] { background: @container; border: none; border-radius: 8px; }
QToolButton[kind="imageButton"] { background: @surface; border: 1px solid @outline; border-radius: 8px; }
QToolButton[kind="imageButton"]:hover { background: @hover; }
QToolButton[kind="imageButton"][unsaved="true"] { background: #FFC107; border: none; }
QToolButton[kind="captureButton"] { background: #E0E0E0; border: none; border-radius: 28px; }
QToolButton[kind="captureButton"]:hover { background: #BDBDBD; }
QToolButton[kind="captureButton"]:disabled { background: @disabledFill; }
QPushButton[kind="sheetRow"] { background: transparent; color: @onSurface; border: none;
  border-radius: 8px; padding: 10px 12px; text-align: left; }
QPushButton[kind="sheetRow"]:hover { background: @hover; }
QPushButton[kind="sheetRow"]:focus { outline: none; }
QToolButton[kind="viewer"] { background: rgba(255, 255, 255, 28); border: none; border-radius: 24px; }
QToolButton[kind="viewer"]:hover { background: rgba(255, 255, 255, 60); }
QLabel[kind="overlayMessage"] { font-size: @subtitlepx; }

QCheckBox, QRadioButton { spacing: 8px; color: @onSurface; }
QCheckBox:disabled, QRadioButton:disabled { color: @muted; }
QCheckBox::indicator, QRadioButton::indicator, QGroupBox::indicator {
  width: @indicatorInnerpx; height: @indicatorInnerpx; border: 2px solid @indicator; background: @fieldFill; }
QCheckBox::indicator, QGroupBox::indicator { border-radius: 4px; }
QRadioButton::indicator { border-radius: @indicatorRadiuspx; }
QCheckBox::indicator:hover, QRadioButton::indicator:hover { border-color: @accent; }
QCheckBox::indicator:focus, QRadioButton::indicator:focus { border-color: @accent; }
QCheckBox::indicator:checked, QGroupBox::indicator:checked { background: @primary; border-color: @primary;
  image: url(@checkImage); }
QCheckBox::indicator:indeterminate { background: @primary; border-color: @primary; image: url(@dashImage); }
QRadioButton::indicator:checked { border-color: @accent; background: qradialgradient(cx: 0.5, cy: 0.5,
  radius: 0.5, fx: 0.5, fy: 0.5, stop: 0 @accent, stop: 0.55 @accent, stop: 0.62 @fieldFill, stop: 1 @fieldFill); }
QCheckBox::indicator:disabled, QRadioButton::indicator:disabled { border-color: @outline; background: @hover; }
QCheckBox::indicator:checked:disabled { background: @muted; border-color: @muted; }
QRadioButton::indicator:checked:disabled { border-color: @muted; background: qradialgradient(cx: 0.5,
  cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5, stop: 0 @muted, stop: 0.55 @muted, stop: 0.62 @hover,
  stop: 1 @hover); }

QComboBox { background: @fieldFill; color: @onSurface; border: 1px solid @outline; border-radius: 8px;
  padding: 6px 10px; min-height: 20px; }
QComboBox:focus, QComboBox:on { border: 1px solid @accent; }
QComboBox:disabled { color: @muted; }
QComboBox::drop-down { border: none; width: 28px; subcontrol-origin: padding; subcontrol-position: center right; }
QComboBox::down-arrow { image: url(@chevronImage); width: 14px; height: 14px; }
QComboBox QAbstractItemView { background: @surface; color: @onSurface; border: 1px solid @outline;
  selection-background-color: @highlight; selection-color: @onSurface; outline: none; padding: 4px; }
QAbstractSpinBox { background: @fieldFill; color: @onSurface; border: 1px solid @outline; border-radius: 8px;
  padding: 6px 10px; selection-background-color: @primary; selection-color: @onPrimary; }
QAbstractSpinBox:focus { border: 1px solid @accent; }
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { subcontrol-origin: border; width: 22px;
  border: none; background: transparent; }
QAbstractSpinBox::up-button { subcontrol-position: top right; }
QAbstractSpinBox::down-button { subcontrol-position: bottom right; }
QAbstractSpinBox::up-button:hover, QAbstractSpinBox::down-button:hover { background: @hover; }
QAbstractSpinBox::up-arrow { image: url(@chevronUpImage); width: 10px; height: 10px; }
QAbstractSpinBox::down-arrow { image: url(@chevronImage); width: 10px; height: 10px; }

QCalendarWidget QWidget#qt_calendar_navigationbar { background: @surface; }
QCalendarWidget QToolButton { background: transparent; color: @onSurface; border: none;
  border-radius: 8px; padding: 4px 8px; font-weight: 700; }
QCalendarWidget QToolButton:hover { background: @hover; }
QCalendarWidget QToolButton::menu-indicator { image: none; width: 0px; }
QCalendarWidget QToolButton#qt_calendar_prevmonth { qproperty-icon: url(@prevMonthImage); }
QCalendarWidget QToolButton#qt_calendar_nextmonth { qproperty-icon: url(@nextMonthImage); }
QCalendarWidget QTableView { background: @surface; color: @onSurface; alternate-background-color: @surface;
  selection-background-color: @primary; selection-color: @onPrimary; }
QCalendarWidget QTableView::item { padding: 0px; border: none; }
QCalendarWidget QTableView:disabled { color: @muted; }

QScrollBar:vertical { background: transparent; width: 12px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 12px; margin: 2px; }
QScrollBar::handle { background: @scrollHandle; border-radius: 4px; }
QScrollBar::handle:vertical { min-height: 32px; }
QScrollBar::handle:horizontal { min-width: 32px; }
QScrollBar::handle:hover { background: @indicator; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QToolTip { background: @messageFill; color: #FFFFFF; border: none; padding: 4px 8px; }
)");
  QColor scrollHandle = indicator;
  scrollHandle.setAlphaF(0.55f);
  // The px is part of the token and is put back by the replacement, so @captionpx turns into 12px.
  // A style sheet's width counts the content only, so the inner size leaves out two 2 px borders;
  // the radius is half the full size, which makes radio buttons round. With kIndicatorSize at 20
  // that gives 16px and 10px.
  const std::pair<const char*, int> sizes[] = {
      {"@captionpx", textSize(TextRole::caption)},
      {"@bodypx", textSize(TextRole::body)},
      {"@subtitlepx", textSize(TextRole::subtitle)},
      {"@titlepx", textSize(TextRole::title)},
      {"@headlinepx", textSize(TextRole::headline)},
      {"@displaypx", textSize(TextRole::display)},
      {"@indicatorInnerpx", kIndicatorSize - 4},
      {"@indicatorRadiuspx", kIndicatorSize / 2}};
  for (const auto& [name, px] : sizes)
    s.replace(QLatin1String(name), QString::number(px) + QStringLiteral("px"));
  const std::pair<const char*, QString> images[] = {
      {"@checkImage", indicatorImage(Icon::check, onPrimary)},
      {"@dashImage", indicatorImage(Icon::minus, onPrimary)},
      {"@chevronUpImage", indicatorImage(Icon::chevronUp, muted)},
      {"@chevronImage", indicatorImage(Icon::chevronDown, muted)},
      {"@prevMonthImage", indicatorImage(Icon::previous, accent)},
      {"@nextMonthImage", indicatorImage(Icon::next, accent)}};
  for (const auto& [name, path] : images) s.replace(QLatin1String(name), path);
  // A token that begins with another's name has to be listed before it. With @container ahead of
  // @containerSoft, the latter would become the container colour followed by a stray Soft. Tokens
  // that only end alike, such as @onPrimary and @primary, do not clash, because the @ is part of
  // the match.
  const std::pair<const char*, QColor> colours[] = {{"@primaryHover", primaryHover},
                                                    {"@scrollHandle", scrollHandle},
                                                    {"@indicator", indicator},
                                                    {"@success", success},
                                                    {"@warning", warning},
                                                    {"@primaryDown", primaryDown},
                                                    {"@dangerHover", dangerHover},
                                                    {"@dangerDown", dangerDown},
                                                    {"@onPrimary", onPrimary},
                                                    {"@primary", primary},
                                                    {"@accent", accent},
                                                    {"@secondary", secondary},
                                                    {"@error", error},
                                                    {"@danger", danger},
                                                    {"@window", window},
                                                    {"@surface", surface},
                                                    {"@onSurface", onSurface},
                                                    {"@muted", muted},
                                                    {"@outline", outline},
                                                    {"@headerFill", headerFill},
                                                    {"@hover", hover},
                                                    {"@fieldFill", fieldFill},
                                                    {"@lockedFill", lockedFill},
                                                    {"@disabledFill", disabledFill},
                                                    {"@messageFill", messageFill},
                                                    {"@containerSoft", containerSoft},
                                                    {"@container", container},
                                                    {"@highlight", highlight}};
  // Longer names first, so "@primary" does not eat "@primaryHover".
  for (const auto& [name, colour] : colours) s.replace(QLatin1String(name), css(colour));
  return s;
}

namespace {

// Fusion, with one rule for every label: what it shows is text, not markup. A record's
// name or note typed as "<b>Max</b>" or a link reads as typed. A label that draws markup
// on purpose says so with Qt::RichText (and escapes the record text inside).
class PlainLabelStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  // Runs when Qt prepares a widget for display and again on a repolish, for example from setKind.
  // Overriding this one overload would hide the palette and application versions of polish; the
  // using line after it brings them back.
  void polish(QWidget* widget) override {
    QProxyStyle::polish(widget);
    // AutoText is QLabel's default, so it is taken to mean that no format was chosen; a label set
    // to RichText or PlainText is left alone. The tool tip is recognised by class name because its
    // class is private to Qt.
    auto* label = qobject_cast<QLabel*>(widget);
    // Tool tips keep their own format (they are labels too).
    if (label && label->textFormat() == Qt::AutoText && !label->inherits("QTipLabel"))
      label->setTextFormat(Qt::PlainText);
  }
  using QProxyStyle::polish;
};

}  // namespace

// Installs a theme, at start-up or later. The style goes before the palette, because changing the
// style may reset the palette. Code that copied colours out of the previous theme has to fetch
// them again.
void applyTheme(QApplication& app, const Theme& theme) {
  // Stored first, so that a widget polished or repainted during the calls below already reads the
  // new theme.
  g_theme = theme;
  QFont font;
  font.setFamilies({uiFontFamily(), QStringLiteral("DejaVu Sans")});
  // In points, as the toolkit's fonts are: code that scales the font by its point size
  // keeps working. 96 dots per inch make the body size in pixels.
  font.setPointSizeF(textSize(TextRole::body) * 72.0 / 96.0);
  font.setHintingPreference(QFont::PreferNoHinting);
  // A new application font makes Qt notify its widgets, so the call is skipped when nothing
  // differs, as on a mere switch between light and dark.
  if (app.font() != font) app.setFont(font);
  // Ownership passes along the chain: the proxy takes the Fusion style, the application takes the
  // proxy.
  app.setStyle(new PlainLabelStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
  app.setPalette(theme.palette());
  app.setStyleSheet(theme.styleSheet());
}

// The reference is to the shared object, which applyTheme overwrites in place: it stays valid but
// its colours can change. Take a copy to hold on to one theme.
const Theme& currentTheme() {
  return g_theme;
}

// Expects an opaque background. From a luminance of about 0.243 up the soft dark reaches 4.5; up
// to about 0.183 white does; in between the answer is black. At 0.2 the soft dark gets 0.25 /
// 0.0652 = 3.8, white 1.05 / 0.25 = 4.2 and black 0.25 / 0.05 = 5.
QColor readableTextOn(const QColor& background) {
  // Contrast as the web's accessibility rules measure it.
  const double luminance = relativeLuminance(background);
  const QColor dark(0x21, 0x21, 0x21);
  // Must agree with the colour above: it is relativeLuminance(dark) written out, so a new soft
  // dark needs a new figure.
  const double darkLuminance = 0.0152;  // of 0x212121
  const double onDark = (luminance + 0.05) / (darkLuminance + 0.05);
  const double onWhite = 1.05 / (luminance + 0.05);
  // Mid-tones (about a fifth of full luminance) read with neither the soft dark nor white:
  // pure black still does.
  const double onBlack = (luminance + 0.05) / 0.05;
  // The soft dark can beat white and still fall short of 4.5. At 0.22 it reaches 0.27 / 0.0652 =
  // 4.1 against white's 3.9, and black is returned instead.
  if (onDark >= onWhite) return onDark >= 4.5 ? dark : QColor(Qt::black);
  if (onWhite >= 4.5 || onWhite >= onBlack) return QColor(Qt::white);
  return QColor(Qt::black);
}

// Flattens a translucent colour onto the one beneath, giving an opaque colour whose luminance can
// be measured. White at alpha 0.2 over black gives 0.2 per channel, or 51 of 255. The alpha of
// under is ignored, so it should be opaque already; an invalid under counts as white.
QColor compositeOver(const QColor& top, const QColor& under) {
  const double a = top.alphaF();
  if (a >= 1.0) return top.toRgb();
  const QColor below = under.isValid() ? under.toRgb() : QColor(Qt::white);
  return QColor::fromRgbF(static_cast<float>(top.redF() * a + below.redF() * (1 - a)),
                          static_cast<float>(top.greenF() * a + below.greenF() * (1 - a)),
                          static_cast<float>(top.blueF() * a + below.blueF() * (1 - a)));
}

// For fills that may be translucent. Without a valid behind the current theme's surface is
// assumed, so the answer may change with the theme and has to be asked for again after applyTheme.
QColor textOn(const QColor& background, const QColor& behind) {
  return readableTextOn(
      compositeOver(background, behind.isValid() ? behind : currentTheme().surface));
}

// Finds one ink for several backgrounds, judging each ink by its worst contrast among them. The
// first to reach 4.5 everywhere is returned; failing that, the one with the best worst case. On
// white together with a background of luminance 0.1, the soft dark scores 0.15 / 0.0652 = 2.3,
// white 1 and black 0.15 / 0.05 = 3, so black is returned although it is under 4.5.
QColor textOnAll(std::initializer_list<QColor> backgrounds) {
  QColor best;
  double bestWorst = -1;
  for (const QColor& ink : {QColor(0x21, 0x21, 0x21), QColor(Qt::white), QColor(Qt::black)}) {
    // 21 is the highest ratio there is, black against white (1.05 / 0.05). An empty list leaves it
    // untouched and yields the soft dark.
    double worst = 21;
    for (const QColor& b : backgrounds) worst = std::min(worst, contrastRatio(ink, b));
    // The soft dark comes first: it is taken wherever it reads.
    if (worst >= 4.5 && bestWorst < 4.5) return ink;
    // Strictly greater, so on a tie the earlier ink stays.
    if (worst > bestWorst) {
      bestWorst = worst;
      best = ink;
    }
  }
  return best;
}

// Lighter over darker, so the order of arguments does not matter; results run from 1 for equal
// luminance to 21. The added 0.05 also keeps the division defined when the darker colour is black.
double contrastRatio(const QColor& a, const QColor& b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Sizes in pixels, shared by the style sheet and by the point sizes in applyTheme and themeFont,
// so a change here reaches labels and fonts built in code alike.
int textSize(TextRole role) {
  switch (role) {
    case TextRole::caption:
      return 12;
    case TextRole::body:
      return 13;
    case TextRole::subtitle:
      return 15;
    case TextRole::title:
      return 18;
    case TextRole::headline:
      return 22;
    case TextRole::display:
      return 28;
  }
  // Reached only by a value outside the listed roles, such as one cast from an integer; it gets
  // the body size.
  return 13;
}

// Starts from the application's font to inherit its families and hinting, so call it after
// applyTheme. headline gives 22 * 72 / 96 = 16.5 points. fontWeight must be on QFont's own scale,
// as it is passed on unchanged.
QFont themeFont(TextRole role, int fontWeight) {
  QFont f = QApplication::font();
  f.setPointSizeF(textSize(role) * 72.0 / 96.0);
  f.setWeight(static_cast<QFont::Weight>(fontWeight));
  return f;
}

// The search runs once, on the first call, and its result is kept for the life of the program. It
// uses the font database, so the application object must exist by then. Faces loaded from files
// come first, then a family the system already knows, then DejaVu Sans.
QString uiFontFamily() {
  static const QString family = [] {
    const QString inter = QStringLiteral("Inter");
    // The package's files, taken by name so the program does not depend on how the
    // system's font configuration lists them.
    const QStringList dirs = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                       QStringLiteral("fonts/opentype/inter"),
                                                       QStandardPaths::LocateDirectory);
    bool loaded = false;
    for (const QString& dir : dirs) {
      for (const char* face : {"Inter-Regular.otf", "Inter-Medium.otf", "Inter-SemiBold.otf",
                               "Inter-Bold.otf", "Inter-Italic.otf"}) {
        const QString file = QDir(dir).filePath(QString::fromLatin1(face));
        // addApplicationFont returns -1 on failure. One loaded face is enough for the folder to
        // count; absent faces are passed over.
        if (QFile::exists(file) && QFontDatabase::addApplicationFont(file) >= 0) loaded = true;
      }
      if (loaded) break;
    }
    if (loaded || QFontDatabase::hasFamily(inter)) return inter;
    return QStringLiteral("DejaVu Sans");
  }();
  return family;
}

// Writes the property that the sheet's kind selectors match, so the text must be spelled as there;
// an unknown kind matches none of those rules. The widget must not be null.
void setKind(QWidget* widget, const char* kind) {
  widget->setProperty("kind", QString::fromLatin1(kind));
  // A widget polished already (e.g. while its parent was moved) keeps the rules it
  // matched then; it is polished again to take the new kind's.
  if (widget->testAttribute(Qt::WA_WState_Polished)) {
    // unpolish drops the widget's old styling and polish looks its rules up again with the new
    // property. A widget not yet polished needs neither, as its first polish reads the property
    // anyway.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
  }
}

}  // namespace korvanto
