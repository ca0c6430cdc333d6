#include "features/authentication/screens/first_shop_dialog.h"

#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "components/buttons.h"
#include "components/loading_overlay.h"
#include "components/text_field.h"
#include "components/theme.h"

namespace korvanto {

FirstShopDialog::FirstShopDialog(std::shared_ptr<FirstShopBloc> bloc, Created onCreated,
                                 QWidget* parent)
    : CustomDialog(QStringLiteral("firstShop"), parent),
      bloc_(std::move(bloc)),
      onCreated_(std::move(onCreated)) {
  setHeading(QStringLiteral("Neuen Shop einrichten"));
  guardInputs();
  auto* intro = new QLabel(
      QStringLiteral("Auf diesem Computer ist noch kein Shop eingerichtet. Legen Sie hier den "
                     "Shop und das Konto des Inhabers an; danach sind Sie angemeldet."),
      this);
  intro->setWordWrap(true);
  setKind(intro, "muted");
  // Wrapped text alone would make the dialog narrow; it takes what the window allows.
  // The dialog's own margins (48) and the field column's (10) come off the room it has.
  const int room = dialogConstraints(parent ? parent : this).width() - 60;
  intro->setMinimumWidth(std::clamp(room, 220, 460));

  auto submitOnEnter = [this] { submit(); };
  shopName_ = new CustomTextField(QStringLiteral("firstShop.shopName"),
                                  {.label = QStringLiteral("Name des Shops"),
                                   .required = true,
                                   .hint = QStringLiteral("z. B. Handy Klinik"),
                                   .onSubmitted = submitOnEnter},
                                  this);
  firstName_ = new CustomTextField(QStringLiteral("firstShop.firstName"),
                                   {.label = QStringLiteral("Vorname des Inhabers"),
                                    .required = true,
                                    .onSubmitted = submitOnEnter},
                                   this);
  lastName_ = new CustomTextField(QStringLiteral("firstShop.lastName"),
                                  {.label = QStringLiteral("Nachname des Inhabers"),
                                   .required = true,
                                   .onSubmitted = submitOnEnter},
                                  this);
  email_ = new CustomTextField(QStringLiteral("firstShop.email"),
                               {.label = QStringLiteral("E-Mail"),
                                .kind = FieldKind::email,
                                .required = true,
                                .description = QStringLiteral("Die Adresse, mit der sich der "
                                                              "Inhaber anmeldet"),
                                .onSubmitted = submitOnEnter},
                               this);
  password_ = new CustomTextField(QStringLiteral("firstShop.password"),
                                  {.label = QStringLiteral("Passwort"),
                                   .kind = FieldKind::password,
                                   .required = true,
                                   .obscureText = true,
                                   .onSubmitted = submitOnEnter},
                                  this);
  repeat_ = new CustomTextField(QStringLiteral("firstShop.repeat"),
                                {.label = QStringLiteral("Passwort wiederholen"),
                                 .kind = FieldKind::password,
                                 .required = true,
                                 .obscureText = true,
                                 .onSubmitted = submitOnEnter,
                                 .extraValidator = [this]() -> std::optional<QString> {
                                   if (repeat_->text() != password_->text())
                                     return QStringLiteral("Die Passwörter stimmen nicht überein");
                                   return std::nullopt;
                                 }},
                                this);
  error_ = new QLabel(this);
  error_->setObjectName(QStringLiteral("firstShop.error"));
  error_->setWordWrap(true);
  setKind(error_, "fieldError");
  error_->hide();
  create_ = makeActionButton(
      QStringLiteral("firstShop.create"),
      {.text = QStringLiteral("Shop einrichten"), .saveIcon = false}, [this] { submit(); }, this);
  create_->setAutoDefault(false);

  QVBoxLayout* content = this->content();
  content->setSpacing(14);
  content->addWidget(intro);
  content->addWidget(shopName_);
  content->addWidget(firstName_);
  content->addWidget(lastName_);
  content->addWidget(email_);
  content->addWidget(password_);
  content->addWidget(repeat_);
  content->addWidget(error_);
  content->addSpacing(6);
  content->addWidget(create_);
  setTabOrder(shopName_->editor(), firstName_->editor());
  setTabOrder(firstName_->editor(), lastName_->editor());
  setTabOrder(lastName_->editor(), email_->editor());
  setTabOrder(email_->editor(), password_->editor());
  setTabOrder(password_->editor(), repeat_->editor());
  setTabOrder(repeat_->editor(), create_);
  loading_ = new LoadingOverlay(QStringLiteral("firstShop.loading"), this);
  loading_->setMessage(QStringLiteral("Der Shop wird eingerichtet …"));

  bloc_->bind(this, [this](const FirstShopState& state) { render(state); });
}

void FirstShopDialog::render(const FirstShopState& state) {
  const FirstShopState previous = shown_.value_or(FirstShopState{});
  shown_ = state;
  const bool creating = state.status == FirstShopStatus::creating;
  loading_->setActive(creating);
  create_->setActive(!creating);
  if (!sent_) return;  // answers to nobody's request are not this dialog's business
  if (state.status == FirstShopStatus::failure && state.attempt != previous.attempt) {
    sent_ = false;
    error_->setText(QString::fromStdString(state.message.value_or("")));
    error_->show();
  } else if (state.status == FirstShopStatus::created &&
             previous.status != FirstShopStatus::created) {
    sent_ = false;
    const QString email = email_->text().trimmed();
    const QString password = password_->text();
    Created created = onCreated_;
    accept();
    if (created) created(email, password);
  }
}

void FirstShopDialog::reject() {
  // A shop half-way through being made is finished first; closing then is fine.
  if (sent_) return;
  CustomDialog::reject();
}

void FirstShopDialog::submit() {
  if (sent_) return;
  error_->hide();
  if (!validateFields({shopName_, firstName_, lastName_, email_, password_, repeat_})) return;
  provisioning::ShopSetup setup;
  setup.shopName = shopName_->text().trimmed().toStdString();
  setup.ownerEmail = email_->text().trimmed().toStdString();
  // The account's name is read back as first word and last word.
  setup.ownerName = (firstName_->text().simplified() + QStringLiteral(" ") +
                     lastName_->text().simplified())
                        .toStdString();
  setup.password = password_->text().toStdString();
  sent_ = true;
  bloc_->add(CreateLocalShop{std::move(setup)});
}

FirstShopDialog* showFirstShopDialog(QWidget* parent, std::shared_ptr<FirstShopBloc> bloc,
                                     FirstShopDialog::Created onCreated) {
  auto* dialog = new FirstShopDialog(std::move(bloc), std::move(onCreated), parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  return dialog;
}

}  // namespace korvanto
