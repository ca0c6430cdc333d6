/*
 * Stacks four layers by hand, without a layout: the offer carousel, the celebration overlay, the
 * counter box and the back button. The bloc's states arrive in render(), which compares them with
 * the last one in shown_ to decide whether slides must be rebuilt or the celebration restarted.
 * place() then sets the geometry and restores the stacking order, as it does after a resize. The
 * carousel reports its page changes back so that the counter takes on the text colour of the
 * visible offer.
 */
#include "features/front_ends/tv/screens/television_screen.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/loading_overlay.h"
#include "features/front_ends/offers/screens/front_end_labels.h"
#include "features/front_ends/tv/screens/television_celebration.h"
#include "features/front_ends/widgets/carousel.h"
#include "features/front_ends/widgets/offer_card.h"
#include "features/front_ends/widgets/rolling_counter.h"

namespace korvanto {
namespace {

// One slide: the offer's background with its full-screen card on it.
class TelevisionSlide : public QWidget {
 public:
  // Keeps its own copy of the offer, so painting and the counter colour do not depend on the state
  // the slide was built from.
  TelevisionSlide(const Offer& offer, const OfferImages& images, QWidget* parent)
      : QWidget(parent), offer_(offer), card_(new FullScreenOfferCard(offer, images, this)) {
    setObjectName(QStringLiteral("tv.slide"));
  }
  const Offer& offer() const { return offer_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintOfferBackground(p, rect(), offer_);
  }
  // There is no layout, so the card has to follow the slide's size here.
  void resizeEvent(QResizeEvent*) override { card_->setGeometry(rect()); }

 private:
  Offer offer_;
  FullScreenOfferCard* card_;
};

}  // namespace

TelevisionScreen::TelevisionScreen(std::shared_ptr<TelevisionBloc> bloc,
                                   TelevisionScreenOptions options, QWidget* parent)
    : QWidget(parent), bloc_(std::move(bloc)), options_(std::move(options)) {
  setObjectName(QStringLiteral("tv"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  // Black shows wherever no slide covers the screen, for instance when there are no offers.
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);

  carousel_ = new Carousel({.intervalMs = 10000, .transitionMs = 1000}, this);
  carousel_->setObjectName(QStringLiteral("tv.carousel"));
  carousel_->onPageChanged([this](int index) {
    if (auto* slide = dynamic_cast<TelevisionSlide*>(carousel_->page(index)))
      setCounterColor(QColor::fromRgba(slide->offer().textColor));
  });

  overlay_ = new LoadingOverlay(QStringLiteral("tv.celebration"), this);
  // The overlay raises itself when it appears: the counter stays above it.
  overlay_->installEventFilter(this);
  celebration_ = makeTelevisionCelebration(overlay_);
  overlay_->setIndicator(celebration_);

  counterBox_ = new QWidget(this);
  counterBox_->setObjectName(QStringLiteral("tv.counter"));
  // Presses on the counter go through to what lies beneath it, so it does not block the carousel.
  counterBox_->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* column = new QVBoxLayout(counterBox_);
  column->setContentsMargins(0, 0, 0, 0);
  caption_ = frontEndLabel(QStringLiteral("tv.caption"), QStringLiteral("Anzahl unserer Aufträge"),
                           nullptr, counterBox_);
  caption_->setAlignment(Qt::AlignCenter);
  QFont captionFont = caption_->font();
  captionFont.setPixelSize(30);
  captionFont.setBold(true);
  caption_->setFont(captionFont);
  column->addWidget(caption_);
  counter_ = new RollingCounter(counterBox_);
  counter_->setObjectName(QStringLiteral("tv.count"));
  QFont numberFont = counter_->font();
  numberFont.setPixelSize(80);
  numberFont.setBold(true);
  counter_->setCounterFont(numberFont);
  counter_->setMinimumHeight(100);
  column->addWidget(counter_);
  // Slightly transparent at rest; render() makes it opaque during a celebration and reaches the
  // effect through the box.
  auto* opacity = new QGraphicsOpacityEffect(counterBox_);
  opacity->setOpacity(0.7);
  counterBox_->setGraphicsEffect(opacity);
  setCounterColor(Qt::white);

  auto* back = makeIconButton(QStringLiteral("tv.back"), Icon::back, QStringLiteral("Zurück"),
                              [this] {
                                if (options_.onClose) options_.onClose();
                              },
                              "flat", this);
  back->setIcon(makeIcon(Icon::back, Qt::white));
  back_ = back;

  // Bound last, because render() uses all the widgets built above.
  bloc_->bind(this, [this](const TelevisionState& s) { render(s); });
}

bool TelevisionScreen::celebrating() const { return overlay_->active(); }

bool TelevisionScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == overlay_ && event->type() == QEvent::Show) {
    counterBox_->raise();
    back_->raise();
  }
  // The event is only observed here and still goes on to the overlay.
  return QWidget::eventFilter(watched, event);
}

void TelevisionScreen::setCounterColor(const QColor& color) {
  counter_->setColor(color);
  // HexArgb keeps the alpha part of the offer's colour: opaque white becomes #ffffffff.
  caption_->setStyleSheet(QStringLiteral("color:%1;").arg(color.name(QColor::HexArgb)));
}

void TelevisionScreen::render(const TelevisionState& s) {
  // Slides are rebuilt for the first state and when offers or images differ. A state that changes
  // just the count or the status leaves the carousel on its current slide.
  if (!shown_ || shown_->offers != s.offers || shown_->offerImages != s.offerImages) {
    std::vector<QWidget*> slides;
    for (const Offer& offer : s.offers) slides.push_back(new TelevisionSlide(offer, s.offerImages, carousel_));
    // The carousel takes over the new slides and deletes the previous ones.
    carousel_->setPages(std::move(slides));
    // setPages() reports no page change, so without this the counter would keep the colour of a
    // deleted slide until the next turn.
    setCounterColor(Qt::white);
  }
  counter_->setValue(s.count);
  const bool celebrating = s.status == TelevisionStatus::animation;
  overlay_->setActive(celebrating);
  // A new job while one is celebrated starts the animation from the beginning.
  if (celebrating && (!shown_ || shown_->celebration != s.celebration))
    restartTelevisionCelebration(celebration_);
  if (!celebrating) stopTelevisionCelebration(celebration_);
  // The cast relies on the constructor having set an opacity effect on the box; another kind of
  // effect there would break it.
  static_cast<QGraphicsOpacityEffect*>(counterBox_->graphicsEffect())
      ->setOpacity(celebrating ? 1.0 : 0.7);
  // Stored after the comparisons above, which need the previous state.
  shown_ = s;
  place();
}

void TelevisionScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void TelevisionScreen::place() {
  carousel_->setGeometry(rect());
  // At 1920 x 1080 with a box 150 high, the counter is 500 wide at (710, 880), 50 above the bottom
  // edge. On a screen narrower than 500 it takes the full width.
  const int w = std::min(500, width());
  const int h = counterBox_->sizeHint().height();
  counterBox_->setGeometry((width() - w) / 2, height() - 50 - h, w, h);
  counterBox_->raise();
  back_->move(20, 20);
  back_->raise();
}

}  // namespace korvanto
