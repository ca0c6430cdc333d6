#include "features/authentication/screens/sign_in_screen.h"

#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/message_bar.h"
#include "components/text_field.h"
#include "components/theme.h"

namespace korvanto {
namespace {

// The eye of the password field: open while the password is hidden, struck through
// while it is shown.
QIcon signInEyeIcon(bool struck, const QColor& colour) {
  QPixmap pm(48, 48);
  pm.setDevicePixelRatio(2);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(colour, 1.8);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  QPainterPath lid;
  lid.moveTo(3, 12);
  lid.quadTo(12, 3, 21, 12);
  lid.quadTo(12, 21, 3, 12);
  p.drawPath(lid);
  p.setBrush(colour);
  p.drawEllipse(QPointF(12, 12), 2.8, 2.8);
  if (struck) p.drawLine(QPointF(4, 20), QPointF(20, 4));
  return QIcon(pm);
}

}  // namespace

SignInScreen::SignInScreen(std::shared_ptr<SignInBloc> bloc, QWidget* parent)
    : QWidget(parent), bloc_(std::move(bloc)) {
  setObjectName(QStringLiteral("signIn"));
  setMaximumWidth(600);

  email_ = new CustomTextField(QStringLiteral("signIn.email"),
                               {.label = QStringLiteral("E-Mail"),
                                .kind = FieldKind::email,
                                .required = true,
                                .onSubmitted = [this] { submit(); }},
                               this);
  password_ = new CustomTextField(QStringLiteral("signIn.password"),
                                  {.label = QStringLiteral("Passwort"),
                                   .kind = FieldKind::password,
                                   .required = true,
                                   .obscureText = true,
                                   .onSubmitted = [this] { submit(); }},
                                  this);
  eye_ = new QToolButton;
  eye_->setObjectName(QStringLiteral("signIn.showPassword"));
  setKind(eye_, "flat");
  eye_->setFocusPolicy(Qt::NoFocus);
  eye_->setCursor(Qt::PointingHandCursor);
  connect(eye_, &QToolButton::clicked, this, [this] { toggleObscure(); });
  password_->setSuffix(eye_);

  submit_ = makeActionButton(
      QStringLiteral("signIn.submit"),
      {.text = QStringLiteral("Einloggen"), .saveIcon = false, .verticalPadding = 12},
      [this] { submit(); }, this);
  submit_->setAutoDefault(false);
  QFont big = submit_->font();
  big.setPixelSize(20);
  submit_->setFont(big);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addSpacing(40);
  column->addWidget(email_);
  column->addSpacing(20);
  column->addWidget(password_);
  column->addSpacing(40);
  column->addWidget(submit_);
  setTabOrder(email_->editor(), password_->editor());
  setTabOrder(password_->editor(), submit_);

  applyObscure();
  bloc_->bind(this, [this](const SignInState& state) { render(state); });
}

void SignInScreen::render(const SignInState& state) {
  const SignInState previous = shown_.value_or(SignInState{});
  shown_ = state;
  if (state.status == SignInStatus::success || state.status == SignInStatus::failure)
    pending_ = false;
  // An earlier "E-Mail oder Passwort nicht korrekt." is wrong once the sign-in worked.
  if (state.status == SignInStatus::success) MessageBar::dismissErrors(this);
  if (state.status == SignInStatus::failure && previous.status != SignInStatus::failure &&
      !(explainFailure && explainFailure()))
    MessageBar::show(this, QStringLiteral("Fehler"),
                     QString::fromStdString(state.message.value_or("")), MessageKind::error);
}

void SignInScreen::signInWith(const QString& email, const QString& password) {
  email_->setText(email);
  password_->setText(password);
  submit();
}

void SignInScreen::submit() {
  // One attempt at a time: a second one would find the first one's session.
  if (pending_) return;
  // Both fields show their mistakes at once.
  if (!validateFields({email_, password_})) return;
  pending_ = true;
  bloc_->add(SignInRequired{email_->text().toStdString(), password_->text().toStdString()});
}

void SignInScreen::toggleObscure() {
  obscure_ = !obscure_;
  applyObscure();
}

void SignInScreen::applyObscure() {
  password_->setObscureText(obscure_);
  eye_->setIcon(signInEyeIcon(!obscure_, currentTheme().muted));
  eye_->setToolTip(obscure_ ? QStringLiteral("Passwort anzeigen")
                            : QStringLiteral("Passwort verbergen"));
}

}  // namespace korvanto
