#pragma once
// The signed-in user (names, e-mail, picture, branch, admin flag), read by the header,
// the editors and the settings. Lives above the home screen and closes with it. With a
// branch repository the user's branch follows the branch records while the container
// lives: a branch deleted, renamed or given the user (here or by another client) reaches
// the state through the branches' realtime channel.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

#include "packages/branch_repository/branch_repo.h"
#include "packages/branch_repository/models/branch.h"
#include "packages/user_repository/models/my_user.h"
#include "packages/user_repository/user_repo.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

enum class MyUserStatus { loading, success, failure };

// The answer to OpenOwnProfile: what the own-profile editor opens with. `request`
// grows with every answer, so a screen opens the editor once per change of it.
struct OwnProfile {
  std::uint64_t request = 0;
  std::optional<Branch> branch;  // the branch listing the user, searched among all branches
  Worker worker;                 // the user as a worker record (MyUser::toWorker)

  bool operator==(const OwnProfile&) const = default;
};

// OpenOwnProfile could not look up the user's branch; `request` grows with every one.
struct OwnProfileFailure {
  std::uint64_t request = 0;
  std::string message;
  bool operator==(const OwnProfileFailure&) const = default;
};

struct MyUserState {
  MyUserStatus status = MyUserStatus::loading;
  std::optional<MyUser> user;
  std::optional<OwnProfile> ownProfile;
  std::optional<OwnProfileFailure> ownProfileFailure;

  bool operator==(const MyUserState&) const = default;
};

struct GetMyUser {};
// Looks up the user's branch afresh; a failure is answered with ownProfileFailure.
struct OpenOwnProfile {};
// Sent by the container's own watch of the branches: the user's branch is read again.
struct BranchesChanged {};
using MyUserEvent = std::variant<GetMyUser, OpenOwnProfile, BranchesChanged>;

class MyUserBloc : public Bloc<MyUserEvent, MyUserState> {
 public:
  // Without a branch repository OpenOwnProfile answers with the branch of the loaded user.
  explicit MyUserBloc(std::shared_ptr<UserRepository> users,
                      std::shared_ptr<BranchRepository> branches = nullptr,
                      BlocOptions options = {});
  ~MyUserBloc() override;

  const std::shared_ptr<UserRepository>& userRepository() const { return users_; }

 protected:
  void onEvent(const MyUserEvent& event) override;

 private:
  void getMyUser();
  void openOwnProfile();
  void watchBranches();
  void branchesChanged();

  std::shared_ptr<UserRepository> users_;
  std::shared_ptr<BranchRepository> branches_;
  std::uint64_t profileRequests_ = 0;  // worker thread only
  bool watchingBranches_ = false;      // worker thread only
  // A burst of branch changes (a user moved out of one branch into another) is read once.
  std::atomic<bool> branchReadQueued_{false};
};

}  // namespace korvanto
