#include "components/text_field.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <QTextEdit>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <QValidator>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <mutex>
#include <unordered_map>

#include "components/flow_layout.h"
#include "components/layout_clear.h"
#include "components/theme.h"
#include "components/widget_text.h"
#include "core/number_text.h"

namespace korvanto {
namespace {

constexpr int kSuggestionRowHeight = 26;
constexpr int kSuggestionMaxHeight = 200;

// The article of a choice field's label in "Es muss ein … ausgewählt werden": the
// feminine nouns among the labels take "eine".
QString textFieldPickArticle(const QString& label) {
  return label == QStringLiteral("Filiale") ? QStringLiteral("eine") : QStringLiteral("ein");
}

// Drops every character outside the allowed class, typed or pasted, instead of
// refusing the whole edit.
// Keeps the allowed characters of what is typed or pasted; dropped runs when it left
// some out, so the field can say why the text did not change as typed.
class FieldStripValidator : public QValidator {
 public:
  FieldStripValidator(QString allowed, std::function<void()> dropped, QObject* parent)
      : QValidator(parent),
        allowed_(QStringLiteral("[%1]").arg(allowed)),
        dropped_(std::move(dropped)) {}
  State validate(QString& input, int& pos) const override {
    QString kept;
    int newPos = pos;
    for (int i = 0; i < input.size(); ++i) {
      if (allowed_.match(input.mid(i, 1)).hasMatch())
        kept += input[i];
      else if (i < pos)
        --newPos;
    }
    if (kept.size() != input.size() && dropped_) dropped_();
    input = kept;
    pos = std::clamp(newPos, 0, static_cast<int>(kept.size()));
    return Acceptable;
  }

 private:
  QRegularExpression allowed_;
  std::function<void()> dropped_;
};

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

// User-perceived characters, as the counter shows them.
int fieldGraphemes(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int n = 0;
  while (finder.toNextBoundary() != -1) ++n;
  return n;
}

void fieldRepolish(QWidget* w) {
  w->style()->unpolish(w);
  w->style()->polish(w);
  w->update();
}

QLabel* fieldHelpIcon(const QString& tooltip, QWidget* parent) {
  auto* help = new QLabel(parent);
  help->setPixmap(makeIcon(Icon::help, currentTheme().muted).pixmap(20, 20));
  help->setToolTip(tooltip);
  help->setCursor(Qt::WhatsThisCursor);
  return help;
}

// Whether a field's own check can find fault: such a field keeps a line for its message.
bool fieldMayFail(const TextFieldOptions& options) {
  switch (options.kind) {
    case FieldKind::email:
    case FieldKind::phone:
    case FieldKind::password:
    case FieldKind::decimal:
    case FieldKind::integer:
      return true;
    default:
      return options.required || options.maxLength || options.extraValidator;
  }
}

}  // namespace

// Sees every press in the program while the field has the focus: one outside the input
// finishes the editing. Kept apart from the field's own filter, which watches its input.
class CustomTextField::ClickWatcher : public QObject {
 public:
  explicit ClickWatcher(CustomTextField* field) : QObject(field), field_(field) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType()) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    // The press travels up the parents; the first delivery decides.
    const std::pair<quint64, QPointF> press{mouse->timestamp(), mouse->globalPosition()};
    if (press == lastPress_) return false;
    lastPress_ = press;
    auto* target = static_cast<QWidget*>(watched);
    QWidget* input = field_->editor();
    if (target != input && !input->isAncestorOf(target)) field_->tappedOutside();
    return false;
  }

 private:
  CustomTextField* field_;
  std::pair<quint64, QPointF> lastPress_;
};

// The list under a suggestion field: a layer of the field's window, placed under
// (or, without room, over) the input box and moved along with it.
class CustomTextField::SuggestionPopup : public QFrame {
 public:
  enum class RowKind { entry, create, none };
  struct RowSpec {
    RowKind kind;
    int entry = -1;
  };

  SuggestionPopup(CustomTextField* field, QWidget* window)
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

  void setRows(std::vector<RowSpec> specs) {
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
        full = field_->options_.noneText.isEmpty()
                   ? QStringLiteral("Kein ") + field_->options_.label
                   : field_->options_.noneText;
        setKind(text, "suggestionAction");
      }
      text->setProperty("fullText", full);
      text->setText(full);
      text->setToolTip(plainToolTip(full));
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

  int count() const { return static_cast<int>(specs_.size()); }
  const RowSpec& spec(int i) const { return specs_[i]; }

  void setHighlighted(int row) {
    for (int i = 0; i < static_cast<int>(rowWidgets_.size()); ++i) {
      QWidget* w = rowWidgets_[i];
      if (w->property("highlighted").toBool() == (i == row)) continue;
      w->setProperty("highlighted", i == row);
      fieldRepolish(w);
    }
  }

  void scrollToRow(int row) {
    scroll_->stop();
    scroll_->setStartValue(area_->verticalScrollBar()->value());
    scroll_->setEndValue(std::clamp((row - 1) * (kSuggestionRowHeight - 1), 0,
                                    area_->verticalScrollBar()->maximum()));
    scroll_->start();
  }

  void place() {
    QWidget* window = parentWidget();
    QWidget* box = field_->box_;
    if (!window || !box->isVisible()) return;
    // Rows, the list's inner margins and its border.
    const int listHeight = std::min(kSuggestionMaxHeight, count() * kSuggestionRowHeight) + 8 + 2;
    const QPoint below = box->mapTo(window, QPoint(0, box->height() + 2));
    int y = below.y();
    const QPoint above = box->mapTo(window, QPoint(0, -2));
    if (y + listHeight > window->height() && above.y() - listHeight >= 0)
      y = above.y() - listHeight;
    setGeometry(below.x(), y, box->width(), listHeight);
    // Texts cut with an ellipsis to the row's width.
    for (QWidget* row : rowWidgets_) {
      if (auto* text = row->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        const int room = std::max(20, box->width() - 24 - (row->layout()->count() > 1 ? 60 : 0));
        text->setText(text->fontMetrics().elidedText(text->property("fullText").toString(),
                                                     Qt::ElideRight, room));
      }
    }
    raise();
  }

 protected:
  void enterEvent(QEnterEvent*) override {
    if (field_->options_.onListHover) field_->options_.onListHover(true);
  }
  void leaveEvent(QEvent*) override {
    if (field_->options_.onListHover) field_->options_.onListHover(false);
  }
  void mouseMoveEvent(QMouseEvent*) override { field_->pointerMoved_ = true; }
  // The form under the list never scrolls while the pointer is over it.
  void wheelEvent(QWheelEvent* event) override { event->accept(); }

 private:
  class Row : public QWidget {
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

  CustomTextField* field_;
  QScrollArea* area_;
  QWidget* rows_;
  QVBoxLayout* rowsLayout_ = nullptr;
  QPropertyAnimation* scroll_;
  std::vector<RowSpec> specs_;
  std::vector<QWidget*> rowWidgets_;
};

CustomTextField::CustomTextField(const QString& objectName, TextFieldOptions options,
                                 QWidget* parent)
    : QWidget(parent), name_(objectName), options_(std::move(options)) {
  setObjectName(objectName + QStringLiteral("Field"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  if (options_.showLabel) buildLabelRow(column);

  auto* row = new QHBoxLayout;
  boxRow_ = row;
  row->setSpacing(20);
  row->setContentsMargins(0, 0, 0, 0);
  if (!options_.leadingTooltip.isEmpty())
    row->addWidget(fieldHelpIcon(options_.leadingTooltip, this), 0, Qt::AlignVCenter);
  buildBox(row);
  if (!options_.trailingTooltip.isEmpty())
    row->addWidget(fieldHelpIcon(options_.trailingTooltip, this), 0, Qt::AlignVCenter);
  if (options_.width) row->addStretch(1);
  column->addLayout(row);

  error_ = new QLabel(this);
  error_->setObjectName(objectName + QStringLiteral("Error"));
  setKind(error_, "fieldError");
  error_->setWordWrap(true);
  error_->hide();
  column->addWidget(error_);
  if (fieldMayFail(options_) && options_.reserveErrorLine) {
    // The message's line stays free: one coming or going moves nothing under the mouse.
    QSizePolicy keep = error_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    error_->setSizePolicy(keep);
    error_->ensurePolished();
    error_->setMinimumHeight(error_->fontMetrics().lineSpacing());
  }
  column->addStretch(1);  // in a row of fields each one keeps to the top

  if (label_) label_->setBuddy(editor());
  if (options_.textStyle) {
    if (label_) label_->setFont(*options_.textStyle);
    editor()->setFont(*options_.textStyle);
  }
  refreshCounter();
  setFieldEnabled(options_.enabled);
}

CustomTextField::~CustomTextField() {
  setFieldSearchWanted(this, 0);
  fieldSearchQueues().erase(this);
  if (clickWatcher_) qApp->removeEventFilter(clickWatcher_);
  if (popup_) popup_->deleteLater();
}

void CustomTextField::buildLabelRow(QLayout* column) {
  if (options_.topSpacing > 0)
    static_cast<QVBoxLayout*>(column)->addSpacing(options_.topSpacing - 6);
  auto* labelRow = new QHBoxLayout;
  labelRow->setSpacing(0);
  label_ = new QLabel(options_.label + QStringLiteral(":"), this);
  label_->setObjectName(name_ + QStringLiteral("Label"));
  setKind(label_, "fieldLabel");
  labelRow->addWidget(label_);
  if (options_.maxLength) {
    counter_ = new QLabel(this);
    counter_->setObjectName(name_ + QStringLiteral("Counter"));
    setKind(counter_, "fieldCounter");
    labelRow->addWidget(counter_);
  }
  if (options_.required) {
    auto* star = new QLabel(QStringLiteral(" *"), this);
    setKind(star, "fieldRequired");
    labelRow->addWidget(star);
  }
  labelRow->addStretch(1);
  static_cast<QVBoxLayout*>(column)->addLayout(labelRow);
  if (!options_.description.isEmpty()) {
    auto* description = new QLabel(options_.description, this);
    description->setObjectName(name_ + QStringLiteral("Description"));
    setKind(description, "muted");
    description->setWordWrap(true);
    column->addWidget(description);
  }
}

void CustomTextField::buildBox(QHBoxLayout* row) {
  box_ = new QFrame(this);
  box_->setObjectName(name_ + QStringLiteral("Box"));
  setKind(box_, "fieldBox");
  box_->setProperty("dense", options_.dense);
  // Selected by a property: object names with a dot are no CSS ids.
  if (options_.backgroundColor) {
    box_->setProperty("ownBackground", true);
    box_->setStyleSheet(QStringLiteral("QFrame[ownBackground=\"true\"] { background: %1; }")
                            .arg(options_.backgroundColor->name(QColor::HexArgb)));
  }
  if (options_.width) box_->setFixedWidth(*options_.width);
  auto* boxColumn = new QVBoxLayout(box_);
  // The multiline input keeps its own document margin; its text lines up with the others.
  boxColumn->setContentsMargins(options_.kind == FieldKind::multiline ? 8 : 14, 0, 10, 0);
  boxColumn->setSpacing(0);

  chipsRow_ = new QWidget(box_);
  chipsLayout_ = new FlowLayout(chipsRow_);
  chipsLayout_->setContentsMargins(0, 10, 0, 2);
  chipsLayout_->setSpacings(10, 10);
  chipsRow_->hide();
  boxColumn->addWidget(chipsRow_);

  inputRow_ = new QHBoxLayout;
  inputRow_->setSpacing(8);
  if (options_.icon) {
    auto* icon = new QLabel(box_);
    icon->setPixmap(makeIcon(*options_.icon, currentTheme().accent).pixmap(20, 20));
    inputRow_->addWidget(icon, 0,
                         options_.kind == FieldKind::multiline ? Qt::AlignTop : Qt::AlignVCenter);
  }
  const QString hint = options_.labelAsHint ? options_.label : options_.hint;
  Qt::InputMethodHints hints = Qt::ImhNoAutoUppercase;
  if (options_.kind == FieldKind::multiline) {
    multi_ = new QTextEdit(box_);
    multi_->setObjectName(name_);
    multi_->setAcceptRichText(false);
    multi_->setTabChangesFocus(true);
    multi_->setPlaceholderText(hint);
    multi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    multi_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    multi_->setFrameShape(QFrame::NoFrame);
    multi_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    multi_->document()->setDocumentMargin(options_.dense ? 4 : 8);
    multi_->setInputMethodHints(hints);
    multi_->setAccessibleName(options_.label);
    connect(multi_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
            multi_, [this] { fitMultiline(); });
    fitMultiline();
    connect(multi_, &QTextEdit::textChanged, this, [this] {
      fitMultiline();  // empty or not decides between the hint's height and the text's
      if (!multi_->property("settingText").toBool()) userEdited();
    });
    multi_->installEventFilter(this);
    multi_->viewport()->installEventFilter(this);
    inputRow_->addWidget(multi_, 1);
  } else {
    line_ = new QLineEdit(box_);
    line_->setObjectName(name_);
    line_->setPlaceholderText(hint);
    line_->setAccessibleName(options_.label);
    line_->setMouseTracking(true);
    if (options_.minHeight) line_->setMinimumHeight(*options_.minHeight);
    switch (options_.kind) {
      case FieldKind::integer:
        line_->setValidator(new FieldStripValidator(
            QStringLiteral("0-9"), [this] { noteDropped(QStringLiteral("Nur Ziffern möglich")); },
            line_));
        hints |= Qt::ImhDigitsOnly;
        break;
      case FieldKind::decimal:
        line_->setValidator(new FieldStripValidator(
            options_.allowNegative ? QStringLiteral("0-9.,\\-") : QStringLiteral("0-9.,"),
            [this] { noteDropped(QStringLiteral("Nur Zahlen möglich")); }, line_));
        hints |= Qt::ImhFormattedNumbersOnly;
        break;
      case FieldKind::email:
        hints |= Qt::ImhEmailCharactersOnly;
        break;
      case FieldKind::phone:
        hints |= Qt::ImhDialableCharactersOnly;
        break;
      case FieldKind::password:
        hints |= Qt::ImhSensitiveData | Qt::ImhNoPredictiveText;
        break;
      default:
        break;
    }
    line_->setInputMethodHints(hints);
    if (options_.obscureText) line_->setEchoMode(QLineEdit::Password);
    connect(line_, &QLineEdit::textEdited, this, [this] { userEdited(); });
    connect(line_, &QLineEdit::textChanged, this, [this] { refreshCounter(); });
    connect(line_, &QLineEdit::returnPressed, this, [this] { enterPressed(); });
    line_->installEventFilter(this);
    inputRow_->addWidget(line_, 1);
  }
  boxColumn->addLayout(inputRow_);
  row->addWidget(box_, options_.width ? 0 : 1);
}

QWidget* CustomTextField::editor() const {
  return line_ ? static_cast<QWidget*>(line_) : static_cast<QWidget*>(multi_);
}

QString CustomTextField::text() const {
  return line_ ? line_->text() : multi_->toPlainText();
}

void CustomTextField::setText(const QString& text) {
  droppedNote_.clear();
  if (this->text() == text) return;
  if (line_) {
    line_->setText(text);
    // A filled-in value is read from its start (a customer's number and name, not the
    // town); the program focusing the field puts the cursor back at the end.
    if (!line_->hasFocus()) line_->setCursorPosition(0);
  } else {
    multi_->setProperty("settingText", true);
    multi_->setPlainText(text);
    multi_->setProperty("settingText", false);
    refreshCounter();
  }
}

void CustomTextField::setTextUnlessEditing(const QString& text) {
  if (editor()->hasFocus() || this->text() == text) return;
  setText(text);
}

void CustomTextField::setObscureText(bool obscure) {
  options_.obscureText = obscure;
  if (line_) line_->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal);
}

void CustomTextField::setFieldEnabled(bool enabled) {
  options_.enabled = enabled;
  if (line_) line_->setReadOnly(!enabled);
  if (multi_) multi_->setReadOnly(!enabled);
  box_->setProperty("readOnly", !enabled);
  fieldRepolish(box_);
  rebuildChips();
}

void CustomTextField::setSuffix(QWidget* suffix) {
  if (suffix_) suffix_->deleteLater();
  suffix_ = suffix;
  if (suffix_) {
    suffix_->setParent(box_);
    inputRow_->addWidget(suffix_, 0, Qt::AlignVCenter);
  }
}

void CustomTextField::addBesideBox(QWidget* widget, Side side) {
  QHBoxLayout*& slot = side == Side::leading ? besideLeading_ : besideTrailing_;
  if (!slot) {
    // A layout of its own per side keeps the order when one of them goes away.
    slot = new QHBoxLayout;
    slot->setContentsMargins(0, 0, 0, 0);
    slot->setSpacing(boxRow_->spacing());
    const int at = boxRow_->indexOf(box_);
    boxRow_->insertLayout(side == Side::leading ? at : at + 1, slot);
  }
  widget->setParent(this);
  if (qobject_cast<QLabel*>(widget)) widget->setFocusPolicy(Qt::NoFocus);
  slot->addWidget(widget, 0, Qt::AlignVCenter);
}

void CustomTextField::addMark(QWidget* mark, Side side) {
  if (!marks_) {
    marks_ = new QWidget(box_);
    marks_->setObjectName(name_ + QStringLiteral(".marks"));
    marks_->setFocusPolicy(Qt::NoFocus);
    auto* line = new QHBoxLayout(marks_);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    inputRow_->insertWidget(suffix_ ? inputRow_->indexOf(suffix_) : inputRow_->count(), marks_, 0,
                            Qt::AlignVCenter);
  }
  mark->setParent(marks_);
  mark->setFocusPolicy(Qt::NoFocus);
  auto* line = static_cast<QHBoxLayout*>(marks_->layout());
  line->insertWidget(side == Side::leading ? 0 : line->count(), mark);
}

void CustomTextField::setSelected(std::optional<SuggestionEntry> selected) {
  selected_ = std::move(selected);
}

void CustomTextField::setChips(std::vector<SuggestionEntry> chips) {
  const bool same = chips == chips_;
  chips_ = std::move(chips);
  if (!same) rebuildChips();
}

void CustomTextField::rebuildChips() {
  if (!chipsLayout_) return;
  clearLayoutWidgets(chipsLayout_);
  const Theme& t = currentTheme();
  for (int i = 0; i < static_cast<int>(chips_.size()); ++i) {
    auto* chip = new QFrame(chipsRow_);
    chip->setObjectName(name_ + QStringLiteral(".chip") + QString::number(i));
    setKind(chip, "chip");
    chip->setAttribute(Qt::WA_StyledBackground);
    auto* line = new QHBoxLayout(chip);
    line->setContentsMargins(15, 8, 15, 8);
    line->setSpacing(10);
    auto* text = new QLabel(chips_[i].text, chip);
    line->addWidget(text);
    if (options_.entryTrailing)
      if (QWidget* trailing = options_.entryTrailing(chips_[i])) {
        trailing->setParent(chip);
        line->addWidget(trailing);
      }
    auto* remove = new QLabel(chip);
    remove->setPixmap(makeIcon(Icon::remove, options_.enabled ? t.error : t.muted).pixmap(18, 18));
    line->addWidget(remove);
    if (options_.enabled && options_.onSelect) {
      chip->setCursor(Qt::PointingHandCursor);
      chip->setToolTip(QStringLiteral("Entfernen"));
    }
    chip->installEventFilter(this);
    chip->setProperty("chipIndex", i);
    chipsLayout_->addWidget(chip);
  }
  chipsRow_->setVisible(!chips_.empty());
}

void CustomTextField::refreshCounter() {
  if (!counter_ || !options_.maxLength) return;
  const int n = fieldGraphemes(text());
  counter_->setText(QStringLiteral(" (%1 / %2)").arg(n).arg(*options_.maxLength));
  const bool over = n > *options_.maxLength;
  if (counter_->property("over").toBool() != over) {
    counter_->setProperty("over", over);
    fieldRepolish(counter_);
  }
}

std::optional<QString> CustomTextField::check() const {
  const QString& label = options_.label;
  // A text past the counter's limit stays in the field but is not taken.
  if (options_.maxLength && text().size() > *options_.maxLength)
    return QStringLiteral("%1 darf höchstens %2 Zeichen lang sein")
        .arg(label.isEmpty() ? QStringLiteral("Der Text") : label)
        .arg(*options_.maxLength);
  if (options_.requireChip && options_.required) {
    if (chips_.empty())
      return QStringLiteral("Es muss mindestens ein ") + label +
             QStringLiteral(" ausgewählt werden");
    return std::nullopt;
  }
  if (!options_.suggestions || !options_.required || !options_.pickRequired) {
    const QString t = text();
    if (t.trimmed().isEmpty() && options_.required)
      return label + QStringLiteral(" kann nicht leer sein");
    if (!t.isEmpty()) {
      switch (options_.kind) {
        case FieldKind::email: {
          static const QRegularExpression email(
              QStringLiteral("^[a-zA-Z0-9+_.-]+@[a-zA-Z0-9.-]+.[a-z]"));
          if (!email.match(t).hasMatch())
            return QStringLiteral("Bitte gültige E-Mail-Adresse eingeben");
          break;
        }
        case FieldKind::phone: {
          static const QRegularExpression phone(QStringLiteral("^[0-9+#\\- ]+$"));
          if (!phone.match(t).hasMatch())
            return QStringLiteral("Bitte eine gültige Telefonnummer eingeben");
          break;
        }
        case FieldKind::password: {
          static const QRegularExpression password(QStringLiteral("^.{8,}$"));
          if (!password.match(t).hasMatch())
            return QStringLiteral("Bitte ein gültiges Passwort mit mind. 8 Zeichen eingeben");
          break;
        }
        case FieldKind::decimal:
          if (!decimalValue()) return QStringLiteral("Bitte eine gültige Dezimalzahl eingeben");
          break;
        case FieldKind::integer:
          // Stored as a 64-bit number: a longer one must not wrap round.
          if (!integerValue())
            return label + QStringLiteral(" ist zu groß");
          break;
        default:
          break;
      }
    }
    if (options_.extraValidator) return options_.extraValidator();
    return std::nullopt;
  }
  if (!selected_)
    return QStringLiteral("Es muss ") + textFieldPickArticle(label) + QLatin1Char(' ') + label +
           QStringLiteral(" ausgewählt werden");
  return std::nullopt;
}

bool CustomTextField::validate() {
  droppedNote_.clear();
  const std::optional<QString> failure = check();
  showError(failure.value_or(QString()));
  if (failure) editor()->setFocus(Qt::OtherFocusReason);
  return !failure;
}

void CustomTextField::save() {
  filtering_ = false;
  // The saved text is the field's own; nothing to write back.
  if (options_.onFinished) options_.onFinished();
}

QString CustomTextField::error() const {
  return error_->isHidden() ? QString() : error_->text();
}

void CustomTextField::clearError() {
  showError({});
}

std::optional<long long> CustomTextField::integerValue() const {
  const QByteArray digits = text().toLatin1();
  if (digits.isEmpty()) return std::nullopt;
  long long value = 0;
  const auto [end, ec] =
      std::from_chars(digits.constData(), digits.constData() + digits.size(), value);
  if (ec != std::errc() || end != digits.constData() + digits.size()) return std::nullopt;
  return value;
}

std::optional<double> CustomTextField::decimalValue() const {
  const QString t = text();
  if (t != t.trimmed()) return std::nullopt;
  return num::parseDecimal(t.toStdString());
}

void CustomTextField::showError(const QString& error) {
  if (error_->text() == error && error_->isHidden() == error.isEmpty()) return;
  error_->setText(error);
  error_->setVisible(!error.isEmpty());
  editor()->setProperty("invalid", !error.isEmpty());
  box_->setProperty("invalid", !error.isEmpty());
  fieldRepolish(editor());
  fieldRepolish(box_);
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

void CustomTextField::userEdited() {
  ++edits_;
  touched_ = true;
  resultValid_ = false;
  filtering_ = true;
  pointerMoved_ = false;
  finishedByClick_ = false;
  refreshCounter();
  showError(droppedNote_);
  listClosed_ = false;
  if (options_.onChanged) options_.onChanged();
  if (options_.suggestions && editor()->hasFocus()) requestSuggestions();
}

// Typed or pasted characters the field does not take were left out: it says so until
// the text is set or checked, instead of dropping them without a word.
void CustomTextField::noteDropped(const QString& note) {
  droppedNote_ = note;
  QPointer<CustomTextField> self(this);
  // After the edit that dropped them, which clears the message line.
  QMetaObject::invokeMethod(
      this, [self] { if (self && !self->droppedNote_.isEmpty()) self->showError(self->droppedNote_); },
      Qt::QueuedConnection);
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
            const auto found = std::find_if(entries.begin(), entries.end(), [&](const SuggestionEntry& e) {
              return e.text == chosen;
            });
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

void CustomTextField::answer(long long seq, std::optional<SuggestionResult> result) {
  if (seq != pendingSeq_) return;  // an answer for a text no longer in the field
  pendingSeq_ = 0;
  result_ = std::move(result);
  resultValid_ = true;
  if (highlighted_ < 0) highlighted_ = 0;
  if (highlighted_ >= rowCount()) highlighted_ = std::max(0, rowCount() - 1);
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
    if (chooseHighlighted()) focusNextInput();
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
      if (line_) line_->end(false);
    }
    if (options_.onSelect) options_.onSelect(entry);
  } else if (options_.onSelect) {
    options_.onSelect(entry);
  } else if (options_.fillOnSelect) {
    setText(entry ? entry->text : QString());
  }
  closeAfterPick();
  return true;
}

bool CustomTextField::chooseHighlighted() {
  if (!resultValid_ || !popup_ || popup_->count() == 0) return false;
  if (!result_) return false;  // the provider failed: nothing was loaded
  return chooseRow(std::clamp(highlighted_, 0, popup_->count() - 1), false);
}

void CustomTextField::closeAfterPick() {
  listClosed_ = true;
  touched_ = false;  // the pick chose; leaving takes nothing more from the list
  pendingEnter_ = false;
  pendingFocusLost_ = false;
  if (pendingSeq_) {
    pendingSeq_ = 0;  // a late answer opens nothing
    setFieldSearchWanted(this, 0);
  }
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
  if (picked) focusNextInput();
}

void CustomTextField::focusIn(Qt::FocusReason reason) {
  finishedByClick_ = false;
  pendingFocusLost_ = false;
  touched_ = false;
  if (options_.finishOnTapOutside && !clickWatcher_) {
    clickWatcher_ = new ClickWatcher(this);
    qApp->installEventFilter(clickWatcher_);
  }
  if (!options_.suggestions) return;
  if (highlighted_ < 0) highlighted_ = 0;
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
  // The whole text is taken, ready to be typed over. A click places the caret after
  // the focus arrives, so then the selection waits for the click to be done.
  if (line_ && reason != Qt::MouseFocusReason) {
    line_->selectAll();
  } else if (line_) {
    const long long edits = edits_;
    QTimer::singleShot(0, line_, [this, l = QPointer<QLineEdit>(line_), edits] {
      if (l && l->hasFocus() && edits == edits_) l->selectAll();
    });
  }
}

void CustomTextField::focusOut() {
  if (clickWatcher_) {
    qApp->removeEventFilter(clickWatcher_);
    clickWatcher_->deleteLater();
    clickWatcher_ = nullptr;
  }
  // The text the awaited answer must belong to, before finishing clears the filter.
  const QString asked = filtering_ ? text() : QString();
  if (options_.finishOnTapOutside && !finishedByClick_) finishEditing();
  finishedByClick_ = false;
  if (!options_.suggestions) return;
  if (highlighted_ < 0) highlighted_ = 0;
  // Passing through a field without typing or choosing takes nothing from its list.
  if (!touched_) {
    pendingSeq_ = 0;
    setFieldSearchWanted(this, 0);
    highlighted_ = 0;
  } else if (options_.onFocusLost && !pointerMoved_ && pendingSeq_ && pendingText_ == asked) {
    pendingFocusLost_ = true;  // committed once the answer for this text is in
  } else {
    pendingSeq_ = 0;
    setFieldSearchWanted(this, 0);
    if (options_.onFocusLost && !pointerMoved_)
      deliverFocusLost();
    else
      highlighted_ = 0;
  }
  if (options_.onListHover) options_.onListHover(false);
  if (popup_) popup_->hide();
  resultValid_ = false;
  for (QWidget* w = this; w && w != window(); w = w->parentWidget()) w->removeEventFilter(this);
  window()->removeEventFilter(this);
}

void CustomTextField::deliverFocusLost() {
  const std::optional<SuggestionResult> result = result_;
  const int row = highlighted_;
  highlighted_ = 0;
  if (!editor()->hasFocus()) {
    result_.reset();
    resultValid_ = false;
  }
  if (options_.onFocusLost) options_.onFocusLost(result, row);
}

void CustomTextField::tappedOutside() {
  filtering_ = false;
  if (!options_.finishOnTapOutside) return;
  finishedByClick_ = true;
  finishEditing();
}

void CustomTextField::finishEditing() {
  filtering_ = false;
  if (options_.onFinished) options_.onFinished();
}

void CustomTextField::updateBoxState() {
  const bool focused = editor()->hasFocus();
  if (box_->property("focused").toBool() == focused) return;
  box_->setProperty("focused", focused);
  fieldRepolish(box_);
}

void CustomTextField::fitMultiline() {
  // Grows with its text: no inner scrolling. An empty field is as tall as its wrapped hint,
  // so that a long hint in a narrow window is read whole.
  int content = static_cast<int>(
      std::ceil(multi_->document()->documentLayout()->documentSize().height()));
  if (multi_->document()->isEmpty() && !multi_->placeholderText().isEmpty()) {
    const int margin = static_cast<int>(std::ceil(multi_->document()->documentMargin()));
    const int width = multi_->viewport()->width() - 2 * margin;
    if (width > 40)
      content = std::max(content, multi_->fontMetrics()
                                          .boundingRect(QRect(0, 0, width, 10000),
                                                        Qt::TextWordWrap,
                                                        multi_->placeholderText())
                                          .height() +
                                      2 * margin);
  }
  const int minimum =
      std::max(options_.minHeight.value_or(0), multi_->fontMetrics().height() + 18);
  const int h = std::max(minimum, content + 2);
  if (multi_->height() != h) multi_->setFixedHeight(h);
}

bool CustomTextField::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched == multi_ && type == QEvent::Resize &&
      static_cast<QResizeEvent*>(event)->oldSize().width() !=
          static_cast<QResizeEvent*>(event)->size().width())
    fitMultiline();
  if (watched == editor()) {
    if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
      updateBoxState();
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      if (type == QEvent::FocusIn && reason == Qt::OtherFocusReason && line_ &&
          !line_->hasSelectedText())
        line_->end(false);
      // A context menu or another window taking the focus for a while is not leaving
      // the field; the window giving it back is not entering it again.
      if (type == QEvent::FocusIn && !inside_) {
        inside_ = true;
        focusIn(reason);
      } else if (type == QEvent::FocusOut && inside_ && reason != Qt::PopupFocusReason &&
                 reason != Qt::ActiveWindowFocusReason) {
        inside_ = false;
        focusOut();
      }
    } else if (type == QEvent::MouseMove) {
      pointerMoved_ = true;
    } else if ((type == QEvent::ShortcutOverride || type == QEvent::KeyPress) && popup_ &&
               popup_->isVisible() &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      // Escape closes the open list first; the page's own Escape waits for the next one.
      event->accept();
      if (type == QEvent::KeyPress) popup_->hide();
      return true;
    } else if (type == QEvent::KeyPress && options_.suggestions && line_) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
        if (!key->isAutoRepeat()) {
          moveHighlight(key->key() == Qt::Key_Up ? -1 : 1);
          if (key->key() == Qt::Key_Up) line_->end(false);
        }
        return true;
      }
    }
    return QWidget::eventFilter(watched, event);
  }
  if (multi_ && watched == multi_->viewport() && type == QEvent::MouseMove) pointerMoved_ = true;
  if (type == QEvent::MouseButtonPress && watched->property("chipIndex").isValid() &&
      watched->isWidgetType() && chipsRow_->isAncestorOf(static_cast<QWidget*>(watched))) {
    const int i = watched->property("chipIndex").toInt();
    if (options_.enabled && options_.onSelect && i >= 0 && i < static_cast<int>(chips_.size()))
      options_.onSelect(chips_[i]);
    return true;
  }
  if (popup_ && popup_->isVisible() &&
      (type == QEvent::Move || type == QEvent::Resize || type == QEvent::LayoutRequest))
    QTimer::singleShot(0, popup_, [p = QPointer<SuggestionPopup>(popup_)] {
      if (p && p->isVisible()) p->place();
    });
  if (popup_ && (type == QEvent::Hide) && watched != popup_ && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->isAncestorOf(this))
    popup_->hide();
  return QWidget::eventFilter(watched, event);
}

bool validateFields(const std::vector<CustomTextField*>& fields) {
  bool ok = true;
  for (CustomTextField* f : fields)
    if (f && !f->validate()) ok = false;
  return ok;
}

void CustomTextField::waitForSuggestions(int ms) {
  fieldSuggestionPool().waitForDone(ms);
  QCoreApplication::sendPostedEvents();
}

}  // namespace korvanto
