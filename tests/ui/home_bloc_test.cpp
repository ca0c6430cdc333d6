// The home menu container: menu changes and their pending targets, scanned codes
// (with the return-card lookup on a real shop), overlay and loading flag, and the
// release notes once per program version.
#include "features/home/blocs/home_bloc.h"
#include "core/cache.h"
#include "core/preferences.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "support/test_env.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

// Sends events to the home menu container and checks both its current state and the list of states
// it emitted. The container runs in inline mode, so an event is fully handled when add() returns
// and the tests read state() without waiting. Jobs are written straight to the server, while the
// container looks them up through the repository it was opened with. A test that needs a clean
// start calls open() again, which replaces the container and empties the recorded states.
class HomeMenu : public UiTest {
 protected:
  std::shared_ptr<HomeBloc> bloc;
  std::vector<HomeState> states;

  void SetUp() override {
    UiTest::SetUp();
    open(std::make_shared<AppwriteJobRepository>(user));
  }
  void TearDown() override {
    bloc->close();
    UiTest::TearDown();
  }
  void open(std::shared_ptr<JobRepository> jobs) {
    // The previous container is closed first, so it cannot add to the states recorded for its
    // successor.
    if (bloc) bloc->close();
    bloc = std::make_shared<HomeBloc>(std::move(jobs), BlocOptions{.inlineMode = true});
    states.clear();
    // Only changes arrive here, not the state at the moment of listening, so states stays empty
    // until an event emits something. The listener holds this, which is why TearDown closes the
    // container.
    bloc->listen([this](const HomeState& s) { states.push_back(s); });
  }
  std::string storeJob(const std::string& number, const std::string& returnCard, bool archived) {
    Job job;
    job.number = number;
    job.returnCard = returnCard;
    job.archived = archived;
    // The server picks the id for "unique()", so tests compare jobId with the returned value
    // instead of a fixed text.
    return server
        ->createDocument(shopDb, ids::jobs, "unique()", job.toEntity().toJson(), std::nullopt)
        .at("$id")
        .get<std::string>();
  }
  HomeState state() const { return bloc->state(); }
};

TEST_F(HomeMenu, EntriesKeepTheirOrderNamesAndSettingsFlag) {
  EXPECT_EQ(kHomeStatusCount, 22);
  EXPECT_EQ(toString(HomeStatus::dashboard), "HomeStatus.dashboard");
  EXPECT_EQ(toString(HomeStatus::storagePlaces), "HomeStatus.storagePlaces");
  EXPECT_EQ(toString(HomeStatus::support), "HomeStatus.support");
  EXPECT_EQ(static_cast<int>(HomeStatus::settings), 6);
  EXPECT_EQ(static_cast<int>(HomeStatus::conditions), 16);
  EXPECT_EQ(homeStatusAt(3), HomeStatus::invoices);  // the bottom bar's fourth tab
  // The settings flag follows from the position alone: entry 5 is still outside the settings,
  // entry 6 and those after it are inside. Moving an entry across that border changes its flag.
  for (int i = 0; i < kHomeStatusCount; ++i) {
    bloc->add(HomeChangeMenu{.status = homeStatusAt(i)});
    EXPECT_EQ(state().status, homeStatusAt(i));
    EXPECT_EQ(state().settings, i >= 6) << toString(homeStatusAt(i));
  }
}

TEST_F(HomeMenu, CopyWithKeepsEmptyIdsClearsOnRequestAndDropsLoading) {
  HomeState s;
  s.jobId = "a";
  s.loading = true;
  s.overlay = HomeOverlay{};
  EXPECT_EQ(s.copyWith({.jobId = ""}).jobId, "a");  // "" keeps
  EXPECT_EQ(s.copyWith({}).jobId, "a");             // not given keeps
  // Emptying an id takes the explicit clear, because both "" and a missing value keep "a".
  EXPECT_EQ(s.copyWith({.jobId = clear}).jobId, std::nullopt);
  EXPECT_EQ(s.copyWith({.jobId = "b"}).jobId, "b");
  EXPECT_FALSE(s.copyWith({}).loading);  // not given means false
  EXPECT_TRUE(s.copyWith({.loading = true}).loading);
  EXPECT_TRUE(s.copyWith({}).overlay);
  EXPECT_FALSE(s.copyWith({.overlay = clear}).overlay);
}

TEST_F(HomeMenu, ChangingTheEntryDropsOtherTargetsAndReselectingKeepsItsOwn) {
  bloc->add(HomeChangeMenu{.status = HomeStatus::jobs, .jobId = "job1"});
  EXPECT_EQ(state().jobId, "job1");
  bloc->add(HomeChangeMenu{.status = HomeStatus::jobs});  // no id: the pending one stays
  EXPECT_EQ(state().jobId, "job1");
  bloc->add(HomeChangeMenu{.status = HomeStatus::customers});
  EXPECT_EQ(state().jobId, std::nullopt);

  bloc->add(HomeChangeMenu{.status = HomeStatus::invoices, .invoiceId = "inv1"});
  // One event does both: inv1 goes because the entry changes, and w1 comes in as the target of the
  // new entry.
  bloc->add(HomeChangeMenu{.status = HomeStatus::maintenance, .maintenanceId = "w1"});
  EXPECT_EQ(state().invoiceId, std::nullopt);
  EXPECT_EQ(state().maintenanceId, "w1");
}

TEST_F(HomeMenu, OpenedTargetAndResetIdsClearTheirIds) {
  bloc->add(HomeChangeMenu{.status = HomeStatus::invoices, .invoiceId = "inv1"});
  bloc->add(OpenedTarget{});
  EXPECT_EQ(state().invoiceId, "inv1");  // the home screen opens invoices itself
  bloc->add(ResetIds{});
  EXPECT_EQ(state().invoiceId, std::nullopt);

  bloc->add(HomeChangeMenu{.status = HomeStatus::inventory, .individualPartId = "p1"});
  // Unlike the invoice above, a pending part is gone after this event alone, without ResetIds.
  bloc->add(OpenedTarget{});
  EXPECT_EQ(state().individualPartId, std::nullopt);
}

TEST_F(HomeMenu, OverlayComesAndGoesAndTheLoadingFlagOnlyLastsAScan) {
  bloc->add(HomeShowOverlay{HomeOverlay{.reducedColor = true}});
  ASSERT_TRUE(state().overlay);
  EXPECT_TRUE(state().overlay->reducedColor);
  bloc->add(HomeRemoveOverlay{});
  EXPECT_FALSE(state().overlay);

  // Each new state drops the veil; a scan sets it only while it runs.
  bloc->add(HomeOpenJob{"jb-x"});
  // One state each for showing and removing the overlay, then two for the scan: loading on at
  // index 2, off at index 3. The count is asserted first because the next lines index into the
  // vector.
  ASSERT_EQ(states.size(), 4u);
  EXPECT_TRUE(states[2].loading);
  EXPECT_FALSE(states[3].loading);
}

TEST_F(HomeMenu, ScannedCodesOpenTheirEntryExactlyAsScanned) {
  const std::string job = storeJob("1001", "RK-7", false);
  storeJob("1002", "RK-8", true);  // archived: never found
  const std::string upper = storeJob("1003", "JB-abc", false);

  struct Case {
    std::string code;
    HomeStatus status;
    std::optional<std::string> jobId, partId, invoiceId, maintenanceId;
  };
  // A lower-case prefix is cut off and the rest becomes the id without a check that it exists:
  // "jb-abc" gives "abc", though no job has that id. Other codes are looked up as return cards, so
  // "JB-abc" finds job 1003 and yields its server id.
  const std::vector<Case> cases = {
      {"jb-abc", HomeStatus::jobs, "abc", {}, {}, {}},
      {"iv-inv9", HomeStatus::invoices, {}, {}, "inv9", {}},
      {"wt-w3", HomeStatus::maintenance, {}, {}, {}, "w3"},
      {"pt-part4", HomeStatus::inventory, {}, "part4", {}, {}},
      {"RK-7", HomeStatus::jobs, job, {}, {}, {}},         // a return card
      {"JB-abc", HomeStatus::jobs, upper, {}, {}, {}},     // capitals: a return card
      {" jb-abc", HomeStatus::dashboard, {}, {}, {}, {}},  // not trimmed: no such card
      {"RK-8", HomeStatus::dashboard, {}, {}, {}, {}},     // archived job
  };
  for (const Case& c : cases) {
    // A fresh container for each code, since a failed lookup keeps the entry and ids of the code
    // before it and would hide a wrong result.
    open(std::make_shared<AppwriteJobRepository>(user));
    bloc->add(HomeOpenJob{c.code});
    SCOPED_TRACE(c.code);
    EXPECT_EQ(state().status, c.status);
    EXPECT_EQ(state().jobId, c.jobId);
    EXPECT_EQ(state().individualPartId, c.partId);
    EXPECT_EQ(state().invoiceId, c.invoiceId);
    EXPECT_EQ(state().maintenanceId, c.maintenanceId);
    EXPECT_FALSE(state().loading);
    // Guards front(), which is undefined on an empty vector.
    ASSERT_FALSE(states.empty());
    EXPECT_TRUE(states.front().loading);
  }
}

// A receipt's QR code may lead the customer to the job's status page: scanned in the
// shop, either form of that address opens the job (archived too), but only this shop's.
TEST_F(HomeMenu, AScannedTrackingAddressOpensThatJobOfThisShop) {
  // The short address form is accepted only on this host. It is set for the scope of this test,
  // before any container is opened.
  ScopedEnv frontEnd("KORVANTO_CUSTOMER_FRONTEND_URL", std::string("https://status.example.de"));
  const std::string job = storeJob("1001", "", false);
  const std::string archived = storeJob("1002", "", true);
  struct Case {
    std::string code;
    std::optional<std::string> jobId;
  };
  // The short form needs its trailing slashes: "/store1/1001//" opens job 1001, "/store1/1001"
  // does not. The long form is recognised by its route, so it works after a command line as well
  // as on another host.
  const std::vector<Case> cases = {
      {"https://status.example.de/store1/1001//", job},
      {"https://status.example.de/store1/1002//", archived},
      {"korvanto --route /frontend/customer/store/store1/1001/2026-12-16", job},
      {"https://web.example.de/frontend/customer/store/store1/1002/2026-12-16", archived},
      {"https://status.example.de/store2/1001//", std::nullopt},  // another shop
      {"https://status.example.de/store1/4711//", std::nullopt},  // no such job
      {"https://status.example.de/store1/1001", std::nullopt},    // cut short
      {"https://andere.example.de/store1/1001//", std::nullopt},  // not our front end
  };
  for (const Case& c : cases) {
    open(std::make_shared<AppwriteJobRepository>(user));
    bloc->add(HomeOpenJob{c.code});
    SCOPED_TRACE(c.code);
    // A refused address leaves the fresh container on the dashboard, its starting entry.
    EXPECT_EQ(state().status, c.jobId ? HomeStatus::jobs : HomeStatus::dashboard);
    EXPECT_EQ(state().jobId, c.jobId);
    EXPECT_FALSE(state().loading);
  }
}

TEST_F(HomeMenu, EmptyCodeChangesNothingAndBarePrefixKeepsThePendingId) {
  bloc->add(HomeOpenJob{""});
  EXPECT_TRUE(states.empty());  // not even the loading flag

  bloc->add(HomeChangeMenu{.status = HomeStatus::jobs, .jobId = "old"});
  // Nothing follows the prefix, so the id is empty, and an empty id keeps the pending "old" as in
  // copyWith.
  bloc->add(HomeOpenJob{"jb-"});
  EXPECT_EQ(state().status, HomeStatus::jobs);
  EXPECT_EQ(state().jobId, "old");
}

TEST_F(HomeMenu, UnknownOrFailedReturnCardOnlyClearsTheLoadingFlag) {
  bloc->add(HomeChangeMenu{.status = HomeStatus::invoices, .invoiceId = "inv1"});
  // The whole state is kept for comparison, so a failed scan that touched the entry or the invoice
  // id would show up too.
  const HomeState before = state();
  bloc->add(HomeOpenJob{"unbekannt"});
  EXPECT_EQ(state(), before);

  open(std::make_shared<AppwriteJobRepository>(guest()));  // no session: the lookup fails
  bloc->add(HomeOpenJob{"RK-7"});
  EXPECT_EQ(state(), HomeState{});
  // Loading on, then off: a lookup that throws must still end in a second state, or the veil would
  // stay.
  ASSERT_EQ(states.size(), 2u);
  EXPECT_TRUE(states[0].loading);
}

TEST_F(HomeMenu, ReleaseNotesOncePerVersion) {
  struct Case {
    std::string stored;
    bool shown;
  };
  // Any difference counts, not just an older version: a stored "2.1.0" shows the notes although it
  // is higher than 2.0.10.
  for (const Case& c :
       std::vector<Case>{{"2.0.10", false}, {"", true}, {"2.0.9", true}, {"2.1.0", true}}) {
    SCOPED_TRACE(c.stored);
    prefs::setString("lastVersionNumber", c.stored);
    open(std::make_shared<AppwriteJobRepository>(user));
    bloc->add(HomeLoadVersionComparison{.reducedColor = true});
    EXPECT_EQ(state().overlay.has_value(), c.shown);
    // The running version is stored in the preferences and the cache in every case, including the
    // one that showed nothing.
    EXPECT_EQ(prefs::getString("lastVersionNumber"), "2.0.10");
    EXPECT_EQ(cache().get<std::string>("lastVersionNumber"), "2.0.10");

    // The next start of the home screen shows nothing.
    open(std::make_shared<AppwriteJobRepository>(user));
    // The new container has no memory of the first, so only the stored version can keep the notes
    // away.
    bloc->add(HomeLoadVersionComparison{});
    EXPECT_FALSE(state().overlay);
  }
}

TEST_F(HomeMenu, UnreadablePreferencesShowNoReleaseNotes) {
  // An empty version alone would show the notes, as the test above proves, so their absence here
  // comes from the unreadable value below.
  prefs::setString("lastVersionNumber", "");
  prefs::setString("korvantoLight", "vielleicht");  // not a truth value
  bloc->add(HomeLoadVersionComparison{});
  EXPECT_TRUE(states.empty());
  // The version is not marked as seen either, so the notes are still due once the preferences can
  // be read.
  EXPECT_EQ(prefs::getString("lastVersionNumber"), "");
  prefs::setBool("korvantoLight", true);
}

}  // namespace
}  // namespace korvanto::test
