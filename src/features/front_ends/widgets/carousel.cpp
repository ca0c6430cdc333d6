/*
 * Keeps the pages in a ring and describes the view by two values: current_, the middle page, and
 * shift_, how far the slide to the next one has come. The timer calls advance(), the animation
 * moves shift_, and place() computes the geometry of the pages from both. finishSlide() completes
 * a turn and reports it. Hiding the widget stops the timer and ends a running slide at once.
 */
#include "features/front_ends/widgets/carousel.h"

#include <QEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QVariantAnimation>
#include <cmath>

namespace korvanto {

Carousel::Carousel(CarouselOptions options, QWidget* parent)
    : QWidget(parent),
      options_(options),
      timer_(new QTimer(this)),
      slide_(new QVariantAnimation(this)) {
  timer_->setInterval(options_.intervalMs);
  connect(timer_, &QTimer::timeout, this, [this] {
    // While held, the tick is dropped but the timer runs on, so the next turn comes with the first
    // tick after the release.
    if (!held_) advance();
  });
  slide_->setStartValue(0.0);
  slide_->setEndValue(1.0);
  slide_->setDuration(options_.transitionMs);
  slide_->setEasingCurve(QEasingCurve::InOutCubic);
  connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    shift_ = v.toDouble();
    place();
  });
  connect(slide_, &QVariantAnimation::finished, this, [this] { finishSlide(); });
}

// The new list must not contain a previous page, since those are all deleted. The callback is not
// called for the first page.
void Carousel::setPages(std::vector<QWidget*> pages) {
  slide_->stop();
  shift_ = 0;
  for (QWidget* old : pages_) old->deleteLater();
  pages_ = std::move(pages);
  current_ = 0;
  for (QWidget* page : pages_) {
    page->setParent(this);
    page->installEventFilter(this);
    page->show();
  }
  place();
}

void Carousel::advance() {
  if (pages_.size() < 2) return;
  if (slide_->state() == QAbstractAnimation::Running) {
    // Stopping midway does not emit finished, so the turn is completed by hand before the next one
    // starts.
    slide_->stop();
    finishSlide();
  }
  if (!isVisible()) {
    shift_ = 1;
    finishSlide();
    return;
  }
  slide_->start();
}

void Carousel::finishSlide() {
  // Both change together: the old page at shift 1 and its successor at shift 0 give the same
  // picture, so nothing jumps.
  shift_ = 0;
  // Needs at least one page; advance() starts no slide with fewer than two, and setPages() stops a
  // running one.
  current_ = (current_ + 1) % count();
  place();
  if (changed_) changed_(current_);
}

bool Carousel::timerRunning() const { return timer_->isActive(); }

void Carousel::place() {
  const int n = count();
  if (n == 0) return;
  const double pageWidth = width() * options_.viewportFraction;
  double pageHeight = height();
  if (options_.aspectRatio > 0) pageHeight = std::min<double>(height(), pageWidth / options_.aspectRatio);
  const double centreX = (width() - pageWidth) / 2;
  for (int i = 0; i < n; ++i) {
    // The shortest way round the ring, with the extra + n because % can be negative in C++. With 5
    // pages and current 4, page 0 gives 1 (right), while page 3 gives 4 and then -1 (left).
    int relative = ((i - current_) % n + n) % n;
    if (relative > n / 2) relative -= n;
    if (n == 2 && relative == -1) relative = 1;  // two pages: the other waits on the right
    const double position = relative - shift_;
    QWidget* page = pages_[static_cast<std::size_t>(i)];
    // A page two places ahead thus appears halfway through the slide, when its position falls to
    // 1.5.
    if (std::abs(position) > 1.5) {
      page->hide();
      continue;
    }
    // Neighbours shrink towards the middle page's size as they come in.
    const double nearness = std::max(0.0, 1.0 - std::abs(position));
    // With enlargeCentre 0.25 a neighbour has scale 0.8, the middle page 1.0, and a page halfway
    // between them 0.9. With 0 the scale stays 1.
    const double scale = 1.0 / (1.0 + options_.enlargeCentre) +
                         (1.0 - 1.0 / (1.0 + options_.enlargeCentre)) * nearness;
    const double w = pageWidth * scale;
    const double h = pageHeight * scale;
    // The last term centres a shrunken page within its full-width slot.
    const double x = centreX + position * pageWidth + (pageWidth - w) / 2;
    const double y = (height() - h) / 2;
    page->setGeometry(QRect(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)),
                            static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h))));
    page->show();
  }
}

void Carousel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void Carousel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Starting the timer anew gives the current page a full interval after each show.
  timer_->start();
}

void Carousel::hideEvent(QHideEvent* event) {
  // Nobody sees it: no timer, no animation.
  timer_->stop();
  // The interrupted turn still counts, so the carousel is not left between two pages when it is
  // shown again.
  if (slide_->state() == QAbstractAnimation::Running) {
    slide_->stop();
    finishSlide();
  }
  QWidget::hideEvent(event);
}

// Notices presses that reach a page; the events themselves go on to it.
bool Carousel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::TouchBegin)
    held_ = true;
  else if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::TouchEnd ||
           event->type() == QEvent::TouchCancel)
    held_ = false;
  return QWidget::eventFilter(watched, event);
}

void Carousel::mousePressEvent(QMouseEvent* event) {
  // For presses that reach the carousel itself, such as beside a narrower page.
  held_ = true;
  QWidget::mousePressEvent(event);
}

void Carousel::mouseReleaseEvent(QMouseEvent* event) {
  held_ = false;
  QWidget::mouseReleaseEvent(event);
}

}  // namespace korvanto
