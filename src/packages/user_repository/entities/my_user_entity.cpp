/*
 * Reads the account record into an entity and writes the entity out as JSON or as text. The name
 * parts come from AccountName, which uses the preferences when they still fit the account name.
 */
#include "packages/user_repository/entities/my_user_entity.h"

#include "packages/user_repository/entities/account_name.h"

namespace korvanto {

MyUserEntity MyUserEntity::fromJson(const Json& account) {
  MyUserEntity u;
  u.id = json::reqString(account, "$id");
  u.email = json::reqString(account, "email");
  const auto prefs = account.find("prefs");
  // Without preferences a null JSON is passed, which makes AccountName split the name.
  const AccountName name =
      AccountName::of(json::reqString(account, "name"), prefs == account.end() ? Json() : *prefs);
  u.firstName = name.first;
  u.lastName = name.last;
  // Missing or null preferences leave the picture at none, while preferences without a picture
  // give the text "null"; code that looks for a picture has to expect both.
  if (prefs != account.end() && !prefs->is_null()) {
    // The text form of the entry; the account service's own form has none: "null".
    const Json* pic = nullptr;
    if (prefs->is_object()) {
      auto it = prefs->find("profilePicture");
      if (it != prefs->end()) pic = &*it;
    }
    if (!pic || pic->is_null())
      u.profilePicture = "null";
    else
      u.profilePicture = pic->is_string() ? pic->get<std::string>() : pic->dump();
  }
  u.admin = json::boolOr(account, "admin", false);
  return u;
}

// Writes the name as two parts and no "name" key, which fromJson requires, so this output cannot
// be read back with it.
Json MyUserEntity::toJson() const {
  Json j = Json::object();
  j["id"] = id;
  j["email"] = email;
  j["firstName"] = firstName;
  j["lastName"] = lastName;
  j["profilePicture"] = profilePicture ? Json(*profilePicture) : Json(nullptr);
  j["admin"] = admin;
  return j;
}

std::string MyUserEntity::toString() const {
  return "UserEntity: {\n      id: " + id + ",\n      email: " + email +
         ",\n      name: " + firstName + " " + lastName +
         "\n      profilePicture: " + profilePicture.value_or("null") +
         "\n      admin: " + (admin ? "true" : "false") + "\n    }";
}

}  // namespace korvanto
