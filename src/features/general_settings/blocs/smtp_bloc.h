#pragma once
// The shop's own mail server: save, delete, and a test mail through the entered data.
//
// The stored password never leaves the container: the state holds the record without it
// (states may be shown or logged), and a form whose password is empty keeps the stored
// one only while host and user name are the stored ones.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "features/general_settings/blocs/settings_status.h"
#include "packages/store_repository/store_repo.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

using SMTPStatus = SettingsStatus;

struct SMTPState {
  SMTPStatus status = SMTPStatus::initial;
  std::optional<CustomSMTP> smtp;  // the stored server, its password blanked
  bool ssl = true;
  bool deleted = false;  // the stored server was removed: the page closes
  std::optional<std::string> message;
  bool messageOverride = false;

  bool operator==(const SMTPState&) const = default;
};

// Absent: delete the stored server.
struct EditSMTP {
  std::optional<CustomSMTP> smtp;
};
struct ChangeSSL {
  bool value = true;
};
struct TestSMTP {
  std::string senderName;
  std::string recipient;
  CustomSMTP smtp;
};
using SMTPEvent = std::variant<EditSMTP, ChangeSSL, TestSMTP>;

// Sends the test mail (sendTestEmail unless a test gives its own).
using SmtpTestSender = std::function<void(const std::string& senderName,
                                          const std::string& recipient, const CustomSMTP& smtp)>;

inline constexpr const char* kSmtpTestFailed =
    "Beim Senden der E-Mail ist ein Fehler aufgetreten. Überprüfen Sie die Daten.";

class SMTPBloc : public Bloc<SMTPEvent, SMTPState> {
 public:
  SMTPBloc(std::optional<CustomSMTP> smtp, std::shared_ptr<StoreRepository> store,
           SmtpTestSender sendTest = {}, BlocOptions options = {});
  ~SMTPBloc() override;

  // Whether an empty password field keeps the stored password for these host and user.
  static bool keepsStoredPassword(const std::optional<CustomSMTP>& stored,
                                  const std::string& host, const std::string& userName);

 protected:
  void onEvent(const SMTPEvent& event) override;

 private:
  // The record with the stored password filled in where the form left it empty.
  CustomSMTP completed(CustomSMTP smtp) const;
  void fail(const std::string& message, bool messageOverride);

  std::shared_ptr<StoreRepository> store_;
  SmtpTestSender sendTest_;
  std::optional<CustomSMTP> stored_;  // with its password; only on the worker
};

}  // namespace korvanto
