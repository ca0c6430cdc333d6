/*
 * Covers a parent widget with a blurred picture of a page and asks for a PIN on top of it.
 * showOver takes the picture and shows the card, confirm compares the input, and dismiss clears
 * and hides it. An event filter on the parent keeps the size in step while the card is visible.
 * makeKioskPinField is separate and builds the field where such a PIN is entered for storing.
 */
#include "components/pin_card.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "components/blur.h"
#include "components/buttons.h"
#include "components/contrast_audit.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "packages/store_repository/models/kiosk_pin.h"

namespace korvanto {

CustomTextField* makeKioskPinField(const QString& objectName, const QString& label,
                                   const QString& description, QWidget* parent) {
  // The validator goes into the options before the field exists, so it captures a shared holder
  // that is filled after construction. The QPointer inside turns null when the field is destroyed,
  // and the validator then reports no problem.
  auto self = std::make_shared<QPointer<CustomTextField>>();
  TextFieldOptions options{.label = label,
                           .kind = FieldKind::integer,
                           .required = true,
                           .obscureText = true,
                           .description = description};
  options.extraValidator = [self]() -> std::optional<QString> {
    if (!*self) return std::nullopt;
    const auto problem = kioskPinProblem((*self)->text().toStdString());
    if (!problem) return std::nullopt;
    return QString::fromStdString(*problem);
  };
  auto* field = new CustomTextField(objectName, std::move(options), parent);
  *self = field;
  return field;
}

PinCard::PinCard(PinCardOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
  setObjectName(options_.name);
  auto* card = new QFrame(this);
  setKind(card, "card");
  card->setFixedWidth(300);
  TextFieldOptions pinField{
      .label = QStringLiteral("PIN"), .kind = FieldKind::integer, .obscureText = true};
  // wrongPin_ is raised only around the validate() call in confirm, so validation at other times
  // does not show the wrong-PIN text.
  pinField.extraValidator = [this]() -> std::optional<QString> {
    if (wrongPin_) return options_.wrongPinText;
    return std::nullopt;
  };
  field_ = new CustomTextField(options_.fieldName, std::move(pinField), card);
  connect(field_->input(), &QLineEdit::returnPressed, this, [this] { confirm(); });
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(space::l, space::l, space::l, space::l);
  column->setSpacing(space::m);
  column->addWidget(field_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(makeActionButton(
      options_.cancelName,
      {.text = QStringLiteral("Abbrechen"), .saveIcon = false, .kind = "secondary"},
      [this] { dismiss(); }, card));
  buttons->addWidget(makeActionButton(options_.confirmName,
                                      {.text = QStringLiteral("Bestätigen"), .saveIcon = false},
                                      [this] { confirm(); }, card));
  column->addLayout(buttons);
  auto* centre = new QVBoxLayout(this);
  centre->addWidget(card, 0, Qt::AlignCenter);
  markContrastVeil(this, QStringLiteral("unter der PIN-Abfrage"));
  hide();
  if (parent) parent->installEventFilter(this);
}

void PinCard::showOver(QWidget* page) {
  // Grabbing comes before show(), so a hidden card that is a child of the page does not appear in
  // its own backdrop. Without a page only the dimming is drawn.
  backdrop_ = page ? blurImage(page->grab().toImage(), 10) : QImage();
  // Resizes of the parent are ignored while the card is hidden, so the geometry is caught up here.
  if (parentWidget()) setGeometry(parentWidget()->rect());
  raise();
  show();
  field_->editor()->setFocus(Qt::OtherFocusReason);
}

void PinCard::dismiss() {
  field_->setText(QString());
  field_->clearError();
  hide();
}

bool PinCard::matches() const {
  const std::string pin = options_.pin ? options_.pin() : std::string();
  // The PIN is fetched anew for each check and compared as text, so "0123" does not match "123". A
  // missing getter counts as an empty PIN.
  return !pin.empty() && field_->text().toStdString() == pin;
}

void PinCard::confirm() {
  const bool ok = matches();
  if (!ok && !options_.wrongPinText.isEmpty()) {
    // The customer in front of the kiosk may not leave; the staff member learns why.
    field_->setText(QString());
    wrongPin_ = true;
    field_->validate();
    wrongPin_ = false;
    return;
  }
  // The result was stored in ok beforehand because dismiss() empties the field that matches()
  // reads.
  dismiss();
  if (ok && options_.unlocked) options_.unlocked();
}

bool PinCard::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
    setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}

void PinCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The picture is stretched to the current size; a resize does not grab the page again.
  if (!backdrop_.isNull()) p.drawImage(rect(), backdrop_);
  p.fillRect(rect(), QColor(0, 0, 0, 70));
}

}  // namespace korvanto
