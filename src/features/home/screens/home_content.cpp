#include "features/home/screens/home_content.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <array>

#include "components/layout_mode.h"
#include "components/page_header.h"
#include "components/settings_grid.h"
#include "components/theme.h"
#include "core/version.h"
#include "features/authentication/blocs/my_user/my_user_bloc.h"
#include "features/authentication/blocs/partner/partner_bloc.h"
#include "features/authentication/blocs/store/store_bloc.h"
#include "features/home/dashboard/dashboard.h"
#include "features/home/screens/home_pages.h"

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
  column->setContentsMargins(pageMargins());
  column->addWidget(
      new PageHeader({.name = QStringLiteral("home.settings"), .title = QStringLiteral("Einstellungen")},
                     body));
  column->addSpacing(space::l);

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
  for (const HomeSettingsTile& extra : c.deps.settingsTiles) {
    SettingsGridTile tile;
    tile.title = extra.title;
    tile.description = extra.description;
    tile.icon = extra.icon;
    tile.openScreen = [body, open = extra.open] {
      if (open) open(body);
    };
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

QString homeEntryLabel(HomeStatus status) {
  return QString::fromUtf8(kHomeEntryLabels.at(static_cast<std::size_t>(status)));
}

HomeContentFactory homeContentFactory(const HomeDeps& deps, HomeStatus status) {
  if (const auto page = deps.pages.find(status); page != deps.pages.end() && page->second)
    return page->second;
  switch (status) {
    case HomeStatus::dashboard:
      return homeDashboard;
    case HomeStatus::settings:
      return homeSettings;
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
  if (auto make = homeContentFactory(context_.deps, status)) {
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
