/*
 * Builds a complete shop on the test server, signs its owner in and opens the home screen on it,
 * so that tests work with real containers and repositories. A test calls start() first, since the
 * other helpers rely on the page, ids and containers it creates. The server object prepares and
 * changes data directly, while the page's repositories share the session in app. Actions that
 * would leave the page, such as opening an invoice or logging out, are replaced by functions that
 * record the call. TearDown removes the widgets before it closes the containers they use.
 */
#pragma once
// The home screen on a provisioned shop with the real shop, user, partner and menu
// containers, shared by the home screen's tests.
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <mutex>

#include "app/pages/home_pages.h"
#include "app/repositories.h"
#include "components/custom_dialog.h"
#include "components/message_bar.h"
#include "components/page_host.h"
#include "components/text_field.h"
#include "core/cache.h"
#include "core/config.h"
#include "core/date_time.h"
#include "core/preferences.h"
#include "core/store_context.h"
#include "features/administration/settings/settings_home.h"
#include "features/authentication/blocs/partner/partner_bloc.h"
#include "features/catalogue/screens/conditions_screen.h"
#include "features/customers/screens/add_customer_screen.h"
#include "features/customers/screens/self_add_customer.h"
#include "features/home/dialogs/release_notes_dialog.h"
#include "features/home/screens/home_content.h"
#include "features/home/screens/home_frame.h"
#include "features/home/screens/home_screen.h"
#include "features/jobs/screens/job_editor/add_job_screen.h"
#include "features/parts/screens/part_details_screen.h"
#include "functions/partner/lexoffice_fake.h"
#include "functions/server_functions.h"
#include "functions/shop_provisioning.h"
#include "packages/branch_repository/appwrite_branch_repository.h"
#include "packages/condition_repository/appwrite_condition_repository.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/error_repository/appwrite_error_repository.h"
#include "packages/customer_repository/models/customer.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "packages/job_repository/models/job.h"
#include "packages/status_repository/models/status.h"
#include "packages/partner_repository/appwrite_partner_repository.h"
#include "packages/statistics_repository/appwrite_statistics_repository.h"
#include "packages/store_repository/appwrite_store_repository.h"
#include "packages/user_repository/appwrite_user_repository.h"
#include "packages/worker_repository/worker_repo.h"
#include "ui/contrast_check.h"
#include "support/test_env.h"
#include "components/layout_mode.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {

// Used for both creating the owner and signing in, so the two cannot drift apart.
constexpr const char* kHomePassword = "passwort123";

// The condition repository with an eye on the realtime subscriptions it handed out.
class WatchedConditions : public ConditionRepository {
 public:
  // Every call goes on to the wrapped repository unchanged; only condition() also keeps something
  // for itself.
  explicit WatchedConditions(std::shared_ptr<ConditionRepository> real) : real_(std::move(real)) {}

  std::vector<Condition> listAllConditions() override { return real_->listAllConditions(); }
  PagedResult<Condition> listConditions(long long offset) override {
    return real_->listConditions(offset);
  }
  PagedResult<Condition> queryConditions(const std::string& text, long long offset) override {
    return real_->queryConditions(text, offset);
  }
  Condition getConditionById(const std::string& id) override { return real_->getConditionById(id); }
  Condition createCondition(const Condition& c) override { return real_->createCondition(c); }
  Condition updateCondition(const Condition& c, const std::optional<Condition>& base) override {
    return real_->updateCondition(c, base);
  }
  void deleteCondition(const Condition& c) override { real_->deleteCondition(c); }
  frame::StreamSubscription condition(
      std::function<void(std::optional<Condition>)> listener) override {
    // The wrapped call runs before the lock is taken, so nothing it does happens while mutex_ is
    // held. The kept copy must follow the state of the returned subscription, as active() asks the
    // copies.
    auto s = real_->condition(std::move(listener));
    std::lock_guard lock(mutex_);
    handedOut_.push_back(s);
    return s;
  }
  std::vector<CsvRow> generateCsvRows() override { return real_->generateCsvRows(); }

  // Counts all subscriptions ever given out and never falls. With three given out and two of them
  // ended, this stays 3 while active() returns 1.
  int handedOut() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(handedOut_.size());
  }
  int active() {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& s : handedOut_) n += s.active() ? 1 : 0;
    return n;
  }

 private:
  std::shared_ptr<ConditionRepository> real_;
  std::mutex mutex_;
  std::vector<frame::StreamSubscription> handedOut_;
};

struct ShopSetup {
  // Merged last into the store document, so a key given here replaces the default, for example
  // {"storeNumber", 9} instead of 7.
  Json store = Json::object();  // extra keys of the store document
  // Same version as the one SetUp stores as last seen; a test that changes one may have to change
  // the other.
  Json version{{"version", "2.0.10"}, {"buildNumber", 202411030}, {"mac", false}, {"windows", true},
               {"ios", false},        {"android", false}};
  bool mobile = false;
  bool onboardingSeam = true;  // false: the page of its own
  // Called when the recording functions are already in place, so it can replace any of them. With
  // accounting set, the partner container is assigned afterwards and wins.
  std::function<void(HomeDeps&)> adjust;  // before the pages are composed
  // A stored connection to the accounting service and a partner container that knows
  // it, given to the page as the program gives its own.
  bool accounting = false;
};

// Holds the shop's ids, the containers and the page for one test. Nothing of the shop exists after
// SetUp; start() is separate so that a test can choose its ShopSetup first.
class HomeScreenTest : public BackendTest {
 protected:
  std::string teamId = backend::uniqueId();
  std::string shopDb = backend::uniqueId();
  std::string storeId;
  std::string userId;
  // Begins without a session. start() signs the owner in on this object, and every repository
  // built on it then acts as that owner.
  std::shared_ptr<backend::EmbeddedBackend> app = guest();
  std::shared_ptr<StoreBloc> store;
  std::shared_ptr<WatchedConditions> conditions;
  std::shared_ptr<PartnerBloc> partner;
  std::unique_ptr<StackedPageHost> host;
  // Created in start() and owned by host from then on, so it must not be used once host is reset.
  HomeScreen* home = nullptr;
  HomeDeps homeDeps;

  // What the seams were asked.
  std::vector<QUrl> urls;
  std::vector<std::string> invoices, maintenances;
  // Unlike the other recorded calls, these keep the callback, so a test can close a wizard by
  // calling its entry.
  std::vector<std::function<void()>> onboardings;  // the close of each wizard opened
  std::vector<OwnProfile> profiles;
  int logouts = 0;

  void SetUp() override {
    registerServerFunctions();
    applyTheme(*qApp, Theme::make(ThemeMode::light));
    prefs::setString("lastVersionNumber", "2.0.10");  // no release notes unless a test asks
  }
  // Pages go first because they still refer to the containers closed below. The layout mode and
  // the store context outlive the fixture and are reset for the next test. The null checks cover
  // tests without accounting and those where start() ended early.
  void TearDown() override {
    host.reset();
    setMobileMode(false);
    if (partner) partner->close();
    if (store) store->close();
    // Deferred deletions are asked for by type, because processEvents() alone does not carry them
    // out.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    StoreContext::clear();
  }

  // The asserts inside only leave this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE;
  // otherwise a test would go on with home still null.
  void start(const ShopSetup& setup = {}) {
    server->createDatabase(ids::globalDatabase, "global", "");
    server->createCollection(ids::globalDatabase, ids::stores, "stores");
    server->createDatabase(ids::templateDatabase, "templates", "");
    server->createCollection(ids::templateDatabase, ids::appVersions, "appVersion",
                             {"read(\"any\")"});
    server->createDocument(ids::templateDatabase, ids::appVersions, ids::appVersionDocument,
                           setup.version, std::nullopt);
    // The team comes before the database that is assigned to it and before the store document
    // whose permissions name it.
    server->createTeam(teamId, "Werkstatt");
    server->createDatabase(shopDb, "Werkstatt", teamId);
    for (const char* c : ids::shopCollections) server->createCollection(shopDb, c, c);
    provisioning::makeStrict(*server);
    Json doc = provisioning::storeDocument(
        {.shopName = "Werkstatt Mitte", .ownerEmail = "inhaber@example.de"}, teamId, shopDb);
    doc.update({{"storeNumber", 7}, {"FirstTime", false}});
    doc.update(setup.store);
    storeId = server
                  ->createDocument(ids::globalDatabase, ids::stores, "unique()", doc,
                                   provisioning::storePermissions(teamId))
                  .at("$id")
                  .get<std::string>();
    userId = server->createUser("inhaber@example.de", kHomePassword, "Erika Muster");
    server->addMembership(teamId, userId, {"owner", "admin"});
    // Creates this year's statistics with no warnings, before the store container that reads them
    // exists.
    writeStatistics(0);
    // The repository is a temporary, but the session stays with app. Signing in comes after the
    // membership, so the owner already belongs to the team when the first request is made.
    AppwriteUserRepository(app).signIn("inhaber@example.de", kHomePassword);

    store = std::make_shared<StoreBloc>(std::make_shared<AppwriteStatisticsRepository>(app),
                                        std::make_shared<AppwriteStoreRepository>(app));
    store->add(GetStore{});
    // As the window does: the layout at once, the shop state after it.
    setMobileMode(setup.mobile);
    if (setup.mobile) store->add(SetMobileMode{true});
    // Waits for the store and the layout together, since the two events finish separately and the
    // page is built from both.
    ASSERT_TRUE(waitFor([&] {
      auto s = store->state();
      return s.store && s.mobileMode == setup.mobile;
    })) << store->state().message.value_or("")
        << " status " << static_cast<int>(store->state().status) << " store "
        << store->state().store.has_value() << " mobile " << store->state().mobileMode;

    conditions =
        std::make_shared<WatchedConditions>(std::make_shared<AppwriteConditionRepository>(app));
    HomeDeps deps;
    deps.repositories = makeRepositories(
        app, [this](const std::string& url) { urls.push_back(QUrl(QString::fromStdString(url))); });
    // Replaced before the pages are composed, so that their subscriptions are the ones counted.
    deps.repositories.conditions = conditions;
    deps.store = store;
    deps.client = app;
    deps.logout = [this] { ++logouts; };
    // Addresses opened by the repositories and by the page end up in the same list, in the order
    // of the calls.
    deps.openUrl = [this](const QUrl& url) { urls.push_back(url); };
    // The callback is left unnamed and never called, so a test sees which id was opened but no
    // return from that page.
    deps.openInvoice = [this](QWidget*, const std::string& id, std::function<void()>) {
      invoices.push_back(id);
    };
    deps.openMaintenance = [this](QWidget*, const std::string& id, std::function<void()>) {
      maintenances.push_back(id);
    };
    if (setup.onboardingSeam) {
      // Without this function the page falls back to its own onboarding, which is what
      // onboardingSeam = false tests.
      deps.openOnboarding = [this](QWidget*, std::function<void()> closed) {
        onboardings.push_back(std::move(closed));
      };
    }
    deps.openOwnProfile = [this](QWidget*, const OwnProfile& p, std::function<void()>) {
      profiles.push_back(p);
    };
    if (setup.adjust) setup.adjust(deps);
    if (setup.accounting) {
      const std::string team = "team:" + teamId;
      // Readable and changeable by the team, because the page works as the owner and not as the
      // server. Both expiry times lie ahead, one hour and 30 days, so the stored connection counts
      // as current.
      server->createDocument(
          shopDb, ids::accountingConnections, "unique()",
          Json{{"useCase", "lexoffice"},
               {"userId", "lex-user-1"},
               {"accessToken", "tok-1"},
               {"accessDies", DateTime::now().addHours(1).toUtc().toIso8601String()},
               {"refreshToken", "ref-1"},
               {"refreshDies", DateTime::now().addDays(30).toUtc().toIso8601String()}},
          std::vector<std::string>{"read(\"" + team + "\")", "update(\"" + team + "\")"});
      partner = std::make_shared<PartnerBloc>(deps.repositories.partners);
      partner->add(LoadPartnerConnections{});
      // The page gets the partner container only once the connection is loaded, so a test cannot
      // act before it is known.
      ASSERT_TRUE(waitFor([&] { return !partner->state().partnerConnections.empty(); }));
      deps.partner = partner;
    }
    composeHomePages(deps);
    // Copied after composing, so homeDeps also holds what was composed, such as the settings tiles
    // that tests look up by title.
    homeDeps = deps;

    host = std::make_unique<StackedPageHost>();
    home = new HomeScreen(deps);
    host->addWidget(home);
    host->resize(setup.mobile ? 480 : 1280, 800);
    host->show();
    host->activateWindow();
    // Focus and key events need an active window, so the tests would otherwise depend on what else
    // is on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    ASSERT_TRUE(
        waitFor([&] { return home->myUserBloc()->state().status != MyUserStatus::loading; }));
    // The states are shown, not only reached (a loaded machine delivers them later).
    settle();
  }

  void writeStatistics(long long warningParts) {
    const long long year = DateTime::now().year();
    const std::string id = "statistics" + std::to_string(year);
    const Json data{{"year", year}, {"warningParts", warningParts}};
    // Update first, create if that fails: the call in start() finds no document and creates one
    // such as "statistics2025", later calls in the same year change it.
    try {
      server->updateDocument(shopDb, ids::statistics, id, data, std::nullopt);
    } catch (const backend::BackendException&) {
      server->createDocument(shopDb, ids::statistics, id, data, std::nullopt);
    }
  }
  // Writes past the page's own repositories and returns at once, so a test has to wait until the
  // store container shows the change.
  void changeStore(const Json& data) {
    server->updateDocument(ids::globalDatabase, ids::stores, storeId, data, std::nullopt);
  }

  HomeState menu() const { return home->homeBloc()->state(); }
  void change(HomeStatus entry) {
    home->homeBloc()->add(HomeChangeMenu{.status = entry});
    // The menu state can change before the content does; waiting for the content lets the caller
    // look for widgets of the new entry right away.
    ASSERT_TRUE(waitFor([&] { return home->content()->current() == entry; }));
  }
  QWidget* widget(const QString& name) { return home->findChild<QWidget*>(name); }
  bool shown(const QString& name) {
    QWidget* w = widget(name);
    // A widget that does not exist counts as not shown. One that exists is also hidden when a
    // parent is.
    return w && w->isVisible();
  }
  QLineEdit* codeInput() { return find<QLineEdit>(home, "home.codeField"); }
  void shiftControl() {
    // Chosen once for all four events, so they reach the same widget even if the first presses
    // move the focus.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : home;
    QTest::keyPress(target, Qt::Key_Shift);
    QTest::keyPress(target, Qt::Key_Control, Qt::ShiftModifier);
    QTest::keyRelease(target, Qt::Key_Control, Qt::ShiftModifier);
    QTest::keyRelease(target, Qt::Key_Shift, Qt::ControlModifier);
  }
  // What the page sent is handled by the shop's and the page's containers, and their
  // states are shown.
  void settle() {
    // Call it after the action whose result is to be checked: it waits for work already sent, not
    // for later events.
    ASSERT_TRUE(waitUntilHandled(store, partner, home->homeBloc(), home->myUserBloc(),
                                 home->partnerBloc()));
  }
  // One key event as the window system sends it (QTest's keyPress adds presses of the
  // modifier keys first).
  void rawKey(QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : home;
    QKeyEvent event(type, key, modifiers);
    // sendEvent() delivers before it returns and does not take the event over, so an event on the
    // stack is enough.
    QApplication::sendEvent(target, &event);
  }
};

}  // namespace korvanto::test
