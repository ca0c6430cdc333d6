/*
 * Loads the signed-in user and keeps that user's branch current by turning backend notifications
 * into queued events. A successful load starts the branch watch, whose listener queues
 * BranchesChanged; the handler then reads the branch and emits it. Handlers copy state(), change
 * the copy and emit it, so fields they do not touch survive.
 */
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
                        [this](const OpenOwnProfile&) { openOwnProfile(); },
                        [this](const BranchesChanged&) { branchesChanged(); }},
             event);
}

void MyUserBloc::getMyUser() {
  try {
    MyUser user = users_->getCurrentMyUser();
    MyUserState next = state();
    next.status = MyUserStatus::success;
    next.user = std::move(user);
    emit(std::move(next));
    // Comes after the emit and catches its own exceptions, so a watch that cannot be opened does
    // not turn the loaded user into a failure.
    watchBranches();
  } catch (const std::exception& e) {
    logger().e("Aktueller Nutzer konnte nicht geladen werden ", e);
    MyUserState next = state();
    next.status = MyUserStatus::failure;
    // Without a user, branchesChanged() and openOwnProfile() return early until a load succeeds.
    next.user.reset();
    emit(std::move(next));
  }
}

void MyUserBloc::watchBranches() {
  // Repeated GetMyUser events must not open a second watch. The flag is set only after branch()
  // returned, so a failed attempt is tried again at the next load.
  if (!branches_ || watchingBranches_) return;
  try {
    // The listener runs on the backend's dispatcher thread and only queues.
    auto subscription = std::make_shared<frame::StreamSubscription>(
        branches_->branch([this](const std::optional<Branch>&) {
          if (!branchReadQueued_.exchange(true)) add(BranchesChanged{});
        }));
    watchingBranches_ = true;
    addSubscription([subscription] { subscription->cancel(); });
  } catch (const std::exception& e) {
    logger().e("Fehler beim Abonnieren der Filialen ", e);
  }
}

void MyUserBloc::branchesChanged() {
  // Cleared before the read: a change that arrives during the lookup then queues another event
  // instead of being lost.
  branchReadQueued_ = false;
  const MyUserState current = state();
  if (!current.user || current.user->id.empty()) return;
  try {
    std::optional<Branch> branch = branches_->getBranchByUserId(current.user->id);
    MyUserState next = state();
    if (!next.user || next.user->id != current.user->id) return;
    next.user->branch = std::move(branch);
    emit(std::move(next));
  } catch (const std::exception& e) {
    // The branch shown stays until the next change can be read.
    logger().e("Filiale des Nutzers konnte nicht neu geladen werden ", e);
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
    // Successes and failures share one counter: success 1, failure 2, success 3. Opening the same
    // profile twice therefore still gives two different states.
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
