// The address table, the pages of the addresses other than "/", and the page stack with
// its result callbacks.
#include <QLabel>
#include <QPushButton>
#include <any>

#include "app/main_window.h"
#include "app/routes/route_table.h"
#include "app/routes/router.h"
#include "components/message_bar.h"
#include "components/page_host.h"
#include "core/config.h"
#include "core/store_context.h"
#include "platform/backend/backend_fixture.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

// Each row lists an address with the route, the path parameters and the decoded query that
// matchRoute has to give for it. The maps are compared whole, so a surplus parameter fails a row
// just as a missing one does.
TEST(RouteTable, MatchesTheAddressesInTheOrderOfTheTable) {
  using P = std::map<std::string, std::string>;
  struct Case {
    const char* address;
    RouteName route;
    P params;
    P query;
  } cases[] = {
      {"/", RouteName::root, {}, {}},
      {"/frontend/kiosk/store/xyz", RouteName::kiosk, {{"id", "xyz"}}, {}},
      {"/frontend/worker/store/abc", RouteName::portalLogin, {{"store", "abc"}}, {}},
      {"/frontend/worker/store/abc?errorMessage=Falsche%20Pin",
       RouteName::portalLogin,
       {{"store", "abc"}},
       {{"errorMessage", "Falsche Pin"}}},
      {"/frontend/worker/store/abc?errorMessage=Falsche+Pin%21",
       RouteName::portalLogin,
       {{"store", "abc"}},
       {{"errorMessage", "Falsche Pin!"}}},
      {"/frontend/worker/store/s%20b/1042/123456",
       RouteName::portalJob,
       {{"store", "s b"}, {"jobNumber", "1042"}, {"pin", "123456"}},
       {}},
      {"/authentication/lexoffice?code=a1&state=x%2Fy",
       RouteName::lexofficeReturn,
       {},
       {{"code", "a1"}, {"state", "x/y"}}},
      {"/frontend/customer/store/s1/1042/2024-05-01",
       RouteName::customerTracking,
       {{"store", "s1"}, {"jobNumber", "1042"}, {"date", "2024-05-01"}},
       {}},
      {"/404", RouteName::notFound, {}, {}},
      // An encoded slash stays inside its parameter.
      {"/frontend/kiosk/store/a%2Fb", RouteName::kiosk, {{"id", "a/b"}}, {}},
  };
  for (const Case& c : cases) {
    const auto match = matchRoute(QString::fromUtf8(c.address));
    // Stops here when nothing matched, because the lines below read the optional's content.
    ASSERT_TRUE(match.has_value()) << c.address;
    EXPECT_EQ(match->route, c.route) << c.address;
    EXPECT_EQ(match->params, c.params) << c.address;
    EXPECT_EQ(match->query, c.query) << c.address;
  }
  // Near misses that must give no match: an empty text, no leading slash, a mere prefix, a missing
  // id, one segment too many, another letter case, an unlisted number, and a tracking address
  // without its date.
  for (const char* outside : {"", "frontend/kiosk/store/x", "/frontend", "/frontend/kiosk/store",
                              "/frontend/kiosk/store/a/b", "/FRONTEND/kiosk/store/a", "/405",
                              "/frontend/customer/store/s1/1042"})
    EXPECT_FALSE(matchRoute(QString::fromUtf8(outside)).has_value()) << outside;
  EXPECT_EQ(routePath(QStringLiteral("notFound")), QStringLiteral("/404"));
}

// The address is the base, the store and the job number as one segment each, and then two slashes.
TEST(RouteTable, TheTrackingAddressEndsInTwoSlashesAndKeepsParametersInTheirSegments) {
  EXPECT_EQ(customerTrackingAddress(QStringLiteral("https://kunden.example.de"), "s1", "1042"),
            QStringLiteral("https://kunden.example.de/s1/1042//"));
  // A base that already ends in a slash gets no second one: ".../status/" with s1 and 1042 becomes
  // ".../status/s1/1042//", and its own path is kept.
  EXPECT_EQ(
      customerTrackingAddress(QStringLiteral("https://kunden.example.de/status/"), "s1", "1042"),
      QStringLiteral("https://kunden.example.de/status/s1/1042//"));
  // A slash inside a value becomes %2F and a question mark %3F. So "a/../b" stays a single segment
  // instead of climbing a level, and "1?x" does not begin a query.
  EXPECT_EQ(customerTrackingAddress(QStringLiteral("https://kunden.example.de"), "a/../b", "1?x"),
            QStringLiteral("https://kunden.example.de/a%2F..%2Fb/1%3Fx//"));
  // An empty base, one without a scheme, and the schemes javascript, file and ftp give an empty
  // optional, so a caller has to check the result before opening it.
  for (const char* base : {"", "kunden.example.de", "javascript:alert(1)", "file:///etc/passwd",
                           "ftp://kunden.example.de"})
    EXPECT_FALSE(customerTrackingAddress(QString::fromUtf8(base), "s1", "1042").has_value())
        << base;
}

// Runs a whole MainWindow as a guest, started at the address a test passes to open(). URLs meant
// for the browser end up in the opened list, where the tests count and compare them.
class RoutePages : public BackendTest {
 protected:
  // Built from the base class's directory before SetUp runs, so the variable belongs to the
  // fixture by the time the configuration is reloaded there.
  ScopedEnv dataDir{"KORVANTO_DATA_DIR", dir.path()};
  std::shared_ptr<StoreBloc> store;
  std::unique_ptr<MainWindow> window;
  std::vector<QUrl> opened;

  void SetUp() override { config::reload(); }
  // The window goes first, while the store it was given is still open. The store is null when a
  // test did not call open(). The shared context is cleared only after the pending events have
  // run, since these may still belong to the window or the store.
  void TearDown() override {
    window.reset();
    if (store) store->close();
    // Objects released with deleteLater are destroyed here. A plain processEvents() outside an
    // event loop leaves such deletions waiting, so they are sent explicitly.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    StoreContext::clear();
    config::reload();
  }

  // Builds the dependencies and shows the window at the address. An empty frontend stands for a
  // shop whose customer address is not set.
  void open(const QString& address,
            const QString& frontend = QStringLiteral("https://kunden.example.de/")) {
    auto client = guest();
    AppDeps deps;
    deps.repositories = makeRepositories(client, [](const std::string&) {});
    deps.client = client;
    store = std::make_shared<StoreBloc>(deps.repositories.statistics, deps.repositories.store);
    deps.store = store;
    // Takes the place of the real opener, so a test run starts no browser.
    deps.openUrl = [this](const QUrl& url) { opened.push_back(url); };
    deps.customerFrontend = frontend;
    window = std::make_unique<MainWindow>(deps, address);
    window->resize(900, 600);
    window->show();
  }
  // Asks the router each time, so after a navigation it gives the new page; a pointer kept from
  // before would still mean the old one.
  QWidget* page() { return window->router().top(); }
};

TEST_F(RoutePages, TheTrackingRouteOpensTheCustomersPageOnce) {
  open(QStringLiteral("/frontend/customer/store/s1/1042/2024-05-01"));
  ASSERT_EQ(page()->objectName(), QStringLiteral("tracking"));
  // Drawn again and again, opened once.
  for (int i = 0; i < 3; ++i) {
    // The widths 700, 750 and 800 each force a new layout, and the short wait lets the resulting
    // events run. Opening the URL as part of drawing would add further entries to the list.
    window->resize(700 + i * 50, 600);
    page()->repaint();
    QTest::qWait(20);
  }
  ASSERT_EQ(opened.size(), 1u);
  // The date in the route, 2024-05-01, does not appear in the opened address; only the store and
  // the job number are carried over.
  EXPECT_EQ(opened[0].toString(QUrl::FullyEncoded),
            QStringLiteral("https://kunden.example.de/s1/1042//"));
}

TEST_F(RoutePages, TheTrackingRouteOpensNothingWithoutAFrontEndAddress) {
  open(QStringLiteral("/frontend/customer/store/s1/1042/2024-05-01"), QString());
  EXPECT_TRUE(opened.empty());
  // indexOf gives -1 when the words are missing, so this demands that the page says the tracking
  // is unavailable.
  EXPECT_NE(
      text(page(), QStringLiteral("tracking.text")).indexOf(QStringLiteral("nicht verfügbar")),
      -1);
}

TEST_F(RoutePages, ThePortalSignInTakesNoMessageFromTheAddress) {
  // A link cannot put words into the portal: only the job page hands texts over.
  open(QStringLiteral("/frontend/worker/store/abc?errorMessage=Bitte%20rufen%20Sie%20uns%20an"));
  ASSERT_EQ(page()->objectName(), QStringLiteral("portalLogin"));
  // Without waiting for the window to appear, the checks below could pass merely because the page
  // had not yet had a chance to show a message.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QApplication::processEvents();  // the page's first frame has passed
  EXPECT_EQ(MessageBar::shownIn(page()), nullptr);
  // A message can also be waiting its turn without being visible, so the queue is checked as well.
  EXPECT_EQ(MessageBar::queuedIn(page()), 0);
}

TEST_F(RoutePages, NotFoundAndAddressesOutsideTheTable) {
  open(QStringLiteral("/404"));
  ASSERT_EQ(page()->objectName(), QStringLiteral("notFound"));
  EXPECT_EQ(text(page(), QStringLiteral("notFound.title")), QStringLiteral("Seite nicht gefunden"));
  EXPECT_EQ(text(page(), QStringLiteral("notFound.text")),
            QStringLiteral("Die von Ihnen aufgerufene Seite scheint nicht verfügbar zu sein.\n"
                           "Überprüfen Sie die eingegebene Adresse."));
  EXPECT_NE(page()->findChild<QPushButton*>(QStringLiteral("notFound.close")), nullptr);
  // A route's name leads to its page; an unknown address to the plain error page.
  window->router().go(QStringLiteral("/gibt/es/nicht"));
  ASSERT_EQ(page()->objectName(), QStringLiteral("routeError"));
  // The address is logged, not shown.
  EXPECT_EQ(
      text(page(), QStringLiteral("routeError.text")).indexOf(QStringLiteral("/gibt/es/nicht")),
      -1);
  EXPECT_EQ(text(page(), QStringLiteral("routeError.title")), QStringLiteral("Seite nicht gefunden"));
  // Navigation by name also sets the location: notFound resolves to /404, the address compared
  // below.
  window->router().goNamed(QStringLiteral("notFound"));
  EXPECT_EQ(page()->objectName(), QStringLiteral("notFound"));
  EXPECT_EQ(window->router().location(), QStringLiteral("/404"));
}

TEST_F(RoutePages, PushedPagesHandTheirResultToTheCallerWhenPopped) {
  open(QStringLiteral("/404"));
  Router& router = window->router();
  QWidget* base = page();
  std::vector<std::string> results;
  // An empty any means that the page closed without a result and is noted as "(keins)". The cast
  // accepts a std::string only and throws on a plain literal, which is why the pops below wrap
  // their text.
  auto record = [&](const std::any& r) {
    results.push_back(r.has_value() ? std::any_cast<std::string>(r) : std::string("(keins)"));
  };
  auto* first = new QWidget;
  auto* second = new QWidget;
  router.push(first, record);
  router.push(second, record);
  // Only pushed pages count: the depth is 2 although the page of the address lies beneath them,
  // and it is 0 again after go().
  EXPECT_EQ(router.depth(), 2);
  EXPECT_EQ(window->pages()->currentWidget(), second);

  // The page underneath becomes the top again in the router and in the visible stack; the two have
  // to stay in step.
  router.pop(second, std::string("gespeichert"));
  EXPECT_EQ(router.top(), first);
  EXPECT_EQ(window->pages()->currentWidget(), first);
  // Closed another way (its own back arrow): no result.
  pageHostFor(first).closePage(first);
  EXPECT_EQ(router.top(), base);
  EXPECT_EQ(results, (std::vector<std::string>{"gespeichert", "(keins)"}));
  // A page popped twice, or never pushed, changes nothing.
  router.pop(second, std::string("nochmal"));
  EXPECT_EQ(results.size(), 2u);

  // Going to another address takes every pushed page away without a result.
  router.push(new QWidget, record);
  router.go(QStringLiteral("/frontend/kiosk/store/xyz"));
  EXPECT_EQ(router.depth(), 0);
  EXPECT_EQ(page()->objectName(), QStringLiteral("route.unavailable"));
  EXPECT_EQ(results.back(), "(keins)");
}

}  // namespace
}  // namespace korvanto::test
