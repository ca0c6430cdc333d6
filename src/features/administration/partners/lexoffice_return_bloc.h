#pragma once
// The accounting service's sign-in return: the code and state the service sent the
// browser back with go to the token function once; the page says how it went.
#include <functional>
#include <string>
#include <variant>

#include "platform/bloc/bloc.h"

namespace korvanto {

enum class LexofficeReturnStatus { loading, success, failure };

struct LexofficeReturnState {
  LexofficeReturnStatus status = LexofficeReturnStatus::loading;
  bool operator==(const LexofficeReturnState&) const = default;
};

struct ExchangeLexofficeCode {
  std::string code;
  std::string state;
  bool operator==(const ExchangeLexofficeCode&) const = default;
};
using LexofficeReturnEvent = std::variant<ExchangeLexofficeCode>;

// True when the token function stored the connection. Never logs code or state.
using LexofficeCodeExchange = std::function<bool(const std::string& code, const std::string& state)>;

class LexofficeReturnBloc : public Bloc<LexofficeReturnEvent, LexofficeReturnState> {
 public:
  explicit LexofficeReturnBloc(LexofficeCodeExchange exchange, BlocOptions options = {});
  ~LexofficeReturnBloc() override;

 protected:
  void onEvent(const LexofficeReturnEvent& event) override;

 private:
  LexofficeCodeExchange exchange_;
  bool done_ = false;  // the return is handled once; a second event changes nothing
};

// The page's text for a status (also the loopback receiver's answer).
const char* lexofficeReturnText(LexofficeReturnStatus status);

}  // namespace korvanto
