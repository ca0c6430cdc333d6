#pragma once
// Slides in an endless loop that advance by themselves: one page at a time in the
// middle (optionally narrower than the carousel, its neighbours showing and smaller),
// a slide animation between pages, no advance while a pointer holds it down. The
// timer runs only while the carousel is shown.
#include <QWidget>
#include <functional>
#include <vector>

class QTimer;
class QVariantAnimation;

namespace korvanto {

struct CarouselOptions {
  int intervalMs = 10000;
  int transitionMs = 1000;
  double viewportFraction = 1.0;  // share of the width one page takes
  double aspectRatio = 0;         // width / height of a page; 0: the carousel's height
  double enlargeCentre = 0;       // the middle page this much larger than its neighbours
};

class Carousel : public QWidget {
 public:
  explicit Carousel(CarouselOptions options, QWidget* parent = nullptr);
  // Takes the pages (the previous ones are deleted) and starts at the first.
  void setPages(std::vector<QWidget*> pages);
  int count() const { return static_cast<int>(pages_.size()); }
  int current() const { return current_; }
  QWidget* page(int index) const { return pages_.at(static_cast<std::size_t>(index)); }
  // Called with the new page's index whenever another page comes to the middle.
  void onPageChanged(std::function<void(int)> fn) { changed_ = std::move(fn); }
  // The next page, as the timer turns it (animated while shown).
  void advance();
  bool timerRunning() const;
  bool held() const { return held_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void place();
  void finishSlide();

  CarouselOptions options_;
  std::vector<QWidget*> pages_;
  int current_ = 0;
  double shift_ = 0;  // 0..1 of the way to the next page
  bool held_ = false;
  QTimer* timer_;
  QVariantAnimation* slide_;
  std::function<void(int)> changed_;
};

}  // namespace korvanto
