#pragma once
// A label of one or a few lines that never shows a text cut off bare: a line wider than
// the label ends in "…" and the whole text is the label's tooltip. Its size hint is that
// of the whole text, its minimum a few letters, so a layout short of room narrows it.
// Set to wrap words, it shows the whole text in as many lines as it takes.
#include <QLabel>
#include <QString>

namespace korvanto {

class ElidedLabel : public QLabel {
 public:
  explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

  // The text to show; lines are split at "\n".
  void setFullText(const QString& text);
  const QString& fullText() const { return full_; }
  // Whether a line is shown shortened now.
  bool elided() const { return text() != full_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void elide();

  QString full_;
};

}  // namespace korvanto
