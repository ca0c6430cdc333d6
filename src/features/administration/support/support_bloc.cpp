/*
 * Turns the support page's events into states: it stores the chosen category, sends the request or
 * writes it to a file, and reports how that went. Sending and saving both emit loading first and
 * then an outcome, a std::exception becoming an error state that carries its text. The category is
 * read from the state while title, address and description travel with the event, so a category
 * change must be handled before the request it belongs to.
 */
#include "features/administration/support/support_bloc.h"

#include "core/logger.h"
#include "mail_senders/support_request.h"

namespace korvanto {

// An argument left out keeps the old value, so the message of an earlier error stays in later
// states until a new one replaces it. canSend, savedFile and supportAddress carry over too.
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

// send is copied, not moved, because canSend_ still tests it afterwards: send_ is declared, and so
// initialised, first. A given mailer without canSend counts as ready.
SupportBloc::SupportBloc(std::string userEmail, SupportMailer send, BlocOptions options,
                         SupportSaver save, std::function<bool()> canSend,
                         std::function<std::optional<std::string>()> address)
    : Bloc(SupportState{.initialEmail = std::move(userEmail)}, options),
      send_(send ? send : SupportMailer(sendSupportEmail)),
      save_(save ? std::move(save) : SupportSaver(saveSupportRequest)),
      canSend_(canSend ? std::move(canSend)
               : send  ? std::function<bool()>([] { return true; })
                       : std::function<bool()>(supportSenderReady)),
      address_(address ? std::move(address)
                       : std::function<std::optional<std::string>()>(supportAddress)) {}

// Closes while the function members still exist; they are destroyed before the base class
// destructor runs.
SupportBloc::~SupportBloc() {
  close();
}

void SupportBloc::onEvent(const SupportEvent& event) {
  std::visit(overloaded{[this](const SupportInitialized&) {
                          SupportState next = state().copyWith(SupportStatus::loaded);
                          next.canSend = canSend_();
                          next.supportAddress = address_();
                          emit(std::move(next));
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
                            // nullopt keeps the chosen category for another try.
                            emit(state().copyWith(SupportStatus::error, std::nullopt, ex.what()));
                          }
                        },
                        [this](const SaveSupportRequest& e) {
                          emit(state().copyWith(SupportStatus::loading));
                          try {
                            // If save_ throws, next is dropped and savedFile keeps the earlier
                            // path.
                            SupportState next = state().copyWith(SupportStatus::saved);
                            next.savedFile =
                                save_(state().category, e.title, e.email, e.description);
                            emit(std::move(next));
                          } catch (const std::exception& ex) {
                            logger().e("Supportanfrage nicht gespeichert ", ex);
                            emit(state().copyWith(SupportStatus::error, std::nullopt, ex.what()));
                          }
                        }},
             event);
}

}  // namespace korvanto
