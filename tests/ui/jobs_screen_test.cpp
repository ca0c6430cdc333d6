// The job list page through the real container on a shop in the embedded backend.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include "components/custom_dialog.h"
#include "components/data_table.h"
#include "core/cache.h"
#include "features/jobs/screens/jobs_screen.h"
#include "packages/branch_repository/appwrite_branch_repository.h"
#include "packages/customer_repository/appwrite_customer_repository.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/error_repository/appwrite_error_repository.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "packages/kva_repository/appwrite_kva_repository.h"
#include "contrast_check.h"
#include "ui/markup_check.h"
#include "ui_fixture.h"

namespace korvanto::test {

// Runs the job list page on a real bloc and real repositories, with the shop's documents written
// straight into the embedded backend. A test writes its documents, calls open() and waits for the
// rows, then reads cells through the table's model or clicks at their place on screen. What would
// leave the page, such as the editor, a link or a CSV file, ends in callbacks that note the call
// in the fixture. To open a second time, a test drops the screen and then closes the bloc, in that
// order, before calling open() again.
class JobsScreenTest : public UiTest {
 protected:
  std::shared_ptr<JobBloc> bloc;
  std::unique_ptr<JobsScreen> screen;
  std::vector<JobEditorRequest> editorRequests;
  // Runs beside editorRequests: the entry at the same index is what the editor would call on
  // closing. A test calls it to play the return from the editor.
  std::vector<std::function<void()>> editorClosed;
  std::vector<QUrl> urls;
  // The file name and its number of rows; the rows themselves are not kept.
  std::vector<std::pair<std::string, size_t>> csvFiles;
  int openedTargets = 0;
  int resets = 0;

  // Dialogs are dismissed while the screen they came from still exists, and the screen goes before
  // its bloc is closed. The screen's callbacks write into members that would be destroyed before
  // it, so it must not be left to the destructor. A test that calls no open() has no bloc.
  void TearDown() override {
    for (auto* d : CustomDialog::openDialogs()) d->reject();
    screen.reset();
    if (bloc) bloc->close();
    UiTest::TearDown();
  }

  // A failed wait in here leaves this method but not the test, which is one reason callers check
  // the rows before they click.
  void open(JobsShop shop = {}, bool mobile = false) {
    bloc = startJobBloc(std::make_shared<AppwriteBranchRepository>(user),
                        std::make_shared<AppwriteCustomerRepository>(user),
                        std::make_shared<AppwriteDeviceRepository>(user),
                        std::make_shared<AppwriteErrorRepository>(user),
                        std::make_shared<AppwriteJobRepository>(user),
                        std::make_shared<AppwriteKvaRepository>(user), shop.userBranchId);
    JobsScreenOptions options;
    options.shop = shop;
    options.mobile = mobile;
    // No editor appears; the request and its closing callback are put aside, so the test decides
    // when, and whether, the editor closes.
    options.openJob = [this](QWidget*, const JobEditorRequest& r, std::function<void()> closed) {
      editorRequests.push_back(r);
      editorClosed.push_back(std::move(closed));
    };
    options.openUrl = [this](const QUrl& url) { urls.push_back(url); };
    // Writes no file, but returns a path as a finished export would.
    options.saveCsv = [this](const std::string& name, const std::vector<CsvRow>& rows) {
      csvFiles.emplace_back(name, rows.size());
      return std::string("/tmp/x.csv");
    };
    options.openedTarget = [this] { ++openedTargets; };
    options.resetIds = [this] { ++resets; };
    screen = std::make_unique<JobsScreen>(bloc, options);
    screen->resize(1280, 800);
    screen->show();
    ASSERT_TRUE(waitFor([&] { return bloc->state().status == JobStatus::loaded; }));
    // Lets pending layout and paint events run, since clicks are aimed by the table's geometry.
    QApplication::processEvents();
  }

  // Goes past the repositories and the bloc, directly to the backend. The number and the model
  // given here replace those in the job passed in; a customer name is filled in when it has none.
  std::string writeJob(const std::string& number, Job job = {}) {
    job.number = number;
    job.modell = "iPhone 12";
    if (job.customer.empty()) job.customer = "Erika Muster";
    return server
        ->createDocument(shopDb, ids::jobs, "unique()", job.toEntity().toJson(), std::nullopt)
        .at("$id")
        .get<std::string>();
  }
  // An empty email leaves the field unset instead of storing an empty text, which is how a test
  // gets a customer without an address.
  std::string writeCustomer(const std::string& number, const std::string& email) {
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

  QTableView* table() { return screen->frame()->table(); }
  // Columns are counted in the model, hidden ones included, so an index stays the same whether or
  // not branches and storage places are shown.
  QVariant cell(int row, int column, int role = Qt::DisplayRole) {
    auto* m = table()->model();
    return m->data(m->index(row, column), role);
  }
  void clickCell(int row, int column) {
    // The rectangle is in viewport coordinates, so the click goes to the viewport and not to the
    // table. A hidden column has no area to hit.
    const QRect r = table()->visualRect(table()->model()->index(row, column));
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, r.center());
  }
  int rows() { return table()->model()->rowCount(); }
};

// A customer typed like markup is listed as typed, in the table and on the cards, and
// when pointed at: the cell's tooltip, and a card's where the value is cut short.
TEST_F(JobsScreenTest, RecordTextsShowAsTyped) {
  Job job;
  // Long enough to be cut short on a card.
  const QString customer = kTypedFett + QStringLiteral(
                                            " Bäckerei Schulz GmbH & Co. KG, Filiale "
                                            "Potsdam-Babelsberg, Industriestraße 45a, Hinterhof");
  job.customer = customer.toStdString();
  writeJob("1", job);
  open();
  ASSERT_EQ(rows(), 1);
  bool listed = false;
  for (int c = 0; c < table()->model()->columnCount(); ++c)
    listed = listed || cell(0, c).toString() == customer;
  EXPECT_TRUE(listed);  // the table's cells paint their text as it is
  // Exactly one tooltip: the customer's text belongs to a single cell of the single row.
  EXPECT_EQ(cellToolTipsShowingAsTyped(*table()->model(), customer), 1);
  screen.reset();
  bloc->close();
  open({}, true);
  // Narrow enough that the long name cannot fit on the card, which is the case where a card gives
  // the full text as a tooltip. The tooltip may come with a later layout, hence the wait below.
  screen->resize(400, 800);
  EXPECT_GE(labelsShowingAsTyped(screen.get(), kTypedFett), 1);
  EXPECT_TRUE(waitFor([&] { return toolTipsShowingAsTyped(screen.get(), customer) >= 1; }));
}

TEST_F(JobsScreenTest, ColumnsFollowBranchesAndStoragePlaces) {
  Job job;
  // Matches no branch in either half of the test. Without branches the column is hidden; once
  // Mitte exists it shows, and this job gets the dash and its explanation.
  job.branchID = "unbekannt";
  writeJob("00001", job);
  open({.useStoragePlaces = false});
  ASSERT_EVENTUALLY_EQ(rows(), 1);
  EXPECT_TRUE(table()->isColumnHidden(1));  // "#": no branches
  EXPECT_TRUE(table()->isColumnHidden(5));  // "Lager"
  EXPECT_EQ(text(screen.get(), "jobs.count"), "Offene Aufträge (1)");

  // The page is opened afresh so that it loads the branch written below.
  screen.reset();
  bloc->close();
  Branch branch;
  branch.number = 1;
  branch.name = "Mitte";
  server->createDocument(shopDb, ids::branches, "unique()", branch.toEntity().toJson(),
                         std::nullopt);
  open({.useStoragePlaces = true});
  ASSERT_EVENTUALLY_EQ(rows(), 1);
  EXPECT_FALSE(table()->isColumnHidden(1));
  EXPECT_FALSE(table()->isColumnHidden(5));
  EXPECT_EQ(cell(0, 1).toString(), "-");
  EXPECT_EQ(cell(0, 1, Qt::ToolTipRole).toString(), "Auftrag in keiner\nFiliale");
  EXPECT_EQ(cell(0, 7).toString(), "Unbekannt");
  EXPECT_EQ(cell(0, 7, Qt::ToolTipRole).toString(), "Versuchen Sie Ihre\nDaten zu migrieren");
  EXPECT_EQ(cell(0, 2, Qt::ToolTipRole).toString(), "");  // worker unknown: no avatar
}

TEST_F(JobsScreenTest, RowColoursRepeatTimeFirstThenStatusColourThenEstimateType) {
  // A fixed noon keeps the ages in whole days apart from the day the test runs, and far from
  // midnight.
  const std::int64_t now = DateTime::local(2024, 6, 10, 12).microsecondsSinceEpoch();
  auto job = [&](std::optional<std::uint32_t> color, StatusType type, std::optional<int> daysAgo) {
    Job j;
    Status s;
    s.repeatTime = 3;
    s.color = color;
    s.type = type;
    j.status = s;
    // The history is present but empty unless an age is given, so the "no history" case has no
    // date to count from.
    j.historie = std::vector<JobHistorie>{};
    if (daysAgo) {
      JobHistorie h;
      h.datum = DateTime::fromMicrosecondsSinceEpoch(now).addDays(-*daysAgo);
      j.historie->push_back(h);
    }
    return j;
  };
  // Alpha comes first in these values, so FF is fully opaque.
  const QColor blue = QColor::fromRgba(0xFF2196F3), green = QColor::fromRgba(0xFF4CAF50),
               amber = QColor::fromRgba(0xFFFFC107), red = QColor::fromRgba(0xFFF44336),
               own = QColor::fromRgba(0xFF123456);
  struct Case {
    const char* what;
    Job job;
    bool repeat;
    QColor expected;
  };
  // Ten days would be past a repeat time of 3 and give blue, but the repeat time goes with the
  // status, so no colour is left.
  Job noStatus = job(std::nullopt, StatusType::defaultStatus, 10);
  noStatus.status.reset();
  // With a repeat time of 3, an age of 3 days is already due and turns blue, over the status's own
  // colour; at 2 days that colour shows. The estimate type decides when there is no colour or its
  // alpha is zero. An invalid QColor means the row is not coloured.
  const Case cases[] = {
      {"exactly repeat time", job(0xFF123456, StatusType::kvaAccepted, 3), true, blue},
      {"a day younger", job(0xFF123456, StatusType::kvaAccepted, 2), true, own},
      {"repeat time off", job(std::nullopt, StatusType::defaultStatus, 30), false, QColor()},
      {"no history", job(std::nullopt, StatusType::kvaAccepted, std::nullopt), true, green},
      {"transparent colour", job(0x00000000, StatusType::kvaAccepted, 1), true, green},
      {"declined return", job(std::nullopt, StatusType::kvaDeclinedReturn, 1), true, amber},
      {"declined trash", job(std::nullopt, StatusType::kvaDeclinedTrash, 1), true, red},
      {"other type", job(std::nullopt, StatusType::defaultStatus, 1), true, QColor()},
      {"no status", noStatus, true, QColor()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(jobRowColor(c.job, c.repeat, now), c.expected);
  }
}

// A status colour the shop picked see-through: in the dark theme the row shows dark blue,
// and the cells the page draws itself (number, storage place) must read on that like the
// others do.
TEST_F(JobsScreenTest, SeeThroughStatusRowsReadInEveryCellInBothThemes) {
  Status status;
  status.name = "In Reparatur";
  // The leading 80 is the alpha, 128 of 255, so about half of the theme's background comes through
  // and the row looks different in the two themes.
  status.color = 0x802196F3;
  Job job;
  job.statusId = server
                     ->createDocument(shopDb, ids::statuses, "unique()",
                                      status.toEntity().toJson(), std::nullopt)
                     .at("$id")
                     .get<std::string>();
  // Fills the storage cell, which would otherwise have no text to measure; the column itself is
  // switched on in open().
  job.storage = "B4";
  writeJob("24026", job);
  for (ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
    SCOPED_TRACE(mode == ThemeMode::dark ? "dark" : "light");
    // Set before the page is made, so the page is built under the theme being checked.
    applyTheme(*qApp, Theme::make(mode));
    open({.useStoragePlaces = true});
    ASSERT_EVENTUALLY_EQ(rows(), 1);
    EXPECT_EQ(contrastFailures(screen.get()), "");
    screen.reset();
    bloc->close();
  }
}

TEST_F(JobsScreenTest, SelectingShowsInvoiceButtonsAndRowTapsThenToggle) {
  const std::string erika = writeCustomer("K1", "");
  Job a;
  a.customerId = erika;
  writeJob("00001", a);
  writeJob("00002", a);
  open();
  ASSERT_EVENTUALLY_EQ(rows(), 2);
  auto* invoice = find<QToolButton>(screen.get(), "jobs.invoiceFromJobs");
  // Asks whether the button itself was hidden, which does not depend on the window being on
  // screen.
  EXPECT_TRUE(invoice->isHidden());
  clickCell(0, 0);
  EXPECT_EVENTUALLY_EQ(bloc->state().selectedJobs.size(), 1u);
  EXPECT_EVENTUALLY_EQ(invoice->isHidden(), false);
  EXPECT_EQ(invoice->toolTip(), "Rechnung aus 1\nAufträgen erstellen");
  EXPECT_EQ(find<QToolButton>(screen.get(), "jobs.invoiceFromKvas")->toolTip(),
            "Rechnung aus 1\nKostenvoranschlägen erstellen");
  // Selecting passes through the bloc's status, so the next click waits until the list is loaded
  // again.
  ASSERT_EVENTUALLY_EQ(bloc->state().status, JobStatus::loaded);
  clickCell(1, 3);  // a row tap now selects
  EXPECT_EVENTUALLY_EQ(bloc->state().selectedJobs.size(), 2u);
  // Without a selection a click on a row opens the editor; none may have been asked for by the
  // second click.
  EXPECT_TRUE(editorRequests.empty());
}

TEST_F(JobsScreenTest, StatusReactionsRunOncePerChange) {
  const std::string erika = writeCustomer("K1", "erika@example.de");
  Job a;
  a.customerId = erika;
  writeJob("00001", a);
  open();
  ASSERT_EVENTUALLY_EQ(rows(), 1);

  // No such job is stored: the id is passed on to the editor as it is, without a job beside it.
  screen->openTarget("job-7");
  ASSERT_EVENTUALLY_EQ(editorRequests.size(), 1u);
  EXPECT_EQ(editorRequests[0].jobId, "job-7");
  EXPECT_EVENTUALLY_EQ(bloc->state().status, JobStatus::loaded);
  // Counted after the status is back at loaded, so a reaction repeated on that change would show
  // as 2.
  EXPECT_EQ(openedTargets, 1);
  EXPECT_EQ(resets, 1);

  // The same customer twice: two quick views; "E-Mail an Kunden" writes a mail.
  for (int i = 0; i < 2; ++i) {
    clickCell(0, 6);
    ASSERT_EVENTUALLY_EQ(CustomDialog::openDialogs().size(), 1);
    auto* dialog = CustomDialog::openDialogs().front();
    EXPECT_EQ(text(dialog, "customerDialog.number"), "K1");
    if (i == 1) {
      QTest::mouseClick(find<QPushButton>(dialog, "customerDialog.email"), Qt::LeftButton);
    } else {
      QTest::mouseClick(find<QPushButton>(dialog, "customerDialog.cancel"), Qt::LeftButton);
    }
    // The next round takes the front dialog, so the old one has to be gone first.
    ASSERT_EVENTUALLY_EQ(CustomDialog::openDialogs().size(), 0);
  }
  // One address from two dialogs: the cancelled one opened nothing.
  ASSERT_EQ(urls.size(), 1u);
  EXPECT_EQ(urls[0].toString(), "mailto:erika@example.de");

  // CSV: the bar and one file.
  QTest::mouseClick(find<QToolButton>(screen.get(), "jobs.export"), Qt::LeftButton);
  ASSERT_EVENTUALLY_EQ(csvFiles.size(), 1u);
  // The shop has one job, so the file holds one row besides the job's.
  EXPECT_EQ(csvFiles[0], (std::pair<std::string, size_t>{"Aufträge", 2}));

  // A row opens the editor; back from it the first page is loaded again.
  clickCell(0, 4);
  ASSERT_EVENTUALLY_EQ(editorRequests.size(), 2u);
  EXPECT_EQ(editorRequests[1].job->number, "00001");
  // A search that finds nothing empties the table while the editor counts as open, giving the
  // return from it a query to keep.
  bloc->add(LoadJob{.query = "nichts"});
  EXPECT_EVENTUALLY_EQ(rows(), 0);
  writeJob("00002", a);
  // Index 1 is the request made by the row click; index 0 belongs to openTarget.
  editorClosed[1]();
  // The status was "loaded" already before: wait for the reload the close sent.
  EXPECT_TRUE(waitFor([&] {
    bloc->waitUntilIdle();
    return bloc->state().status == JobStatus::loaded;
  }));
  // The reload keeps the search and starts at offset 0.
  EXPECT_EQ(bloc->state().query, "nichts");
  EXPECT_EQ(bloc->state().offset, 0);
}

TEST_F(JobsScreenTest, CustomerWithoutAddressHasNoMailButton) {
  const std::string id = writeCustomer("K2", "");
  Job a;
  a.customerId = id;
  writeJob("00001", a);
  open();
  ASSERT_EVENTUALLY_EQ(rows(), 1);
  clickCell(0, 6);
  ASSERT_EVENTUALLY_EQ(CustomDialog::openDialogs().size(), 1);
  auto* dialog = CustomDialog::openDialogs().front();
  // The button is not made at all, so it is looked up directly and expected to be null, unlike the
  // buttons that are made and hidden.
  EXPECT_EQ(dialog->findChild<QPushButton*>("customerDialog.email"), nullptr);
  EXPECT_NE(dialog->findChild<QPushButton*>("customerDialog.show"), nullptr);
}

TEST_F(JobsScreenTest, MobileHasNoPriceFinderNorQuickModeAndReloadDropsTheStatusCache) {
  writeJob("00001");
  open({}, true);
  // Made but hidden: the window may grow wide again.
  EXPECT_TRUE(find<QToolButton>(screen.get(), "jobs.findPrice")->isHidden());
  EXPECT_TRUE(find<QToolButton>(screen.get(), "jobs.quickMode")->isHidden());
  screen.reset();
  bloc->close();
  // The same shop in the wide layout shows both buttons, so it is the mobile option that hid them.
  open({}, false);
  EXPECT_FALSE(find<QToolButton>(screen.get(), "jobs.findPrice")->isHidden());
  EXPECT_FALSE(find<QToolButton>(screen.get(), "jobs.quickMode")->isHidden());
  // Put there after loading, so that it is the reload button that has to remove it.
  cache().set(kStatusCacheKey, std::string("alt"));
  QTest::mouseClick(find<QToolButton>(screen.get(), "jobs.reload"), Qt::LeftButton);
  // Read right after the click with no wait: the entry is dropped by the click itself, before any
  // newly loaded statuses could take its place.
  EXPECT_FALSE(cache().get<std::string>(kStatusCacheKey));
}

}  // namespace korvanto::test
