// Worker names over the user management of a provisioned shop: typed in the editor, shown in
// the team list, and saved over a change made at another place.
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

class WorkerNamesUi : public StoreShopTest {
 protected:
  std::unique_ptr<StackedPageHost> host;
  ResourcesContext context;

  void SetUp() override {
    StoreShopTest::SetUp();
    applyTheme(*qApp, Theme::make(ThemeMode::light));
    context.repositories.branches = std::make_shared<AppwriteBranchRepository>(user);
    context.repositories.workers = std::make_shared<AppwriteWorkerRepository>(user, [] {});
    context.store = [this] { return *AppwriteStoreRepository(user).getCurrentStore(); };
    context.admin = true;
    context.userId = user->caller().userId;
    host = std::make_unique<StackedPageHost>();
    host->resize(1100, 800);
    context.pages = host.get();
    host->addWidget(new QWidget);
    host->show();
    QVERIFY(QTest::qWaitForWindowExposed(host.get()));
  }
  void TearDown() override {
    host.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    StoreShopTest::TearDown();
  }
  QWidget* top() { return host->currentWidget(); }
  Branch createBranch(long long number, const char* name) {
    Branch b;
    b.number = number;
    b.name = name;
    b.connectedWorkers = std::vector<std::string>{};
    return context.repositories.branches->createBranch(b, std::nullopt);
  }
  // Max Muster of branch b; his id.
  std::string createMax(const Branch& b) {
    Worker max;
    max.firstName = "Max";
    max.lastName = "Muster";
    max.email = "max@example.de";
    return context.repositories.workers->createWorker(max, "geheim123", context.store(), b, {}).id;
  }
  Worker storedWorker(const std::string& id) {
    for (const auto& w : context.repositories.workers->listWorkers(context.store()).items)
      if (w.id == id) return w;
    return Worker{};
  }
};

// Names with blanks in either part, typed in the editor, show as typed in the team list and
// come back so in the editor opened from it.
TEST_F(WorkerNamesUi, NamesWithBlanksShowAsTypedInTheListAndTheEditor) {
  Branch b;
  b.number = 1;
  b.name = "Zentrale";
  b.street = "Hauptstraße 1";
  b.plz = "10115";
  b.city = "Berlin";
  b.email = "zentrale@example.de";
  b.telephoneNumber = "030 123";
  b.connectedWorkers = std::vector<std::string>{};
  b = context.repositories.branches->createBranch(b, std::nullopt);
  struct Case {
    QString first, last, email;
  };
  const std::vector<Case> cases{{"Mehmet Ali", "Yılmaz-Schneider", "mehmet@example.de"},
                                {"Anna", "von der Heide", "anna@example.de"}};
  int members = 1;  // the owner
  for (const auto& c : cases) {
    QWidget* start = top();
    openWorkerEditor(start, context, std::nullopt, b, {});
    QWidget* editor = top();
    ASSERT_NE(editor, start);
    for (auto [field, value] :
         std::vector<std::pair<const char*, QString>>{{"addWorker.firstNameField", c.first},
                                                      {"addWorker.lastNameField", c.last},
                                                      {"addWorker.emailField", c.email},
                                                      {"addWorker.passwordField", "geheim123"}})
      find<CustomTextField>(editor, field)->setText(value);
    dismissBar(editor);  // the one before's may still show
    QTest::mouseClick(find<QAbstractButton>(editor, "addWorker.save"), Qt::LeftButton);
    ASSERT_TRUE(waitForBar(editor, QStringLiteral("Gespeichert")));
    EXPECT_EQ(server->listMemberships(teamId, {})["total"].get<int>(), ++members);
    QTest::mouseClick(find<QAbstractButton>(editor, "addWorker.back"), Qt::LeftButton);
    ASSERT_EVENTUALLY_EQ(top() == start, true);
  }

  auto bloc =
      startWorkerBloc(context.repositories.branches, context.repositories.workers, context.store);
  auto* list = makeWorkersScreen(bloc, context);
  host->addWidget(list);
  host->setCurrentWidget(list);
  ASSERT_TRUE(waitFor([&] {
    const auto& rows = list->frame()->view().rows;
    return rows && rows->size() == 3;  // the owner and the two
  }));
  // A copy: a later load of the list replaces the view's rows.
  const std::vector<DataRow> rows = *list->frame()->view().rows;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.email.toStdString());
    int row = -1;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
      if (rows[r][4].text == c.email) row = r;
    ASSERT_GE(row, 0);
    EXPECT_EQ(rows[row][2].text, c.first);
    EXPECT_EQ(rows[row][3].text, c.last);

    QTableView* table = list->frame()->table();
    settleLayout(list);  // the rows where they are drawn
    const QRect cell = table->visualRect(table->model()->index(row, 2));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EVENTUALLY_EQ(top() != list, true);
    QWidget* editor = top();
    // The editor fills its fields once its container has the worker.
    EXPECT_EVENTUALLY_EQ(find<CustomTextField>(editor, "addWorker.firstNameField")->text(), c.first);
    EXPECT_EVENTUALLY_EQ(find<CustomTextField>(editor, "addWorker.lastNameField")->text(), c.last);
    QTest::mouseClick(find<QAbstractButton>(editor, "addWorker.back"), Qt::LeftButton);
    ASSERT_EVENTUALLY_EQ(top() == list, true);
  }
  bloc->close();
}

// The worker open here was changed at another place meanwhile: a field changed at both
// places is not overwritten unasked; the page names it and stores the version chosen,
// with the other place's other changes kept and shown.
TEST_F(WorkerNamesUi, ASaveOverAChangeMadeElsewhereAsksWhichVersionToKeep) {
  const Branch b = createBranch(1, "Zentrale");
  const std::string id = createMax(b);
  auto stored = [&] { return storedWorker(id); };
  openWorkerEditor(top(), context, stored(), b, {});
  QWidget* page = top();
  AppwriteWorkerRepository elsewhere(member(teamId, "theke2@example.de", {"admin"}));
  auto field = [&](const char* name) { return find<CustomTextField>(page, name); };

  struct Round {
    const char* choice;
    QString elsewhere, typed, kept, email;
  };
  for (const Round& r :
       {Round{"changedElsewhere.mine", "Moritz", "Maximilian", "Maximilian", "maxi@example.de"},
        Round{"changedElsewhere.theirs", "Mats", "Markus", "Mats", "markus@example.de"}}) {
    SCOPED_TRACE(r.choice);
    // The other counter renames the worker while this page is open.
    const Worker opened = stored();
    Worker other = opened;
    other.firstName = r.elsewhere.toStdString();
    other.lastName = "Muster " + r.elsewhere.toStdString();
    elsewhere.updateWorker(other, context.store(), b, false, "", std::nullopt,
                           WorkerAccount{opened, b.id});
    field("addWorker.firstNameField")->setText(r.typed);
    field("addWorker.emailField")->setText(r.email);
    dismissBar(page);
    QTest::mouseClick(find<QAbstractButton>(page, "addWorker.save"), Qt::LeftButton);
    CustomDialog* dialog = nullptr;
    ASSERT_TRUE(waitFor([&] {
      const auto open = CustomDialog::openDialogs();
      return !open.isEmpty() && (dialog = open.last())->objectName() == "changedElsewhere";
    }));
    EXPECT_EQ(text(dialog, "changedElsewhere.label.0"), "Vorname");
    if (std::string(r.choice) == "changedElsewhere.mine")
      lookAt(dialog, "worker-changed-elsewhere");
    EXPECT_EQ(stored().firstName, other.firstName);  // nothing overwritten, nothing else written
    EXPECT_EQ(stored().email, opened.email);

    QTest::mouseClick(find<QAbstractButton>(dialog, r.choice), Qt::LeftButton);
    ASSERT_TRUE(waitForBar(page, "Gespeichert"));
    const Worker now = stored();
    EXPECT_EQ(QString::fromStdString(now.firstName), r.kept);
    EXPECT_EQ(QString::fromStdString(now.email), r.email);
    EXPECT_EQ(now.lastName, other.lastName);  // the other counter's surname stays
    // The page shows what is stored now, the other counter's surname included.
    EXPECT_EQ(field("addWorker.firstNameField")->text(), r.kept);
    EXPECT_EQ(field("addWorker.lastNameField")->text(), QString::fromStdString(other.lastName));
  }
}

// Another counter renames the worker while this editor changes the e-mail address: after
// the save the editor shows the new surname (the cursor in it), and its next save keeps it.
TEST_F(WorkerNamesUi, AfterASaveTheEditorShowsAChangeMadeElsewhereAndKeepsIt) {
  const Branch b = createBranch(1, "Zentrale");
  const std::string id = createMax(b);
  const Worker opened = storedWorker(id);
  openWorkerEditor(top(), context, opened, b, {});
  QWidget* page = top();
  Worker other = opened;
  other.lastName = "Yıldız-Łukasik";
  AppwriteWorkerRepository(member(teamId, "theke2@example.de", {"admin"}))
      .updateWorker(other, context.store(), b, false, "", std::nullopt, WorkerAccount{opened, b.id});
  auto* lastName = find<CustomTextField>(page, "addWorker.lastNameField");
  auto* email = find<CustomTextField>(page, "addWorker.emailField");
  for (const char* typed : {"max.muster@example.de", "m.muster@example.de"}) {
    SCOPED_TRACE(typed);
    email->editor()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(email->editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(email->editor(), typed);
    dismissBar(page);
    QTest::mouseClick(find<QAbstractButton>(page, "addWorker.save"), Qt::LeftButton);
    lastName->editor()->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitForBar(page, "Gespeichert"));
    EXPECT_EQ(storedWorker(id).email, typed);
    EXPECT_EQ(storedWorker(id).lastName, other.lastName);
    EXPECT_EQ(lastName->text(), QString::fromStdString(other.lastName));
  }
}

// Both places moved the worker to another branch: the question names the branches, and
// the other place's branch, when kept, is what the page shows from then on.
TEST_F(WorkerNamesUi, BranchesChangedAtBothPlacesAreAskedForByName) {
  const Branch centre = createBranch(1, "Zentrale"), north = createBranch(2, "Nord"),
               south = createBranch(3, "Süd-Ost Yıldız-Łukasik");
  const std::string id = createMax(centre);
  const Worker opened = storedWorker(id);
  openWorkerEditor(top(), context, opened, centre, {});
  QWidget* page = top();
  AppwriteWorkerRepository elsewhere(member(teamId, "theke2@example.de", {"admin"}));
  elsewhere.updateWorker(opened, context.store(), south, false, "", std::nullopt,
                         WorkerAccount{opened, centre.id});

  auto* branchField = find<CustomTextField>(page, "addWorker.branchField");
  QApplication::setActiveWindow(host.get());
  userClick(branchField->input());
  QTest::keyClick(branchField->input(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(branchField->input(), "nord");
  ASSERT_TRUE(waitFor([&] {
    return branchField->rowCount() == 1 && branchField->suggestionsShown() &&
           !branchField->suggestionsPending();
  }));
  userClick(page->window()->findChild<QWidget*>("addWorker.branch.suggestion0"));
  ASSERT_EVENTUALLY_EQ(branchField->text(), QString::fromStdString(north.toString()));
  dismissBar(page);
  QTest::mouseClick(find<QAbstractButton>(page, "addWorker.save"), Qt::LeftButton);
  CustomDialog* dialog = shownDialog("changedElsewhere");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(text(dialog, "changedElsewhere.label.0"), "Filiale");
  EXPECT_EQ(text(dialog, "changedElsewhere.mine.0"), "Nord");
  EXPECT_EQ(text(dialog, "changedElsewhere.theirs.0"), "Süd-Ost Yıldız-Łukasik");

  QTest::mouseClick(find<QAbstractButton>(dialog, "changedElsewhere.theirs"), Qt::LeftButton);
  ASSERT_TRUE(waitForBar(page, "Gespeichert"));
  const auto listed = context.repositories.branches->getBranchByUserId(id);
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->id, south.id);
  EXPECT_EQ(branchField->text(), QString::fromStdString(south.toString()));
}

}  // namespace
}  // namespace korvanto::test
