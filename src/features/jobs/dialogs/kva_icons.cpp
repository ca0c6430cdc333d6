/*
 * Draws each symbol by hand as strokes in a QPainterPath and has makeLineIcon turn that path into
 * an icon of the wanted colour. The coordinates of the shapes stay between 2.5 and 21.5 on both
 * axes.
 */
#include "features/jobs/dialogs/kva_icons.h"

#include <QPainterPath>

#include "components/icons.h"

namespace korvanto {

namespace {

// All strokes of a symbol go into one path; moveTo starts a new stroke without joining it to the
// last. There is no default case, so a value outside the enum yields an empty path.
QPainterPath kvaIconPath(KvaIcon icon) {
  QPainterPath path;
  switch (icon) {
    case KvaIcon::link:
      // The links span x 2.5 to 12.5 and 11.5 to 21.5, so they overlap by one unit and look
      // joined.
      path.addRoundedRect(2.5, 8.5, 10, 7, 3.5, 3.5);
      path.addRoundedRect(11.5, 8.5, 10, 7, 3.5, 3.5);
      break;
    case KvaIcon::dragHandle:
      for (double y : {8.0, 12.0, 16.0}) {
        path.moveTo(5, y);
        path.lineTo(19, y);
      }
      break;
    case KvaIcon::copy:
      path.addRoundedRect(8.5, 8.5, 11, 12, 1.5, 1.5);
      // The rear sheet is an open stroke from the front sheet's top edge to its left edge, which
      // leaves out the covered corner.
      path.moveTo(15.5, 8.5);
      path.lineTo(15.5, 5);
      path.quadTo(15.5, 3.5, 14, 3.5);
      path.lineTo(6, 3.5);
      path.quadTo(4.5, 3.5, 4.5, 5);
      path.lineTo(4.5, 15);
      path.quadTo(4.5, 16.5, 6, 16.5);
      path.lineTo(8.5, 16.5);
      break;
    case KvaIcon::document:
      path.moveTo(14, 3.5);
      path.lineTo(6.5, 3.5);
      path.lineTo(6.5, 20.5);
      path.lineTo(17.5, 20.5);
      path.lineTo(17.5, 7);
      // Closing draws the slanted corner from (17.5, 7) back to (14, 3.5); the next stroke adds
      // the fold.
      path.closeSubpath();
      path.moveTo(14, 3.5);
      path.lineTo(14, 7);
      path.lineTo(17.5, 7);
      for (double y : {11.0, 14.0, 17.0}) {
        path.moveTo(9.5, y);
        path.lineTo(14.5, y);
      }
      break;
    case KvaIcon::receipt:
      path.moveTo(6, 3.5);
      path.lineTo(18, 3.5);
      path.lineTo(18, 20.5);
      path.lineTo(16, 19);
      path.lineTo(14, 20.5);
      path.lineTo(12, 19);
      path.lineTo(10, 20.5);
      path.lineTo(8, 19);
      path.lineTo(6, 20.5);
      path.closeSubpath();
      for (double y : {8.0, 11.5, 15.0}) {
        path.moveTo(9, y);
        path.lineTo(15, y);
      }
      break;
    case KvaIcon::clock:
      path.addEllipse(QPointF(12, 12), 8.5, 8.5);
      path.moveTo(12, 7);
      path.lineTo(12, 12);
      path.lineTo(15.5, 14);
      break;
    case KvaIcon::cancel:
      path.addEllipse(QPointF(12, 12), 8.5, 8.5);
      path.moveTo(9, 9);
      path.lineTo(15, 15);
      path.moveTo(15, 9);
      path.lineTo(9, 15);
      break;
    case KvaIcon::check:
      path.addEllipse(QPointF(12, 12), 8.5, 8.5);
      path.moveTo(8, 12.5);
      path.lineTo(11, 15.5);
      path.lineTo(16.5, 9);
      break;
  }
  return path;
}

}  // namespace

QIcon makeKvaIcon(KvaIcon icon, const QColor& colour) {
  return makeLineIcon(kvaIconPath(icon), colour);
}

}  // namespace korvanto
