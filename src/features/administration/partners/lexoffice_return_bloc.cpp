/*
 * Turns one sign-in return into a final state: the first event runs the exchange at most once, its
 * result picks success or failure, and lexofficeReturnText puts that status into words for the
 * page.
 */
#include "features/administration/partners/lexoffice_return_bloc.h"

#include "core/logger.h"

namespace korvanto {

LexofficeReturnBloc::LexofficeReturnBloc(LexofficeCodeExchange exchange, BlocOptions options)
    : Bloc(LexofficeReturnState{}, options), exchange_(std::move(exchange)) {}

LexofficeReturnBloc::~LexofficeReturnBloc() {
  close();
}

void LexofficeReturnBloc::onEvent(const LexofficeReturnEvent& event) {
  const auto& e = std::get<ExchangeLexofficeCode>(event);
  if (done_) return;
  // Set before the exchange runs, so a failed attempt uses up the return too and another try needs
  // a new bloc.
  done_ = true;
  bool stored = false;
  // Without an exchange function, or with an empty code or state, no call is made and the state
  // becomes failure.
  if (exchange_ && !e.code.empty() && !e.state.empty()) {
    try {
      stored = exchange_(e.code, e.state);
    } catch (const std::exception& ex) {
      logger().t(std::string("Anmeldung bei Lexware Office fehlgeschlagen: ") + ex.what());
    }
  }
  emit({stored ? LexofficeReturnStatus::success : LexofficeReturnStatus::failure});
}

const char* lexofficeReturnText(LexofficeReturnStatus status) {
  switch (status) {
    case LexofficeReturnStatus::loading: return "Anmeldung wird durchgeführt";
    case LexofficeReturnStatus::success:
      return "Anmeldung erfolgreich.\nSie können dieses Fenster schließen.";
    case LexofficeReturnStatus::failure:
      return "Anmeldung fehlgeschlagen.\nVersuchen Sie es erneut oder kontaktieren Sie den "
             "Korvanto Support.";
  }
  return "";
}

}  // namespace korvanto
