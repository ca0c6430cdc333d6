#include "components/blur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace korvanto {
namespace {

// One box pass along rows (horizontal) or columns, radius r, edges clamped.
void blurBoxPass(QImage& img, int r, bool horizontal) {
  if (r <= 0) return;
  const int w = img.width(), h = img.height();
  const int lines = horizontal ? h : w, len = horizontal ? w : h;
  std::vector<QRgb> src(len);
  const int window = 2 * r + 1;
  for (int line = 0; line < lines; ++line) {
    auto at = [&](int i) -> QRgb& {
      return horizontal ? reinterpret_cast<QRgb*>(img.scanLine(line))[i]
                        : reinterpret_cast<QRgb*>(img.scanLine(i))[line];
    };
    for (int i = 0; i < len; ++i) src[i] = at(i);
    long sa = 0, sr = 0, sg = 0, sb = 0;
    auto add = [&](QRgb c, int sign) {
      sa += sign * qAlpha(c);
      sr += sign * qRed(c);
      sg += sign * qGreen(c);
      sb += sign * qBlue(c);
    };
    for (int k = -r; k <= r; ++k) add(src[std::clamp(k, 0, len - 1)], 1);
    for (int i = 0; i < len; ++i) {
      at(i) = qRgba(int(sr / window), int(sg / window), int(sb / window), int(sa / window));
      add(src[std::clamp(i - r, 0, len - 1)], -1);
      add(src[std::clamp(i + r + 1, 0, len - 1)], 1);
    }
  }
}

}  // namespace

QImage blurImage(const QImage& image, double sigma) {
  if (image.isNull() || sigma <= 0.5) return image;
  // Work at a size where the sigma is a few pixels; the result is scaled back smoothly.
  const double scale = std::min(1.0, 4.0 / sigma);
  const QSize small(std::max(1, int(image.width() * scale)),
                    std::max(1, int(image.height() * scale)));
  QImage img = image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                   .scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // Three box passes of this radius approximate a Gaussian of the scaled sigma.
  const double s = sigma * scale;
  const int r = std::max(1, int(std::lround(std::sqrt(12.0 * s * s / 3.0 + 1.0) / 2.0)));
  for (int pass = 0; pass < 3; ++pass) {
    blurBoxPass(img, r, true);
    blurBoxPass(img, r, false);
  }
  QImage out = img.scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  out.setDevicePixelRatio(image.devicePixelRatio());
  return out;
}

}  // namespace korvanto
