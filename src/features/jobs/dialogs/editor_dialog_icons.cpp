#include "features/jobs/dialogs/editor_dialog_icons.h"

#include <QLabel>
#include <QPainterPath>
#include <algorithm>

#include "components/icons.h"
#include "components/theme.h"

namespace korvanto {
namespace {

// Strokes on a 24 x 24 grid, like the shared icons.
QPainterPath editorDialogIconPath(EditorDialogIcon icon) {
  QPainterPath path;
  switch (icon) {
    case EditorDialogIcon::devices:
      // A tablet with a phone in front of it.
      path.addRoundedRect(QRectF(3, 4, 13, 16), 1.5, 1.5);
      path.addRoundedRect(QRectF(13, 9, 8, 12), 1.5, 1.5);
      path.moveTo(16, 18.5);
      path.lineTo(18, 18.5);
      break;
    case EditorDialogIcon::shop:
      path.moveTo(3.5, 9);
      path.lineTo(5, 4.5);
      path.lineTo(19, 4.5);
      path.lineTo(20.5, 9);
      path.closeSubpath();
      path.moveTo(5, 9);
      path.lineTo(5, 19.5);
      path.lineTo(19, 19.5);
      path.lineTo(19, 9);
      path.moveTo(10, 19.5);
      path.lineTo(10, 14);
      path.lineTo(14, 14);
      path.lineTo(14, 19.5);
      break;
    case EditorDialogIcon::tool:
      // A wrench.
      path.moveTo(14.5, 4.2);
      path.arcTo(QRectF(12, 4, 8, 8), 100, 250);
      path.lineTo(6.5, 19.5);
      path.arcTo(QRectF(3.5, 16.5, 3.5, 3.5), 315, -180);
      path.lineTo(12.2, 10);
      path.moveTo(14.5, 4.2);
      path.lineTo(16, 6.5);
      path.lineTo(17.5, 8);
      path.lineTo(19.8, 9.5);
      break;
    case EditorDialogIcon::cancel:
      path.addEllipse(QPointF(12, 12), 8.5, 8.5);
      path.moveTo(9, 9);
      path.lineTo(15, 15);
      path.moveTo(15, 9);
      path.lineTo(9, 15);
      break;
    case EditorDialogIcon::clock:
      path.addEllipse(QPointF(12, 12), 8.5, 8.5);
      path.moveTo(12, 7);
      path.lineTo(12, 12);
      path.lineTo(15.5, 14);
      break;
    case EditorDialogIcon::copy:
      path.addRoundedRect(QRectF(8.5, 8.5, 11, 12), 1.5, 1.5);
      path.moveTo(15.5, 8.5);
      path.lineTo(15.5, 5);
      path.arcTo(QRectF(12.5, 3.5, 3, 3), 0, 90);
      path.lineTo(6, 3.5);
      path.arcTo(QRectF(4.5, 3.5, 3, 3), 90, 90);
      path.lineTo(4.5, 15);
      path.arcTo(QRectF(4.5, 13.5, 3, 3), 180, 90);
      path.lineTo(8.5, 16.5);
      break;
  }
  return path;
}

}  // namespace

QIcon editorDialogIcon(EditorDialogIcon icon, const QColor& colour) {
  return makeLineIcon(editorDialogIconPath(icon), colour);
}

int editorDialogWidth(const QWidget* parent, int wanted) {
  if (!parent || !parent->window()->isVisible()) return wanted;
  return std::max(280, std::min(wanted, parent->window()->width() - 32));
}

EditorDialogFrame::EditorDialogFrame(const QString& name, QWidget* parent, int wantedWidth)
    : CustomDialog(name, parent), width_(editorDialogWidth(parent, wantedWidth)) {
  setMinimumWidth(width_);
}

QSize EditorDialogFrame::sizeHint() const {
  const QSize hint = CustomDialog::sizeHint();
  return {std::min(hint.width(), width_), hint.height()};
}

QLabel* editorDialogNote(const QString& text, QWidget* parent, const QString& objectName) {
  auto* label = new QLabel(text, parent);
  if (!objectName.isEmpty()) label->setObjectName(objectName);
  setKind(label, "muted");
  label->setWordWrap(true);
  return label;
}

QLabel* editorDialogCaption(const QString& text, QWidget* parent, double scale) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setBold(true);
  if (scale != 1.0) font.setPointSizeF(font.pointSizeF() * scale);
  label->setFont(font);
  return label;
}

QLabel* editorDialogFieldMark(EditorDialogIcon icon, const QString& tooltip,
                              const QString& objectName, QWidget* parent) {
  auto* mark = new QLabel(parent);
  mark->setObjectName(objectName);
  mark->setPixmap(editorDialogIcon(icon, currentTheme().accent).pixmap(20, 20));
  mark->setToolTip(tooltip);
  mark->setFocusPolicy(Qt::NoFocus);
  return mark;
}

}  // namespace korvanto
