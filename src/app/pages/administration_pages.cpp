#include <QWidget>

#include "app/pages/home_pages.h"
#include "app/pages/csv_import_route.h"
#include "features/administration/backups/backup_screen.h"
#include "features/administration/local_settings/local_settings_screen.h"
#include "features/administration/support/support_screen.h"
#include "features/authentication/blocs/my_user/my_user_bloc.h"
#include "features/authentication/blocs/store/store_bloc.h"
#include "features/home/screens/home_content.h"
#include "packages/file_handling_repository/appwrite_file_handling_repository.h"
#include "platform/backend/backend.h"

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

HomeContent backupPage(const HomeContentContext& c, QWidget* parent) {
  const auto client = c.deps.client ? c.deps.client : backend::client();
  auto bloc =
      std::make_shared<BackupBloc>(std::make_shared<AppwriteFileHandlingRepository>(client));
  BackupScreenOptions options;
  options.onBack = homeBackToSettings(c);
  options.store = [store = c.store]() -> std::optional<Store> {
    return store ? store->state().store : std::nullopt;
  };
  HomeContent out;
  out.screen = new BackupScreen(bloc, std::move(options), parent);
  out.own(std::move(bloc));
  return out;
}

}  // namespace

void addAdministrationPages(HomeDeps& deps) {
  deps.pages[HomeStatus::localSettings] = localSettingsPage;
  deps.pages[HomeStatus::support] = supportPage;
  deps.pages[HomeStatus::backups] = backupPage;
}

}  // namespace korvanto
