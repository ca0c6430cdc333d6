/*
 * Builds the whole screen once, in the constructor, as a vertically centred column that ends in a
 * single button. Whether an authentication was handed in decides if that button sends it an event
 * or closes the window. Colours are read from the theme at that moment, so the mark and the detail
 * text keep them when the theme changes later.
 */
#include "app/error_screen.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/theme.h"
#include "features/authentication/blocs/authentication/authentication_bloc.h"

namespace korvanto {
namespace {

// A round error mark of the given size: a ring with an exclamation mark.
QPixmap errorScreenMark(int size, const QColor& colour, qreal ratio) {
  QPixmap pm(QSize(size, size) * ratio);
  pm.setDevicePixelRatio(ratio);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // For size 100 the stroke is 8.5 wide and centred on a circle from 8.5 to 91.5, so the outer
  // edge at 4.25 is not cut off. The bar then runs from y = 25 to 58, and the dot is centred at y
  // = 70.
  const qreal stroke = size * 0.085;
  p.setPen(QPen(colour, stroke));
  p.drawEllipse(QRectF(stroke, stroke, size - 2 * stroke, size - 2 * stroke));
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  const qreal bar = size * 0.09;
  p.drawRoundedRect(QRectF((size - bar) / 2, size * 0.25, bar, size * 0.33), bar / 2, bar / 2);
  p.drawEllipse(QPointF(size / 2.0, size * 0.7), bar * 0.62, bar * 0.62);
  return pm;
}

}  // namespace

ErrorScreen::ErrorScreen(std::shared_ptr<AuthenticationBloc> authentication,
                         std::optional<QString> message, QWidget* parent)
    : QWidget(parent), authentication_(std::move(authentication)) {
  setObjectName(QStringLiteral("error"));
  // Without this attribute a QWidget subclass does not paint a background set by a style sheet.
  setAttribute(Qt::WA_StyledBackground);
  setKind(this, "page");
  const Theme& theme = currentTheme();

  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("error.icon"));
  icon->setPixmap(errorScreenMark(100, theme.error, devicePixelRatioF()));
  icon->setAlignment(Qt::AlignCenter);
  auto* title = new QLabel(QStringLiteral("Oh nein!"), this);
  title->setObjectName(QStringLiteral("error.title"));
  QFont big = title->font();
  big.setPointSizeF(big.pointSizeF() * 2);
  big.setBold(true);
  title->setFont(big);
  title->setAlignment(Qt::AlignCenter);
  auto* text = new QLabel(QStringLiteral("Beim Start der App ist ein Fehler aufgetreten"), this);
  text->setObjectName(QStringLiteral("error.text"));
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);

  // The constructor's parameter has been moved from by now, so the choice must test the member.
  auto* button =
      authentication_
          ? makeActionButton(
                QStringLiteral("error.toLogin"),
                {.text = QStringLiteral("Zum Login"), .saveIcon = false, .expanded = false},
                [this] { authentication_->add(AuthenticationUserChanged{}); }, this)
          : makeActionButton(
                QStringLiteral("error.quit"),
                {.text = QStringLiteral("Beenden"), .saveIcon = false, .expanded = false},
                [this] { window()->close(); }, this);
  button->setMaximumWidth(200);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(12);
  column->addStretch(1);
  column->addWidget(icon);
  column->addWidget(title);
  column->addWidget(text);
  // Only a missing message leaves this label out; an empty string still adds one.
  if (message) {
    auto* detail = new QLabel(*message, this);
    detail->setObjectName(QStringLiteral("error.message"));
    // Error text may contain characters that look like markup; plain text shows them as they are.
    detail->setTextFormat(Qt::PlainText);
    detail->setAlignment(Qt::AlignCenter);
    detail->setWordWrap(true);
    detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    detail->setStyleSheet(QStringLiteral("color: %1;").arg(theme.error.name()));
    column->addWidget(detail);
  }
  column->addSpacing(8);
  // The alignment keeps the button at its own width in the middle of the column.
  column->addWidget(button, 0, Qt::AlignHCenter);
  column->addStretch(1);
}

}  // namespace korvanto
