// The settings home's tile lists for the user and the shop, and the grids rebuilt when
// they change.
#include <QLabel>

#include "components/theme.h"
#include "features/administration/settings/settings_home.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

QStringList settingsHomeTitles(const std::vector<AdminTile>& tiles) {
  QStringList out;
  for (const AdminTile& t : tiles) out << t.title;
  return out;
}

TEST(SettingsHomeTiles, FollowTheUserAndTheShop) {
  struct Case {
    bool mobile, admin, storage, maintenance;
    int count;
  };
  // Phone and desktop of a team member, an administrator with and without storage places;
  // a phone reaches the pages its four tabs lack from here.
  const Case cases[] = {{true, false, true, false, 12},  {true, false, true, true, 13},
                        {false, false, true, true, 12}, {false, true, true, false, 15},
                        {false, true, false, false, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mobile << c.admin << c.storage << c.maintenance);
    const auto titles = settingsHomeTitles(settingsTiles({.mobile = c.mobile,
                                                          .admin = c.admin,
                                                          .useStoragePlaces = c.storage,
                                                          .maintenance = c.maintenance}));
    EXPECT_EQ(titles.size(), c.count);
    EXPECT_EQ(titles.contains("Angebote"), !c.mobile);
    EXPECT_EQ(titles.contains("Mitarbeiter"), c.admin);
    EXPECT_EQ(titles.contains("Backups"), c.admin);
    EXPECT_EQ(titles.contains("Partneranbindungen"), c.admin);
    EXPECT_EQ(titles.contains("Lagerfachverwaltung"), c.storage);
    EXPECT_EQ(titles.front(), c.mobile ? "Warenwirtschaft" : "Allgemeine Einstellungen");
    EXPECT_EQ(titles.contains("Wartungen"), c.mobile && c.maintenance);
    EXPECT_EQ(titles.back(), "Support");
  }
  EXPECT_EQ(settingsHomeTitles(settingsFeatureTiles()),
            QStringList({"TV-Modus", "Kiosk-Modus (nur Kunde)", "Kiosk-Modus (mit Auftrag)",
                         "Unterschriftenpad"}));
}

TEST(SettingsHomeTiles, ATapSelectsItsPageAndTheGridsFollowTheValues) {
  applyTheme(*qApp, Theme::make(ThemeMode::light));
  std::vector<AdminTarget> selected;
  SettingsHomeScreen screen({.select = [&](AdminTarget t) { selected.push_back(t); }});
  screen.resize(1100, 800);
  screen.show();
  EXPECT_EQ(screen.featureTileCount(), 4);
  EXPECT_EQ(screen.settingsTileCount(), 11);  // the defaults: a team member, no storage places
  screen.setValues({.admin = true, .useStoragePlaces = true, .firstName = "Jo", .lastName = "Q"});
  EXPECT_EQ(screen.settingsTileCount(), 15);
  EXPECT_EQ(screen.findChild<QWidget*>("settingsHome.header"), nullptr);
  screen.setValues({.mobile = true, .admin = true, .firstName = "Jo", .lastName = "Q"});
  EXPECT_EQ(screen.settingsTileCount(), 14);
  EXPECT_EQ(screen.avatarInitials(), "JQ");
  // Values that change no flag keep the grids and only renew the header.
  auto* grid = screen.findChild<QWidget*>("settingsHome.settings");
  screen.setValues({.mobile = true, .admin = true, .firstName = "Ada", .lastName = "Lo"});
  EXPECT_EQ(screen.findChild<QWidget*>("settingsHome.settings"), grid);
  EXPECT_EQ(text(&screen, "settingsHome.userName"), "Ada Lo");

  QTest::mouseClick(find<QWidget>(&screen, "settingsHome.settings.tile0"), Qt::LeftButton);
  QTest::mouseClick(find<QWidget>(&screen, "settingsHome.settings.tile5"), Qt::LeftButton);
  QTest::mouseClick(find<QWidget>(&screen, "settingsHome.settings.tile13"), Qt::LeftButton);
  EXPECT_EQ(selected,
            (std::vector{AdminTarget::inventory, AdminTarget::backups, AdminTarget::support}));
  // Maintenance switched on: its page joins the phone's list.
  screen.setValues({.mobile = true, .admin = true, .maintenance = true});
  EXPECT_EQ(screen.settingsTileCount(), 15);
}

}  // namespace
}  // namespace korvanto::test
