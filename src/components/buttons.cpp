#include "components/buttons.h"

#include <QStyle>
#include <QToolButton>

#include "components/layout_mode.h"
#include "components/theme.h"

namespace korvanto {

ContainerIconButton::ContainerIconButton(const QString& objectName, ActionButtonOptions options,
                                         std::function<void()> onPressed, QWidget* parent)
    : QPushButton(parent), options_(std::move(options)) {
  setObjectName(objectName);
  setKind(this, options_.kind);
  setText(options_.saveSuffix ? options_.text + QStringLiteral(" speichern") : options_.text);
  setIconSize(QSize(20, 20));
  if (!options_.tooltip.isEmpty()) setToolTip(options_.tooltip);
  if (!options_.text.isEmpty() || !options_.tooltip.isEmpty())
    setAccessibleName(options_.text.isEmpty() ? options_.tooltip : text());
  setCursor(Qt::PointingHandCursor);
  if (!options_.expanded) setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // The label fills its row in the mobile layout.
  if (mobileMode() && options_.expanded) setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  restyle();
  connect(this, &QPushButton::clicked, this, [this, fn = std::move(onPressed)] {
    if (options_.enabled && fn) fn();
  });
}

int ContainerIconButton::standardHeight() const {
  // A label on several lines ("Ich möchte meinen\nSperrcode nicht angeben") takes a line's
  // height more for each further line: its words stay whole.
  const int lines = static_cast<int>(text().count(QLatin1Char('\n')));
  return kPrimaryButtonHeight + lines * fontMetrics().height();
}

QSize ContainerIconButton::sizeHint() const {
  QSize s = QPushButton::sizeHint();
  if (!options_.verticalPadding) s.setHeight(standardHeight());
  return s;
}

QSize ContainerIconButton::minimumSizeHint() const {
  QSize s = QPushButton::minimumSizeHint();
  if (!options_.verticalPadding) s.setHeight(standardHeight());
  return s;
}

void ContainerIconButton::setActive(bool active) {
  if (options_.enabled == active) return;
  options_.enabled = active;
  restyle();
}

void ContainerIconButton::restyle() {
  const Theme& t = currentTheme();
  const QByteArray kind(options_.kind);
  const bool secondary = kind == "secondary";
  const QColor bg = options_.color.value_or(kind == "danger" ? t.danger
                                            : secondary      ? t.surface
                                                             : t.primary);
  QColor fg = options_.textColor.value_or(secondary ? t.onSurface : t.onPrimary);
  // A label that would not read on the button's colour (white on amber) follows the
  // program's text rule instead.
  if (options_.enabled && contrastRatio(compositeOver(fg, bg), compositeOver(bg, t.surface)) < 4.5)
    fg = textOn(bg);
  // Inactive or disabled, label and icon take the muted text on the disabled fill.
  if (!options_.enabled) fg = t.muted;
  if (options_.icon || options_.saveIcon) {
    const Icon icon = options_.icon.value_or(Icon::save);
    const QIcon on = makeIcon(icon, fg), off = makeIcon(icon, t.muted);
    const QSize size = on.availableSizes().value(0, QSize(48, 48));
    QIcon both;
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Selected})
      both.addPixmap(on.pixmap(size, mode), mode);
    both.addPixmap(off.pixmap(size), QIcon::Disabled);
    setIcon(both);
  }
  setProperty("inactive", !options_.enabled);
  setProperty("light", options_.lightText);
  // Own colours and spacing go into the button's own sheet; the theme's states
  // (hover, pressed, inactive) are written out again because that sheet wins.
  QString sheet;
  if (options_.color || options_.textColor || options_.verticalPadding ||
      options_.horizontalPadding) {
    const QString pad = QStringLiteral("%1px %2px")
                            .arg(options_.verticalPadding.value_or(7))
                            .arg(options_.horizontalPadding.value_or(30));
    sheet = QStringLiteral(
                "QPushButton { background: %1; color: %2; padding: %3; border: %8;"
                " border-radius: 10px; }"
                "QPushButton:hover { background: %4; }"
                "QPushButton:pressed { background: %5; }"
                "QPushButton[inactive=\"true\"], QPushButton:disabled { background: %6;"
                " color: %7; }")
                .arg(bg.name(QColor::HexArgb), fg.name(QColor::HexArgb), pad,
                     bg.lighter(110).name(QColor::HexArgb), bg.darker(112).name(QColor::HexArgb),
                     t.disabledFill.name(QColor::HexArgb), t.muted.name(QColor::HexArgb),
                     secondary ? QStringLiteral("1px solid ") + t.outline.name(QColor::HexArgb)
                               : QStringLiteral("none"));
  }
  if (styleSheet() != sheet) setStyleSheet(sheet);
  style()->unpolish(this);
  style()->polish(this);
  update();
}

ContainerIconButton* makeActionButton(const QString& objectName, const ActionButtonOptions& options,
                                      std::function<void()> onPressed, QWidget* parent) {
  return new ContainerIconButton(objectName, options, std::move(onPressed), parent);
}

QToolButton* makeIconButton(const QString& objectName, Icon icon, const QString& tooltip,
                            std::function<void()> onPressed, const char* kind, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(objectName);
  setKind(b, kind);
  const Theme& t = currentTheme();
  const QByteArray k(kind);
  // The icon takes the colour that reads on the button's own fill.
  b->setIcon(makeIcon(icon, k == "onPrimary"    ? t.onPrimary
                            : k == "dangerIcon" ? textOn(t.danger)
                            : k == "flat"       ? t.onSurface
                                                : t.accent));
  b->setIconSize(QSize(20, 20));
  // Boxed buttons stand beside the action buttons in headers and toolbars: one height.
  if (k == "tool") b->setMinimumSize(kPrimaryButtonHeight, kPrimaryButtonHeight);
  b->setToolTip(tooltip);
  b->setAccessibleName(tooltip);
  b->setCursor(Qt::PointingHandCursor);
  QObject::connect(b, &QToolButton::clicked, b, [fn = std::move(onPressed)] {
    if (fn) fn();
  });
  return b;
}

}  // namespace korvanto
