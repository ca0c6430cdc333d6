#pragma once
// The user management's accounts and memberships on a shop server: its users and teams
// administration under the functions' API key.
#include <memory>

#include "functions/user_management.h"

namespace korvanto::backend {
class RemoteAdmin;
}

namespace korvanto {

class RemoteAccountServer : public AccountServer {
 public:
  // client: the server's rights (API key); admin: the same server's administration.
  RemoteAccountServer(std::shared_ptr<backend::BackendClient> client, backend::RemoteAdmin& admin)
      : client_(std::move(client)), admin_(admin) {}

  backend::BackendClient& client() override { return *client_; }
  std::optional<std::string> findUserByEmail(const std::string& email) override;
  std::string createUser(const std::string& email, const std::string& password,
                         const std::string& name) override;
  void updateUser(const std::string& userId, const std::string& email,
                  const std::string& name) override;
  Json userPrefs(const std::string& userId) override;
  void updateUserPrefs(const std::string& userId, const Json& prefs) override;
  void updatePassword(const std::string& userId, const std::string& password) override;
  void deleteUser(const std::string& userId) override;
  void setMembership(const std::string& teamId, const std::string& userId,
                     const std::vector<std::string>& roles) override;

 private:
  std::shared_ptr<backend::BackendClient> client_;
  backend::RemoteAdmin& admin_;
};

}  // namespace korvanto
