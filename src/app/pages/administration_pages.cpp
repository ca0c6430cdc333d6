#include <QWidget>

#include "app/pages/home_pages.h"
#include "features/administration/local_settings/local_settings_screen.h"
#include "features/administration/support/support_screen.h"
#include "features/authentication/blocs/my_user/my_user_bloc.h"
#include "features/authentication/blocs/store/store_bloc.h"
#include "features/home/screens/home_content.h"

namespace korvanto {
namespace {

HomeContent localSettingsPage(const HomeContentContext& c, QWidget* parent) {
  auto bloc = std::make_shared<LocalSettingsBloc>();
  bloc->add(LoadLocalSettings{});
  LocalSettingsScreenOptions options;
  options.onBack = homeBackToSettings(c);
  options.admin = homeAdmin(c);
  options.applyDarkMode = [store = c.store](bool dark) {
    if (store) store->add(ChangeLightness{.darkMode = dark});
  };
  auto* screen = new LocalSettingsScreen(bloc, std::move(options), parent);
  if (c.myUser)
    c.myUser->listenOn(screen, [screen, c](const MyUserState&) { screen->setAdmin(homeAdmin(c)); });
  HomeContent out;
  out.screen = screen;
  out.own(std::move(bloc));
  return out;
}

HomeContent supportPage(const HomeContentContext& c, QWidget* parent) {
  std::string email;
  if (c.myUser)
    if (const auto user = c.myUser->state().user) email = user->email;
  auto bloc = std::make_shared<SupportBloc>(email);
  HomeContent out;
  out.screen = new SupportScreen(bloc, homeBackToSettings(c), parent);
  out.own(std::move(bloc));
  return out;
}

}  // namespace

void addAdministrationPages(HomeDeps& deps) {
  deps.pages[HomeStatus::localSettings] = localSettingsPage;
  deps.pages[HomeStatus::support] = supportPage;
}

}  // namespace korvanto
