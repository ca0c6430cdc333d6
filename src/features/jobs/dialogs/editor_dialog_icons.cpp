/*
 * Works out how wide the editor's dialogs may be and builds their small labels. The frame asks
 * editorDialogWidth once, in its constructor, and uses that number both as its minimum width and
 * as the cap on its size hint.
 */
#include "features/jobs/dialogs/editor_dialog_icons.h"

#include <QLabel>
#include <algorithm>

#include "components/icons.h"
#include "components/theme.h"

namespace korvanto {

int editorDialogWidth(const QWidget* parent, int wanted) {
  // Without a parent, or before its window is on screen, there is no width to fit into.
  if (!parent || !parent->window()->isVisible()) return wanted;
  // The floor of 280 wins over the margin: for a wanted 520, a window 400 wide gives 368 and one
  // 300 wide gives 280.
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

QLabel* editorDialogFieldMark(Icon icon, const QString& tooltip, const QString& objectName,
                              QWidget* parent) {
  auto* mark = new QLabel(parent);
  mark->setObjectName(objectName);
  mark->setPixmap(makeIcon(icon, currentTheme().accent).pixmap(20, 20));
  mark->setToolTip(tooltip);
  mark->setFocusPolicy(Qt::NoFocus);
  return mark;
}

}  // namespace korvanto
