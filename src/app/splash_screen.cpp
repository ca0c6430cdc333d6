#include "app/splash_screen.h"

#include <QPainter>
#include <QVariantAnimation>

#include "app/app_mark.h"
#include "components/layout_mode.h"
#include "components/theme.h"

namespace korvanto {

SplashScreen::SplashScreen(std::shared_ptr<StoreBloc> store, Options options, QWidget* parent)
    : QWidget(parent),
      store_(std::move(store)),
      options_(std::move(options)),
      fade_(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("splash"));
  setAttribute(Qt::WA_StyledBackground);
  setKind(this, "page");
  fade_->setStartValue(0.0);
  fade_->setEndValue(1.0);
  fade_->setDuration(500);
  fade_->setEasingCurve(QEasingCurve::InCubic);
  connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    opacity_ = v.toReal();
    update();
  });
  fade_->start();

  // A failure is reported once per failed load: the status has to change to failure.
  store_->bind(this, [this](const StoreState& state) {
    const bool fresh =
        lastStatus_ && state.status == StoreStatus::failure && *lastStatus_ != StoreStatus::failure;
    lastStatus_ = state.status;
    if (fresh && options_.onFailure)
      options_.onFailure(QString::fromStdString(state.message.value_or("")));
  });
}

void SplashScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setOpacity(opacity_);
  // Half the window's width and height, centred.
  const QSize box(std::max(1, width() / 2), std::max(1, height() / 2));
  const QPixmap logo =
      appLogoPixmap(box, currentTheme().primary, currentTheme().onSurface, devicePixelRatioF());
  p.drawPixmap((width() - box.width()) / 2, (height() - box.height()) / 2, logo);
}

void SplashScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (decided_ || !options_.decideLayout) return;
  decided_ = true;
  // The window is on screen with its size by now; waiting for a frame could let the
  // loaded shop replace the splash screen before the layout is decided.
  decideLayout();
}

void SplashScreen::decideLayout() {
  const bool mobile = window()->width() < kMobileWidth;
  setMobileMode(mobile);
  store_->add(SetMobileMode{mobile});
}

}  // namespace korvanto
