// The dashboard on a provisioned shop: greeting by the hour, the three figures, the
// worker ranking and the two monthly charts, fed by the real shop and user containers.
#include <QAbstractButton>
#include <QApplication>
#include <QChart>
#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QToolButton>
#include <QValueAxis>
#include <QXYSeries>

#include "components/elided_label.h"
#include "components/message_bar.h"
#include "components/statistics_card.h"
#include "components/theme.h"
#include "core/cache.h"
#include "core/clock.h"
#include "features/authentication/blocs/my_user/my_user_bloc.h"
#include "features/authentication/blocs/store/store_bloc.h"
#include "features/home/blocs/home_bloc.h"
#include "features/home/dashboard/dashboard.h"
#include "features/home/dashboard/dashboard_parts.h"
#include "features/home/screens/home_frame.h"
#include "functions/shop_fixture.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/error_repository/appwrite_error_repository.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "packages/statistics_repository/appwrite_statistics_repository.h"
#include "packages/store_repository/appwrite_store_repository.h"
#include "packages/user_repository/appwrite_user_repository.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

// Checks the home dashboard at two levels. The plain tests call the greeting and scale functions
// or build single widgets under an applied theme, without a backend. The DashboardPage tests write
// documents through an embedded server, load the blocs with signIn, build the page with open and
// then wait for what its widgets show. signIn has to run before open, because the page is handed
// the blocs that signIn creates. The theme on qApp and the cache outlive a single test, so tests
// set or clear what they depend on. Times are passed as microseconds since the epoch, built from
// local time.
std::int64_t localMicros(const QDate& day, int hour, int minute) {
  return QDateTime(day, QTime(hour, minute)).toMSecsSinceEpoch() * 1000;
}

// The cases stand in pairs on both sides of each change of greeting: 4:59 and 5:00, 11:59 and
// 12:00, 17:59 and 18:00. The first and last rows show that the evening greeting runs on through
// midnight.
TEST(DashboardGreeting, FollowsTheLocalHourAndDropsTheEmojiInReducedColour) {
  const QDate day(2024, 5, 6);
  struct Case {
    int hour, minute;
    const char* expected;
  };
  const Case cases[] = {
      {0, 0, "Guten Abend, Anna 🌙"},     {4, 59, "Guten Abend, Anna 🌙"},
      {5, 0, "Guten Morgen, Anna 🥐"}, {11, 59, "Guten Morgen, Anna 🥐"},
      {12, 0, "Guten Tag, Anna 👋"},      {17, 59, "Guten Tag, Anna 👋"},
      {18, 0, "Guten Abend, Anna 🌙"},    {23, 59, "Guten Abend, Anna 🌙"},
  };
  for (const Case& c : cases) {
    // The instant is made from a local hour, so the expected text is the same in whatever time
    // zone the test runs.
    const auto at = localMicros(day, c.hour, c.minute);
    EXPECT_EQ(getGreeting(at, "Anna", false), c.expected) << c.hour << ":" << c.minute;
  }
  // With the last argument true, the space before the emoji has to go as well, since the
  // comparison is exact.
  EXPECT_EQ(getGreeting(localMicros(day, 4, 59), "Anna", true), "Guten Abend, Anna");
  EXPECT_EQ(getGreeting(localMicros(day, 5, 0), "Anna", true), "Guten Morgen, Anna");
  EXPECT_EQ(getGreeting(localMicros(day, 12, 0), "Anna", true), "Guten Tag, Anna");
  EXPECT_EQ(getGreeting(localMicros(day, 12, 0), "", true), "Guten Tag");  // no name, no comma
}

// A dark start paints with white until the shop's colour arrives: what was drawn
// before (the built-in mark, the initials, the chart's line) takes the colour then.
TEST(ShopColour, WhatWasDrawnWhileLoadingTakesTheShopsColour) {
  // The widgets must be built between this call and the second applyTheme. Built after it, they
  // would be drawn in the shop's colour from the start and the test would no longer prove that
  // they are drawn again.
  applyTheme(*qApp, Theme::make(ThemeMode::dark, 0xFFFFFFFF));
  HomeSideBar bar([](HomeStatus) {});
  HomeHeader header(HomeHeaderCallbacks{});
  header.setUser({.id = "u1", .firstName = "Mia", .lastName = "Schulz"});
  MonthlyGraph graph("graph", "Neue Kunden");
  const QColor shop(0xFF, 0x6D, 0x00);
  applyTheme(*qApp, Theme::make(ThemeMode::dark, shop.rgba()));
  QApplication::processEvents();
  // One pixel of exactly the shop's RGB is enough. Blended pixels at the edges do not match, but a
  // fully covered one does; alpha plays no part, because rgb() returns an opaque value.
  auto holds = [&](const QPixmap& pixmap) {
    const QImage image = pixmap.toImage();
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y).rgb() == shop.rgb()) return true;
    return false;
  };
  EXPECT_TRUE(holds(bar.findChild<QLabel*>("home.logo")->pixmap()));
  EXPECT_TRUE(holds(header.findChild<QLabel*>("home.avatar")->pixmap()));
  QLineSeries* line = nullptr;
  // The chart may hold several series, so the wanted line is recognised by its pen width of 5. If
  // that width changes in the graph, line stays null and the assertion below stops the test before
  // the pointer is used.
  for (auto* series : graph.chart()->series())
    if (auto* l = qobject_cast<QLineSeries*>(series); l && l->pen().width() == 5) line = l;
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->pen().color().rgb(), shop.rgb());
  // The theme belongs to the whole application, so the dark one is replaced before other tests
  // run.
  applyTheme(*qApp, Theme::make(ThemeMode::light));
}

// The rank's figure never lies over a name: the name lines end before it, and a name too
// long for the card at its width ends in "…" with the whole name in the tooltip.
TEST(DashboardRanking, TheRankLiesBesideTheNameAtEveryWidth) {
  applyTheme(*qApp, Theme::make(ThemeMode::light));
  Worker w;
  w.id = "w1";
  w.firstName = "Hans-Jürgen";
  w.lastName = "Müller-Lüdenscheidt";
  // One-digit and two-digit ranks are each tried at four widths, eight cards in all, because a
  // wider figure leaves less room for the name.
  for (const int rank : {1, 12})
    for (const int width : {260, 300, 356, 700}) {
      SCOPED_TRACE(std::to_string(rank) + " at " + std::to_string(width));
      WorkerStatsCard card(w, rank, 4, std::nullopt);
      card.resize(width, 135);
      card.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
      auto* names = card.findChild<ElidedLabel*>("worker.name");
      ASSERT_NE(names, nullptr);
      const QFontMetrics fm = names->fontMetrics();
      // Measures the drawn text and not the label's box, which may be wider than its lines. The
      // end of the name is the label's left content edge in card coordinates plus the longest
      // line: an edge at 90 and a line of 140 give 230, which must be less than the left of the
      // rank's rectangle.
      int widest = 0;
      for (const QString& line : names->text().split('\n'))
        widest = std::max(widest, fm.horizontalAdvance(line));
      const int nameEnd = names->mapTo(&card, names->contentsRect().topLeft()).x() + widest;
      EXPECT_LT(nameEnd, card.rankRect().left());
      EXPECT_EQ(names->fullText(), "Hans-Jürgen\nMüller-Lüdenscheidt");
      // Whether a narrow card has to shorten the name depends on the font in use, so the marks of
      // a shortened name are checked only when it happened. Only the width of 700 demands that the
      // name fits.
      if (names->elided()) {
        EXPECT_TRUE(names->text().contains(QStringLiteral("…")));
        EXPECT_TRUE(names->toolTip().contains("Müller-Lüdenscheidt"));
      }
      if (width == 700) {
        EXPECT_FALSE(names->elided());
      }
    }
}

TEST(DashboardScale, StepAndTopFollowTheLargestValue) {
  struct Case {
    long long max;
    double maxY;
    long long step;
  };
  // The rows fit a top one tenth above the largest value but at least 10, and a step of a whole
  // fifth of it but at least 20. So 104 gives 114.4 and 104 / 5 = 20, while 105 is the first value
  // to lift the step, to 21.
  const Case cases[] = {{0, 10, 20},      {7, 10, 20},      {9, 10, 20},   {100, 110, 20},
                        {104, 114.4, 20}, {105, 115.5, 21}, {300, 330, 60}};
  for (const Case& c : cases) {
    const MonthlyScale s = monthlyScale(c.max);
    // Compared with a tolerance of a few units in the last place, as products such as 104 * 1.1
    // have no exact double.
    EXPECT_DOUBLE_EQ(s.maxY, c.maxY) << c.max;
    EXPECT_EQ(s.step, c.step) << c.max;
  }
  // The y axis carries values beside the "0" however small the figures are.
  const std::pair<long long, long long> labelSteps[] = {{0, 2}, {9, 2}, {30, 10}, {100, 20},
                                                        {300, 60}};
  // For 0 and 9 the top is 10 and the grid step 20, which would leave the "0" as the only label; a
  // label step of 2 gives six. In the rows for 100 and 300 the label step equals the grid step.
  for (const auto& [max, step] : labelSteps)
    EXPECT_EQ(monthlyLabelStep(monthlyScale(max)), step) << max;
}

// Fixture with a shop, an administrator and two workers without roles. The blocs stay null until
// signIn and the page until open, so the helpers that search the page need an opened one.
class DashboardPage : public ShopTest {
 protected:
  std::unique_ptr<ManualClock> clock;
  std::shared_ptr<StoreBloc> store;
  std::shared_ptr<MyUserBloc> myUser;
  std::shared_ptr<HomeBloc> home;
  std::unique_ptr<QWidget> page;
  std::shared_ptr<backend::EmbeddedBackend> boss;  // an administrator
  // Account ids filled in SetUp; they serve as the keys of workerStatistics.
  std::string annaId, bertId;

  void SetUp() override {
    ShopTest::SetUp();
    applyTheme(*qApp, Theme::make(ThemeMode::light));
    // Four in the morning of today: evening greeting, this month's ranking.
    clock = std::make_unique<ManualClock>(localMicros(QDate::currentDate(), 4, 59));
    publishShop(Json{{"street", "Hauptstraße 1"},
                     {"plz", "10115"},
                     {"city", "Berlin"},
                     {"telephoneNumber", "030 123456"}});
    boss = member(teamId, "chef@example.de", {"owner", "admin"});
    annaId = addWorker("anna@example.de", "Anna Berger");
    bertId = addWorker("bert@example.de", "Bert Claasen");
    // These entries may be left from an earlier test. With showWorkerStatistics absent the ranking
    // counts as switched on, which the first page test relies on.
    cache().remove("showWorkerStatistics");
    cache().remove("profilePictures");
  }
  // The page goes first, while the blocs it was given are still open; then the blocs are closed.
  // The null checks cover a test that ended before signIn. Deferred deletions are sent explicitly,
  // because processEvents called without a running event loop does not deliver them.
  void TearDown() override {
    page.reset();
    if (store) store->close();
    if (myUser) myUser->close();
    if (home) home->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    cache().remove("showWorkerStatistics");
    clock.reset();
    ShopTest::TearDown();
  }

  // Creates the account and adds it to the shop's team with an empty role list, so the worker is
  // no administrator. The returned id is what the statistics use as a key.
  std::string addWorker(const std::string& email, const std::string& name) {
    const std::string id = server->createUser(email, "passwort123", name);
    server->addMembership(teamId, id, {});
    return id;
  }

  // The statistics document of the current year, as another client writes it.
  void writeStatistics(const Json& fields) {
    // There is one document per year and its id is built from the year, so 2024 gives
    // statistics2024. Repeated calls in a test therefore reach the same document.
    const long long year = DateTime::now().year();
    const std::string id = "statistics" + std::to_string(year);
    Json data = fields;
    data["year"] = year;
    try {
      // The update throws while the year's document does not exist yet, and the handler then
      // creates it. A test's first call thus sets the figures up and a later one acts as a live
      // change.
      server->updateDocument(shopDb, ids::statistics, id, data, std::nullopt);
    } catch (const backend::BackendException&) {
      server->createDocument(shopDb, ids::statistics, id, data, std::nullopt);
    }
  }

  // Builds twelve counts with January at index 0; months not named stay 0. The pair {4, 300} puts
  // 300 into May. Indices must lie between 0 and 11.
  static Json months(std::initializer_list<std::pair<int, long long>> values) {
    Json out = Json::array();
    for (int i = 0; i < 12; ++i) out.push_back(0);
    for (auto [month, value] : values) out[static_cast<std::size_t>(month)] = value;
    return out;
  }

  // The shop and user as the home screen has them: shop, workers, statistics watched.
  void signIn(std::shared_ptr<backend::EmbeddedBackend> client, bool statistics = true) {
    // All three blocs work through the same client, so its session decides what they may read. A
    // second signIn replaces them, so the caller closes the old ones first.
    store = std::make_shared<StoreBloc>(std::make_shared<AppwriteStatisticsRepository>(client),
                                        std::make_shared<AppwriteStoreRepository>(client));
    myUser = std::make_shared<MyUserBloc>(std::make_shared<AppwriteUserRepository>(client));
    home = std::make_shared<HomeBloc>(std::make_shared<AppwriteJobRepository>(client));
    store->add(GetStore{});
    if (statistics) {
      store->add(StatisticsSubscribe{});
      store->add(LoadStoreStatistics{});
    }
    myUser->add(GetMyUser{});
    // Waits until everything the page needs has arrived. Without statistics the document is
    // neither requested nor awaited. A failed ASSERT leaves only this helper and the calling test
    // goes on, so the output names which part was missing.
    ASSERT_TRUE(waitFor([&] {
      const auto s = store->state();
      return s.store && s.worker && (!statistics || s.statisticDocument) &&
             myUser->state().user.has_value();
    })) << store->state().message.value_or("")
        << " store " << store->state().store.has_value() << " workers "
        << store->state().worker.has_value() << " statistics "
        << store->state().statisticDocument.has_value() << " user "
        << myUser->state().user.has_value();
  }

  // The client given here feeds only the device and error repositories; the blocs keep the one
  // from signIn. That lets a test fail these reads alone. The returned pointer belongs to page and
  // is valid until page is reset or open is called again.
  QWidget* open(std::shared_ptr<DashboardBloc> bloc = nullptr,
                std::shared_ptr<backend::EmbeddedBackend> client = nullptr) {
    if (!client) client = boss;
    DashboardDeps deps{.store = store,
                       .myUser = myUser,
                       .home = home,
                       .bloc = std::move(bloc),
                       .devices = std::make_shared<AppwriteDeviceRepository>(client),
                       .errors = std::make_shared<AppwriteErrorRepository>(client)};
    page.reset(makeDashboard(deps));
    page->resize(1280, 1400);
    page->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    return page.get();
  }

  MonthlyGraph* graph(const char* name) {
    return page->findChild<MonthlyGraph*>(QString::fromUtf8(name));
  }
  // Returns the names in the order of the cards, which is the order of the ranks. A missing or
  // hidden ranking gives an empty list, so one comparison covers both. The line break between
  // first and last name becomes a space.
  QStringList rankingNames() {
    QStringList out;
    auto* box = page->findChild<WrapBox*>("dashboard.ranking");
    if (!box || !box->isVisible()) return out;
    for (int i = 0; i < box->count(); ++i)
      if (auto* name = box->at(i)->findChild<QLabel*>("worker.name"))
        out << name->text().replace('\n', ' ');
    return out;
  }
  QString cardText(const char* name) {
    return text(page.get(), QString::fromUtf8(name) + ".title");
  }
};

TEST_F(DashboardPage, ShowsFiguresRankingAndChartsAndFollowsTheDocument) {
  const int month = QDate::currentDate().month();
  // workerStatistics is stored as a JSON string, hence the dump(), and maps a worker's id to
  // twelve counts. The id "geloescht" belongs to no account and has the highest count, 99, so it
  // would lead the ranking if it were not skipped. month - 1 turns QDate's 1 to 12 into the
  // array's 0 to 11.
  writeStatistics({{"mostCommonPlz", "10115"},
                   {"newCustomers", months({{0, 12}, {4, 300}})},
                   {"newJobs", months({{1, 7}})},
                   {"workerStatistics", Json{{"geloescht", months({{month - 1, 99}})},
                                             {annaId, months({{month - 1, 5}})},
                                             {bertId, months({{month - 1, 3}})}}
                                            .dump()}});
  signIn(boss);
  open();

  // The emoji is expected only where a font can draw it. Bloc states arrive through the event
  // loop, so this waits instead of comparing once.
  EXPECT_EVENTUALLY_EQ(text(page.get(), "dashboard.greeting"),
                       emojiFontInstalled() ? QStringLiteral("Guten Abend, Erika 🌙")
                                            : QStringLiteral("Guten Abend, Erika"));
  EXPECT_TRUE(page->findChild<QWidget*>("dashboard.statistics")->isVisible());
  EXPECT_EQ(cardText("dashboard.plz"), "10115");
  // No fault or manufacturer was ever used.
  EXPECT_EVENTUALLY_EQ(cardText("dashboard.manufacturer"), "Noch keine Daten");
  EXPECT_EQ(cardText("dashboard.error"), "Noch keine Daten");

  // The deleted worker's id is skipped: the two existing ones rank #1 and #2.
  EXPECT_EQ(rankingNames(), QStringList({"Anna Berger", "Bert Claasen"}));
  auto* first = page->findChild<WorkerStatsCard*>(QStringLiteral("dashboard.worker.") +
                                                  QString::fromStdString(annaId));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->avatarText(), "AB");  // no stored picture: the initials
  EXPECT_EQ(first->findChild<QLabel*>("worker.count")->text(), "Reparaturen diesen Monat: 5");

  auto* customers = graph("dashboard.newCustomers");
  ASSERT_NE(customers, nullptr);
  // The largest month is 300, so the top is 330 and the step 60. The labels end at 300, since the
  // next one, 360, would lie above the top.
  EXPECT_DOUBLE_EQ(customers->scale().maxY, 330);
  EXPECT_EQ(customers->scale().step, 60);
  auto* y = static_cast<QValueAxis*>(customers->chart()->axes(Qt::Vertical).first());
  EXPECT_DOUBLE_EQ(y->max(), 330);
  EXPECT_DOUBLE_EQ(y->tickInterval(), 60);
  EXPECT_EQ(customers->yLabels(), QStringList({"0", "60", "120", "180", "240", "300"}));
  // Asserted and not just expected, because the next line indexes the list. A point's x is the
  // month's index, so May's 300 is at x = 4.
  ASSERT_EQ(customers->points().size(), 12u);
  EXPECT_EQ(customers->points()[4], QPointF(4, 300));
  auto* jobs = graph("dashboard.newJobs");
  EXPECT_DOUBLE_EQ(jobs->scale().maxY, 10);
  EXPECT_EQ(jobs->scale().step, 20);
  // Largest value 7: a finer step than the grid rule's 20, so the axis reads.
  EXPECT_EQ(jobs->yLabels(), QStringList({"0", "2", "4", "6", "8", "10"}));

  // Every dot shows whole, the first and last month and the zeros on the axis too.
  for (MonthlyGraph* g : {customers, jobs}) {
    QChart* chart = g->chart();
    const QRectF plot = chart->plotArea();
    // The marker size is read from the series that was added last, so this depends on the order in
    // which the graph adds its series.
    auto* series = chart->series().last();
    const double radius = static_cast<QXYSeries*>(series)->markerSize() / 2;
    // The plot area must hold the whole square around a dot, not just its centre. With a marker
    // size of 10, each centre has to lie at least 5 pixels inside the edges, also for a zero in
    // January.
    for (const QPointF& p : g->points()) {
      const QPointF at = chart->mapToPosition(p, series);
      EXPECT_TRUE(plot.contains(QRectF(at - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius))))
          << g->objectName().toStdString() << " month " << p.x();
    }
  }
  // In a 1280 window beside the side bar the three cards stand side by side.
  page->resize(1016, 1400);
  QApplication::processEvents();
  const int top = page->findChild<QWidget*>("dashboard.manufacturer")->y();
  EXPECT_EQ(page->findChild<QWidget*>("dashboard.error")->y(), top);
  EXPECT_EQ(page->findChild<QWidget*>("dashboard.plz")->y(), top);

  // Another client changes the year's document: the charts follow it live.
  writeStatistics({{"newJobs", months({})}, {"newCustomers", months({{11, 50}})}});
  // The new largest value is 50, so the top becomes 55. It is rounded because the waiting
  // comparison is exact and 50 * 1.1 is not exactly 55 as a double.
  EXPECT_EVENTUALLY_EQ(std::lround(customers->scale().maxY), 55L);
  EXPECT_DOUBLE_EQ(jobs->scale().maxY, 10);
  for (const QPointF& p : jobs->points()) EXPECT_EQ(p.y(), 0);  // a flat line on the axis
}

TEST_F(DashboardPage, RankingOnlyForAdministratorsWhoKeepItSwitchedOn) {
  // A row of zeros still gives the ranking an entry, so its absence below comes from the role or
  // the setting and not from missing data.
  writeStatistics({{"workerStatistics", Json{{annaId, months({})}}.dump()}});
  auto clerk = guest();
  clerk->createEmailPasswordSession("anna@example.de", "passwort123");
  signIn(clerk);
  open(nullptr, clerk);
  EXPECT_EVENTUALLY_EQ(text(page.get(), "dashboard.greeting"),
                       emojiFontInstalled() ? QStringLiteral("Guten Abend, Anna 🌙")
                                            : QStringLiteral("Guten Abend, Anna"));
  EXPECT_TRUE(page->findChild<QWidget*>("dashboard.statistics")->isVisible());
  EXPECT_TRUE(rankingNames().isEmpty());  // not an administrator
  // Same order as in TearDown, page before blocs, because the next signIn puts new blocs in their
  // place.
  page.reset();
  store->close();
  myUser->close();
  home->close();

  cache().set("showWorkerStatistics", false);
  signIn(boss);
  open();
  EXPECT_EVENTUALLY_EQ(cardText("dashboard.manufacturer"), "Noch keine Daten");
  EXPECT_TRUE(rankingNames().isEmpty());  // switched off
  // No empty row where the ranking would stand, and the text clears the card's symbol.
  EXPECT_FALSE(page->findChild<QWidget*>("dashboard.ranking")->isVisible());
  EXPECT_GE(page->findChild<QWidget*>("dashboard.manufacturer.title")->x(), 88);
  cache().set("showWorkerStatistics", true);
  myUser->add(GetMyUser{});  // any new state draws again
  store->add(LoadStoreStatistics{});
  // A worker with an entry is ranked even with no repairs this month; the second worker has no
  // entry and does not appear.
  EXPECT_EVENTUALLY_EQ(rankingNames(), QStringList({"Anna Berger"}));
}

TEST_F(DashboardPage, WithoutStatisticsOnlyTheGreetingAndReducedColourDropsTheEmoji) {
  // Written before signIn, so the shop's very first loaded state already asks for reduced colour.
  server->updateDocument(ids::globalDatabase, ids::stores, storeId, Json{{"reducedColor", true}},
                         std::nullopt);
  signIn(user, false);
  open();
  EXPECT_EVENTUALLY_EQ(text(page.get(), "dashboard.greeting"),
                       QStringLiteral("Guten Abend, Erika"));
  EXPECT_FALSE(page->findChild<QWidget*>("dashboard.statistics")->isVisible());

  // The hour moves on; the next state draws the morning greeting.
  clock->advanceSeconds(60);
  store->add(LoadStoreStatistics{});
  EXPECT_EVENTUALLY_EQ(text(page.get(), "dashboard.greeting"),
                       QStringLiteral("Guten Morgen, Erika"));
  // The figures may follow the greeting by a state.
  EXPECT_TRUE(
      waitFor([&] { return page->findChild<QWidget*>("dashboard.statistics")->isVisible(); }));
  ASSERT_NE(page->findChild<QWidget*>("dashboard.plz"), nullptr);
  // Both colours are compared as text of the form #rrggbb.
  EXPECT_EQ(page->findChild<QWidget*>("dashboard.plz")->property("colour").toString(),
            QColor(0xFF9E9E9E).name());  // grey cards in reduced colour
}

TEST_F(DashboardPage, AFailedLoadShowsTheRedBarAndDashes) {
  writeStatistics({{"mostCommonPlz", "20095"}});
  // Shop, user and statistics load with the administrator's session. Only the page's own reads of
  // devices and errors fail, which is why the postcode card still shows its value further down.
  signIn(boss);
  // The container reads through a client without a session: both reads fail.
  open(nullptr, guest());
  EXPECT_TRUE(waitFor([&] { return MessageBar::shownIn(page.get()) != nullptr; }));
  auto* bar = MessageBar::shownIn(page.get());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->title(), "Fehler");
  // The text in the brackets is the reason for the failure and is not fixed here; only the words
  // around it are.
  EXPECT_TRUE(bar->text().startsWith("Fehler beim Laden der Statistiken ("))
      << bar->text().toStdString();
  EXPECT_TRUE(bar->text().endsWith(")"));
  EXPECT_EQ(bar->kind(), MessageKind::error);
  EXPECT_EQ(cardText("dashboard.manufacturer"), "Noch keine Daten");
  EXPECT_EQ(cardText("dashboard.plz"), "20095");
  EXPECT_FALSE(text(page.get(), "dashboard.greeting").isEmpty());
}

TEST_F(DashboardPage, TheMostUsedFaultAndBrandAreShown) {
  // The most used fault is written second and the most used brand first, so picking by position
  // instead of by timesUsed would get one of them wrong.
  for (auto [name, times] : {std::pair{"Display", 3}, std::pair{"Akku", 9}})
    server->createDocument(
        shopDb, ids::faults, "unique()",
        Json{{"index", times}, {"name", name}, {"timesUsed", times}, {"storeID", storeId}},
        std::nullopt);
  for (auto [name, times] : {std::pair{"Fairfon", 8}, std::pair{"Pomelo", 2}})
    server->createDocument(shopDb, ids::manufacturers, "unique()",
                           Json{{"manufacturer", name}, {"timesUsed", times}}, std::nullopt);
  signIn(boss);
  open();
  EXPECT_EVENTUALLY_EQ(cardText("dashboard.error"), "Akku");
  EXPECT_EQ(cardText("dashboard.manufacturer"), "Fairfon");
}

TEST_F(DashboardPage, OnAPhoneEachCardTakesTheWholeLineAndWideTheyStandSideBySide) {
  writeStatistics(
      {{"mostCommonPlz", "10115"}, {"workerStatistics", Json{{annaId, months({})}}.dump()}});
  signIn(boss);
  open();
  EXPECT_EVENTUALLY_EQ(cardText("dashboard.plz"), "10115");
  ASSERT_EVENTUALLY_EQ(rankingNames(), QStringList({"Anna Berger"}));
  auto* cards = page->findChild<WrapBox*>("dashboard.cards");
  auto* ranking = page->findChild<WrapBox*>("dashboard.ranking");
  const char* names[] = {"dashboard.manufacturer", "dashboard.error", "dashboard.plz"};
  auto card = [&](const char* name) { return page->findChild<QWidget*>(name); };

  // The mobile mode is a state of the store, so it is set in addition to narrowing the window. The
  // wait on fillsLines makes sure the new mode has reached the cards before they are measured.
  store->add(SetMobileMode{.mobileMode = true});
  page->resize(480, 1400);
  ASSERT_EVENTUALLY_EQ(cards->fillsLines(), true);
  QApplication::processEvents();
  // Starts at -1 so that a first card at y = 0 passes. Afterwards it holds the last pixel row of
  // the card above: a card of height 100 at y = 0 gives 99, and the next one must start at 100 or
  // lower down.
  int below = -1;
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(card(name)->x(), 0);
    EXPECT_EQ(card(name)->width(), cards->width());
    EXPECT_GT(card(name)->y(), below);
    below = card(name)->y() + card(name)->height() - 1;
  }
  // The row is narrower than the window, so the cards fill the line without touching the window's
  // edges.
  EXPECT_LT(cards->width(), 480);
  EXPECT_EQ(ranking->at(0)->width(), ranking->width());

  // Wide again, the three stand side by side in their own size.
  store->add(SetMobileMode{.mobileMode = false});
  page->resize(1016, 1400);
  ASSERT_EVENTUALLY_EQ(cards->fillsLines(), false);
  QApplication::processEvents();
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(card(name)->y(), card(names[0])->y());
    EXPECT_EQ(card(name)->width(), StatisticsCard::kCardWidth);
  }
}

TEST_F(DashboardPage, TheMenuIconOfTheMobileLayoutOpensTheMenu) {
  signIn(boss);
  open();
  auto* menu = find<QToolButton>(page.get(), "dashboard.menu");
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(menu->isVisible());
  store->add(SetMobileMode{.mobileMode = true});
  // The click must wait until the icon is shown, as it is hidden in the wide layout. Its effect is
  // read from the home bloc's status, since no menu widget is part of this page.
  EXPECT_EVENTUALLY_EQ(menu->isVisible(), true);
  QTest::mouseClick(menu, Qt::LeftButton);
  EXPECT_EVENTUALLY_EQ(home->state().status, HomeStatus::settings);
}

}  // namespace
}  // namespace korvanto::test
