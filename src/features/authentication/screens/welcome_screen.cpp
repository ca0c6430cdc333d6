#include "features/authentication/screens/welcome_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "components/message_bar.h"
#include "components/theme.h"
#include "features/authentication/blocs/authentication/authentication_bloc.h"
#include "features/authentication/blocs/sign_in/first_shop_bloc.h"
#include "features/authentication/blocs/sign_in/sign_in_bloc.h"
#include "features/authentication/screens/first_shop_dialog.h"
#include "features/authentication/screens/sign_in_screen.h"
#include "platform/backend/embedded/embedded_backend.h"

namespace korvanto {

WelcomeScreen::WelcomeScreen(std::shared_ptr<AuthenticationBloc> authentication,
                             WelcomeOptions options, QWidget* parent)
    : QWidget(parent),
      signInBloc_(std::make_shared<SignInBloc>(authentication, authentication->userRepository())),
      firstShop_(std::make_shared<FirstShopBloc>(std::move(options.localServer))) {
  setObjectName(QStringLiteral("welcome"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("QWidget#welcome { background: %1; }")
                    .arg(currentTheme().surface.name(QColor::HexArgb)));

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("welcome.scroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("welcome.body"));
  body->setStyleSheet(QStringLiteral("QWidget#welcome\\.body { background: transparent; }"));
  scroll->setWidget(body);

  auto* title = new QLabel(QStringLiteral("Willkommen"), body);
  title->setObjectName(QStringLiteral("welcome.title"));
  QFont big = title->font();
  big.setPixelSize(40);
  big.setBold(true);
  title->setFont(big);
  auto* subtitle = new QLabel(QStringLiteral("bei Korvanto"), body);
  subtitle->setObjectName(QStringLiteral("welcome.subtitle"));
  QFont medium = subtitle->font();
  medium.setPixelSize(20);
  subtitle->setFont(medium);

  // Why the sign-in is asked for again, when the session ended elsewhere.
  auto* notice = new QLabel(body);
  notice->setObjectName(QStringLiteral("welcome.notice"));
  setKind(notice, "notice");
  notice->setTextFormat(Qt::PlainText);
  notice->setWordWrap(true);
  notice->setMaximumWidth(600);
  const AuthenticationState now = authentication->state();
  if (now.status == AuthenticationStatus::unauthenticated && now.message)
    notice->setText(QString::fromStdString(*now.message));
  notice->setVisible(!notice->text().isEmpty());

  signIn_ = new SignInScreen(signInBloc_, body);

  firstShopButton_ = new QPushButton(QStringLiteral("Neuen Shop auf diesem Computer einrichten"));
  firstShopButton_->setObjectName(QStringLiteral("welcome.firstShop"));
  firstShopButton_->setFlat(true);
  firstShopButton_->setCursor(Qt::PointingHandCursor);
  firstShopButton_->setStyleSheet(
      QStringLiteral("QPushButton { border: none; background: transparent; color: %1; "
                     "font-weight: 600; padding: 6px; } QPushButton:hover { "
                     "text-decoration: underline; }")
          .arg(currentTheme().accent.name()));
  firstShopButton_->hide();
  connect(firstShopButton_, &QPushButton::clicked, this, [this] { openFirstShopDialog(); });

  // Centred, at most 600 wide, with 20 of room at the sides.
  auto* column = new QVBoxLayout;
  column->setSpacing(0);
  column->addWidget(title, 0, Qt::AlignHCenter);
  column->addSpacing(10);
  column->addWidget(subtitle, 0, Qt::AlignHCenter);
  if (!notice->text().isEmpty()) {
    column->addSpacing(24);
    column->addWidget(notice);
  }
  column->addWidget(signIn_);
  column->addSpacing(24);
  column->addWidget(firstShopButton_, 0, Qt::AlignHCenter);
  auto* centred = new QHBoxLayout;
  centred->addStretch(1);
  centred->addLayout(column, 100);
  centred->addStretch(1);
  auto* bodyColumn = new QVBoxLayout(body);
  bodyColumn->setContentsMargins(20, 20, 20, 20);
  bodyColumn->addStretch(1);
  bodyColumn->addLayout(centred);
  bodyColumn->addStretch(2);
  signIn_->setMaximumWidth(600);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);

  firstShop_->bind(this, [this](const FirstShopState& state) {
    firstShopButton_->setVisible(state.status == FirstShopStatus::offered ||
                                 state.status == FirstShopStatus::creating ||
                                 state.status == FirstShopStatus::failure);
  });
  // Without a shop on this computer no address and password can work: say so and offer
  // the set-up instead of "nicht korrekt".
  signIn_->explainFailure = [this] {
    if (firstShop_->state().status != FirstShopStatus::offered) return false;
    QPointer<WelcomeScreen> self(this);
    MessageBar::show(this, QStringLiteral("Kein Shop eingerichtet"),
                     QStringLiteral("Auf diesem Computer ist noch kein Shop eingerichtet. "
                                    "Richten Sie zuerst einen neuen Shop ein."),
                     MessageKind::error, {QStringLiteral("Shop einrichten"), [self] {
                                            if (self) self->openFirstShopDialog();
                                          }});
    return true;
  };
  firstShop_->add(CheckLocalShop{});
}

WelcomeScreen::~WelcomeScreen() {
  signInBloc_->close();
  firstShop_->close();
}

void WelcomeScreen::openFirstShopDialog() {
  QPointer<WelcomeScreen> self(this);
  showFirstShopDialog(this, firstShop_, [self](const QString& email, const QString& password) {
    if (self) self->signIn_->signInWith(email, password);
  });
}

}  // namespace korvanto
