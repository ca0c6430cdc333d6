/*
 * Paints an offer in layers: ground, then its picture or a grain, then up to three text lines in a
 * colour chosen for what lies beneath. Both widgets keep a copy of the offer and decode the
 * picture when the offer is set, so paintEvent only draws. OfferCard paints its own ground and
 * dims it for an unavailable offer. FullScreenOfferCard paints no ground, so without a picture
 * whatever lies behind it shows through the grain.
 */
#include "features/front_ends/widgets/offer_card.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <algorithm>

#include "components/ink.h"
#include "components/theme.h"

namespace korvanto {
namespace {

// The black laid over a picture under text.
constexpr int kOfferVeil = 140;

// The grain laid over cards without a picture; made once.
const QImage& offerNoiseTexture() {
  static const QImage texture = [] {
    QImage image(160, 160, QImage::Format_Grayscale8);
    // The fixed seed gives the same grain on every run.
    QRandomGenerator random(27);
    for (int y = 0; y < image.height(); ++y) {
      uchar* line = image.scanLine(y);
      for (int x = 0; x < image.width(); ++x) line[x] = static_cast<uchar>(random.bounded(256));
    }
    return image;
  }();
  return texture;
}

// Returns a null image when the offer has none, its ID is not in the map, or the bytes are empty
// or cannot be decoded. The paint methods test for null and lay the grain instead.
QImage offerPicture(const Offer& offer, const OfferImages& images) {
  if (!offer.hasImage()) return {};
  auto it = images.find(offer.offerImageID);
  if (it == images.end() || it->second.empty()) return {};
  QImage image;
  image.loadFromData(reinterpret_cast<const uchar*>(it->second.data()),
                     static_cast<int>(it->second.size()));
  return image;
}

QStringList offerLines(const Offer& offer) {
  QStringList out;
  for (const auto* line : {&offer.line1, &offer.line2, &offer.line3})
    if (!line->empty()) out << QString::fromStdString(*line);
  return out;
}

bool offerHasText(const Offer& offer) {
  return !offer.line1.empty() || !offer.line2.empty() || !offer.line3.empty();
}

// The picture covering rect (cut to its aspect), darkened under text.
void paintOfferPicture(QPainter& p, const QRectF& rect, const QImage& picture, const Offer& offer) {
  // A 400 x 400 picture over a 160 x 90 rect is scaled to 160 x 160 and sticks out 35 above and
  // below. Nothing here clips it; the card's clip path or the widget's edge does.
  const QSizeF scaled = QSizeF(picture.size()).scaled(rect.size(), Qt::KeepAspectRatioByExpanding);
  const QRectF target(rect.center().x() - scaled.width() / 2,
                      rect.center().y() - scaled.height() / 2, scaled.width(), scaled.height());
  p.drawImage(target, picture);
  // Dark enough that white text reads (4.5 : 1) even over a white part of the picture.
  if (offerHasText(offer)) p.fillRect(rect, QColor(0, 0, 0, kOfferVeil));
}

void paintOfferNoise(QPainter& p, const QRectF& rect) {
  p.save();
  // Multiplied into the opacity already set, so on a card dimmed to 0.5 the grain is laid at 0.05.
  p.setOpacity(p.opacity() * 0.1);
  p.drawTiledPixmap(rect, QPixmap::fromImage(offerNoiseTexture()));
  p.restore();
}

// The offer's own text colour where it reads on its gradient; otherwise near-black or
// white, whichever reads on both ends of it (a shop's colour choice must not make the
// offer unreadable).
QColor offerInk(const Offer& offer) {
  const QColor chosen = QColor::fromRgba(offer.textColor);
  if (offer.hasImage()) {
    // Over the veiled picture the ground lies between black and veiled white.
    const QColor lightest = compositeOver(QColor(0, 0, 0, kOfferVeil), Qt::white);
    // The colour has to read at both ends of that range: black has no contrast with the dark end,
    // so it gives way to white.
    const double worst = std::min(contrastRatio(chosen, Qt::black), contrastRatio(chosen, lightest));
    return worst >= 4.5 ? chosen : QColor(Qt::white);
  }
  const QColor a = QColor::fromRgba(offer.color1), b = QColor::fromRgba(offer.color2);
  // The ends alone are not enough, as a blend can be darker than both: pure red and pure green
  // meet at (127, 127, 0).
  const QColor middle((a.red() + b.red()) / 2, (a.green() + b.green()) / 2,
                      (a.blue() + b.blue()) / 2);
  auto worst = [&](const QColor& ink) {
    return std::min({contrastRatio(ink, a), contrastRatio(ink, b), contrastRatio(ink, middle)});
  };
  if (worst(chosen) >= 4.5) return chosen;
  const QColor readable = textOnAll({a, b, middle});
  // If neither colour reaches 4.5, the one with the better worst case is kept, so the swap cannot
  // lower the contrast.
  return worst(readable) > worst(chosen) ? readable : chosen;
}

// The three lines centred in rect. base: the width the text sizes follow; maxLines: 0
// for no limit.
void paintOfferText(QPainter& p, const QRectF& rect, const Offer& offer, double base,
                    int maxLines) {
  struct Line {
    QString text;
    QFont font;
    double margin;
  };
  const QFont standard = p.font();
  // A font sized in pixels reports a point size of -1; 10 then takes its place.
  const double standardSize = standard.pointSizeF() > 0 ? standard.pointSizeF() : 10.0;
  auto fontFor = [&](double scale, bool bold) {
    QFont f = standard;
    // With a 10 pt font and a base of 320, scale 0.04 gives 8 pt and 0.1 gives 20 pt. At a base of
    // 80 the small lines would come to 2 pt and are held at 4.
    f.setPointSizeF(std::max(4.0, standardSize * base / 16.0 * scale));
    f.setBold(bold);
    return f;
  };
  std::vector<Line> lines;
  if (!offer.line1.empty())
    lines.push_back({QString::fromStdString(offer.line1), fontFor(0.04, false), 0});
  if (!offer.line2.empty())
    lines.push_back({QString::fromStdString(offer.line2), fontFor(0.1, true), 8});
  if (!offer.line3.empty())
    lines.push_back({QString::fromStdString(offer.line3), fontFor(0.04, false), 0});
  // Also keeps lines.size() - 1 below from wrapping round on an empty list.
  if (lines.empty()) return;

  std::vector<QRectF> boxes;
  double total = 0;
  for (const auto& line : lines) {
    const QFontMetricsF metrics(line.font);
    const double width = rect.width() - 2 * line.margin;
    // The huge height lets the text wrap as far as it needs, so the box returned has its full
    // height.
    QRectF box = metrics.boundingRect(QRectF(0, 0, width, 1e6),
                                      Qt::AlignHCenter | Qt::TextWordWrap, line.text);
    double height = box.height();
    if (maxLines > 0) height = std::min(height, metrics.lineSpacing() * maxLines);
    boxes.emplace_back(rect.left() + line.margin, 0, width, height);
    total += height;
  }
  // The gap of 5 must match the step at the end of the drawing loop, or the block sits off centre.
  total += 5.0 * static_cast<double>(lines.size() - 1);
  double y = rect.top() + (rect.height() - total) / 2;
  p.setPen(offerInk(offer));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    QRectF box = boxes[i];
    box.moveTop(y);
    p.save();
    // Cuts off the wrapped lines beyond maxLines, which drawText would still draw below the box.
    // Intersecting keeps the card's rounded clip in force.
    p.setClipRect(box.adjusted(0, 0, 0, 1), Qt::IntersectClip);
    p.setFont(lines[i].font);
    p.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, lines[i].text);
    p.restore();
    y += box.height() + 5;
  }
}

}  // namespace

void paintOfferBackground(QPainter& painter, const QRectF& rect, const Offer& offer) {
  if (offer.hasImage()) {
    painter.fillRect(rect, Qt::white);
    return;
  }
  QLinearGradient gradient(rect.bottomLeft(), rect.topRight());
  gradient.setColorAt(0, QColor::fromRgba(offer.color1));
  gradient.setColorAt(1, QColor::fromRgba(offer.color2));
  painter.fillRect(rect, gradient);
}

OfferCard::OfferCard(const Offer& offer, const OfferImages& images, int sizeFactor,
                     QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("offer.card"));
  setMinimumSize(80, 45);
  setOffer(offer, images, sizeFactor);
}

// Call this again when the image map changes: the picture is decoded here, and painting does not
// look at the map.
void OfferCard::setOffer(const Offer& offer, const OfferImages& images, int sizeFactor) {
  offer_ = offer;
  picture_ = offerPicture(offer, images);
  sizeFactor_ = std::max(1, sizeFactor);
  update();
}

QStringList OfferCard::shownLines() const { return offerLines(offer_); }

void OfferCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // Applies to ground, picture and grain; the opacity goes back to 1 before the text is drawn.
  if (!offer_.available) p.setOpacity(0.5);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath rounded;
  rounded.addRoundedRect(box, 8, 8);
  p.setClipPath(rounded);
  paintOfferBackground(p, box, offer_);
  if (picture_.isNull())
    paintOfferNoise(p, box);
  else
    paintOfferPicture(p, box, picture_, offer_);
  // A paused offer is dimmed, its text is not: the ink is chosen for the dimmed ground.
  Offer shown = offer_;
  if (!offer_.available) {
    p.setOpacity(1.0);
    // offerInk compares opaque colours, so the half-transparent gradient is worked out as it looks
    // over the theme's window colour. With a picture offerInk does not use these two colours.
    const QColor behind = currentTheme().window;
    auto dim = [&](std::uint32_t argb) {
      QColor c = QColor::fromRgba(argb);
      c.setAlphaF(0.5f);
      return compositeOver(c, behind).rgba();
    };
    shown.color1 = dim(offer_.color1);
    shown.color2 = dim(offer_.color2);
  }
  // Each of the offer's lines may wrap to two rows here; the full-screen card passes 0 and lets
  // them wrap freely.
  paintOfferText(p, box.adjusted(6, 6, -6, -6), shown, width(), 2);
}

FullScreenOfferCard::FullScreenOfferCard(const Offer& offer, const OfferImages& images,
                                         QWidget* parent)
    : QWidget(parent), offer_(offer), picture_(offerPicture(offer, images)) {
  setObjectName(QStringLiteral("tv.offerCard"));
  // Clicks pass through to the widget beneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

QStringList FullScreenOfferCard::shownLines() const { return offerLines(offer_); }

void FullScreenOfferCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF box = rect();
  if (picture_.isNull())
    paintOfferNoise(p, box);
  else
    paintOfferPicture(p, box, picture_, offer_);
  paintOfferText(p, box.adjusted(20, 20, -20, -20), offer_, width(), 0);
}

}  // namespace korvanto
