#pragma once
// Text that must be read whole, at any width: broken between words, and within a word (an
// e-mail address, a serial number) only where that word alone is wider than the line.
// Never cut, never "…": it grows in height instead.
#include <QLabel>
#include <QStringList>

class QFont;

namespace korvanto {

// The lines a text takes at this width; "\n" starts a new line.
QStringList wrappedLines(const QFont& font, const QString& text, int width);

// A plain-text label that shows its whole text that way; text() is the text as set.
class WrappedLabel : public QLabel {
 public:
  explicit WrappedLabel(const QString& text = {}, QWidget* parent = nullptr);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // The lines as shown at the label's width now.
  QStringList shownLines() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace korvanto
