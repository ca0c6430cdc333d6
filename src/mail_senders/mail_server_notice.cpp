/*
 * Tells whether a mail server is set up, hands out the notice about a missing one and words mail
 * failures. One atomic flag, shared by the whole process, remembers that the notice was given.
 */
#include <atomic>

#include "mail_senders/mail_senders.h"
#include "platform/mail/smtp_client.h"

namespace korvanto {
namespace {

std::atomic<bool> noServerNoticeSaid{false};

}  // namespace

bool mailServerSetUp(const std::optional<CustomSMTP>& smtp) {
  // Settings that are present decide alone: an empty host gives false without asking for the
  // built-in sender.
  if (smtp) return !smtp->host.empty();
  return mail::builtInSenderSetUp();
}

std::optional<std::string> noMailServerNoticeOnce() {
  // exchange sets the flag and returns its old value in one step, so of several threads calling at
  // once only one gets the text.
  if (noServerNoticeSaid.exchange(true)) return std::nullopt;
  return std::string(kNoMailServerNotice);
}

void resetNoMailServerNotice() {
  noServerNoticeSaid = false;
}

std::string mailFailureText(const std::string& what, std::string cause) {
  const std::string lead = "E-Mail konnte nicht gesendet werden: ";
  if (cause.starts_with(lead)) cause.erase(0, lead.size());
  return what + " konnte nicht per E-Mail versendet werden: " + cause;
}

}  // namespace korvanto
