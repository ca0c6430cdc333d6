#pragma once
// Drawing of the icons in the second half of Icon; only icons.cpp uses it.
#include <QPainterPath>

#include "components/icons.h"

namespace korvanto {

// The stroke on a 24 x 24 grid; parts drawn solid go to fill.
QPainterPath moreIconPath(Icon icon, QPainterPath* fill);

}  // namespace korvanto
