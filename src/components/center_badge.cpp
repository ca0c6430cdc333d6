#include "components/center_badge.h"

#include <QEvent>
#include <QPainter>
#include <QTransform>

#include "components/contrast_audit.h"
#include "components/theme.h"
#include "core/utils/pz.h"
#include "packages/invoice_repository/models/invoice.h"

namespace korvanto {

CenterBadge::CenterBadge(std::optional<DateTime> storno, bool accountingService, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("centerBadge"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  if (!accountingService && storno) date_ = QString::fromStdString(dateText(*storno));
  // The stamp covers what lies under it on purpose: the contrast audit passes over it.
  markContrastVeil(this, QStringLiteral("unter dem Stornostempel"));
  if (parent) {
    followParent();
    parent->installEventFilter(this);
  }
  raise();
}

QRectF CenterBadge::band() const {
  QFont big = font();
  big.setBold(true);
  big.setPointSizeF(font().pointSizeF() * 2);
  const QFontMetrics bigMetrics(big), smallMetrics(font());
  const int textWidth = std::max(bigMetrics.horizontalAdvance(title()),
                                 date_.isEmpty() ? 0 : smallMetrics.horizontalAdvance(date_));
  const int textHeight = bigMetrics.height() + (date_.isEmpty() ? 0 : smallMetrics.height());
  return {-textWidth / 2.0 - 60, -textHeight / 2.0 - 8, textWidth + 120.0, textHeight + 16.0};
}

QRect CenterBadge::stampRect() const {
  QTransform turn;
  turn.translate(width() / 2.0, height() / 2.0);
  turn.rotate(-15);
  return turn.mapRect(band()).toAlignedRect();
}

int CenterBadge::stampHeight() const {
  QTransform turn;
  turn.rotate(-15);
  return turn.mapRect(band()).toAlignedRect().height();
}

void CenterBadge::followParent() {
  setGeometry(parentWidget()->rect());
  setContrastVeilArea(this, stampRect());
}

CenterBadge* CenterBadge::forInvoice(const Invoice& invoice, QWidget* parent) {
  return new CenterBadge(invoice.storno, invoice.lexInvoiceId.has_value(), parent);
}

void CenterBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QFont big = font();
  big.setBold(true);
  big.setPointSizeF(font().pointSizeF() * 2);
  const QFontMetrics bigMetrics(big), smallMetrics(font());
  const QRectF band = this->band();
  p.translate(width() / 2.0, height() / 2.0);
  p.rotate(-15);
  // The red band lets the page show through a little; its text reads on it (4.5 : 1).
  QColor fill = currentTheme().danger;
  fill.setAlphaF(0.9f);
  p.fillRect(band, fill);
  p.setPen(textOn(fill));
  p.setFont(big);
  p.drawText(QRectF(band.x(), band.y() + 8, band.width(), bigMetrics.height()), Qt::AlignCenter,
             title());
  if (!date_.isEmpty()) {
    p.setFont(font());
    p.drawText(
        QRectF(band.x(), band.y() + 8 + bigMetrics.height(), band.width(), smallMetrics.height()),
        Qt::AlignCenter, date_);
  }
}

bool CenterBadge::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) followParent();
  return QWidget::eventFilter(watched, event);
}

}  // namespace korvanto
