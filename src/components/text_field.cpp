// The input of a text field and its checks: the label row, the box, what may be typed,
// the messages under the box. The suggestion list is in text_field_suggestions.cpp.
#include "components/text_field.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextBoundaryFinder>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValidator>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "components/flow_layout.h"
#include "components/layout_clear.h"
#include "components/text_field_popup.h"
#include "components/theme.h"
#include "components/widget_text.h"
#include "core/number_text.h"
#include "core/utils/job_text_limits.h"
#include "core/utils/store_limits.h"

namespace korvanto {
namespace {

// The article of a choice field's label in "Es muss ein … ausgewählt werden": the
// feminine nouns among the labels take "eine" ("eine Auftragsabwicklung", "eine
// Filiale"); "Kunde", "Status", "Gerät" and "Lagerfach" keep "ein".
QString textFieldPickArticle(const QString& label) {
  static const QStringList feminine{QStringLiteral("Filiale"), QStringLiteral("Aufgabe"),
                                    QStringLiteral("Werkstatt"), QStringLiteral("Gruppe"),
                                    QStringLiteral("Marke"), QStringLiteral("Kategorie")};
  const bool eine = feminine.contains(label) || label.endsWith(QStringLiteral("ung"));
  return eine ? QStringLiteral("eine") : QStringLiteral("ein");
}

// Drops every character outside the allowed class, typed or pasted, instead of
// refusing the whole edit. Keeps the allowed characters of what is typed or pasted;
// dropped runs when it left some out, so the field can say why the text did not change
// as typed.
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

// The one-line input. Left, a text too long for it (a chosen customer with firm and
// address) ends in "…" instead of being cut off bare, and its tooltip holds all of it;
// in the field the whole text is there to edit. The click that enters a shortened field
// puts the caret where it landed in the text as it was drawn: on a character, there; on
// the "…" or right of the text, at the end, which then scrolls into view.
class FieldLineEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

  // The text as the box shows it.
  QString shownText() const {
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect room = textRoom(option);
    return cutOff(room) ? fontMetrics().elidedText(text(), Qt::ElideRight, room.width()) : text();
  }

 protected:
  void focusInEvent(QFocusEvent* event) override {
    pressDrawn_.clear();
    if (event->reason() == Qt::MouseFocusReason) {
      // Focused now, the box would draw the whole text: what the press hit is what was
      // drawn before.
      QStyleOptionFrame option;
      initStyleOption(&option);
      const QRect room = textRoom(option);
      if (overflows(room)) {
        pressDrawn_ = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
        pressRoom_ = room;
      }
    }
    QLineEdit::focusInEvent(event);
  }
  void focusOutEvent(QFocusEvent* event) override {
    pressDrawn_.clear();
    QLineEdit::focusOutEvent(event);
  }
  void mousePressEvent(QMouseEvent* event) override {
    const QString drawn = std::exchange(pressDrawn_, QString());
    QLineEdit::mousePressEvent(event);
    if (drawn.isEmpty() || event->button() != Qt::LeftButton || drawn == text()) return;
    setCursorPosition(positionInDrawn(drawn, event->position().x()));
  }
  void paintEvent(QPaintEvent* event) override {
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect room = textRoom(option);
    if (!cutOff(room)) {
      QLineEdit::paintEvent(event);
      return;
    }
    QPainter p(this);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &p, this);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    p.drawText(room, static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment())),
               fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
  }
  bool event(QEvent* event) override {
    if (event->type() == QEvent::ToolTip) {
      QStyleOptionFrame option;
      initStyleOption(&option);
      if (cutOff(textRoom(option))) {
        const QString own = toolTip();
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(),
                           plainToolTip(own.isEmpty() ? text() : text() + "\n\n" + own), this);
        return true;
      }
    }
    return QLineEdit::event(event);
  }

 private:
  // Where QLineEdit lays out its text: the contents less the text margins and its own
  // two pixels on either side.
  QRect textRoom(const QStyleOptionFrame& option) const {
    return style()
        ->subElementRect(QStyle::SE_LineEditContents, &option, this)
        .marginsRemoved(textMargins())
        .adjusted(2, 0, -2, 0);
  }
  bool overflows(const QRect& room) const {
    return echoMode() == QLineEdit::Normal && !text().isEmpty() &&
           fontMetrics().horizontalAdvance(text()) > room.width();
  }
  bool cutOff(const QRect& room) const { return !hasFocus() && overflows(room); }

  // The caret position in the whole text for a press at x on the shortened text drawn:
  // the nearest character boundary of the part shown, the end for the "…" and beyond.
  int positionInDrawn(const QString& drawn, qreal x) const {
    const QFontMetricsF metrics(font());
    const QString shown = drawn.endsWith(QChar(0x2026)) ? drawn.chopped(1) : drawn;
    const qreal width = metrics.horizontalAdvance(drawn);
    const auto align = QStyle::visualAlignment(layoutDirection(), alignment());
    qreal left = pressRoom_.left();
    if (align & Qt::AlignRight)
      left = pressRoom_.right() + 1 - width;
    else if (align & Qt::AlignHCenter)
      left = pressRoom_.left() + (pressRoom_.width() - width) / 2;
    if (x >= left + metrics.horizontalAdvance(shown)) return static_cast<int>(text().size());
    int best = 0;
    qreal bestDistance = std::abs(x - left);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, shown);
    for (qsizetype at = finder.toNextBoundary(); at != -1; at = finder.toNextBoundary()) {
      const qreal distance = std::abs(x - (left + metrics.horizontalAdvance(shown.left(at))));
      if (distance < bestDistance) {
        bestDistance = distance;
        best = static_cast<int>(at);
      }
    }
    return best;
  }

  QString pressDrawn_;  // the shortened text a focusing press landed on
  QRect pressRoom_;
};

}  // namespace

void textFieldRepolish(QWidget* w) {
  w->style()->unpolish(w);
  w->style()->polish(w);
  w->update();
}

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
  forgetSearches();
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
    line_ = new FieldLineEdit(box_);
    line_->setObjectName(name_);
    line_->setPlaceholderText(hint);
    line_->setAccessibleName(options_.label);
    // Qt cuts a line at 32,767 letters without a word; the field's check says what is too
    // long instead, and what was pasted stays whole.
    line_->setMaxLength(store_limit::jsonText);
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

QString CustomTextField::shownText() const {
  return line_ ? static_cast<FieldLineEdit*>(line_)->shownText() : multi_->toPlainText();
}

QString CustomTextField::text() const {
  return line_ ? line_->text() : multi_->toPlainText();
}

void CustomTextField::setText(const QString& text) {
  droppedNote_.clear();
  if (line_) {
    // A filled-in value is read from its start (a customer's number and name, not the
    // town), unless the user is typing there; the same text keeps its selection.
    if (line_->text() != text) {
      line_->setText(text);
      if (!line_->hasFocus() || !touched_) showStart();
    } else if (!line_->hasFocus()) {
      showStart();
    }
  } else if (this->text() != text) {
    multi_->setProperty("settingText", true);
    multi_->setPlainText(text);
    multi_->setProperty("settingText", false);
    refreshCounter();
  }
  settleUnmatched();
  settleCheck();
}

// What the field showed when its form's save was sent (noteSentTexts).
static const char* const kSentText = "korvantoSentText";

void CustomTextField::setTextUnlessEditing(const QString& text) {
  // While a save's answer is shown, only a field typed in since the save keeps its text.
  const QVariant sent = property(kSentText);
  if (this->text() == text || (sent.isValid() ? this->text() != sent.toString()
                                              : editor()->hasFocus()))
    return;
  setText(text);
}

void noteSentTexts(const QWidget* form, bool sent) {
  for (QWidget* w : form->findChildren<QWidget*>())  // the field has no meta object
    if (auto* field = dynamic_cast<CustomTextField*>(w))
      field->setProperty(kSentText, sent ? QVariant(field->text()) : QVariant());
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
  textFieldRepolish(box_);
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
  settleUnmatched();
  settleCheck();
}

void CustomTextField::settleCheck() {
  // A check's message goes once the field is filled in without typing (a record made
  // elsewhere and chosen, a text set); typing takes it away by itself.
  if (checkShown_ && !check()) showError({});
}

bool CustomTextField::holdsUnmatched() const {
  return options_.unmatched && options_.suggestions && !text().trimmed().isEmpty() &&
         (!selected_ || selected_->text != text());
}

void CustomTextField::showUnmatched() {
  if (!holdsUnmatched()) return;
  showError(options_.unmatched(text()));
  unmatchedShown_ = true;
}

void CustomTextField::settleUnmatched() {
  if (unmatchedShown_ && !holdsUnmatched()) showError({});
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
  const int n = textLength(text());
  counter_->setText(QStringLiteral(" (%1 / %2)").arg(n).arg(*options_.maxLength));
  const bool over = n > *options_.maxLength;
  if (counter_->property("over").toBool() != over) {
    counter_->setProperty("over", over);
    textFieldRepolish(counter_);
  }
}

std::optional<int> CustomTextField::storeLimit() const {
  if (options_.suggestions && options_.pickRequired) return std::nullopt;
  if (options_.storeLimit) {
    if (*options_.storeLimit <= 0) return std::nullopt;
    return options_.storeLimit;
  }
  switch (options_.kind) {
    case FieldKind::text:
    case FieldKind::email:
    case FieldKind::phone:
      return store_limit::shortText;
    case FieldKind::multiline:
      return store_limit::text;
    default:
      return std::nullopt;
  }
}

std::optional<QString> CustomTextField::check() const {
  const QString& label = options_.label;
  // A text past the counter's limit stays in the field but is not taken, unless it is the
  // stored one the user left as it was. Counted as the counter counts.
  if (options_.maxLength && !(storedText_ && *storedText_ == text()) &&
      textLength(text()) > *options_.maxLength)
    return QStringLiteral("%1 darf höchstens %2 Zeichen lang sein")
        .arg(label.isEmpty() ? QStringLiteral("Der Text") : label)
        .arg(*options_.maxLength);
  if (const auto limit = storeLimit(); limit && !(storedText_ && *storedText_ == text()))
    if (auto problem = storeLimitProblem(label, text(), *limit)) return problem;
  if (holdsUnmatched()) return options_.unmatched(text());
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
          if (!integerValue()) return label + QStringLiteral(" ist zu groß");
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
  unmatchedShown_ = failure && holdsUnmatched();
  checkShown_ = failure.has_value();
  if (failure) focusForMessage();
  return !failure;
}

void CustomTextField::focusForMessage() {
  if (options_.suggestions && !editor()->hasFocus()) listClosed_ = true;
  editor()->setFocus(Qt::OtherFocusReason);
  // The field with the message is brought into sight, also when the form was saved from a
  // button far below it. The message just shown moves what follows: laid out anew first.
  QPointer<CustomTextField> self(this);
  QTimer::singleShot(0, this, [self] {
    // Only the field that kept the focus: with several messages, the one focused last.
    if (!self || self->window()->focusWidget() != self->editor()) return;
    for (QWidget* p = self->parentWidget(); p; p = p->parentWidget())
      if (auto* area = qobject_cast<QScrollArea*>(p)) {
        area->ensureWidgetVisible(self, 0, 16);
        break;
      }
  });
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
  unmatchedShown_ = false;
  checkShown_ = false;
  if (error_->text() == error && error_->isHidden() == error.isEmpty()) return;
  error_->setText(error);
  error_->setVisible(!error.isEmpty());
  editor()->setProperty("invalid", !error.isEmpty());
  box_->setProperty("invalid", !error.isEmpty());
  textFieldRepolish(editor());
  textFieldRepolish(box_);
}

void CustomTextField::userEdited() {
  ++edits_;
  touched_ = true;
  resultValid_ = false;
  filtering_ = true;
  pointerMoved_ = false;
  finishedByClick_ = false;
  refreshCounter();
  // The note on characters left out goes with the next edit that leaves none out; any
  // other message goes with the edit too, the next check says what is still wrong.
  if (!droppedNow_) droppedNote_.clear();
  droppedNow_ = false;
  showError(droppedNote_);
  suggestionsEdited();
  if (options_.onChanged) options_.onChanged();
  if (options_.suggestions && editor()->hasFocus()) requestSuggestions();
}

// Typed or pasted characters the field does not take were left out: it says so until
// an edit leaves none out, the text is set or checked, instead of dropping them
// without a word.
void CustomTextField::noteDropped(const QString& note) {
  droppedNow_ = true;
  droppedNote_ = note;
  QPointer<CustomTextField> self(this);
  // After the edit that dropped them, which clears the message line; an edit that comes
  // later and drops nothing takes the note away.
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (!self) return;
        self->droppedNow_ = false;
        if (!self->droppedNote_.isEmpty()) self->showError(self->droppedNote_);
      },
      Qt::QueuedConnection);
}

void CustomTextField::showStart() {
  if (line_ && (line_->cursorPosition() != 0 || line_->hasSelectedText()))
    line_->setCursorPosition(0);
}

void CustomTextField::focusIn(Qt::FocusReason reason) {
  finishedByClick_ = false;
  touched_ = false;
  if (options_.finishOnTapOutside && !clickWatcher_) {
    clickWatcher_ = new ClickWatcher(this);
    qApp->installEventFilter(clickWatcher_);
  }
  suggestionsFocusIn(reason);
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
  suggestionsFocusOut(asked);
  // A chosen record left behind shows its start (number and name), not where the caret
  // last was; typed text keeps its caret.
  if (options_.suggestions) showStart();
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
  textFieldRepolish(box_);
}

void CustomTextField::fitMultiline() {
  // Grows with its text: no inner scrolling. An empty field is as tall as its wrapped hint,
  // so that a long hint in a narrow window is read whole.
  int content =
      static_cast<int>(std::ceil(multi_->document()->documentLayout()->documentSize().height()));
  if (multi_->document()->isEmpty() && !multi_->placeholderText().isEmpty()) {
    const int margin = static_cast<int>(std::ceil(multi_->document()->documentMargin()));
    const int width = multi_->viewport()->width() - 2 * margin;
    if (width > 40)
      content = std::max(content, multi_->fontMetrics()
                                          .boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap,
                                                        multi_->placeholderText())
                                          .height() +
                                      2 * margin);
  }
  const int minimum = std::max(options_.minHeight.value_or(0), multi_->fontMetrics().height() + 18);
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
    } else if (type == QEvent::MouseButtonPress &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      clickedIn();
    } else if (suggestionKey(event)) {
      return true;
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
  followBox(watched, event);
  return QWidget::eventFilter(watched, event);
}

bool validateFields(const std::vector<CustomTextField*>& fields) {
  bool ok = true;
  for (CustomTextField* f : fields)
    if (f && !f->validate()) ok = false;
  return ok;
}

}  // namespace korvanto
