// The suggestion list of a text field: the searches behind it, its rows, the keys that
// move and choose in it, and what entering and leaving the field do to it.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "components/layout_clear.h"
#include "components/text_field_popup.h"
#include "components/theme.h"
#include "components/widget_text.h"

namespace korvanto {
namespace {

constexpr int kSuggestionRowHeight = 26;
constexpr int kSuggestionMaxHeight = 200;

QThreadPool& fieldSuggestionPool() {
  static QThreadPool pool;
  static const bool configured = [] {
    pool.setMaxThreadCount(4);
    return true;
  }();
  (void)configured;
  return pool;
}

// The searches of one field run one after the other, and only the newest one waiting
// runs: the backend answers on one connection, so searches for texts typed over would
// only hold up the one for the text in the field.
struct FieldSearch {
  long long seq = 0;
  QString text;
  std::function<void(long long seq, const QString& text)> run;
};

struct FieldSearchQueue {
  std::atomic<long long> wanted{0};  // the request whose answer is awaited, 0 for none
  std::mutex mutex;
  std::optional<FieldSearch> next;
  bool running = false;
};

void drainFieldSearches(const std::shared_ptr<FieldSearchQueue>& queue) {
  for (;;) {
    FieldSearch search;
    {
      std::lock_guard lock(queue->mutex);
      if (!queue->next) {
        queue->running = false;
        return;
      }
      search = std::move(*queue->next);
      queue->next.reset();
    }
    if (search.seq != queue->wanted.load()) continue;  // typed over, or nothing awaited
    search.run(search.seq, search.text);
  }
}

// Lives on the GUI thread only; the workers hold their queue themselves.
std::unordered_map<const void*, std::shared_ptr<FieldSearchQueue>>& fieldSearchQueues() {
  static std::unordered_map<const void*, std::shared_ptr<FieldSearchQueue>> queues;
  return queues;
}

std::shared_ptr<FieldSearchQueue> fieldSearchQueue(const void* field) {
  auto& slot = fieldSearchQueues()[field];
  if (!slot) slot = std::make_shared<FieldSearchQueue>();
  return slot;
}

// Keeps the workers in step with pendingSeq_: a search no longer awaited is skipped.
void setFieldSearchWanted(const void* field, long long seq) {
  auto& queues = fieldSearchQueues();
  if (const auto it = queues.find(field); it != queues.end()) it->second->wanted = seq;
}

void enqueueFieldSearch(const void* field, FieldSearch search) {
  const std::shared_ptr<FieldSearchQueue> queue = fieldSearchQueue(field);
  queue->wanted = search.seq;
  {
    std::lock_guard lock(queue->mutex);
    queue->next = std::move(search);
    if (queue->running) return;  // the worker takes it when its search is done
    queue->running = true;
  }
  fieldSuggestionPool().start([queue] { drainFieldSearches(queue); });
}

// The typed words as the searches read them: split at blanks, quotes left out.
QStringList suggestionTypedWords(const QString& typed) {
  QString text = typed.toCaseFolded();
  text.remove(QLatin1Char('"'));
  text.replace(QLatin1Char(';'), QLatin1Char(' '));
  return text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Where word stands in text at a word start (the text's start, or after a character
// that is no letter or digit: "Łukasik" in "Yıldız-Łukasik"); whole: it also ends a word.
bool suggestionWordAt(const QString& text, const QString& word, bool whole) {
  for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
    if (at > 0 && text.at(at - 1).isLetterOrNumber()) continue;
    const qsizetype end = at + word.size();
    if (!whole || end == text.size() || !text.at(end).isLetterOrNumber()) return true;
  }
  return false;
}

}  // namespace

// One row of the list; a click chooses it.
class CustomTextField::SuggestionPopup::Row : public QWidget {
 public:
  Row(SuggestionPopup* popup, int index) : QWidget(popup->rows_), popup_(popup), index_(index) {
    setAttribute(Qt::WA_StyledBackground);
    setKind(this, "suggestionRow");
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void enterEvent(QEnterEvent*) override {
    CustomTextField* f = popup_->field_;
    if (!f->pointerMoved_) return;
    f->matchHighlight_ = false;
    f->highlighted_ = index_;
    popup_->setHighlighted(index_);
  }
  void mouseMoveEvent(QMouseEvent*) override { popup_->field_->pointerMoved_ = true; }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    // Chosen later in the event loop: choosing may rebuild the rows.
    QPointer<CustomTextField> field(popup_->field_);
    const int index = index_;
    QTimer::singleShot(0, field, [field, index] {
      if (field && field->chooseRow(index, true)) field->focusNextInput();
    });
  }

 private:
  SuggestionPopup* popup_;
  int index_;
};

CustomTextField::SuggestionPopup::SuggestionPopup(CustomTextField* field, QWidget* window)
    : QFrame(window), field_(field), area_(new QScrollArea(this)), rows_(new QWidget) {
  setObjectName(field->name_ + QStringLiteral(".suggestions"));
  setKind(this, "suggestions");
  setAttribute(Qt::WA_StyledBackground);
  setFocusPolicy(Qt::NoFocus);
  setMouseTracking(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 4, 0, 4);
  area_->setFrameShape(QFrame::NoFrame);
  setKind(area_, "plain");
  area_->setWidgetResizable(true);
  area_->setFocusPolicy(Qt::NoFocus);
  area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area_->viewport()->setAutoFillBackground(false);
  rows_->setAutoFillBackground(false);
  rowsLayout_ = new QVBoxLayout(rows_);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(0);
  area_->setWidget(rows_);
  column->addWidget(area_);
  scroll_ = new QPropertyAnimation(area_->verticalScrollBar(), "value", this);
  scroll_->setDuration(100);
  scroll_->setEasingCurve(QEasingCurve::InOutCubic);
  hide();
}

void CustomTextField::SuggestionPopup::setRows(std::vector<RowSpec> specs) {
  specs_ = std::move(specs);
  clearLayoutWidgets(rowsLayout_);
  rowWidgets_.clear();
  const auto& result = field_->result_;
  for (int i = 0; i < static_cast<int>(specs_.size()); ++i) {
    const RowSpec& spec = specs_[i];
    auto* row = new Row(this, i);
    row->setObjectName(field_->name_ + QStringLiteral(".suggestion") + QString::number(i));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 0, 12, 0);
    line->setSpacing(8);
    auto* text = new QLabel(row);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    QString full;
    QWidget* trailing = nullptr;
    if (spec.kind == RowKind::entry && result) {
      const SuggestionEntry& entry = result->entries[spec.entry];
      full = entry.text;
      if (field_->options_.entryTrailing) trailing = field_->options_.entryTrailing(entry);
    } else if (spec.kind == RowKind::create) {
      full = field_->options_.createText.isEmpty()
                 ? field_->options_.label + QStringLiteral(" erstellen")
                 : field_->options_.createText;
      setKind(text, "suggestionAction");
    } else {
      full = field_->options_.noneText.isEmpty() ? QStringLiteral("Kein ") + field_->options_.label
                                                 : field_->options_.noneText;
      setKind(text, "suggestionAction");
    }
    text->setProperty("fullText", full);
    text->setText(full);
    line->addWidget(text, 1);
    if (trailing) {
      trailing->setParent(row);
      line->addWidget(trailing);
    }
    row->setFixedHeight(kSuggestionRowHeight);
    rowsLayout_->addWidget(row);
    rowWidgets_.push_back(row);
  }
  rowsLayout_->addStretch(1);
  setHighlighted(field_->highlighted_);
}

void CustomTextField::SuggestionPopup::setHighlighted(int row) {
  for (int i = 0; i < static_cast<int>(rowWidgets_.size()); ++i) {
    QWidget* w = rowWidgets_[i];
    if (w->property("highlighted").toBool() == (i == row)) continue;
    w->setProperty("highlighted", i == row);
    textFieldRepolish(w);
  }
}

void CustomTextField::SuggestionPopup::scrollToRow(int row) {
  scroll_->stop();
  scroll_->setStartValue(area_->verticalScrollBar()->value());
  scroll_->setEndValue(
      std::clamp((row - 1) * (kSuggestionRowHeight - 1), 0, area_->verticalScrollBar()->maximum()));
  scroll_->start();
}

void CustomTextField::SuggestionPopup::place() {
  QWidget* window = parentWidget();
  QWidget* box = field_->box_;
  if (!window || !box->isVisible()) return;
  // Rows, the list's inner margins and its border.
  const int listHeight = std::min(kSuggestionMaxHeight, count() * kSuggestionRowHeight) + 8 + 2;
  const QPoint below = box->mapTo(window, QPoint(0, box->height() + 2));
  int y = below.y();
  const QPoint above = box->mapTo(window, QPoint(0, -2));
  if (y + listHeight > window->height() && above.y() - listHeight >= 0) y = above.y() - listHeight;
  setGeometry(below.x(), y, box->width(), listHeight);
  // A field scrolled up out of its page takes its list along under the page's header:
  // the part above the top of the field's scroll area is cut off, so the list never
  // covers the header or the toolbar.
  int top = 0;
  for (QWidget* p = box->parentWidget(); p && p != window; p = p->parentWidget())
    if (auto* area = qobject_cast<QAbstractScrollArea*>(p)) {
      top = area->viewport()->mapTo(window, QPoint(0, 0)).y();
      break;
    }
  if (y >= top)
    clearMask();
  else if (y + listHeight > top)
    setMask(QRegion(0, top - y, box->width(), listHeight - (top - y)));
  else
    setMask(QRegion(-1, -1, 1, 1));  // wholly under the header: nothing of it shows
  // Texts cut with an ellipsis to the row's width, whole in the row's tooltip (the label
  // lets the pointer through to its row).
  for (QWidget* row : rowWidgets_) {
    if (auto* text = row->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
      const int room = std::max(20, box->width() - 24 - (row->layout()->count() > 1 ? 60 : 0));
      const QString full = text->property("fullText").toString();
      const QString shown = text->fontMetrics().elidedText(full, Qt::ElideRight, room);
      text->setText(shown);
      row->setToolTip(shown == full ? QString() : plainToolTip(full));
    }
  }
  raise();
}

void CustomTextField::SuggestionPopup::enterEvent(QEnterEvent*) {
  if (field_->options_.onListHover) field_->options_.onListHover(true);
}

void CustomTextField::SuggestionPopup::leaveEvent(QEvent*) {
  if (field_->options_.onListHover) field_->options_.onListHover(false);
}

void CustomTextField::SuggestionPopup::mouseMoveEvent(QMouseEvent*) {
  field_->pointerMoved_ = true;
}

void CustomTextField::SuggestionPopup::wheelEvent(QWheelEvent* event) {
  event->accept();
}

bool CustomTextField::suggestionsShown() const {
  return popup_ && popup_->isVisible();
}

int CustomTextField::rowCount() const {
  if (!options_.suggestions) return 0;
  int n = result_ ? static_cast<int>(result_->entries.size()) : 0;
  if (options_.onCreate) ++n;
  if (options_.allowNone) ++n;
  return n;
}

void CustomTextField::requestSuggestions() {
  if (!options_.suggestions) return;
  const QString asked = filtering_ ? text() : QString();
  if (pendingSeq_ && pendingText_ == asked) return;  // that answer is on its way
  pendingSeq_ = ++seq_;
  pendingText_ = asked;
  const long long seq = pendingSeq_;
  const bool filtered = filtering_;
  QPointer<CustomTextField> self(this);
  SuggestionProvider provider = options_.suggestions;
  const auto run = [provider, filtered, self](long long seq, const QString& asked) {
    std::optional<SuggestionResult> result;
    try {
      result = provider(asked);
    } catch (...) {
      // The list shows no entry rows; the provider reports its own failures.
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;  // the program is ending
    QMetaObject::invokeMethod(
        app,
        [self, seq, filtered, result = std::move(result)]() mutable {
          if (!self) return;
          if (result && !filtered && self->selected_) {
            // The chosen entry leads the list, once: found further down it moves up.
            auto& entries = result->entries;
            const QString chosen = self->selected_->text;
            const auto found =
                std::find_if(entries.begin(), entries.end(),
                             [&](const SuggestionEntry& e) { return e.text == chosen; });
            if (found == entries.end())
              entries.insert(entries.begin(), *self->selected_);
            else
              std::rotate(entries.begin(), found, found + 1);
          }
          self->answer(seq, std::move(result));
        },
        Qt::QueuedConnection);
  };
  enqueueFieldSearch(this, {seq, asked, run});
}

bool CustomTextField::bestMatchesFirst(SuggestionResult& result, const QString& typed) const {
  const QStringList words = suggestionTypedWords(typed);
  auto& entries = result.entries;
  if (words.isEmpty() || entries.empty()) return !entries.empty();
  // 0: every word begins a word of the entry's own name; 1: the others are whole words
  // of its text (its maker typed out); 2: some word is only found inside a word.
  const auto tier = [&](const SuggestionEntry& e) {
    const QString text = e.text.toCaseFolded();
    const QString name = options_.matchName ? options_.matchName(e).toCaseFolded() : text;
    int worst = 0;
    for (const QString& w : words) {
      if (suggestionWordAt(name, w, false)) continue;
      if (!suggestionWordAt(text, w, true)) return 2;
      worst = 1;
    }
    return worst;
  };
  std::vector<std::pair<int, SuggestionEntry>> ranked;
  ranked.reserve(entries.size());
  for (SuggestionEntry& e : entries) ranked.emplace_back(tier(e), std::move(e));
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < ranked.size(); ++i) entries[i] = std::move(ranked[i].second);
  return ranked.front().first < 2;
}

void CustomTextField::answer(long long seq, std::optional<SuggestionResult> result) {
  if (seq != pendingSeq_) return;  // an answer for a text no longer in the field
  pendingSeq_ = 0;
  // The search finds a typed word anywhere in a record ("p" in "Apple"): what was meant
  // leads, and only it may be taken without the user moving to it.
  const bool matched = result && bestMatchesFirst(*result, pendingText_);
  result_ = std::move(result);
  resultValid_ = true;
  if (std::exchange(matchHighlight_, false)) {
    // Typed words lead to their best match; with none, nothing is highlighted, so
    // neither Enter nor leaving takes a row nobody moved to.
    highlighted_ = matched ? 0 : -1;
  } else if (highlighted_ >= rowCount()) {
    highlighted_ = rowCount() - 1;  // below the last row it goes to the last
  }
  if (popup_ && editor()->hasFocus() && !listClosed_) {
    std::vector<SuggestionPopup::RowSpec> specs;
    if (result_)
      for (int i = 0; i < static_cast<int>(result_->entries.size()); ++i)
        specs.push_back({SuggestionPopup::RowKind::entry, i});
    if (options_.onCreate) specs.push_back({SuggestionPopup::RowKind::create});
    if (options_.allowNone) specs.push_back({SuggestionPopup::RowKind::none});
    popup_->setRows(std::move(specs));
    popup_->setVisible(popup_->count() > 0);
    popup_->place();
  }
  if (pendingEnter_) {
    pendingEnter_ = false;
    if (chooseHighlighted())
      focusNextInput();
    else
      showUnmatched();
  }
  if (pendingFocusLost_) {
    pendingFocusLost_ = false;
    deliverFocusLost();
  }
}

bool CustomTextField::chooseRow(int row, bool byClick) {
  if (!popup_ || row < 0 || row >= popup_->count()) return false;
  highlighted_ = row;
  popup_->setHighlighted(row);
  const auto spec = popup_->spec(row);
  if (spec.kind == SuggestionPopup::RowKind::create) {
    // The record made in the editor is the choice: the field it comes back to stays closed.
    closeAfterPick();
    if (options_.onCreate) options_.onCreate();
    return false;
  }
  std::optional<SuggestionEntry> entry;
  if (spec.kind == SuggestionPopup::RowKind::entry && result_) entry = result_->entries[spec.entry];
  if (byClick) {
    if (options_.fillOnSelect) {
      setText(entry ? entry->text : QString());
      showStart();
    }
    if (options_.onSelect) options_.onSelect(entry);
  } else if (options_.onSelect) {
    options_.onSelect(entry);
  } else if (options_.fillOnSelect) {
    setText(entry ? entry->text : QString());
  }
  settleUnmatched();
  closeAfterPick();
  return true;
}

bool CustomTextField::chooseHighlighted() {
  if (!resultValid_ || !popup_ || popup_->count() == 0) return false;
  if (!result_) return false;          // the provider failed: nothing was loaded
  if (highlighted_ < 0) return false;  // emptied, or Escape took the highlight
  return chooseRow(std::clamp(highlighted_, 0, popup_->count() - 1), false);
}

void CustomTextField::closeAfterPick() {
  listClosed_ = true;
  touched_ = false;  // the pick chose; leaving takes nothing more from the list
  pendingEnter_ = false;
  pendingFocusLost_ = false;
  forgetPending();
  resultValid_ = false;
  if (popup_) popup_->hide();
  if (options_.onListHover) options_.onListHover(false);
}

void CustomTextField::focusNextInput() {
  QWidget* from = editor();
  if (!from->hasFocus()) return;  // the caller moved it already
  QWidget* next = nullptr;
  QWidget* w = from->nextInFocusChain();
  for (int guard = 0; w && w != from && guard < 1000; ++guard, w = w->nextInFocusChain()) {
    // Not the buttons beside the box ("Bearbeiten"): the next field of the form.
    if (w->window() == from->window() && !isAncestorOf(w) && w->isVisible() && w->isEnabled() &&
        (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()) {
      next = w;
      break;
    }
  }
  if (!next) return;
  for (QWidget* p = next->parentWidget(); p; p = p->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(p)) {
      area->ensureWidgetVisible(next);
      break;
    }
  next->setFocus(Qt::TabFocusReason);
}

void CustomTextField::moveHighlight(int by) {
  if (listClosed_) return;  // nothing shown to move in
  const int count = rowCount();
  if (by < 0 && highlighted_ <= 0) return;
  matchHighlight_ = false;
  highlighted_ = std::clamp(highlighted_ + by, 0, std::max(0, count - 1));
  pointerMoved_ = false;
  touched_ = true;
  if (popup_) {
    popup_->setHighlighted(highlighted_);
    popup_->scrollToRow(highlighted_);
  }
}

void CustomTextField::enterPressed() {
  bool picked = false;
  if (options_.suggestions) {
    if (pendingSeq_)
      pendingEnter_ = true;  // chosen once the answer for this text is in
    else
      picked = chooseHighlighted();
  }
  filtering_ = false;
  if (options_.onFinished) options_.onFinished();
  filtering_ = false;
  if (options_.onSubmitted) options_.onSubmitted();
  if (picked)
    focusNextInput();
  else if (!pendingEnter_)
    showUnmatched();
}

void CustomTextField::suggestionsFocusIn(Qt::FocusReason reason) {
  pendingFocusLost_ = false;
  if (!options_.suggestions) return;
  // The list the focus opens offers its rows; none is chosen until the user moves to one,
  // except the best match of letters typed before the focus arrived.
  highlighted_ = -1;
  matchHighlight_ = filtering_ && !text().isEmpty();
  resultValid_ = false;
  result_.reset();
  if (!popup_) {
    popup_ = new SuggestionPopup(this, window());
    connect(popup_, &QObject::destroyed, this, [this] { popup_ = nullptr; });
  }
  // Follow the box wherever the page moves or scrolls it.
  for (QWidget* w = this; w && w != window(); w = w->parentWidget()) w->installEventFilter(this);
  window()->installEventFilter(this);
  popup_->setRows({});
  popup_->hide();
  if (!listClosed_) requestSuggestions();
  // The whole text is taken, ready to be typed over, and read from its start (the caret
  // at the start of the selection). A click places the caret after the focus arrives,
  // so then the selection waits for the click to be done.
  const auto selectWhole = [](QLineEdit* l) {
    const int n = static_cast<int>(l->text().size());
    l->setSelection(n, -n);
  };
  if (line_ && reason != Qt::MouseFocusReason) {
    selectWhole(line_);
  } else if (line_) {
    const long long edits = edits_;
    QTimer::singleShot(0, line_, [this, l = QPointer<QLineEdit>(line_), edits, selectWhole] {
      if (l && l->hasFocus() && edits == edits_) selectWhole(l);
    });
  }
}

void CustomTextField::suggestionsFocusOut(const QString& asked) {
  if (!options_.suggestions) return;
  if (!touched_) {
    // Passing through a field without typing or choosing takes nothing from its list.
    forgetPending();
    highlighted_ = -1;
  } else if (highlighted_ < 0 && !(pendingSeq_ && matchHighlight_)) {
    // Emptied, no match, or the list dismissed with Escape: nothing was chosen, so the
    // choice is none, whatever row the list would have led with.
    forgetPending();
    const std::optional<SuggestionResult> shown = result_ ? *result_ : SuggestionResult{};
    result_.reset();
    if (options_.onFocusLost) options_.onFocusLost(shown, -1);
  } else if (options_.onFocusLost && !pointerMoved_ && pendingSeq_ && pendingText_ == asked) {
    pendingFocusLost_ = true;  // committed once the answer for this text is in
  } else {
    forgetPending();
    if (options_.onFocusLost && !pointerMoved_)
      deliverFocusLost();
    else
      highlighted_ = -1;
  }
  if (!pendingFocusLost_) showUnmatched();
  if (options_.onListHover) options_.onListHover(false);
  if (popup_) popup_->hide();
  resultValid_ = false;
  for (QWidget* w = this; w && w != window(); w = w->parentWidget()) w->removeEventFilter(this);
  window()->removeEventFilter(this);
}

void CustomTextField::suggestionsEdited() {
  listClosed_ = false;
  // An emptied field highlights nothing: Enter or leaving it then chooses nothing.
  // Typed letters highlight their best match once its answer is in.
  matchHighlight_ = !text().isEmpty();
  highlighted_ = -1;
  if (popup_) popup_->setHighlighted(-1);
}

void CustomTextField::dismissSuggestions() {
  highlighted_ = -1;
  matchHighlight_ = false;
  listClosed_ = true;
  pendingEnter_ = false;
  pendingFocusLost_ = false;
  forgetPending();
  if (popup_) {
    popup_->setHighlighted(-1);
    popup_->hide();
  }
  if (options_.onListHover) options_.onListHover(false);
}

void CustomTextField::clickedIn() {
  if (!options_.suggestions || !listClosed_ || !options_.enabled) return;
  listClosed_ = false;
  requestSuggestions();
}

void CustomTextField::forgetPending() {
  if (!pendingSeq_) return;
  pendingSeq_ = 0;  // a late answer opens nothing
  setFieldSearchWanted(this, 0);
}

void CustomTextField::forgetSearches() {
  setFieldSearchWanted(this, 0);
  fieldSearchQueues().erase(this);
}

bool CustomTextField::suggestionKey(QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() == Qt::Key_Escape && popup_ && popup_->isVisible()) {
    // Escape closes the open list first, and with it its highlight; the page's own
    // Escape waits for the next one.
    event->accept();
    if (type == QEvent::KeyPress) dismissSuggestions();
    return true;
  }
  if (type != QEvent::KeyPress || !options_.suggestions || !line_) return false;
  if (key->key() != Qt::Key_Up && key->key() != Qt::Key_Down) return false;
  if (!key->isAutoRepeat()) {
    moveHighlight(key->key() == Qt::Key_Up ? -1 : 1);
    if (key->key() == Qt::Key_Up) line_->end(false);
  }
  return true;
}

void CustomTextField::followBox(QObject* watched, QEvent* event) {
  if (!popup_) return;
  const QEvent::Type type = event->type();
  if (popup_->isVisible() &&
      (type == QEvent::Move || type == QEvent::Resize || type == QEvent::LayoutRequest))
    QTimer::singleShot(0, popup_, [p = QPointer<SuggestionPopup>(popup_)] {
      if (p && p->isVisible()) p->place();
    });
  if (type == QEvent::Hide && watched != popup_ && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->isAncestorOf(this))
    popup_->hide();
}

void CustomTextField::deliverFocusLost() {
  const std::optional<SuggestionResult> result = result_;
  const int row = highlighted_;
  highlighted_ = -1;
  const bool left = !editor()->hasFocus();
  if (left) {
    result_.reset();
    resultValid_ = false;
  }
  if (options_.onFocusLost) options_.onFocusLost(result, row);
  if (left) showUnmatched();
}

void CustomTextField::waitForSuggestions(int ms) {
  fieldSuggestionPool().waitForDone(ms);
  QCoreApplication::sendPostedEvents();
}

}  // namespace korvanto
