#pragma once
// The settings home: the feature tiles that start the shop's customer-facing modes, the
// settings tiles leading to every settings page, the signed-in user's header in the
// mobile layout, and the version row in the corner. The screen keeps no state: app
// pushes the values it shows (setValues) and fills the seams the taps use.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "components/icons.h"
#include "components/menu_pages.h"

class QLabel;
class QVBoxLayout;

namespace korvanto {

// The pages a settings tile selects (app maps them onto the home menu's entries of the
// same names).
enum class AdminTarget {
  KORVANTO_SETTINGS_PAGES(KORVANTO_MENU_ENUMERATOR)  // general … offers
  settings,  // the partner connections open above the settings home
  support,
  // On a phone the bottom bar has four tabs: the other menu pages are reached from here.
  inventory,
  maintenance,
};

// A tile of the settings home.
struct AdminTile {
  QString title;
  QString description;
  Icon icon = Icon::edit;
  AdminTarget target = AdminTarget::settings;
  // A page pushed above the home after the target is selected (feature tiles, partners).
  std::function<void(QWidget* from)> open;
};

// What the settings home shows, pushed on every change of the shop or the user.
struct SettingsHomeValues {
  bool mobile = false;
  bool admin = false;
  bool useStoragePlaces = false;
  bool maintenance = false;  // the shop has maintenance contracts switched on
  QString firstName;
  QString lastName;
  QByteArray picture;  // the cached profile picture; empty: initials

  bool operator==(const SettingsHomeValues&) const = default;
};

struct SettingsHomeContext {
  std::function<void(AdminTarget)> select;
  // The four customer-facing modes in their order, with the pages other features open.
  std::vector<AdminTile> features;
  std::function<void(QWidget* from)> openPartners;
  std::function<void()> openOwnProfile;
  std::function<void()> logout;
  std::function<void()> showReleaseNotes;
  std::function<bool(const QUrl&)> openUrl;
  // The maker's video channel; empty: the picture is not shown.
  QUrl videoChannel;
};

// The four feature tiles, in order, without pages.
std::vector<AdminTile> settingsFeatureTiles();
// The settings tiles shown for these values, in order (absent ones close up).
std::vector<AdminTile> settingsTiles(const SettingsHomeValues& values);

class SettingsHomeScreen : public QWidget {
 public:
  // objectName settingsHome; grids settingsHome.features, settingsHome.settings (tiles
  // <grid>.tile<i>), header settingsHome.header, version row settingsHome.version.
  explicit SettingsHomeScreen(SettingsHomeContext context, QWidget* parent = nullptr);

  // Rebuilds the grids when mobile, admin or storage places change.
  void setValues(const SettingsHomeValues& values);
  const SettingsHomeValues& values() const { return values_; }
  int featureTileCount() const { return featureCount_; }
  int settingsTileCount() const { return settingsCount_; }
  // The avatar's initials; empty while a picture shows.
  QString avatarInitials() const { return initials_; }

 private:
  void rebuild();
  QWidget* makeHeader(QWidget* parent);

  SettingsHomeContext context_;
  SettingsHomeValues values_;
  std::optional<SettingsHomeValues> built_;
  QVBoxLayout* column_ = nullptr;
  QWidget* body_ = nullptr;
  QLabel* avatar_ = nullptr;
  QLabel* name_ = nullptr;
  QString initials_;
  int featureCount_ = 0;
  int settingsCount_ = 0;
};

}  // namespace korvanto
