/*
 * Shows the screen of one menu entry at a time. showEntry drops the old content, asks
 * homeContentFactory for a maker and lets it build the new screen from the shared context; an
 * empty factory leads to a placeholder instead. content_ keeps the screen with its containers and
 * closers, and both showEntry and the destructor end them through dropContent.
 */
#include "features/home/screens/home_content.h"

#include <QVBoxLayout>
#include <array>

#include "components/layout_mode.h"
#include "components/page_header.h"
#include "components/settings_grid.h"
#include "components/theme.h"
#include "features/authentication/blocs/my_user/my_user_bloc.h"
#include "features/authentication/blocs/partner/partner_bloc.h"
#include "features/authentication/blocs/store/store_bloc.h"
#include "features/home/dashboard/dashboard.h"
#include "features/home/screens/home_pages.h"

namespace korvanto {
namespace {

// Indexed by the numeric value of HomeStatus, so the order here must follow the enum; an entry
// added in the middle of only one of them shifts the labels behind it.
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
  // Only the screen is set, with no closers: the containers passed in belong to the whole app and
  // must stay open when the user leaves the dashboard.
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
  // Captures its own shared pointer instead of c, so the function can outlive the context it was
  // made from.
  return [home = c.home] {
    if (home) home->add(HomeChangeMenu{.status = HomeStatus::settings});
  };
}

QString homeEntryLabel(HomeStatus status) {
  return QString::fromUtf8(kHomeEntryLabels.at(static_cast<std::size_t>(status)));
}

HomeContentFactory homeContentFactory(const HomeDeps& deps, HomeStatus status) {
  // A table entry holding an empty function counts as absent and falls through to the built-in
  // screens.
  if (const auto page = deps.pages.find(status); page != deps.pages.end() && page->second)
    return page->second;
  switch (status) {
    case HomeStatus::dashboard:
      return homeDashboard;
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
    // deleteLater acts only once control is back in the event loop; until then the old screen
    // would stay visible beside the new one.
    content_.screen->hide();
    content_.screen->deleteLater();
  }
  // Releases the containers and forgets the closers, so a later call does not run them twice.
  content_ = {};
}

}  // namespace korvanto
