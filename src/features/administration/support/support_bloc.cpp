#include "features/administration/support/support_bloc.h"

#include "core/logger.h"

namespace korvanto {

SupportState SupportState::copyWith(SupportStatus newStatus,
                                    std::optional<SupportCategory> newCategory,
                                    std::optional<std::string> newMessage) const {
  SupportState next = *this;
  next.status = newStatus;
  next.initialEmail.clear();
  if (newCategory) next.category = *newCategory;
  if (newMessage) next.message = std::move(newMessage);
  return next;
}

SupportBloc::SupportBloc(std::string userEmail, SupportMailer send, BlocOptions options)
    : Bloc(SupportState{.initialEmail = std::move(userEmail)}, options),
      send_(send ? std::move(send) : SupportMailer(sendSupportEmail)) {}

SupportBloc::~SupportBloc() {
  close();
}

void SupportBloc::onEvent(const SupportEvent& event) {
  std::visit(overloaded{[this](const SupportInitialized&) {
                          emit(state().copyWith(SupportStatus::loaded));
                        },
                        [this](const ChangeSupportCategory& e) {
                          emit(state().copyWith(SupportStatus::loaded, e.category));
                        },
                        [this](const SendSupportRequest& e) {
                          emit(state().copyWith(SupportStatus::loading));
                          try {
                            send_(state().category, e.title, e.email, e.description);
                            emit(state().copyWith(SupportStatus::send));
                          } catch (const std::exception& ex) {
                            logger().e("Error sending support Mail ", ex);
                            emit(state().copyWith(SupportStatus::error, std::nullopt, ex.what()));
                          }
                        }},
             event);
}

}  // namespace korvanto
