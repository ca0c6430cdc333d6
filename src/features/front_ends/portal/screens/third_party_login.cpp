/*
 * Asks for a job number and PIN and passes them to the show callback; it looks nothing up itself.
 * The button and the PIN field's submit both end in submit, which validates before calling out.
 * When the page first appears it reports the message it was given, such as the reason an earlier
 * load failed, and puts the cursor in the number field.
 */
#include "features/front_ends/portal/screens/third_party_login.h"

#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/message_bar.h"
#include "components/text_field.h"
#include "features/front_ends/offers/screens/front_end_labels.h"

namespace korvanto {

ThirdPartyLogin::ThirdPartyLogin(ThirdPartyLoginOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
  setObjectName(QStringLiteral("portalLogin"));
  auto* outer = new QHBoxLayout(this);
  auto* box = new QWidget(this);
  box->setMaximumWidth(700);
  box->setMinimumWidth(320);
  // The box takes between 320 and 700 in width but no more height than its content needs, so it
  // sits centred instead of stretching down the window.
  box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
  outer->addWidget(box, 0, Qt::AlignCenter);
  auto* column = new QVBoxLayout(box);
  column->setSpacing(16);
  auto* title = frontEndLabel(QStringLiteral("portalLogin.title"), QStringLiteral("Willkommen"),
                              "heading", box);
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  auto* hint = frontEndLabel(
      QStringLiteral("portalLogin.hint"),
      QStringLiteral("Sie finden die geforderten Daten auf dem Lieferschein, der dem Paket "
                     "beiliegt.\nSollten Sie die Daten nicht finden, kontaktieren Sie bitte den "
                     "Sender."),
      "muted", box);
  hint->setAlignment(Qt::AlignCenter);
  column->addWidget(hint);
  number_ = new CustomTextField(QStringLiteral("portalLogin.jobNumber"),
                                // Looked up, not stored: no store limit.
                                {.label = QStringLiteral("Auftragsnummer"),
                                 .required = true,
                                 .storeLimit = 0},
                                box);
  column->addWidget(number_);
  pin_ = new CustomTextField(QStringLiteral("portalLogin.pin"),
                             {.label = QStringLiteral("PIN"),
                              .kind = CustomKeyboardType::integer,
                              .required = true,
                              .obscureText = true,
                              .finishOnTapOutside = false,
                              .onSubmitted = [this] { submit(); }},
                             box);
  auto* eye = new QToolButton(pin_);
  eye->setObjectName(QStringLiteral("portalLogin.eye"));
  eye->setAutoRaise(true);
  // Unchecked means hidden, which matches the obscured text the field starts with; the handler
  // below keeps icon and field in step.
  eye->setIcon(makeIcon(Icon::eyeOff, currentTheme().muted));
  eye->setCheckable(true);
  connect(eye, &QToolButton::toggled, this, [this, eye](bool visible) {
    pin_->setObscureText(!visible);
    eye->setIcon(makeIcon(visible ? Icon::eye : Icon::eyeOff, currentTheme().muted));
  });
  pin_->setSuffix(eye);
  column->addWidget(pin_);
  column->addWidget(makeActionButton(QStringLiteral("portalLogin.show"),
                                     {.text = QStringLiteral("Anzeigen"), .saveIcon = false},
                                     [this] { submit(); }, box));
}

void ThirdPartyLogin::submit() {
  // An empty field says so and nothing is sent.
  if (!validateFields({number_, pin_})) return;
  // The PIN is handed on as text, not as a number, so 0042 keeps its leading zeros. Without a show
  // callback nothing happens.
  if (options_.show) options_.show(number_->text(), pin_->text());
}

void ThirdPartyLogin::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A widget gets a show event again whenever it reappears after being hidden. The flag keeps an
  // old error from being reported twice and the focus from jumping.
  if (shownOnce_) return;
  shownOnce_ = true;
  // Waits until the show event has been dealt with, so the message bar and the focus meet a page
  // that is already visible. If the page is deleted before that, the call is dropped.
  QTimer::singleShot(0, this, [this] {
    if (options_.message && !options_.message->isEmpty())
      MessageBar::show(this, QStringLiteral("Fehler"), *options_.message, MessageKind::error);
    number_->editor()->setFocus();
  });
}

}  // namespace korvanto
