#include "features/authentication/blocs/authentication/authentication_bloc.h"

#include <mutex>

#include "core/cache.h"
#include "core/logger.h"
#include "platform/backend/backend.h"

namespace korvanto {

struct AuthenticationBloc::Watch {
  std::mutex mutex;
  frame::StreamSubscription subscription;
};

namespace {

// No session is the normal case of nobody being signed in, not a failure.
bool authenticationNoSession(const std::exception& e) {
  const auto* b = dynamic_cast<const backend::BackendException*>(&e);
  return b && b->code() == 401;
}

}  // namespace

AuthenticationBloc::AuthenticationBloc(std::shared_ptr<UserRepository> users, BlocOptions options)
    : Bloc(AuthenticationState{}, options),
      users_(std::move(users)),
      watch_(std::make_shared<Watch>()) {
  addSubscription([watch = watch_] {
    frame::StreamSubscription old;
    {
      std::lock_guard lock(watch->mutex);
      old = std::move(watch->subscription);
      watch->subscription = {};
    }
    old.cancel();
  });
}

AuthenticationBloc::~AuthenticationBloc() {
  close();
}

void AuthenticationBloc::onEvent(const AuthenticationEvent& event) {
  std::visit(overloaded{[this](const AuthenticationSubscribe&) { subscribe(); },
                        [this](const AuthenticationStarted&) { started(); },
                        [this](const AuthenticationUserChanged& e) { userChanged(e.user); },
                        [this](const AuthenticationLogout&) { logout(); },
                        [this](const AuthenticationCheckSession&) { checkSession(); }},
             event);
}

void AuthenticationBloc::started() {
  try {
    loadCache();
    Json account = users_->getCurrentUser();
    add(AuthenticationSubscribe{});
    emit(
        AuthenticationState{AuthenticationStatus::authenticated, std::move(account), std::nullopt});
  } catch (const std::exception& e) {
    logger().e("Fehler beim Login ", e);
    if (authenticationNoSession(e))
      emit(AuthenticationState{AuthenticationStatus::unauthenticated, std::nullopt, std::nullopt});
    else
      emit(AuthenticationState{AuthenticationStatus::error, std::nullopt, std::string(e.what())});
  }
}

void AuthenticationBloc::subscribe() {
  if (isClosed()) return;
  // A change of the account may be the end of the own session (signed out in another
  // window); the listener runs on the dispatcher thread and only queues the check.
  auto subscription = users_->user([this](bool) {
    logger().t("Kontoereignis empfangen");
    add(AuthenticationCheckSession{});
  });
  frame::StreamSubscription old;
  {
    std::lock_guard lock(watch_->mutex);
    old = std::move(watch_->subscription);
    watch_->subscription = std::move(subscription);
  }
  old.cancel();
  // close() may have run meanwhile and found the old subscription only.
  if (isClosed()) cancelAccountSubscription();
}

void AuthenticationBloc::cancelAccountSubscription() {
  frame::StreamSubscription old;
  {
    std::lock_guard lock(watch_->mutex);
    old = std::move(watch_->subscription);
    watch_->subscription = {};
  }
  old.cancel();
}

void AuthenticationBloc::userChanged(const std::optional<Json>& user) {
  if (!user) {
    cancelAccountSubscription();
    emit(AuthenticationState{AuthenticationStatus::unauthenticated, std::nullopt, std::nullopt});
    return;
  }
  emit(AuthenticationState{AuthenticationStatus::authenticated, *user, std::nullopt});
}

void AuthenticationBloc::checkSession() {
  if (state().status != AuthenticationStatus::authenticated) return;
  try {
    users_->getCurrentUser();
  } catch (const std::exception& e) {
    // Only a refused session ends it; no connection for a moment does not.
    if (!authenticationNoSession(e)) {
      logger().e("Fehler beim Prüfen der Sitzung ", e);
      return;
    }
    logger().i("Die Sitzung wurde an anderer Stelle beendet");
    cancelAccountSubscription();
    emit(AuthenticationState{AuthenticationStatus::unauthenticated, std::nullopt,
                             std::string(kSessionEndedElsewhere)});
  }
}

void AuthenticationBloc::logout() {
  try {
    cancelAccountSubscription();
    users_->logOut();
    emit(AuthenticationState{AuthenticationStatus::unauthenticated, std::nullopt, std::nullopt});
  } catch (const std::exception& e) {
    // The session is still there: the user stays signed in.
    logger().e("Fehler beim Abmelden ", e);
  }
}

}  // namespace korvanto
