#include "features/home/screens/home_screen.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "components/layout_mode.h"
#include "components/loading_overlay.h"
#include "components/message_bar.h"
#include "components/theme.h"
#include "components/unsaved_changes.h"
#include "core/cache.h"
#include "core/config.h"
#include "features/home/dialogs/migration_dialog.h"
#include "features/home/dialogs/release_notes_dialog.h"
#include "features/home/screens/home_content.h"
#include "features/home/screens/home_frame.h"
#include "features/home/screens/home_pages.h"
#include "packages/partner_repository/appwrite_partner_repository.h"
#include "packages/store_repository/store_repo.h"
#include "platform/backend/backend.h"

namespace korvanto {
namespace {

// The rounded panel that holds the header and the content.
class HomePanel : public QFrame {
 public:
  explicit HomePanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("home.panel"));
  }
  void setRadius(int radius) {
    radius_ = radius;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius_, radius_);
    p.fillPath(path, currentTheme().window);
  }

 private:
  int radius_ = 7;
};

QByteArray homeCachedBytes(const std::string& key) {
  const auto bytes = cache().get<std::string>(key);
  return bytes ? QByteArray::fromStdString(*bytes) : QByteArray();
}

QByteArray homeProfilePicture(const std::string& userId) {
  const auto pictures = cache().get<ProfilePictures>("profilePictures");
  if (!pictures || userId.empty()) return {};
  auto it = pictures->find(userId);
  return it == pictures->end() ? QByteArray() : QByteArray::fromStdString(it->second);
}

// The installation's download page; empty when none is set up.
QUrl homeDownloadUrl() {
  return QUrl(QString::fromStdString(config::valueOr("DOWNLOAD_URL", "")).trimmed());
}

}  // namespace

HomeScreen::HomeScreen(HomeDeps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("home"));
  setFocusPolicy(Qt::StrongFocus);
  if (!deps_.client) deps_.client = backend::client();
  store_ = deps_.store;

  myUser_ = deps_.myUser;
  if (!myUser_) {
    myUser_ = std::make_shared<MyUserBloc>(deps_.repositories.user, deps_.repositories.branches);
    ownsMyUser_ = true;
    myUser_->add(GetMyUser{});
  }
  partner_ = deps_.partner;
  if (!partner_) {
    auto repository = deps_.partners ? deps_.partners : deps_.repositories.partners;
    if (!repository) {
      // The sign-in page of the accounting service opens in the browser, from the GUI.
      QPointer<HomeScreen> self(this);
      repository =
          std::make_shared<AppwritePartnerRepository>(deps_.client, [self](const std::string& url) {
            QMetaObject::invokeMethod(qApp, [self, url] {
              if (!self) return;
              const QUrl address(QString::fromStdString(url));
              if (self->deps_.openUrl)
                self->deps_.openUrl(address);
              else
                QDesktopServices::openUrl(address);
            });
          });
    }
    partner_ = std::make_shared<PartnerBloc>(std::move(repository));
    ownsPartner_ = true;
    partner_->add(PartnerSubscribe{});
    partner_->add(LoadPartnerConnections{});
  }
  home_ = deps_.home;
  if (!home_) {
    home_ = std::make_shared<HomeBloc>(deps_.repositories.jobs);
    ownsHome_ = true;
    const auto store = store_->state().store;
    home_->add(HomeLoadVersionComparison{store && store->reducedColor});
  }
  store_->add(StatisticsSubscribe{});
  store_->add(LoadStoreStatistics{});

  pages_ = new QStackedLayout(this);
  pages_->setContentsMargins(0, 0, 0, 0);

  userLoading_ = new QWidget(this);
  userLoading_->setObjectName(QStringLiteral("home.userLoading"));
  auto* loadingColumn = new QVBoxLayout(userLoading_);
  auto* busy = new QProgressBar(userLoading_);
  busy->setRange(0, 0);
  busy->setTextVisible(false);
  busy->setFixedWidth(160);
  loadingColumn->addWidget(busy, 0, Qt::AlignCenter);
  pages_->addWidget(userLoading_);

  frame_ = new QWidget(this);
  frame_->setObjectName(QStringLiteral("home.frame"));
  auto* frameColumn = new QVBoxLayout(frame_);
  frameColumn->setContentsMargins(0, 0, 0, 0);
  frameColumn->setSpacing(0);
  auto* body = new QHBoxLayout;
  body->setSpacing(0);
  // Another menu entry replaces the content: a form in it with changes asks first.
  auto choose = [this](HomeStatus entry) {
    auto go = [home = home_, entry] { home->add(HomeChangeMenu{.status = entry}); };
    if (LeaveGuard::allowWithin(content_, go)) go();
  };
  sideBar_ = new HomeSideBar(choose, frame_);
  body->addWidget(sideBar_);

  auto* panel = new HomePanel(frame_);
  panel_ = panel;
  auto* panelColumn = new QVBoxLayout(panel);
  panelColumn->setContentsMargins(0, 0, 0, 0);
  panelColumn->setSpacing(0);
  header_ = new HomeHeader(
      {.onCode = [this](const QString& code) { home_->add(HomeOpenJob{code.toStdString()}); },
       .onMigration = [this] { openMigration(); },
       .onVersion = [this] { openDownloadPage(); },
       .onPartner = [this](int) { openPartnerPage(); },
       .onProfile = [this] { myUser_->add(OpenOwnProfile{}); },
       .onLogout =
           [this] {
             auto logout = deps_.logout;
             if (logout && LeaveGuard::allowWithin(content_, logout)) logout();
           }},
      panel);
  panelColumn->addWidget(header_);
  migrationBar_ = new HomeMigrationBar([this] { openMigration(); }, panel);
  migrationBar_->hide();
  panelColumn->addWidget(migrationBar_);
  content_ = new HomeContentArea({deps_, home_, myUser_, partner_, store_}, panel);
  panelColumn->addWidget(content_, 1);
  body->addWidget(panel, 1);
  frameColumn->addLayout(body, 1);

  bottomBar_ = new HomeBottomBar(choose, frame_);
  frameColumn->addWidget(bottomBar_);
  pages_->addWidget(frame_);

  loading_ = new LoadingOverlay(QStringLiteral("home.loading"), this);

  qApp->installEventFilter(this);
  store_->bind(this, [this](const StoreState& s) { renderStore(s); });
  myUser_->bind(this, [this](const MyUserState& s) { renderUser(s); });
  partner_->bind(this, [this](const PartnerState& s) { renderPartner(s); });
  home_->bind(this, [this](const HomeState& s) { renderHome(s); });
  // The window's width changes the layout at once, before the shop state has heard of it:
  // the window reads the least width of the form shown right after.
  followMobileMode(this, [this](bool mobile) { applyLayout(mobile); });
}

HomeScreen::~HomeScreen() {
  qApp->removeEventFilter(this);
  if (ownsHome_) home_->close();
  if (ownsPartner_) partner_->close();
  if (ownsMyUser_) myUser_->close();
}

void HomeScreen::applyLayout(bool mobile) {
  if (mobile_ == mobile) return;
  mobile_ = mobile;
  sideBar_->setVisible(!mobile);
  header_->setVisible(!mobile);
  migrationBar_->setVisible(mobile && migrationShown_);
  bottomBar_->setVisible(mobile);
  auto* body = frame_->layout()->itemAt(0)->layout();
  body->setContentsMargins(0, 0, 0, 0);
  static_cast<HomePanel*>(panel_)->setRadius(mobile ? 0 : 7);
  // The panel keeps 7 from the window's edges, but not from the side bar.
  if (auto* row = qobject_cast<QHBoxLayout*>(body)) {
    row->setContentsMargins(mobile ? 0 : 0, mobile ? 0 : 7, mobile ? 0 : 7, mobile ? 0 : 7);
    row->setSpacing(mobile ? 0 : 7);
  }
  content_->setContentsMargins(20, mobile ? 20 : 10, 10, 10);
}

void HomeScreen::renderStore(const StoreState& state) {
  // Only a change of the shop state's layout: an older state arriving after the window
  // changed it again does not take the layout back.
  if (storeMobile_ != state.mobileMode) {
    storeMobile_ = state.mobileMode;
    applyLayout(state.mobileMode == mobileMode() || !mobile_ ? state.mobileMode : *mobile_);
  }
  const auto& store = state.store;
  sideBar_->setMaintenanceShown(store && store->enableMaintenance);
  sideBar_->setBadge(state.statisticDocument ? state.statisticDocument->warningParts : 0);
  migrationShown_ = store && !store->twoReady;
  header_->setMigrationShown(migrationShown_);
  migrationBar_->setVisible(mobile_.value_or(false) && migrationShown_);
  // The banner leads to the download page: without its address there is none.
  header_->setVersionBanner(homeDownloadUrl().isEmpty() ? std::nullopt
                                                        : homeVersionBanner(state.availableVersion));
  refreshShop();
  update();
  // One wizard at a time; a later shop state opens it again while the shop is new. Until
  // the wizard exists nothing is pushed: a page saying so at every sign-in only gets in
  // the way.
  if (store && store->firstTime && !onboardingOpen_ && deps_.openOnboarding) {
    openPage(deps_.openOnboarding, QStringLiteral("onboarding"), QStringLiteral("Ersteinrichtung"),
             &onboardingOpen_);
  }
}

void HomeScreen::renderUser(const MyUserState& state) {
  pages_->setCurrentWidget(state.status == MyUserStatus::loading ? userLoading_ : frame_);
  const MyUser user = state.user.value_or(MyUser{});
  header_->setUser({QString::fromStdString(user.id), QString::fromStdString(user.firstName),
                    QString::fromStdString(user.lastName), homeProfilePicture(user.id)});
  refreshShop();

  // A failed look-up of the own profile shows once, on the screen that asked.
  const std::uint64_t failure = state.ownProfileFailure ? state.ownProfileFailure->request : 0;
  if (profileFailure_ && failure != *profileFailure_ && state.ownProfileFailure)
    MessageBar::show(this, QStringLiteral("Fehler"),
                     QString::fromStdString(state.ownProfileFailure->message),
                     MessageKind::error);
  profileFailure_ = failure;

  const std::uint64_t request = state.ownProfile ? state.ownProfile->request : 0;
  if (!profileRequest_) {
    profileRequest_ = request;  // an answer from before the screen is not for it
    return;
  }
  if (!state.ownProfile || request == *profileRequest_) return;
  profileRequest_ = request;
  later([this, profile = *state.ownProfile] {
    if (deps_.openOwnProfile)
      deps_.openOwnProfile(this, profile, {});
    else
      openUnavailablePage(this, QStringLiteral("ownProfile"), QStringLiteral("Profil bearbeiten"));
  });
}

void HomeScreen::renderPartner(const PartnerState& state) {
  std::vector<QString> names;
  for (const auto& c : state.partnerConnections)
    names.push_back(QString::fromStdString(c.configuration.name));
  header_->setPartners(names);
}

void HomeScreen::refreshShop() {
  const auto store = store_->state().store;
  const auto user = myUser_->state().user;
  std::optional<QString> branch;
  if (user && user->branch) {
    branch = user->branch->name.empty() ? QStringLiteral("?")
                                        : QString::fromStdString(user->branch->name);
  }
  sideBar_->setShop(homeCachedBytes("logoBytes"),
                    store ? QString::number(store->storeNumber) : QStringLiteral("?"), branch);
}

void HomeScreen::renderHome(const HomeState& state) {
  content_->showEntry(state.status);
  if (state.overlay && !overlay_) {
    overlay_ =
        openReleaseNotes(this, {.reducedColor = state.overlay->reducedColor,
                                .onClose = [home = home_] { home->add(HomeRemoveOverlay{}); }});
  } else if (!state.overlay && overlay_) {
    overlay_->hide();
    overlay_->deleteLater();
    overlay_ = nullptr;
  }
  loading_->setActive(state.loading);
  loading_->raise();
  reactHome(shownHome_.value_or(HomeState{}), state);
  shownHome_ = state;
}

void HomeScreen::reactHome(const HomeState& previous, const HomeState& next) {
  // The highlight names the page shown, however it was reached (scanned codes, settings
  // tiles, the dashboard's menu icon); the settings pages belong to "Einstellungen".
  sideBar_->setSelected(isSettingsEntry(next.status) ? HomeStatus::settings : next.status);
  bottomBar_->setSelected(next.status);
  const bool entryChanged = previous.status != next.status;
  if (next.status == HomeStatus::invoices && next.invoiceId &&
      (entryChanged || previous.invoiceId != next.invoiceId)) {
    home_->add(ResetIds{});
    const std::string id = *next.invoiceId;
    later([this, id] {
      if (deps_.openInvoice)
        deps_.openInvoice(this, id, {});
      else
        openUnavailablePage(this, QStringLiteral("invoiceEditor"), QStringLiteral("Rechnung"));
    });
  }
  if (next.status == HomeStatus::maintenance && next.maintenanceId &&
      (entryChanged || previous.maintenanceId != next.maintenanceId)) {
    home_->add(ResetIds{});
    const std::string id = *next.maintenanceId;
    later([this, id] {
      if (deps_.openMaintenance)
        deps_.openMaintenance(this, id, {});
      else
        openUnavailablePage(this, QStringLiteral("maintenanceEditor"), QStringLiteral("Wartung"));
    });
  }
}

void HomeScreen::later(std::function<void()> fn) {
  // Pages open above the screen once it stands in its page host, never from inside a
  // state delivery (the first one comes while the screen is being made).
  QTimer::singleShot(0, this, std::move(fn));
}

void HomeScreen::openPage(const std::function<void(QWidget*, std::function<void()>)>& open,
                          const QString& name, const QString& title, bool* openFlag) {
  *openFlag = true;
  later([this, open, name, title, openFlag] {
    QPointer<HomeScreen> self(this);
    auto closed = [self, openFlag] {
      if (self) *openFlag = false;
    };
    if (open)
      open(this, closed);
    else
      openUnavailablePage(this, name, title, closed);
  });
}

void HomeScreen::openMigration() {
  if (migrationOpen_) return;
  migrationOpen_ = true;
  QPointer<HomeScreen> self(this);
  showMigrationDialog(this, {.client = deps_.client, .statistics = deps_.repositories.statistics},
                      [self](bool) {
                        if (self) self->migrationOpen_ = false;
                      });
}

void HomeScreen::openDownloadPage() {
  const QUrl url = homeDownloadUrl();
  if (url.isEmpty()) return;
  if (deps_.openUrl)
    deps_.openUrl(url);
  else
    QDesktopServices::openUrl(url);
}

void HomeScreen::openPartnerPage() {
  if (deps_.openPartners)
    deps_.openPartners(this, {});
  else
    openUnavailablePage(this, QStringLiteral("partners"), QStringLiteral("Partneranbindungen"));
}

bool HomeScreen::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::KeyRelease) {
    lastKey_ = nullptr;
    return false;
  }
  if (type != QEvent::KeyPress || !watched->isWidgetType()) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_Shift && key->key() != Qt::Key_Control) return false;
  // One press is offered to each parent in turn; it counts once.
  if (event == lastKey_ && key->key() == lastKeyCode_) return false;
  lastKey_ = event;
  lastKeyCode_ = key->key();
  if (key->isAutoRepeat() || mobile_.value_or(false) || !isVisible()) return false;
  if (static_cast<QWidget*>(watched)->window() != window()) return false;
  // Only keys meant for the home frame: a screen laid over it in the same window (the
  // kiosk) must not reach the header's code field underneath.
  if (watched != this && !isAncestorOf(static_cast<QWidget*>(watched))) return false;
  if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return false;
  // Shift and Control together, nothing else held.
  Qt::KeyboardModifiers held = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                   Qt::AltModifier | Qt::MetaModifier);
  held |= key->key() == Qt::Key_Shift ? Qt::ShiftModifier : Qt::ControlModifier;
  if (held != (Qt::ShiftModifier | Qt::ControlModifier)) return false;
  header_->toggleCodeField();
  return false;
}

void HomeScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The content keeps its room on a narrow window: the side bar goes narrow first.
  sideBar_->setRoomy(width() >= HomeSideBar::kRoomyWidth);
}

void HomeScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), currentTheme().primary);
}

void HomeScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The frame takes the keyboard when it appears, unless something in it has it.
  QPointer<HomeScreen> self(this);
  QTimer::singleShot(0, this, [self] {
    if (!self || !self->isVisible()) return;
    QWidget* focus = QApplication::focusWidget();
    if (!focus || (focus != self && !self->isAncestorOf(focus))) self->setFocus();
  });
}

QWidget* makeHomePage(const HomeDeps& deps, QWidget* parent) {
  return new HomeScreen(deps, parent);
}

}  // namespace korvanto
