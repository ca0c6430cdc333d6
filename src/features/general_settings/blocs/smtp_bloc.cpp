#include "features/general_settings/blocs/smtp_bloc.h"

#include "core/logger.h"
#include "mail_senders/mail_senders.h"

namespace korvanto {
namespace {

std::optional<CustomSMTP> withoutPassword(std::optional<CustomSMTP> smtp) {
  if (smtp) smtp->password.clear();
  return smtp;
}

}  // namespace

SMTPBloc::SMTPBloc(std::optional<CustomSMTP> smtp, std::shared_ptr<StoreRepository> store,
                   SmtpTestSender sendTest, BlocOptions options)
    : Bloc(SMTPState{.smtp = withoutPassword(smtp), .ssl = smtp ? smtp->ssl : true}, options),
      store_(std::move(store)),
      sendTest_(sendTest ? std::move(sendTest) : SmtpTestSender(sendTestEmail)),
      stored_(std::move(smtp)) {}

SMTPBloc::~SMTPBloc() {
  close();
}

bool SMTPBloc::keepsStoredPassword(const std::optional<CustomSMTP>& stored,
                                   const std::string& host, const std::string& userName) {
  return stored && stored->host == host && stored->userName == userName;
}

CustomSMTP SMTPBloc::completed(CustomSMTP smtp) const {
  if (smtp.password.empty() && keepsStoredPassword(stored_, smtp.host, smtp.userName))
    smtp.password = stored_->password;
  if (smtp.password.empty())
    throw std::runtime_error("Für einen anderen Server oder Benutzer wird das Passwort benötigt");
  return smtp;
}

void SMTPBloc::fail(const std::string& message, bool messageOverride) {
  auto next = state();
  next.status = SMTPStatus::error;
  next.message = message;
  next.messageOverride = messageOverride;
  emit(next);
}

void SMTPBloc::onEvent(const SMTPEvent& event) {
  std::visit(overloaded{[this](const ChangeSSL& e) {
                          auto next = state();
                          next.status = SMTPStatus::loaded;
                          next.ssl = e.value;
                          emit(next);
                        },
                        [this](const EditSMTP& e) {
                          auto next = state();
                          next.status = SMTPStatus::loading;
                          next.messageOverride = false;
                          emit(next);
                          try {
                            std::optional<CustomSMTP> record;
                            if (e.smtp) record = completed(*e.smtp);
                            store_->updateSMTPData(record);
                            stored_ = record;
                            next.status = SMTPStatus::saved;
                            next.deleted = !record;
                            next.smtp = withoutPassword(record);
                            emit(next);
                          } catch (const std::exception& ex) {
                            logger().e(ex.what());
                            fail(ex.what(), false);
                          }
                        },
                        [this](const TestSMTP& e) {
                          auto next = state();
                          next.status = SMTPStatus::loading;
                          next.messageOverride = false;
                          emit(next);
                          try {
                            sendTest_(e.senderName, e.recipient, completed(e.smtp));
                            next.status = SMTPStatus::success;
                            emit(next);
                          } catch (const std::exception& ex) {
                            // The mail client's text names host and user, never the password.
                            logger().e(ex.what());
                            fail(kSmtpTestFailed, true);
                          }
                        }},
             event);
}

}  // namespace korvanto
