#include "components/message_bar.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

#include "components/theme.h"

namespace korvanto {
namespace {

constexpr int kMark = 8;
constexpr int kRadius = 8;
constexpr int kMargin = 24;
constexpr int kMaxWidth = 560;

}  // namespace

MessageBar::MessageBar(QWidget* window)
    : QFrame(window),
      title_(new QLabel(this)),
      text_(new QLabel(this)),
      timer_(new QTimer(this)),
      slide_(new QPropertyAnimation(this, "pos", this)) {
  setObjectName(QStringLiteral("messageBar"));
  setKind(this, "messageBar");
  setAttribute(Qt::WA_StyledBackground);
  setCursor(Qt::PointingHandCursor);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kMark + 16, 14, 16, 14);
  column->setSpacing(6);
  title_->setObjectName(QStringLiteral("messageBar.title"));
  setKind(title_, "messageTitle");
  text_->setObjectName(QStringLiteral("messageBar.text"));
  text_->setWordWrap(true);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(title_);
  column->addWidget(text_);
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, [this] { dismiss(); });
  slide_->setDuration(500);
  slide_->setEasingCurve(QEasingCurve::OutCirc);
  connect(slide_, &QPropertyAnimation::finished, this, [this] {
    if (leaving_) deleteLater();
  });
  window->installEventFilter(this);
}

MessageBar* MessageBar::shownIn(QWidget* host) {
  if (!host) return nullptr;
  for (auto* bar : host->window()->findChildren<MessageBar*>(QStringLiteral("messageBar"),
                                                             Qt::FindDirectChildrenOnly))
    if (!bar->leaving_) return bar;
  return nullptr;
}

MessageBar* MessageBar::show(QWidget* host, const QString& title, const QString& text,
                             MessageKind kind) {
  if (!host) return nullptr;
  // A page reporting from its constructor is not placed in its window yet: the bar
  // goes up once the event loop has run.
  if (!host->isVisible() && !host->property("messageBarPosted").toBool()) {
    host->setProperty("messageBarPosted", true);
    QPointer<QWidget> later(host);
    QMetaObject::invokeMethod(
        host,
        [later, title, text, kind] {
          if (!later) return;
          show(later, title, text, kind);
          later->setProperty("messageBarPosted", false);
        },
        Qt::QueuedConnection);
    return nullptr;
  }
  MessageBar* bar = shownIn(host);
  if (!bar) bar = new MessageBar(host->window());
  bar->present(title, text, kind);
  return bar;
}

std::chrono::milliseconds MessageBar::displayTime(MessageKind kind) {
  return kind == MessageKind::error ? std::chrono::seconds(15) : std::chrono::seconds(5);
}

QString MessageBar::title() const {
  return title_->text();
}

QString MessageBar::text() const {
  return text_->text();
}

void MessageBar::present(const QString& title, const QString& text, MessageKind kind) {
  const bool replacing = isVisible();
  kind_ = kind;
  title_->setText(title);
  text_->setText(text);
  const QRect target = targetGeometry();
  setGeometry(target);
  raise();
  QFrame::show();
  if (!replacing) {
    slide_->stop();
    slide_->setStartValue(QPoint(target.x(), parentWidget()->height()));
    slide_->setEndValue(target.topLeft());
    slide_->start();
  }
  update();
  timer_->start(displayTime(kind));
}

void MessageBar::dismiss() {
  if (leaving_) return;
  leaving_ = true;
  timer_->stop();
  slide_->stop();
  slide_->setStartValue(pos());
  slide_->setEndValue(QPoint(x(), parentWidget()->height()));
  slide_->start();
}

QRect MessageBar::targetGeometry() const {
  const QWidget* w = parentWidget();
  const int width = std::min(kMaxWidth, w->width() - 2 * kMargin);
  const int height = std::max(heightForWidth(width), minimumSizeHint().height());
  return QRect((w->width() - width) / 2, w->height() - height - kMargin, width, height);
}

void MessageBar::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Theme& t = currentTheme();
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), kRadius, kRadius);
  p.setClipPath(clip);
  p.fillRect(QRect(0, 0, kMark, height()), kind_ == MessageKind::error ? t.error : t.secondary);
}

void MessageBar::mousePressEvent(QMouseEvent*) {
  dismiss();
}

bool MessageBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize && !leaving_ &&
      slide_->state() != QAbstractAnimation::Running)
    setGeometry(targetGeometry());
  return QFrame::eventFilter(watched, event);
}

}  // namespace korvanto
