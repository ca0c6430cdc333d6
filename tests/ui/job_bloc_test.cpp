// The job list's container on a shop in the embedded backend: paging, filters,
// selection, invoice routes, CSV, quick view and realtime reloads.
#include <gtest/gtest.h>

#include "features/jobs/blocs/job_bloc/job_bloc.h"
#include "packages/branch_repository/appwrite_branch_repository.h"
#include "packages/customer_repository/appwrite_customer_repository.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/error_repository/appwrite_error_repository.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "packages/kva_repository/appwrite_kva_repository.h"
#include "ui_fixture.h"

namespace korvanto::test {

// Drives a JobBloc with events and checks the state it publishes, against jobs and customers
// written straight into the embedded server. Documents go in through server, while the bloc reads
// them through a client of its own, the signed-in user unless a test passes another. By default
// the bloc runs inline, so a test reads the state right after add(). The realtime test switches
// that off and has to wait for each result instead. Counts and row positions in the tests depend
// on how many jobs were written and on the list showing the highest number first.
class JobListTest : public UiTest {
 protected:
  // A null client stands for the fixture's user client. The six repositories share that one
  // client, so passing guest() makes the reads of branches, jobs and customers fail together. With
  // inlineMode false the state may lag behind add(), and tests must wait for it.
  std::shared_ptr<JobBloc> makeBloc(std::shared_ptr<backend::BackendClient> client = nullptr,
                                    bool inlineMode = true) {
    if (!client) client = user;
    return std::make_shared<JobBloc>(std::make_shared<AppwriteBranchRepository>(client),
                                     std::make_shared<AppwriteCustomerRepository>(client),
                                     std::make_shared<AppwriteDeviceRepository>(client),
                                     std::make_shared<AppwriteErrorRepository>(client),
                                     std::make_shared<AppwriteJobRepository>(client),
                                     std::make_shared<AppwriteKvaRepository>(client),
                                     BlocOptions{.inlineMode = inlineMode});
  }

  // Numbers of the same width sort as numbers.
  std::string writeJob(int number, Job job = {}) {
    // Room for the longest int, eleven characters with its sign, and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%05d", number);
    // Overwrites a number the passed job may carry; 7 becomes "00007".
    job.number = text;
    // Defaults fill only empty fields, so a test can give one job its own model and find it by
    // search.
    if (job.modell.empty()) job.modell = "iPhone 12";
    if (job.customer.empty()) job.customer = "Erika Muster";
    // "unique()" asks the server to generate the id, which is read back from the stored document.
    return server
        ->createDocument(shopDb, ids::jobs, "unique()", job.toEntity().toJson(), std::nullopt)
        .at("$id")
        .get<std::string>();
  }
  // Numbers run from 1 to count, so 30 gives "00001" to "00030"; zero writes nothing.
  void writeJobs(int count) {
    for (int i = 1; i <= count; ++i) writeJob(i);
  }
  // Customers share one name, so tests tell them apart by number or id. An empty email leaves the
  // field at its default.
  std::string writeCustomer(const std::string& number, const std::string& email = "") {
    Customer c;
    c.number = number;
    c.firstName = "Erika";
    c.lastName = "Muster";
    if (!email.empty()) c.email = email;
    c.category = "Person";
    return server
        ->createDocument(shopDb, ids::customers, "unique()", c.toEntity().toJson(), std::nullopt)
        .at("$id")
        .get<std::string>();
  }
  // Links the job by customer id only; writeJob then fills in the displayed customer name.
  Job jobFor(const std::string& customerId) {
    Job j;
    j.customerId = customerId;
    return j;
  }
};

TEST_F(JobListTest, OffsetRulesUseThePreviousTotalAndNeverLeaveAnEmptyPageBehind) {
  struct Case {
    int jobs;
    long long offset;
    long long expectedOffset;
    size_t expectedRows;
  };
  // Negative starts at 0; beyond the known total and at least a page: one page back;
  // below a page never pulled back, but a page that comes back empty while jobs
  // remain is replaced by the last page that has some.
  const Case cases[] = {
      {30, -25, 0, 25}, {40, 50, 25, 15}, {25, 25, 0, 25}, {5, 10, 0, 5}, {30, 25, 25, 5}};
  // With 40 jobs, offset 50 lies past the total and goes back one page of 25 to offset 25, which
  // leaves 15 rows. With 5 jobs, offset 10 is less than a page, so it is not pulled back; its page
  // comes back empty and offset 0 with 5 rows replaces it.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.jobs) + " jobs, offset " + std::to_string(c.offset));
    // The cases share one server, so the jobs of the previous case have to go first. The limit
    // must stay above the largest case, now 40 jobs, or leftovers would distort the next total.
    for (const auto& d :
         server->listDocuments(shopDb, ids::jobs, {backend::Query::limit(100)}).documents)
      server->deleteDocument(shopDb, ids::jobs, d.at("$id").get<std::string>());
    writeJobs(c.jobs);
    auto bloc = makeBloc();
    // The first load gives the bloc the total that the offset rule of the second load is measured
    // against.
    bloc->add(LoadJob{});
    ASSERT_EQ(bloc->state().totalDocumentCount, c.jobs);
    bloc->add(LoadJob{.offset = c.offset});
    EXPECT_EQ(bloc->state().status, JobStatus::loaded);
    EXPECT_EQ(bloc->state().offset, c.expectedOffset);
    EXPECT_EQ(bloc->state().data->size(), c.expectedRows);
    bloc->close();
  }
}

TEST_F(JobListTest, FiltersAndSearchStayUntilChangedAndResetClearsSelectionAndArchive) {
  // Job 1 belongs to worker w1 and has no branch, job 2 is archived, job 3 is in branch b2 and job
  // 4 in b1. The totals below follow from these four.
  Job mine;
  mine.worker = "w1";
  mine.modell = "Galaxy S21";
  writeJob(1, mine);
  Job closed;
  closed.archived = true;
  writeJob(2, closed);
  Job elsewhere;
  elsewhere.branchID = "b2";
  writeJob(3, elsewhere);
  Job here;
  here.branchID = "b1";
  writeJob(4, here);

  auto bloc = makeBloc();
  bloc->add(LoadJob{.branchId = "b1"});
  EXPECT_EQ(bloc->state().totalDocumentCount, 2);  // open, branch b1 or none
  bloc->add(LoadJob{.showAllBranches = true});
  EXPECT_EQ(bloc->state().totalDocumentCount, 3);
  // The event leaves showAllBranches unset, so the earlier value holds and the archived job 2
  // joins the three open ones.
  bloc->add(LoadJob{.showArchived = true});
  EXPECT_EQ(bloc->state().totalDocumentCount, 4);
  EXPECT_TRUE(bloc->state().showAllBranches);
  bloc->add(LoadJob{.showOnlyMyJobs = true, .worker = "w1"});
  EXPECT_EQ(bloc->state().totalDocumentCount, 1);
  // The worker filter goes off first, so the single hit that follows comes from the search:
  // "galaxy" matches job 1's "Galaxy S21" regardless of case, while the others are "iPhone 12".
  bloc->add(LoadJob{.showOnlyMyJobs = false});
  bloc->add(LoadJob{.query = "galaxy"});
  EXPECT_EQ(bloc->state().totalDocumentCount, 1);
  bloc->add(LoadJob{});  // keeps search and filters
  EXPECT_EQ(bloc->state().totalDocumentCount, 1);
  EXPECT_EQ(bloc->state().query, "galaxy");

  bloc->add(SelectJob{bloc->state().data->front()});
  ASSERT_EQ(bloc->state().selectedJobs.size(), 1u);
  // An empty query is a value and clears the search, whereas an unset one keeps it. Jobs 1, 3 and
  // 4 remain, so branch b1 does not restrict the list here.
  bloc->add(LoadJob{.query = "", .showArchived = false, .reset = true});
  EXPECT_TRUE(bloc->state().selectedJobs.empty());
  EXPECT_FALSE(bloc->state().showArchived);
  EXPECT_EQ(bloc->state().totalDocumentCount, 3);
  bloc->close();
}

TEST_F(JobListTest, SelectionReloadsOnlyWhenItBecomesOrStopsBeingEmpty) {
  const std::string erika = writeCustomer("K1");
  const std::string max = writeCustomer("K2");
  writeJob(1, jobFor(erika));
  writeJob(2, jobFor(erika));
  writeJob(3, jobFor(max));
  auto bloc = makeBloc();
  bloc->add(LoadJob{});
  // Counts published states, not requests: a selection state that still carries a page counts too.
  int loads = 0;
  bloc->listen([&](const JobState& s) {
    if (s.status == JobStatus::loaded && s.data) ++loads;
  });
  // A copy, because the reloads below replace the page in the state. page[2] is job 1 and page[1]
  // is job 2, both of the first customer.
  const std::vector<Job> page = *bloc->state().data;  // 3, 2, 1
  const int before = loads;
  bloc->add(SelectJob{page[2]});
  const int afterFirst = loads;
  EXPECT_EQ(bloc->state().totalDocumentCount, 2);  // only Erika's jobs
  bloc->add(SelectJob{page[1]});
  EXPECT_EQ(bloc->state().selectedJobs.size(), 2u);
  const int afterSecond = loads;
  // The row comes from the old copy; matching by id is what lets it remove the selected job.
  bloc->add(SelectJob{page[2]});  // same id: removed
  EXPECT_EQ(bloc->state().selectedJobs.size(), 1u);
  EXPECT_EQ(bloc->state().selectedJobs.front().id, page[1].id);
  EXPECT_EQ(loads, afterSecond + 1);  // the selection state, no page
  // Removing the last selected job lifts the restriction to one customer, so job 3 is listed
  // again.
  bloc->add(SelectJob{page[1]});
  EXPECT_TRUE(bloc->state().selectedJobs.empty());
  EXPECT_EQ(bloc->state().totalDocumentCount, 3);
  EXPECT_EQ(afterFirst - before, 2);  // selection, then the restricted page
  EXPECT_EQ(afterSecond - afterFirst, 1);
  bloc->close();
}

TEST_F(JobListTest, InvoiceFromEstimatesWithoutAnyOpensWithTheFirstCustomer) {
  const std::string erika = writeCustomer("K1");
  writeJob(1, jobFor(erika));
  auto bloc = makeBloc();
  bloc->add(LoadJob{});
  // The selected job supplies the invoice customer; it has no estimate, which leaves the positions
  // empty without being an error.
  bloc->add(SelectJob{bloc->state().data->front()});
  bloc->add(RouteToInvoice{.fromJobs = false, .showIMEI = true});
  EXPECT_EQ(bloc->state().status, JobStatus::openInvoice);
  EXPECT_TRUE(bloc->state().positions->empty());
  EXPECT_EQ(bloc->state().invoiceCustomer->number, "K1");
  EXPECT_EQ(bloc->state().selectedJobs.size(), 1u);
  bloc->close();
}

TEST_F(JobListTest, FailuresCarryTheirTextsAndKeepTheLastPage) {
  writeJob(1);  // no customer, no device
  auto bloc = makeBloc();
  bloc->add(LoadJob{});
  const auto page = bloc->state().data;
  bloc->add(SelectJob{page->front()});

  // Unlike the job in the estimate test above, this one has no customer, so the same route ends in
  // an error.
  bloc->add(RouteToInvoice{.fromJobs = false});
  EXPECT_EQ(bloc->state().status, JobStatus::error);
  EXPECT_TRUE(bloc->state().messageOverride);
  // rfind with position 0 tests the prefix only; the detail in the brackets is left open.
  EXPECT_EQ(bloc->state().message->rfind("Fehler beim Generieren der Rechnungspositionen (", 0),
            0u);

  bloc->add(RouteToInvoice{.fromJobs = true});  // no device
  EXPECT_EQ(bloc->state().status, JobStatus::error);
  EXPECT_EQ(bloc->state().message->rfind("Fehler beim Generieren der Rechnungspositionen (", 0),
            0u);

  // No customer has this id. The failure sets no message override, and the page loaded before is
  // still there.
  bloc->add(LoadCustomerDialog{"fehlt"});
  EXPECT_EQ(bloc->state().status, JobStatus::error);
  EXPECT_FALSE(bloc->state().messageOverride);
  EXPECT_EQ(bloc->state().data, page);

  // A client without session: every read fails.
  auto failing = makeBloc(guest());
  failing->add(LoadBranchesJob{});
  EXPECT_EQ(failing->state().status, JobStatus::error);
  EXPECT_EQ(failing->state().message, "Filialen konnten nicht geladen werden");
  // This bloc has never loaded a page, so there is none to keep.
  EXPECT_FALSE(failing->state().data);
  failing->add(ExportCsvJob{});
  EXPECT_EQ(failing->state().message->rfind("CSV-Datei konnte nicht erstellt werden (", 0), 0u);
  failing->add(LoadJob{.query = "x", .showArchived = true});
  EXPECT_EQ(failing->state().status, JobStatus::error);
  EXPECT_TRUE(failing->state().showArchived);  // the failed request's filters are kept
  failing->close();
  bloc->close();
}

TEST_F(JobListTest, CsvHasTheHeaderAndOneRowPerJob) {
  writeJobs(3);
  auto bloc = makeBloc();
  // No LoadJob comes first: the export does not need a loaded page.
  bloc->add(ExportCsvJob{});
  ASSERT_EQ(bloc->state().status, JobStatus::csvSuccess);
  // The header counts as a row, so three jobs make four.
  ASSERT_EQ(bloc->state().csvData->size(), 4u);
  EXPECT_EQ(bloc->state().csvData->front().size(), 37u);
  bloc->close();
}

TEST_F(JobListTest, TheSameCustomerOpensTwiceAndOpenJobIsAnsweredOnce) {
  const std::string erika = writeCustomer("K1", "erika@example.de");
  auto bloc = makeBloc();
  int opened = 0;
  JobStatus last = bloc->state().status;
  // Counts changes into the dialog status. The second request counts only if the bloc leaves that
  // status in between.
  bloc->listen([&](const JobState& s) {
    if (s.status == JobStatus::openCustomerDialog && last != s.status) ++opened;
    last = s.status;
  });
  bloc->add(LoadCustomerDialog{erika});
  bloc->add(LoadCustomerDialog{erika});
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(bloc->state().customerDialogData->number, "K1");

  bloc->add(OpenJob{"job1"});
  EXPECT_EQ(bloc->state().status, JobStatus::openJob);
  EXPECT_EQ(bloc->state().jobId, "job1");
  // Acknowledges the one-time status, so the state falls back to loaded.
  bloc->add(ReceivedStatus{});
  EXPECT_EQ(bloc->state().status, JobStatus::loaded);
  bloc->close();
}

TEST_F(JobListTest, JobsWrittenElsewhereReloadTheSamePageAndCloseEndsTheStream) {
  writeJobs(30);
  auto bloc = makeBloc(nullptr, false);
  bloc->add(LoadBranchesJob{});
  bloc->add(JobSubscribe{});
  EXPECT_EVENTUALLY_EQ(bloc->state().totalDocumentCount, 30);
  // Offset 25 of 30 jobs leaves 5 rows. The padded numbers all contain a "0", so the search is
  // active yet hides none of them.
  bloc->add(LoadJob{.offset = 25, .query = "0"});
  EXPECT_EVENTUALLY_EQ(bloc->state().data ? bloc->state().data->size() : 0u, 5u);
  // 50 jobs from a second window, while the list stays on its page and search.
  for (int i = 31; i <= 80; ++i) writeJob(i);
  // One state read at a time: events of the last writes may still start a reload between
  // two reads of the state.
  JobState shown;
  EXPECT_TRUE(waitFor([&] {
    shown = bloc->state();
    return shown.totalDocumentCount == 80 && shown.status == JobStatus::loaded;
  }));
  EXPECT_EQ(shown.offset, 25);
  EXPECT_EQ(shown.query, "0");
  ASSERT_TRUE(shown.data);
  // With the highest number first, offset 25 skips "00080" to "00056".
  EXPECT_EQ(shown.data->front().number, "00055");
  EXPECT_TRUE(bloc->subscribed());
  bloc->close();
  EXPECT_FALSE(bloc->subscribed());
}

}  // namespace korvanto::test
