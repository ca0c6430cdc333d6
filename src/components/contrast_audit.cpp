#include "components/contrast_audit.h"

#include <QAbstractButton>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QSet>
#include <QWidget>
#include <climits>
#include <optional>

#include "components/theme.h"

namespace korvanto {
namespace {

// The colour most pixels of the area have: the background the text sits on. Colours are
// counted in coarse steps, so a grain or a gradient still has one; with the ink known,
// pixels near it (the glyphs themselves) are not counted.
QColor auditBackground(const QImage& shot, const QRect& area, const QColor& ink = QColor()) {
  struct Bucket {
    int count = 0;
    long long r = 0, g = 0, b = 0;
  };
  QMap<QRgb, Bucket> counts;
  QRgb best = 0;
  int bestCount = -1;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb c = shot.pixel(x, y) | 0xFF000000u;
      if (ink.isValid() && contrastRatio(QColor::fromRgb(c), ink) < 1.5) continue;
      const QRgb key = c & 0xFFF0F0F0u;
      Bucket& bucket = counts[key];
      ++bucket.count;
      bucket.r += qRed(c);
      bucket.g += qGreen(c);
      bucket.b += qBlue(c);
      if (bucket.count > bestCount) {
        bestCount = bucket.count;
        best = key;
      }
    }
  // Nothing but ink: the text is all there is (the ink's own colour answers 1 : 1).
  if (bestCount <= 0) return ink.isValid() ? ink : QColor();
  const Bucket& b = counts[best];
  return QColor(int(b.r / b.count), int(b.g / b.count), int(b.b / b.count));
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
constexpr const char* kContrastVeilArea = "contrastVeilArea";

// The veils shown over root, with their area in root's coordinates.
std::vector<std::pair<QWidget*, QRect>> auditVeils(QWidget* root) {
  std::vector<std::pair<QWidget*, QRect>> out;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(root) || w->property(kContrastVeil).toString().isEmpty()) continue;
    const QVariant part = w->property(kContrastVeilArea);
    const QRect area = part.isValid() ? part.toRect() : w->rect();
    out.emplace_back(w, area.translated(w->mapTo(root, QPoint(0, 0))));
  }
  return out;
}

bool auditLarge(const QFont& font) {
  const double px = QFontInfo(font).pixelSize();
  return px >= 24 || (font.weight() >= QFont::Bold && px >= 18.66);
}

// A text a widget paints itself (a table cell, a pill, a calendar day, a chart's axis):
// what it says, in which pen, where in root, and which widget painted it.
struct PaintedText {
  QWidget* painter = nullptr;
  QString text;
  QColor pen;  // invalid: not one solid colour, measured from the pixels
  QRect area;  // in root's coordinates, clipped to what shows
  QFont font;
};

// A picture drawn as an icon (an outline drawn in one colour on transparency, as makeIcon
// gives): that colour. A photo, a logo or a picture of several colours: none.
std::optional<QColor> auditIconInk(const QPixmap& pixmap) {
  if (pixmap.isNull() || !pixmap.hasAlphaChannel()) return std::nullopt;
  const QImage image = pixmap.toImage();
  if (image.width() > 256 || image.height() > 256) return std::nullopt;
  QColor ink;
  int solid = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      if (qAlpha(c) < 250) continue;
      const QColor colour = QColor::fromRgb(c | 0xFF000000u);
      if (!ink.isValid())
        ink = colour;
      else if (contrastRatio(colour, ink) > 1.25)
        return std::nullopt;
      ++solid;
    }
  if (solid < 8) return std::nullopt;
  return ink;
}

// An icon a widget paints (a label's pixmap, a mark in a table row): its colour and where.
struct PaintedIcon {
  QWidget* painter = nullptr;
  QColor ink;
  QRect area;  // in root's coordinates, clipped to what shows
};

// Paints nothing: notes every text drawn through it. Rendering root into it runs every
// paintEvent of the tree with the painter the widgets would get, so delegates, charts and
// hand-painted cards all report their texts.
class TextRecordingEngine : public QPaintEngine {
 public:
  TextRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  std::vector<PaintedText> texts;
  std::vector<PaintedIcon> icons;

  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  Type type() const override { return QPaintEngine::User; }
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF& r, const QPixmap& pixmap, const QRectF&) override {
    QPainter* p = painter();
    if (!p || r.width() < 8 || r.height() < 8) return;
    const auto ink = auditIconInk(pixmap);
    if (!ink) return;
    QRectF shown = r;
    if (p->hasClipping()) shown &= p->clipBoundingRect();
    QRect area = p->deviceTransform().mapRect(shown).toAlignedRect();
    if (!systemClip().isEmpty()) area &= systemClip().boundingRect();
    if (area.height() * 2 < r.height() || area.width() * 2 < r.width()) return;
    QColor c = *ink;
    c.setAlphaF(static_cast<float>(p->opacity()));
    icons.push_back({dynamic_cast<QWidget*>(p->device()), c, area});
  }
  void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
  void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
  void drawRects(const QRectF*, int) override {}
  void drawRects(const QRect*, int) override {}
  void drawLines(const QLineF*, int) override {}
  void drawLines(const QLine*, int) override {}
  void drawEllipse(const QRectF&) override {}
  void drawEllipse(const QRect&) override {}
  void drawPath(const QPainterPath&) override {}
  void drawPoints(const QPointF*, int) override {}
  void drawPoints(const QPoint*, int) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}

  void drawTextItem(const QPointF& at, const QTextItem& item) override {
    QPainter* p = painter();
    if (!p || item.text().trimmed().isEmpty()) return;
    const QRectF local(at.x(), at.y() - item.ascent(), item.width(),
                       item.ascent() + item.descent());
    QRectF shown = local;
    if (p->hasClipping()) shown &= p->clipBoundingRect();
    QRect area = p->deviceTransform().mapRect(shown).toAlignedRect();
    if (!systemClip().isEmpty()) area &= systemClip().boundingRect();
    // Mostly clipped away (scrolled out of its frame): not read there.
    if (area.height() * 2 < local.height() || area.width() < 4) return;
    PaintedText t;
    t.painter = dynamic_cast<QWidget*>(p->device());
    t.text = item.text();
    t.font = item.font();
    t.area = area;
    const QPen pen = p->pen();
    if (pen.brush().style() == Qt::SolidPattern) {
      t.pen = pen.color();
      t.pen.setAlphaF(t.pen.alphaF() * static_cast<float>(p->opacity()));
    }
    texts.push_back(t);
  }
};

class TextRecordingDevice : public QPaintDevice {
 public:
  explicit TextRecordingDevice(QSize size) : size_(size) {}
  QPaintEngine* paintEngine() const override { return &engine_; }
  TextRecordingEngine& engine() { return engine_; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth:
        return size_.width();
      case PdmHeight:
        return size_.height();
      case PdmWidthMM:
        return size_.width() * 254 / 960;
      case PdmHeightMM:
        return size_.height() * 254 / 960;
      case PdmNumColors:
        return INT_MAX;
      case PdmDepth:
        return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return 96;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return int(QPaintDevice::devicePixelRatioFScale());
      default:
        return 0;
    }
  }

 private:
  QSize size_;
  mutable TextRecordingEngine engine_;
};

struct PaintedMarks {
  std::vector<PaintedText> texts;
  std::vector<PaintedIcon> icons;
};

PaintedMarks paintedMarks(QWidget* root) {
  TextRecordingDevice device(root->size());
  {
    QPainter p(&device);
    root->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
  }
  return {std::move(device.engine().texts), std::move(device.engine().icons)};
}

// The name a finding goes by: the nearest objectName that is the program's own.
QString auditName(QWidget* w) {
  for (QWidget* p = w; p; p = p->parentWidget())
    if (!p->objectName().isEmpty() && !p->objectName().startsWith(QLatin1String("qt_")))
      return p->objectName();
  return w ? QString::fromLatin1(w->metaObject()->className()) : QString();
}

}  // namespace

void markContrastExempt(QWidget* widget, const QString& reason) {
  if (widget) widget->setProperty(kContrastExempt, reason.isEmpty() ? QVariant() : QVariant(reason));
}

void setContrastVeilArea(QWidget* veil, const QRect& area) {
  if (veil) veil->setProperty(kContrastVeilArea, area);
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
  const auto toShot = [&](const QRect& inRoot) {
    return QRect(int(inRoot.x() * scale), int(inRoot.y() * scale), int(inRoot.width() * scale),
                 int(inRoot.height() * scale)) &
           bounds;
  };
  // Why a text at inRoot, shown by w, is not held to the rule; nullopt: not seen at all.
  const auto exemption = [&](QWidget* w, const QRect& inRoot) -> std::optional<QString> {
    QString exempt = w->property(kContrastExempt).toString();
    // A button shown as not available (the "inactive" state, a pager's arrow with no page
    // there) counts as disabled.
    const QVariant active = w->property("active");
    if (exempt.isEmpty() &&
        (w->property("inactive").toBool() || (active.isValid() && !active.toBool())))
      exempt = QStringLiteral("inaktiv");
    // Under a veil (drawn after the widget, so above it), the text is dimmed on purpose.
    for (const auto& [veil, veilArea] : veils) {
      if (veil == w || veil->isAncestorOf(w) || !veilArea.intersects(inRoot)) continue;
      return veil->property(kContrastVeil).toString();
    }
    // Covered by a widget on top (an open suggestion list, a bar over a scrolled page):
    // the text is not seen there, so it is not measured.
    if (exempt.isEmpty()) {
      QWidget* top = root->childAt(inRoot.center());
      if (top && top != w && !w->isAncestorOf(top) && !top->isAncestorOf(w)) return std::nullopt;
    }
    return exempt;
  };
  QSet<QWidget*> measured;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    // A dialog's parts belong to its own window and its own picture.
    if (!w->isVisibleTo(root) || !w->isEnabled() || w->isWindow() || w->window() != root->window())
      continue;
    QString text;
    QRect area;
    bool iconOnly = false;
    if (auto* label = qobject_cast<QLabel*>(w)) {
      if (label->text().trimmed().isEmpty() || !label->pixmap().isNull()) continue;
      text = label->text();
      area = label->contentsRect();
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      // An icon alone (a delete button, a back arrow) is held to 3 : 1, as large text is.
      iconOnly = button->text().trimmed().isEmpty();
      if (iconOnly && button->icon().isNull()) continue;
      text = iconOnly ? QStringLiteral("Symbol ") + button->toolTip() : button->text();
      area = button->rect();
    } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
      if (line->text().isEmpty() || line->echoMode() != QLineEdit::Normal) continue;
      text = line->text();
      area = line->rect();
    } else {
      continue;
    }
    measured.insert(w);
    // Only what shows: a child scrolled out of view or covered is not measured.
    QRect inRoot(w->mapTo(root, area.topLeft()), area.size());
    for (QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
      inRoot &= QRect(p->mapTo(root, QPoint(0, 0)), p->size());
    const QRect px = toShot(inRoot);
    // A text mostly scrolled out of its frame is not read there.
    if (px.width() < 4 || px.height() < 4 || inRoot.height() * 2 < area.height()) continue;
    const auto exempt = exemption(w, inRoot);
    if (!exempt) continue;
    const QColor background = auditBackground(shot, px);
    const QColor ink = auditInk(shot, px, background);
    ContrastFinding f;
    f.widget = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                         : w->objectName();
    f.text = text.left(60).simplified();
    f.ratio = contrastRatio(ink, background);
    f.needed = iconOnly || auditLarge(w->font()) ? 3.0 : 4.5;
    f.exempt = *exempt;
    out.push_back(f);
  }
  // Texts the widgets paint themselves, measured in the pen they were drawn with against
  // what lies under them in the picture.
  const PaintedMarks marks = paintedMarks(root);
  for (const PaintedText& t : marks.texts) {
    QWidget* w = t.painter;
    if (!w || measured.contains(w) || !w->isEnabled() || w->window() != root->window()) continue;
    const QRect px = toShot(t.area);
    if (px.width() < 4 || px.height() < 4) continue;
    const auto exempt = exemption(w, t.area);
    if (!exempt) continue;
    const bool solid = t.pen.isValid() && t.pen.alpha() > 0;
    const QColor background = auditBackground(shot, px, solid ? t.pen : QColor());
    const QColor ink = solid ? compositeOver(t.pen, background) : auditInk(shot, px, background);
    ContrastFinding f;
    f.widget = auditName(w);
    f.text = t.text.left(60).simplified();
    f.ratio = contrastRatio(ink, background);
    f.needed = auditLarge(t.font) ? 3.0 : 4.5;
    f.exempt = *exempt;
    out.push_back(f);
  }
  // Icons drawn from pictures (a label's pixmap, a mark in a row) are held to 3 : 1, as an
  // icon button is; a button already measured is not measured twice.
  for (const PaintedIcon& icon : marks.icons) {
    QWidget* w = icon.painter;
    if (!w || measured.contains(w) || !w->isEnabled() || w->window() != root->window()) continue;
    const QRect px = toShot(icon.area);
    if (px.width() < 4 || px.height() < 4) continue;
    const auto exempt = exemption(w, icon.area);
    if (!exempt) continue;
    const QColor background = auditBackground(shot, px, QColor(icon.ink.rgb()));
    ContrastFinding f;
    f.widget = auditName(w);
    f.text = QStringLiteral("Symbol");
    f.ratio = contrastRatio(compositeOver(icon.ink, background), background);
    f.needed = 3.0;
    f.exempt = *exempt;
    out.push_back(f);
  }
  return out;
}

}  // namespace korvanto
