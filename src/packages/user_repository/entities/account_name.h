#pragma once
#include <string>

#include "core/json.h"

namespace korvanto {

// A person's name as an account keeps it: the account's name "first last", which every
// program reads, and beside it in the account's preferences the two parts as typed, so
// that "Mehmet Ali" "Yılmaz-Schneider" never has to be guessed back from the blanks.
struct AccountName {
  std::string first;
  std::string last;

  bool operator==(const AccountName&) const = default;

  // The account's name: both parts, or the first alone.
  std::string full() const;
  // The parts in the preferences while they still make up the name; for an account without
  // them (made earlier, or renamed by another program) the name split: the surname begins at its
  // first particle in lower case
  // ("von der Heide"), otherwise it is the last word.
  static AccountName of(const std::string& name, const Json& prefs);
  // The preferences with these parts, everything else in them kept.
  Json into(Json prefs) const;
};

}  // namespace korvanto
