#pragma once
// The cancelled stamp over an invoice: a red band turned 15 degrees anticlockwise with
// "Storniert" and, for the shop's own invoices, the cancellation date. It covers its
// parent and lets every click through.
#include <QWidget>
#include <optional>

#include "core/date_time.h"

namespace korvanto {

struct Invoice;

class CenterBadge : public QWidget {
 public:
  // accountingService: the invoice lives in the accounting service (no date shown).
  CenterBadge(std::optional<DateTime> storno, bool accountingService, QWidget* parent);
  static CenterBadge* forInvoice(const Invoice& invoice, QWidget* parent);

  // "Storniert" and the date line ("" when none).
  QString title() const { return QStringLiteral("Storniert"); }
  QString dateLine() const { return date_; }
  // The turned band in the badge's own coordinates: what it paints over.
  QRect stampRect() const;
  // The height the turned band needs: a parent this high shows it whole.
  int stampHeight() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QRectF band() const;  // the stamp's band, centred on the origin, before turning
  void followParent();
  QString date_;
};

}  // namespace korvanto
