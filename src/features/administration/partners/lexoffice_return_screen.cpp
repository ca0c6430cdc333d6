/*
 * Shows how one sign-in return goes and starts it as well. The constructor builds the labels,
 * binds render to the bloc and then adds the event with the code and state. The outcome comes back
 * as a state, and render turns it into the text and its colour.
 */
#include "features/administration/partners/lexoffice_return_screen.h"

#include <QLabel>
#include <QVBoxLayout>

#include "components/theme.h"
#include "features/administration/partners/partner_screen.h"

namespace korvanto {

LexofficeReturnScreen::LexofficeReturnScreen(std::shared_ptr<LexofficeReturnBloc> bloc,
                                             const std::string& code, const std::string& state,
                                             QWidget* parent)
    : QWidget(parent), bloc_(std::move(bloc)) {
  setObjectName(QStringLiteral("lexofficeReturn"));
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(24);
  column->addStretch(1);
  auto* logo = new QLabel(this);
  logo->setObjectName(QStringLiteral("lexofficeReturn.logo"));
  logo->setPixmap(partnerLogo(QStringLiteral("Lexware Office")));
  logo->setAlignment(Qt::AlignCenter);
  column->addWidget(logo);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("lexofficeReturn.text"));
  setKind(text_, "heading");
  text_->setAlignment(Qt::AlignCenter);
  text_->setWordWrap(true);
  column->addWidget(text_);
  column->addStretch(1);
  // text_ must exist by now because render writes to it. Binding comes before the event, so the
  // state it leads to finds a listener.
  bloc_->bind(this, [this](const LexofficeReturnState& s) { render(s); });
  bloc_->add(ExchangeLexofficeCode{code, state});
}

LexofficeReturnScreen::~LexofficeReturnScreen() {
  // Closes the bloc even if others still hold the shared pointer, so one bloc serves one page.
  bloc_->close();
}

void LexofficeReturnScreen::render(const LexofficeReturnState& state) {
  text_->setText(QString::fromUtf8(lexofficeReturnText(state.status)));
  const Theme& theme = currentTheme();
  // Stays empty while loading, which clears the style sheet and leaves the label with its heading
  // look.
  QString colour;
  if (state.status == LexofficeReturnStatus::success) colour = theme.success.name();
  if (state.status == LexofficeReturnStatus::failure) colour = theme.error.name();
  text_->setStyleSheet(colour.isEmpty() ? QString()
                                        : QStringLiteral("color: %1; font-weight: bold;").arg(colour));
}

}  // namespace korvanto
