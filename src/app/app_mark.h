#pragma once
// The program's own mark, drawn rather than loaded: a rounded square in the shop colour
// with a white "K", and beside it or alone the name.
#include <QColor>
#include <QPixmap>
#include <QSize>

namespace korvanto {

// The square icon, size x size logical pixels.
QPixmap appIconPixmap(int size, const QColor& colour, qreal devicePixelRatio = 2);
// The icon over the name, fitted into box.
QPixmap appLogoPixmap(const QSize& box, const QColor& colour, const QColor& text,
                      qreal devicePixelRatio = 2);

}  // namespace korvanto
