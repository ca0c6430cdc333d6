#pragma once
// A support request: the kind of request and the sending of the mail.
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "mail_senders/mail_senders.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

enum class SupportStatus { initial, loading, loaded, send, saved, error };

struct SupportState {
  SupportStatus status = SupportStatus::initial;
  SupportCategory category = SupportCategory::generalRequest;
  std::string initialEmail;  // the signed-in user's address, for the first render only
  std::optional<std::string> message;
  // This computer can send to the support; without, the request is saved as a file.
  bool canSend = true;
  std::optional<std::string> savedFile;  // the request saved last
  std::optional<std::string> supportAddress;  // the support's mailbox, when known

  bool operator==(const SupportState&) const = default;
  // Every copy forgets the initial address: it fills the field once.
  SupportState copyWith(SupportStatus newStatus, std::optional<SupportCategory> newCategory = {},
                        std::optional<std::string> newMessage = {}) const;
};

struct SupportInitialized {
  bool operator==(const SupportInitialized&) const = default;
};
struct ChangeSupportCategory {
  SupportCategory category = SupportCategory::generalRequest;
  bool operator==(const ChangeSupportCategory&) const = default;
};
struct SendSupportRequest {
  std::string title;
  std::string email;
  std::string description;
  bool operator==(const SendSupportRequest&) const = default;
};
// The request with the log as a file in the Downloads folder.
struct SaveSupportRequest {
  std::string title;
  std::string email;
  std::string description;
  bool operator==(const SaveSupportRequest&) const = default;
};
using SupportEvent = std::variant<SupportInitialized, ChangeSupportCategory, SendSupportRequest,
                                  SaveSupportRequest>;

// Sends the request; throws when it was not handed to the mail server.
using SupportMailer = std::function<void(SupportCategory, const std::string& title,
                                         const std::string& email, const std::string& description)>;

// Saves the request and returns the file's path; throws when it could not be written.
using SupportSaver = std::function<std::string(SupportCategory, const std::string& title,
                                               const std::string& email,
                                               const std::string& description)>;

class SupportBloc : public Bloc<SupportEvent, SupportState> {
 public:
  // send empty: sendSupportEmail, and canSend supportSenderReady (else: true when not
  // given); save empty: saveSupportRequest; address empty: supportAddress.
  SupportBloc(std::string userEmail, SupportMailer send = {}, BlocOptions options = {},
              SupportSaver save = {}, std::function<bool()> canSend = {},
              std::function<std::optional<std::string>()> address = {});
  ~SupportBloc() override;

 protected:
  void onEvent(const SupportEvent& event) override;

 private:
  SupportMailer send_;
  SupportSaver save_;
  std::function<bool()> canSend_;
  std::function<std::optional<std::string>()> address_;
};

}  // namespace korvanto
