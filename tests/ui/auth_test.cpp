// Start-up, sign-in and sign-out through the real window: the root on a shop provisioned
// in a private embedded backend, the session kept in the data folder as the program does.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>

#include "app/app_view.h"
#include "app/error_screen.h"
#include "app/korvanto_root.h"
#include "app/main_window.h"
#include "app/repositories.h"
#include "app/routes/router.h"
#include "app/splash_screen.h"
#include "components/custom_dialog.h"
#include "components/layout_mode.h"
#include "components/message_bar.h"
#include "components/page_host.h"
#include "components/text_field.h"
#include "components/ui_timers.h"
#include "core/cache.h"
#include "core/config.h"
#include "core/preferences.h"
#include "core/store_context.h"
#include "features/authentication/blocs/authentication/authentication_bloc.h"
#include "features/authentication/blocs/sign_in/first_shop_bloc.h"
#include "features/authentication/blocs/sign_in/sign_in_bloc.h"
#include "features/authentication/screens/welcome_screen.h"
#include "features/front_ends/kiosk/screens/kiosk_entry.h"
#include "features/home/screens/home_content.h"
#include "features/home/screens/home_frame.h"
#include "features/home/screens/home_page.h"
#include "features/home/screens/home_screen.h"
#include "functions/server_functions.h"
#include "functions/shop_provisioning.h"
#include "packages/customer_repository/models/customer.h"
#include "packages/job_repository/models/job.h"
#include "packages/repository_frame/repository_frame.h"
#include "platform/backend/backend_fixture.h"
#include "platform/backend/embedded/embedded_backend.h"
#include "ui/look_at.h"
#include "ui/program_fixture.h"
#include "ui/shell_checks.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

using Branch = KorvantoRoot::Branch;
// Used for each account these tests create through the server. It has 11 characters, so it passes
// the sign-in form's minimum of 8; a shorter value would be stopped by the form before a request
// is made.
constexpr const char* kAuthPassword = "passwort123";

// Base for the sign-in tests. The order in a test matters: provision the shop, then keep a session
// if the start should find one, then call `open`, because the window reads shop and session from
// the folder while it starts. After that a test waits for a branch of the root instead of assuming
// it, since start-up and sign-in finish in the event loop.
class AuthScreens : public ProgramTest {
 protected:
  // Layout mode and theme belong to the whole process, not to one window. A test may end narrow
  // (the 600 px round of the layout test ends at 400) or dark (the dark mode test), and the next
  // test would begin that way without this reset. It comes after the base's own teardown so that
  // these values are the last ones set.
  void TearDown() override {
    ProgramTest::TearDown();
    setMobileMode(false);
    applyTheme(*qApp, Theme::make(ThemeMode::light));
  }

  // The shop, its store document changed by fields; gives that document.
  Json provisionFirstShop(const Json& fields = Json::object()) {
    // The owner's address here has to stay the one that `keepOwnerSession` and the sign-in tests
    // use. `fields` overrides entries of the store document; `{"FirstTime": false}`, for example,
    // keeps the first-run wizard from covering the pages.
    return provisionShop({"Handy Klinik", "chef@example.de", "Inhaber", kAuthPassword}, fields);
  }
  // Call it after `provisionFirstShop`, which creates this user, and before `open`, which reads
  // the kept session. Called later, the window would already have chosen the welcome screen.
  void keepOwnerSession() { keepSession("chef@example.de", kAuthPassword); }

  // A second shop in the same folder, as a server holds many.
  void addShop(const std::string& name, const std::string& email, long long number) {
    // Team and database ids are made here and tie the parts together: the membership, the database
    // and the store document below must all carry the same two values, or the new owner would sign
    // in without reaching this shop.
    const std::string team = backend::uniqueId(), db = backend::uniqueId();
    server->createTeam(team, name);
    server->addMembership(team, server->createUser(email, kAuthPassword, "Inhaber"),
                          {"owner", "admin"});
    server->createDatabase(db, name, team);
    for (const char* c : ids::shopCollections) server->createCollection(db, c, c);
    provisioning::makeStrict(*server);
    // The first shop's document serves as the template, so `provisionFirstShop` must have run: the
    // result is unwrapped without a check. Fields not replaced below, such as settings, stay equal
    // in both shops.
    Json doc = provisioning::existingShop(*server).value();
    // These keys are the backend's own data about the first document. They are dropped so that the
    // copy does not carry that document's identity, times or permissions; the new ones come from
    // the arguments of `createDocument`.
    for (const char* key :
         {"$id", "$createdAt", "$updatedAt", "$permissions", "$databaseId", "$collectionId"})
      doc.erase(key);
    // From here the copy gets what sets the second shop apart. Team and database point at the ones
    // made above; left unchanged, both store documents would lead to the first shop's records.
    doc["storeName"] = name;
    doc["teamID"] = team;
    doc["storeSpecificDatabase"] = db;
    doc["storeNumber"] = number;
    doc["appColor"] = "Color.fromARGB(255, 10, 120, 60)";
    // Read and update are granted to the second shop's team alone. That is what lets two shops
    // share one collection while each owner finds their own store document after signing in.
    const std::string t = "team:" + team;
    server->createDocument(
        ids::globalDatabase, ids::stores, "unique()", doc,
        std::vector<std::string>{"read(\"" + t + "\")", "update(\"" + t + "\")"});
  }

  // The program's window on the folder; the session is read from the folder as at start.
  void open(int width = 1000, bool localServer = true, HomePageFactory makeHome = {}) {
    // With an empty `makeHome` the tests can still wait for the home branch and look at the
    // session and the shop. Those that touch the side bar, pages or editors pass `makeHomePage` to
    // get the real home screen.
    AppDeps deps = programDeps(localServer);
    deps.makeHome = std::move(makeHome);
    showWindow(std::move(deps), width, 700);
  }

  // Looked up anew on each call, because a test may destroy the window and open another one. The
  // result is null when the window has no such child.
  KorvantoRoot* root() const { return window->findChild<KorvantoRoot*>(QStringLiteral("root")); }
  // A missing root counts as `Branch::none`, so a wait that polls early goes on polling instead of
  // dereferencing null.
  Branch branch() const {
    auto* r = root();
    return r ? r->branch() : Branch::none;
  }
  // Gives false when the branch is not reached in time. Callers wrap it in `ASSERT_TRUE`, since
  // the steps after it would act on widgets of a screen that is not there.
  bool waitForBranch(Branch b) {
    return waitFor([&] { return branch() == b; });
  }
  // Clearing comes first because the form keeps its text after a failed attempt; without it a
  // second `signIn` would append to the old address. The text goes in as key events, so the field
  // reacts as it does to a user. The assertion leaves this function alone, not the calling test.
  void type(const QString& field, const QString& text) {
    auto* input = find<QLineEdit>(window.get(), field);
    ASSERT_NE(input, nullptr);
    input->setFocus();
    input->clear();
    QTest::keyClicks(input, text);
  }
  // Returns right after the click, before any answer from the backend. The caller waits for what
  // it expects: another branch, a message bar or an error under a field.
  void signIn(const QString& email, const QString& password) {
    type(QStringLiteral("signIn.email"), email);
    type(QStringLiteral("signIn.password"), password);
    QTest::mouseClick(find<QPushButton>(window.get(), QStringLiteral("signIn.submit")),
                      Qt::LeftButton);
  }
  // The state is taken once, so the check for a shop and the reading of its name concern the same
  // state. Without a shop the name is empty, which then fails a comparison with an expected name.
  std::string shownShopName() const {
    const auto s = store->state();
    return s.store ? s.store->storeName : std::string();
  }
};

// Covers a start with a shop but no session. The offer to set up a shop is checked after a short
// pause, because a button that appears late would be missed by a look right after the branch
// changes.
TEST_F(AuthScreens, WithoutASessionTheWelcomeScreenShows) {
  provisionFirstShop();
  open();
  ASSERT_TRUE(waitForBranch(Branch::welcome));
  EXPECT_EQ(text(window.get(), QStringLiteral("welcome.title")), QStringLiteral("Willkommen"));
  EXPECT_NE(window->findChild<QLineEdit*>(QStringLiteral("signIn.email")), nullptr);
  // A shop exists: nothing to set up.
  QTest::qWait(100);
  EXPECT_FALSE(find<QPushButton>(window.get(), QStringLiteral("welcome.firstShop"))->isVisible());
  EXPECT_FALSE(store->state().store.has_value());
  // The preferences reached the cache at start.
  EXPECT_EQ(cache().get<long long>("keypadNumber"), 1);
}

// The session is written to the folder before the window exists and nothing is typed, so reaching
// home shows that the start itself restored it. The database id must be set too, since the shop's
// records are reached through it.
TEST_F(AuthScreens, AStoredSessionGoesStraightToHome) {
  provisionFirstShop();
  keepOwnerSession();
  open();
  ASSERT_TRUE(waitForBranch(Branch::home));
  EXPECT_EQ(shownShopName(), "Handy Klinik");
  EXPECT_FALSE(StoreContext::databaseId().empty());
  EXPECT_NE(root()->current(), nullptr);
}

// Uses the real home page, because the test looks for its object name `home` both when it appears
// and when it goes. The sign-out is sent as an event to the authentication bloc, not clicked.
TEST_F(AuthScreens, SignInShowsTheHomeScreenAndItsLogoutLeadsBack) {
  provisionFirstShop();
  open(1000, true,
       [](const HomeDeps& deps, QWidget* parent) { return makeHomePage(deps, parent); });
  ASSERT_TRUE(waitForBranch(Branch::welcome));
  signIn(QStringLiteral("chef@example.de"), QString::fromLatin1(kAuthPassword));
  ASSERT_TRUE(waitForBranch(Branch::home));
  ASSERT_NE(root()->current(), nullptr);
  EXPECT_EQ(root()->current()->objectName(), QStringLiteral("home"));
  window->authentication()->add(AuthenticationLogout{});
  ASSERT_TRUE(waitForBranch(Branch::welcome));
  // Polled rather than checked once: the root may already report the welcome branch while the old
  // home widget still waits to be deleted.
  EXPECT_TRUE(
      waitFor([&] { return window->findChild<QWidget*>(QStringLiteral("home")) == nullptr; }));
}

// The second click follows the first with no wait in between, so it falls into the running
// attempt. A second request would be answered with a message about being signed in already, which
// is what the end of the test looks for.
TEST_F(AuthScreens, ASecondClickDuringTheAttemptSendsNothing) {
  provisionFirstShop();
  open();
  ASSERT_TRUE(waitForBranch(Branch::welcome));
  signIn(QStringLiteral("chef@example.de"), QString::fromLatin1(kAuthPassword));
  QTest::mouseClick(find<QPushButton>(window.get(), QStringLiteral("signIn.submit")),
                    Qt::LeftButton);
  ASSERT_TRUE(waitForBranch(Branch::home));
  // An absent message proves something only after it had time to come. The pause gives a second
  // answer the chance to show itself before the check.
  QTest::qWait(300);
  // Not "Sie sind bereits angemeldet.": only one attempt was made.
  EXPECT_EQ(MessageBar::shownIn(window.get()), nullptr);
}

// Seven characters are one below the minimum, the closest value that must be refused. The address
// is valid and belongs to a real user, so nothing but the password's length can stop the attempt.
TEST_F(AuthScreens, ASevenCharacterPasswordIsRefusedWithoutARequest) {
  provisionFirstShop();
  open();
  ASSERT_TRUE(waitForBranch(Branch::welcome));
  signIn(QStringLiteral("chef@example.de"), QStringLiteral("passwor"));
  EXPECT_EVENTUALLY_EQ(text(window.get(), QStringLiteral("signIn.passwordError")),
                       QStringLiteral("Bitte ein gültiges Passwort mit mind. 8 Zeichen eingeben"));
  // Waits until authentication and store have worked through what was sent to them. Checked
  // earlier, the state could still look untouched although a request was on its way.
  ASSERT_TRUE(waitUntilHandled(window->authentication(), store));
  EXPECT_EQ(branch(), Branch::welcome);
  EXPECT_EQ(MessageBar::shownIn(window.get()), nullptr);
  EXPECT_EQ(window->authentication()->state().status, AuthenticationStatus::unauthenticated);
}

TEST_F(AuthScreens, FormMistakesAreShownUnderTheFields) {
  provisionFirstShop();
  open();
  ASSERT_TRUE(waitForBranch(Branch::welcome));
  // Each row is typed into the same form, and an empty expected text means that no error may stand
  // there. So the rows also check clearing: after the first row the password error shows, and the
  // second row, with a good password, must find it gone.
  struct Case {
    const char* email;
    const char* password;
    const char* emailError;
    const char* passwordError;
  } cases[] = {
      {"", "", "E-Mail kann nicht leer sein", "Passwort kann nicht leer sein"},
      {"chef", "passwort123", "Bitte gültige E-Mail-Adresse eingeben", ""},
      {"chef@example.de", "", "", "Passwort kann nicht leer sein"},
  };
  for (const Case& c : cases) {
    // The form's own checks run within the click, so both error texts can be read directly
    // afterwards without waiting.
    signIn(QString::fromUtf8(c.email), QString::fromUtf8(c.password));
    EXPECT_EQ(text(window.get(), QStringLiteral("signIn.emailError")),
              QString::fromUtf8(c.emailError))
        << c.email;
    EXPECT_EQ(text(window.get(), QStringLiteral("signIn.passwordError")),
              QString::fromUtf8(c.passwordError))
        << c.email;
  }
  ASSERT_TRUE(waitUntilHandled(window->authentication(), store));
  EXPECT_EQ(branch(), Branch::welcome);
}

TEST_F(AuthScreens, AWrongPasswordIsReportedForFifteenSeconds) {
  // Created before the window, so that the bar's timer is already under manual control when the
  // failure is shown. The 15 seconds then pass in two steps without real waiting.
  ManualUiTimers timers;
  provisionFirstShop();
  open();
  ASSERT_TRUE(waitForBranch(Branch::welcome));
  signIn(QStringLiteral("chef@example.de"), QStringLiteral("falsches-passwort"));
  ASSERT_TRUE(waitFor([&] { return MessageBar::shownIn(window.get()) != nullptr; }));
  MessageBar* bar = MessageBar::shownIn(window.get());
  EXPECT_EQ(bar->title(), QStringLiteral("Fehler"));
  EXPECT_EQ(bar->text(), QStringLiteral("E-Mail oder Passwort nicht korrekt."));
  EXPECT_EQ(bar->kind(), MessageKind::error);
  // Brackets the limit: at 14.9 s the very same bar must still be shown, and 0.2 s later, at 15.1
  // s, it must be gone. Comparing the pointer also excludes a new bar that took the place of the
  // first.
  timers.advance(std::chrono::milliseconds(14900));
  EXPECT_EQ(MessageBar::shownIn(window.get()), bar);
  timers.advance(std::chrono::milliseconds(200));
  EXPECT_EQ(MessageBar::shownIn(window.get()), nullptr);
  // The form stays filled in.
  EXPECT_EQ(find<QLineEdit>(window.get(), QStringLiteral("signIn.email"))->text(),
            QStringLiteral("chef@example.de"));
  EXPECT_EQ(branch(), Branch::welcome);
}

// The failed attempt comes first and its bar is waited for, so there is surely an old message when
// the good attempt succeeds. Otherwise the test could pass without anything to take away.
TEST_F(AuthScreens, ASuccessfulSignInTakesTheEarlierFailureAway) {
  provisionFirstShop();
  open();
  ASSERT_TRUE(waitForBranch(Branch::welcome));
  signIn(QStringLiteral("chef@example.de"), QStringLiteral("falsches-passwort"));
  ASSERT_TRUE(waitFor([&] { return MessageBar::shownIn(window.get()) != nullptr; }));
  signIn(QStringLiteral("chef@example.de"), QString::fromLatin1(kAuthPassword));
  ASSERT_TRUE(waitForBranch(Branch::home));
  // A bar of another kind is accepted, because a successful sign-in may have a message of its own.
  // The queue is checked as well: a failure still waiting there would come up later over the home
  // screen.
  EXPECT_TRUE(waitFor([&] {
    MessageBar* bar = MessageBar::shownIn(window.get());
    return !bar || bar->kind() != MessageKind::error;
  }));
  EXPECT_EQ(MessageBar::queuedIn(window.get()), 0);
}

TEST_F(AuthScreens, SignOutAndSignInToASecondShopStartClean) {
  provisionFirstShop();
  addShop("Werkstatt Süd", "sued@example.de", 2);
  open();
  ASSERT_TRUE(waitForBranch(Branch::welcome));
  signIn(QStringLiteral("chef@example.de"), QString::fromLatin1(kAuthPassword));
  ASSERT_TRUE(waitForBranch(Branch::home));
  EXPECT_EQ(shownShopName(), "Handy Klinik");
  // Kept in a variable because the sign-out empties the id held by `StoreContext`. The comparison
  // after the second sign-in needs the old value.
  const std::string firstDatabase = StoreContext::databaseId();
  // Entries the first shop left behind.
  cache().set("createdError", std::string("Displaybruch"));
  // One key is fixed and this one contains a year. Both must vanish, so clearing a list of fixed
  // names would not be enough to pass.
  cache().set("statistics_2024_id", std::string("erstes"));

  window->authentication()->add(AuthenticationLogout{});
  ASSERT_TRUE(waitForBranch(Branch::welcome));
  // The welcome branch can show before the store has let go of its shop, hence a second wait. The
  // database id is checked after it, as an id left over here would send the next user's requests
  // to the first shop.
  ASSERT_TRUE(waitFor([&] { return !store->state().store.has_value(); }));
  EXPECT_TRUE(StoreContext::databaseId().empty());

  signIn(QStringLiteral("sued@example.de"), QString::fromLatin1(kAuthPassword));
  ASSERT_TRUE(waitForBranch(Branch::home));
  EXPECT_EQ(shownShopName(), "Werkstatt Süd");
  // The shop's name alone would not show that the data comes from the right place. The database id
  // must have changed along with it, and the cache entries of the first shop must not have come
  // across.
  EXPECT_NE(StoreContext::databaseId(), firstDatabase);
  EXPECT_FALSE(cache().contains("createdError"));
  EXPECT_FALSE(cache().contains("statistics_2024_id"));
}

// Two programs on one data folder (the pad beside the main window) share the session
// kept there. Signed out in the other one, which then signs in as another worker, this
// window goes to the sign-in screen and says why, instead of showing empty lists.
TEST_F(AuthScreens, ASessionEndedInTheOtherProgramLeadsBackToSignInWithASentence) {
  const Json shop = provisionFirstShop();
  // Puts a second user into the same shop's team, with no roles. `createUser` gives the id that
  // the membership needs. Both workers belong to one shop, so the change of session is what the
  // window has to notice, not a change of shop.
  server->addMembership(shop.at("teamID").get<std::string>(),
                        server->createUser("kollege@example.de", kAuthPassword, "Kollege"), {});
  keepOwnerSession();
  open(1000, true,
       [](const HomeDeps& deps, QWidget* parent) { return makeHomePage(deps, parent); });
  ASSERT_TRUE(waitForBranch(Branch::home));
  // Taken while the session is still good: an ordinary start shows no notice, so the one found
  // later comes from the ended session.
  EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("welcome.notice")), nullptr);

  // A second backend on the same folder plays the other program. It finds the owner's session
  // without signing in, which the next line confirms; if the two did not share it, deleting it
  // here would mean nothing to the window.
  auto other = backend::EmbeddedBackend::open(dir.path(), {true});
  ASSERT_EQ(other->getAccount().at("email"), "chef@example.de");
  other->deleteSession("current");
  other->createEmailPasswordSession("kollege@example.de", kAuthPassword);
  // Nothing is clicked or sent in this window. It has to find out by itself that its session is
  // gone, and then remove the home page, show the notice and drop the database id.
  ASSERT_TRUE(waitForBranch(Branch::welcome));
  EXPECT_TRUE(waitFor([&] { return window->findChild<QWidget*>(QStringLiteral("home")) == nullptr; }));
  auto* notice = find<QLabel>(window.get(), QStringLiteral("welcome.notice"));
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->isVisible());  // not under the wizard the new shop opened
  EXPECT_EQ(notice->text(), QString::fromUtf8(kSessionEndedElsewhere));
  EXPECT_TRUE(StoreContext::databaseId().empty());
  lookAt(window.get(), "welcome-session-ended");

  // Signed in here again: the shop is back, the other program keeps its own worker.
  signIn(QStringLiteral("chef@example.de"), QString::fromLatin1(kAuthPassword));
  ASSERT_TRUE(waitForBranch(Branch::home));
  EXPECT_EQ(shownShopName(), "Handy Klinik");
  // Signing in again in this window must not overwrite the session of the other program. Each now
  // holds its own worker, although both work on one folder.
  EXPECT_EQ(other->getAccount().at("email"), "kollege@example.de");
}

TEST_F(AuthScreens, AStartFailureShowsTheErrorScreenAndZumLoginLeadsToSignIn) {
  provisionFirstShop();
  {
    // The inner block matters: `QSettings` writes pending changes to disk when it is destroyed, so
    // the file holds the value before `open` reads it.
    QSettings s(QString::fromStdString(prefs::filePath()), QSettings::IniFormat);
    // A word that is neither true nor false, stored where a switch is expected. The start has to
    // stop at it instead of choosing a theme, and the error text must name this key so that the
    // user can find the entry.
    s.setValue("korvantoLight", "vielleicht");
  }
  open();
  ASSERT_TRUE(waitForBranch(Branch::error));
  EXPECT_EQ(text(window.get(), QStringLiteral("error.title")), QStringLiteral("Oh nein!"));
  EXPECT_NE(
      text(window.get(), QStringLiteral("error.message")).indexOf(QStringLiteral("korvantoLight")),
      -1);
  // The way out has to work although the start failed. Afterwards the status is a plain
  // `unauthenticated`, so the sign-in form is ready for an attempt.
  QTest::mouseClick(find<QPushButton>(window.get(), QStringLiteral("error.toLogin")),
                    Qt::LeftButton);
  ASSERT_TRUE(waitForBranch(Branch::welcome));
  EXPECT_EQ(window->authentication()->state().status, AuthenticationStatus::unauthenticated);
}

TEST_F(AuthScreens, AShopThatCannotBeLoadedKeepsTheSplashUnderTheErrorPage) {
  provisionFirstShop();
  // This user can sign in but belongs to no team, so no store document is open to them.
  // Authentication succeeds and the loading of the shop fails, which is the case under test.
  server->createUser("ohne-team@example.de", kAuthPassword, "Ohne Team");
  open();
  ASSERT_TRUE(waitForBranch(Branch::welcome));
  signIn(QStringLiteral("ohne-team@example.de"), QString::fromLatin1(kAuthPassword));
  // Here the error page lies on the router, over a root that stays at its splash. That differs
  // from a failed start, where the root itself changes to `Branch::error`; the checks therefore
  // look at the depth and the top page, not at the branch.
  ASSERT_TRUE(waitFor([&] { return window->router().depth() == 1; }));
  EXPECT_EQ(branch(), Branch::splash);
  auto* page = window->router().top();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->objectName(), QStringLiteral("error"));
  EXPECT_FALSE(text(page, QStringLiteral("error.message")).isEmpty());
  // "Zum Login": the welcome screen, not the error page over it.
  QTest::mouseClick(find<QPushButton>(page, QStringLiteral("error.toLogin")), Qt::LeftButton);
  ASSERT_TRUE(waitForBranch(Branch::welcome));
  // Both have to change: the root goes to the welcome screen and the router is emptied. A page
  // left on the router would cover the sign-in form.
  EXPECT_EQ(window->router().depth(), 0);
}

TEST_F(AuthScreens, DarkModeStartsWithTheShopAndStaysAfterSignOut) {
  provisionFirstShop();
  // Written before `open`, so the start finds it. The dark setting then takes effect in two
  // stages: the welcome screen stays light, and the theme turns dark once a shop is loaded.
  prefs::setBool("korvantoLight", false);
  open();
  ASSERT_TRUE(waitForBranch(Branch::welcome));
  EXPECT_EQ(currentTheme().mode, ThemeMode::light);  // the welcome screen stays light
  signIn(QStringLiteral("chef@example.de"), QString::fromLatin1(kAuthPassword));
  ASSERT_TRUE(waitForBranch(Branch::home));
  ASSERT_TRUE(waitFor([&] { return currentTheme().mode == ThemeMode::dark; }));
  window->authentication()->add(AuthenticationLogout{});
  ASSERT_TRUE(waitForBranch(Branch::welcome));
  // The theme is expected not to change, so the events of the sign-out must be worked through
  // first. A look too early would pass even if the theme turned light a moment later.
  ASSERT_TRUE(waitUntilHandled(window->authentication(), store));
  EXPECT_EQ(currentTheme().mode, ThemeMode::dark);
}

TEST_F(AuthScreens, TheLayoutIsTakenFromTheWidthAtTheSplashScreenAndFollowsIt) {
  provisionFirstShop();
  keepOwnerSession();
  // The two widths lie on either side of the limit. 599 must start as mobile and 600 as desktop,
  // so an error of one pixel in the comparison fails one of the rounds.
  for (int width : {599, 600}) {
    SCOPED_TRACE(width);
    // Set back in each round, so that the mode read after the start was taken from this window's
    // width and not left over from the round before.
    setMobileMode(false);
    open(width);
    ASSERT_TRUE(waitForBranch(Branch::home));
    EXPECT_EQ(store->state().mobileMode, width < 600);
    EXPECT_EQ(mobileMode(), width < 600);
    // A later size across the line changes the layout, in both directions.
    window->resize(width < 600 ? 1000 : 400, 700);
    // The resize went to the opposite side, so the expectation is turned round. Starting at 599
    // the window is now 1000 wide and `width >= 600` is false; starting at 600 it is 400 wide and
    // mobile is true.
    EXPECT_EVENTUALLY_EQ(store->state().mobileMode, width >= 600);
    EXPECT_EQ(mobileMode(), width >= 600);
    // The window goes before the store is closed, and the next round opens a new one on the same
    // folder. The kept session is still there, so that round reaches home as well.
    window.reset();
    store->close();
  }
}

TEST_F(AuthScreens, TheWindowGoesFrom1440To480AndBackAndThePagesFollow) {
  // Past the first-run wizard, which would cover the pages.
  provisionFirstShop(Json{{"FirstTime", false}});
  keepOwnerSession();
  setMobileMode(false);
  open(1440, true, [](const HomeDeps& deps, QWidget* parent) { return makeHomePage(deps, parent); });
  ASSERT_TRUE(waitForBranch(Branch::home));
  HomeScreen* home = nullptr;
  // The home screen is made after the branch changes, so the lambda assigns the pointer while
  // polling. It stays valid for the whole test, because the resizes below must not rebuild
  // anything.
  ASSERT_TRUE(waitFor([&] { return (home = window->findChild<HomeScreen*>("home")) != nullptr; }));
  ASSERT_TRUE(waitFor([&] { return home->isVisible() && home->sideBar()->isVisible(); }));

  for (HomeStatus entry : {HomeStatus::jobs, HomeStatus::dashboard, HomeStatus::customers,
                           HomeStatus::settings, HomeStatus::general, HomeStatus::devices}) {
    SCOPED_TRACE(static_cast<int>(entry));
    home->homeBloc()->add(HomeChangeMenu{.status = entry});
    // The bloc takes the event now and the content follows later. `screen()` must not be read
    // before `current()` has changed, or the checks would run on the previous page.
    ASSERT_TRUE(waitFor([&] { return home->content()->current() == entry; }));
    QWidget* page = home->content()->screen();
    // Null on each page but the jobs page. The text typed here goes through all the widths that
    // follow and shows that the page's widgets survive the change of layout.
    QLineEdit* search = entry == HomeStatus::jobs ? find<QLineEdit>(page, "jobs.search") : nullptr;
    if (search) QTest::keyClicks(search, "Akku");
    // As a hand drags the window's edge: across the line to the mobile layout and back.
    for (const int width : {1440, 900, 899, 600, 599, 480, 599, 600, 1440}) {
      // The widths sit close to the limit on purpose. Going down, 600 is still desktop and 599 is
      // mobile; going up, 599 to 600 turns it back. Between 900 and 899 the mode must not change,
      // nor when 480 goes to 599.
      SCOPED_TRACE(width);
      window->resize(width, 900);
      QApplication::processEvents();
      // Below 600 the narrow form, from 600 up the wide one, whatever the page holds.
      const bool mobile = width < kMobileWidth;
      EXPECT_EQ(mobileMode(), mobile);
      if (!mobile) {
        EXPECT_LE(page->minimumSizeHint().width(), page->width()) << windowWidestChain(window.get());
      }
      // No page holds the window wider than asked; the mobile layout goes down to 480.
      EXPECT_EQ(window->width(), width) << windowWidestChain(window.get());
      // `mobileMode()` changes within the resize, while the store's state gets the value through
      // an event. That is why this one is waited for and the other is compared at once.
      EXPECT_EVENTUALLY_EQ(store->state().mobileMode, mobile);
      EXPECT_EVENTUALLY_EQ(home->bottomBar()->isVisible(), mobile);
      EXPECT_EQ(home->sideBar()->isVisible(), !mobile);
      if (mobile) {
        EXPECT_LE(window->minimumSizeHint().width(), 480) << windowWidestChain(window.get());
      }
      // The page is the same one: nothing rebuilt, typed text kept.
      EXPECT_EQ(home->content()->screen(), page);
      QApplication::processEvents();
      // Where a list's columns do not fit even narrowed, its table scrolls in its own area.
      EXPECT_EQ(windowSidewaysScrolling(window.get(), width < 1440), "");
      if (search) {
        EXPECT_EQ(search->text(), "Akku");
        // The jobs page holds both forms, cards for the narrow layout and a table for the wide
        // one, and shows one of them. The price search goes with the table, the menu button with
        // the cards. The first check waits for the switch, after which the others can be read
        // directly.
        EXPECT_EVENTUALLY_EQ(find<QWidget>(page, "jobs.cards")->isVisible(), mobile);
        EXPECT_EQ(find<QWidget>(page, "jobs.table")->isVisible(), !mobile);
        EXPECT_EQ(find<QWidget>(page, "jobs.findPrice")->isVisible(), !mobile);
        EXPECT_EQ(find<QWidget>(page, "jobs.menu")->isVisible(), mobile);
      }
    }
  }
}

// Every page of the side bar fits a 480 px window with records that have long values:
// nothing holds the window wider and nothing is cut off at the right.
TEST_F(AuthScreens, EverySideBarPageFitsTheWindowAt480) {
  const Json shop = provisionFirstShop(Json{{"FirstTime", false}});
  const std::string db = shop.value("storeSpecificDatabase", std::string());
  Customer customer;
  customer.number = "10042";
  customer.firstName = "Maximiliane";
  customer.lastName = "Mustermann-Schwarzenberger";
  // An address like this has no space to wrap at, so a label or cell that does not shorten its
  // text would push the page wider than 480.
  customer.email = "maximiliane.mustermann-schwarzenberger@beispiel-werkstatt.de";
  customer.category = "Person";
  // Written straight to the shop's database before the window opens, so that the pages find the
  // long values in their first load and no reload is needed.
  server->createDocument(db, ids::customers, "unique()", customer.toEntity().toJson(),
                         std::nullopt);
  Job job;
  job.number = "2024-000123";
  job.modell = "Samsung Galaxy S23 Ultra Enterprise Edition";
  job.customer = "Maximiliane Mustermann-Schwarzenberger";
  server->createDocument(db, ids::jobs, "unique()", job.toEntity().toJson(), std::nullopt);
  keepOwnerSession();
  setMobileMode(false);
  open(1280, true, [](const HomeDeps& deps, QWidget* parent) { return makeHomePage(deps, parent); });
  ASSERT_TRUE(waitForBranch(Branch::home));
  HomeScreen* home = nullptr;
  ASSERT_TRUE(waitFor([&] { return (home = window->findChild<HomeScreen*>("home")) != nullptr; }));
  ASSERT_TRUE(waitFor([&] { return home->isVisible(); }));
  window->resize(480, 800);
  EXPECT_EVENTUALLY_EQ(store->state().mobileMode, true);
  for (HomeStatus entry : {HomeStatus::dashboard, HomeStatus::jobs, HomeStatus::customers,
                           HomeStatus::invoices, HomeStatus::inventory, HomeStatus::maintenance,
                           HomeStatus::settings}) {
    SCOPED_TRACE(toString(entry));
    home->homeBloc()->add(HomeChangeMenu{.status = entry});
    ASSERT_TRUE(waitFor([&] { return home->content()->current() == entry; }));
    ASSERT_TRUE(waitFor([&] { return !loadingIn(window.get()); }));  // its first records
    // Asked for again on each page after its records have arrived. A page whose contents need more
    // room would keep the window wider than this, and the width check two lines on would report it
    // together with the widgets that cause it.
    window->resize(480, 800);
    QApplication::processEvents();
    EXPECT_EQ(window->width(), 480) << windowWidestChain(window.get());
    EXPECT_LE(window->minimumSizeHint().width(), 480) << windowWidestChain(window.get());
    EXPECT_EQ(windowSidewaysScrolling(window.get()), "");
    // A way to the other pages: the menu (the settings home's tiles) or a back arrow.
    if (entry == HomeStatus::settings) continue;
    // The button is found by the ending of its name, since each page names its own. Hidden ones
    // are skipped: a page can hold a button for the other layout, and a click on that would prove
    // nothing about this one.
    QAbstractButton* way = nullptr;
    for (auto* b : home->content()->screen()->findChildren<QAbstractButton*>())
      if (b->isVisible() &&
          (b->objectName().endsWith(".menu") || b->objectName().endsWith(".back")))
        way = b;
    ASSERT_NE(way, nullptr) << "no menu and no back arrow";
    QTest::mouseClick(way, Qt::LeftButton);
    // Narrow, the side bar is hidden, so this button is the way out of a page. Menu and back arrow
    // alike must lead to the settings home, which is why that page itself leaves the loop before
    // this step.
    EXPECT_TRUE(waitFor([&] { return home->content()->current() == HomeStatus::settings; }));
  }
}

// A window narrowed from wide in one move (one resize, as a window manager's drag ends)
// goes down to the page's narrow form, and widened again in one move the side bar is
// whole and answers: on every page of the side bar, and in the job and invoice editors.
TEST_F(AuthScreens, OneMoveToNarrowAndOneBackOnEveryPage) {
  provisionFirstShop(Json{{"FirstTime", false}});
  keepOwnerSession();
  setMobileMode(false);
  open(1280, true, [](const HomeDeps& deps, QWidget* parent) { return makeHomePage(deps, parent); });
  window->resize(1280, 800);
  ASSERT_TRUE(waitForBranch(Branch::home));
  HomeScreen* home = nullptr;
  ASSERT_TRUE(waitFor([&] { return (home = window->findChild<HomeScreen*>("home")) != nullptr; }));
  ASSERT_TRUE(waitFor([&] { return home->isVisible() && home->sideBar()->isVisible(); }));
  // Several widgets can carry the same name, for instance on a page kept behind an editor. This
  // gives the first one that is visible, or null, so it serves as a question as well as a way to
  // get the widget.
  const auto shown = [&](const QString& name) {
    for (auto* w : window->findChildren<QWidget*>(name))
      if (w->isVisible()) return w;
    return static_cast<QWidget*>(nullptr);
  };
  // One resize to 480, one back; the page shown goes narrow and comes back wide.
  const auto narrowAndBack = [&](const std::function<void(bool mobile)>& check) {
    // The width is checked twice around the events: once for the resize itself, once after the
    // layouts have run, since a layout that needs more room can widen the window afterwards.
    // `check` is called with true while narrow and with false once wide again.
    window->resize(480, 800);
    EXPECT_EQ(window->width(), 480) << windowWidestChain(window.get());
    EXPECT_EQ(mobileMode(), true);
    EXPECT_EVENTUALLY_EQ(store->state().mobileMode, true);
    QApplication::processEvents();
    EXPECT_EQ(window->width(), 480) << windowWidestChain(window.get());
    EXPECT_EQ(windowSidewaysScrolling(window.get()), "");
    check(true);
    window->resize(1280, 800);
    EXPECT_EQ(window->width(), 1280);
    EXPECT_EQ(mobileMode(), false);
    EXPECT_EVENTUALLY_EQ(store->state().mobileMode, false);
    QApplication::processEvents();
    check(false);
  };
  // The second value is the end of the entry's object name. The pages are reached by clicks on the
  // side bar, not by events to the bloc, so an entry that no longer answers after the previous
  // round stops the test here.
  for (auto [entry, nav] : {std::pair{HomeStatus::dashboard, "dashboard"},
                            {HomeStatus::customers, "customers"},
                            {HomeStatus::jobs, "jobs"},
                            {HomeStatus::invoices, "invoices"},
                            {HomeStatus::inventory, "inventory"},
                            {HomeStatus::settings, "settings"}}) {
    SCOPED_TRACE(nav);
    QTest::mouseClick(
        home->sideBar()->findChild<QWidget*>(QStringLiteral("home.nav.") + QString::fromLatin1(nav)),
        Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return home->content()->current() == entry; }));
    ASSERT_TRUE(waitFor([&] { return !loadingIn(window.get()); }));  // its first records
    narrowAndBack([&](bool mobile) {
      EXPECT_EVENTUALLY_EQ(home->bottomBar()->isVisible(), mobile);
      EXPECT_EQ(home->sideBar()->isVisible(), !mobile);
      if (entry == HomeStatus::jobs) {
        EXPECT_EVENTUALLY_EQ(shown("jobs.cards") != nullptr, mobile);
      }
    });
    // Asked after the window is wide again, on each page. The result is a text that is empty when
    // the side bar is in order, so a failure prints what is wrong.
    EXPECT_EVENTUALLY_EQ(sideBarFaults(home), "");
  }
  // The editors, opened wide.
  for (const char* list : {"jobs", "invoices"}) {
    SCOPED_TRACE(list);
    const QString name = QString::fromLatin1(list);
    QTest::mouseClick(home->sideBar()->findChild<QWidget*>("home.nav." + name), Qt::LeftButton);
    QWidget* add = nullptr;
    ASSERT_TRUE(waitFor([&] { return (add = shown(name + ".add")) != nullptr; }));
    QTest::mouseClick(add, Qt::LeftButton);
    const QString back = name == "jobs" ? QStringLiteral("job.back") : QStringLiteral("invoice.back");
    ASSERT_TRUE(waitFor([&] { return shown(back) != nullptr; }));
    // An editor has no cards or table to compare. What counts is that it is still open in both
    // layouts, which its visible back button shows.
    narrowAndBack([&](bool) { EXPECT_NE(shown(back), nullptr); });
    QTest::mouseClick(shown(back), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return shown(back) == nullptr; }));
    EXPECT_EVENTUALLY_EQ(sideBarFaults(home), "");
  }
  // Between the phone's width and the room the columns want: the desktop frame and the
  // table stay, the table fits itself in instead of holding the window.
  QTest::mouseClick(home->sideBar()->findChild<QWidget*>("home.nav.jobs"), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return home->content()->current() == HomeStatus::jobs; }));
  // Above the limit of 600, so the desktop layout stays, but with little room for the columns. The
  // page's minimum has to fit its width, and the table may scroll within its own area.
  window->resize(650, 800);
  EXPECT_EQ(window->width(), 650) << windowWidestChain(window.get());
  QApplication::processEvents();
  EXPECT_LE(home->content()->screen()->minimumSizeHint().width(),
            home->content()->screen()->width())
      << windowWidestChain(window.get());
  EXPECT_FALSE(mobileMode());
  EXPECT_NE(shown("jobs.table"), nullptr);
  EXPECT_EQ(windowSidewaysScrolling(window.get(), true), "");
  window->resize(1280, 800);
  QApplication::processEvents();
  EXPECT_EVENTUALLY_EQ(sideBarFaults(home), "");

  // A window manager's drag: many resizes through every width, narrow and back.
  for (int w = 1280; w >= 480; w -= 40) {
    // Goes from 1280 to 480 in 20 steps of 40. The layout turns mobile between 600 and 560 and
    // back between the same two on the way up. The short wait lets the event loop handle each size
    // before the next, as in a real drag.
    window->resize(w, 800);
    QTest::qWait(5);
  }
  for (int w = 480; w <= 1280; w += 40) {
    window->resize(w, 800);
    QTest::qWait(5);
  }
  EXPECT_EVENTUALLY_EQ(sideBarFaults(home), "");

  // The same middle width from an open editor: back on the list, a click where an entry
  // is drawn reaches that entry.
  QWidget* add = nullptr;
  ASSERT_TRUE(waitFor([&] { return (add = shown("jobs.add")) != nullptr; }));
  QTest::mouseClick(add, Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return shown("job.back") != nullptr; }));
  // Here the size changes while the editor is on top, so the list and side bar are brought up to
  // date away from the user's view. After going back they have to fit the width of 1280 again.
  window->resize(650, 800);
  settleLayout(window.get());
  window->resize(1280, 800);
  settleLayout(window.get());
  QTest::mouseClick(shown("job.back"), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return shown("job.back") == nullptr; }));
  EXPECT_EVENTUALLY_EQ(sideBarFaults(home), "");
  // Moves away from the jobs page first. The click further down is meant to open it, and that
  // would show nothing if it were already the current page.
  QTest::mouseClick(home->sideBar()->findChild<QWidget*>("home.nav.customers"), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return home->content()->current() == HomeStatus::customers; }));
  auto* jobsEntry = home->sideBar()->findChild<QWidget*>("home.nav.jobs");
  // Takes the middle of the entry in the side bar's coordinates and asks what lies at that point.
  // If something covered the entry or its place were out of date, `childAt` would give another
  // widget and the click would not lead to the jobs page.
  const QPoint drawn = jobsEntry->mapTo(home->sideBar(), jobsEntry->rect().center());
  QWidget* hit = home->sideBar()->childAt(drawn);
  ASSERT_NE(hit, nullptr);
  // The click goes to the widget that was found, so the point is converted into that widget's
  // coordinates. Clicking the entry directly would reach it even when covered and hide the
  // problem.
  QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(home->sideBar(), drawn));
  EXPECT_TRUE(waitFor([&] { return home->content()->current() == HomeStatus::jobs; }));
}

// Needs no window or backend, as `themeForStoreState` works out the theme from a state alone. The
// state can therefore be put together by hand for each row.
TEST(AppTheme, FollowsTheShopColoursAndTheLoadingState) {
  Store coloured;
  coloured.appColor = 0xFF107A3C;
  coloured.secondaryColor = 0xFF202020;
  Store plain;  // no colours of its own: the defaults, the second one not a red
  // The rows go through three cases of the store (none, without colours, with colours), each light
  // and dark. No shop and a shop without colours must give the same defaults. Loading is tried
  // with the coloured shop: the dark primary turns from 0xFF107A3C to white, while the light
  // primary and the secondary colour stay.
  struct Case {
    std::optional<Store> store;
    bool dark;
    StoreStatus status;
    QRgb primary;
    QRgb secondary;
  } cases[] = {
      {std::nullopt, false, StoreStatus::success, 0xFF4042E2, Theme::kShopSecondary},
      {std::nullopt, true, StoreStatus::success, 0xFF4042E2, Theme::kShopSecondary},
      {plain, false, StoreStatus::success, 0xFF4042E2, Theme::kShopSecondary},
      {plain, true, StoreStatus::success, 0xFF4042E2, Theme::kShopSecondary},
      {coloured, false, StoreStatus::success, 0xFF107A3C, 0xFF202020},
      {coloured, true, StoreStatus::success, 0xFF107A3C, 0xFF202020},
      // While the shop loads the dark primary is white; the light one keeps the colour.
      {coloured, true, StoreStatus::loading, 0xFFFFFFFF, 0xFF202020},
      {coloured, false, StoreStatus::loading, 0xFF107A3C, 0xFF202020},
  };
  for (const Case& c : cases) {
    StoreState state;
    state.store = c.store;
    state.darkMode = c.dark;
    state.status = c.status;
    const Theme theme = themeForStoreState(state);
    EXPECT_EQ(theme.mode, c.dark ? ThemeMode::dark : ThemeMode::light);
    EXPECT_EQ(theme.primary.rgba(), c.primary);
    EXPECT_EQ(theme.secondary.rgba(), c.secondary);
  }
}

// ---- the first shop on this computer ----

class FirstShop : public AuthScreens {
 protected:
  // Null when the window has no such button, so a poll asks for the button first and for its
  // visibility second. The button can also exist hidden, which is how a missing offer looks on the
  // welcome screen.
  QPushButton* offer() const {
    return window->findChild<QPushButton*>(QStringLiteral("welcome.firstShop"));
  }
  // Returns a value, so it uses `EXPECT` in place of `ASSERT`, which works in functions that
  // return void. If no dialog opens it gives null, and callers check that before they fill
  // anything in. The last entry of the list is the dialog opened last.
  CustomDialog* openDialog() {
    EXPECT_TRUE(waitForBranch(Branch::welcome));
    EXPECT_TRUE(waitFor([&] { return offer() && offer()->isVisible(); }));
    QTest::mouseClick(offer(), Qt::LeftButton);
    EXPECT_TRUE(waitFor([] { return !CustomDialog::openDialogs().isEmpty(); }));
    return CustomDialog::openDialogs().isEmpty() ? nullptr : CustomDialog::openDialogs().last();
  }
  // Can be called repeatedly on one dialog, because each field is cleared before it is typed into.
  // The owner's first and last name are fixed. It ends with the click on create and does not wait,
  // so callers wait where the server has to answer.
  void fill(QWidget* dialog, const QString& name, const QString& email, const QString& password,
            const QString& repeat) {
    for (auto [field, value] : {std::pair{"firstShop.shopName", name},
                                {"firstShop.firstName", QStringLiteral("Clara")},
                                {"firstShop.lastName", QStringLiteral("Chef")},
                                {"firstShop.email", email},
                                {"firstShop.password", password},
                                {"firstShop.repeat", repeat}}) {
      auto* input = find<QLineEdit>(dialog, QString::fromLatin1(field));
      input->clear();
      QTest::keyClicks(input, value);
    }
    QTest::mouseClick(find<QPushButton>(dialog, QStringLiteral("firstShop.create")),
                      Qt::LeftButton);
  }
};

TEST_F(FirstShop, IsOfferedOnlyWithTheEmbeddedBackendAndNoShop) {
  // No shop exists in this part or the next one. The two starts differ in the backend flag alone,
  // so the flag must account for the offer being hidden here and shown below.
  open(1000, false);  // as with a remote server
  ASSERT_TRUE(waitForBranch(Branch::welcome));
  // The offer depends on a look at the backend that ends after the welcome screen appears. The
  // pause gives a wrong offer time to show up.
  QTest::qWait(200);
  EXPECT_FALSE(offer()->isVisible());
  window.reset();
  store->close();

  open();
  ASSERT_TRUE(waitForBranch(Branch::welcome));
  EXPECT_TRUE(waitFor([&] { return offer()->isVisible(); }));
  EXPECT_EQ(offer()->text(), QStringLiteral("Neuen Shop auf diesem Computer einrichten"));
}

TEST_F(FirstShop, SigningInWithoutAShopSaysSoAndOffersTheSetUp) {
  open();
  ASSERT_TRUE(waitForBranch(Branch::welcome));
  ASSERT_TRUE(waitFor([&] { return offer() && offer()->isVisible(); }));
  // The values pass the form's checks, so the attempt gets beyond the fields. The answer has to
  // explain that there is no shop, instead of saying that address or password is wrong.
  signIn(QStringLiteral("chef@example.de"), QStringLiteral("passwort123"));
  ASSERT_TRUE(waitFor([&] { return MessageBar::shownIn(window.get()) != nullptr; }));
  MessageBar* bar = MessageBar::shownIn(window.get());
  EXPECT_EQ(bar->title(), QStringLiteral("Kein Shop eingerichtet"));
  EXPECT_NE(bar->text().indexOf(QStringLiteral("noch kein Shop")), -1);
  auto* setUp = bar->findChild<QPushButton*>(QStringLiteral("messageBar.action"));
  ASSERT_NE(setUp, nullptr);
  EXPECT_EQ(setUp->text(), QStringLiteral("Shop einrichten"));
  // The message's button has to open the same dialog as the offer on the welcome screen,
  // recognised by its name `firstShop`.
  QTest::mouseClick(setUp, Qt::LeftButton);
  ASSERT_TRUE(waitFor([] { return !CustomDialog::openDialogs().isEmpty(); }));
  EXPECT_EQ(CustomDialog::openDialogs().last()->objectName(), QStringLiteral("firstShop"));
}

TEST_F(FirstShop, MistakesStayInTheDialogAndNothingIsMade) {
  open();
  CustomDialog* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  // Three tries with one mistake each: a repeat that differs in its last digit, then a password of
  // 7 characters, then a name of two blanks that counts as empty. With the other fields valid,
  // each error can be put down to one field.
  fill(dialog, QStringLiteral("Handy Klinik"), QStringLiteral("chef@example.de"),
       QStringLiteral("passwort123"), QStringLiteral("passwort124"));
  EXPECT_EQ(text(dialog, QStringLiteral("firstShop.repeatError")),
            QStringLiteral("Die Passwörter stimmen nicht überein"));
  fill(dialog, QStringLiteral("Handy Klinik"), QStringLiteral("chef@example.de"),
       QStringLiteral("kurz123"), QStringLiteral("kurz123"));
  EXPECT_EQ(text(dialog, QStringLiteral("firstShop.passwordError")),
            QStringLiteral("Bitte ein gültiges Passwort mit mind. 8 Zeichen eingeben"));
  fill(dialog, QStringLiteral("  "), QStringLiteral("chef@example.de"),
       QStringLiteral("passwort123"), QStringLiteral("passwort123"));
  EXPECT_EQ(text(dialog, QStringLiteral("firstShop.shopNameError")),
            QStringLiteral("Name des Shops kann nicht leer sein"));
  // Creating a shop would take a moment, so the server is looked at after a pause. Neither a store
  // document nor a user may exist after the three tries.
  QTest::qWait(200);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(provisioning::existingShop(*server).has_value());
  EXPECT_FALSE(server->findUserByEmail("chef@example.de").has_value());
}

TEST_F(FirstShop, AShopMadeMeanwhileIsReportedAndNothingHalfMade) {
  open();
  CustomDialog* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  // Another program of this computer made a shop after the offer was shown.
  provisioning::provisionShop(*server, {"Anderer Shop", "anderer@example.de", "", kAuthPassword});
  fill(dialog, QStringLiteral("Handy Klinik"), QStringLiteral("chef@example.de"),
       QStringLiteral("passwort123"), QStringLiteral("passwort123"));
  // The fields are all in order, so the refusal comes from the attempt to create the shop and is
  // waited for. It appears in the dialog, which stays open with what was typed.
  ASSERT_TRUE(waitFor([&] { return !text(dialog, QStringLiteral("firstShop.error")).isEmpty(); }));
  EXPECT_NE(text(dialog, QStringLiteral("firstShop.error")).indexOf(QStringLiteral("bereits")), -1);
  EXPECT_TRUE(dialog->isVisible());
  // The refusal has to come before anything is written or leave nothing behind: no user for the
  // typed address, and the other program's store document as the single one.
  EXPECT_FALSE(server->findUserByEmail("chef@example.de").has_value());
  EXPECT_EQ(server->listDocuments(ids::globalDatabase, ids::stores, {}).total, 1);
  // Closed, the welcome screen offers nothing more.
  dialog->reject();
  // Closing the dialog leads to a new look at whether a shop exists. The answer has changed since
  // the offer was shown, so the button must disappear.
  EXPECT_TRUE(waitFor([&] { return !offer()->isVisible(); }));
}

// The online kiosk of a shop made on this computer, opened by its address with no web
// server: the guest's page loads the shop and its catalogue, the PIN stays hidden.
TEST_F(FirstShop, TheOnlineKioskOfANewShopLoadsItsShopOnThisComputer) {
  const Json shop =
      provisionFirstShop(Json{{"enableExternalKiosk", true}, {"addCustomerPin", "4711"}});
  const std::string storeId = shop.at("$id").get<std::string>();
  AppDeps deps = programDeps(false);
  // Guest pages get repositories of their own, on a client without a worker's session. What the
  // page shows is therefore what a visitor is allowed to read.
  deps.guestRepositories = [] { return makeRepositories(backend::guestClient()); };
  // Built here and not through `open`, because the start address is handed over in the
  // constructor. The rest of the test depends on the window beginning at that address.
  window = std::make_unique<MainWindow>(
      deps, QStringLiteral("/frontend/kiosk/store/") + QString::fromStdString(storeId));
  window->resize(1000, 700);
  window->show();
  KioskEntry* entry = nullptr;
  // The wait ends on either outcome. A failed load is then reported at once by the check of
  // `shopFailed` below, rather than as a wait that ran out of time. The entry is looked up in each
  // round, as it may not exist yet in the first.
  ASSERT_TRUE(waitFor([&] {
    entry = dynamic_cast<KioskEntry*>(window->findChild<QWidget*>(QStringLiteral("kioskStart")));
    return entry && (entry->bloc()->state().shop.store || entry->bloc()->state().shopFailed);
  }));
  const KioskState loaded = entry->bloc()->state();
  EXPECT_FALSE(loaded.shopFailed);
  ASSERT_TRUE(loaded.shop.store.has_value());
  EXPECT_EQ(loaded.shop.store->storeName, "Handy Klinik");
  EXPECT_EQ(loaded.shop.store->addCustomerPin, "");  // a guest never sees the PIN
  // The catalogue is loaded apart from the shop and may arrive later, so it has its own wait.
  // Comparing with the store id also makes sure that it belongs to this shop.
  EXPECT_TRUE(waitFor([&] { return entry->bloc()->state().catalogueShop == storeId; }));
  EXPECT_EVENTUALLY_EQ(text(entry, QStringLiteral("kioskStart.storeName")),
                       QStringLiteral("Handy Klinik"));
  lookAt(entry, "online-kiosk-new-shop");
  EXPECT_EQ(window->router().location(),
            QStringLiteral("/frontend/kiosk/store/") + QString::fromStdString(storeId));
}

// No customer front end on the web: the tracking address shows the job's status page
// of this computer to a guest who names the day of intake, and nothing to one who does not.
TEST_F(FirstShop, TheTrackingAddressShowsTheJobsStatusOnThisComputer) {
  const Json shop = provisionFirstShop();
  const std::string storeId = shop.at("$id").get<std::string>();
  // Written as plain fields with just what the page needs, plus the customer's name, which is
  // there so that the test can check that it does not appear.
  server->createDocument(shop.at("storeSpecificDatabase").get<std::string>(), ids::jobs,
                         "unique()",
                         Json{{"number", "1042"},
                              {"status", "In Reparatur"},
                              {"manufacturer", "Fono"},
                              {"modell", "X1"},
                              {"customer", "Erika Muster"}},
                         std::nullopt);
  // The job is created during the test, so today is its day of intake. The date forms the last
  // part of the address, and the page compares it before it shows anything of the job.
  const QString today = QDate::currentDate().toString(Qt::ISODate);
  AppDeps deps = programDeps(false);
  deps.guestRepositories = [] { return makeRepositories(backend::guestClient()); };
  std::vector<QUrl> opened;
  // Records addresses instead of opening them. The list must stay empty, since the status is to be
  // shown in this window and not passed on to a browser.
  deps.openUrl = [&opened](const QUrl& url) { opened.push_back(url); };
  const QString base = QStringLiteral("/frontend/customer/store/") + QString::fromStdString(storeId);

  window = std::make_unique<MainWindow>(deps, base + QStringLiteral("/1042/") + today);
  window->resize(800, 600);
  window->show();
  QWidget* page = window->router().top();
  ASSERT_EQ(page->objectName(), QStringLiteral("tracking"));
  EXPECT_TRUE(waitFor([&] { return find<QLabel>(page, QStringLiteral("tracking.status"))->isVisibleTo(page); }));
  EXPECT_EQ(text(page, QStringLiteral("tracking.shop")), QStringLiteral("Handy Klinik"));
  EXPECT_EQ(text(page, QStringLiteral("tracking.number")), QStringLiteral("Auftrag 1042"));
  EXPECT_EQ(text(page, QStringLiteral("tracking.status")), QStringLiteral("Status: In Reparatur"));
  EXPECT_EQ(text(page, QStringLiteral("tracking.device")), QStringLiteral("Fono X1"));
  lookAt(page, "tracking-local");
  // Goes through each label of the page instead of the known ones, so a customer name in an
  // unexpected place is found too.
  for (auto* label : page->findChildren<QLabel*>())
    EXPECT_EQ(label->text().indexOf(QStringLiteral("Muster")), -1);  // nothing of the customer
  EXPECT_TRUE(opened.empty());

  // Another day: not found, and nothing of the job.
  window = std::make_unique<MainWindow>(deps, base + QStringLiteral("/1042/2001-01-01"));
  window->show();
  // Fetched again because the old page was destroyed together with the first window when the new
  // one took its place.
  page = window->router().top();
  EXPECT_TRUE(waitFor([&] {
    return text(page, QStringLiteral("tracking.text")).contains(QStringLiteral("nicht gefunden"));
  }));
  EXPECT_FALSE(find<QLabel>(page, QStringLiteral("tracking.status"))->isVisibleTo(page));
  // The whole sentence stands on the page, however narrow the window.
  auto* sentence = find<QLabel>(page, QStringLiteral("tracking.text"));
  EXPECT_EQ(sentence->text(), QStringLiteral("Der Auftrag konnte nicht gefunden werden. Bitte "
                                             "prüfen Sie die Adresse, die Sie von der Werkstatt "
                                             "erhalten haben."));
  for (int width : {1280, 800, 480, 360}) {
    window->resize(width, 600);
    // A wrapped label needs more height the narrower it is, and `heightForWidth` gives the height
    // for its present width. A label lower than that would cut the sentence off. The events are
    // run inside the poll, so the layout can follow the new size.
    EXPECT_TRUE(waitFor([&] {
      QApplication::processEvents();
      return sentence->height() >= sentence->heightForWidth(sentence->width());
    })) << width << ": " << sentence->height() << " < "
        << sentence->heightForWidth(sentence->width());
  }
  lookAt(page, "tracking-not-found");
}

TEST_F(FirstShop, ANewShopIsMadeAndItsOwnerSignedIn) {
  open();
  CustomDialog* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  // The blanks around the name are typed on purpose. The shop must be stored without them, as the
  // comparison with the shown name below requires.
  fill(dialog, QStringLiteral(" Handy Klinik "), QStringLiteral("chef@example.de"),
       QStringLiteral("passwort123"), QStringLiteral("passwort123"));
  // No sign-in is typed after the dialog: creating the shop has to sign the owner in as well, and
  // the dialog has to be closed by then.
  ASSERT_TRUE(waitForBranch(Branch::home));
  EXPECT_TRUE(CustomDialog::openDialogs().isEmpty());
  EXPECT_EQ(shownShopName(), "Handy Klinik");
  const auto shop = provisioning::existingShop(*server);
  ASSERT_TRUE(shop.has_value());
  EXPECT_EQ(shop->value("2Ready", false), true);
  // The owner is an administrator of the shop's team.
  const std::string team = shop->value("teamID", std::string());
  // Read from the server and not from the window, to see what was really stored. There must be
  // exactly one member, so the first entry can be taken as the owner.
  const Json members = server->listMemberships(team, {});
  ASSERT_EQ(members["memberships"].size(), 1u);
  // The roles are a JSON list; turned into text, it can be searched without relying on the order
  // of its entries or on how many there are.
  EXPECT_NE(members["memberships"][0]["roles"].dump().find("admin"), std::string::npos);
  // The owner is named as typed, not "Inhaber Inhaber".
  EXPECT_EQ(members["memberships"][0].value("userName", std::string()), "Clara Chef");
}

}  // namespace
}  // namespace korvanto::test
