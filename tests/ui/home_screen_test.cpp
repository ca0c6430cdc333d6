// The home screen on a provisioned shop with the real shop, user, partner and menu
// containers: what the frame shows of them, the code field and its key, the banners,
// the mobile layout, the content area's containers and the pages a state opens.
#include <QMenu>
#include <QToolButton>

#include "ui/home_screen_fixture.h"

namespace korvanto::test {
namespace {

TEST_F(HomeScreenTest, ShowsTheShopTheUserAndFollowsTheirChanges) {
  ASSERT_NO_FATAL_FAILURE(start());
  EXPECT_EQ(text(home, "home.storeNumber"), "Werkstattnummer: 7");
  EXPECT_EQ(text(home, "home.userName"), "Erika Muster");
  EXPECT_EQ(home->header()->avatarInitials(), "EM");
  EXPECT_FALSE(home->header()->avatarHasPicture());
  EXPECT_FALSE(shown("home.branch"));  // the user works in no branch
  EXPECT_FALSE(shown("home.migrationBanner"));
  EXPECT_FALSE(shown("home.versionBanner"));
  EXPECT_FALSE(shown("home.nav.maintenance"));
  EXPECT_FALSE(shown("home.nav.inventory.badge"));
  EXPECT_TRUE(shown("home.nav.settings"));
  EXPECT_EQ(home->content()->current(), HomeStatus::dashboard);

  // Another client switches maintenance on and takes the migration flag away; parts
  // fall into warning state.
  changeStore({{"coffeeMode", true}, {"2Ready", false}});
  writeStatistics(3);
  EXPECT_EVENTUALLY_EQ(shown("home.nav.maintenance"), true);
  EXPECT_EVENTUALLY_EQ(shown("home.migrationBanner"), true);
  EXPECT_EVENTUALLY_EQ(shown("home.nav.inventory.badge"), true);
  EXPECT_EQ(text(home, "home.nav.inventory.badge"), "3");
  writeStatistics(0);
  EXPECT_EVENTUALLY_EQ(shown("home.nav.inventory.badge"), false);
}

// The side bar and a new job take the signed-in user's branch as the records have it
// now: given in the worker editor, renamed by another client, deleted here.
TEST_F(HomeScreenTest, TheSideBarAndANewJobFollowTheUsersBranch) {
  ASSERT_NO_FATAL_FAILURE(start());
  EXPECT_FALSE(shown("home.branch"));
  const Repositories& r = homeDeps.repositories;
  const Store shop = *store->state().store;
  Branch mitte;
  mitte.number = 1;
  mitte.name = "Mitte";
  mitte = r.branches->createBranch(mitte, std::nullopt);
  Worker owner;
  for (const Worker& w : r.workers->listWorkers(shop).items)
    if (w.id == userId) owner = w;
  ASSERT_EQ(owner.id, userId);

  struct Step {
    const char* what;
    std::function<void()> change;
    std::optional<QString> sideBar;  // none: no branch line
    std::optional<std::string> jobBranch;
  };
  const Step steps[] = {
      {"given", [&] { r.workers->updateWorker(owner, shop, mitte, false, "", std::nullopt); },
       "Mitte", mitte.id},
      {"renamed elsewhere",
       [&] {
         server->updateDocument(shopDb, ids::branches, mitte.id, Json{{"name", "Mitte-Süd"}},
                                std::nullopt);
       },
       "Mitte-Süd", mitte.id},
      {"deleted", [&] { r.branches->deleteBranch(mitte); }, std::nullopt, std::nullopt},
  };
  change(HomeStatus::jobs);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    EXPECT_EVENTUALLY_EQ(shown("home.branch"), step.sideBar.has_value());
    if (step.sideBar) EXPECT_EVENTUALLY_EQ(text(home, "home.branch"), *step.sideBar);

    auto* add = widget("jobs.add");
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_TRUE(
        waitFor([&] { return dynamic_cast<AddJobScreen*>(host->currentWidget()) != nullptr; }));
    auto* editor = static_cast<AddJobScreen*>(host->currentWidget());
    const std::optional<Branch> branch = editor->context().bloc->state().user.branch;
    EXPECT_EQ(branch ? std::optional(branch->id) : std::nullopt, step.jobBranch);
    host->closePage(editor);
    ASSERT_EQ(host->currentWidget(), home);
  }
}

TEST_F(HomeScreenTest, HeaderShowsOnlyWhatIsLoaded) {
  ASSERT_NO_FATAL_FAILURE(start());
  store->add(LogOut{});  // the shop and its statistics leave before the page does
  ASSERT_TRUE(waitFor([&] { return !store->state().store; }));
  settle();
  EXPECT_EVENTUALLY_EQ(text(home, "home.storeNumber"), "Werkstattnummer: ?");
  EXPECT_FALSE(shown("home.migrationBanner"));
  EXPECT_FALSE(shown("home.nav.inventory.badge"));
  EXPECT_FALSE(shown("home.nav.maintenance"));
}

TEST_F(HomeScreenTest, VersionBannerRule) {
  struct Case {
    std::string version;
    bool windows;
    long long build;
    std::optional<QString> text;
  };
  const std::vector<Case> cases = {
      {"2.0.11", true, 0, "Version 2.0.11 ist verfügbar"},
      {"2.1.0", true, 202411030, "Version 2.1.0 ist verfügbar"},
      {"2.0.11", false, 202411031, "Es ist eine neue Version der Beta verfügbar"},
      {"2.0.11", false, 202411030, std::nullopt},  // not greater than this build
      {"2.0.10", true, 202411030, std::nullopt},
      {"2.0.9", true, 202411031, "Es ist eine neue Version der Beta verfügbar"},
      {"2.0.10", true, 202411031, "Es ist eine neue Version der Beta verfügbar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version + " " + std::to_string(c.build));
    const auto banner = homeVersionBanner(
        AvailableVersion{.version = c.version, .buildNumber = c.build, .windows = c.windows});
    ASSERT_EQ(banner.has_value(), c.text.has_value());
    if (banner) {
      EXPECT_EQ(banner->text, *c.text);
    }
  }
  EXPECT_FALSE(homeVersionBanner(std::nullopt));
  const auto tooltip =
      homeVersionBanner(AvailableVersion{.version = "3.0.0", .mac = true, .windows = true})
          ->tooltip;
  EXPECT_EQ(tooltip, "Verfügbar auf:\nWeb ✓\nWindows ✓\nAndroid x\niOS x\nMacOS ✓");
  EXPECT_EQ(
      homeVersionBanner(AvailableVersion{.version = "2.0.9", .buildNumber = 202411031})->tooltip,
      "");
}

TEST_F(HomeScreenTest, VersionBannerOpensTheDownloadPage) {
  ScopedEnv download{"KORVANTO_DOWNLOAD_URL", "https://download.example.de/korvanto"};
  config::reload();
  ShopSetup setup;
  setup.version["version"] = "2.0.11";
  ASSERT_NO_FATAL_FAILURE(start(setup));
  ASSERT_EVENTUALLY_EQ(shown("home.versionBanner"), true);
  EXPECT_EQ(text(home, "home.versionBanner.text"), "Version 2.0.11 ist verfügbar");
  QTest::mouseClick(widget("home.versionBanner"), Qt::LeftButton);
  ASSERT_EQ(urls.size(), 1u);
  EXPECT_EQ(urls[0].toString(), "https://download.example.de/korvanto");
}

// A newer version without a download page set up: no banner that leads nowhere.
TEST_F(HomeScreenTest, WithoutDownloadPageNoVersionBanner) {
  ScopedEnv download{"KORVANTO_DOWNLOAD_URL", std::nullopt};
  config::reload();
  ShopSetup setup;
  setup.version["version"] = "2.0.11";
  ASSERT_NO_FATAL_FAILURE(start(setup));
  EXPECT_EQ(text(home, "home.storeNumber"), "Werkstattnummer: 7");  // the shop is shown
  settle();
  EXPECT_FALSE(shown("home.versionBanner"));
}

TEST_F(HomeScreenTest, ShiftAndControlAloneToggleTheCodeField) {
  ASSERT_NO_FATAL_FAILURE(start());
  EXPECT_FALSE(home->header()->codeFieldOpen());
  EXPECT_FALSE(codeInput()->isVisible());

  shiftControl();
  ASSERT_TRUE(home->header()->codeFieldOpen());
  EXPECT_TRUE(codeInput()->isVisible());
  EXPECT_TRUE(codeInput()->hasFocus());
  shiftControl();
  EXPECT_FALSE(home->header()->codeFieldOpen());

  // With a third key held, or one of the two alone, nothing happens.
  struct Press {
    Qt::Key key;
    Qt::KeyboardModifiers held;  // before the key
  };
  const std::vector<std::vector<Press>> sequences = {
      {{Qt::Key_Alt, {}},
       {Qt::Key_Shift, Qt::AltModifier},
       {Qt::Key_Control, Qt::AltModifier | Qt::ShiftModifier}},
      {{Qt::Key_Meta, {}},
       {Qt::Key_Control, Qt::MetaModifier},
       {Qt::Key_Shift, Qt::MetaModifier | Qt::ControlModifier}},
      {{Qt::Key_Shift, {}}},
      {{Qt::Key_Control, {}}},
      {{Qt::Key_A, Qt::ShiftModifier | Qt::ControlModifier}},
  };
  for (const auto& sequence : sequences) {
    for (const Press& p : sequence) rawKey(QEvent::KeyPress, p.key, p.held);
    for (auto it = sequence.rbegin(); it != sequence.rend(); ++it)
      rawKey(QEvent::KeyRelease, it->key, it->held);
    EXPECT_FALSE(home->header()->codeFieldOpen());
  }
  // Control first, then Shift, works as well.
  rawKey(QEvent::KeyPress, Qt::Key_Control, {});
  rawKey(QEvent::KeyPress, Qt::Key_Shift, Qt::ControlModifier);
  rawKey(QEvent::KeyRelease, Qt::Key_Shift, Qt::ControlModifier);
  rawKey(QEvent::KeyRelease, Qt::Key_Control, {});
  EXPECT_TRUE(home->header()->codeFieldOpen());
  shiftControl();
  EXPECT_FALSE(home->header()->codeFieldOpen());

  // The button opens and never closes.
  QTest::mouseClick(widget("home.codeButton"), Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_TRUE(home->header()->codeFieldOpen());
  QTest::mouseClick(widget("home.codeButton"), Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(home->header()->codeFieldOpen());
  EXPECT_TRUE(codeInput()->hasFocus());
}

TEST_F(HomeScreenTest, EnterOrAClickOutsideSendsTheCodeAndLeavingOnlyCloses) {
  ASSERT_NO_FATAL_FAILURE(start());
  // Enter sends: a part code opens the inventory with that part pending.
  shiftControl();
  QTest::keyClicks(codeInput(), "pt-part1");
  QTest::keyClick(codeInput(), Qt::Key_Return);
  EXPECT_FALSE(home->header()->codeFieldOpen());
  EXPECT_EQ(codeInput()->text(), "");
  EXPECT_EVENTUALLY_EQ(menu().status, HomeStatus::inventory);
  EXPECT_EVENTUALLY_EQ(home->sideBar()->selected(), std::optional(HomeStatus::inventory));
  // The inventory takes the part over (the home page forgets it) and opens its delivery
  // note, which closes again: no such part.
  EXPECT_EVENTUALLY_EQ(menu().individualPartId.has_value(), false);
  waitFor([&] { return dynamic_cast<PartDetailsScreen*>(host->currentWidget()) != nullptr; },
          3000);
  EXPECT_TRUE(waitFor([&] { return host->currentWidget() == home; }));

  // A job code opens the job list, which opens the job's editor above the home page.
  shiftControl();
  QTest::keyClicks(codeInput(), "jb-abc");
  QTest::keyClick(codeInput(), Qt::Key_Return);
  EXPECT_EVENTUALLY_EQ(menu().status, HomeStatus::jobs);
  EXPECT_EVENTUALLY_EQ(home->sideBar()->selected(), std::optional(HomeStatus::jobs));
  ASSERT_TRUE(
      waitFor([&] { return dynamic_cast<AddJobScreen*>(host->currentWidget()) != nullptr; }));
  auto* editor = static_cast<AddJobScreen*>(host->currentWidget());
  EXPECT_EQ(editor->context().bloc->state().jobId, "abc");
  host->closePage(editor);
  EXPECT_EQ(host->currentWidget(), home);

  // Leaving the field with Tab closes it and sends nothing.
  shiftControl();
  QTest::keyClicks(codeInput(), "iv-inv1");
  QTest::keyClick(codeInput(), Qt::Key_Tab);
  EXPECT_FALSE(home->header()->codeFieldOpen());
  EXPECT_EQ(codeInput()->text(), "");
  settle();
  EXPECT_EQ(menu().status, HomeStatus::jobs);

  // An empty code closes the field; the container ignores it.
  shiftControl();
  QTest::keyClick(codeInput(), Qt::Key_Return);
  EXPECT_FALSE(home->header()->codeFieldOpen());
  settle();
  EXPECT_EQ(menu().status, HomeStatus::jobs);

  // A click outside sends: the invoice editor opens once and no id stays pending.
  shiftControl();
  QTest::keyClicks(codeInput(), "iv-inv1");
  QTest::mouseClick(widget("home.storeNumber"), Qt::LeftButton);
  EXPECT_FALSE(home->header()->codeFieldOpen());
  ASSERT_EVENTUALLY_EQ(invoices.size(), 1u);
  EXPECT_EQ(invoices[0], "inv1");
  EXPECT_EVENTUALLY_EQ(menu().invoiceId, std::nullopt);
  EXPECT_EVENTUALLY_EQ(menu().status, HomeStatus::invoices);
  EXPECT_EVENTUALLY_EQ(home->sideBar()->selected(), std::optional(HomeStatus::invoices));

  // A maintenance label opens the maintenance editor.
  shiftControl();
  QTest::keyClicks(codeInput(), "wt-w7");
  QTest::keyClick(codeInput(), Qt::Key_Enter);
  ASSERT_EVENTUALLY_EQ(maintenances.size(), 1u);
  EXPECT_EQ(maintenances[0], "w7");
  settle();
  EXPECT_EQ(invoices.size(), 1u);
}

TEST_F(HomeScreenTest, ChoosingAnEntryAgainKeepsItsContainerAndLeavingItEndsIt) {
  ASSERT_NO_FATAL_FAILURE(start());
  change(HomeStatus::conditions);
  auto* screen = home->content()->screen();
  ASSERT_NE(dynamic_cast<ConditionsScreen*>(screen), nullptr);
  auto bloc = home->content()->container<ConditionBloc>();
  ASSERT_NE(bloc, nullptr);
  ASSERT_EVENTUALLY_EQ(conditions->active(), 1);

  // Chosen again, and redrawn by other home states: the same screen and container.
  change(HomeStatus::conditions);
  home->homeBloc()->add(ResetIds{});
  home->homeBloc()->add(HomeShowOverlay{});
  home->homeBloc()->add(HomeRemoveOverlay{});
  home->homeBloc()->waitUntilIdle();
  settle();
  EXPECT_EQ(home->content()->screen(), screen);
  EXPECT_EQ(home->content()->container<ConditionBloc>(), bloc);
  EXPECT_FALSE(bloc->isClosed());
  EXPECT_EQ(conditions->handedOut(), 1);

  change(HomeStatus::jobs);
  EXPECT_TRUE(bloc->isClosed());
  EXPECT_EQ(conditions->active(), 0);
  EXPECT_EQ(home->content()->container<ConditionBloc>(), nullptr);

  // Back again: a new container on the first page.
  change(HomeStatus::conditions);
  EXPECT_NE(home->content()->container<ConditionBloc>(), bloc);
  EXPECT_EVENTUALLY_EQ(conditions->active(), 1);
  EXPECT_EQ(conditions->handedOut(), 2);
}

TEST_F(HomeScreenTest, SettingsLeadToTheConditionsAndBack) {
  ASSERT_NO_FATAL_FAILURE(start());
  QTest::mouseClick(widget("home.nav.settings"), Qt::LeftButton);
  ASSERT_EVENTUALLY_EQ(home->content()->current(), std::optional(HomeStatus::settings));
  EXPECT_TRUE(menu().settings);
  QWidget* tile = nullptr;
  for (auto* t : home->findChildren<QWidget*>()) {
    auto* title = t->findChild<QLabel*>(t->objectName() + ".title", Qt::FindDirectChildrenOnly);
    if (t->objectName().startsWith("settingsHome.settings.tile") && title &&
        title->text() == "Zustandsdatenbank")
      tile = t;
  }
  ASSERT_NE(tile, nullptr);
  QTest::mouseClick(tile, Qt::LeftButton);
  ASSERT_EVENTUALLY_EQ(home->content()->current(), std::optional(HomeStatus::conditions));
  QTest::mouseClick(find<QAbstractButton>(home, "conditions.back"), Qt::LeftButton);
  EXPECT_EVENTUALLY_EQ(home->content()->current(), std::optional(HomeStatus::settings));
}

// A tile of the settings home by its title; null when absent.
QWidget* settingsHomeTile(QWidget* root, const QString& grid, const QString& title) {
  for (auto* t : root->findChildren<QWidget*>()) {
    auto* label = t->findChild<QLabel*>(t->objectName() + ".title", Qt::FindDirectChildrenOnly);
    if (t->objectName().startsWith(grid + ".tile") && label && label->text() == title) return t;
  }
  return nullptr;
}

TEST_F(HomeScreenTest, SettingsHomeFollowsTheShopAndOpensTheModesAboveItself) {
  ShopSetup setup;
  int partnerPages = 0;
  setup.adjust = [&](HomeDeps& deps) {
    deps.settingsTiles.push_back({.title = "TV-Modus", .open = [](QWidget* from) {
                                    auto* page = new QWidget;
                                    page->setObjectName("tv");
                                    pageHostFor(from).openPage(page);
                                  }});
    // A mode whose page is not there: the program's own tile of that title, which comes
    // later, opens it. A tile without a page is not shown at all.
    deps.settingsTiles.push_back({.title = "Kiosk-Modus (mit Auftrag)"});
    deps.settingsTiles.push_back({.title = "Eigener Modus", .description = "Zusatz"});
    deps.settingsTiles.push_back({.title = "Zweiter Modus", .open = [](QWidget*) {}});
    deps.openPartners = [&](QWidget*, std::function<void()>) { ++partnerPages; };
  };
  ASSERT_NO_FATAL_FAILURE(start(setup));
  change(HomeStatus::settings);
  auto* settings = home->content()->screen();
  ASSERT_EQ(settings->objectName(), "settingsHome");
  auto* screen = static_cast<SettingsHomeScreen*>(settings);
  EXPECT_EQ(screen->featureTileCount(), 5);  // the four modes, then the unknown one with a page
  EXPECT_EQ(settingsHomeTile(home, "settingsHome.features", "Eigener Modus"), nullptr);
  EXPECT_EQ(screen->settingsTileCount(), 15);  // an administrator of a shop with storage places
  EXPECT_FALSE(shown("settingsHome.header"));
  EXPECT_NE(settingsHomeTile(home, "settingsHome.settings", "Angebote"), nullptr);

  // The shop stops using storage places: the grid is built again without their tile.
  changeStore({{"useStoragePlaces", false}});
  ASSERT_EVENTUALLY_EQ(screen->settingsTileCount(), 14);
  EXPECT_EQ(settingsHomeTile(home, "settingsHome.settings", "Lagerfachverwaltung"), nullptr);

  // A mode's page goes above the home, which stays on the settings home.
  QTest::mouseClick(settingsHomeTile(home, "settingsHome.features", "TV-Modus"), Qt::LeftButton);
  ASSERT_EVENTUALLY_EQ(host->count(), 2);
  EXPECT_EQ(host->currentWidget()->objectName(), "tv");
  home->homeBloc()->waitUntilIdle();
  EXPECT_EQ(menu().status, HomeStatus::settings);
  host->closePage(host->currentWidget());
  ASSERT_EVENTUALLY_EQ(host->count(), 1);

  // The program's own kiosk tile stands in for the one without a page: a shop without a
  // kiosk PIN opens no kiosk, and no stand-in page opens.
  QTest::mouseClick(settingsHomeTile(home, "settingsHome.features", "Kiosk-Modus (mit Auftrag)"),
                    Qt::LeftButton);
  settle();
  EXPECT_EQ(host->count(), 1);
  EXPECT_EQ(home->findChild<QWidget*>("featureMode"), nullptr);

  QTest::mouseClick(settingsHomeTile(home, "settingsHome.settings", "Partneranbindungen"),
                    Qt::LeftButton);
  EXPECT_EVENTUALLY_EQ(partnerPages, 1);
  QTest::mouseClick(settingsHomeTile(home, "settingsHome.settings", "Support"), Qt::LeftButton);
  EXPECT_EVENTUALLY_EQ(home->content()->current(), std::optional(HomeStatus::support));
}

// A kiosk (or pad) that the missing PIN keeps shut says where the PIN is set and leads
// there; its red bar leaves when the user goes elsewhere instead of following him.
TEST_F(HomeScreenTest, AKioskWithoutPinLeadsToWhereThePinIsSet) {
  ASSERT_NO_FATAL_FAILURE(start());
  auto barOf = [&]() { return MessageBar::shownIn(home); };
  for (const char* tile : {"Kiosk-Modus (mit Auftrag)", "Unterschriftenpad"}) {
    SCOPED_TRACE(tile);
    change(HomeStatus::settings);
    QTest::mouseClick(settingsHomeTile(home, "settingsHome.features", tile), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return barOf() != nullptr; }));
    EXPECT_EQ(barOf()->title(), QStringLiteral("Kiosk-PIN fehlt"));
    EXPECT_TRUE(barOf()->text().contains(
        QStringLiteral("Einstellungen → Allgemeine Einstellungen → Kiosk-Modus")))
        << barOf()->text().toStdString();
    change(HomeStatus::jobs);
    EXPECT_EQ(barOf(), nullptr);  // left with the settings home, not after 15 s
  }

  change(HomeStatus::settings);
  QTest::mouseClick(settingsHomeTile(home, "settingsHome.features", "Kiosk-Modus (mit Auftrag)"),
                    Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return barOf() != nullptr; }));
  QTest::mouseClick(find<QPushButton>(barOf(), "messageBar.action"), Qt::LeftButton);
  EXPECT_EVENTUALLY_EQ(home->content()->current(), std::optional(HomeStatus::general));
  QWidget* page = nullptr;
  ASSERT_TRUE(waitFor([&] {
    for (QWidget* w : QApplication::allWidgets())
      if (w->objectName() == QStringLiteral("kioskSettingsScreen") && w->isVisible()) page = w;
    return page != nullptr;
  }));
  EXPECT_EQ(page->window(), home->window());  // in the program's window, not one of its own
  EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("kioskSettings.pin")), nullptr);
  EXPECT_EVENTUALLY_EQ(menu().generalPage, std::nullopt);
}

TEST_F(HomeScreenTest, SettingsHomeOnAPhoneCarriesTheUsersHeader) {
  ScopedEnv channel{"KORVANTO_VIDEO_CHANNEL_URL", "https://video.example.de/werkstatt"};
  config::reload();
  ShopSetup setup;
  setup.mobile = true;
  ASSERT_NO_FATAL_FAILURE(start(setup));
  change(HomeStatus::settings);
  auto* screen = static_cast<SettingsHomeScreen*>(home->content()->screen());
  ASSERT_EQ(screen->objectName(), "settingsHome");
  EXPECT_TRUE(shown("settingsHome.header"));
  EXPECT_EQ(text(home, "settingsHome.userName"), "Erika Muster");
  EXPECT_EQ(screen->avatarInitials(), "EM");
  EXPECT_EQ(settingsHomeTile(home, "settingsHome.settings", "Angebote"), nullptr);
  // An administrator, storage places, and the product management the phone's tabs lack.
  EXPECT_EQ(screen->settingsTileCount(), 15);

  // "Profil bearbeiten" goes the home screen's way to the profile editor.
  home->findChild<QAction*>("settingsHome.profile")->trigger();
  ASSERT_EVENTUALLY_EQ(profiles.size(), 1u);
  EXPECT_EQ(profiles[0].worker.id, userId);
  home->findChild<QAction*>("settingsHome.logout")->trigger();
  EXPECT_EQ(logouts, 1);

  // The version opens the release notes; the picture the video channel.
  QTest::mouseClick(widget("settingsHome.versionText"), Qt::LeftButton);
  EXPECT_EVENTUALLY_EQ(home->overlay() != nullptr, true);
  QTest::mouseClick(find<QAbstractButton>(home, "settingsHome.video"), Qt::LeftButton);
  ASSERT_EQ(urls.size(), 1u);
  EXPECT_EQ(urls[0].toString(), "https://video.example.de/werkstatt");
}

TEST_F(HomeScreenTest, OnAPhoneTheSettingsHomeLeadsToTheProductManagement) {
  ShopSetup setup;
  setup.mobile = true;
  ASSERT_NO_FATAL_FAILURE(start(setup));
  change(HomeStatus::settings);
  QTest::mouseClick(settingsHomeTile(home, "settingsHome.settings", "Warenwirtschaft"),
                    Qt::LeftButton);
  EXPECT_EVENTUALLY_EQ(home->content()->current(), std::optional(HomeStatus::inventory));
}

// Without a channel set up the picture links nowhere, so it is not shown.
TEST_F(HomeScreenTest, SettingsHomeWithoutVideoChannelShowsNoPicture) {
  ScopedEnv channel{"KORVANTO_VIDEO_CHANNEL_URL", std::nullopt};
  config::reload();
  ASSERT_NO_FATAL_FAILURE(start());
  change(HomeStatus::settings);
  auto* video = find<QAbstractButton>(home, "settingsHome.video");
  ASSERT_NE(video, nullptr);
  EXPECT_FALSE(video->isVisibleTo(home));
}

TEST_F(HomeScreenTest, PartnerConnectionsFollowTheHomesPartnerContainer) {
  ASSERT_NO_FATAL_FAILURE(start());
  change(HomeStatus::settings);
  QTest::mouseClick(settingsHomeTile(home, "settingsHome.settings", "Partneranbindungen"),
                    Qt::LeftButton);
  ASSERT_EVENTUALLY_EQ(host->count(), 2);
  QWidget* page = host->currentWidget();
  ASSERT_EQ(page->objectName(), "partners");
  ASSERT_TRUE(waitFor([&] { return text(page, "partners.card0.status").contains("Nicht verbunden"); }));
  EXPECT_EQ(page->findChild<QWidget*>("partners.card0.sync"), nullptr);
  home->homeBloc()->waitUntilIdle();
  EXPECT_EQ(menu().status, HomeStatus::settings);

  // The sign-in's connection arrives: the card says so and the first synchronisation
  // opens once, however often the connections are read again.
  const DateTime now = DateTime::now();
  server->createDocument(shopDb, ids::accountingConnections, "unique()",
                         Json{{"useCase", "lexoffice"},
                              {"userId", "u1"},
                              {"accessToken", "a"},
                              {"accessDies", now.addSeconds(3600).toIso8601String()},
                              {"refreshToken", "r"},
                              {"refreshDies", now.addSeconds(30 * 86400LL).toIso8601String()}},
                         std::nullopt);
  home->partnerBloc()->add(LoadPartnerConnections{});
  ASSERT_EVENTUALLY_EQ(host->count(), 3);
  EXPECT_EQ(host->currentWidget()->objectName(), "firstSync");
  EXPECT_TRUE(text(page, "partners.card0.status").contains("Verbunden"));
  EXPECT_EQ(find<QPushButton>(page, "partners.card0.toggle")->text(), "Trennen");
  host->closePage(host->currentWidget());
  home->partnerBloc()->add(LoadPartnerConnections{});
  home->partnerBloc()->waitUntilIdle();
  settle();
  EXPECT_EQ(host->count(), 2);

  // "Synchronisieren" opens it again by hand; "Trennen" removes the connection.
  QTest::mouseClick(find<QAbstractButton>(page, "partners.card0.sync"), Qt::LeftButton);
  ASSERT_EVENTUALLY_EQ(host->count(), 3);
  host->closePage(host->currentWidget());
  QTest::mouseClick(find<QPushButton>(page, "partners.card0.toggle"), Qt::LeftButton);
  EXPECT_TRUE(waitFor([&] { return text(page, "partners.card0.status").contains("Nicht verbunden"); }));
  QTest::mouseClick(find<QAbstractButton>(page, "partners.back"), Qt::LeftButton);
  EXPECT_EVENTUALLY_EQ(host->count(), 1);
}

TEST_F(HomeScreenTest, UnbuiltEntriesSayNotAvailable) {
  ASSERT_NO_FATAL_FAILURE(start());
  for (int i = 0; i < kHomeStatusCount; ++i) {
    const HomeStatus entry = homeStatusAt(i);
    SCOPED_TRACE(toString(entry));
    change(entry);
    if (entry == HomeStatus::partners) {
      EXPECT_EQ(home->content()->screen()->objectName(), "home.empty");
    } else if (!homeContentFactory(homeDeps, entry)) {
      EXPECT_EQ(home->content()->screen()->objectName(), "home.unavailable");
      const QString t = text(home->content()->screen(), "home.unavailable.text");
      EXPECT_TRUE(t.contains(homeEntryLabel(entry))) << t.toStdString();
      EXPECT_TRUE(t.contains("noch nicht verfügbar"));
    } else {
      EXPECT_NE(home->content()->screen()->objectName(), "home.unavailable");
    }
  }
}

// Every page of the side bar reads in the real frame, painted texts included, in both
// themes and both layouts.
class HomeContrast : public HomeScreenTest,
                     public ::testing::WithParamInterface<std::tuple<ThemeMode, bool>> {};

TEST_P(HomeContrast, TheFrameAndItsPagesRead) {
  const auto [mode, mobile] = GetParam();
  applyTheme(*qApp, Theme::make(mode));
  ShopSetup setup;
  setup.mobile = mobile;
  ASSERT_NO_FATAL_FAILURE(start(setup));
  // Records, so the lists paint rows, pills and cards: a light, a dark and no status colour.
  const std::pair<const char*, std::optional<std::uint32_t>> statuses[] = {
      {"Angenommen", std::nullopt}, {"In Reparatur", 0xFF1565C0u}, {"Warten auf Teile", 0xFFFFC107u}};
  for (int i = 0; i < 3; ++i) {
    Status st;
    st.name = statuses[i].first;
    st.index = i;
    st.color = statuses[i].second;
    Json status = st.toEntity().toJson();
    status["storeID"] = storeId;
    const std::string statusId =
        server->createDocument(shopDb, ids::statuses, "unique()", status, std::nullopt)
            .at("$id")
            .get<std::string>();
    Customer c = Customer::empty();
    c.number = std::to_string(23001 + i);
    c.firstName = i == 1 ? "Maximilian" : "Erika";
    c.lastName = i == 1 ? "Schneider-Hoffmann" : "Mustermann";
    c.category = "Person";
    Json customer = c.toEntity().toJson();
    customer["storeID"] = storeId;
    c.id = server->createDocument(shopDb, ids::customers, "unique()", customer, std::nullopt)
               .at("$id")
               .get<std::string>();
    Job j;
    j.number = std::to_string(120010 + i);
    j.modell = "iPhone 13";
    j.customer = c.firstName + " " + c.lastName;
    j.customerId = c.id;
    j.statusId = statusId;
    Json job = j.toEntity().toJson();
    job["storeID"] = storeId;
    server->createDocument(shopDb, ids::jobs, "unique()", job, std::nullopt);
  }
  for (int i = 0; i < kHomeStatusCount; ++i) {
    const HomeStatus entry = homeStatusAt(i);
    SCOPED_TRACE(toString(entry));
    home->homeBloc()->add(HomeChangeMenu{.status = entry});
    ASSERT_TRUE(waitFor([&] { return home->content()->current() == entry; }));
    // Text under a loading veil is exempt; what is drawn once the page loaded is audited.
    const auto texts = [&] {
      QStringList measured;
      for (const ContrastFinding& f : auditContrast(host.get())) measured << f.text;
      return measured;
    };
    const auto loaded = [&] {
      if (loadingIn(host.get())) return false;
      // The lists with records: their rows are drawn.
      if (entry == HomeStatus::jobs || entry == HomeStatus::customers)
        return texts().join(QLatin1Char('|')).contains(
            entry == HomeStatus::jobs ? QStringLiteral("120011") : QStringLiteral("23002"));
      return true;
    };
    // The rows the list paints are among what was measured, the number uncut.
    EXPECT_TRUE(waitFor(loaded)) << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(contrastFailures(host.get()), "");
    if (entry == HomeStatus::jobs) {
      const QStringList measured = texts();
      EXPECT_TRUE(measured.contains(QStringLiteral("120011")) &&
                  measured.join(QLatin1Char('|')).contains(QStringLiteral("Maximilian Schneider-")))
          << measured.join(QLatin1Char('|')).toStdString();
    }
  }
}

// Switched while the program runs, the header's boxes take the new theme: no white square
// left in the dark header, and back in the light.
TEST_F(HomeScreenTest, TheHeaderFollowsTheThemeWhileRunning) {
  ASSERT_NO_FATAL_FAILURE(start());
  for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
    SCOPED_TRACE(mode == ThemeMode::dark ? "dark" : "light");
    const Theme theme = Theme::make(mode);
    applyTheme(*qApp, theme);
    QApplication::processEvents();
    QWidget* button = widget("home.codeButton");
    const QImage shot = button->grab().toImage();
    const QColor ground = shot.pixelColor(6, shot.height() / 2);
    const QColor expected = mode == ThemeMode::dark ? theme.headerFill : QColor(Qt::white);
    EXPECT_LT(contrastRatio(ground, expected), 1.1) << ground.name().toStdString();
    // The QR mark in the theme's accent, readable on the box.
    const QImage icon = find<QLabel>(home, "home.codeIcon")->pixmap().toImage();
    double best = 1.0;
    for (int y = 0; y < icon.height(); ++y)
      for (int x = 0; x < icon.width(); ++x)
        if (qAlpha(icon.pixel(x, y)) == 255)
          best = std::max(best, contrastRatio(icon.pixelColor(x, y), ground));
    EXPECT_GE(best, 3.0);
  }
}

INSTANTIATE_TEST_SUITE_P(BothThemes, HomeContrast,
                         ::testing::Combine(::testing::Values(ThemeMode::light, ThemeMode::dark),
                                            ::testing::Bool()));

TEST_F(HomeScreenTest, TheSideBarAsksBeforeItDropsATypedSetting) {
  ASSERT_NO_FATAL_FAILURE(start());
  change(HomeStatus::localSettings);
  auto* pad = find<QLineEdit>(home, "localSettings.pad");
  ASSERT_NE(pad, nullptr);
  settle();
  pad->setFocus();
  pad->selectAll();
  QTest::keyClicks(pad, "4");
  auto question = [] {
    for (auto* d : CustomDialog::openDialogs())
      if (d->objectName() == QStringLiteral("unsavedDialog") && d->isVisible()) return d;
    return static_cast<CustomDialog*>(nullptr);
  };
  auto answer = [&](const char* button) {
    ASSERT_TRUE(waitFor([&] { return question() != nullptr; }));
    QTest::mouseClick(find<QPushButton>(question(), QString::fromLatin1(button)), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return question() == nullptr; }));
  };

  // Abbrechen: the page and the typed number stay.
  QTest::mouseClick(widget("home.nav.customers"), Qt::LeftButton);
  ASSERT_NO_FATAL_FAILURE(answer("unsavedDialog.cancel"));
  settle();
  EXPECT_EQ(home->content()->current(), HomeStatus::localSettings);
  EXPECT_EQ(pad->text(), "4");

  // Verwerfen: on to the chosen entry.
  QTest::mouseClick(widget("home.nav.customers"), Qt::LeftButton);
  ASSERT_NO_FATAL_FAILURE(answer("unsavedDialog.discard"));
  EXPECT_EVENTUALLY_EQ(home->content()->current(), std::optional(HomeStatus::customers));
}

TEST_F(HomeScreenTest, SideBarCollapsesAndFollowsScannedEntries) {
  ASSERT_NO_FATAL_FAILURE(start());
  EXPECT_EQ(home->sideBar()->width(), HomeSideBar::kExtendedWidth);
  QTest::mouseClick(find<QAbstractButton>(home, "home.sideBarToggle"), Qt::LeftButton);
  EXPECT_EVENTUALLY_EQ(home->sideBar()->width(), HomeSideBar::kCollapsedWidth);
  EXPECT_FALSE(shown("home.logo"));
  QTest::mouseClick(find<QAbstractButton>(home, "home.sideBarToggle"), Qt::LeftButton);
  EXPECT_EVENTUALLY_EQ(home->sideBar()->width(), HomeSideBar::kExtendedWidth);
  EXPECT_TRUE(shown("home.logo"));

  QTest::mouseClick(widget("home.nav.customers"), Qt::LeftButton);
  EXPECT_EQ(home->sideBar()->selected(), HomeStatus::customers);
  EXPECT_EVENTUALLY_EQ(menu().status, HomeStatus::customers);
  home->homeBloc()->add(HomeChangeMenu{.status = HomeStatus::inventory});
  EXPECT_EVENTUALLY_EQ(home->sideBar()->selected(), std::optional(HomeStatus::inventory));
  // The highlight names the page shown however it was reached: a settings page belongs to
  // "Einstellungen", the dashboard is highlighted again when it comes back.
  for (auto [entry, highlighted] : {std::pair{HomeStatus::settings, HomeStatus::settings},
                                    std::pair{HomeStatus::conditions, HomeStatus::settings},
                                    std::pair{HomeStatus::customers, HomeStatus::customers},
                                    std::pair{HomeStatus::dashboard, HomeStatus::dashboard}}) {
    SCOPED_TRACE(toString(entry));
    home->homeBloc()->add(HomeChangeMenu{.status = entry});
    EXPECT_EVENTUALLY_EQ(home->sideBar()->selected(), std::optional(highlighted));
  }

  // A narrow window narrows the bar for the content; wide again, the user's choice is back.
  host->resize(800, 800);
  EXPECT_EVENTUALLY_EQ(home->sideBar()->width(), HomeSideBar::kCollapsedWidth);
  host->resize(1280, 800);
  EXPECT_EVENTUALLY_EQ(home->sideBar()->width(), HomeSideBar::kExtendedWidth);
  QTest::mouseClick(find<QAbstractButton>(home, "home.sideBarToggle"), Qt::LeftButton);
  EXPECT_EVENTUALLY_EQ(home->sideBar()->width(), HomeSideBar::kCollapsedWidth);
  host->resize(800, 800);
  host->resize(1280, 800);
  QApplication::processEvents();
  EXPECT_EQ(home->sideBar()->width(), HomeSideBar::kCollapsedWidth);
}

TEST_F(HomeScreenTest, MobileLayoutHasOnlyTheBottomBar) {
  ShopSetup setup;
  setup.mobile = true;
  ASSERT_NO_FATAL_FAILURE(start(setup));
  EXPECT_FALSE(shown("home.sideBar"));
  EXPECT_FALSE(shown("home.header"));
  EXPECT_FALSE(shown("home.codeButton"));
  EXPECT_TRUE(shown("home.bottomBar"));
  QTest::mouseClick(widget("home.tab.invoices"), Qt::LeftButton);
  EXPECT_EVENTUALLY_EQ(menu().status, HomeStatus::invoices);
  EXPECT_EVENTUALLY_EQ(home->bottomBar()->selected(), 3);
  // Reached another way (a settings tile, a scanned code): the tabs follow the page.
  change(HomeStatus::settings);
  EXPECT_EVENTUALLY_EQ(home->bottomBar()->selected(), -1);
  change(HomeStatus::jobs);
  EXPECT_EVENTUALLY_EQ(home->bottomBar()->selected(), 2);
  shiftControl();
  EXPECT_FALSE(home->header()->codeFieldOpen());
}

// The phone layout has no header: the migration banner stands over the page instead.
TEST_F(HomeScreenTest, MobileLayoutShowsTheMigrationBannerOverThePage) {
  ShopSetup setup;
  setup.mobile = true;
  setup.store = {{"2Ready", false}};
  ASSERT_NO_FATAL_FAILURE(start(setup));
  EXPECT_FALSE(shown("home.header"));
  ASSERT_EVENTUALLY_EQ(shown("home.migrationBar.banner"), true);
  QWidget* banner = widget("home.migrationBar.banner");
  const QRect inBar(banner->mapTo(home, QPoint(0, 0)), banner->size());
  EXPECT_LE(inBar.right(), home->width()) << "the banner is cut at the right";
  EXPECT_GE(banner->width(), banner->sizeHint().width());

  QTest::mouseClick(banner, Qt::LeftButton);
  EXPECT_EVENTUALLY_EQ(shown("migration"), true);
  if (QWidget* dialog = widget("migration")) dialog->close();

  // Wide again, the header carries it; migrated, neither shows it.
  setMobileMode(false);
  store->add(SetMobileMode{false});
  EXPECT_EVENTUALLY_EQ(shown("home.migrationBanner"), true);
  EXPECT_FALSE(shown("home.migrationBar"));
  setMobileMode(true);
  store->add(SetMobileMode{true});
  EXPECT_EVENTUALLY_EQ(shown("home.migrationBar"), true);
  changeStore({{"2Ready", true}});
  EXPECT_EVENTUALLY_EQ(shown("home.migrationBar"), false);
}

TEST_F(HomeScreenTest, OneFirstRunWizardAtATime) {
  ShopSetup setup;
  setup.store = {{"FirstTime", true}};
  ASSERT_NO_FATAL_FAILURE(start(setup));
  ASSERT_EVENTUALLY_EQ(onboardings.size(), 1u);
  // Further shop states while it is open open no second one.
  changeStore({{"storeName", "Neu 1"}});
  writeStatistics(2);
  ASSERT_TRUE(waitFor([&] {
    auto s = store->state();
    return s.store && s.store->storeName == "Neu 1" && s.statisticDocument &&
           s.statisticDocument->warningParts == 2;
  }));
  settle();
  EXPECT_EQ(onboardings.size(), 1u);

  // Closed while the shop is still new: the next shop state opens it again.
  onboardings[0]();
  changeStore({{"storeName", "Neu 2"}});
  EXPECT_EVENTUALLY_EQ(onboardings.size(), 2u);
}

TEST_F(HomeScreenTest, ANewShopOpensTheFirstRunWizardAboveTheHome) {
  ShopSetup setup;
  setup.store = {{"FirstTime", true}};
  setup.onboardingSeam = false;
  ASSERT_NO_FATAL_FAILURE(start(setup));
  EXPECT_EQ(text(home, "home.storeNumber"), "Werkstattnummer: 7");  // the shop is loaded
  ASSERT_EVENTUALLY_EQ(host->count(), 2);
  EXPECT_EQ(host->currentWidget()->objectName(), "onboarding");
  // Further shop states open no second one.
  changeStore({{"storeName", "Neu 1"}});
  ASSERT_TRUE(waitFor([&] { return store->state().store->storeName == "Neu 1"; }));
  settle();
  EXPECT_EQ(host->count(), 2);
}

TEST_F(HomeScreenTest, AccountMenuOpensTheProfileAndLogsOut) {
  ASSERT_NO_FATAL_FAILURE(start());
  // The button sits at the window's right edge: its menu opens inside the window.
  auto* button = find<QToolButton>(home, "home.accountMenu");
  // A window inside the test screen (800 × 600), where a menu may lie anywhere.
  QWidget* window = home->window();
  window->resize(780, 560);
  ASSERT_EVENTUALLY_EQ(window->width() - button->mapTo(window, button->rect().topRight()).x() < 80,
                       true);
  auto* menu = home->findChild<QMenu*>("home.accountMenu.menu");
  ASSERT_NE(menu, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_EVENTUALLY_EQ(menu->isVisible(), true);
  const QRect inside(window->mapToGlobal(QPoint(0, 0)), window->size());
  EXPECT_TRUE(inside.contains(menu->geometry())) << menu->geometry().x() << "+" << menu->width()
                                                 << " in " << inside.x() << "+" << inside.width();
  EXPECT_EQ(menu->geometry().right(), button->mapToGlobal(button->rect().bottomRight()).x());
  menu->close();
  auto* profile = home->findChild<QAction*>("home.profile");
  auto* logout = home->findChild<QAction*>("home.logout");
  ASSERT_NE(profile, nullptr);
  ASSERT_NE(logout, nullptr);
  profile->trigger();
  ASSERT_EVENTUALLY_EQ(profiles.size(), 1u);
  EXPECT_EQ(profiles[0].worker.id, userId);
  EXPECT_FALSE(profiles[0].branch);
  logout->trigger();
  EXPECT_EQ(logouts, 1);
}

TEST_F(HomeScreenTest, AProfileWhoseBranchCannotBeReadSaysSo) {
  ShopSetup setup;
  // A client without a session: every read of the branches fails.
  setup.adjust = [this](HomeDeps& deps) {
    deps.repositories.branches = std::make_shared<AppwriteBranchRepository>(guest());
  };
  ASSERT_NO_FATAL_FAILURE(start(setup));
  home->findChild<QAction*>("home.profile")->trigger();
  ASSERT_TRUE(waitFor([&] {
    auto* bar = home->window()->findChild<QLabel*>("messageBar.text");
    return bar && bar->text().startsWith("Das Profil kann nicht geöffnet werden");
  }));
  EXPECT_TRUE(profiles.empty());
}

TEST_F(HomeScreenTest, ReleaseNotesShowAboveTheContentUntilClosed) {
  ASSERT_NO_FATAL_FAILURE(start());
  EXPECT_EQ(home->overlay(), nullptr);
  home->homeBloc()->add(HomeShowOverlay{});
  ASSERT_EVENTUALLY_EQ(home->overlay() != nullptr, true);
  EXPECT_TRUE(home->overlay()->isVisible());
  QTest::mouseClick(find<QAbstractButton>(home, "releaseNotes.close"), Qt::LeftButton);
  EXPECT_EVENTUALLY_EQ(menu().overlay.has_value(), false);
  EXPECT_EVENTUALLY_EQ(home->overlay(), nullptr);
}

}  // namespace
}  // namespace korvanto::test
