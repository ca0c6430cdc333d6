#include <QDesktopServices>
#include <QDir>
#include <QPointer>
#include <QWidget>

#include "app/pages/home_pages.h"
#include "app/pages/csv_import_route.h"
#include "components/page_host.h"
#include "components/message_bar.h"
#include "features/administration/backups/backup_screen.h"
#include "features/administration/first_sync/first_sync_screen.h"
#include "features/administration/local_settings/local_settings_screen.h"
#include "features/administration/onboarding/onboarding_screen.h"
#include "features/administration/partners/partner_screen.h"
#include "features/authentication/blocs/partner/partner_bloc.h"
#include "features/home/screens/home_screen.h"
#include "features/administration/settings/settings_home.h"
#include "features/administration/support/support_screen.h"
#include "features/authentication/blocs/my_user/my_user_bloc.h"
#include "features/authentication/blocs/store/store_bloc.h"
#include "features/home/screens/home_content.h"
#include "core/cache.h"
#include "core/config.h"
#include "packages/store_repository/store_repo.h"
#include "packages/customer_repository/appwrite_customer_repository.h"
#include "packages/file_handling_repository/appwrite_file_handling_repository.h"
#include "packages/invoice_repository/appwrite_invoice_repository.h"
#include "packages/statistics_repository/appwrite_statistics_repository.h"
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
  // The embedded backend keeps the shop's files under "files" in the data folder.
  if (config::backendEndpoint().empty())
    options.filesFolder = QDir::toNativeSeparators(
        QDir(QString::fromStdString(config::dataDir())).filePath(QStringLiteral("files")));
  options.documentsFolder = QDir::toNativeSeparators(QString::fromStdString(config::downloadsDir()));
  HomeContent out;
  out.screen = new BackupScreen(bloc, std::move(options), parent);
  out.own(std::move(bloc));
  return out;
}

HomeStatus adminHomeStatus(AdminTarget target) {
  switch (target) {
#define KORVANTO_ADMIN_CASE(name) \
  case AdminTarget::name: return HomeStatus::name;
    KORVANTO_SETTINGS_PAGES(KORVANTO_ADMIN_CASE)
#undef KORVANTO_ADMIN_CASE
    case AdminTarget::settings: return HomeStatus::settings;
    case AdminTarget::support: return HomeStatus::support;
    case AdminTarget::inventory: return HomeStatus::inventory;
    case AdminTarget::maintenance: return HomeStatus::maintenance;
  }
  return HomeStatus::settings;
}

SettingsHomeValues settingsHomeValues(const HomeContentContext& c) {
  SettingsHomeValues v;
  v.mobile = homeMobile(c);
  v.admin = homeAdmin(c);
  const auto store = c.store ? c.store->state().store : std::nullopt;
  v.useStoragePlaces = store && store->useStoragePlaces;
  v.maintenance = store && store->enableMaintenance;
  const auto user = c.myUser ? c.myUser->state().user : std::nullopt;
  if (user) {
    v.firstName = QString::fromStdString(user->firstName);
    v.lastName = QString::fromStdString(user->lastName);
    if (const auto pictures = cache().get<ProfilePictures>("profilePictures"))
      if (auto it = pictures->find(user->id); it != pictures->end())
        v.picture = QByteArray::fromStdString(it->second);
  }
  return v;
}

// The modes' pages come from the features that build them (HomeDeps::settingsTiles,
// matched by title); a mode without a page is not shown. Tiles of unknown titles
// follow the four.
std::vector<AdminTile> settingsHomeFeatures(const HomeContentContext& c) {
  std::vector<AdminTile> out = settingsFeatureTiles();
  HomeDeps deps = c.deps;
  for (HomeSettingsTile& tile : deps.settingsTiles)
    if (tile.openFromHome)
      tile.open = [openFromHome = tile.openFromHome, c](QWidget* from) { openFromHome(from, c); };
  std::vector<bool> used(deps.settingsTiles.size(), false);
  // The first tile of a title with a page wins; a later one of the same title is not
  // shown twice.
  for (AdminTile& tile : out) {
    for (std::size_t i = 0; i < deps.settingsTiles.size(); ++i) {
      if (used[i] || deps.settingsTiles[i].title != tile.title) continue;
      used[i] = true;
      if (!tile.open) tile.open = deps.settingsTiles[i].open;
    }
  }
  std::erase_if(out, [](const AdminTile& tile) { return !tile.open; });
  for (std::size_t i = 0; i < deps.settingsTiles.size(); ++i) {
    if (used[i] || !deps.settingsTiles[i].open) continue;
    const HomeSettingsTile& extra = deps.settingsTiles[i];
    out.push_back({extra.title, extra.description, extra.icon, AdminTarget::settings, extra.open});
  }
  return out;
}

HomeContent settingsHomePage(const HomeContentContext& c, QWidget* parent) {
  SettingsHomeContext context;
  context.select = [home = c.home](AdminTarget target) {
    if (home) home->add(HomeChangeMenu{.status = adminHomeStatus(target)});
  };
  context.features = settingsHomeFeatures(c);
  context.openPartners = [open = c.deps.openPartners](QWidget* from) { open(from, {}); };
  // The home screen answers the user container's own-profile state with the editor.
  context.openOwnProfile = [myUser = c.myUser] {
    if (myUser) myUser->add(OpenOwnProfile{});
  };
  context.logout = c.deps.logout;
  context.showReleaseNotes = [home = c.home, store = c.store] {
    const auto s = store ? store->state().store : std::nullopt;
    if (home && s) home->add(HomeShowOverlay{HomeOverlay{.reducedColor = s->reducedColor}});
  };
  context.openUrl = [open = c.deps.openUrl](const QUrl& url) {
    if (open) {
      open(url);
      return true;
    }
    return QDesktopServices::openUrl(url);
  };
  // Only a set address is linked: without one the picture is not shown.
  context.videoChannel =
      QUrl(QString::fromStdString(config::valueOr("VIDEO_CHANNEL_URL", "")).trimmed());
  auto* screen = new SettingsHomeScreen(std::move(context), parent);
  screen->setValues(settingsHomeValues(c));
  auto refresh = [screen, c](auto&&) { screen->setValues(settingsHomeValues(c)); };
  if (c.store) c.store->listenOn(screen, refresh);
  if (c.myUser) c.myUser->listenOn(screen, refresh);
  HomeContent out;
  out.screen = screen;
  return out;
}

// The first-run wizard above the home; closed once the shop's data are written.
void openOnboardingPage(const std::shared_ptr<StoreBloc>& shop,
                        const std::shared_ptr<backend::BackendClient>& client,
                        const std::shared_ptr<StoreRepository>& stores, QWidget* from,
                        std::function<void()> closed) {
  const auto store = shop ? shop->state().store : std::nullopt;
  if (!store) {
    if (closed) closed();
    return;
  }
  auto bloc = std::make_shared<OnboardingBloc>(
      std::make_shared<AppwriteFileHandlingRepository>(client ? client : backend::client()),
      stores, *store);
  PageHost& pages = pageHostFor(from);
  auto holder = std::make_shared<QPointer<QWidget>>();
  auto* page = new OnboardingScreen(bloc, {.onClose = [&pages, holder] {
                                      if (*holder) pages.closePage(*holder);
                                    }});
  *holder = page;
  pages.openPage(page, std::move(closed));
}

PartnerView partnerView(const PartnerState& state, bool fresh) {
  PartnerView view;
  view.loading = state.status == PartnerStatus::loading;
  view.configurations = state.partnerConfigurations;
  auto holds = [](const std::vector<PartnerConnection>& connections,
                  const PartnerConfiguration& configuration) {
    for (const auto& c : connections)
      if (c.configuration == configuration) return true;
    return false;
  };
  for (const auto& configuration : state.partnerConfigurations)
    view.connected.push_back(holds(state.partnerConnections, configuration));
  if (!fresh) return view;  // the state the page opens with reports nothing anew
  if (state.status == PartnerStatus::failure) view.failure = state.message.value_or("");
  const PartnerConfiguration accounting = PartnerConfiguration::lexoffice();
  view.accountingArrived = holds(state.partnerConnections, accounting) &&
                           !holds(state.previousConnections, accounting);
  return view;
}

// The first synchronisation with the accounting service, above the partner page, on
// repositories bound to the shop's connection as the partner container holds it now.
void openFirstSyncPage(QWidget* from, const std::shared_ptr<PartnerBloc>& partner,
                       const std::shared_ptr<backend::BackendClient>& given) {
  std::optional<PartnerConnection> connection;
  for (const PartnerConnection& c : partner->state().partnerConnections)
    if (c.configuration == PartnerConfiguration::lexoffice()) {
      connection = c;
      break;
    }
  if (!connection) {
    MessageBar::show(from, QStringLiteral("Fehler"),
                     QStringLiteral("Es besteht keine Verbindung zu Lexware Office."),
                     MessageKind::error);
    return;
  }
  const auto client = given ? given : backend::client();
  auto bloc = std::make_shared<LexofficeInitialSyncBloc>(LexofficeInitialSyncRepositories{
      .customers = std::make_shared<AppwriteCustomerRepository>(client, connection),
      .files = std::make_shared<AppwriteFileHandlingRepository>(client),
      .invoices = std::make_shared<AppwriteInvoiceRepository>(client, connection),
      .statistics = std::make_shared<AppwriteStatisticsRepository>(client)});
  PageHost& pages = pageHostFor(from);
  auto holder = std::make_shared<QPointer<QWidget>>();
  auto* page = new LexofficeInitialSyncScreen(bloc, [&pages, holder] {
    if (*holder) pages.closePage(*holder);
  });
  *holder = page;
  // The container outlives the page while an import runs; its states then reach no one.
  QObject::connect(page, &QObject::destroyed, [bloc] { bloc->close(); });
  pages.openPage(page, {});
}

// The partner connections above the home, on the home's partner container (the one
// the home page was given when it is not found above `from`).
void openPartnerPage(QWidget* from, std::function<void(const QUrl&)> openUrl,
                     const std::shared_ptr<backend::BackendClient>& client,
                     std::shared_ptr<PartnerBloc> partner, std::function<void()> closed) {
  for (QWidget* w = from; w; w = w->parentWidget())
    if (auto* home = dynamic_cast<HomeScreen*>(w)) {
      partner = home->partnerBloc();
      break;
    }
  if (!partner) {
    MessageBar::show(from, QStringLiteral("Fehler"),
                     QStringLiteral("Die Partneranbindungen können erst geöffnet werden, wenn "
                                    "der Shop geladen ist."),
                     MessageKind::error);
    if (closed) closed();
    return;
  }
  PageHost& pages = pageHostFor(from);
  auto holder = std::make_shared<QPointer<QWidget>>();
  PartnerScreenOptions options;
  options.onBack = [&pages, holder] {
    if (*holder) pages.closePage(*holder);
  };
  options.toggle = [partner](const PartnerConfiguration& configuration) {
    partner->add(AddRemovePartner{configuration});
  };
  options.reload = [partner](const PartnerConfiguration&) { partner->add(LoadPartnerConnections{}); };
  options.openFirstSync = [partner, client](QWidget* page) {
    openFirstSyncPage(page, partner, client);
  };
  options.openUrl = [openUrl](const QUrl& url) {
    if (openUrl)
      openUrl(url);
    else
      QDesktopServices::openUrl(url);
  };
  auto* page = new PartnerScreen(std::move(options));
  *holder = page;
  page->setView(partnerView(partner->state(), false));
  partner->listenOn(page, [page](const PartnerState& state) { page->setView(partnerView(state, true)); });
  pages.openPage(page, std::move(closed));
}

}  // namespace

void addAdministrationPages(HomeDeps& deps) {
  if (!deps.openPartners)
    deps.openPartners = [openUrl = deps.openUrl, client = deps.client, partner = deps.partner](
                            QWidget* from, std::function<void()> closed) {
      openPartnerPage(from, openUrl, client, partner, std::move(closed));
    };
  if (!deps.openOnboarding)
    deps.openOnboarding = [shop = deps.store, client = deps.client,
                           stores = deps.repositories.store](QWidget* from,
                                                             std::function<void()> closed) {
      openOnboardingPage(shop, client, stores, from, std::move(closed));
    };
  deps.pages[HomeStatus::settings] = settingsHomePage;
  deps.pages[HomeStatus::localSettings] = localSettingsPage;
  deps.pages[HomeStatus::support] = supportPage;
  deps.pages[HomeStatus::backups] = backupPage;
}

}  // namespace korvanto
