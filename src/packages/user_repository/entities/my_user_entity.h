#pragma once
#include <optional>
#include <string>

#include "core/json.h"

namespace korvanto {

// The signed-in account as the account service reports it.
struct MyUserEntity {
  std::string id;
  std::string email;
  std::string firstName;  // as typed (AccountName)
  std::string lastName;
  std::optional<std::string> profilePicture;
  bool admin = false;  // set from the team membership, never from the account

  bool operator==(const MyUserEntity&) const = default;

  static MyUserEntity fromJson(const Json& account);
  Json toJson() const;
  std::string toString() const;
};

}  // namespace korvanto
