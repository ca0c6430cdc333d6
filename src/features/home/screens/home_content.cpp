#include "features/home/screens/home_content.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <array>

#include "components/layout_mode.h"
#include "components/settings_grid.h"
#include "components/theme.h"
#include "core/version.h"
#include "features/authentication/blocs/my_user/my_user_bloc.h"
#include "features/authentication/blocs/partner/partner_bloc.h"
#include "features/authentication/blocs/store/store_bloc.h"
#include "features/conditions/screens/conditions_screen.h"
#include "features/home/dashboard/dashboard.h"
#include "features/home/dialogs/migration_dialog.h"
#include "features/home/screens/home_pages.h"
#include "features/home/screens/route_to_job.h"
#include "features/jobs/dialogs/find_price_dialog.h"
#include "features/jobs/screens/jobs_screen.h"

namespace korvanto {
namespace {

constexpr std::array<const char*, kHomeStatusCount> kHomeEntryLabels = {
    "Dashboard",
    "Kunden",
    "Aufträge",
    "Rechnungen",
    "Warenwirtschaft",
    "Wartungen",
    "Einstellungen",
    "Allgemeine Einstellungen",
    "Filialen",
    "Mitarbeiter",
    "Lokale Einstellungen",
    "Backups",
    "Gerätedatenbank",
    "Statusverwaltung",
    "Lagerfachverwaltung",
    "Auftragsabwicklung",
    "Zustandsdatenbank",
    "Fehlerdatenbank",
    "Leihgeräte",
    "Angebote",
    "",
    "Support",
};

bool homeMobile(const HomeContentContext& c) {
  return c.store ? c.store->state().mobileMode : mobileMode();
}

bool homeAdmin(const HomeContentContext& c) {
  if (!c.myUser) return false;
  const auto user = c.myUser->state().user;
  return user && user->admin;
}

std::function<void()> homeBackToSettings(const HomeContentContext& c) {
  return [home = c.home] {
    if (home) home->add(HomeChangeMenu{.status = HomeStatus::settings});
  };
}

HomeContent homeDashboard(const HomeContentContext& c, QWidget* parent) {
  HomeContent out;
  out.screen = makeDashboard({.store = c.store,
                              .myUser = c.myUser,
                              .home = c.home,
                              .devices = c.deps.repositories.devices,
                              .errors = c.deps.repositories.errors},
                             parent);
  return out;
}

HomeContent homeConditions(const HomeContentContext& c, QWidget* parent) {
  HomeContent out;
  auto bloc = startConditionBloc(c.deps.repositories.conditions);
  out.screen = new ConditionsScreen(
      bloc, {.onBack = homeBackToSettings(c), .showCsv = homeAdmin(c) && !homeMobile(c)}, parent);
  out.own(std::move(bloc));
  return out;
}

JobsShop homeJobsShop(const StoreState& store, const MyUserState& user) {
  JobsShop shop;
  if (store.store) {
    shop.useStoragePlaces = store.store->useStoragePlaces;
    shop.showRepeatTime = store.store->showRepeatTime;
    shop.showIMEI = store.store->showIMEI;
  }
  shop.workers = store.worker.value_or(std::vector<Worker>{});
  if (store.statisticDocument) shop.projectedSales = store.statisticDocument->projectedSales;
  if (user.user && !user.user->id.empty()) shop.userId = user.user->id;
  if (user.user && user.user->branch) shop.userBranchId = user.user->branch->id;
  return shop;
}

HomeContent homeJobs(const HomeContentContext& c, QWidget* parent) {
  const auto& r = c.deps.repositories;
  const StoreState store = c.store ? c.store->state() : StoreState{};
  const MyUserState user = c.myUser ? c.myUser->state() : MyUserState{};
  const JobsShop shop = homeJobsShop(store, user);
  auto bloc =
      startJobBloc(r.branches, r.customers, r.devices, r.errors, r.jobs, r.kvas, shop.userBranchId);
  JobsScreenOptions options;
  options.shop = shop;
  options.showCsv = homeAdmin(c) && !homeMobile(c);
  options.mobile = homeMobile(c);
  options.openJob = [c](QWidget* from, const JobEditorRequest& request,
                        std::function<void()> closed) {
    routeToJob(from, c, request, std::nullopt, std::nullopt, std::move(closed));
  };
  // The invoice and customer editors come with their own issues: until then the list
  // says in a message bar that they are not available yet (a stand-in page would cover
  // the header's code field).
  if (c.deps.client)
    options.openMigration = [client = c.deps.client, statistics = r.statistics](QWidget* from) {
      showMigrationDialog(from, {.client = client, .statistics = statistics});
    };
  // The price finder reads the catalogue through the list's own repositories.
  options.openFindPrice = [weak = std::weak_ptr<JobBloc>(bloc)](QWidget* from) {
    if (auto list = weak.lock())
      showFindPriceDialog(from, list->deviceRepository(), list->errorRepository(), {});
  };
  options.openedTarget = [home = c.home] {
    if (home) home->add(OpenedTarget{});
  };
  options.resetIds = [home = c.home] {
    if (home) home->add(ResetIds{});
  };
  auto* screen = new JobsScreen(bloc, std::move(options), parent);
  // A job named by the home screen (a scanned code) opens once it is there.
  if (c.home)
    c.home->bind(screen, [screen](const HomeState& s) {
      if (s.jobId && !s.jobId->empty()) screen->openTarget(*s.jobId);
    });
  if (c.store && c.myUser) {
    auto refresh = [screen, store = c.store, myUser = c.myUser](auto&&) {
      screen->setShop(homeJobsShop(store->state(), myUser->state()));
    };
    c.store->listenOn(screen, refresh);
    c.myUser->listenOn(screen, refresh);
  }
  HomeContent out;
  out.screen = screen;
  out.own(std::move(bloc));
  return out;
}

HomeContent homePartners(const HomeContentContext&, QWidget* parent) {
  HomeContent out;
  out.screen = new QWidget(parent);
  out.screen->setObjectName(QStringLiteral("home.empty"));
  return out;
}

// Until the settings home of the administration pages comes, its tiles lead to the
// settings entries; the entries themselves say whether they are built.
HomeContent homeSettings(const HomeContentContext& c, QWidget* parent) {
  struct Tile {
    HomeStatus entry;
    const char* description;
    Icon icon;
    bool shown;
  };
  const bool admin = homeAdmin(c);
  const auto store = c.store ? c.store->state().store : std::nullopt;
  const bool storagePlaces = store && store->useStoragePlaces;
  const std::vector<Tile> tiles = {
      {HomeStatus::general, "Hier können Ladenspezifische Einstellungen vorgenommen werden.",
       Icon::edit, true},
      {HomeStatus::branches,
       "Hier können Filialen erstellt und verwaltet werden. Filialen teilen Sich unter Anderem "
       "die Auftrags- bzw. Kundennummern.",
       Icon::folder, true},
      {HomeStatus::workers, "Hier können Mitarbeiter angelegt und verwalten werden.", Icon::check,
       admin},
      {HomeStatus::localSettings,
       "Hier kann eingestellt werden, welches Gerät das aktuelle Gerät als Unterschriftenpad "
       "nutzt und zwischen Dark- und Lightmode gewechselt werden.",
       Icon::reload, true},
      {HomeStatus::backups,
       "Hier können Backups erstellt werden und auch Backups wieder geladen werden. Wählen Sie "
       "aus welche Daten gesichert werden sollen.",
       Icon::save, admin},
      {HomeStatus::devices,
       "Hier können Gerätemodelle angelegt und verwaltet werden, welche bei der "
       "Auftragsgenerierung ausgewählt werden können.",
       Icon::image, true},
      {HomeStatus::status,
       "Hier können Reparaturstatus angelegt und verwaltet werden, welche bei der "
       "Auftragsgenerierung ausgewählt werden können.",
       Icon::checkBox, true},
      {HomeStatus::storagePlaces,
       "Hier können Lagerfächer angelegt und verwaltet werden, welche bei der "
       "Auftragsgenerierung ausgewählt werden können.",
       Icon::folder, storagePlaces},
      {HomeStatus::processes,
       "Hier können Auftragsabwicklungsarten angelegt und verwaltet werden, welche bei der "
       "Auftragsgenerierung ausgewählt werden können.",
       Icon::next, true},
      {HomeStatus::conditions,
       "Hier können mögliche Zustände angelegt und verwaltet werden, welche bei der "
       "Auftragsgenerierung ausgewählt werden können.",
       Icon::image, true},
      {HomeStatus::errors,
       "Hier können mögliche Fehler angelegt und verwaltet werden, welche bei der "
       "Auftragsgenerierung ausgewählt werden können.",
       Icon::warning, true},
      {HomeStatus::loaners,
       "Hier können Leihgeräte angelegt und verwaltet werden, welche bei der "
       "Auftragsgenerierung ausgewählt werden können.",
       Icon::camera, true},
      {HomeStatus::offers,
       "Hier können Angebote angelegt und verwaltet werden, welche auf dem Unterschriftenpad "
       "angezeigt werden können.",
       Icon::add, !homeMobile(c)},
      {HomeStatus::settings,
       "Hier können Anbindungen zu Partnern wie Lexware Office verwaltet werden.", Icon::exportFile,
       admin},
      {HomeStatus::support,
       "Hier können Sie Fehler in der Software melden oder Featurewünsche einsenden.", Icon::help,
       true},
  };

  auto* page = new QScrollArea(parent);
  page->setObjectName(QStringLiteral("home.settings"));
  page->setWidgetResizable(true);
  page->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 20, 0, 20);
  auto* heading = new QLabel(QStringLiteral("Einstellungen:"), body);
  setKind(heading, "heading");
  column->addWidget(heading);
  column->addSpacing(10);

  std::vector<SettingsGridTile> gridTiles;
  for (const Tile& t : tiles) {
    if (!t.shown) continue;
    SettingsGridTile tile;
    const bool partnerTile = t.entry == HomeStatus::settings;
    tile.title = partnerTile ? QStringLiteral("Partneranbindungen") : homeEntryLabel(t.entry);
    tile.description = QString::fromUtf8(t.description);
    tile.icon = t.icon;
    tile.onSelect = [home = c.home, entry = t.entry] {
      if (home) home->add(HomeChangeMenu{.status = entry});
    };
    if (partnerTile) {
      tile.openScreen = [body, open = c.deps.openPartners] {
        if (open)
          open(body, {});
        else
          openUnavailablePage(body, QStringLiteral("partners"),
                              QStringLiteral("Partneranbindungen"));
      };
    }
    gridTiles.push_back(std::move(tile));
  }
  column->addWidget(
      new SettingsGrid(QStringLiteral("home.settings.grid"), std::move(gridTiles), body));
  column->addStretch(1);

  // The version line opens the release notes again.
  auto* version = new QLabel(QStringLiteral("Version: %1\nBuild: %2")
                                 .arg(QString::fromUtf8(kAppVersion))
                                 .arg(kAppBuildNumber),
                             body);
  version->setObjectName(QStringLiteral("home.settings.version"));
  setKind(version, "muted");
  version->setCursor(Qt::PointingHandCursor);
  version->setToolTip(QStringLiteral("Neuerungen anzeigen"));
  new HomeClickFilter(version, [c] {
    const auto s = c.store ? c.store->state().store : std::nullopt;
    if (c.home) c.home->add(HomeShowOverlay{HomeOverlay{.reducedColor = s && s->reducedColor}});
  });
  column->addWidget(version, 0, Qt::AlignRight);
  page->setWidget(body);

  HomeContent out;
  out.screen = page;
  return out;
}

}  // namespace

QString homeEntryLabel(HomeStatus status) {
  return QString::fromUtf8(kHomeEntryLabels.at(static_cast<std::size_t>(status)));
}

HomeContentFactory homeContentFactory(HomeStatus status) {
  switch (status) {
    case HomeStatus::dashboard:
      return homeDashboard;
    case HomeStatus::settings:
      return homeSettings;
    case HomeStatus::conditions:
      return homeConditions;
    case HomeStatus::jobs:
      return homeJobs;
    case HomeStatus::partners:
      return homePartners;
    default:
      return {};
  }
}

HomeContentArea::HomeContentArea(HomeContentContext context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)) {
  setObjectName(QStringLiteral("home.content"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
}

HomeContentArea::~HomeContentArea() {
  dropContent();
}

void HomeContentArea::showEntry(HomeStatus status) {
  if (current_ == status && content_.screen) return;
  dropContent();
  current_ = status;
  if (auto make = homeContentFactory(status)) {
    content_ = make(context_, this);
  } else {
    std::function<void()> back;
    if (isSettingsEntry(status) && status != HomeStatus::settings)
      back = homeBackToSettings(context_);
    content_.screen = makeUnavailableContent(homeEntryLabel(status), std::move(back), this);
  }
  layout()->addWidget(content_.screen);
  content_.screen->show();
}

void HomeContentArea::dropContent() {
  // The containers go first: their subscriptions end before the screen does.
  for (auto& close : content_.closers) close();
  if (content_.screen) {
    content_.screen->hide();
    content_.screen->deleteLater();
  }
  content_ = {};
}

}  // namespace korvanto
