/*
 * Shows one request for signing and passes the customer's decision on through the two callbacks in
 * Actions. The constructor builds the fixed layout once; show() then fills in the texts and
 * remembers the request's id, which the buttons read when they are tapped. resizeEvent only turns
 * the two box layouts and adjusts sizes, so a drawing is not rebuilt when the window changes. The
 * class knows nothing of the bloc: its owner decides what declining and confirming do.
 */
#include "features/front_ends/pad/screens/signature_pad_view.h"

#include <QBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/theme.h"
#include "features/front_ends/offers/screens/front_end_labels.h"
#include "features/front_ends/widgets/signature_capture.h"

namespace korvanto {

SignaturePadView::SignaturePadView(Actions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("pad.signature"));
  // Its width chooses its form (resizeEvent): the side-by-side form's width never holds
  // the window wider.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* row = new QBoxLayout(QBoxLayout::LeftToRight, this);
  // Kept as a member, like buttons_ below, because resizeEvent changes its direction.
  row_ = row;
  row->setContentsMargins(20, 20, 20, 20);
  row->setSpacing(35);

  left_ = new QWidget(this);
  auto* column = new QVBoxLayout(left_);
  column->setContentsMargins(0, 0, 0, 0);
  auto* titleRow = new QHBoxLayout;
  titleRow->addSpacing(kPadBackSize + space::l);  // the page's back arrow lies here
  auto* title = frontEndLabel(QStringLiteral("pad.signature.title"), QStringLiteral("Unterschrift"),
                              nullptr, left_);
  QFont big = title->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.3);
  title->setFont(big);
  title->setMinimumHeight(kPadBackSize);  // level with the back arrow
  title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  titleRow->addWidget(title, 1);
  column->addLayout(titleRow);
  column->addSpacing(20);
  intro_ = frontEndLabel(QStringLiteral("pad.signature.intro"), QString(), nullptr, left_);
  points_ = frontEndLabel(QStringLiteral("pad.signature.points"), QString(), nullptr, left_);
  auto* hints = frontEndLabel(QStringLiteral("pad.signature.noticesTitle"), QStringLiteral("Hinweise:"),
                              nullptr, left_);
  QFont underlined = hints->font();
  underlined.setUnderline(true);
  hints->setFont(underlined);
  notices_ = frontEndLabel(QStringLiteral("pad.signature.notices"), QString(), nullptr, left_);
  // The labels need a light colour of their own because the screen turns black behind a signature
  // request.
  for (QLabel* l : {title, intro_, points_, hints, notices_}) l->setStyleSheet(QStringLiteral("color:white;"));
  column->addWidget(intro_);
  column->addSpacing(12);
  column->addWidget(points_);
  column->addSpacing(12);
  column->addWidget(hints);
  column->addWidget(notices_);
  column->addStretch();
  row->addWidget(left_, 1);

  right_ = new QWidget(this);
  auto* field = new QVBoxLayout(right_);
  field->setContentsMargins(0, 0, 0, 0);
  field->setSpacing(30);
  capture_ = new SignatureCapture(right_);
  capture_->setObjectName(QStringLiteral("pad.signature.field"));
  // fromRgba reads the value as alpha, red, green, blue, so the leading FF makes the field opaque.
  capture_->setBackgroundColor(QColor::fromRgba(0xFFFFC48Cu));
  field->addWidget(capture_, 1);
  auto* buttons = new QBoxLayout(QBoxLayout::LeftToRight);
  buttons_ = buttons;
  buttons->setSpacing(10);
  buttons->addStretch();
  buttons->addWidget(makeActionButton(
      QStringLiteral("pad.signature.cancel"),
      {.text = QStringLiteral("Abbrechen"),
       .saveIcon = false,
       .icon = Icon::cancel,
       .kind = "secondary",
       .expanded = false},
      [this] {
        // requestId_ is read at the tap, so the button acts on the request shown then, not on one
        // from construction.
        if (actions_.decline) actions_.decline(requestId_);
      },
      right_));
  buttons->addWidget(makeActionButton(QStringLiteral("pad.signature.clear"),
                                      {.text = QStringLiteral("Feld leeren"), .saveIcon = false,
                                       .icon = Icon::remove, .color = QColor(0xFF, 0xB3, 0x00),
                                       .expanded = false},
                                      [this] { capture_->clear(); }, right_));
  buttons->addWidget(makeActionButton(
      QStringLiteral("pad.signature.confirm"),
      {.text = QStringLiteral("Bestätigen"), .saveIcon = false, .icon = Icon::check,
       .color = QColor(0x2E, 0x7D, 0x32), .expanded = false},
      [this] {
        if (!actions_.confirm) return;
        // Stays without a value when nothing was drawn or toPng gives no bytes; confirm is called
        // all the same, so its receiver must handle a missing image.
        std::optional<std::string> png;
        if (!capture_->isEmpty())
          if (auto bytes = capture_->toPng()) png = bytes->toStdString();
        actions_.confirm(requestId_, png);
      },
      right_));
  buttons->addStretch();
  field->addLayout(buttons);
  // The stretch of 2 against 1 gives the drawing side about twice the room of the texts.
  row->addWidget(right_, 2);
}

// May be called repeatedly for the same request, for instance on each new state or shop record.
// This overload hides QWidget::show() for callers that hold a SignaturePadView.
void SignaturePadView::show(const JobToSign& request, const PadShop& shop) {
  if (request.id != requestId_) capture_->clear();  // a new request starts blank
  // Set only after the comparison above; assigned earlier, the ids would always match and the last
  // customer's strokes would stay on the field.
  requestId_ = request.id;
  intro_->setText(padIntroduction(request));
  points_->setText(padSigningPoints(request, shop.showIMEI).join(QStringLiteral("\n\n")));
  notices_->setText(padNotices(request, shop.storeNotices).join(QStringLiteral("\n")));
}

void SignaturePadView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The two limits are independent: at a width of 700 texts and field stand side by side while the
  // buttons are already in a column, and at 500 both are stacked. Side by side, the field's
  // minimum height follows the view: 700 high gives 550, and 200 high gives the floor of 100.
  const bool stacked = width() < 600;
  row_->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  const bool column = width() < 760;
  buttons_->setDirection(column ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  // The stretches at both ends are layout items without a widget, so they are skipped. In a column
  // the buttons expand to a common width, and their vertical policy is kept.
  for (int i = 0; i < buttons_->count(); ++i)
    if (QWidget* b = buttons_->itemAt(i)->widget())
      b->setSizePolicy(column ? QSizePolicy::Expanding : QSizePolicy::Preferred,
                       b->sizePolicy().verticalPolicy());
  // Stacked, the texts above take their lines first.
  capture_->setMinimumHeight(stacked ? 200 : std::max(100, height() - 150));
}

}  // namespace korvanto
