/*
 * Signs the user in and out through the backend account and puts together the signed-in user from
 * several sources. The account record gives the id and the name, the first team's memberships give
 * the admin flag, and the branch repository gives the branch. Signing in and out also keeps the
 * "korvanto_login" preference in step with the session.
 */
#include "packages/user_repository/appwrite_user_repository.h"

#include <stdexcept>

#include "core/logger.h"
#include "core/preferences.h"
#include "packages/branch_repository/appwrite_branch_repository.h"

namespace korvanto {

namespace Query = backend::Query;

void AppwriteUserRepository::signIn(const std::string& email, const std::string& password) {
  try {
    account_.createEmailPasswordSession(email, password);
    // Reached only once the session exists, so a failed sign-in leaves the preference as it was.
    prefs::setBool("korvanto_login", true);
  } catch (const backend::BackendException& e) {
    logger().e(e.what());
    // Must stand before the plain 401 test, since both cases carry code 401 and an open session
    // would otherwise be reported as wrong credentials.
    if (e.code() == 401 && e.type().find("user_session_already_exists") != std::string::npos)
      throw std::runtime_error(signin_text::alreadySignedIn);
    if (e.code() == 401) throw std::runtime_error(signin_text::wrongCredentials);
    if (e.code() == 429) throw std::runtime_error(signin_text::tooManyAttempts);
    // A server fault or no connection must not look like a finished sign-in.
    throw std::runtime_error(signin_text::failed + e.message());
  } catch (const std::exception& e) {
    logger().e(e.what());
    throw;
  }
}

void AppwriteUserRepository::logOut() {
  try {
    // Ends this session only. If that throws, the preference stays true.
    account_.deleteSession("current");
    prefs::setBool("korvanto_login", false);
  } catch (const std::exception& e) {
    logger().e(e.what());
    throw;
  }
}

Json AppwriteUserRepository::getCurrentUser() {
  return account_.get();
}

std::string AppwriteUserRepository::getUserTeamID() {
  Json teams = teams_.list();
  const Json& list = teams.at("teams");
  if (!list.is_array() || list.empty())
    throw std::runtime_error("Das Konto gehört zu keinem Team.");
  // With several teams, the first one in the backend's answer counts as the user's team.
  return list.at(0).at("$id").get<std::string>();
}

MyUser AppwriteUserRepository::getCurrentMyUser() {
  try {
    MyUser me = MyUser::fromEntity(MyUserEntity::fromJson(account_.get()));
    Json memberships = teams_.listMemberships(getUserTeamID(), {Query::limit(100)});
    // Points into memberships, which must stay alive and unchanged while mine is used.
    const Json* mine = nullptr;
    for (const auto& m : memberships.at("memberships"))
      if (m.value("userId", std::string()) == me.id) {
        mine = &m;
        break;
      }
    if (!mine) throw std::runtime_error("Keine Mitgliedschaft des Kontos im Team gefunden.");
    bool admin = false;
    for (const auto& role : mine->value("roles", Json::array()))
      if (role == "admin") admin = true;
    // Uses this object's own handles. An exception here also ends in the empty user, not in a user
    // without a branch.
    std::optional<Branch> branch =
        AppwriteBranchRepository(databases_, realtime_, storage_).getBranchByUserId(me.id);
    return me.copyWith({.admin = admin, .branch = branch});
  } catch (const std::exception& e) {
    logger().e("Fehler beim Laden des Benutzers ", e);
    return MyUser::empty();
  }
}

frame::StreamSubscription AppwriteUserRepository::user(std::function<void(bool)> listener) {
  return frame::StreamSubscription(realtime_.subscribe(
      {"account"}, [listener = std::move(listener)](const backend::RealtimeMessage& m) {
        auto it = m.payload.is_object() ? m.payload.find("secret") : m.payload.end();
        // A payload that is not an object counts as having no secret, and testing that first keeps
        // the iterator from being read. {"secret": ""} passes true to the listener, {"secret":
        // "abc"} passes false.
        bool noSecret = !m.payload.is_object() || it == m.payload.end() || it->is_null() ||
                        (it->is_string() && it->get<std::string>().empty());
        listener(noSecret);
      }));
}

}  // namespace korvanto
