#pragma once
// The frame and small text pieces shared by the editor's tracking, loaner, hand-over,
// partner-estimate and repair-price dialogs.
#include <QString>

#include "components/custom_dialog.h"
#include "components/icons.h"

class QLabel;
class QWidget;

namespace korvanto {

// The width a dialog asks for: wanted, but no wider than parent's window leaves room for.
int editorDialogWidth(const QWidget* parent, int wanted);

// The frame of these dialogs: as wide as asked where the window has room, else as wide
// as the window leaves (the narrow layout), never wider.
class EditorDialogFrame : public CustomDialog {
 public:
  EditorDialogFrame(const QString& name, QWidget* parent, int wantedWidth);
  QSize sizeHint() const override;

 private:
  int width_;
};

// A grey explanation that wraps; objectName given or none.
QLabel* editorDialogNote(const QString& text, QWidget* parent, const QString& objectName = {});
// A bold caption, scale times the normal size.
QLabel* editorDialogCaption(const QString& text, QWidget* parent, double scale = 1.0);
// A small icon inside a field's box that says what is chosen; it takes no focus.
QLabel* editorDialogFieldMark(Icon icon, const QString& tooltip, const QString& objectName,
                              QWidget* parent);

}  // namespace korvanto
