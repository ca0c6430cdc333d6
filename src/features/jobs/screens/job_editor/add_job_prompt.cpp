/*
 * Shows one card for the pickup card's input and, while a signature is awaited, a second one with
 * an animated pen. AddJobPrompt builds both once; setMode() only hides or shows parts, and
 * sizeHint() works out the size from the mode, the direction of the row and the parent's width.
 * Save, close, skip, back and Escape end in the callbacks of actions_; the prompt itself neither
 * saves nor closes anything. SignatureAnimation starts its loop when shown, stops it when hidden
 * and draws the moment held in progress_. The help button opens a separate dialog that deletes
 * itself on closing.
 */
#include "features/jobs/screens/job_editor/add_job_prompt.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "components/buttons.h"
#include "components/custom_dialog.h"
#include "components/layout_mode.h"
#include "components/icons.h"
#include "components/text_field.h"
#include "components/theme.h"

namespace korvanto {
namespace {

// The row's layout and sizeHint() share these numbers. sizeHint() does the sum itself instead of
// asking the row, so spacing added anywhere else would not be counted.
constexpr int kPromptCardSize = 300;
constexpr int kPromptCardGap = 30;
constexpr int kPromptMargin = 16;  // room for the cards' shadows

QFrame* addJobPromptCard(const QString& name, QWidget* parent) {
  auto* card = new QFrame(parent);
  card->setObjectName(name);
  setKind(card, "card");
  card->setFixedSize(kPromptCardSize, kPromptCardSize);
  auto* shadow = new QGraphicsDropShadowEffect(card);
  shadow->setBlurRadius(18);
  shadow->setOffset(0, 3);
  shadow->setColor(QColor(0, 0, 0, currentTheme().dark() ? 140 : 60));
  card->setGraphicsEffect(shadow);
  return card;
}

QLabel* addJobPromptHeading(const QString& text, QWidget* parent) {
  auto* heading = new QLabel(text, parent);
  QFont f = heading->font();
  f.setBold(true);
  // A fifth larger than the default, for example 12 pt instead of 10 pt. This needs a font sized
  // in points, as pointSizeF() gives -1 for one sized in pixels.
  f.setPointSizeF(f.pointSizeF() * 1.2);
  heading->setFont(f);
  heading->setAlignment(Qt::AlignCenter);
  return heading;
}

// The signature the pen writes: a name-like loop and a closing flourish.
QPainterPath addJobSignatureStroke() {
  // One unbroken path, each curve starting where the last one ended, so that pointAtPercent() can
  // walk it from 0 to 1. The coordinates are those of the fixed 150 x 100 widget.
  QPainterPath p;
  p.moveTo(12, 62);
  p.cubicTo(18, 30, 30, 18, 34, 34);
  p.cubicTo(37, 48, 24, 70, 30, 66);
  p.cubicTo(38, 60, 44, 44, 50, 52);
  p.cubicTo(55, 60, 58, 64, 64, 54);
  p.cubicTo(68, 46, 72, 44, 74, 52);
  p.cubicTo(76, 60, 80, 64, 86, 52);
  p.cubicTo(92, 38, 96, 36, 98, 48);
  p.cubicTo(100, 60, 104, 62, 110, 54);
  p.cubicTo(118, 44, 126, 48, 138, 56);
  return p;
}

}  // namespace

SignatureAnimation::SignatureAnimation(QWidget* parent)
    : QWidget(parent), loop_(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("job.signatureAnimation"));
  setFixedSize(150, 100);
  loop_->setStartValue(0.0);
  loop_->setEndValue(1.0);
  loop_->setDuration(3000);
  // -1 repeats without end, until hideEvent() or setProgress() stops the loop. Of the 3000 ms,
  // 2400 go to the writing and 600 to the finished signature.
  loop_->setLoopCount(-1);
  connect(loop_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    progress_ = v.toDouble();
    update();
  });
}

bool SignatureAnimation::running() const {
  return loop_->state() == QAbstractAnimation::Running;
}

// Freezes the drawing at one moment, given from 0 to 1. The loop is stopped first, as its next
// value would overwrite progress_; the next showEvent() starts it again from the beginning.
void SignatureAnimation::setProgress(double progress) {
  loop_->stop();
  progress_ = progress;
  update();
}

void SignatureAnimation::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  loop_->start();
}

void SignatureAnimation::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  loop_->stop();
}

void SignatureAnimation::paintEvent(QPaintEvent*) {
  const Theme& t = currentTheme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The stroke takes the first 80 % of a loop; the rest shows it finished.
  const double drawn = std::min(1.0, progress_ / 0.8);
  QColor line = t.muted;
  line.setAlpha(120);
  p.setPen(QPen(line, 1.5, Qt::DashLine));
  p.drawLine(QPointF(8, 78), QPointF(142, 78));
  const QPainterPath stroke = addJobSignatureStroke();
  QPainterPath partial;
  const int steps = 120;
  // At progress_ 0.4, drawn is 0.5 and upTo is 60, so the line covers the first 60 of the 120
  // steps. An upTo of 0 leaves a lone starting point, which draws no line.
  const int upTo = static_cast<int>(steps * drawn);
  for (int i = 0; i <= upTo; ++i) {
    const QPointF pt = stroke.pointAtPercent(static_cast<double>(i) / steps);
    if (i == 0)
      partial.moveTo(pt);
    else
      partial.lineTo(pt);
  }
  p.setPen(QPen(t.accent, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(partial);
  // The pen: a slanted body whose nib sits on the end of the stroke.
  const QPointF tip = stroke.pointAtPercent(drawn);
  p.save();
  // Moving before turning makes the nib at (0, 0) the pivot: it stays on the stroke while the body
  // leans to the left.
  p.translate(tip);
  p.rotate(-40);
  QPainterPath pen;
  pen.moveTo(0, 0);
  pen.lineTo(5, -10);
  pen.lineTo(5, -38);
  pen.lineTo(-5, -38);
  pen.lineTo(-5, -10);
  pen.closeSubpath();
  p.setPen(QPen(t.onSurface, 1.2));
  p.setBrush(t.surface);
  p.drawPath(pen);
  p.setBrush(t.onSurface);
  p.drawRect(QRectF(-5, -38, 10, 7));
  p.restore();
}

AddJobPrompt::AddJobPrompt(AddJobPromptActions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), scroll_(new QScrollArea(this)) {
  setObjectName(QStringLiteral("job.prompt"));
  const Theme& t = currentTheme();
  setKind(scroll_, "plain");
  scroll_->setFrameShape(QFrame::NoFrame);
  // A click beside the cards must leave the focus in the card input for the scanner.
  scroll_->setFocusPolicy(Qt::NoFocus);
  scroll_->setWidgetResizable(true);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  auto* row = new QWidget(scroll_);
  auto* rowLayout = new QBoxLayout(QBoxLayout::LeftToRight, row);
  rowLayout_ = rowLayout;
  rowLayout->setContentsMargins(kPromptMargin, kPromptMargin, kPromptMargin, kPromptMargin);
  rowLayout->setSpacing(kPromptCardGap);

  // The pickup card.
  QFrame* cardCard = addJobPromptCard(QStringLiteral("job.cardCard"), row);
  auto* cardColumn = new QVBoxLayout(cardCard);
  cardColumn->setContentsMargins(24, 24, 24, 24);
  cardColumn->setSpacing(14);
  cardColumn->addStretch(1);
  auto* cardIcon = new QLabel(cardCard);
  cardIcon->setPixmap(makeIcon(Icon::creditCard, t.accent).pixmap(60, 60));
  cardIcon->setAlignment(Qt::AlignCenter);
  cardColumn->addWidget(cardIcon);
  cardColumn->addWidget(addJobPromptHeading(QStringLiteral("Abholkarte scannen"), cardCard));
  card_ = new CustomTextField(
      QStringLiteral("job.abholkarte"),
      {.label = QStringLiteral("Abholkarte"), .showLabel = false, .finishOnTapOutside = false},
      cardCard);
  cardColumn->addWidget(card_);
  save_ = makeActionButton(
      QStringLiteral("job.promptSave"), {.text = QStringLiteral("Speichern")},
      [this] {
        // The save, close, skip and back actions may each be left empty: they are tested when
        // used, not when the prompt is built.
        if (actions_.save) actions_.save();
      },
      cardCard);
  // In a dialog, Enter can press an auto-default button that does not have the focus, so this is
  // switched off here and for the skip button below.
  save_->setAutoDefault(false);
  cardColumn->addWidget(save_);
  cardColumn->addStretch(1);
  close_ = new QToolButton(cardCard);
  close_->setObjectName(QStringLiteral("job.promptClose"));
  setKind(close_, "flat");
  close_->setIcon(makeIcon(Icon::close, t.onSurface));
  close_->setIconSize(QSize(20, 20));
  close_->setToolTip(QStringLiteral("Schließen"));
  close_->setFocusPolicy(Qt::NoFocus);
  close_->setCursor(Qt::PointingHandCursor);
  // In the card's layout, at its top right: placed by hand it was never drawn.
  auto* closeRow = new QHBoxLayout;
  closeRow->setContentsMargins(0, 0, 0, 0);
  closeRow->addStretch(1);
  closeRow->addWidget(close_);
  // Index 0 puts the cross above the first stretch; the two stretches then centre the icon,
  // heading, input and button in the room that is left.
  cardColumn->insertLayout(0, closeRow);
  connect(close_, &QToolButton::clicked, this, [this] {
    if (actions_.close) actions_.close();
  });
  // Escape in the card input closes the card as the cross does, before the page's own
  // Escape (back) sees it.
  card_->editor()->installEventFilter(this);
  rowLayout->addWidget(cardCard);

  // Waiting for the signature.
  signatureCard_ = addJobPromptCard(QStringLiteral("job.signatureCard"), row);
  auto* signColumn = new QVBoxLayout(signatureCard_);
  signColumn->setContentsMargins(24, 20, 24, 24);
  signColumn->setSpacing(12);
  animation_ = new SignatureAnimation(signatureCard_);
  signColumn->addWidget(animation_, 0, Qt::AlignHCenter);
  signColumn->addWidget(
      addJobPromptHeading(QStringLiteral("Warten auf Unterschrift"), signatureCard_));
  auto* help = new QPushButton(QStringLiteral("Wie kann ich den Kunden\nunterschreiben lassen?"),
                               signatureCard_);
  help->setObjectName(QStringLiteral("job.signatureHelp"));
  help->setFlat(true);
  help->setCursor(Qt::PointingHandCursor);
  help->setFocusPolicy(Qt::NoFocus);
  help->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; "
                                     "color: %1; text-decoration: underline; }")
                          .arg(t.muted.name()));
  connect(help, &QPushButton::clicked, this, [this] { showSignatureHelpDialog(this); });
  signColumn->addWidget(help, 0, Qt::AlignHCenter);
  signColumn->addStretch(1);
  auto* skip = makeActionButton(
      QStringLiteral("job.skipSignature"),
      {.text = QStringLiteral("Keine Unterschrift"), .saveIcon = false, .kind = "danger"},
      [this] {
        if (actions_.skip) actions_.skip();
      },
      signatureCard_);
  skip->setAutoDefault(false);
  // The way back to the form, beside the skip: the request leaves the pad, nothing is
  // saved. An arrow, so that "Keine Unterschrift" keeps its whole width in the card.
  auto* back = new QPushButton(signatureCard_);
  back->setObjectName(QStringLiteral("job.signatureBack"));
  setKind(back, "secondary");
  back->setIcon(makeIcon(Icon::back, t.onSurface));
  back->setIconSize(QSize(20, 20));
  back->setToolTip(QStringLiteral("Zurück"));
  back->setAccessibleName(QStringLiteral("Zurück"));
  back->setFixedWidth(44);
  back->setCursor(Qt::PointingHandCursor);
  back->setFocusPolicy(Qt::NoFocus);
  connect(back, &QPushButton::clicked, this, [this] {
    if (actions_.back) actions_.back();
  });
  auto* answers = new QHBoxLayout;
  answers->setSpacing(8);
  answers->addWidget(back);
  // The stretch gives the skip button what the arrow leaves: 300 less 48 for the margins, 44 for
  // the arrow and 8 between them is 200.
  answers->addWidget(skip, 1);
  signColumn->addLayout(answers);
  rowLayout->addWidget(signatureCard_);

  scroll_->setWidget(row);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(scroll_);
  // Has to come after both cards are built, as it shows and hides save_, close_ and
  // signatureCard_.
  setMode(AddJobPromptMode::signature);
  // On a phone the two cards stand one above the other.
  auto stack = [this](bool mobile) {
    rowLayout_->setDirection(mobile ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    updateGeometry();
  };
  stack(mobileMode());
  followMobileMode(this, stack);
}

// The pickup card's input stays in both modes. While a signature is awaited it loses its save
// button and cross, and the second card offers skip and back instead. updateGeometry() makes the
// surrounding layout ask for the new sizeHint().
void AddJobPrompt::setMode(AddJobPromptMode mode) {
  mode_ = mode;
  const bool card = mode == AddJobPromptMode::card;
  save_->setVisible(card);
  close_->setVisible(card);
  signatureCard_->setVisible(!card);
  updateGeometry();
}

// Catches a plain Escape in the card input. Qt sends ShortcutOverride before KeyPress; accepting
// it keeps a shortcut on Escape from firing and lets the key arrive as a KeyPress. The action runs
// only on that second event, so one press acts once. While suggestions are shown, or with a
// modifier held, the key is passed on.
bool AddJobPrompt::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched == card_->editor() && (type == QEvent::ShortcutOverride || type == QEvent::KeyPress) &&
      isVisible() && !card_->suggestionsShown()) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
      event->accept();
      // The card alone closes as its cross does; waiting for a signature, back to the form.
      const auto& act = mode_ == AddJobPromptMode::card ? actions_.close : actions_.back;
      if (type == QEvent::KeyPress && act) act();
      // True keeps the key from the editor, even when the action is empty.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Side by side, two cards need 2 * 300 + 30 + 2 * 16 = 662 by 332, and the pickup card alone 332
// by 332. Stacked, the two need 332 by 662.
QSize AddJobPrompt::sizeHint() const {
  const int cards = mode_ == AddJobPromptMode::card ? 1 : 2;
  if (rowLayout_->direction() == QBoxLayout::TopToBottom)
    return {kPromptCardSize + 2 * kPromptMargin,
            cards * kPromptCardSize + (cards - 1) * kPromptCardGap + 2 * kPromptMargin};
  const int wanted = cards * kPromptCardSize + (cards - 1) * kPromptCardGap + 2 * kPromptMargin;
  int height = kPromptCardSize + 2 * kPromptMargin;
  int width = wanted;
  // In a parent 500 wide, the 662 of two cards shrink to 500 and the height of 332 grows by that
  // of the bar. Without a parent, or with one that has no width yet, the full row is asked for.
  if (const QWidget* p = parentWidget(); p && p->width() > 0 && p->width() < wanted) {
    // Narrower than the row: it scrolls sideways, with room for the scroll bar.
    width = p->width();
    height += scroll_->horizontalScrollBar()->sizeHint().height();
  }
  return {width, height};
}

// Returns at once, as open() does not wait for the dialog to be closed. The dialog deletes itself
// on closing, so a caller may use the returned pointer only until then.
QWidget* showSignatureHelpDialog(QWidget* parent) {
  auto* dialog = new CustomDialog(QStringLiteral("job.signatureHelpDialog"), parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QVBoxLayout* content = dialog->content();
  content->setContentsMargins(20, 20, 20, 20);
  content->setSpacing(12);
  auto* title = new QLabel(QStringLiteral("Wie funktioniert\ndas Unterschriftenpad?"), dialog);
  QFont f = title->font();
  f.setBold(true);
  f.setPixelSize(25);
  title->setFont(f);
  content->addWidget(title);
  // A comma ends a paragraph, and literals without one between them are joined: these six strings
  // make four labels.
  for (const char* text :
       {"Korvanto bietet ein integriertes Unterschriftenpad.",
        "Nehmen Sie sich ein beliebiges Gerät und installieren Sie Korvanto\num das Gerät als "
        "Unterschriftenpad zu nutzen.",
        "Gehen Sie dann auf dem Gerät auf Einstellungen und Unterschriftenpad.",
        "Legen Sie jetzt einen Auftrag an oder schließen Sie einen ab,\nwird auf dem "
        "Unterschriftenpad ein Unterschriftenfeld angezeigt."}) {
    auto* line = new QLabel(QString::fromUtf8(text), dialog);
    line->setWordWrap(true);
    line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    content->addWidget(line);
  }
  dialog->open();
  return dialog;
}

}  // namespace korvanto
