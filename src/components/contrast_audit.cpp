#include "components/contrast_audit.h"

#include <QAbstractButton>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QWidget>

#include "components/theme.h"

namespace korvanto {
namespace {

// The colour most pixels of the area have: the background the text sits on.
QColor auditBackground(const QImage& shot, const QRect& area) {
  QMap<QRgb, int> counts;
  QRgb best = 0;
  int bestCount = -1;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb c = shot.pixel(x, y) | 0xFF000000u;
      const int n = ++counts[c];
      if (n > bestCount) {
        bestCount = n;
        best = c;
      }
    }
  return QColor::fromRgb(best);
}

// The pixel that stands out most from the background: a glyph's full stroke.
QColor auditInk(const QImage& shot, const QRect& area, const QColor& background) {
  QColor ink = background;
  double most = 1.0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = QColor::fromRgb(shot.pixel(x, y) | 0xFF000000u);
      const double r = contrastRatio(c, background);
      if (r > most) {
        most = r;
        ink = c;
      }
    }
  return ink;
}

constexpr const char* kContrastVeil = "contrastVeil";
constexpr const char* kContrastExempt = "contrastExempt";

// The veils shown over root, with their area in root's coordinates.
std::vector<std::pair<QWidget*, QRect>> auditVeils(QWidget* root) {
  std::vector<std::pair<QWidget*, QRect>> out;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(root) || w->property(kContrastVeil).toString().isEmpty()) continue;
    out.emplace_back(w, QRect(w->mapTo(root, QPoint(0, 0)), w->size()));
  }
  return out;
}

bool auditLarge(const QFont& font) {
  const double px = QFontInfo(font).pixelSize();
  return px >= 24 || (font.weight() >= QFont::Bold && px >= 18.66);
}

}  // namespace

void markContrastExempt(QWidget* widget, const QString& reason) {
  if (widget) widget->setProperty(kContrastExempt, reason.isEmpty() ? QVariant() : QVariant(reason));
}

void markContrastVeil(QWidget* veil, const QString& reason) {
  if (veil) veil->setProperty(kContrastVeil, reason.isEmpty() ? QVariant() : QVariant(reason));
}

std::vector<ContrastFinding> auditContrast(QWidget* root) {
  return auditContrast(root, root->grab().toImage());
}

std::vector<ContrastFinding> auditContrast(QWidget* root, const QImage& shot) {
  std::vector<ContrastFinding> out;
  if (!root) return out;
  const double scale = root->width() > 0 ? double(shot.width()) / root->width() : 1.0;
  const QRect bounds(QPoint(0, 0), shot.size());
  const auto veils = auditVeils(root);
  for (QWidget* w : root->findChildren<QWidget*>()) {
    // A dialog's parts belong to its own window and its own picture.
    if (!w->isVisibleTo(root) || !w->isEnabled() || w->isWindow() || w->window() != root->window())
      continue;
    QString text;
    QRect area;
    if (auto* label = qobject_cast<QLabel*>(w)) {
      if (label->text().trimmed().isEmpty() || !label->pixmap().isNull()) continue;
      text = label->text();
      area = label->contentsRect();
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      if (button->text().trimmed().isEmpty()) continue;
      text = button->text();
      area = button->rect();
    } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
      if (line->text().isEmpty() || line->echoMode() != QLineEdit::Normal) continue;
      text = line->text();
      area = line->rect();
    } else {
      continue;
    }
    // Only what shows: a child scrolled out of view or covered is not measured.
    QRect inRoot(w->mapTo(root, area.topLeft()), area.size());
    for (QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
      inRoot &= QRect(p->mapTo(root, QPoint(0, 0)), p->size());
    const QRect px = QRect(int(inRoot.x() * scale), int(inRoot.y() * scale),
                           int(inRoot.width() * scale), int(inRoot.height() * scale)) &
                     bounds;
    // A text mostly scrolled out of its frame is not read there.
    if (px.width() < 4 || px.height() < 4 || inRoot.height() * 2 < area.height()) continue;
    const QColor background = auditBackground(shot, px);
    const QColor ink = auditInk(shot, px, background);
    ContrastFinding f;
    f.widget = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                         : w->objectName();
    f.text = text.left(60).simplified();
    f.ratio = contrastRatio(ink, background);
    f.needed = auditLarge(w->font()) ? 3.0 : 4.5;
    f.exempt = w->property(kContrastExempt).toString();
    // A button shown as not available (the "inactive" state) counts as disabled.
    if (f.exempt.isEmpty() && w->property("inactive").toBool())
      f.exempt = QStringLiteral("inaktiv");
    // Under a veil (drawn after the widget, so above it), the text is dimmed on purpose.
    for (const auto& [veil, veilArea] : veils) {
      if (veil == w || veil->isAncestorOf(w) || !veilArea.intersects(inRoot)) continue;
      f.exempt = veil->property(kContrastVeil).toString();
      break;
    }
    // Covered by a widget on top (an open suggestion list, a bar over a scrolled page):
    // the text is not seen there, so it is not measured.
    if (f.exempt.isEmpty()) {
      QWidget* top = root->childAt(inRoot.center());
      if (top && top != w && !w->isAncestorOf(top) && !top->isAncestorOf(w)) continue;
    }
    out.push_back(f);
  }
  return out;
}

}  // namespace korvanto
