// The television display on a shop of 234 jobs that handled 1000 before: its count,
// the celebration of a job made by another installation, and what it ignores.
#include <QApplication>

#include "features/front_ends/tv/screens/television_screen.h"
#include "features/front_ends/widgets/carousel.h"
#include "features/front_ends/widgets/rolling_counter.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "ui/front_end_fixture.h"
#include "ui/markup_check.h"

namespace korvanto::test {
namespace {

// Each test puts its data on the server first, then calls open(), which builds the bloc and the
// screen over it. The bloc takes its time from clock through a raw pointer; clock is declared
// first and so destroyed last. TearDown drops the screen before closing the bloc that the screen
// shows, and skips the close where a test made no bloc.
class TelevisionTest : public FrontEndTest {
 protected:
  ManualScheduler clock;
  std::shared_ptr<TelevisionBloc> bloc;
  std::unique_ptr<TelevisionScreen> screen;

  void TearDown() override {
    screen.reset();
    if (bloc) bloc->close();
    bloc.reset();
    FrontEndTest::TearDown();
  }

  // Writes straight to the server and not through the bloc, so a job made after open() reaches the
  // display by its subscription alone. The returned document id lets a test edit the same job
  // later.
  std::string writeJob(int number, bool archived = false) {
    Job job;
    job.number = std::to_string(number);
    job.modell = "One";
    job.archived = archived;
    return server
        ->createDocument(shopDb, ids::jobs, "unique()", job.toEntity().toJson(), std::nullopt)
        .at("$id")
        .get<std::string>();
  }
  Offer offer(const std::string& line, bool available) {
    Offer o;
    o.offerName = line;
    o.line2 = line;
    o.color1 = 0xFF112233;
    o.color2 = 0xFF445566;
    o.textColor = 0xFFFFEE00;
    o.available = available;
    return AppwriteOfferRepository(user).createOffer(o, std::nullopt);
  }

  // The 1000 is added to the jobs found: 234 jobs read as 1234. A failed ASSERT in here ends
  // open(), not the test that called it.
  void open() {
    bloc = std::make_shared<TelevisionBloc>(std::make_shared<AppwriteJobRepository>(user),
                                            std::make_shared<AppwriteOfferRepository>(user), 1000,
                                            BlocOptions{.scheduler = &clock});
    bloc->add(TelevisionLoadOffers{});
    bloc->add(TelevisionLoadCount{});
    bloc->add(TelevisionSubscribeJobs{});
    screen = std::make_unique<TelevisionScreen>(bloc, TelevisionScreenOptions{});
    screen->resize(1280, 720);
    screen->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
  }
  QString count() { return screen->counter()->text(); }
};

TEST_F(TelevisionTest, CountsEveryJobAndCelebratesOnlyNewOnes) {
  // Every tenth job is archived, 23 of the 234, and still counts; without them the display would
  // read 1.211.
  for (int i = 1; i <= 234; ++i) writeJob(i, i % 10 == 0);
  offer("Display-Tausch 49 €", true);
  offer("Nicht gezeigt", false);
  open();
  ASSERT_EVENTUALLY_EQ(count(), QStringLiteral("1.234"));
  EXPECT_EVENTUALLY_EQ(screen->carousel()->count(), 1);
  EXPECT_FALSE(screen->celebrating());

  // A job from the counter's installation.
  const std::string edited = writeJob(235);
  ASSERT_EVENTUALLY_EQ(count(), QStringLiteral("1.235"));
  EXPECT_EQ(bloc->state().status, TelevisionStatus::animation);
  EXPECT_TRUE(screen->celebrating());
  // One millisecond short of the 6 s. Waiting until the bloc is idle lets it handle whatever fell
  // due, so the state is not read too early.
  clock.advance(std::chrono::milliseconds(5999));
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().status, TelevisionStatus::animation);
  clock.advance(std::chrono::milliseconds(1));
  EXPECT_EVENTUALLY_EQ(bloc->state().status, TelevisionStatus::loaded);
  EXPECT_EVENTUALLY_EQ(screen->celebrating(), false);

  // An edit is no new job; the next new one counts once more.
  server->updateDocument(shopDb, ids::jobs, edited, Json{{"modell", "Two"}}, std::nullopt);
  // Of the edit and this new job only one may count: 1235 + 1 = 1236. Had the edit counted too,
  // the total at the end would be 1238, not 1237.
  writeJob(236);
  ASSERT_EVENTUALLY_EQ(count(), QStringLiteral("1.236"));
  // A second job 3 s into the celebration starts it again for 6 s from then.
  clock.advance(std::chrono::milliseconds(3000));
  writeJob(237);
  ASSERT_EVENTUALLY_EQ(count(), QStringLiteral("1.237"));
  // Now 6 s after job 236 but 3 s after job 237: an end still timed from the earlier job would
  // show here.
  clock.advance(std::chrono::milliseconds(3000));
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().status, TelevisionStatus::animation);
  clock.advance(std::chrono::milliseconds(3000));
  EXPECT_EVENTUALLY_EQ(bloc->state().status, TelevisionStatus::loaded);
  EXPECT_EQ(bloc->state().count, 1237);
}

// Offers typed like markup: the carousel paints their lines as text; no label draws them.
TEST_F(TelevisionTest, OfferTextsShowAsTyped) {
  offer(kTypedBold.toStdString(), true);
  open();
  ASSERT_TRUE(waitFor([&] { return bloc->state().offers.size() == 1; }));
  QApplication::processEvents();
  EXPECT_EQ(labelsShowingAsTyped(screen.get(), kTypedBold), 0);
}

TEST_F(TelevisionTest, ClosingBeforeTheListenerExistsStillCloses) {
  // No event is added, so nothing has asked for a subscription when close() runs.
  bloc = std::make_shared<TelevisionBloc>(std::make_shared<AppwriteJobRepository>(user),
                                          std::make_shared<AppwriteOfferRepository>(user), 0,
                                          BlocOptions{.scheduler = &clock});
  bloc->close();
  EXPECT_TRUE(bloc->isClosed());
}

TEST(RollingCounterText, ThousandsAreSeparatedByDots) {
  // The edges of the grouping: three digits take no dot, seven take two, and a minus sign is not
  // counted as a digit.
  for (const auto& [value, shown] : std::vector<std::pair<long long, QString>>{
           {0, "0"}, {999, "999"}, {1234, "1.234"}, {1000000, "1.000.000"}, {-1234, "-1.234"}})
    EXPECT_EQ(formatCount(value), shown) << value;
}

}  // namespace
}  // namespace korvanto::test
