/*
 * Each method turns one account or membership task into requests on the "/users" and "/teams"
 * paths, sent through the admin_ reference, which must outlive this object. Methods that need
 * several requests send them one after another without a transaction, so when a later one throws,
 * the earlier changes stay. Where a search result supplies an id, the entry is compared again here
 * before the id is used.
 */
#include "functions/user_management_remote.h"

#include "platform/backend/remote/remote_admin.h"

namespace korvanto {

using backend::RemoteAdmin;

std::optional<std::string> RemoteAccountServer::findUserByEmail(const std::string& email) {
  const Json found =
      admin_.get("/users", {{"queries[0]", backend::Query::equal("email", Json::array({email}))}});
  // The address must match exactly, upper and lower case included. A reply without "users" gives
  // an empty array and so nullopt.
  for (const auto& u : found.value("users", Json::array()))
    if (u.is_object() && u.value("email", std::string()) == email && u.contains("$id"))
      return u["$id"].get<std::string>();
  return std::nullopt;
}

std::string RemoteAccountServer::createUser(const std::string& email, const std::string& password,
                                            const std::string& name) {
  const Json user = admin_.post(
      "/users",
      Json{{"userId", "unique()"}, {"email", email}, {"password", password}, {"name", name}});
  // Throws here rather than handing on an empty id, with which the new account could not be
  // addressed. A reply that is no object fails the same test.
  if (!user.contains("$id") || !user["$id"].is_string())
    throw backend::BackendException(0, "general_server_error",
                                    "Der Server hat das Konto ohne Kennung angelegt.");
  return user["$id"].get<std::string>();
}

void RemoteAccountServer::updateUser(const std::string& userId, const std::string& email,
                                     const std::string& name) {
  const std::string path = "/users" + RemoteAdmin::segment(userId);
  // If this request throws, the name is left as it was; if the next one throws, the new address
  // already stands.
  admin_.patch(path + "/email", Json{{"email", email}});
  admin_.patch(path + "/name", Json{{"name", name}});
}

Json RemoteAccountServer::userPrefs(const std::string& userId) {
  Json prefs = admin_.get("/users" + RemoteAdmin::segment(userId) + "/prefs");
  // Callers can rely on getting an object, even when the reply is null or a list.
  return prefs.is_object() ? prefs : Json::object();
}

void RemoteAccountServer::updateUserPrefs(const std::string& userId, const Json& prefs) {
  admin_.patch("/users" + RemoteAdmin::segment(userId) + "/prefs", Json{{"prefs", prefs}});
}

void RemoteAccountServer::updatePassword(const std::string& userId, const std::string& password) {
  const std::string path = "/users" + RemoteAdmin::segment(userId);
  // The password goes first: if this throws, the sessions are not touched.
  admin_.patch(path + "/password", Json{{"password", password}});
  // As the embedded backend does: a changed password signs out everywhere.
  admin_.remove(path + "/sessions");
}

void RemoteAccountServer::deleteUser(const std::string& userId) {
  admin_.remove("/users" + RemoteAdmin::segment(userId));
}

void RemoteAccountServer::setMembership(const std::string& teamId, const std::string& userId,
                                        const std::vector<std::string>& roles) {
  const std::string path = "/teams" + RemoteAdmin::segment(teamId) + "/memberships";
  // Searching first keeps a repeated call from adding the same user twice: an existing membership
  // gets the new roles, and only a user without one is posted.
  const Json found =
      admin_.get(path, {{"queries[0]", backend::Query::equal("userId", Json::array({userId}))}});
  for (const auto& m : found.value("memberships", Json::array()))
    if (m.is_object() && m.value("userId", std::string()) == userId && m.contains("$id")) {
      // The path takes the membership's own "$id", not the user's.
      admin_.patch(path + RemoteAdmin::segment(m["$id"].get<std::string>()),
                   Json{{"roles", roles}});
      return;
    }
  admin_.post(path, Json{{"userId", userId}, {"roles", roles}});
}

}  // namespace korvanto
