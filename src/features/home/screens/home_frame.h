#pragma once
// The parts of the home frame: the collapsible side bar with the main menu, the
// header with the code field, banners, partner chips and the account menu, and the
// bottom bar of the mobile layout. They show what they are given and report the
// user's choices; the home screen wires them to the containers.
#include <QByteArray>
#include <QFrame>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "features/home/blocs/home_bloc.h"
#include "packages/store_repository/models/available_version.h"

class QAction;
class QLabel;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;
class QHBoxLayout;

namespace korvanto {

class ElidedLabel;

class CustomTextField;
class HomeNavItem;

// The banner of a newer published version: newer than this program and offered for
// Windows, else a beta build newer than this one's.
struct HomeVersionBanner {
  QString text;
  QString tooltip;  // "" for none
  bool operator==(const HomeVersionBanner&) const = default;
};
std::optional<HomeVersionBanner> homeVersionBanner(const std::optional<AvailableVersion>& version);

// The initials of a name: first characters of first and last name; empty parts add none.
QString homeInitials(const QString& firstName, const QString& lastName);

// objectNames: "home.sideBar", "home.sideBarToggle", "home.logo", "home.storeNumber",
// "home.branch", "home.nav.<entry>" (dashboard, customers, jobs, invoices, inventory,
// maintenance, settings), "home.nav.inventory.badge".
class HomeSideBar : public QFrame {
 public:
  static constexpr int kCollapsedWidth = 70;
  static constexpr int kExtendedWidth = 220;

  explicit HomeSideBar(std::function<void(HomeStatus)> onSelect, QWidget* parent = nullptr);

  void setExtended(bool extended, bool animate = true);
  bool extended() const { return extended_; }
  // A window narrower than kRoomyWidth shows the bar narrow, whatever the user chose
  // with the toggle; wide again, the user's choice comes back.
  void setRoomy(bool roomy);
  static constexpr int kRoomyWidth = 900;
  void setSelected(HomeStatus entry);
  std::optional<HomeStatus> selected() const { return selected_; }
  void setMaintenanceShown(bool shown);
  void setBadge(long long warningParts);
  // logo: image bytes, empty for the built-in one; storeNumber "?" while no shop is
  // loaded; branch absent hides the line.
  void setShop(const QByteArray& logo, const QString& storeNumber,
               const std::optional<QString>& branch);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Texts and icons on the bar take the colour that reads on the bar as it is now.
  void applyInk();
  void refreshItems();
  void placeBadge();

  std::function<void(HomeStatus)> onSelect_;
  bool extended_ = true;
  bool chosenExtended_ = true;  // by the toggle
  bool roomy_ = true;
  std::optional<HomeStatus> selected_ = HomeStatus::dashboard;
  QVariantAnimation* widthAnimation_;
  QToolButton* toggle_ = nullptr;
  QWidget* header_;
  QLabel* logo_;
  QLabel* storeNumber_ = nullptr;
  ElidedLabel* branch_ = nullptr;  // a long name ends in "…", whole in its tooltip
  QByteArray logoBytes_;
  std::map<HomeStatus, HomeNavItem*> items_;
  QLabel* badge_;
};

struct HomeHeaderCallbacks {
  std::function<void(const QString& code)> onCode;  // Enter or a click outside
  std::function<void()> onMigration;
  std::function<void()> onVersion;  // a click on the version banner
  std::function<void(int connection)> onPartner;
  std::function<void()> onProfile;
  std::function<void()> onLogout;
};

struct HomeHeaderUser {
  QString id;
  QString firstName;
  QString lastName;
  QByteArray picture;  // empty: initials
  bool operator==(const HomeHeaderUser&) const = default;
};

// objectNames: "home.header", "home.migrationBanner", "home.codeButton",
// "home.codeField" (the input), "home.partnerChip<i>", "home.versionBanner",
// "home.versionBanner.text", "home.notifications", "home.avatar", "home.userName",
// "home.accountMenu", and the menu's actions "home.profile" and "home.logout".
class HomeHeader : public QFrame {
 public:
  explicit HomeHeader(HomeHeaderCallbacks callbacks, QWidget* parent = nullptr);

  void setMigrationShown(bool shown);
  void setVersionBanner(const std::optional<HomeVersionBanner>& banner);
  // The configuration names of the shop's connections, one chip each.
  void setPartners(const std::vector<QString>& names);
  void setUser(const HomeHeaderUser& user);

  bool codeFieldOpen() const { return codeOpen_; }
  // The code button: opens (never closes) and focuses the field.
  void openCodeField();
  // Shift + Control.
  void toggleCodeField();
  CustomTextField* codeField() const { return codeField_; }
  QString avatarInitials() const { return initials_; }
  bool avatarHasPicture() const { return !user_.picture.isEmpty(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void setCodeOpen(bool open);
  void codeFinished();
  void refreshAvatar();
  void applyInk();

  HomeHeaderCallbacks callbacks_;
  QWidget* migration_ = nullptr;
  QWidget* migrationGap_ = nullptr;
  QFrame* codeButton_ = nullptr;
  QLabel* codeIcon_ = nullptr;
  QHBoxLayout* codeRow_;
  CustomTextField* codeField_;
  bool codeOpen_ = false;
  Qt::FocusReason lastFocusOut_ = Qt::OtherFocusReason;
  QWidget* chips_;
  QHBoxLayout* chipsRow_;
  std::vector<QString> partners_;
  QFrame* version_ = nullptr;
  QLabel* versionMark_ = nullptr;
  QLabel* versionText_ = nullptr;
  QToolButton* bell_ = nullptr;
  QToolButton* account_ = nullptr;
  QAction* profile_ = nullptr;
  QAction* logout_ = nullptr;
  std::optional<HomeVersionBanner> versionBanner_;
  QLabel* avatar_;
  QLabel* name_;
  QString initials_;
  HomeHeaderUser user_;
};

// The migration banner: a warning icon, the bold "Migrieren Sie Ihre Daten" and an arrow;
// a click runs onClick.
QWidget* homeMigrationBanner(const QString& objectName, QWidget* parent,
                             std::function<void()> onClick);

// The banner in the mobile layout, which has no header: a strip over the page in the
// header's colours. objectNames "home.migrationBar", "home.migrationBar.banner".
class HomeMigrationBar : public QFrame {
 public:
  explicit HomeMigrationBar(std::function<void()> onClick, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The mobile layout's four tabs; objectNames "home.bottomBar", "home.tab.<entry>".
class HomeBottomBar : public QFrame {
 public:
  explicit HomeBottomBar(std::function<void(HomeStatus)> onSelect, QWidget* parent = nullptr);
  // The tab of the page shown; -1 when the page has no tab (settings, parts …).
  int selected() const { return selected_; }
  void setSelected(HomeStatus entry);

 private:
  void select(int tab);
  void refresh();

  std::function<void(HomeStatus)> onSelect_;
  std::vector<QToolButton*> tabs_;
  int selected_ = 0;
};

}  // namespace korvanto
