#pragma once
// The home screen: side bar, header and content panel (bottom bar in the mobile
// layout), the release notes above them and the loading veil on top. It renders the
// states of the shop, user, partner and menu containers and sends the user's
// choices to them; it also opens the pages that follow from a state (first-run
// wizard, scanned invoice or maintenance, own profile).
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "features/authentication/blocs/my_user/my_user_bloc.h"
#include "features/authentication/blocs/partner/partner_bloc.h"
#include "features/authentication/blocs/store/store_bloc.h"
#include "features/home/blocs/home_bloc.h"
#include "features/home/dialogs/release_notes_dialog.h"
#include "features/home/screens/home_page.h"

class QStackedLayout;

namespace korvanto {

class HomeBottomBar;
class HomeContentArea;
class HomeHeader;
class HomeMigrationBar;
class HomeSideBar;
class LoadingOverlay;

class HomeScreen : public QWidget {
 public:
  explicit HomeScreen(HomeDeps deps, QWidget* parent = nullptr);
  ~HomeScreen() override;

  HomeSideBar* sideBar() const { return sideBar_; }
  HomeHeader* header() const { return header_; }
  HomeMigrationBar* migrationBar() const { return migrationBar_; }
  HomeBottomBar* bottomBar() const { return bottomBar_; }
  HomeContentArea* content() const { return content_; }
  const HomeDeps& deps() const { return deps_; }
  VersionOverlay* overlay() const { return overlay_; }
  const std::shared_ptr<HomeBloc>& homeBloc() const { return home_; }
  const std::shared_ptr<MyUserBloc>& myUserBloc() const { return myUser_; }
  const std::shared_ptr<PartnerBloc>& partnerBloc() const { return partner_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void renderStore(const StoreState& state);
  void renderUser(const MyUserState& state);
  void renderPartner(const PartnerState& state);
  void renderHome(const HomeState& state);
  void reactHome(const HomeState& previous, const HomeState& next);
  void applyLayout(bool mobile);
  void refreshShop();
  void openMigration();
  void openDownloadPage();
  void openPartnerPage();
  void later(std::function<void()> fn);
  void openPage(const std::function<void(QWidget*, std::function<void()>)>& open,
                const QString& name, const QString& title, bool* openFlag);

  HomeDeps deps_;
  std::shared_ptr<StoreBloc> store_;
  std::shared_ptr<MyUserBloc> myUser_;
  std::shared_ptr<PartnerBloc> partner_;
  std::shared_ptr<HomeBloc> home_;
  bool ownsMyUser_ = false;
  bool ownsPartner_ = false;
  bool ownsHome_ = false;

  QStackedLayout* pages_;
  QWidget* userLoading_;
  QWidget* frame_;
  HomeSideBar* sideBar_;
  QWidget* panel_;
  HomeHeader* header_;
  HomeMigrationBar* migrationBar_;  // the banner where the header is not shown
  bool migrationShown_ = false;
  HomeContentArea* content_;
  HomeBottomBar* bottomBar_;
  QPointer<VersionOverlay> overlay_;
  LoadingOverlay* loading_;

  std::optional<bool> mobile_;
  std::optional<bool> storeMobile_;
  std::optional<HomeState> shownHome_;
  std::optional<std::uint64_t> profileRequest_;
  std::optional<std::uint64_t> profileFailure_;
  bool onboardingOpen_ = false;
  bool migrationOpen_ = false;
  // The key event last looked at: one press travels up the parents.
  const QEvent* lastKey_ = nullptr;
  int lastKeyCode_ = 0;
};

}  // namespace korvanto
