#include "features/authentication/blocs/my_user/my_user_bloc.h"

#include "core/logger.h"

namespace korvanto {

MyUserBloc::MyUserBloc(std::shared_ptr<UserRepository> users,
                       std::shared_ptr<BranchRepository> branches, BlocOptions options)
    : Bloc(MyUserState{}, options), users_(std::move(users)), branches_(std::move(branches)) {}

MyUserBloc::~MyUserBloc() {
  close();
}

void MyUserBloc::onEvent(const MyUserEvent& event) {
  std::visit(overloaded{[this](const GetMyUser&) { getMyUser(); },
                        [this](const OpenOwnProfile&) { openOwnProfile(); }},
             event);
}

void MyUserBloc::getMyUser() {
  try {
    MyUser user = users_->getCurrentMyUser();
    MyUserState next = state();
    next.status = MyUserStatus::success;
    next.user = std::move(user);
    emit(std::move(next));
  } catch (const std::exception& e) {
    logger().e("Aktueller Nutzer konnte nicht geladen werden ", e);
    MyUserState next = state();
    next.status = MyUserStatus::failure;
    next.user.reset();
    emit(std::move(next));
  }
}

void MyUserBloc::openOwnProfile() {
  const MyUserState current = state();
  if (!current.user || current.user->id.empty()) return;  // nobody to open
  try {
    // Asked of all branches: the user's branch may lie beyond any first page.
    std::optional<Branch> branch =
        branches_ ? branches_->getBranchByUserId(current.user->id) : current.user->branch;
    MyUserState next = state();
    next.ownProfile = OwnProfile{++profileRequests_, std::move(branch), current.user->toWorker()};
    emit(std::move(next));
  } catch (const std::exception& e) {
    logger().e("Filiale des eigenen Profils konnte nicht geladen werden ", e);
    // Said on screen: the menu entry must not seem to do nothing.
    MyUserState failed = state();
    failed.ownProfileFailure = OwnProfileFailure{
        ++profileRequests_,
        std::string("Das Profil kann nicht geöffnet werden (") + e.what() + ")"};
    emit(std::move(failed));
  }
}

}  // namespace korvanto
