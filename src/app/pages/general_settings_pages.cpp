/*
 * Builds the general settings page and the context it works with: repositories, callbacks, and
 * functions that read the shop and its workers at the moment they are called. When the home state
 * names a page within the settings, that page is opened after the screen is in place, and the home
 * bloc is told that the target was used.
 */
#include <QPointer>
#include <QString>
#include <QWidget>

#include "app/pages/home_pages.h"
#include "core/config.h"
#include "features/authentication/blocs/store/store_bloc.h"
#include "features/general_settings/screens/general_settings_screen.h"
#include "features/home/blocs/home_bloc.h"
#include "features/home/dialogs/migration_dialog.h"
#include "features/home/screens/home_content.h"

namespace korvanto {

GeneralSettingsContext generalSettingsContext(const HomeContentContext& c) {
  const auto& r = c.deps.repositories;
  GeneralSettingsContext g;
  // The store repository StoreBloc holds, so its watch sees what the pages write.
  g.store = c.store ? c.store->storeRepository() : r.store;
  g.devices = r.devices;
  g.errors = r.errors;
  g.parts = r.parts;
  g.statistics = r.statistics;
  // Without a store bloc or a loaded shop the pages get an empty Store, not a missing value.
  g.currentStore = [store = c.store] {
    return store ? store->state().store.value_or(Store{}) : Store{};
  };
  g.workers = [store = c.store] {
    return store ? store->state().worker.value_or(std::vector<Worker>{}) : std::vector<Worker>{};
  };
  g.mobile = [c] { return homeMobile(c); };
  g.onBack = homeBackToSettings(c);
  // Without a client openMigration stays empty.
  if (c.deps.client)
    g.openMigration = [client = c.deps.client, statistics = r.statistics](QWidget* from) {
      showMigrationDialog(from, {.client = client, .statistics = statistics});
    };
  g.frontendUrl = QString::fromStdString(config::valueOr("WEB_FRONTEND_URL", ""));
  return g;
}

namespace {

HomeContent generalSettingsPage(const HomeContentContext& c, QWidget* parent) {
  HomeContent out;
  auto* screen = new GeneralSettingsScreen(generalSettingsContext(c), parent);
  out.screen = screen;
  // A page named by another (the kiosk's missing PIN) opens once the screen is in
  // place, once.
  if (c.home)
    c.home->bind(screen, [screen, home = std::weak_ptr<HomeBloc>(c.home),
                          opened = std::make_shared<bool>(false)](const HomeState& s) {
      // The flag belongs to this one screen and is set before anything else, so a further home
      // state cannot open the page again.
      if (*opened || !s.generalPage || s.generalPage->empty()) return;
      *opened = true;
      QPointer<GeneralSettingsScreen> target(screen);
      // Queued, so it runs from the event loop after this function has returned its screen; the
      // QPointer covers a screen deleted before that.
      QMetaObject::invokeMethod(
          screen,
          [target, page = QString::fromStdString(*s.generalPage)] {
            if (target) target->open(page);
          },
          Qt::QueuedConnection);
      // The bloc is held weakly because this callback is bound to that same bloc and could
      // otherwise keep it alive.
      if (auto bloc = home.lock()) bloc->add(OpenedTarget{});
    });
  return out;
}

}  // namespace

void addGeneralSettingsPages(HomeDeps& deps) {
  deps.pages[HomeStatus::general] = generalSettingsPage;
}

}  // namespace korvanto
