// The workshop resources (branches, storage places, workers, loaners, maintenance
// contracts): list containers, editors and pages on real containers over an embedded
// shop, with a manual clock where dates matter.
#include <QBoxLayout>
#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "components/app_bar.h"
#include "components/message_bar.h"
#include "components/page_host.h"
#include "components/pager.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "core/cache.h"
#include "core/clock.h"
#include "core/date_time.h"
#include "features/resources/branches/screens/add_branch_screen.h"
#include "features/resources/common/resource_list_pages.h"
#include "features/resources/loaners/screens/add_loaner_screen.h"
#include "features/resources/maintenances/screens/add_maintenance_screen.h"
#include "features/resources/storage_places/screens/add_storage_place_screen.h"
#include "features/resources/workers/screens/add_worker_screen.h"
#include "functions/server_functions.h"
#include "functions/store/store_fixture.h"
#include "packages/branch_repository/appwrite_branch_repository.h"
#include "packages/customer_repository/appwrite_customer_repository.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "packages/loaner_repository/appwrite_loaner_repository.h"
#include "packages/maintenance_repository/appwrite_maintenance_repository.h"
#include "packages/storage_place_repository/appwrite_storage_place_repository.h"
#include "packages/store_repository/appwrite_store_repository.h"
#include "packages/store_repository/store_repo.h"
#include "packages/worker_repository/appwrite_worker_repository.h"
#include "platform/documents/smtp_test_server.h"
#include "ui/look_at.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

namespace mx = maintenance_editor;

// A one-page PDF of the given size in points, as a letter paper is.
std::string resourcesPdf(double widthPt, double heightPt) {
  // The folder and the file in it are removed when the function returns, so the bytes are read
  // into memory first.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("brief.pdf"));
  {
    // The block ends the painter and then the writer, in reverse order of their declaration. Only
    // then is the PDF complete on disk, and reading it inside the block could give a cut file.
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QSizeF(widthPt, heightPt), QPageSize::Point));
    QPainter painter(&writer);
    painter.drawText(QPointF(100, 100), QStringLiteral("Werkstatt Briefkopf"));
  }
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  return file.readAll().toStdString();
}

// pdftotext of a file, UTF-8.
std::string resourcesPdfText(const std::string& path) {
  // Needs the pdftotext program on the search path; "-" sends the text to standard output. If the
  // program is missing or takes longer than 20 seconds, the result is empty or incomplete, and the
  // caller's search for a text fails.
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                         QString::fromStdString(path), QStringLiteral("-")});
  p.waitForFinished(20000);
  return p.readAllStandardOutput().toStdString();
}

// Base for the tests of lists and editors. The repositories work through the client `user`, as the
// program's would, while records that a test needs beforehand are partly written through `server`.
// Pages open inside `host`, and `context` carries what they need, so a test changes `context`
// before it opens a page.
class ResourcesUi : public UiTest {
 protected:
  std::unique_ptr<StackedPageHost> host;
  ResourcesContext context;
  QTemporaryDir files;

  // The base class comes first, because the team id, the server and the user client are used right
  // after it.
  void SetUp() override {
    UiTest::SetUp();
    registerServerFunctions();  // editors' saves run server steps
    const std::string team = "team:" + teamId;
    // The letter paper of a branch is stored as a file. The repositories act as a user, so the
    // bucket gives the team the rights to read, create, update and delete.
    server->createBucket(ids::letterPapers, "letterPapers",
                         {"read(\"" + team + "\")", "create(\"" + team + "\")",
                          "update(\"" + team + "\")", "delete(\"" + team + "\")"});
    auto& r = context.repositories;
    r.branches = std::make_shared<AppwriteBranchRepository>(user);
    r.storagePlaces = std::make_shared<AppwriteStoragePlaceRepository>(user);
    r.devices = std::make_shared<AppwriteDeviceRepository>(user);
    r.loaners = std::make_shared<AppwriteLoanerRepository>(user);
    r.maintenances = std::make_shared<AppwriteMaintenanceRepository>(user);
    r.customers = std::make_shared<AppwriteCustomerRepository>(user);
    r.jobs = std::make_shared<AppwriteJobRepository>(user);
    host = std::make_unique<StackedPageHost>();
    host->resize(1100, 800);
    context.pages = host.get();
    context.admin = true;
    // Lets an editor open the branch editor above itself. The nullopt asks for a new branch, and
    // `done` brings the result back to the page that asked.
    context.openBranch = [this](QWidget* from, std::function<void(std::optional<Branch>)> done) {
      openBranchEditor(from, context, std::nullopt, {}, std::move(done));
    };
  }
  void TearDown() override {
    // The pages are destroyed before the base class takes down what their repositories and
    // containers work on.
    host.reset();
    UiTest::TearDown();
  }
  // Adds the page that the others open above. Tests without a list of their own pass an empty
  // widget, because an editor needs a page to be opened from.
  void showHost(QWidget* first) {
    host->addWidget(first);
    host->show();
    QVERIFY(QTest::qWaitForWindowExposed(host.get()));
  }
  // The page in front. The open functions switch to the new editor before they return, so tests
  // call this directly after them.
  QWidget* top() { return host->currentWidget(); }

  // A new shop's first branch, made in the branch editor that button of page opens; back
  // on page once it is stored.
  void makeFirstBranch(QWidget* page, const QString& button) {
    // A failed ASSERT in here leaves just this method. Callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE so that their test stops as well.
    QTest::mouseClick(find<QAbstractButton>(page, button), Qt::LeftButton);
    QWidget* editor = top();
    ASSERT_NE(dynamic_cast<AddBranchScreen*>(editor), nullptr);
    for (auto [field, value] : std::vector<std::pair<const char*, QString>>{
             {"addBranch.numberField", "1"},
             {"addBranch.nameField", "Zentrale"},
             {"addBranch.streetField", "Hauptstraße 1"},
             {"addBranch.plzField", "10115"},
             {"addBranch.cityField", "Berlin"},
             {"addBranch.emailField", "zentrale@example.de"},
             {"addBranch.phoneField", "030 123"}})
      find<CustomTextField>(editor, field)->setText(value);
    QTest::mouseClick(find<QAbstractButton>(editor, "addBranch.save"), Qt::LeftButton);
    // Three waits in a fixed order: the branch is stored, the editor reports it, and the page is
    // in front again. Going back before the editor has reported the save would leave it with the
    // result still on its way.
    ASSERT_EVENTUALLY_EQ(context.repositories.branches->listAllBranches().size(), 1u);
    // There may be no message bar yet. The empty string stands for that case, so the wait goes on
    // instead of using a null pointer.
    ASSERT_EVENTUALLY_EQ(
        MessageBar::shownIn(editor) ? MessageBar::shownIn(editor)->title() : QString(),
        QStringLiteral("Gespeichert"));
    QTest::mouseClick(find<QAbstractButton>(editor, "addBranch.back"), Qt::LeftButton);
    ASSERT_EVENTUALLY_EQ(top() == page, true);
  }

  // The worker ids are plain strings and need no worker record behind them. The nullopt means that
  // no letter paper is stored with the branch.
  Branch branch(long long number, const std::string& name, std::vector<std::string> workers = {}) {
    Branch b;
    b.number = number;
    b.name = name;
    b.street = "Hauptstraße 1";
    b.plz = "10115";
    b.city = "Berlin";
    b.email = "filiale@example.de";
    b.telephoneNumber = "030 123";
    b.connectedWorkers = std::move(workers);
    return context.repositories.branches->createBranch(b, std::nullopt);
  }
  // nullopt makes a place in no branch. The id is stored unchecked, which lets a test make a place
  // whose branch does not exist.
  StoragePlace place(long long index, const std::string& name, std::optional<std::string> branchId,
                     std::vector<std::string> groups = {}) {
    StoragePlace p;
    p.index = index;
    p.name = name;
    p.branchID = std::move(branchId);
    p.allowedGroups = std::move(groups);
    return context.repositories.storagePlaces->createStoragePlace(p);
  }
  // Written through the server and read back through the repository, so the test holds the device
  // exactly as the program would load it.
  Device device(const std::string& group, const std::string& maker, const std::string& model) {
    const std::string id = server
                               ->createDocument(shopDb, ids::devices, "unique()",
                                                Json{{"group", group},
                                                     {"manufacturer", maker},
                                                     {"modell", model},
                                                     {"tags", Json::array()},
                                                     {"storeID", "store1"}},
                                                std::nullopt)
                               .at("$id")
                               .get<std::string>();
    return context.repositories.devices->getDeviceById(id);
  }
  // The number is 1001 for each customer made here, and the label test looks for it. E-mail and
  // notice are left out of the document when not given, so those customers have no such value at
  // all.
  Customer customer(const std::string& first, const std::string& last,
                    std::optional<std::string> email, std::optional<std::string> notice = {}) {
    Json c{{"number", "1001"},    {"firstName", first},
           {"lastName", last},    {"street", "Weg 2"},
           {"plz", "20095"},      {"city", "Hamburg"},
           {"storeID", "store1"}, {"summary", first + " " + last}};
    if (email) c["email"] = *email;
    if (notice) c["notice"] = *notice;
    const std::string id =
        server->createDocument(shopDb, ids::customers, "unique()", c, std::nullopt)
            .at("$id")
            .get<std::string>();
    return context.repositories.customers->getCustomerById(id);
  }
  // The last maintenance is counted back from the next by the cycle, and the start is the same
  // moment. For 1 January 2030 and 90 days that is 3 October 2029, the date the label test
  // expects.
  Maintenance contract(const Customer& c, const Device& d, DateTime next, long long cycle) {
    Maintenance m;
    m.customerID = c.id;
    m.customerSummary = c.toShortString();
    m.deviceID = d.id;
    m.deviceSummary = d.toString();
    m.imei = "350000000000001";
    m.start = m.lastMaintenance = next.addDays(-cycle);
    m.nextMaintenance = next;
    m.repeatTime = cycle;
    return context.repositories.maintenances->createMaintenance(m);
  }
};

// ---- lists ----

TEST_F(ResourcesUi, ListClampsThePageAndReloadsAfterAnotherClientsWrite) {
  const Customer c = customer("Erika", "Muster", "erika@example.de");
  const Device d = device("Handy", "Fono", "X1");
  // One contract a day from 1 January 2030. Thirty of them fill a page of 25 and leave five for a
  // second one.
  for (int i = 0; i < 30; ++i) contract(c, d, DateTime::local(2030, 1, 1).addDays(i), 30);
  auto bloc = startMaintenanceBloc(context.repositories.maintenances);
  ASSERT_TRUE(waitFor([&] { return bloc->state().status == ResourceListStatus::loaded; }));
  EXPECT_EQ(bloc->state().totalDocumentCount, 30);

  // Past the end: one page back; below a page long: kept (an empty page).
  bloc->add(LoadResources{.offset = 50});
  EXPECT_EVENTUALLY_EQ(bloc->state().offset, 25);
  // A negative offset becomes the first page.
  bloc->add(LoadResources{.offset = -3});
  EXPECT_EVENTUALLY_EQ(bloc->state().offset, 0);

  // Another window adds a burst of contracts: the page follows.
  for (int i = 0; i < 5; ++i) contract(c, d, DateTime::local(2020, 1, 1), 30);
  EXPECT_EVENTUALLY_EQ(bloc->state().totalDocumentCount, 35);
  // The new count may be seen while a further reload is still running, so the rows are read only
  // after the list reports that it is loaded.
  ASSERT_TRUE(waitFor([&] { return bloc->state().status == ResourceListStatus::loaded; }));
  EXPECT_EQ(bloc->state().data->front().nextMaintenance, DateTime::local(2020, 1, 1));
  bloc->close();
}

// Keystrokes queued behind a running search: only the newest is read and drawn, and a
// filter set by a skipped load stays.
TEST_F(ResourcesUi, OnlyTheNewestOfQueuedSearchesIsRead) {
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  std::vector<std::string> read;
  ResourceListSource<Loaner> source;
  // Runs on another thread than the test, which goes on queueing searches while "a" is held here.
  // `read` and `release` are therefore used under the mutex. Other queries pass straight through,
  // and the loaner returned carries the query as its name, so the rows tell which search they came
  // from.
  source.load = [&](const ResourcePageRequest& r) {
    std::unique_lock lock(m);
    read.push_back(r.query);
    if (r.query == "a") cv.wait(lock, [&] { return release; });
    Loaner l;
    l.name = r.query;
    return PagedResult<Loaner>{.total = 1, .items = {l}};
  };
  auto bloc = std::make_shared<ResourceListBloc<Loaner>>(source);
  // Opens the held search also when an ASSERT ends the test early. It is declared after the
  // container and so destroyed before it; otherwise closing could wait for a load that nobody
  // releases. Calling go a second time changes nothing.
  struct Release {  // before the container closes, whatever happens
    std::function<void()> go;
    ~Release() { go(); }
  } guard{[&] {
    {
      // The flag is set under the lock, so the waiting thread cannot miss the change between its
      // check and falling asleep. The lock is given up before the notification.
      std::lock_guard lock(m);
      release = true;
    }
    cv.notify_all();
  }};
  bloc->add(LoadResources{.query = "a"});
  // "a" has to be inside the load before more is queued. Otherwise it could be skipped as well,
  // and `read` would hold just "abcd".
  ASSERT_TRUE(waitFor([&] {
    std::lock_guard lock(m);
    return !read.empty();
  }));
  // Sets the branch filter in a request that is skipped. The later requests do not mention the
  // filter, so its value must carry over to them.
  bloc->add(LoadResources{.query = "ab", .showAllBranches = true});
  bloc->add(LoadResources{.query = "abc"});
  bloc->add(LoadResources{.query = "abcd"});
  guard.go();
  ASSERT_TRUE(waitFor([&] {
    const auto s = bloc->state();
    return s.status == ResourceListStatus::loaded && s.query == "abcd";
  }));
  EXPECT_EQ(bloc->state().data->front().name, "abcd");
  EXPECT_TRUE(bloc->state().showAllBranches);
  // Declared last and so released first at the end of the test. The guard above takes the same
  // mutex in its destructor, which would block for ever if this lock were still held.
  std::lock_guard lock(m);
  // "ab" and "abc" were replaced while "a" was held, so they were not loaded at all.
  EXPECT_EQ(read, (std::vector<std::string>{"a", "abcd"}));
}

TEST_F(ResourcesUi, BranchBadgesFollowTheOwnBranchAndReachPastTheFirstPage) {
  // Branch n stands at index n - 1: all[1] is "Filiale 2", the own branch, and all[25] is "Filiale
  // 26".
  std::vector<Branch> all;
  for (int n = 1; n <= 30; ++n) all.push_back(branch(n, "Filiale " + std::to_string(n)));
  place(1, "A1", all[1].id);
  place(2, "A2", all[25].id);  // branch 26: beyond the first page of branches
  // A branch id that matches no record. Its badge has to look like that of a place without a
  // branch.
  place(3, "A3", std::string("gelöscht"));
  place(4, "A4", std::nullopt);
  context.ownBranchId = all[1].id;
  auto bloc = startStoragePlaceBloc(context.repositories.branches,
                                    context.repositories.storagePlaces, context.ownBranchId);
  auto* list = makeStoragePlacesScreen(bloc, context);
  showHost(list);
  // The badges take number and name from the container's branches. All 30 must be there, or the
  // place in branch 26 would show "-".
  ASSERT_TRUE(waitFor([&] {
    return bloc->state().status == ResourceListStatus::loaded &&
           bloc->state().branches.size() == 30;
  }));
  // The own-branch view: places of the own branch and of none.
  EXPECT_EVENTUALLY_EQ(list->frame()->view().rows->size(), size_t(2));

  QTest::mouseClick(list->pin(), Qt::LeftButton);
  // The press widens the list from the two places A1 and A4 to all four.
  ASSERT_TRUE(waitFor([&] {
    return bloc->state().showAllBranches && bloc->state().data && bloc->state().data->size() == 4;
  }));
  struct Case {
    int row;
    QString text;
    QString tooltip;
    QColor fill;
  };
  // The rows follow the places' index from 1 to 4. Only the badge of the own branch has the
  // primary colour; another branch, a missing one and none share the container colour.
  const std::vector<Case> cases{
      {0, "2", "Lagerfach in der\nFiliale: Filiale 2", currentTheme().primary},
      {1, "26", "Lagerfach in der\nFiliale: Filiale 26", currentTheme().container},
      {2, "-", "Lagerfach in keiner\nFiliale", currentTheme().container},
      {3, "-", "Lagerfach in keiner\nFiliale", currentTheme().container},
  };
  // The table takes over the container's state a little later, so its rows get a wait of their
  // own.
  ASSERT_TRUE(waitFor([&] { return list->frame()->view().rows->size() == 4; }));
  for (const auto& c : cases) {
    const DataCell& badge = (*list->frame()->view().rows)[c.row][0];
    EXPECT_EQ(badge.text, c.text) << c.row;
    EXPECT_EQ(badge.tooltip, c.tooltip) << c.row;
    EXPECT_EQ(badge.badge, c.fill) << c.row;
  }
  bloc->close();
}

// The owner a new shop starts with belongs to no branch: he sees the places of every
// branch, also one he has just saved, and the filter says what the list shows. A worker
// of a branch starts with his own.
TEST_F(ResourcesUi, AUserOfNoBranchSeesAllPlacesAndTheFilterSaysWhatIsShown) {
  const Branch first = branch(1, "Zentrale");
  const Branch second = branch(2, "Nord");
  place(1, "A1", first.id);
  place(2, "B1", second.id);
  place(3, "C1", std::nullopt);
  struct Case {
    std::optional<std::string> own;
    QString count, shows, tooltip;                 // as the list opens
    QString countAfter, showsAfter, tooltipAfter;  // after a press on the pin
  };
  // Three places exist: one in each branch and one in none. Without an own branch the list opens
  // with 3, and the pin narrows it to the 1 place without a branch. With the first branch it opens
  // with A1 and C1, which is 2, and the pin widens it to 3.
  const std::vector<Case> cases{
      {std::nullopt, "Lagerfächer (3)", "Alle Filialen", "Nur Lagerfächer ohne\nFiliale anzeigen",
       "Lagerfächer (1)", "Ohne Filiale", "Alle Filialen\nanzeigen"},
      {first.id, "Lagerfächer (2)", "Filiale 1 – Zentrale", "Alle Filialen\nanzeigen",
       "Lagerfächer (3)", "Alle Filialen", "Nur die eigene Filiale\nanzeigen"},
  };
  showHost(new QWidget);
  for (const auto& c : cases) {
    const std::string which = c.own ? "eigene Filiale" : "keine Filiale";
    context.ownBranchId = c.own;
    auto bloc = startStoragePlaceBloc(context.repositories.branches,
                                      context.repositories.storagePlaces, c.own);
    auto* list = makeStoragePlacesScreen(bloc, context);
    host->addWidget(list);
    host->setCurrentWidget(list);
    auto* count = find<QLabel>(list, "storagePlaces.count");
    // The branches are waited for too, since the filter's text "Filiale 1 – Zentrale" needs the
    // number and the name of the branch.
    ASSERT_TRUE(waitFor([&] {
      return bloc->state().status == ResourceListStatus::loaded &&
             bloc->state().branches.size() == 2 && count->text() == c.count;
    })) << which << ": " << count->text().toStdString();
    EXPECT_EQ(list->branchFilter()->text(), c.shows) << which;
    EXPECT_EQ(list->pin()->toolTip(), c.tooltip) << which;
    lookAt(list, QString::fromStdString("storage-places-" + std::string(c.own ? "own" : "all")));
    QTest::mouseClick(list->pin(), Qt::LeftButton);
    EXPECT_EVENTUALLY_EQ(count->text(), c.countAfter);
    EXPECT_EQ(list->branchFilter()->text(), c.showsAfter) << which;
    EXPECT_EQ(list->pin()->toolTip(), c.tooltipAfter) << which;
    // The container is closed before its screen is deleted, and the page leaves the host, so the
    // next round starts from the empty page again.
    bloc->close();
    host->removeWidget(list);
    delete list;
  }

  // The owner saves a place of a branch from the list: back on the list it is there.
  context.ownBranchId.reset();
  auto bloc = startStoragePlaceBloc(context.repositories.branches,
                                    context.repositories.storagePlaces, std::nullopt);
  auto* list = makeStoragePlacesScreen(bloc, context);
  host->addWidget(list);
  host->setCurrentWidget(list);
  auto* count = find<QLabel>(list, "storagePlaces.count");
  ASSERT_EVENTUALLY_EQ(count->text(), QString("Lagerfächer (3)"));
  ASSERT_TRUE(waitFor([&] { return bloc->state().branches.size() == 2; }));
  QTest::mouseClick(find<QAbstractButton>(list, "storagePlaces.add"), Qt::LeftButton);
  QWidget* editor = top();
  // If the editor had not opened, the fields below would be looked for in the list page.
  ASSERT_NE(editor, list);
  find<CustomTextField>(editor, "storagePlace.indexField")->setText("4");
  find<CustomTextField>(editor, "storagePlace.nameField")->setText("D1");
  auto* branchField = find<CustomTextField>(editor, "storagePlace.branchField");
  userClick(branchField->input());
  QTest::keyClicks(branchField->input(), "nord");
  // The suggestions are renewed while typing. Waiting until none are pending and one row is left
  // means the click meets the final list, not one about to be replaced. "nord" in lower case has
  // to find "Nord".
  ASSERT_TRUE(waitFor([&] {
    return branchField->rowCount() == 1 && branchField->suggestionsShown() &&
           !branchField->suggestionsPending();
  }));
  // Looked up from the window, because the suggestion list need not lie inside the editor page.
  userClick(editor->window()->findChild<QWidget*>("storagePlace.branch.suggestion0"));
  ASSERT_EVENTUALLY_EQ(branchField->text(), QString::fromStdString(second.toString()));
  QTest::mouseClick(find<QAbstractButton>(editor, "storagePlace.save"), Qt::LeftButton);
  // Asks for the places of all branches. The fourth must be stored before the editor is left.
  ASSERT_EVENTUALLY_EQ(context.repositories.storagePlaces->listStoragePlaces({}, 0, true).total, 4);
  QTest::mouseClick(find<QAbstractButton>(editor, "storagePlace.back"), Qt::LeftButton);
  ASSERT_EVENTUALLY_EQ(top(), static_cast<QWidget*>(list));
  EXPECT_EVENTUALLY_EQ(count->text(), QString("Lagerfächer (4)"));
  bloc->close();
}

// The branch list: number badge (the own branch in the primary colour), name, count of
// workers and address. The loaner list: name, model, the serial column under the shop's
// name for it, and the job, whose cell opens the job when the loaner is lent out.
TEST_F(ResourcesUi, BranchAndLoanerListsShowTheirColumns) {
  const Branch own = branch(1, "Zentrale", {"w1", "w2"});
  branch(2, "Filiale Nord");
  context.ownBranchId = own.id;
  auto branches = startBranchBloc(context.repositories.branches);
  auto* branchList = makeBranchesScreen(branches, context);
  showHost(branchList);
  // Takes either kind of list screen, as the two have different types. The titles are read from
  // the table's model, so they are the ones the user sees; the last column has an empty title and
  // holds the row's icon.
  auto header = [](auto* list) {
    QStringList titles;
    auto* model = list->frame()->table()->model();
    for (int c = 0; c < model->columnCount(); ++c)
      titles << model->headerData(c, Qt::Horizontal).toString();
    return titles;
  };
  // There are no rows at all until the first load has finished, so that is tested before the size.
  ASSERT_TRUE(waitFor([&] {
    const auto& rows = branchList->frame()->view().rows;
    return rows && rows->size() == 2;
  }));
  EXPECT_EQ(header(branchList), (QStringList{"Nummer", "Name", "Mitarbeiter", "Adresse", ""}));
  const auto& rows = *branchList->frame()->view().rows;
  // The worker count comes from the ids stored in the branch: two for "Zentrale", none for the
  // other.
  const std::vector<std::vector<QString>> texts{
      {"1", "Zentrale", "2", "Hauptstraße 1, 10115 Berlin"},
      {"2", "Filiale Nord", "0", "Hauptstraße 1, 10115 Berlin"}};
  for (std::size_t r = 0; r < texts.size(); ++r)
    for (std::size_t c = 0; c < texts[r].size(); ++c)
      EXPECT_EQ(rows[r][c].text, texts[r][c]) << r << "," << c;
  EXPECT_EQ(rows[0][0].badge, currentTheme().primary);
  EXPECT_EQ(rows[1][0].badge, currentTheme().container);
  EXPECT_TRUE(rows[0][4].icon.has_value());
  branches->close();

  Loaner lent;
  lent.name = "Leih 1";
  lent.modell = "X1";
  lent.imei = "351111";
  lent = context.repositories.loaners->createLoaner(lent);
  // Marks the loaner as lent by writing the job's id and number directly, without a job record.
  // The cell shows the number 120007, while a tap passes on the id "job-7".
  server->updateDocument(shopDb, ids::loaners, lent.id,
                         Json{{"jobID", "job-7"}, {"connectedJob", "120007"}}, std::nullopt);
  Loaner free;
  free.name = "Leih 2";
  free.modell = "X2";
  free.imei = "352222";
  context.repositories.loaners->createLoaner(free);
  std::vector<std::string> openedJobs;
  // Stands in for opening a job page and just notes the id it is asked for.
  context.openJob = [&](QWidget*, const std::string& id, ClosedFn) { openedJobs.push_back(id); };
  // Each round builds a new container and list, because the column title depends on the setting
  // when the list is made.
  for (const bool showIMEI : {true, false}) {
    SCOPED_TRACE(showIMEI);
    context.showIMEI = showIMEI;
    auto loaners = startLoanerBloc(context.repositories.loaners);
    auto* loanerList = makeLoanersScreen(loaners, context);
    host->addWidget(loanerList);
    host->setCurrentWidget(loanerList);
    ASSERT_TRUE(waitFor([&] {
      const auto& r = loanerList->frame()->view().rows;
      return r && r->size() == 2;
    }));
    EXPECT_EQ(header(loanerList),
              (QStringList{"Name", "Modell", showIMEI ? "IMEI / SN" : "Seriennummer", "Auftrag", ""}));
    const auto& cells = *loanerList->frame()->view().rows;
    // The order of the two loaners is not part of this test, so the row is found by its name.
    const int lentRow = cells[0][0].text == "Leih 1" ? 0 : 1;
    EXPECT_EQ(cells[lentRow][1].text, "X1");
    EXPECT_EQ(cells[lentRow][2].text, "351111");
    EXPECT_EQ(cells[lentRow][3].text, "120007");
    EXPECT_EQ(cells[1 - lentRow][3].text, "");
    EXPECT_FALSE(cells[1 - lentRow][3].onTap);  // not lent out: nothing to open
    ASSERT_TRUE(cells[lentRow][3].onTap);
    // Calls the action of the cell directly. With one call in each of the two rounds, two ids have
    // been noted at the end.
    cells[lentRow][3].onTap();
    EXPECT_EQ(openedJobs.back(), "job-7");
    loaners->close();
  }
  EXPECT_EQ(openedJobs.size(), 2u);
}

// The team list shows a worker's photo where the program has one (its cache first, then
// the bytes the worker was read with), else the initials.
TEST_F(ResourcesUi, WorkerPicturesComeFromTheCacheOrTheRecord) {
  // A real PNG in memory, filled with one colour. PNG keeps colours exactly, so a single pixel is
  // enough later to tell which photo was used.
  auto png = [](QColor colour) {
    QImage photo(40, 30, QImage::Format_RGB32);
    photo.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "PNG");
    return bytes.toStdString();
  };
  // Only "w1" has a cached photo, so the other workers depend on the bytes in their own record.
  cache().set("profilePictures", ProfilePictures{{"w1", png(Qt::darkGreen)}});
  struct Case {
    const char* what;
    std::string id;
    std::optional<std::string> bytes;
    std::optional<QColor> shown;  // none: no picture (initials)
  };
  // In the second case both sources exist: the cached green must win over the red of the record.
  // Bytes that are no image count as having no photo, so they give a null image and not an error.
  const Case cases[] = {
      {"cached", "w1", std::nullopt, QColor(Qt::darkGreen)},
      {"cache before the record", "w1", png(Qt::red), QColor(Qt::darkGreen)},
      {"read with the record", "w2", png(Qt::blue), QColor(Qt::blue)},
      {"unreadable bytes", "w3", std::string("kein Bild"), std::nullopt},
      {"none", "w4", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    Worker w;
    w.id = c.id;
    w.firstName = "Erika";
    w.lastName = "Muster";
    w.profilePicture = c.bytes;
    const QImage picture = workerPicture(w);
    EXPECT_EQ(picture.isNull(), !c.shown) << c.what;
    // The pixel is read only if there is an image, so a missing one is reported once, by the line
    // above.
    if (c.shown && !picture.isNull()) {
      EXPECT_EQ(picture.pixelColor(0, 0), *c.shown) << c.what;
    }
  }
  // The cache is shared by the whole process, so the entry is removed before other tests run.
  cache().remove("profilePictures");
}

TEST_F(ResourcesUi, ContractRowsAreColouredByWholeDaysLeft) {
  // Sets the time DateTime::now() gives from here on: noon on 10 March 2025. It has to exist
  // before `now` is taken.
  ManualClock clock(DateTime::local(2025, 3, 10, 12).microsecondsSinceEpoch());
  const DateTime now = DateTime::now();
  const QColor red(0xF4, 0x43, 0x36), amber(0xFF, 0xC1, 0x07);
  struct Case {
    DateTime next;
    QColor colour;
  };
  // Part of a day does not count. Seven days less one hour are six whole days and still red;
  // exactly seven are amber. Fourteen days less one hour are thirteen and amber; from fourteen on
  // the row has no colour, which an invalid QColor stands for. A contract that is overdue stays
  // red.
  const std::vector<Case> cases{
      {now.addDays(-3), red},
      {now, red},
      {now.addDays(7).addHours(-1), red},
      {now.addDays(7), amber},
      {now.addDays(14).addHours(-1), amber},
      {now.addDays(14), QColor()},
  };
  for (const auto& c : cases) {
    Maintenance m;
    m.nextMaintenance = c.next;
    EXPECT_EQ(maintenanceRowColor(m), c.colour) << c.next.toIso8601String();
  }
}

// ---- maintenance editor ----

class MaintenanceDates : public ResourcesUi {
 protected:
  // The time zone before the test. Empty stands for "not set", and TearDown then removes the
  // variable.
  std::string oldTz;
  // The date tests need a zone with summer time, as some of their periods cross the change of the
  // clocks. tzset makes the C library take over the new value; setting the variable alone need not
  // be enough.
  void SetUp() override {
    ResourcesUi::SetUp();
    if (const char* tz = std::getenv("TZ")) oldTz = tz;
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
  }
  // The variable belongs to the whole process, so it is put back for the tests that follow.
  void TearDown() override {
    if (oldTz.empty())
      unsetenv("TZ");
    else
      setenv("TZ", oldTz.c_str(), 1);
    tzset();
    ResourcesUi::TearDown();
  }
  // Takes a stored contract, the id of one to load, or neither for a new contract. In inline mode
  // an event has been handled when add() returns, which is why these tests read the state on the
  // next line without waiting.
  std::shared_ptr<AddMaintenanceBloc> editor(std::optional<Maintenance> m = std::nullopt,
                                             std::optional<std::string> id = std::nullopt) {
    const auto& r = context.repositories;
    return std::make_shared<AddMaintenanceBloc>(
        std::move(m), std::move(id),
        MaintenanceEditorRepositories{r.customers, r.devices, r.jobs, r.maintenances},
        BlocOptions{.inlineMode = true});
  }
};

TEST_F(MaintenanceDates, ThreeWaysInCountDaysOfTwentyFourHours) {
  ManualClock clock(DateTime::local(2024, 2, 20, 9).microsecondsSinceEpoch());
  auto bloc = editor();
  EXPECT_EQ(bloc->state().repeatTimeText, "365");
  // 365 days of 86,400 seconds are 31,536,000. As 2024 has a 29 February, this ends on 19 February
  // 2025 and not on the 20th.
  EXPECT_EQ(bloc->state().nextMaintenance, DateTime::now().addSeconds(31'536'000));

  struct Case {
    DateTime last;      // set first (picked, or as of 10:30 via the cycle)
    std::string cycle;  // typed before
    std::optional<DateTime> pickLast;
    std::optional<DateTime> pickNext;
    std::string cycleAfter;
    DateTime nextAfter;
  };
  // First case: from 1 March 2024, 10:30 to 1 March 2025, 0:00 are 364 whole days, and one more
  // makes 365. Second case: from midnight there are 365 whole days, so the cycle becomes 366.
  // Fourth case: 31 times 24 hours from 1 March cross the change to summer time on 31 March, so
  // the result is 1:00 on 1 April.
  const std::vector<Case> cases{
      // The next date picked: whole days from the last, plus one.
      {DateTime::local(2024, 3, 1, 10, 30), "365", std::nullopt, DateTime::local(2025, 3, 1), "365",
       DateTime::local(2025, 3, 1)},
      {DateTime::local(2024, 3, 1), "365", std::nullopt, DateTime::local(2025, 3, 1), "366",
       DateTime::local(2025, 3, 1)},
      // The last date picked: the next follows by the cycle, 24-hour days.
      {DateTime::local(2024, 1, 1), "30", DateTime::local(2024, 4, 1), std::nullopt, "30",
       DateTime::local(2024, 5, 1)},
      {DateTime::local(2024, 1, 1), "31", DateTime::local(2024, 3, 1), std::nullopt, "31",
       DateTime::local(2024, 4, 1, 1)},  // summer time began on the way
      {DateTime::local(2024, 1, 1), "", DateTime::local(2024, 3, 1), std::nullopt, "",
       DateTime::local(2024, 3, 1)},  // no cycle: zero days
  };
  // One container serves all the cases. Each sets the last date and the cycle first, so nothing
  // from the case before affects it. The order matters: a picked last date moves the next date,
  // while a picked next date changes the cycle.
  for (const auto& c : cases) {
    bloc->add(mx::ChangeData{.lastMaintenance = c.last});
    bloc->add(mx::ChangeData{.repeatTimeText = c.cycle});
    if (c.pickLast) bloc->add(mx::ChangeData{.lastMaintenance = *c.pickLast});
    if (c.pickNext) bloc->add(mx::ChangeData{.nextMaintenance = *c.pickNext});
    EXPECT_EQ(bloc->state().repeatTimeText, c.cycleAfter) << c.last.toIso8601String();
    EXPECT_EQ(bloc->state().nextMaintenance, c.nextAfter) << c.last.toIso8601String();
  }
  // Typing "0": the next date is the last.
  bloc->add(mx::ChangeData{.repeatTimeText = "0"});
  EXPECT_EQ(bloc->state().nextMaintenance, bloc->state().lastMaintenance);
  bloc->close();
}

TEST_F(MaintenanceDates, LoadsByIdPrefillsSavesTwiceAndRefusesANegativeCycle) {
  ManualClock clock(DateTime::local(2025, 5, 5, 9).microsecondsSinceEpoch());
  // No contract has this id, so loading must end in an error state with a message.
  auto unknown = editor(std::nullopt, std::string("fehlt"));
  unknown->add(mx::LoadMaintenanceInfo{});
  EXPECT_EQ(unknown->state().status, AddMaintenanceStatus::error);
  EXPECT_TRUE(unknown->state().messageOverride);
  // The wording after this start depends on the cause, so just the beginning is compared.
  EXPECT_EQ(unknown->state().message->rfind("Fehler beim Laden der Wartung ", 0), 0u);
  unknown->close();

  const Customer c = customer("Erika", "Muster", "erika@example.de", std::string("zahlt bar"));
  const Device d = device("Kaffee", "Brüh", "K2");
  // A new contract begun from a customer and a serial number: both are filled in, and the device
  // stays open until it is chosen below.
  auto prefill = editor();
  prefill->add(mx::LoadMaintenanceInfo{.customer = c, .imei = "SN-7"});
  EXPECT_EQ(prefill->state().customerText, c.toString());
  EXPECT_EQ(prefill->state().deviceText, "");
  EXPECT_FALSE(prefill->state().device);
  EXPECT_EQ(prefill->state().imeiText, "SN-7");

  prefill->add(mx::ChangeData{.device = Patch<Device>(d)});
  prefill->add(mx::AddMaintenance{});
  ASSERT_EQ(prefill->state().status, AddMaintenanceStatus::saved);
  // After the first save the state holds the stored contract with its id. The second save must
  // update that record; a container that forgot the id would create another one.
  const std::string id = prefill->state().maintenance->id;
  prefill->add(mx::ChangeData{.imeiText = "SN-8"});
  prefill->add(mx::EditMaintenance{});
  EXPECT_EQ(prefill->state().maintenance->id, id);
  EXPECT_EQ(context.repositories.maintenances->listAllMaintenances().size(), 1u);
  EXPECT_EQ(context.repositories.maintenances->getMaintenanceById(id).imei, "SN-8");

  // A next date before the last would store a negative cycle.
  prefill->add(mx::ChangeData{.nextMaintenance = prefill->state().lastMaintenance.addDays(-10)});
  // Ten days back are -10 whole days, plus the one that is added on picking: -9.
  EXPECT_EQ(prefill->state().repeatTimeText, "-9");
  prefill->add(mx::EditMaintenance{});
  EXPECT_EQ(prefill->state().status, AddMaintenanceStatus::error);
  EXPECT_EQ(
      prefill->state().message,
      "Der Wartungszyklus darf nicht negativ sein (die nächste Wartung liegt vor der letzten)");
  // The refused save has not touched the record. It still has the cycle it was first stored with.
  EXPECT_EQ(context.repositories.maintenances->getMaintenanceById(id).repeatTime, 365);
  prefill->close();
}

TEST_F(MaintenanceDates, JobHistoriePagesThroughTwentySixJobs) {
  const Customer c = customer("Max", "Beispiel", std::nullopt);
  const Device d = device("Handy", "Fono", "X1");
  const Maintenance m = contract(c, d, DateTime::local(2030, 1, 1), 90);
  // One job more than a page of 25 holds, so that there is a second page with a single job. The
  // jobs belong to the contract through maintenanceID.
  for (int i = 0; i < 26; ++i)
    server->createDocument(shopDb, ids::jobs, "unique()",
                           Json{{"number", std::to_string(120000 + i)},
                                {"modell", "X1"},
                                {"imei", "35"},
                                {"maintenanceID", m.id},
                                {"storeID", "store1"}},
                           std::nullopt);
  auto bloc = editor(m);
  bloc->add(mx::LoadMaintenanceInfo{});
  bloc->add(mx::ToggleMaintenanceJobHistorie{});
  EXPECT_EQ(pagerText(bloc->state().offset, bloc->state().documentCount), "1 / 2");
  EXPECT_EQ(bloc->state().maintenanceJobHistorie->size(), 25u);
  // The number is an offset and not a page: 25 of 26 jobs is where page 2 starts.
  bloc->add(mx::LoadMaintenanceJobHistorie{25});
  EXPECT_EQ(pagerText(bloc->state().offset, bloc->state().documentCount), "2 / 2");
  bloc->add(mx::LoadMaintenanceJobHistorie{50});  // forward again: stays
  EXPECT_EQ(pagerText(bloc->state().offset, bloc->state().documentCount), "2 / 2");
  bloc->add(mx::LoadMaintenanceJobHistorie{0});
  bloc->add(mx::LoadMaintenanceJobHistorie{-25});  // back from the first
  EXPECT_EQ(pagerText(bloc->state().offset, bloc->state().documentCount), "1 / 2");
  // Folding and unfolding again reads nothing new.
  bloc->add(mx::ToggleMaintenanceJobHistorie{});
  bloc->add(mx::ToggleMaintenanceJobHistorie{});
  EXPECT_EQ(bloc->state().offset, 0);
  // With no entries the pager still counts the page as 1, of 0 pages.
  EXPECT_EQ(pagerText(0, 0), "1 / 0");

  // A contract without address: the reminder says so instead of "benachrichtigt".
  bloc->add(mx::SendMaintenanceEmail{Store{}});
  EXPECT_EQ(bloc->state().status, AddMaintenanceStatus::error);
  EXPECT_NE(bloc->state().message->find("keine E-Mail-Adresse"), std::string::npos);
  bloc->close();
}

// "Kunde benachrichtigen" through the shop's own server; the automatic reminder switch
// stays as it was.
TEST_F(MaintenanceDates, ReminderReachesTheCustomerThroughTheShopsServer) {
  // The mail is sent over TLS, so the test server's own certificate authority is named here. It is
  // set before the server and the container are made and put back after both are gone.
  ScopedEnv ca{"KORVANTO_MAIL_CA_FILE", SmtpTestServer::caFile()};
  SmtpTestServer smtp{SmtpTestServer::Mode::ImplicitTls};
  const Customer c = customer("Erika", "Muster", "erika@example.de");
  const Device d = device("Kaffee", "Brüh", "K2");
  const Maintenance m = contract(c, d, DateTime::local(2030, 1, 1), 90);
  auto bloc = editor(m);
  bloc->add(mx::LoadMaintenanceInfo{});
  Store store;
  store.storeName = "Handy-Klinik";
  // The account the shop would enter in its settings, pointed at the local test server and the
  // port it got.
  store.customSMTP =
      CustomSMTP{"werkstatt@handy-klinik.de", "geheim", "localhost", smtp.port(), true};
  bloc->add(mx::SendMaintenanceEmail{store});
  EXPECT_EQ(bloc->state().status, AddMaintenanceStatus::sendEmail)
      << bloc->state().message.value_or("");
  const auto messages = smtp.messages(1);
  // The list is indexed below, so the test has to stop here if no mail arrived.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]["subject"], "Wartungserinnerung");
  EXPECT_EQ(messages[0]["rcpt_tos"], Json::array({"erika@example.de"}));
  // Sending one reminder by hand must not switch on the automatic ones.
  EXPECT_FALSE(bloc->state().notifyCustomer);
  bloc->close();
}

TEST_F(MaintenanceDates, EditorPageShowsTheStoredContractAndItsActions) {
  const Customer c = customer("Erika", "Muster", "erika@example.de", std::string("zahlt bar"));
  const Device d = device("Kaffee", "Brüh", "K2");
  const Maintenance m = contract(c, d, DateTime::local(2030, 1, 1), 90);
  host->resize(900, 800);
  showHost(new QWidget);
  auto* page = routeToMaintenance(host->currentWidget(), context, {.maintenance = m}, {});
  // The notice belongs to the customer record, which is loaded after the page opens. Once it is
  // visible, the customer is there for the checks below.
  ASSERT_TRUE(
      waitFor([&] { return find<QLabel>(page, "maintenance.customerNotice")->isVisibleTo(page); }));
  EXPECT_EQ(find<QLabel>(page, "maintenance.customerNotice")->toolTip(), "zahlt bar");
  EXPECT_EQ(find<QLineEdit>(page, "maintenance.cycle")->text(), "90");
  EXPECT_EQ(find<QLineEdit>(page, "maintenance.customer")->text(),
            QString::fromStdString(c.toString()));
  EXPECT_EQ(page->actionColumns(), 2);  // 900 wide: two columns
  host->resize(700, 800);
  // The layout follows the new width once Qt has delivered the resize, hence the wait.
  EXPECT_EVENTUALLY_EQ(page->actionColumns(), 1);

  // The label action comes before the delete button, which ends the title bar.
  auto* row = qobject_cast<QBoxLayout*>(page->bar()->layout());
  ASSERT_NE(row, nullptr);
  EXPECT_LT(row->indexOf(find<QToolButton>(page, "maintenance.label")),
            row->indexOf(find<QToolButton>(page, "maintenance.delete")));
  // Nothing may come after the delete button in the bar, not even a stretch, as the layout counts
  // that as an item too.
  EXPECT_EQ(row->indexOf(find<QToolButton>(page, "maintenance.delete")), row->count() - 1);
}

// The reminder is a mail made from the stored contract: the question before it says so,
// not that a document is made.
TEST_F(MaintenanceDates, TheReminderAsksToSaveFirstInTheWordsOfAMail) {
  const Customer c = customer("Erika", "Muster", "erika@example.de");
  const Device d = device("Kaffee", "Brüh", "K2");
  const Maintenance m = contract(c, d, DateTime::local(2030, 1, 1), 90);
  showHost(new QWidget);
  auto* page = routeToMaintenance(host->currentWidget(), context, {.maintenance = m}, {});
  auto* cycle = find<QLineEdit>(page, "maintenance.cycle");
  // Typing before the stored cycle has arrived would be overwritten by the load.
  ASSERT_TRUE(waitFor([&] { return cycle->text() == "90"; }));
  cycle->setFocus();
  // Moves the cursor behind the "90", so the 5 makes it "905". The page now differs from the
  // stored contract, which is what brings up the question.
  QTest::keyClick(cycle, Qt::Key_End);
  QTest::keyClicks(cycle, "5");
  auto* notify = page->findChild<QAbstractButton*>("maintenance.notifyNow");
  ASSERT_NE(notify, nullptr);
  notify->click();
  CustomDialog* question = nullptr;
  ASSERT_TRUE(waitFor([&] {
    // The question is searched for among the open dialogs by its name, as it is not handed back by
    // the click.
    for (CustomDialog* d : CustomDialog::openDialogs())
      if (d->objectName() == "saveFirstDialog") question = d;
    return question != nullptr;
  }));
  const QString said = find<QLabel>(question, "saveFirstDialog.text")->text();
  EXPECT_TRUE(said.contains("Die E-Mail wird aus dem gespeicherten Stand erstellt"))
      << said.toStdString();
  EXPECT_FALSE(said.contains("Dokument")) << said.toStdString();
  // Declines, so nothing is saved or sent, and the dialog is closed before the page under it is
  // destroyed.
  question->reject();
}

TEST_F(MaintenanceDates, LabelNamesTheDatesTheCustomerAndTheCode) {
  const Customer c = customer("Erika", "Muster", "erika@example.de");
  const Device d = device("Kaffee", "Brüh", "K2");
  const Maintenance m = contract(c, d, DateTime::local(2030, 1, 1), 90);
  std::string opened;
  // Catches the path of the finished label instead of opening it in a viewer. A path that is not
  // empty is also the sign that the file has been made.
  context.openFile = [&](const std::string& path) { opened = path; };
  showHost(new QWidget);
  auto* page = routeToMaintenance(host->currentWidget(), context, {.maintenance = m}, {});
  // The label prints the customer's number, so the customer must be loaded before it is asked for.
  ASSERT_TRUE(waitFor(
      [&] { return !find<QLineEdit>(page, "maintenance.customer")->text().isEmpty(); }));
  QTest::mouseClick(find<QToolButton>(page, "maintenance.label"), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return !opened.empty(); }));
  const std::string text = resourcesPdfText(opened);
  EXPECT_NE(text.find("Nächste Wartung:"), std::string::npos) << text;
  EXPECT_NE(text.find("01.01.2030"), std::string::npos) << text;
  EXPECT_NE(text.find("03.10.2029"), std::string::npos) << text;  // the last: 90 days before
  EXPECT_NE(text.find("1001"), std::string::npos) << text;         // the customer's number
}

// The walk: the device picked by a click, then a click on the serial field. The
// list is gone, so the click reaches the field, and the save finds both filled.
TEST_F(MaintenanceDates, APickedDeviceLeavesTheNextClickToTheSerialField) {
  const Customer c = customer("Erika", "Muster", "erika@example.de");
  // Both devices are of the maker "Fono" and match the search. The one wanted is the second
  // suggestion, so choosing the first by default would be noticed at the save.
  device("Handy", "Fono", "X1");
  const Device wanted = device("Handy", "Fono", "X2");
  showHost(new QWidget);
  auto* page = routeToMaintenance(top(), context, {.customer = c}, {});
  auto* deviceField = find<CustomTextField>(page, "maintenance.deviceField");
  ASSERT_TRUE(waitFor([&] { return !find<QLineEdit>(page, "maintenance.customer")->text().isEmpty(); }));
  userClick(deviceField->input());
  QTest::keyClicks(deviceField->input(), "fono");
  QWidget* row = nullptr;
  // The row must be visible and the search finished. A row from an earlier answer could be
  // replaced between finding it and clicking it.
  ASSERT_TRUE(waitFor([&] {
    row = page->window()->findChild<QWidget*>("maintenance.device.suggestion1");
    return row && row->isVisible() && !deviceField->suggestionsPending();
  }));
  userClick(row);
  ASSERT_TRUE(waitFor([&] { return deviceField->text() == QString::fromStdString(wanted.toString()); }));
  auto* imei = find<QLineEdit>(page, "maintenance.imei");
  EXPECT_FALSE(deviceField->suggestionsShown());
  // userClick gives back the widget the click reached. If the suggestion list still lay over the
  // field, this would be another one.
  EXPECT_EQ(userClick(imei), imei);
  QTest::keyClicks(imei, "350000000000009");
  userClick(find<QWidget>(page, "maintenance.save"));
  ASSERT_EVENTUALLY_EQ(context.repositories.maintenances->listAllMaintenances().size(), 1u);
  const Maintenance stored = context.repositories.maintenances->listAllMaintenances().front();
  // Compared by id, since the two devices differ in just one character of their model.
  EXPECT_EQ(stored.deviceID, wanted.id);
  EXPECT_EQ(stored.imei, "350000000000009");
  EXPECT_EQ(stored.customerID, c.id);
}

// A customer changed from the contract's editor: the editor and the contract list show
// the customer as stored now.
TEST_F(MaintenanceDates, ACustomerEditedFromTheContractShowsItsNewNameEverywhere) {
  const Customer c = customer("Erika", "Muster", "erika@example.de");
  const Device d = device("Kaffee", "Brüh", "K2");
  const Maintenance m = contract(c, d, DateTime::local(2030, 1, 1), 90);
  // A copy, so it keeps the customer's id and the update changes the same record.
  Customer changed = c;
  changed.lastName = "Neumann";
  changed.street = "Neuer Weg 9";
  // Takes the place of the customer editor: it stores the change at once and hands back the
  // customer as stored, as if the user had saved and returned.
  context.openCustomer = [&](QWidget*, const std::optional<Customer>& chosen,
                             std::function<void(std::optional<Customer>)> done) {
    ASSERT_TRUE(chosen);
    done(context.repositories.customers->updateCustomer(changed));
  };
  auto list = startMaintenanceBloc(context.repositories.maintenances);
  auto* screen = makeMaintenancesScreen(list, context);
  showHost(screen);
  // Empty until the list has its first row, so it can be polled from the start.
  auto firstName = [&] {
    const auto& rows = screen->frame()->view().rows;
    return rows && !rows->empty() ? (*rows)[0][0].text : QString();
  };
  EXPECT_EVENTUALLY_EQ(firstName(), QString::fromStdString(c.toShortString()));
  auto* page = routeToMaintenance(top(), context, {.maintenance = m}, {});
  auto* customerInput = find<QLineEdit>(page, "maintenance.customer");
  ASSERT_EVENTUALLY_EQ(customerInput->text(), QString::fromStdString(c.toString()));
  userClick(find<QWidget>(page, "maintenance.editCustomer"));
  EXPECT_EVENTUALLY_EQ(customerInput->text(), QString::fromStdString(changed.toString()));
  EXPECT_TRUE(customerInput->text().contains("Neuer Weg 9"));
  // The stored contract and its list row follow without a save of the contract.
  EXPECT_EQ(context.repositories.maintenances->getMaintenanceById(m.id).customerSummary,
            changed.toShortString());
  // The list lies under the editor and has been open the whole time. It must show the new name
  // without being opened again.
  host->closePage(page);
  EXPECT_EVENTUALLY_EQ(firstName(), QString::fromStdString(changed.toShortString()));
  list->close();
}

// ---- branch editor ----

TEST_F(ResourcesUi, LetterPaperPickDropRemoveAndGarbage) {
  // 595 by 842 points is the A4 format.
  const std::string a4 = resourcesPdf(595, 842);
  auto write = [&](const QString& name, const std::string& bytes) {
    const QString path = files.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path.toStdString();
  };
  const std::string good = write("brief.pdf", a4);
  // Starts like a PDF but has no content, so looking at the first bytes alone would accept it.
  const std::string garbage = write("kaputt.pdf", "%PDF-1.4 kaputt");
  // A readable PDF, refused for the size of its page: 3000 points on each side against 595 by 842
  // for A4.
  const std::string huge = write("plakat.pdf", resourcesPdf(3000, 3000));
  // The branch is stored with a letter paper from the beginning, so there is a file to load, to
  // remove and to replace.
  Branch stored = context.repositories.branches->createBranch(
      [&] {
        Branch b;
        b.number = 1;
        b.name = "Mitte";
        return b;
      }(),
      a4);
  using namespace branch_editor;
  auto bloc = std::make_shared<AddBranchBloc>(stored, context.repositories.branches,
                                              BlocOptions{.inlineMode = true});
  bloc->add(LoadPdf{});
  ASSERT_TRUE(bloc->state().currentPdfBytes);

  // A refused file must not become the pick: `bytes` stays empty after both, so a save could not
  // store it.
  for (const auto& bad : {garbage, huge}) {
    bloc->add(ChangedPdf{bad});
    EXPECT_EQ(bloc->state().status, AddBranchStatus::error) << bad;
    EXPECT_TRUE(bloc->state().messageOverride);
    EXPECT_FALSE(bloc->state().bytes);
  }
  bloc->add(ChangedPdf{good});
  // Shows the file's name without its folder.
  EXPECT_EQ(bloc->state().pdfFile, "brief.pdf");
  // Delete drops the pick first, then marks the stored file.
  bloc->add(DeletePdf{});
  EXPECT_FALSE(bloc->state().bytes);
  EXPECT_TRUE(bloc->state().currentPdfBytes);
  EXPECT_FALSE(bloc->state().removeOldPdf);
  // The first delete took back the pick, and the stored paper was still there. The second one
  // clears it from view and sets the mark; the stored paper goes with the save that follows.
  bloc->add(DeletePdf{});
  EXPECT_FALSE(bloc->state().currentPdfBytes);
  EXPECT_TRUE(bloc->state().removeOldPdf);
  bloc->add(EditBranch{stored});
  EXPECT_EQ(bloc->state().status, AddBranchStatus::saved);
  // A missing value and an empty one both mean that the branch has no letter paper.
  EXPECT_FALSE(bloc->state().branch->branchLetter && !bloc->state().branch->branchLetter->empty());
  // Replaced by a new pick.
  bloc->add(ChangedPdf{good});
  bloc->add(EditBranch{*bloc->state().branch});
  ASSERT_TRUE(bloc->state().branch->branchLetter);
  // The file comes back byte for byte as it was picked.
  EXPECT_EQ(context.repositories.branches->getLetterPaper(*bloc->state().branch->branchLetter), a4);
  bloc->close();
}

TEST_F(ResourcesUi, DeletingABranchClosesTheEditorOnlyOnceItWentThrough) {
  const Branch b = branch(4, "Nord");
  showHost(new QWidget);
  openBranchEditor(top(), context, b, {});
  auto* page = dynamic_cast<AddBranchScreen*>(top());
  ASSERT_NE(page, nullptr);
  EXPECT_EVENTUALLY_EQ(find<QLineEdit>(page, "addBranch.name")->text(), QString("Nord"));
  QTest::mouseClick(find<QToolButton>(page, "addBranch.delete"), Qt::LeftButton);
  QAbstractButton* confirm = nullptr;  // asked once the uses are counted
  // The assignment inside the condition is intended: the wait ends as soon as the button is found,
  // and the pointer is kept for the click.
  ASSERT_TRUE(waitFor([&] {
    return (confirm = page->window()->findChild<QAbstractButton*>("deleteDialog.confirm"));
  }));
  EXPECT_EQ(page->window()->findChild<QLabel*>("deleteDialog.uses"), nullptr);  // nothing uses it
  QTest::mouseClick(confirm, Qt::LeftButton);
  // The page leaves only after the delete has gone through, so the branches can be counted on the
  // next line without another wait.
  EXPECT_EVENTUALLY_EQ(top() == page, false);
  EXPECT_EQ(context.repositories.branches->listAllBranches().size(), 0u);
}

// A branch that workers, places and jobs still name: the question counts them; after
// the delete its places are in no branch.
TEST_F(ResourcesUi, DeletingABranchNamesWhatStillBelongsToItAndLeavesItsPlacesUsable) {
  const Branch b = branch(4, "Nord", {"worker1", "worker2"});
  // A second branch that nothing refers to. It must still be there after the delete, which is why
  // one branch is expected at the end.
  branch(5, "Süd");
  const StoragePlace held = place(1, "A1", b.id);
  for (const char* number : {"120001", "120002"})
    server->createDocument(shopDb, ids::jobs, "unique()",
                           Json{{"number", number}, {"branchID", b.id}}, std::nullopt);
  showHost(new QWidget);
  openBranchEditor(top(), context, b, {});
  auto* page = dynamic_cast<AddBranchScreen*>(top());
  ASSERT_NE(page, nullptr);
  QTest::mouseClick(find<QToolButton>(page, "addBranch.delete"), Qt::LeftButton);
  QLabel* first = nullptr;
  ASSERT_TRUE(waitFor([&] {
    return (first = page->window()->findChild<QLabel*>("deleteDialog.use0")) != nullptr;
  }));
  // The lines and the button are looked up in the window that holds the first line, so they belong
  // to the same question.
  QWidget* dialog = first->window();
  EXPECT_EQ(text(dialog, "deleteDialog.uses"), "Die Filiale wird noch verwendet:");
  // The counts follow from the records above: two worker ids in the branch, the place A1, and the
  // jobs 120001 and 120002. One place takes the singular "Lagerfach".
  EXPECT_EQ(text(dialog, "deleteDialog.use0"), "• 2 Mitarbeiter");
  EXPECT_EQ(text(dialog, "deleteDialog.use1"), "• 1 Lagerfach");
  EXPECT_EQ(text(dialog, "deleteDialog.use2"), "• 2 Aufträge");
  QTest::mouseClick(find<QAbstractButton>(dialog, "deleteDialog.confirm"), Qt::LeftButton);
  EXPECT_EVENTUALLY_EQ(top() == page, false);
  EXPECT_EQ(context.repositories.branches->listAllBranches().size(), 1u);
  // A branch id that is missing and one that is empty both mean "in no branch", so either is
  // accepted.
  EXPECT_EQ(context.repositories.storagePlaces->getStoragePlaceById(held.id).branchID.value_or(""),
            "");
}

// An occupied place names its job in the question; the job then names no place.
TEST_F(ResourcesUi, DeletingAnOccupiedStoragePlaceNamesItsJobWhichThenHasNone) {
  StoragePlace held = place(7, "B7", std::nullopt);
  const std::string job =
      server
          ->createDocument(shopDb, ids::jobs, "unique()",
                           Json{{"number", "120009"}, {"storagePlaceID", held.id}, {"storage", "B7"}},
                           std::nullopt)
          .at("$id")
          .get<std::string>();
  // Place and job refer to each other: the job names the place by id and name, the place names the
  // job by id and number. The delete has to clear the side that remains.
  server->updateDocument(shopDb, ids::storagePlaces, held.id,
                         Json{{"jobID", job}, {"connectedJob", "120009"}}, std::nullopt);
  // Read again, because the object from before the update does not know the job yet, and the
  // editor works with the place it is given.
  held = context.repositories.storagePlaces->getStoragePlaceById(held.id);
  showHost(new QWidget);
  openStoragePlaceEditor(top(), context, held, {}, {});
  QWidget* page = top();
  QTest::mouseClick(find<QToolButton>(page, "storagePlace.delete"), Qt::LeftButton);
  QLabel* use = nullptr;
  ASSERT_TRUE(waitFor([&] {
    return (use = page->window()->findChild<QLabel*>("deleteDialog.use0")) != nullptr;
  }));
  EXPECT_EQ(use->text(), "• 1 Auftrag liegt darin: Auftrag 120009");
  QTest::mouseClick(find<QAbstractButton>(use->window(), "deleteDialog.confirm"), Qt::LeftButton);
  // Both changes are waited for together, as the place may be gone a moment before the job is
  // updated.
  ASSERT_TRUE(waitFor([&] {
    return server->listDocuments(shopDb, ids::storagePlaces, {}).total == 0 &&
           server->getDocument(shopDb, ids::jobs, job, {})["storagePlaceID"].is_null();
  }));
  // The two fields are emptied in different ways: the place's id becomes null, its name an empty
  // string.
  EXPECT_EQ(server->getDocument(shopDb, ids::jobs, job, {})["storage"], "");
}

// ---- storage place editor ----

TEST_F(ResourcesUi, StoragePlaceKeepsItsGroupsAndIsForcedFree) {
  // The groups on offer come from the devices in the shop. These two give "Handy" and "Tablet"; no
  // device has the group "Gone".
  device("Handy", "Fono", "X1");
  device("Tablet", "Fono", "T1");
  StoragePlace held = place(7, "B7", std::nullopt, {"Tablet", "Gone"});
  server->updateDocument(shopDb, ids::storagePlaces, held.id,
                         Json{{"jobID", "job9"}, {"connectedJob", "120009"}}, std::nullopt);
  held = context.repositories.storagePlaces->getStoragePlaceById(held.id);
  using namespace storage_place_editor;
  auto bloc = std::make_shared<AddStoragePlaceBloc>(context.repositories.branches, context.repositories.devices,
                                                    context.repositories.storagePlaces, held,
                                                    BlocOptions{.inlineMode = true});
  // Before the groups are loaded a save would drop the limits: refused.
  bloc->add(EditStoragePlace{held});
  EXPECT_EQ(bloc->state().status, AddStoragePlaceStatus::error);
  EXPECT_EQ(context.repositories.storagePlaces->getStoragePlaceById(held.id).allowedGroups,
            (std::vector<std::string>{"Tablet", "Gone"}));

  bloc->add(ListDeviceGroups{});
  EXPECT_EQ(bloc->state().selectedGroups, std::vector<std::string>{"Tablet"});  // "Gone" dropped
  // The event switches a group on or off. From "Tablet" the list grows to "Tablet, Handy"; then
  // "Tablet" is switched off and on again and ends up last: "Handy, Tablet".
  bloc->add(GroupsChanged{"Handy"});
  bloc->add(GroupsChanged{"Tablet"});
  bloc->add(GroupsChanged{"Tablet"});  // re-ticking appends
  EXPECT_EQ(bloc->state().selectedGroups, (std::vector<std::string>{"Handy", "Tablet"}));

  bloc->add(ForceFreeStoragePlace{});
  EXPECT_EQ(bloc->state().status, AddStoragePlaceStatus::saved);
  EXPECT_TRUE(bloc->state().storagePlace->isFree());
  const auto stored = context.repositories.storagePlaces->getStoragePlaceById(held.id);
  // The stored place is read as well as the state, since both must be free. Its name shows that
  // the rest of the record was kept.
  EXPECT_TRUE(stored.isFree());
  EXPECT_EQ(stored.name, "B7");
  bloc->close();

  // The width allows a number of columns, but there are no more than there are groups: a width of
  // 2000 with three groups gives 3. With no group at all the result is 1 and not 0.
  for (auto [width, groups, columns] :
       std::vector<std::tuple<int, int, int>>{{250, 5, 1}, {650, 5, 2}, {2000, 3, 3}, {900, 0, 1}})
    EXPECT_EQ(storageGroupColumns(width, groups), columns) << width;
}

// A new shop has no branch: the place's branch field says so, the branch editor opens
// from there and the place comes back with the new branch chosen.
TEST_F(ResourcesUi, StoragePlaceOfANewShopGetsItsFirstBranchFromTheEditor) {
  showHost(new QWidget);
  openStoragePlaceEditor(top(), context, std::nullopt, {}, {});
  QWidget* page = top();
  auto* note = find<QWidget>(page, "storagePlace.noBranch");
  ASSERT_NE(note, nullptr);
  EXPECT_EVENTUALLY_EQ(note->isVisibleTo(page), true);
  lookAt(page, "storage-place-no-branch");
  find<CustomTextField>(page, "storagePlace.indexField")->setText("1");
  find<CustomTextField>(page, "storagePlace.nameField")->setText("Regal A");
  auto* branchField = find<CustomTextField>(page, "storagePlace.branchField");
  // check() tells what is wrong without showing it, while error() is what the field displays. The
  // message therefore appears in error() only after the press on save.
  EXPECT_EQ(branchField->check(), QString("Es muss eine Filiale ausgewählt werden"));
  QTest::mouseClick(find<QAbstractButton>(page, "storagePlace.save"), Qt::LeftButton);
  EXPECT_EQ(branchField->error(), QString("Es muss eine Filiale ausgewählt werden"));
  EXPECT_TRUE(context.repositories.branches->listAllBranches().empty());  // none made behind the back

  ASSERT_NO_FATAL_FAILURE(makeFirstBranch(page, "storagePlace.createBranch"));
  const Branch made = context.repositories.branches->listAllBranches().front();
  // The new branch has been chosen in the field without any typing.
  EXPECT_EQ(branchField->text(), QString::fromStdString(made.toString()));
  EXPECT_EVENTUALLY_EQ(note->isVisibleTo(page), false);
  EXPECT_EQ(branchField->check(), std::nullopt);
  // The message from the refused save disappears as soon as a branch is chosen, not just at the
  // next save.
  EXPECT_EQ(branchField->error(), QString());
  lookAt(page, "storage-place-branch-made");
  QTest::mouseClick(find<QAbstractButton>(page, "storagePlace.save"), Qt::LeftButton);
  // Asks for this branch's places, so the place is found only if it was stored with the new
  // branch.
  EXPECT_EVENTUALLY_EQ(context.repositories.storagePlaces->listStoragePlaces(made.id, 0, true).items.size(),
                       1u);
  EXPECT_EQ(context.repositories.storagePlaces->listStoragePlaces(made.id, 0, true).items.front().branchID,
            std::optional<std::string>(made.id));
}

// ---- loaner editor ----

TEST_F(ResourcesUi, LoanerFindsItsDeviceEditsHistoryByEntryAndShowsARefusedDelete) {
  const Device x1 = device("Handy", "Fono", "X1");
  // Its model begins with the other's name, so a search by text finds both devices. The loaner
  // must get the one whose model is equal.
  device("Handy", "Fono", "X1 Pro");
  Loaner l;
  l.name = "Leih 1";
  l.group = "Handy";
  l.manufacturer = "Fono";
  l.modell = "X1";
  l.imei = "350";
  l = context.repositories.loaners->createLoaner(l);
  using namespace loaner_editor;
  auto bloc =
      std::make_shared<AddLoanerBloc>(l, context.repositories.devices, context.repositories.loaners,
                                      BlocOptions{.inlineMode = true});
  bloc->add(loaner_editor::LoadDevices{});
  ASSERT_TRUE(bloc->state().device);
  EXPECT_EQ(bloc->state().device->id, x1.id);  // the exact model, not "X1 Pro"

  // History entries carry the time they were made. With the clock set by hand, and moved on by a
  // minute between the two, they have different times by which they can be told apart.
  ManualClock clock(DateTime::local(2025, 1, 1, 8).microsecondsSinceEpoch());
  const JobHistorie first = JobHistorie::empty().copyWith({.worker = "Muster"});
  bloc->add(AddHistorieLoaner{first});
  clock.advanceSeconds(60);
  const JobHistorie second = JobHistorie::empty().copyWith({.worker = "Muster"});
  bloc->add(AddHistorieLoaner{second});
  ASSERT_EQ(bloc->state().loanerHistorie.size(), 2u);
  EXPECT_EQ(bloc->state().loanerHistorie.front().datum, second.datum);  // newest first
  // A late edit of the row that showed `first` at index 0 still hits `first`.
  bloc->add(EditHistorieLoaner{first.copyWith({.message = "Display geprüft"}), 0});
  // `first` has moved to index 1, since the newer entry was put before it. The edit still named
  // index 0, so the entry was found by itself and not by its position.
  EXPECT_EQ(bloc->state().loanerHistorie[1].message, "Display geprüft");
  EXPECT_EQ(bloc->state().loanerHistorie[0].message, "");

  bloc->add(EditLoaner{l});
  ASSERT_EQ(bloc->state().status, AddLoanerStatus::saved);
  // A job takes the loaner meanwhile; the editor's delete is refused and shown.
  registerServerFunctions();
  Job job;
  job.id = "job1";
  job.number = "120001";
  // Goes through the repository and past the editor, so the editor's copy still looks free. The
  // refusal therefore has to come from the stored record.
  context.repositories.loaners->useLoaner(l.id, job, "Erika");
  bloc->add(DeleteLoaner{*bloc->state().loaner});
  EXPECT_EQ(bloc->state().status, AddLoanerStatus::error);
  EXPECT_EQ(*bloc->state().message,
            "Beim Löschen des Leihgeräts ist ein Fehler aufgetreten (Leihgerät ist noch einem "
            "Auftrag zugeordnet)");
  // The generated line cannot be edited here.
  const auto withLine = context.repositories.loaners->getLoanerById(l.id);
  auto reread = std::make_shared<AddLoanerBloc>(withLine, context.repositories.devices,
                                                context.repositories.loaners,
                                                BlocOptions{.inlineMode = true});
  const JobHistorie generated = reread->state().loanerHistorie.front();
  ASSERT_TRUE(generated.autogenerated);
  reread->add(EditHistorieLoaner{generated.copyWith({.message = "geändert"}), 0});
  // The edit is dropped without effect: the text is the one that was generated.
  EXPECT_EQ(reread->state().loanerHistorie.front().message, generated.message);
  reread->close();
  bloc->close();
}

// ---- worker editor ----

TEST_F(ResourcesUi, WorkerPasswordRulesAndTheOwnRecord) {
  Worker own;
  own.id = "me";
  own.firstName = "Erika";
  own.lastName = "Muster";
  own.email = "erika@example.de";
  // The worker's id equals the signed-in user's, and the user is no administrator. So this is
  // someone's own record: it cannot be deleted from here, and the administrator box is locked.
  context.userId = "me";
  context.admin = false;
  showHost(new QWidget);
  openWorkerEditor(top(), context, own, std::nullopt, {});
  auto* page = top();
  EXPECT_FALSE(find<QToolButton>(page, "addWorker.delete")->isVisibleTo(page));
  EXPECT_FALSE(find<QCheckBox>(page, "addWorker.admin")->isEnabled());

  auto* password = page->findChild<CustomTextField*>("addWorker.passwordField");
  ASSERT_NE(password, nullptr);
  struct Case {
    QString typed;
    std::optional<QString> error;
  };
  // Seven characters are refused and eight accepted, so the limit is exact.
  const std::vector<Case> cases{
      {"", std::nullopt},  // existing worker: empty keeps the password
      {"1234567", QString("Bitte ein gültiges Passwort mit mind. 8 Zeichen eingeben")},
      {"12345678", std::nullopt},
  };
  for (const auto& c : cases) {
    password->setText(c.typed);
    EXPECT_EQ(password->check(), c.error) << c.typed.toStdString();
  }
  // Without a branch the save is refused by the field.
  auto* branchField = page->findChild<CustomTextField*>("addWorker.branchField");
  ASSERT_NE(branchField, nullptr);
  // The worker above was given no branch, so this field alone is enough to hold back a save.
  EXPECT_EQ(branchField->check(), QString("Es muss eine Filiale ausgewählt werden"));
}

// The worker's branch field of a new shop says why it is empty and makes the first
// branch as the storage place does, which comes back chosen.
TEST_F(ResourcesUi, WorkerOfANewShopGetsItsFirstBranchFromTheEditor) {
  // No worker is passed, so the editor makes a new one. The shop has no branch yet either.
  showHost(new QWidget);
  openWorkerEditor(top(), context, std::nullopt, std::nullopt, {});
  QWidget* page = top();
  auto* note = find<QWidget>(page, "addWorker.noBranch");
  ASSERT_NE(note, nullptr);
  EXPECT_EVENTUALLY_EQ(note->isVisibleTo(page), true);
  EXPECT_TRUE(text(page, "addWorker.noBranchText").contains("noch keine Filiale"));
  lookAt(page, "worker-no-branch");
  // The other fields are filled, so the message expected below is about the branch alone. A new
  // worker also needs a password, here one of nine characters.
  for (auto [field, value] : std::vector<std::pair<const char*, QString>>{
           {"addWorker.firstNameField", "Jana"},
           {"addWorker.lastNameField", "Werk"},
           {"addWorker.emailField", "jana@example.de"},
           {"addWorker.passwordField", "geheim123"}})
    find<CustomTextField>(page, field)->setText(value);
  auto* branchField = find<CustomTextField>(page, "addWorker.branchField");
  QTest::mouseClick(find<QAbstractButton>(page, "addWorker.save"), Qt::LeftButton);
  EXPECT_EQ(branchField->error(), QString("Es muss eine Filiale ausgewählt werden"));

  // Leaves this page for the branch editor and comes back. What was typed here stays, and the new
  // branch must arrive as the chosen one.
  ASSERT_NO_FATAL_FAILURE(makeFirstBranch(page, "addWorker.createBranch"));
  const Branch made = context.repositories.branches->listAllBranches().front();
  EXPECT_EQ(branchField->text(), QString::fromStdString(made.toString()));
  EXPECT_EQ(branchField->check(), std::nullopt);
  EXPECT_EQ(branchField->error(), QString());  // the earlier refusal is answered
  EXPECT_EVENTUALLY_EQ(note->isVisibleTo(page), false);
  lookAt(page, "worker-branch-made");
}

}  // namespace
}  // namespace korvanto::test
