/*
 * Shows short reports that slide up at the bottom of a window, one after another. show() either
 * raises a bar at once, prolongs an equal one or puts the message into the window's BarQueue;
 * present() fills a new bar, slides it in and starts its time. Expiry, clicks, swipes and a
 * vanished error page all lead to dismiss(), which only starts the way out. When that slide has
 * finished, the bar deletes itself and raises the next waiting message, so a bar taken away by
 * other means would leave the queue standing.
 */
#include "components/message_bar.h"

#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>
#include <deque>

#include "components/failure_text.h"
#include "components/icons.h"
#include "components/theme.h"
#include "components/ui_timers.h"
#include "components/widget_text.h"
#include "core/logger.h"

namespace korvanto {
namespace {

// Many messages start in lower case ("der Kunde wurde …"); a bar shows a sentence. Words
// like "iPhone" keep their spelling.
QString sentenceStart(QString text) {
  // Both of the first two characters must be lower-case letters: "der Kunde" becomes "Der Kunde",
  // while "iPhone" and "z. B." stay as they are.
  if (text.size() >= 2 && text[0].isLower() && text[1].isLower()) text[0] = text[0].toUpper();
  return text;
}

// kBarMark is the width of the painted strip and also part of the left content margin, so a wider
// strip pushes the text along.
constexpr int kBarMark = 8;
constexpr int kBarRadius = 8;
constexpr int kBarMargin = 24;
constexpr int kBarMaxWidth = 560;

// Titles of finished actions: their bars are success bars whoever raises them.
bool successTitle(const QString& title) {
  // The whole title has to match, capitals included: "Gespeichert" counts, "PDF gespeichert" does
  // not.
  static const QStringList titles = {
      QStringLiteral("Gespeichert"), QStringLiteral("Exportiert"),  QStringLiteral("Versendet"),
      QStringLiteral("Kopiert"),     QStringLiteral("Heruntergeladen"), QStringLiteral("Erstellt"),
      QStringLiteral("Gedruckt"),    QStringLiteral("Erfolgreich")};
  return titles.contains(title);
}

struct BarMessage {
  QString title, text;
  MessageKind kind;
  MessageAction action;
  MessageAction second;
  QPointer<QWidget> host;  // the page that raised it
  // Two messages are the same when they read the same.
  bool operator==(const BarMessage& o) const {
    // The second button, the callbacks and the host are left out, so messages differing only in
    // these count as equal.
    return title == o.title && text == o.text && kind == o.kind && action.label == o.action.label;
  }
};

// The messages waiting in one window, kept on the window itself.
class BarQueue : public QObject {
 public:
  explicit BarQueue(QWidget* window) : QObject(window) {
    setObjectName(QStringLiteral("messageBarQueue"));
  }
  // The queue is looked up by its object name among the window's direct children, so this name and
  // the one set in the constructor must match. Without create the result is null for a window that
  // has no queue yet; callers treat that as nothing waiting.
  static BarQueue* of(QWidget* window, bool create) {
    auto* q =
        window->findChild<BarQueue*>(QStringLiteral("messageBarQueue"), Qt::FindDirectChildrenOnly);
    return q || !create ? q : new BarQueue(window);
  }
  std::deque<BarMessage> waiting;
};

}  // namespace

MessageBar::MessageBar(QWidget* window)
    : QFrame(window),
      mark_(new QLabel(this)),
      title_(new QLabel(this)),
      text_(new QLabel(this)),
      action_(new QPushButton(this)),
      action2_(new QPushButton(this)),
      slide_(new QPropertyAnimation(this, "pos", this)) {
  setObjectName(QStringLiteral("messageBar"));
  setKind(this, "messageBar");
  setAttribute(Qt::WA_StyledBackground);
  setCursor(Qt::PointingHandCursor);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kBarMark + 16, 14, 16, 14);
  column->setSpacing(6);
  title_->setObjectName(QStringLiteral("messageBar.title"));
  setKind(title_, "messageTitle");
  text_->setObjectName(QStringLiteral("messageBar.text"));
  setKind(text_, "messageText");
  text_->setWordWrap(true);
  // Clicks and swipes anywhere on the bar belong to the bar.
  title_->setAttribute(Qt::WA_TransparentForMouseEvents);
  text_->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(space::s);
  mark_->setObjectName(QStringLiteral("messageBar.mark"));
  mark_->setAttribute(Qt::WA_TransparentForMouseEvents);
  mark_->hide();
  titleRow->addWidget(mark_);
  titleRow->addWidget(title_, 1);
  column->addLayout(titleRow);
  column->addWidget(text_);
  action_->setObjectName(QStringLiteral("messageBar.action"));
  action_->setCursor(Qt::PointingHandCursor);
  action_->hide();
  action2_->setObjectName(QStringLiteral("messageBar.action2"));
  action2_->setCursor(Qt::PointingHandCursor);
  action2_->hide();
  auto* actions = new QHBoxLayout;
  actions->setSpacing(space::s);
  actions->addStretch(1);
  actions->addWidget(action2_);
  actions->addWidget(action_);
  column->addLayout(actions);
  // The callback is copied first, so it stays alive even if the bar is deleted while it runs.
  // dismiss() comes before it so that a message raised by the callback finds this bar leaving and
  // lines up behind it.
  connect(action_, &QPushButton::clicked, this, [this] {
    auto run = run_;
    dismiss();
    if (run) run();
  });
  connect(action2_, &QPushButton::clicked, this, [this] {
    auto run = run2_;
    dismiss();
    if (run) run();
  });
  slide_->setDuration(500);
  slide_->setEasingCurve(QEasingCurve::OutCirc);
  connect(slide_, &QPropertyAnimation::finished, this, [this] {
    // The slide-in ends here too, and that bar has to stay.
    if (!leaving_) return;
    QWidget* window = parentWidget();
    hide();
    // Deletion is deferred because the animation emitting this signal is a child of the bar.
    deleteLater();
    // The next message in line takes the place; a failure of a page the user has left
    // since is dropped.
    if (auto* q = BarQueue::of(window, false)) {
      while (!q->waiting.empty()) {
        const BarMessage next = q->waiting.front();
        q->waiting.pop_front();
        if (next.kind == MessageKind::error && (!next.host || !next.host->isVisible())) continue;
        auto* bar = new MessageBar(window);
        bar->present(next.title, next.text, next.kind, next.action, next.second, next.host);
        break;
      }
    }
  });
  // The window's resize events arrive in eventFilter(), which puts the bar back to the bottom
  // centre.
  window->installEventFilter(this);
}

MessageBar::~MessageBar() = default;

// A leaving bar remains a child of the window until its deletion, so the name alone is not enough
// to tell that a bar is shown; leaving_ decides.
MessageBar* MessageBar::shownIn(QWidget* host) {
  if (!host) return nullptr;
  for (auto* bar : host->window()->findChildren<MessageBar*>(QStringLiteral("messageBar"),
                                                             Qt::FindDirectChildrenOnly))
    if (!bar->leaving_) return bar;
  return nullptr;
}

int MessageBar::queuedIn(QWidget* host) {
  if (!host) return 0;
  auto* q = BarQueue::of(host->window(), false);
  return q ? static_cast<int>(q->waiting.size()) : 0;
}

MessageBar* MessageBar::show(QWidget* host, const QString& title, const QString& text,
                             MessageKind kind) {
  return show(host, title, text, kind, {});
}

MessageBar* MessageBar::show(QWidget* host, const QString& title, const QString& text,
                             MessageKind kind, MessageAction action) {
  return show(host, title, text, kind, std::move(action), {});
}

MessageBar* MessageBar::showSavedFile(QWidget* host, const QString& title, const QString& path,
                                      std::function<bool(const QUrl&)> openUrl) {
  return showSavedFiles(host, title,
                        QStringLiteral("Gespeichert unter %1").arg(QDir::toNativeSeparators(path)),
                        {path}, std::move(openUrl));
}

MessageBar* MessageBar::showSavedFiles(QWidget* host, const QString& title, const QString& text,
                                       const QStringList& paths,
                                       std::function<bool(const QUrl&)> openUrl) {
  // With no file there is nothing to open, so the bar goes up without buttons.
  if (paths.isEmpty()) return show(host, title, text, MessageKind::success);
  if (!openUrl) openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  // The button may be pressed long after the call, when the page is already gone; the guarded
  // pointer notices that.
  QPointer<QWidget> where(host);
  auto open = [where, openUrl](const QUrl& url, const QString& path) {
    // Opening is tried in any case, but a failure is reported only while the page still exists.
    // The bar that was clicked is already leaving by then, so the report waits in the queue until
    // it is out.
    if (openUrl(url) || !where) return;
    MessageBar::show(where, QStringLiteral("Nicht geöffnet"),
                     QStringLiteral("Für %1 ist kein Programm zum Öffnen eingerichtet. Die Datei "
                                    "liegt unter %2.")
                         .arg(url.toLocalFile(), QDir::toNativeSeparators(path)),
                     MessageKind::error);
  };
  const QString first = paths.front();
  // Only the first file decides the folder: for /a/x.pdf and /b/y.pdf the second button opens /a.
  const QUrl folder = QUrl::fromLocalFile(QFileInfo(first).absolutePath());
  return show(host, title, text, MessageKind::success,
              {QStringLiteral("Öffnen"),
               [open, paths] {
                 for (const QString& path : paths)
                   open(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()), path);
               }},
              {QStringLiteral("Ordner öffnen"), [open, folder, first] { open(folder, first); }});
}

// Compares two states rather than looking at the disk. No path before and "a.pdf" now shows a bar,
// as does "a.pdf" followed by "b.pdf"; the same path twice or no path now shows nothing.
void MessageBar::showNewDocument(QWidget* host, const std::optional<std::string>& before,
                                 const std::optional<std::string>& now) {
  if (now && now != before)
    showSavedFile(host, QStringLiteral("PDF erstellt"), QString::fromStdString(*now));
}

MessageBar* MessageBar::show(QWidget* host, const QString& title, const QString& text,
                             MessageKind kind, MessageAction action, MessageAction second) {
  if (!host) return nullptr;
  // A page reporting from its constructor is not placed in its window yet: the bar
  // goes up once the event loop has run.
  if (!host->isVisible()) {
    QPointer<QWidget> later(host);
    QMetaObject::invokeMethod(
        host,
        [later, title, text, kind, action, second] {
          if (later) show(later, title, text, kind, action, second);
        },
        Qt::QueuedConnection);
    return nullptr;
  }
  QWidget* window = host->window();
  // The kind is settled before the comparisons below, because the shown bar holds the kind after
  // the same change. Otherwise a repeated "Gespeichert" sent as info would not equal its own
  // success bar.
  if (kind == MessageKind::info && successTitle(title)) kind = MessageKind::success;
  const BarMessage message{title, text, kind, action, second, host};
  auto* queue = BarQueue::of(window, true);
  MessageBar* shown = shownIn(window);
  // True while the only bar is on its way out. A new one now would overlap it, so the message is
  // queued and the end of that slide picks it up.
  const bool sliding =
      !shown &&
      !window->findChildren<MessageBar*>(QStringLiteral("messageBar"), Qt::FindDirectChildrenOnly)
           .isEmpty();
  // The shown bar is turned back into a message for the comparison. It takes raw_ rather than the
  // label's text, since the label holds the reworded form and would not match the text passed in.
  // A hidden button stands for an empty label.
  if (shown && BarMessage{shown->title(),
                          shown->raw_,
                          shown->kind_,
                          {shown->action_->isHidden() ? QString() : shown->action_->text(), {}}} ==
                   message) {
    shown->restartTime();
    return shown;
  }
  if (shown || sliding) {
    // Only the last waiting message is compared: with B waiting, another B is dropped, but with B
    // and C waiting, B is added again after C.
    if (queue->waiting.empty() || !(queue->waiting.back() == message))
      queue->waiting.push_back(message);
    return nullptr;
  }
  auto* bar = new MessageBar(window);
  bar->present(title, text, kind, action, second, host);
  return bar;
}

void MessageBar::dismissErrors(QWidget* host) {
  if (!host) return;
  QWidget* window = host->window();
  if (auto* q = BarQueue::of(window, false))
    std::erase_if(q->waiting,
                  [](const BarMessage& m) { return m.kind == MessageKind::error; });
  if (MessageBar* shown = shownIn(window); shown && shown->kind_ == MessageKind::error)
    shown->dismiss();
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

void MessageBar::present(const QString& title, const QString& text, MessageKind kind,
                         const MessageAction& action, const MessageAction& second,
                         QWidget* host) {
  kind_ = kind == MessageKind::info && successTitle(title) ? MessageKind::success : kind;
  // A failure belongs to its page: it leaves with it rather than following the user
  // to the next one.
  if (kind_ == MessageKind::error && host && host != parentWidget()) {
    host_ = host;
    host->installEventFilter(this);
    connect(host, &QObject::destroyed, this, [this] { dismiss(); });
  }
  // Backend reports and setting names become words; the technical text stays reachable.
  const FailureText readable = userFacingFailure(text);
  if (!readable.details.isEmpty()) logger().i("Meldung: " + readable.details.toStdString());
  // The bar is dark in both themes: the marks take the light variants.
  const Theme dark = Theme::make(ThemeMode::dark);
  if (kind_ == MessageKind::success || kind_ == MessageKind::error) {
    const QColor colour = kind_ == MessageKind::success ? dark.success : dark.error;
    mark_->setPixmap(makeIcon(kind_ == MessageKind::success ? Icon::checkCircle : Icon::warning,
                              colour)
                         .pixmap(20, 20));
    mark_->show();
  } else {
    mark_->hide();
  }
  title_->setText(title);
  raw_ = text;
  text_->setText(sentenceStart(readable.shown));
  setToolTip(readable.details.isEmpty()
                 ? QString()
                 : plainToolTip(QStringLiteral("Details: ") + readable.details));
  run_ = action.run;
  action_->setText(action.label);
  action_->setVisible(!action.label.isEmpty());
  run2_ = second.run;
  action2_->setText(second.label);
  action2_->setVisible(!second.label.isEmpty());
  setAccessibleName(title);
  setAccessibleDescription(readable.shown);
  // Measured only after the texts and buttons are set, because the height depends on how the text
  // wraps.
  const QRect target = targetGeometry();
  setGeometry(target);
  raise();
  // The static show() overloads hide the inherited one, so the base class has to be named.
  QFrame::show();
  slide_->stop();
  // The starting point is just below the window's lower edge, where the bar is out of sight.
  slide_->setStartValue(QPoint(target.x(), parentWidget()->height()));
  slide_->setEndValue(target.topLeft());
  slide_->start();
  restartTime();
}

// The time counts from the start of the slide-in, so half a second of a notice's 5 s goes into the
// movement.
void MessageBar::restartTime() {
  timer_ = uiTimers().singleShot(displayTime(kind_), this, [this] { dismiss(); });
}

// May be called repeatedly, for instance by a click and by the page hiding; only the first call
// counts, so the slide is not started afresh. It begins at the current position, which lets a bar
// let go in mid-swipe continue from there.
void MessageBar::dismiss() {
  if (leaving_) return;
  leaving_ = true;
  timer_.reset();
  slide_->stop();
  slide_->setStartValue(pos());
  slide_->setEndValue(QPoint(x(), parentWidget()->height()));
  slide_->start();
}

// The width is the window's less 24 on each side, held between 120 and 560. A window 1000 wide
// gives 560 at x = 220, one 500 wide gives 452 at x = 24, and one 150 wide gives 120 at x = 15,
// where the margin gives way.
QRect MessageBar::targetGeometry() const {
  const QWidget* w = parentWidget();
  const int width = std::max(120, std::min(kBarMaxWidth, w->width() - 2 * kBarMargin));
  const int height = std::max(heightForWidth(width), minimumSizeHint().height());
  return QRect((w->width() - width) / 2, w->height() - height - kBarMargin, width, height);
}

void MessageBar::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Theme& t = currentTheme();
  QPainterPath clip;
  // The clip rounds the strip's left corners, which would otherwise stick out square.
  clip.addRoundedRect(QRectF(rect()), kBarRadius, kBarRadius);
  p.setClipPath(clip);
  const QColor mark = kind_ == MessageKind::error     ? t.error
                     : kind_ == MessageKind::success ? QColor(0x4C, 0xAF, 0x50)
                                                     : t.secondary;
  p.fillRect(QRect(0, 0, kBarMark, height()), mark);
}

void MessageBar::mousePressEvent(QMouseEvent* event) {
  pressY_ = event->globalPosition().toPoint().y();
  dragged_ = 0;
  slide_->stop();
}

void MessageBar::mouseMoveEvent(QMouseEvent* event) {
  // pressY_ is -1 when no press is under way. The bar follows the pointer vertically only; x stays
  // that of its resting place.
  if (pressY_ < 0 || leaving_) return;
  dragged_ = event->globalPosition().toPoint().y() - pressY_;
  move(targetGeometry().x(), targetGeometry().y() + dragged_);
}

void MessageBar::mouseReleaseEvent(QMouseEvent*) {
  if (pressY_ < 0) return;
  pressY_ = -1;
  // A click or a swipe either way takes the bar away.
  dismiss();
}

bool MessageBar::eventFilter(QObject* watched, QEvent* event) {
  // Hidden by the program (another page shown), not by a minimised window.
  if (watched == host_ && event->type() == QEvent::Hide && !event->spontaneous()) dismiss();
  // Repositioning is left out during a slide or a swipe, as both set the position themselves and
  // the bar would jump between the two.
  if (watched == parentWidget() && event->type() == QEvent::Resize && !leaving_ &&
      slide_->state() != QAbstractAnimation::Running && pressY_ < 0)
    setGeometry(targetGeometry());
  return QFrame::eventFilter(watched, event);
}

}  // namespace korvanto
