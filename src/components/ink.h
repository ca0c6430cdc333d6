#pragma once
// Text on a fill that is not one colour (a gradient, a faint mark under the text): the
// same rule as textOn (theme.h), measured against every colour of the fill.
#include <QColor>
#include <initializer_list>

namespace korvanto {

// Near-black, white or black: the candidate whose weakest contrast against any of the
// colours is the best (near-black wherever it reaches 4.5 : 1).
QColor textOnAll(std::initializer_list<QColor> backgrounds);

}  // namespace korvanto
