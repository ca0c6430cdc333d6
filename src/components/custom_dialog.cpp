#include "components/custom_dialog.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/contrast_audit.h"
#include "components/theme.h"

namespace korvanto {

// Keeps the windows under open dialogs still: their input is swallowed, and a press
// on them closes the topmost dialog as a click beside it. Qt's own modality would drop
// those presses before anyone sees them, so the dialogs open without it.
class DialogBarrier : public QObject {
 public:
  static DialogBarrier& instance() {
    static DialogBarrier* barrier = new DialogBarrier;
    return *barrier;
  }

  void push(CustomDialog* dialog) {
    stack_.removeAll(dialog);
    stack_.append(dialog);
    if (!installed_) {
      qApp->installEventFilter(this);
      installed_ = true;
    }
  }
  void remove(CustomDialog* dialog) {
    stack_.removeAll(dialog);
    stack_.removeAll(nullptr);
    if (stack_.isEmpty() && installed_) {
      qApp->removeEventFilter(this);
      installed_ = false;
    }
  }
  QList<CustomDialog*> open() const {
    QList<CustomDialog*> out;
    for (const auto& d : stack_)
      if (d) out.append(d);
    return out;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Shortcut) return shortcutUnder(watched);
    if (!watched->isWidgetType()) return false;
    if (isUserInput(event)) noteInput(static_cast<QWidget*>(watched));
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::ContextMenu:
      case QEvent::HoverEnter:
      case QEvent::HoverMove:
      case QEvent::ToolTip:
        break;
      default:
        return false;
    }
    stack_.removeAll(nullptr);
    if (stack_.isEmpty()) return false;
    CustomDialog* top = stack_.last();
    auto* target = static_cast<QWidget*>(watched);
    // The dialog and what it opened itself (menus, lists) go on as usual.
    for (QWidget* w = target; w; w = w->parentWidget())
      if (w == top) return false;
    if (!blocked(top, target->window())) return false;
    if (event->type() == QEvent::MouseButtonPress && top->asksBeforeClosing()) {
      // Typed input is not dropped by a click beside: the dialog asks first and stays.
      QPointer<CustomDialog> dialog(top);
      QMetaObject::invokeMethod(
          top,
          [dialog] {
            if (dialog && dialog->isVisible()) dialog->dismiss();
          },
          Qt::QueuedConnection);
    } else if (event->type() == QEvent::MouseButtonPress) {
      // The window is free at once, its veil gone: a quick next click reaches its button
      // even before the event loop has run the answer.
      remove(top);
      if (top->veil_) {
        // The veil may be the widget this press is for: gone after the press, not inside it.
        top->veil_->hide();
        top->veil_->deleteLater();
      }
      QPointer<CustomDialog> dialog(top);
      QMetaObject::invokeMethod(
          top,
          [dialog] {
            if (dialog && dialog->isVisible()) dialog->reject();
          },
          Qt::QueuedConnection);
    }
    return true;
  }

 private:
  // Every open dialog the target lies in, also through the windows it opened (a list,
  // a picker), takes its form as it stands before this first act.
  void noteInput(QWidget* target) {
    for (const auto& dialog : stack_) {
      if (!dialog || !dialog->guarded_ || dialog->baseline_) continue;
      for (QWidget* w = target; w; w = w->parentWidget())
        if (w == dialog) {
          dialog->noteInput();
          break;
        }
    }
  }

  // A shortcut of a window under the dialog (save, print, back) does nothing, even when
  // that window has become the active one (its title bar clicked).
  bool shortcutUnder(QObject* watched) {
    QObject* owner = watched;
    if (qobject_cast<QShortcut*>(watched)) owner = watched->parent();
    stack_.removeAll(nullptr);
    if (!owner || !owner->isWidgetType() || stack_.isEmpty()) return false;
    CustomDialog* top = stack_.last();
    auto* widget = static_cast<QWidget*>(owner);
    for (QWidget* w = widget; w; w = w->parentWidget())
      if (w == top) return false;
    return blocked(top, widget->window());
  }

  // The windows the dialog lies over: its parent's window and theirs in turn.
  static bool blocked(CustomDialog* dialog, QWidget* window) {
    for (QWidget* p = dialog->parentWidget(); p; p = p->window()->parentWidget())
      if (p->window() == window) return true;
    return false;
  }

  QList<QPointer<CustomDialog>> stack_;
  bool installed_ = false;
};

namespace {

// The dim layer over the window under a dialog; it follows the window's size.
class DialogVeil : public QWidget {
 public:
  explicit DialogVeil(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("dialogVeil"));
    markContrastVeil(this, QStringLiteral("unter einem Dialog"));
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(window->rect());
    window->installEventFilter(this);
    raise();
    show();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, currentTheme().dark() ? 120 : 90));
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
      setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
  }
};

}  // namespace

// Tells the dialog when its body asks for a new layout.
class DialogBodyWatcher : public QObject {
 public:
  explicit DialogBodyWatcher(CustomDialog* dialog) : QObject(dialog), dialog_(dialog) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::LayoutRequest) dialog_->refitLater();
    return false;
  }

 private:
  CustomDialog* dialog_;
};

// Tells the dialog when the window it lies over is resized or moved.
class DialogWindowWatcher : public QObject {
 public:
  explicit DialogWindowWatcher(CustomDialog* dialog) : QObject(dialog), dialog_(dialog) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
      dialog_->followWindow();
    return false;
  }

 private:
  CustomDialog* dialog_;
};

namespace {

// The window whose room a dialog takes: the program's window under the dialogs stacked on
// it. A question opened over a narrow dialog would otherwise be pressed into that
// dialog's width, its text in a thin column and its buttons cut.
QWidget* roomWindow(const QWidget* widget) {
  QWidget* w = widget->window();
  while (dynamic_cast<const CustomDialog*>(w) && w->parentWidget() &&
         w->parentWidget()->window()->isVisible())
    w = w->parentWidget()->window();
  return w;
}

}  // namespace

QSize dialogConstraints(const QWidget* widget) {
  int height = 0, width = 0;
  if (widget && roomWindow(widget)->isVisible()) {
    height = roomWindow(widget)->height();
    width = roomWindow(widget)->width();
  } else if (QScreen* screen = widget ? widget->screen() : QGuiApplication::primaryScreen()) {
    height = screen->availableGeometry().height();
    width = screen->availableGeometry().width();
  }
  // 16 px of the window stay visible on every side: a dialog whose validation messages
  // make it taller uses the window's height before it scrolls.
  return {std::clamp(width - 32, 280, 800), std::max(height - 32, 120)};
}

CustomDialog::CustomDialog(const QString& name, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      scroll_(new QScrollArea(this)),
      // Made with a parent: widgets made under a parentless one miss the style sheet's fonts.
      body_(new QWidget(this)),
      content_(new QVBoxLayout),
      heading_(new QLabel(body_)),
      close_(nullptr) {
  setObjectName(name);
  setKind(this, "dialog");
  setAttribute(Qt::WA_StyledBackground);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(1, 1, 1, 1);
  scroll_->setFrameShape(QFrame::NoFrame);
  setKind(scroll_, "plain");
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setObjectName(name + QStringLiteral(".scroll"));
  body_->setObjectName(name + QStringLiteral(".body"));
  setKind(body_, "dialogBody");
  scroll_->setWidget(body_);
  // The dialog's own surface shows through.
  scroll_->viewport()->setAutoFillBackground(false);
  body_->setAutoFillBackground(false);
  outer->addWidget(scroll_);

  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(24, 16, 14, 24);
  column->setSpacing(10);
  auto* top = new QHBoxLayout;
  top->setSpacing(12);
  heading_->setObjectName(name + QStringLiteral(".heading"));
  setKind(heading_, "heading");
  heading_->setWordWrap(true);
  heading_->hide();
  close_ = makeIconButton(
      name + QStringLiteral(".close"), Icon::close, QStringLiteral("Schließen"),
      [this] { dismiss(); }, "flat", body_);
  close_->setFocusPolicy(Qt::NoFocus);
  top->addWidget(heading_, 1, Qt::AlignVCenter);
  top->addStretch(0);
  top->addWidget(close_, 0, Qt::AlignTop | Qt::AlignRight);
  column->addLayout(top);
  content_->setContentsMargins(0, 0, 10, 0);
  content_->setSpacing(10);
  column->addLayout(content_);
  column->addStretch(1);
  // A validation message appearing makes the dialog grow with it, while the window has room.
  // Watched by a helper: dialogs filter events of their own.
  body_->installEventFilter(new DialogBodyWatcher(this));
  windowWatcher_ = new DialogWindowWatcher(this);
  // Hidden a while (a page opened beside it) it keeps what was typed; opened anew it
  // starts afresh.
  connect(this, &QDialog::finished, this, [this] {
    baseline_.reset();
    valueChanged_.clear();
  });
}

void CustomDialog::refitLater() {
  if (!isVisible() || refitting_) return;
  refitting_ = true;
  QTimer::singleShot(0, this, [this] {
    refitting_ = false;
    // An open dialog holds still under the pointer: it never moves to a new centre and
    // keeps its top; it shrinks only where asked to (shrinkWithContent). Only content that no
    // longer fits (a validation message) makes it taller, downwards from where its top
    // is, while the window has room; beyond that its body scrolls.
    const QSize want = sizeHint();
    if (shrinks_ && want.height() < height() && want.width() <= width()) {
      setMinimumHeight(0);
      resize(width(), want.height());
      return;
    }
    if (want.height() <= height() && want.width() <= width()) return;
    const QRect before = geometry();
    const QSize limit = dialogConstraints(parentWidget() ? parentWidget() : this);
    // Never smaller than it is, whatever the limit says now.
    setMaximumSize(limit.expandedTo(QSize(320, 120)).expandedTo(size()));
    resize(want.boundedTo(maximumSize()).expandedTo(size()));
    QRect g = geometry();
    g.moveTopLeft(before.topLeft());
    if (width() != before.width()) g.moveLeft(before.center().x() - width() / 2);
    // Within the window it lies over: moved up only as far as its new height needs.
    if (QWidget* p = parentWidget()) {
      const QWidget* room = roomWindow(p);
      const QRect area(room->mapToGlobal(QPoint(0, 0)), room->size());
      if (g.bottom() > area.bottom() - 16) g.moveBottom(area.bottom() - 16);
      if (g.top() < area.top() + 16) g.moveTop(area.top() + 16);
    }
    move(g.topLeft());
  });
}

void CustomDialog::followWindow() {
  QWidget* p = parentWidget();
  if (!isVisible() || !p) return;
  // The window changed under the dialog: it takes the room the window gives now (never
  // lower than its content grew it) and lies centred over it again, never beside it.
  applyRoomWidths();
  if (body_->layout()) body_->layout()->invalidate();
  const QSize limit = dialogConstraints(p).expandedTo(QSize(320, 120));
  setMaximumSize(limit);
  resize(QSize(sizeHint().width(), std::max(sizeHint().height(), height())).boundedTo(limit));
  const QWidget* room = roomWindow(p);
  const QRect area(room->mapToGlobal(QPoint(0, 0)), room->size());
  QRect g = geometry();
  g.moveCenter(area.center());
  if (g.top() < area.top()) g.moveTop(area.top());
  move(g.topLeft());
}

void CustomDialog::setLeastWidthInRoom(QWidget* widget, int most, int margin) {
  roomWidths_.push_back({widget, most, margin});
  applyRoomWidths();
}

void CustomDialog::applyRoomWidths() {
  const int room = dialogConstraints(parentWidget() ? parentWidget() : this).width();
  for (const RoomWidth& r : roomWidths_)
    if (r.widget) r.widget->setMinimumWidth(std::min(r.most, room - r.margin));
}

CustomDialog::~CustomDialog() {
  DialogBarrier::instance().remove(this);
  delete veil_.data();
}

void CustomDialog::setHeading(const QString& heading) {
  heading_->setText(heading);
  heading_->setVisible(!heading.isEmpty());
  if (windowTitle().isEmpty() || !heading.isEmpty()) setWindowTitle(heading);
}

QSize CustomDialog::sizeHint() const {
  const QSize limit = dialogConstraints(parentWidget() ? parentWidget() : this);
  // A body given a least width of its own (a form's room) is not cut at the right.
  QSize hint = body_->sizeHint().expandedTo(body_->minimumSize()) + QSize(2, 2);
  // Narrower than the content would like: wrapped texts take more lines.
  if (hint.width() > limit.width() && body_->layout() && body_->layout()->hasHeightForWidth())
    hint = QSize(limit.width(), body_->layout()->totalHeightForWidth(limit.width() - 2) + 2);
  if (hint.height() > limit.height()) hint.rwidth() += 12;  // room for the scroll bar
  return hint.boundedTo(limit).expandedTo(QSize(320, 120));
}

void CustomDialog::fitToWindow() {
  const QSize limit = dialogConstraints(parentWidget() ? parentWidget() : this);
  setMaximumSize(limit.expandedTo(QSize(320, 120)));
  resize(sizeHint());
}

QList<CustomDialog*> CustomDialog::openDialogs() {
  return DialogBarrier::instance().open();
}

void CustomDialog::setVisible(bool visible) {
  if (visible == isVisible()) {
    QDialog::setVisible(visible);
    return;
  }
  if (visible) {
    // open() asks for window modality; the barrier does that job instead (see above).
    setWindowModality(Qt::NonModal);
    fitToWindow();
    if (QWidget* p = parentWidget(); p && !veil_) veil_ = new DialogVeil(p->window());
    // Over another dialog it follows the program's window, not the dialog under it.
    if (QWidget* p = parentWidget()) roomWindow(p)->installEventFilter(windowWatcher_);
    DialogBarrier::instance().push(this);
    QDialog::setVisible(true);
    raise();
    activateWindow();
  } else {
    DialogBarrier::instance().remove(this);
    delete veil_.data();
    QDialog::setVisible(false);
  }
}

void CustomDialog::guardInputs() {
  guarded_ = true;
  watchInputs_ = true;
}

void CustomDialog::noteInput() {
  if (!guarded_ || baseline_) return;
  baseline_ = watchInputs_ ? inputSnapshot() : QStringList();
  valueChanged_.clear();
  for (const auto& take : values_) valueChanged_.push_back(take());
}

QStringList formInputValues(const QWidget* root) {
  QStringList values;
  for (const QWidget* w : root->findChildren<QWidget*>()) {
    // Dialogs and lists it opened are windows of their own.
    if (w->window() != root->window()) continue;
    // The parts of a compound input (a spin box's line, a calendar's year) are no
    // input of their own: the compound says its value.
    bool part = false;
    for (const QWidget* p = w->parentWidget(); p && p != root && !part; p = p->parentWidget())
      part = qobject_cast<const QAbstractSpinBox*>(p) || qobject_cast<const QComboBox*>(p) ||
             qobject_cast<const QCalendarWidget*>(p);
    if (part) continue;
    const QString name = w->objectName() + QLatin1Char('=');
    if (const QVariant v = w->property("formValue"); v.isValid())
      values << name + v.toString();
    else if (const auto* line = qobject_cast<const QLineEdit*>(w))
      values << name + line->text();
    else if (const auto* text = qobject_cast<const QTextEdit*>(w))
      values << name + text->toPlainText();
    else if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w))
      values << name + plain->toPlainText();
    else if (const auto* combo = qobject_cast<const QComboBox*>(w))
      values << name + QString::number(combo->currentIndex()) + combo->currentText();
    else if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(w))
      values << name + spin->text();
    else if (const auto* calendar = qobject_cast<const QCalendarWidget*>(w))
      values << name + calendar->selectedDate().toString(Qt::ISODate);
    else if (const auto* table = qobject_cast<const QTableWidget*>(w)) {
      values << name + QString::number(table->rowCount());
      for (int row = 0; row < table->rowCount(); ++row)
        for (int column = 0; column < table->columnCount(); ++column)
          if (const QTableWidgetItem* item = table->item(row, column)) values << item->text();
    } else if (const auto* list = qobject_cast<const QListWidget*>(w)) {
      values << name + QString::number(list->count());
      for (int row = 0; row < list->count(); ++row)
        values << list->item(row)->text() +
                      (list->item(row)->isSelected() ? QStringLiteral("*") : QString());
    } else if (const auto* slider = qobject_cast<const QAbstractSlider*>(w);
               slider && !qobject_cast<const QScrollBar*>(w))
      values << name + QString::number(slider->value());
    else if (const auto* button = qobject_cast<const QAbstractButton*>(w);
             button && button->isCheckable())
      values << name + (button->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
  }
  return values;
}

bool isUserInput(const QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::Drop:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
      return true;
    default:
      return false;
  }
}

QStringList CustomDialog::inputSnapshot() const {
  return formInputValues(this);
}

bool CustomDialog::inputsChanged() const {
  if (!guarded_ || !baseline_) return false;
  if (watchInputs_ && inputSnapshot() != *baseline_) return true;
  return std::any_of(valueChanged_.begin(), valueChanged_.end(),
                     [](const std::function<bool()>& changed) { return changed(); });
}

void CustomDialog::dismiss() {
  if (!isVisible()) return;
  if (asking_) return;
  if (!inputsChanged()) {
    reject();
    return;
  }
  asking_ = true;
  auto* question = new CustomDialog(QStringLiteral("discardDialog"), this);
  question->setAttribute(Qt::WA_DeleteOnClose);
  question->setHeading(QStringLiteral("Eingaben verwerfen?"));
  auto* text = new QLabel(
      QStringLiteral("Was Sie in diesem Dialog eingegeben haben, ist noch nicht übernommen. "
                     "Beim Verwerfen geht es verloren."),
      question);
  text->setObjectName(QStringLiteral("discardDialog.text"));
  setKind(text, "muted");
  text->setWordWrap(true);
  constexpr int discard = QDialog::Accepted + 10;
  auto* keep = makeActionButton(
      QStringLiteral("discardDialog.keep"),
      {.text = QStringLiteral("Weiter bearbeiten"), .saveIcon = false, .expanded = false},
      [question] { question->reject(); }, question);
  auto* drop = makeActionButton(
      QStringLiteral("discardDialog.discard"),
      {.text = QStringLiteral("Verwerfen"), .saveIcon = false, .kind = "danger", .expanded = false},
      [question] { question->done(discard); }, question);
  // Enter keeps what was typed: losing it takes the one deliberate click.
  keep->setDefault(true);
  drop->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(space::m);
  buttons->addWidget(keep);
  buttons->addStretch(1);
  buttons->addWidget(drop);
  question->content()->addWidget(text);
  question->content()->addSpacing(space::xl);
  question->content()->addLayout(buttons);
  QPointer<CustomDialog> self(this);
  connect(question, &QDialog::finished, this, [self](int result) {
    if (!self) return;
    self->asking_ = false;
    if (result == discard) {
      self->reject();
      return;
    }
    // Back to the form where the user left it.
    self->activateWindow();
  });
  question->open();
}

void CustomDialog::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Cancel)) {
    dismiss();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CustomDialog::closeEvent(QCloseEvent* event) {
  // The window system's close is one more way beside the close icon.
  if (event->spontaneous() && isVisible() && asksBeforeClosing()) {
    event->ignore();
    dismiss();
    return;
  }
  QDialog::closeEvent(event);
}

void CustomDialog::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  QPainter p(this);
  p.setPen(currentTheme().outline);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace korvanto
