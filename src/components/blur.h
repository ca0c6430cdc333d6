#pragma once
// A Gaussian-looking blur for the veils behind dialogs and overlays: three box passes
// on a reduced copy, which is cheap enough to repeat while a spinner turns.
#include <QImage>

namespace korvanto {

// Blurs image with about the given sigma (in pixels of image); returns an image of the
// same size.
QImage blurImage(const QImage& image, double sigma);

}  // namespace korvanto
