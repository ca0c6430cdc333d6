/*
 * Builds the sentence from a fixed head and an optional message in brackets; an override drops
 * both head and brackets.
 */
#include "core/utils/messages.h"

namespace korvanto {

std::string generateErrorMessage(const std::string& subject,
                                 const std::optional<std::string>& message,
                                 std::optional<bool> messageOverride, const std::string& prefix) {
  const bool override = messageOverride.value_or(false);
  std::string head =
      override ? "" : "beim Speichern " + prefix + " " + subject + " ist ein Fehler aufgetreten ";
  std::string tail;
  // Without a message the tail stays empty, and the head then ends in a blank.
  if (message) tail = override ? *message : "(" + *message + ")";
  return head + tail;
}

}  // namespace korvanto
