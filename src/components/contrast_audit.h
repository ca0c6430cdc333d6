#pragma once
// The contrast check that keeps the program readable: every visible text of a widget
// tree is measured against what is actually drawn behind it (the tree is rendered, so
// style sheets, tints and transparency all count), painted texts included. Normal text needs 4.5 : 1, large
// text (24 px, or 19 px bold) 3 : 1, icons (icon buttons and icons drawn from pictures in
// one colour) 3 : 1; disabled controls are exempt, and so is text under
// a veil: a widget marked with markContrastVeil (a loading overlay, the release notes over
// the home screen) dims what lies under it on purpose; the finding keeps the reason.
#include <QImage>
#include <QRect>
#include <QString>
#include <vector>

class QWidget;

namespace korvanto {

struct ContrastFinding {
  QString widget;  // objectName, or the class name when it has none
  QString text;
  double ratio = 0;
  double needed = 4.5;
  QString exempt;  // why the text is not held to the rule; "" when it is
  bool passes() const { return !exempt.isEmpty() || ratio + 1e-6 >= needed; }
};

// Marks a widget that dims what lies under it on purpose; reason in German for the
// report (e.g. "unter dem Ladeschleier"). "" takes the mark away.
void markContrastVeil(QWidget* veil, const QString& reason);
// A veil that covers only part of its widget (a stamp painted across a page): the area it
// hides, in the veil's own coordinates.
void setContrastVeilArea(QWidget* veil, const QRect& area);
// Marks a text that is decoration and not meant to be read (a watermark); reason as above.
void markContrastExempt(QWidget* widget, const QString& reason);

// Measures every visible text widget under root (labels, buttons, line edits with text)
// and every text the widgets paint themselves (table cells, pills, calendars, charts): the
// pen it was drawn with against what lies under it in the picture.
std::vector<ContrastFinding> auditContrast(QWidget* root);
// The same on an image of root already taken (root->grab()).
std::vector<ContrastFinding> auditContrast(QWidget* root, const QImage& shot);

}  // namespace korvanto
