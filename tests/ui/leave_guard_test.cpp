// Every editor keeps what the user typed: leaving by the back arrow or Escape asks
// "Änderungen speichern?" while the form holds changes and goes at once when it does
// not; "Abbrechen" keeps page and text, "Verwerfen" leaves without a write.
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <condition_variable>
#include <mutex>

#include "components/color_picker.h"
#include "components/custom_dialog.h"
#include "components/image_sources.h"
#include "components/message_bar.h"
#include "components/page_host.h"
#include "components/unsaved_changes.h"
#include "features/catalogue/blocs/add_condition_bloc.h"
#include "features/catalogue/blocs/error_bloc.h"
#include "features/catalogue/blocs/process_bloc.h"
#include "features/catalogue/blocs/status_bloc.h"
#include "features/catalogue/screens/add_condition_screen.h"
#include "features/catalogue/screens/add_device_screen.h"
#include "features/catalogue/screens/add_error_screen.h"
#include "features/catalogue/screens/add_process_screen.h"
#include "features/catalogue/screens/add_status_screen.h"
#include "features/customers/screens/add_customer_screen.h"
#include "features/general_settings/screens/general_settings_pages.h"
#include "features/invoices/screens/add_invoice_screen.h"
#include "features/parts/blocs/add_part_bloc.h"
#include "features/parts/screens/add_part_screen.h"
#include "features/resources/branches/screens/add_branch_screen.h"
#include "features/resources/loaners/screens/add_loaner_screen.h"
#include "features/resources/maintenances/screens/add_maintenance_screen.h"
#include "features/resources/storage_places/screens/add_storage_place_screen.h"
#include "features/resources/workers/screens/add_worker_screen.h"
#include "functions/job/job_fixture.h"
#include "packages/branch_repository/appwrite_branch_repository.h"
#include "packages/condition_repository/appwrite_condition_repository.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/error_repository/appwrite_error_repository.h"
#include "packages/loaner_repository/appwrite_loaner_repository.h"
#include "packages/maintenance_repository/appwrite_maintenance_repository.h"
#include "packages/process_repository/appwrite_process_repository.h"
#include "packages/statistics_repository/appwrite_statistics_repository.h"
#include "packages/status_repository/appwrite_status_repository.h"
#include "packages/storage_place_repository/appwrite_storage_place_repository.h"
#include "packages/store_repository/appwrite_store_repository.h"
#include "packages/worker_repository/appwrite_worker_repository.h"
#include "ui/add_invoice_fixture.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

// A page's answer to its save may change what it shows (a password field emptied, the
// stored number put in) before or after it tells the guard. The back arrow used in that
// same instant leaves without a question; typed into afterwards, the page asks again.
TEST(LeaveGuardSaved, WhatThePageShowsOfItsSaveIsNoChangeAtOnce) {
  applyTheme(*qApp, Theme::make(ThemeMode::light));
  // Both orders run on a page of their own: with true the fields change before guard->saved(),
  // with false after it. Page, guard and counter live inside the loop body, so the second round
  // starts with left at 0 and nothing carried over from the first.
  for (const bool reactFirst : {true, false}) {
    SCOPED_TRACE(reactFirst ? "shown, then reported" : "reported, then shown");
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    auto* number = new QLineEdit(&page);
    auto* password = new QLineEdit(&page);
    auto* save = new QPushButton(QStringLiteral("Speichern"), &page);
    auto* back = new QPushButton(QStringLiteral("Zurück"), &page);
    for (QWidget* w : std::initializer_list<QWidget*>{number, password, save, back})
      column->addWidget(w);
    // The save callback stays empty because the one question raised in this test is rejected,
    // never answered with saving. Sending is reported by the button through guard->sent(), and the
    // answer by the test itself through guard->saved().
    auto* guard = new LeaveGuard(&page, {.what = QStringLiteral("diesem Test"), .save = [] {}});
    QObject::connect(save, &QPushButton::clicked, guard, [guard] { guard->sent(); });
    int left = 0;
    // LeaveGuard::back takes the pressed button and what leaving means. Here leaving merely
    // counts, so the page stays up and can be typed into again: left is 1 after the first click
    // and must still be 1 after the second.
    QObject::connect(back, &QPushButton::clicked, guard,
                     [&] { LeaveGuard::back(back, [&] { ++left; }); });
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    // Filled in, as a paste or the browser would, then sent with the button.
    password->setText(QStringLiteral("geheim123"));
    QTest::mouseClick(save, Qt::LeftButton);
    // The page renders its saved state; nothing runs between that and the click.
    const auto shownSaved = [&] {
      password->clear();
      number->setText(QStringLiteral("23001"));
    };
    if (reactFirst) shownSaved();
    guard->saved();
    if (!reactFirst) shownSaved();
    // Checked without a wait in between. With reactFirst false the fields were changed after
    // saved(), so a guard that compared them with their contents at the moment of saved() would
    // report a change here.
    EXPECT_FALSE(guard->dirty());
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(left, 1);
    EXPECT_TRUE(CustomDialog::openDialogs().isEmpty());

    // The stored form typed into again: that is a change.
    number->setFocus();
    // setText left the cursor at the end, so the key makes "230017" out of "23001". That exact
    // text is compared once the question is closed, which shows that rejecting it put nothing
    // back.
    QTest::keyClicks(number, "7");
    EXPECT_TRUE(guard->dirty());
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(left, 1);
    ASSERT_EQ(CustomDialog::openDialogs().size(), 1);
    EXPECT_EQ(CustomDialog::openDialogs().first()->objectName(), QStringLiteral("unsavedDialog"));
    // The dialog has to be gone before the round ends: the next round expects an empty dialog list
    // after its first click on the arrow, and this page is destroyed at the end of the loop body.
    CustomDialog::openDialogs().first()->reject();
    ASSERT_TRUE(waitFor([] { return CustomDialog::openDialogs().isEmpty(); }));
    EXPECT_EQ(number->text(), QStringLiteral("230017"));
  }
}

// Fixture with a page host whose lowest page, base, is an empty widget. Tests put an editor on top
// of it and read "the page was left" as the host showing base again. The contexts reuse the
// repositories and the shop of the invoice fixture, so editors and test checks work on the same
// data.
class KeepTyped : public AddInvoiceTest {
 public:
  // The table's openers reach the shop through these.
  using AddInvoiceTest::bloc;
  using AddInvoiceTest::open;
  using AddInvoiceTest::parts;
  using AddInvoiceTest::repos;
  using AddInvoiceTest::store;
  using ShopTest::user;

  std::unique_ptr<StackedPageHost> host;
  // Lowest page of the host, put in by SetUp and not closed by the clean-up loops, which stop at
  // one remaining page. Openers get it as the widget they start from, and gone() compares the top
  // page with it.
  QWidget* base = nullptr;
  ResourcesContext resources;
  GeneralSettingsContext settings;

  // The base fixture comes first because the lines after it read user, repos and parts. The host
  // comes last, when both contexts are filled.
  void SetUp() override {
    AddInvoiceTest::SetUp();
    applyTheme(*qApp, Theme::make(ThemeMode::light));
    auto& r = resources.repositories;
    r.branches = std::make_shared<AppwriteBranchRepository>(user);
    r.storagePlaces = std::make_shared<AppwriteStoragePlaceRepository>(user);
    r.devices = std::make_shared<AppwriteDeviceRepository>(user);
    r.workers = std::make_shared<AppwriteWorkerRepository>(user);
    r.loaners = std::make_shared<AppwriteLoanerRepository>(user);
    r.maintenances = std::make_shared<AppwriteMaintenanceRepository>(user);
    r.customers = repos.customer;
    r.jobs = repos.job;
    resources.admin = true;
    // Captures the fixture and not a copy of the shop, so a page that asks later sees what a test
    // has changed in store since SetUp. settings.currentStore works the same way.
    resources.store = [this] { return store; };
    settings.store = repos.store;
    settings.devices = r.devices;
    settings.errors = std::make_shared<AppwriteErrorRepository>(user);
    settings.parts = parts;
    settings.statistics = std::make_shared<AppwriteStatisticsRepository>(user);
    settings.currentStore = [this] { return store; };
    settings.workers = [] { return std::vector<Worker>{}; };
    settings.mobile = [] { return false; };

    host = std::make_unique<StackedPageHost>();
    base = new QWidget;
    host->addWidget(base);
    host->resize(1100, 800);
    host->show();
    host->activateWindow();
    // question() and gone() go by isVisible(), and the tests click real widgets, so the window
    // must be on screen before a test body starts. A failed ASSERT in SetUp keeps the body from
    // running.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
  }
  // Takes things down in the reverse order of SetUp: open dialogs, then the pages from the top
  // down to base, then the host, and last the base fixture with the repositories the pages were
  // built on.
  void TearDown() override {
    for (auto* d : CustomDialog::openDialogs()) d->reject();
    while (host->count() > 1) host->closePage(host->widget(host->count() - 1));
    host.reset();
    // processEvents() alone does not carry out a deleteLater() called outside a running event
    // loop, so the deferred deletions are sent explicitly. Otherwise pages could outlive the base
    // fixture's TearDown.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    AddInvoiceTest::TearDown();
  }

  QWidget* top() const { return host->currentWidget(); }
  // Null when no question is showing. Other dialogs, such as a date picker, do not count because
  // of the name, and a question already hidden does not count even while it is still listed. It is
  // static so that lambdas without captures can poll it.
  static CustomDialog* question() {
    for (auto* d : CustomDialog::openDialogs())
      if (d->objectName() == QStringLiteral("unsavedDialog") && d->isVisible()) return d;
    return nullptr;
  }
  // Presses the button with this object name in the open question and waits until the question has
  // disappeared. A question must already be showing. A failed ASSERT in here returns from this
  // helper, not from the calling test, so the caller goes on.
  void answer(const char* button) {
    CustomDialog* d = question();
    ASSERT_NE(d, nullptr);
    auto* b = find<QPushButton>(d, QString::fromLatin1(button));
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, Qt::LeftButton);
    ASSERT_TRUE(waitFor([] { return question() == nullptr; }));
  }
  // Waits for the host to show base again, then requires the page to be deleted or at least
  // hidden. False means the host did not get back to base in time or the page is still visible.
  // After a true result the caller's page pointer may dangle.
  bool gone(QWidget* page) const {
    const QPointer<QWidget> held(page);  // a page deleted during the wait is gone as well
    return waitFor([&] { return top() == base; }) && (!held || !held->isVisible());
  }
};

// One row of the table of editors. open must leave the new page on top of the host, since the test
// fetches it with top(). field and back are object names looked up inside that page, not texts
// shown to the user.
struct EditorCase {
  const char* name;
  std::function<void(KeepTyped&, QWidget* from)> open;
  QString field;  // a one-line field the test types into
  QString back;   // the back arrow
};

// The test runs open twice for each row, so a row keeps no page or bloc of its own: each call
// builds new ones from the fixture passed in. A new editor with a guard belongs in this list.
std::vector<EditorCase> keepTypedEditors() {
  // Wraps a function that merely builds a page into an opener that also puts it on the host. Rows
  // with a route or open function do without it, because those show the page themselves, starting
  // from the widget in from.
  auto catalogue = [](auto make) {
    return [make](KeepTyped& t, QWidget*) {
      QWidget* page = make(t);
      t.host->openPage(page);
    };
  };
  return {
      {"customer",
       [](KeepTyped& t, QWidget* from) {
         routeToCustomer(from, {.customers = t.repos.customer, .jobs = t.repos.job}, std::nullopt,
                         {});
       },
       "addCustomer.lastName", "addCustomer.back"},
      {"device",
       [](KeepTyped& t, QWidget* from) {
         routeToDevice(from, t.resources.repositories.devices, t.settings.errors, false,
                       std::nullopt, {});
       },
       "addDevice.modell", "addDevice.back"},
      {"status", catalogue([](KeepTyped& t) -> QWidget* {
         auto repo = std::make_shared<AppwriteStatusRepository>(t.user);
         return new AddStatusScreen(std::make_shared<AddStatusBloc>(std::nullopt, repo), *t.host);
       }),
       "addStatus.name", "addStatus.back"},
      {"handling type", catalogue([](KeepTyped& t) -> QWidget* {
         auto repo = std::make_shared<AppwriteProcessRepository>(t.user);
         return new AddProcessScreen(std::make_shared<AddProcessBloc>(std::nullopt, repo),
                                     *t.host);
       }),
       "addProcess.name", "addProcess.back"},
      {"condition", catalogue([](KeepTyped& t) -> QWidget* {
         auto repo = std::make_shared<AppwriteConditionRepository>(t.user);
         return new AddConditionScreen(std::make_shared<AddConditionBloc>(std::nullopt, repo),
                                       *t.host);
       }),
       "addCondition.name", "addCondition.back"},
      {"fault", catalogue([](KeepTyped& t) -> QWidget* {
         return new AddErrorScreen(
             std::make_shared<AddErrorBloc>(std::nullopt, t.settings.errors), *t.host);
       }),
       "addError.name", "addError.back"},
      {"storage place",
       [](KeepTyped& t, QWidget* from) {
         openStoragePlaceEditor(from, t.resources, std::nullopt, {}, {});
       },
       "storagePlace.name", "storagePlace.back"},
      {"branch",
       [](KeepTyped& t, QWidget* from) { openBranchEditor(from, t.resources, std::nullopt, {}); },
       "addBranch.name", "addBranch.back"},
      {"worker",
       [](KeepTyped& t, QWidget* from) {
         openWorkerEditor(from, t.resources, std::nullopt, std::nullopt, {});
       },
       "addWorker.firstName", "addWorker.back"},
      {"loaner",
       [](KeepTyped& t, QWidget* from) { openLoanerEditor(from, t.resources, std::nullopt, {}); },
       "addLoaner.name", "addLoaner.back"},
      {"maintenance",
       [](KeepTyped& t, QWidget* from) { routeToMaintenance(from, t.resources, {}, {}); },
       "maintenance.imei", "maintenance.back"},
      {"product", catalogue([](KeepTyped& t) -> QWidget* {
         auto bloc = std::make_shared<AddPartBloc>(true, t.resources.repositories.devices,
                                                   t.parts, std::vector<Tax>{});
         return new AddPartScreen(bloc, PartsContext{}, *t.host);
       }),
       "addPart.supplier", "addPart.back"},
      {"invoice", catalogue([](KeepTyped& t) -> QWidget* {
         // open() of the invoice fixture has to run before the page is built, because the page is
         // handed the t.bloc it prepares. The test closes and drops that bloc after the row.
         t.open();
         return new AddInvoiceScreen(t.bloc, t.parts, {.connected = [] { return false; }},
                                     *t.host);
       }),
       "invoice.customer", "invoice.back"},
      {"settings", catalogue([](KeepTyped& t) -> QWidget* {
         return makeSmtpPage(t.settings, *t.host);
       }),
       "smtp.host", "smtp.back"},
  };
}

// Each editor is opened twice: untouched, to prove that opening alone is no change, and then typed
// into, to go through "Abbrechen" by the arrow and "Verwerfen" by Escape on the same page.
TEST_F(KeepTyped, EveryEditorAsksBeforeDroppingWhatWasTypedAndOnlyThen) {
  for (const EditorCase& c : keepTypedEditors()) {
    SCOPED_TRACE(c.name);
    // The offscreen platform leaves no window active once the last question went with its
    // page; shortcuts such as Escape need an active window, as a desktop gives it back.
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));

    // Untouched, the back arrow leaves at once.
    c.open(*this, base);
    QWidget* page = top();
    ASSERT_NE(page, base);
    auto* back = find<QAbstractButton>(page, c.back);
    ASSERT_NE(back, nullptr);
    // The wait is part of the check: an editor may fill its fields shortly after it opens, and a
    // guard that took this for typing would show up at the click below. Clicking at once could
    // miss it.
    QTest::qWait(50);  // the page's first states
    QTest::mouseClick(back, Qt::LeftButton);
    // No wait is needed here. Should a question come up a moment later, the page would stay in
    // front and gone() on the next line would fail.
    EXPECT_EQ(question(), nullptr);
    EXPECT_TRUE(gone(page));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Typed into, the back arrow asks; "Abbrechen" keeps page and text.
    c.open(*this, base);
    page = top();
    auto* field = find<QLineEdit>(page, c.field);
    ASSERT_NE(field, nullptr);
    QTest::qWait(50);
    field->setFocus();
    // Digits suit a name field as well as maintenance.imei, so one text serves the whole table.
    // The check further down asks for "47" within the text rather than for equality, which leaves
    // room for a field that opens with text of its own.
    QTest::keyClicks(field, "47");
    QTest::mouseClick(find<QAbstractButton>(page, c.back), Qt::LeftButton);
    ASSERT_TRUE(waitFor([] { return question() != nullptr; }));
    answer("unsavedDialog.cancel");
    EXPECT_EQ(top(), page);
    EXPECT_TRUE(field->text().contains("47"));

    // Escape asks the same; "Verwerfen" leaves.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([] { return question() != nullptr; }));
    answer("unsavedDialog.discard");
    EXPECT_TRUE(gone(page));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // bloc is set by the invoice row alone, through open(). It is closed after the deferred
    // deletion above, when the page using it is gone, and reset so that later rows skip this
    // branch.
    if (bloc) {
      bloc->close();
      bloc.reset();
    }
  }
}

// What was stored is no change: once the page says it saved, the arrow leaves at once.
TEST_F(KeepTyped, AfterTheSaveTheBackArrowLeavesWithoutAsking) {
  // Unlike EditorCase a row lists several fields, typed in the given order, because the save has
  // to be accepted: with too little filled in, the message "Gespeichert" awaited below would not
  // come.
  struct SavedCase {
    const char* name;
    std::function<void(KeepTyped&, QWidget* from)> open;
    std::vector<std::pair<QString, QString>> typed;
    QString save, back;
  };
  auto catalogue = [](auto make) {
    return [make](KeepTyped& t, QWidget*) { t.host->openPage(make(t)); };
  };
  const std::vector<SavedCase> cases{
      {"customer",
       [](KeepTyped& t, QWidget* from) {
         routeToCustomer(from, {.customers = t.repos.customer, .jobs = t.repos.job},
                         std::nullopt, {});
       },
       {{"addCustomer.firstName", "Erika"}, {"addCustomer.lastName", "Muster"}},
       "addCustomer.save",
       "addCustomer.back"},
      {"status", catalogue([](KeepTyped& t) -> QWidget* {
         auto repo = std::make_shared<AppwriteStatusRepository>(t.user);
         return new AddStatusScreen(std::make_shared<AddStatusBloc>(std::nullopt, repo), *t.host);
       }),
       {{"addStatus.index", "5"}, {"addStatus.name", "Neu"}, {"addStatus.repeatTime", "3"}},
       "addStatus.save",
       "addStatus.back"},
      {"fault", catalogue([](KeepTyped& t) -> QWidget* {
         return new AddErrorScreen(
             std::make_shared<AddErrorBloc>(std::nullopt, t.settings.errors), *t.host);
       }),
       {{"addError.index", "5"}, {"addError.name", "Akku"}},
       "addError.save",
       "addError.back"},
      {"device",
       [](KeepTyped& t, QWidget* from) {
         routeToDevice(from, t.resources.repositories.devices, t.settings.errors, false,
                       std::nullopt, {});
       },
       {{"addDevice.group", "Smartphone"},
        {"addDevice.manufacturer", "Fairfon"},
        {"addDevice.modell", "FP 9"}},
       "addDevice.save",
       "addDevice.back"},
      {"branch",
       [](KeepTyped& t, QWidget* from) { openBranchEditor(from, t.resources, std::nullopt, {}); },
       {{"addBranch.number", "3"},
        {"addBranch.name", "Nord"},
        {"addBranch.street", "Weg 1"},
        {"addBranch.plz", "20095"},
        {"addBranch.city", "Hamburg"},
        {"addBranch.email", "nord@example.de"},
        {"addBranch.phone", "040 1"}},
       "addBranch.save",
       "addBranch.back"},
  };
  // Two rounds for each editor: the first waits for the page to report its save and then uses the
  // arrow, the second uses the arrow straight after the save button, without waiting for the
  // answer.
  for (const SavedCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.open(*this, base);
    QWidget* page = top();
    ASSERT_NE(page, base);
    QTest::qWait(50);
    for (const auto& [name, text] : c.typed) {
      auto* f = find<QLineEdit>(page, name);
      ASSERT_NE(f, nullptr);
      f->setFocus();
      QTest::keyClicks(f, text);
    }
    ASSERT_EQ(question(), nullptr);
    // The device editor loads further data of its own, and the save is held back here until its
    // state says that this is loaded. For the other pages the cast gives null and nothing is
    // waited for.
    if (auto* device = dynamic_cast<AddDeviceScreen*>(page)) {
      ASSERT_TRUE(waitFor([&] { return device->bloc()->state().extra.loaded; }));
    }
    // Null here means that the page has no guard at all, which would also let the arrow leave
    // without asking. The ASSERT and the dirty() check keep such a page from passing as one that
    // saved properly.
    LeaveGuard* guard = LeaveGuard::of(page);
    ASSERT_NE(guard, nullptr);
    EXPECT_TRUE(guard->dirty());
    // Clears a message that may still be showing, so that the bar awaited after the click is the
    // answer to this save.
    dismissBar(page);
    QTest::mouseClick(find<QAbstractButton>(page, c.save), Qt::LeftButton);
    // The arrow in the instant the page says so, as a quick user uses it.
    ASSERT_TRUE(waitForBar(page, QStringLiteral("Gespeichert")))
        << (MessageBar::shownIn(page) ? MessageBar::shownIn(page)->text().toStdString() : "");
    // Nothing is awaited between the message and this check: by the time the user can read
    // "Gespeichert", the guard must already count the form as stored.
    EXPECT_FALSE(guard->dirty());
    QTest::mouseClick(find<QAbstractButton>(page, c.back), Qt::LeftButton);
    EXPECT_EQ(question(), nullptr);
    // The line above has then already recorded the failure. Answering the question lets the page
    // close, so the remaining rows still run from base.
    if (question()) answer("unsavedDialog.discard");
    EXPECT_TRUE(gone(page));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The arrow at once after "Speichern", before the answer: the page goes once stored.
    c.open(*this, base);
    page = top();
    QTest::qWait(50);
    for (const auto& [name, text] : c.typed) {
      auto* f = find<QLineEdit>(page, name);
      f->setFocus();
      // The added "2" makes this record differ from the one the first round stored: "Nord" becomes
      // "Nord2", an index of "5" becomes "52".
      QTest::keyClicks(f, text + "2");
    }
    if (auto* device = dynamic_cast<AddDeviceScreen*>(page)) {
      ASSERT_TRUE(waitFor([&] { return device->bloc()->state().extra.loaded; }));
    }
    // Save and arrow are clicked back to back, so the arrow normally meets a save still on its
    // way. It may neither ask nor drop the input, and the page is expected to leave by itself
    // without another click.
    QTest::mouseClick(find<QAbstractButton>(page, c.save), Qt::LeftButton);
    QTest::mouseClick(find<QAbstractButton>(page, c.back), Qt::LeftButton);
    EXPECT_EQ(question(), nullptr);
    if (question()) answer("unsavedDialog.discard");
    ASSERT_TRUE(waitFor([&] { return top() == base; }));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// A calendar dialog answered with another day than it offers.
void pickOtherDay(const QString& dialog, const QString& take) {
  // Names are put together from the dialog's own: "maintenanceDate" with take "ok" looks up
  // "maintenanceDate.calendar" and "maintenanceDate.ok". The day moves back by three, the 10th to
  // the 7th for example, because confirming the offered day might change nothing.
  CustomDialog* d = shownDialog(dialog);
  ASSERT_NE(d, nullptr);
  auto* calendar = find<QCalendarWidget>(d, dialog + ".calendar");
  ASSERT_NE(calendar, nullptr);
  calendar->setSelectedDate(calendar->selectedDate().addDays(-3));
  QTest::mouseClick(find<QAbstractButton>(d, dialog + "." + take), Qt::LeftButton);
}

// A click as the user makes it, on a control scrolled into view first.
void clickOn(QWidget* target) {
  // Walks up the parents to the nearest scroll area and scrolls that one alone; a control outside
  // any scroll area is clicked where it is. target must not be null, so a wrong object name in a
  // find() passed in here crashes instead of failing the test.
  for (QWidget* w = target->parentWidget(); w; w = w->parentWidget())
    if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
      scroll->ensureWidgetVisible(target);
      break;
    }
  // A check box reacts on its box and text, not on the free width beside them.
  if (auto* box = qobject_cast<QCheckBox*>(target))
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
  else
    userClick(target);
}

// Opens the colour dialog by the page's button, sets a colour and confirms it. The colour has to
// differ from the one the page starts with, or the form would hold no change and the guard nothing
// to ask about.
void pickColour(QWidget* page, const QString& button) {
  clickOn(find<QWidget>(page, button));
  auto* picker = dynamic_cast<ColorPickerDialog*>(shownDialog("colorPicker"));
  ASSERT_NE(picker, nullptr);
  picker->pick(QColor(0x12, 0x9E, 0x6A));
  QTest::mouseClick(find<QAbstractButton>(picker, "colorPicker.save"), Qt::LeftButton);
}

// A form dialog the page opened for a line, closed: the line comes as the dialog sends it.
void closeDialogs() {
  // The dialog may open a moment after the click that asked for it. Without this wait the loop
  // below could find nothing to reject, and the dialog would then come up in front of the page.
  ASSERT_TRUE(waitFor([] { return !CustomDialog::openDialogs().isEmpty(); }));
  for (auto* d : CustomDialog::openDialogs()) d->reject();
  ASSERT_TRUE(waitFor([] { return CustomDialog::openDialogs().isEmpty(); }));
}

// Whatever the page's save would store counts, whatever kind of input changed it: a
// colour, a date, a styled choice, a switch, a drop-down, lines and pictures held beside
// the inputs. Each changed once, then the back arrow asks.
TEST_F(KeepTyped, EveryKindOfInputCountsForTheQuestion) {
  QTemporaryDir dir;
  const QString png = dir.filePath("bild.png");
  {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor(0x44, 0x88, 0xCC));
    ASSERT_TRUE(image.save(png));
  }
  // Image pickers are replaced by one that answers at once with the file written above, so no
  // system dialog opens. The replacement is set through a free function, outside the fixture, and
  // is therefore taken back at the end of the test.
  setImageFilePicker([png](QWidget*, std::function<void(QStringList)> done) { done({png}); });
  QByteArray pngBytes;
  {
    QFile file(png);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    pngBytes = file.readAll();
  }
  // This picker hands over a name and the file's bytes instead of a path, which is why the picture
  // is read back into memory first. It is a member of the fixture's settings and needs no
  // resetting.
  settings.pickFile = [pngBytes](QWidget*, const QStringList&,
                                 std::function<void(std::optional<PickedFile>)> done) {
    done(PickedFile{QStringLiteral("logo.png"), pngBytes.toStdString()});
  };
  // Holds the bloc of the delivery page opened last, so that the "delivery: lines" row can send it
  // a line directly. The delivery opener replaces it and the loop drops it after each case.
  std::shared_ptr<AddPartBloc> intake;

  // open may return a page already on the host or one merely built; check() tells them apart and
  // opens the latter. change makes exactly one kind of change, so that a missing question points
  // to that kind of input.
  struct InputCase {
    const char* name;
    std::function<QWidget*()> open;
    std::function<void(QWidget* page)> change;
    QString back;
    QString escapeIn = {};  // left by Escape in this field instead of the back arrow
  };
  const auto click = [](const char* name) {
    return [name](QWidget* page) { clickOn(find<QWidget>(page, QString::fromLatin1(name))); };
  };
  // Key Down on a focused, closed combo box moves to the next entry without opening its list. The
  // box therefore needs an entry below the selected one, or nothing changes.
  const auto nextChoice = [](const char* name) {
    return [name](QWidget* page) {
      auto* combo = find<QComboBox>(page, QString::fromLatin1(name));
      combo->setFocus();
      QTest::keyClick(combo, Qt::Key_Down);
    };
  };
  const auto status = [this] {
    auto repo = std::make_shared<AppwriteStatusRepository>(user);
    return new AddStatusScreen(std::make_shared<AddStatusBloc>(std::nullopt, repo), *host);
  };
  const auto maintenance = [this]() -> QWidget* {
    routeToMaintenance(base, resources, {}, {});
    return top();
  };
  const auto worker = [this]() -> QWidget* {
    openWorkerEditor(base, resources, std::nullopt, std::nullopt, {});
    return top();
  };
  const auto delivery = [&]() -> QWidget* {
    intake = std::make_shared<AddPartBloc>(true, resources.repositories.devices, parts,
                                           std::vector<Tax>{});
    return new AddPartScreen(intake, PartsContext{}, *host);
  };
  const auto invoice = [this]() -> QWidget* {
    open();
    return new AddInvoiceScreen(bloc, parts, {.connected = [] { return false; }}, *host);
  };
  // Turns a plain page function into an opener. The settings are read when the case runs, not when
  // the table is built, and come from the fixture, including the file picker set above.
  const auto page = [this](QWidget* (*make)(const GeneralSettingsContext&, PageHost&)) {
    return [this, make] { return make(settings, *host); };
  };
  const std::vector<InputCase> cases{
      {"status: colour", status, [](QWidget* p) { pickColour(p, "addStatus.pickColor"); },
       "addStatus.back"},
      {"status: switch", status, click("addStatus.internal"), "addStatus.back"},
      {"status: drop-down", status, nextChoice("addStatus.type"), "addStatus.back"},
      {"handling type: switch",
       [this] {
         auto repo = std::make_shared<AppwriteProcessRepository>(user);
         return new AddProcessScreen(std::make_shared<AddProcessBloc>(std::nullopt, repo), *host);
       },
       click("addProcess.main"), "addProcess.back"},
      {"customer: drop-down",
       [this]() -> QWidget* {
         routeToCustomer(base, {.customers = repos.customer, .jobs = repos.job}, std::nullopt, {});
         return top();
       },
       nextChoice("addCustomer.category"), "addCustomer.back"},
      {"maintenance: date of the last maintenance", maintenance,
       [&](QWidget* p) {
         clickOn(find<QWidget>(p, "maintenance.lastDatePick"));
         pickOtherDay("maintenanceDate", "ok");
       },
       "maintenance.back"},
      {"maintenance: date of the last maintenance, Escape", maintenance,
       [&](QWidget* p) {
         clickOn(find<QWidget>(p, "maintenance.lastDatePick"));
         pickOtherDay("maintenanceDate", "ok");
       },
       "maintenance.back", "maintenance.imei"},
      {"maintenance: switch", maintenance, click("maintenance.notify"), "maintenance.back"},
      {"worker: switch", worker, click("addWorker.admin"), "addWorker.back"},
      {"worker: picture", worker, click("addWorker.picture"), "addWorker.back"},
      {"delivery: order date", delivery,
       [&](QWidget* p) {
         clickOn(find<QWidget>(p, "addPart.orderedOn"));
         pickOtherDay("datePick", "take");
       },
       "addPart.back"},
      {"delivery: lines", delivery,
       [&](QWidget* p) {
         clickOn(find<QWidget>(p, "addPart.addLine"));
         closeDialogs();
         // The line goes straight to the bloc and touches no input of the page. It counts solely
         // if the guard also looks at lines held beside the fields. The invoice row does the same
         // with EditPosition.
         intake->add(PartChanged{display, 2, {}, std::nullopt});
       },
       "addPart.back"},
      {"invoice: lines", invoice,
       [this](QWidget* p) {
         clickOn(find<QWidget>(p, "invoice.addPosition"));
         closeDialogs();
         bloc->add(EditPosition{lineOf(10, std::nullopt, {}, 1, 25), std::nullopt});
       },
       "invoice.back"},
      {"invoice: date", invoice,
       [](QWidget* p) {
         clickOn(find<QWidget>(p, "invoice.dateButton"));
         pickOtherDay("invoiceDate", "take");
       },
       "invoice.back"},
      {"invoice: switch", invoice, click("invoice.deliverySwitch"), "invoice.back"},
      {"styles: styled choice", page(makeStylePage), click("styles.etikettStyle.option1"),
       "styles.back"},
      {"styles: switch", page(makeStylePage), click("styles.imei"), "styles.back"},
      {"shop data: colour", page(makeShopDataPage),
       [](QWidget* p) { pickColour(p, "shopData.primaryPick"); }, "shopData.back"},
      {"shop data: switch", page(makeShopDataPage), click("shopData.vatFree"), "shopData.back"},
      {"checklist: lines", page(makeChecklistPage), click("checklist.add"), "checklist.back"},
      {"tax rates: lines", page(makeTaxPage), click("tax.add"), "tax.back"},
      {"footers: lines", page(makeFooterPage), click("footer.add"), "footer.back"},
      {"mail server: switch", page(makeSmtpPage), click("smtp.ssl"), "smtp.back"},
      {"kiosk: switch", page(makeKioskSettingsPage), click("kioskSettings.prices"),
       "kioskSettings.back"},
      {"maintenance settings: switch", page(makeMaintenanceSettingsPage),
       click("maintenanceSettings.enabled"), "maintenanceSettings.back"},
      {"letter paper and logo: picture", page(makeLetterLogoPage),
       [](QWidget* p) {
         QTest::mouseClick(find<QWidget>(p, "letterLogo.logo"), Qt::LeftButton, {}, QPoint(20, 20));
       },
       "letterLogo.back"},
  };
  // A lambda of its own so that a failed ASSERT ends this one case and not the test: the loop
  // below then tidies up and carries on with the next row.
  const auto check = [&](const InputCase& c) {
    QWidget* p = c.open();
    // Pages from a route function already sit in the host and so have a parent; pages just
    // constructed have none and are opened here. Either way the page must be on top afterwards.
    if (p->parentWidget() == nullptr) host->openPage(p);
    ASSERT_EQ(top(), p);
    // Changing the page while it still loads could let the arriving data overwrite the change, or
    // be mistaken for it. The change is made once loading has ended.
    ASSERT_TRUE(waitFor([&] { return !loadingIn(p); }));
    LeaveGuard* guard = LeaveGuard::of(p);
    ASSERT_NE(guard, nullptr);

    c.change(p);
    // The change reaches the page's container; then it is what the save would store.
    ASSERT_TRUE(waitFor([&] { return guard->dirty(); }));
    if (c.escapeIn.isEmpty()) {
      QTest::mouseClick(find<QAbstractButton>(p, c.back), Qt::LeftButton);
    } else {
      // Escape needs the active window a desktop gives back after the dialog.
      host->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
      auto* field = find<QLineEdit>(p, c.escapeIn);
      field->setFocus();
      QTest::keyClick(field, Qt::Key_Escape);
    }
    ASSERT_TRUE(waitFor([] { return question() != nullptr; }));
    EXPECT_EQ(top(), p);
    answer("unsavedDialog.discard");
    EXPECT_TRUE(gone(p));
  };
  for (const InputCase& c : cases) {
    SCOPED_TRACE(c.name);
    check(c);
    // A case that failed leaves its page and dialogs behind; the next starts clean.
    for (auto* d : CustomDialog::openDialogs()) d->reject();
    while (host->count() > 1) host->closePage(host->widget(host->count() - 1));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Runs after the page of the case has been deleted, so no page is left listening when the bloc
    // closes. Only the invoice cases set bloc.
    if (bloc) {
      bloc->close();
      bloc.reset();
    }
    intake.reset();
  }
  // Takes back the picker set at the start, so later tests do not get the picture from a temporary
  // folder that is deleted when this test ends. Failures inside check() do not skip this line.
  setImageFilePicker({});
}

// Every write of a save waits here until the test lets it through or fails it, as a slow
// connection that answers late, or is lost, would.
class WriteGate {
 public:
  // Runs on the thread that writes, never on the test's, which would block itself here. The wait
  // gives up the mutex, so the test can meanwhile call reached() and open(). The flag test in the
  // wait covers a gate opened beforehand. With fail_ set the exception stops the write before it
  // happens.
  void pass() {
    std::unique_lock lock(mutex_);
    reached_ = true;
    changed_.wait(lock, [this] { return open_; });
    if (fail_) throw std::runtime_error("Verbindung verloren");
  }
  // True from the first write that arrives until close(), even after that write was let through. A
  // round must therefore close the gate before its save, or it would see the arrival of the round
  // before.
  bool reached() {
    std::lock_guard lock(mutex_);
    return reached_;
  }
  // Both flags change under one lock, so a waiting write wakes to a matching pair. notify_all
  // releases all writes of a save, and later ones pass or fail likewise without stopping until
  // close() is called.
  void open(bool fail) {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
      fail_ = fail;
    }
    changed_.notify_all();
  }
  // Prepares the gate for the next round. It must be called when no write is waiting any more: one
  // that had not yet woken would find open_ false again and go on waiting.
  void close() {
    std::lock_guard lock(mutex_);
    open_ = fail_ = reached_ = false;
  }

 private:
  // Guards the three flags below, which the test's thread and the writing thread both read and
  // set.
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false, fail_ = false, reached_ = false;
};

// The back arrow used while a save is at the backend waits without a question: the page
// goes once the save is stored; a failed save keeps the page with its message and what
// was typed, and the arrow asks again afterwards.
TEST_F(KeepTyped, TheBackArrowDuringARunningSaveWaitsForItsAnswer) {
  auto gate = std::make_shared<WriteGate>();
  auto edge = std::make_shared<EdgeClient>(user);
  // The hook keeps its own share of the gate, so the gate lives as long as the client does. Only
  // repositories built on edge stop at it; the test's own calls to server do not go through it and
  // never block.
  edge->beforeWrite = [gate](const std::string&, const std::string&) { gate->pass(); };
  store.kvaFooter = "Gültig 14 Tage";  // what the estimate page requires besides its fee
  // The page saves what it changed against the shop as the program holds it.
  server->updateDocument(ids::globalDatabase, ids::stores, storeId,
                         Json{{"kvaFooter", *store.kvaFooter}, {"kvaCost", store.kvaCost}},
                         std::nullopt);
  // A copy, so the fixture's settings keep their ungated store repository. The pages of the two
  // settings rows are built from this one.
  GeneralSettingsContext slow = settings;
  slow.store = std::make_shared<AppwriteStoreRepository>(edge);
  // As the program's store watch does: a page opens on the shop as last stored.
  slow.currentStore = [this] {
    // The member store keeps its first fee while the pages write theirs to the backend, so the fee
    // is read back from the stored document each time a page asks. Each round resets that document
    // before it opens its page.
    Store s = store;
    s.kvaCost = storeDocument()["kvaCost"].get<double>();
    return s;
  };
  std::shared_ptr<AddPartBloc> intake;
  // stored gives the written value as text, read before the save and again after it: it must
  // differ after a save that went through and be the same after a failed one. What exactly was
  // written is not checked.
  struct RunningCase {
    const char* name;
    std::function<QWidget*()> make;
    std::vector<std::pair<QString, QString>> typed;
    QString save, back;
    std::function<std::string()> stored;  // what the save writes, as the backend holds it
  };
  const std::vector<RunningCase> cases{
      {"product",
       [&]() -> QWidget* {
         // make runs once per round, so each round gets a new bloc on the gated part repository.
         // The line is sent before the page exists; the loop waits until the bloc counts one line,
         // because a delivery without lines has nothing to book.
         intake = std::make_shared<AddPartBloc>(true, resources.repositories.devices,
                                                std::make_shared<AppwritePartRepository>(edge),
                                                std::vector<Tax>{});
         intake->add(PartChanged{display, 2, {}, std::nullopt});
         return new AddPartScreen(intake, PartsContext{}, *host);
       },
       {{"addPart.supplier", "Teilehandel Nord"}},
       "addPart.save",
       "addPart.back",
       [&] { return std::to_string(productOf(display.id).availableCount); }},
      {"estimate settings", [&] { return makeKvaSettingsPage(slow, *host); },
       {{"kva.cost", "15"}}, "kva.save", "kva.back",
       [&] { return storeDocument()["kvaCost"].dump(); }},
      {"mail server", [&] { return makeSmtpPage(slow, *host); },
       {{"smtp.user", "post@example.de"},
        {"smtp.password", "richtiges-passwort"},
        {"smtp.host", "mail.example.de"},
        {"smtp.port", "465"}},
       "smtp.save",
       "smtp.back",
       [&] { return storeDocument()["customSMTP"].dump(); }},
  };
  for (const RunningCase& c : cases) {
    for (const bool fails : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (fails ? ", failing" : ", stored"));
      // Closed before the page opens, so that reached() below can become true solely through a
      // write of this round.
      gate->close();
      // Each round types the same fee onto the shop's first one.
      server->updateDocument(ids::globalDatabase, ids::stores, storeId,
                             Json{{"kvaCost", store.kvaCost}}, std::nullopt);
      const std::string before = c.stored();
      host->openPage(c.make());
      QWidget* page = top();
      QTest::qWait(50);
      for (const auto& [name, text] : c.typed) {
        auto* f = find<QLineEdit>(page, name);
        ASSERT_NE(f, nullptr);
        f->setFocus();
        // Select all first, so that the typed text replaces what the page shows: typing "15"
        // behind a fee of "10" would give "1015". The failing round later compares each field with
        // exactly the typed text.
        QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(f, text);
      }
      if (intake) {
        ASSERT_TRUE(waitFor([&] { return intake->state().lineCount() == 1; }));
      }
      ASSERT_TRUE(LeaveGuard::of(page) && LeaveGuard::of(page)->dirty());

      QTest::mouseClick(find<QAbstractButton>(page, c.save), Qt::LeftButton);
      // Proves that the save has got as far as its write and is held there. Without this wait the
      // arrow might be clicked before the save had started or after it had ended.
      ASSERT_TRUE(waitFor([&] { return gate->reached(); }));
      QTest::mouseClick(find<QAbstractButton>(page, c.back), Qt::LeftButton);
      // Gives a wrong question or a page leaving too early time to appear. Both checks below
      // expect that nothing happens, and without the pause they would hold too easily.
      QTest::qWait(50);
      EXPECT_EQ(question(), nullptr);
      EXPECT_EQ(top(), page);
      // From here on the arrow is not clicked again in the stored round: the page has to remember
      // the click made during the save and leave by itself.
      gate->open(fails);
      if (!fails) {
        EXPECT_TRUE(gone(page));
        EXPECT_EQ(question(), nullptr);
        EXPECT_NE(c.stored(), before);
      } else {
        ASSERT_TRUE(waitFor([&] {
          auto* bar = MessageBar::shownIn(page);
          return bar && bar->title() == QStringLiteral("Fehler");
        }));
        // The click made during the save must not take effect late, after the error message. The
        // pause gives such a leave or question time to show before the checks.
        QTest::qWait(50);
        EXPECT_EQ(top(), page);
        EXPECT_EQ(question(), nullptr);
        for (const auto& [name, text] : c.typed) EXPECT_EQ(find<QLineEdit>(page, name)->text(), text);
        if (intake) {
          EXPECT_EQ(find<QTableWidget>(page, "addPart.lines")->rowCount(), 1);
        }
        EXPECT_EQ(c.stored(), before);
        // The wait is over: the arrow asks again.
        QTest::mouseClick(find<QAbstractButton>(page, c.back), Qt::LeftButton);
        ASSERT_TRUE(waitFor([] { return question() != nullptr; }));
        answer("unsavedDialog.discard");
        EXPECT_TRUE(gone(page));
      }
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The loop uses intake to recognise the product row. Left set, it would make the settings rows
    // look for a parts table that their pages do not have.
    intake.reset();
  }
  // The last round left the gate open but failing. This lets any write that still comes after the
  // rows go through instead of throwing.
  gate->open(false);
}

// A delivery with nothing to book is refused each time alike, so the page hears no new
// answer to a second try: the back arrow asks instead of waiting for one.
TEST_F(KeepTyped, ARefusedDeliveryLeavesTheBackArrowAsking) {
  auto intake = std::make_shared<AddPartBloc>(true, resources.repositories.devices, parts,
                                              std::vector<Tax>{});
  auto* page = new AddPartScreen(intake, PartsContext{}, *host);
  host->openPage(page);
  // Lets the bloc finish the events from opening the page before anything is typed, so the typed
  // supplier is not mixed up with the first states.
  ASSERT_TRUE(waitUntilHandled(intake));
  auto* supplier = find<QLineEdit>(page, "addPart.supplier");
  supplier->setFocus();
  QTest::keyClicks(supplier, "Teilehandel Nord");
  // The delivery has no line, so both saves are refused. In the second round the status is already
  // error when the wait begins and that wait ends at once; waitUntilHandled is what makes sure the
  // second save was really processed before the arrow is used.
  for (int attempt = 0; attempt < 2; ++attempt) {
    QTest::mouseClick(find<QAbstractButton>(page, "addPart.save"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return intake->state().status == AddPartStatus::error; }));
    ASSERT_TRUE(waitUntilHandled(intake));
  }
  QTest::mouseClick(find<QAbstractButton>(page, "addPart.back"), Qt::LeftButton);
  ASSERT_TRUE(waitFor([] { return question() != nullptr; }));
  answer("unsavedDialog.cancel");
  EXPECT_EQ(top(), page);
  EXPECT_EQ(supplier->text(), "Teilehandel Nord");
}

// Follows the third answer of the question: the form is filled completely, since an incomplete
// branch could not be stored, and no save button on the page is pressed. The question alone has to
// start the save and let the page go after it.
TEST_F(KeepTyped, SavingFromTheQuestionStoresAndThenLeaves) {
  openBranchEditor(base, resources, std::nullopt, {});
  QWidget* page = top();
  const std::pair<const char*, const char*> typed[] = {
      {"addBranch.number", "3"},          {"addBranch.name", "Nord"},
      {"addBranch.street", "Weg 1"},      {"addBranch.plz", "20095"},
      {"addBranch.city", "Hamburg"},      {"addBranch.email", "nord@example.de"},
      {"addBranch.phone", "040 1"}};
  for (const auto& [name, text] : typed) {
    auto* f = find<QLineEdit>(page, QString::fromLatin1(name));
    ASSERT_NE(f, nullptr);
    f->setFocus();
    QTest::keyClicks(f, text);
  }
  QTest::mouseClick(find<QAbstractButton>(page, "addBranch.back"), Qt::LeftButton);
  ASSERT_TRUE(waitFor([] { return question() != nullptr; }));
  answer("unsavedDialog.save");
  EXPECT_TRUE(gone(page));
  // Asks the backend directly rather than the page. No further wait is needed, since the page
  // leaves once the save is stored, and a total of 1 also shows that the branch was not written
  // twice.
  const auto stored = server->listDocuments(shopDb, ids::branches, {});
  ASSERT_EQ(stored.total, 1);
  EXPECT_EQ(stored.documents.at(0).at("name"), "Nord");
}

// The window's own close goes through the same question as the arrow. The editor is opened once
// and the window closed twice: the first try is cancelled, the second discards.
TEST_F(KeepTyped, ClosingTheWindowAsksAndAbbrechenKeepsItOpen) {
  openLoanerEditor(base, resources, std::nullopt, {});
  QWidget* page = top();
  auto* field = find<QLineEdit>(page, "addLoaner.name");
  field->setFocus();
  QTest::keyClicks(field, "Ersatzhandy");
  // QWidget::close() returns false when the close event was refused. The call does not wait for
  // the user's answer, so the question is looked for afterwards.
  EXPECT_FALSE(host->close());  // held back while the question is open
  ASSERT_TRUE(waitFor([] { return question() != nullptr; }));
  answer("unsavedDialog.cancel");
  EXPECT_TRUE(host->isVisible());
  EXPECT_EQ(field->text(), "Ersatzhandy");

  host->close();
  ASSERT_TRUE(waitFor([] { return question() != nullptr; }));
  answer("unsavedDialog.discard");
  // Nothing calls close() a second time after the answer: discarding has to carry out the close
  // that was held back. The window is hidden by it, while the host object itself lives on until
  // TearDown.
  EXPECT_TRUE(waitFor([&] { return !host->isVisible(); }));
}

}  // namespace
}  // namespace korvanto::test
