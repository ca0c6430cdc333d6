// Opening the job editor from the home page's containers: the editor's container is
// built from the loaded shop and user, shares or makes its repositories, and is closed
// with its page; the job list opens it for new, quick and scanned jobs.
#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QTest>
#include <QWindow>

#include "add_job_bloc_fixture.h"
#include "app/pages/home_pages.h"
#include "app/pages/resource_pages.h"
#include "app/pages/route_to_delivery_note.h"
#include "features/parts/screens/part_details_screen.h"
#include "packages/part_repository/appwrite_part_repository.h"
#include "app/pages/route_to_job.h"
#include "features/catalogue/screens/add_device_screen.h"
#include "app/repositories.h"
#include "components/message_bar.h"
#include "components/page_host.h"
#include "features/authentication/blocs/my_user/my_user_bloc.h"
#include "features/authentication/blocs/store/store_bloc.h"
#include "features/jobs/screens/job_editor/add_job_screen.h"
#include "features/home/screens/home_content.h"
#include "features/jobs/screens/jobs_screen.h"
#include "features/resources/maintenances/screens/add_maintenance_screen.h"
#include "packages/maintenance_repository/maintenance_repo.h"
#include "packages/statistics_repository/appwrite_statistics_repository.h"
#include "packages/store_repository/appwrite_store_repository.h"
#include "packages/user_repository/appwrite_user_repository.h"
#include "platform/documents/smtp_test_server.h"
#include "ui_fixture.h"

namespace korvanto::test {
namespace {

// Runs the opening of the job editor against the test server and a real page host. SetUp composes
// the home context, a test loads shop and user into the blocs, then opens an editor through
// open(), a context callback or the job list, and checks the bloc's state, the stored records and
// the page on top of the host. The host starts with one plain page, so a count of 1 means that no
// editor is open. An editor opens only after loadShopAndUser has filled both blocs; without the
// shop, open() gives null.
class RouteToJob : public AddJobEditor {
 protected:
  std::shared_ptr<StoreBloc> shop;
  std::shared_ptr<MyUserBloc> myUser;
  std::unique_ptr<StackedPageHost> host;
  // Bottom page of the host and the widget open() routes from; the error bar appears on it when no
  // editor can be opened.
  QWidget* from = nullptr;
  HomeContentContext context;
  // Raised by the callback that open() hands over, and by the test that passes its own callback to
  // startMaintenanceJob. Googletest builds a fresh fixture for each test, so it starts at 0 every
  // time.
  int closedCount = 0;

  void SetUp() override {
    AddJobEditor::SetUp();
    shop = std::make_shared<StoreBloc>(std::make_shared<AppwriteStatisticsRepository>(user),
                                       std::make_shared<AppwriteStoreRepository>(user));
    myUser = std::make_shared<MyUserBloc>(std::make_shared<AppwriteUserRepository>(user));
    context.deps.repositories = makeRepositories(user, [](const std::string&) {});
    context.deps.client = client;  // counts the subscriptions of the editor's own repositories
    context.store = shop;
    composeHomePages(context.deps);
    context.myUser = myUser;
    host = std::make_unique<StackedPageHost>();
    from = new QWidget;
    host->addWidget(from);
    host->resize(1100, 760);
    // The host has to be on screen: tests wait for buttons to be visible and send mouse clicks
    // through the native window handle, which a hidden window would not offer.
    host->show();
  }
  // Closes leftover pages from the top down and stops at the bottom page: with three pages, index
  // 2 goes first, then index 1. Pages go before the blocs they were opened with, and the base
  // fixture is taken down last.
  void TearDown() override {
    while (host && host->count() > 1) host->closePage(host->widget(host->count() - 1));
    host.reset();
    shop->close();
    myUser->close();
    // Widgets released with deleteLater are normally destroyed by a later pass of the event loop.
    // Delivering those events here destroys them while the base fixture is still up.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AddJobEditor::TearDown();
  }

  // Precondition for opening an editor. The assertion inside returns from this function only, so a
  // caller needs ASSERT_NO_FATAL_FAILURE to stop its own test when loading fails.
  void loadShopAndUser() {
    // The whole shop record, as the shop's settings write it.
    Json doc = store.toEntity().toJson();
    // These keys are kept out of the written data; the document is addressed by storeId in the
    // call below instead.
    for (const char* meta : {"$id", "id", "teamID", "storeSpecificDatabase"}) doc.erase(meta);
    server->updateDocument(ids::globalDatabase, ids::stores, storeId, doc, std::nullopt);
    shop->add(GetStoreExternalUser{storeId});
    myUser->add(GetMyUser{});
    // The two blocs load independently, so the wait covers both. A user with an empty id does not
    // count as loaded. On failure the message shows which half is missing.
    ASSERT_TRUE(waitFor([&] {
      return shop->state().store && myUser->state().user && !myUser->state().user->id.empty();
    })) << shop->state().message.value_or("")
        << " store " << shop->state().store.has_value() << " user "
        << (myUser->state().user ? myUser->state().user->id : "-");
  }
  // Returns null when no editor was opened. The close callback captures the fixture, so the page
  // must be closed before the fixture ends, which TearDown sees to for pages a test leaves open.
  AddJobScreen* open(const JobEditorRequest& request) {
    return routeToJob(from, context, request, std::nullopt, std::nullopt,
                      [this] { ++closedCount; });
  }
  // The editor page on top of the host, if one is open.
  AddJobScreen* editorOnTop() { return dynamic_cast<AddJobScreen*>(host->currentWidget()); }
  // Compares nothing but the status, so it succeeds at once if the bloc already has that status.
  // After adding an event, wait for a status that differs from the current one.
  static bool idleWith(const std::shared_ptr<AddJobBloc>& b, AddJobStatus status) {
    return waitFor([&] { return b->state().status == status; });
  }
};

// The program's own repositories: a job saved in the editor tells the customer by mail.
class RouteToJobMail : public RouteToJob {
 protected:
  // Declared before smtp, so the variable is set before the server starts and is restored only
  // after the server is gone.
  ScopedEnv ca_{"KORVANTO_MAIL_CA_FILE", SmtpTestServer::caFile()};
  SmtpTestServer smtp{SmtpTestServer::Mode::ImplicitTls};
};

// The mail settings are stored as a string of JSON inside the shop document, with the port taken
// from the running test server. They have to be loaded before the editor opens, because its
// container is built from the shop as loaded at that moment.
TEST_F(RouteToJobMail, TheEditorsSaveMailsTheCustomerTheNewStatus) {
  ASSERT_NO_FATAL_FAILURE(loadShopAndUser());
  // The shop's mail server, as its settings store it.
  server->updateDocument(
      ids::globalDatabase, ids::stores, storeId,
      Json{{"customSMTP",
            CustomSMTP{"werkstatt@handy-klinik.de", "geheim", "localhost", smtp.port(), true}
                .toJson()
                .dump()}},
      std::nullopt);
  shop->add(GetStoreExternalUser{storeId});
  // The shop is already present from loadShopAndUser, so waiting for it alone would pass before
  // the reload. The mail settings are what shows that the new record has arrived.
  ASSERT_TRUE(waitFor([&] { return shop->state().store && shop->state().store->customSMTP; }));
  Error fault;
  fault.name = "Display gebrochen";
  // Assigned back so that the job below refers to the fault as the repository returned it, not to
  // the local draft.
  fault = repos.error->createError(fault);
  const Job stored = storedJob(accepted, [&](Job& j) { j.error = {fault}; });
  AddJobScreen* page = open({.jobId = stored.id});
  ASSERT_NE(page, nullptr);
  auto bloc = page->context().bloc;
  // The change must follow the load; made earlier, it could be overwritten when the stored job
  // arrives.
  ASSERT_TRUE(waitFor(
      [&] { return bloc->state().job && bloc->state().status != AddJobStatus::loading; }));
  bloc->add(ChangeData{.statusElement = ready});
  // The click waits until the state holds the new status, otherwise the save could still go out
  // with the old one.
  ASSERT_TRUE(waitFor([&] { return bloc->state().statusElement == ready; }));
  auto* save = page->findChild<QAbstractButton*>("job.save");
  ASSERT_NE(save, nullptr);
  save->click();
  // Read back from the server rather than from the bloc, so this proves the save and not just the
  // edit.
  ASSERT_TRUE(waitFor([&] { return storedJobById(stored.id).statusId == ready.id; }))
      << bloc->state().message.value_or("");
  const auto messages = smtp.messages(1);
  // Has to stop the test on a mismatch, since messages[0] is read next.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]["rcpt_tos"], Json::array({"kunde@example.de"}));
}

TEST_F(RouteToJob, WithRecordAndIdTheJobIsStillReadByIdAndWithNeitherItIsNew) {
  ASSERT_NO_FATAL_FAILURE(loadShopAndUser());
  const Job stored = storedJob(accepted);
  Job record = stored;
  record.imei = "000000000000000";  // an older copy of the list
  AddJobScreen* page = open({.job = record, .jobId = stored.id});
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(editorOnTop(), page);
  auto bloc = page->context().bloc;
  EXPECT_EQ(page->context().store.id, storeId);
  EXPECT_EQ(page->context().user.id, me.id);
  // The passed record already carries a job, so its presence proves nothing. Only the stored imei,
  // which differs from the zeros in the record, shows that the job was read by its id.
  ASSERT_TRUE(waitFor([&] {
    const auto s = bloc->state();
    return s.job && s.job->imei == stored.imei && s.status != AddJobStatus::loading;
  }));
  EXPECT_EQ(bloc->state().jobId, stored.id);
  EXPECT_EQ(bloc->state().customer->id, customer.id);
  host->closePage(page);
  EXPECT_EQ(closedCount, 1);

  // Neither record nor id is set in this request, which is the new-job case.
  page = open({});
  ASSERT_NE(page, nullptr);
  bloc = page->context().bloc;
  ASSERT_TRUE(idleWith(bloc, AddJobStatus::loaded));
  const AddJobState s = bloc->state();
  EXPECT_FALSE(s.job);
  EXPECT_FALSE(s.jobId);
  EXPECT_FALSE(s.quickMode);
  ASSERT_TRUE(s.statusElement);
  EXPECT_EQ(s.statusElement->id, accepted.id);  // the shop's first status: a new job
}

// "Wartung durchführen" opens a new job linked to the contract; the job editor's
// "Wartung konfigurieren" opens a new contract prefilled from the job.
TEST_F(RouteToJob, ContractsLeadToJobsAndJobsToContracts) {
  ASSERT_NO_FATAL_FAILURE(loadShopAndUser());
  Maintenance m;
  m.customerID = customer.id;
  m.deviceID = phone.id;
  m.imei = "SN-4711";
  m.start = m.lastMaintenance = DateTime::local(2025, 1, 1);
  // Lies 31 + 28 + 31 = 90 days after the start on 1 January 2025, which agrees with repeatTime
  // below.
  m.nextMaintenance = DateTime::local(2025, 4, 1);
  m.repeatTime = 90;
  m = context.deps.repositories.maintenances->createMaintenance(m);

  const ResourcesContext resources = resourcesContext(context);
  ASSERT_TRUE(resources.startMaintenanceJob);
  // This path does not go through open(), so it brings its own counting callback, and the page is
  // picked up from the top of the host.
  resources.startMaintenanceJob(from, m, {}, [this] { ++closedCount; });
  AddJobScreen* page = editorOnTop();
  ASSERT_NE(page, nullptr);
  auto bloc = page->context().bloc;
  ASSERT_TRUE(waitFor([&] {
    const auto s = bloc->state();
    return s.maintenance && s.maintenance->id == m.id && s.status != AddJobStatus::loading;
  }));
  host->closePage(page);
  EXPECT_EQ(closedCount, 1);

  page = open({});
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->context().routeToMaintenance);
  // The contract page opens on top of the job editor. Closing it below leaves the editor open, and
  // TearDown closes that one.
  page->context().routeToMaintenance(page, customer, phone, "SN-1", {});
  auto* contract = dynamic_cast<AddMaintenanceScreen*>(host->currentWidget());
  ASSERT_NE(contract, nullptr);
  // The customer's text may arrive after the page is shown, so it is polled; the imei is then
  // compared directly.
  EXPECT_EVENTUALLY_EQ(find<QLineEdit>(contract, "maintenance.customer")->text(),
                       QString::fromStdString(customer.toString()));
  EXPECT_EQ(find<QLineEdit>(contract, "maintenance.imei")->text(), "SN-1");
  host->closePage(contract);
}

TEST_F(RouteToJob, ClosingThePageClosesTheEditorAndWithdrawsItsPadRequest) {
  ASSERT_NO_FATAL_FAILURE(loadShopAndUser());
  AddJobScreen* page = open({});
  ASSERT_NE(page, nullptr);
  // Holding the shared pointer keeps the bloc alive after its page is closed, so isClosed can
  // still be asked.
  auto bloc = page->context().bloc;
  ASSERT_TRUE(idleWith(bloc, AddJobStatus::loaded));
  bloc->add(ChangeData{.createdCustomer = customer});
  bloc->add(ChangeData{.createdDevice = phone});
  bloc->add(form());
  ASSERT_TRUE(idleWith(bloc, AddJobStatus::awaitingSignature));
  ASSERT_EQ(requestsOnThePad().size(), 1u);
  // One subscription is open while the editor waits for the signature. After closing, the count
  // must be back at 0, or the editor would leave a listener behind.
  EXPECT_EQ(client->open.load(), 1);

  host->closePage(page);
  EXPECT_EQ(closedCount, 1);
  EXPECT_TRUE(bloc->isClosed());
  // Withdrawing the request reaches the server with some delay, so it is polled, whereas the bloc
  // must be closed as soon as closePage returns.
  EXPECT_TRUE(eventually([&] { return requestsOnThePad().empty(); }));
  EXPECT_EQ(client->open.load(), 0);
  EXPECT_EQ(jobCount(), 0);  // nothing was created
}

// Labels print through a dialog that belongs to the editor: it blocks the editor's window
// (a click on the other print button reaches nothing) and leaving the editor takes it along.
TEST_F(RouteToJob, ThePrintDialogBlocksTheEditorAndGoesWithIt) {
  ASSERT_NO_FATAL_FAILURE(loadShopAndUser());
  const Job stored = storedJob(accepted);
  AddJobScreen* page = open({.job = stored, .jobId = stored.id});
  ASSERT_NE(page, nullptr);
  auto bloc = page->context().bloc;
  ASSERT_TRUE(waitFor([&] { return bloc->state().job && bloc->state().customer; }));
  ASSERT_TRUE(idleWith(bloc, AddJobStatus::loaded));
  // Searches the top-level widgets because a dialog is a window of its own even when it has a
  // parent. Hidden dialogs are left out.
  const auto printDialogs = [] {
    QList<QPrintDialog*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QPrintDialog*>(w); d && d->isVisible()) shown << d;
    return shown;
  };
  // Pressed as the user does, through the window: a blocked window drops the click.
  const auto press = [&](const char* name) {
    auto* button = page->findChild<QAbstractButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(button->isVisible()) << name;
    QWindow* window = button->window()->windowHandle();
    // The click is sent to the window at the button's centre, translated into window coordinates.
    // Calling click() on the button would bypass the modal block and make the check below
    // meaningless.
    QTest::mouseClick(window, Qt::LeftButton, {},
                      button->mapTo(button->window(), button->rect().center()));
  };

  ASSERT_NO_FATAL_FAILURE(press("job.label"));
  ASSERT_TRUE(waitFor([&] { return printDialogs().size() == 1; }));
  // Becomes null when the dialog is destroyed, which is what the end of the test waits for; a
  // plain pointer would dangle there.
  QPointer<QPrintDialog> dialog = printDialogs().front();
  EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
  EXPECT_EQ(dialog->parentWidget(), page);

  int slipClicks = 0;
  // Counts the signal itself, so 0 means that the press never reached the button, not merely that
  // no second dialog came up.
  QObject::connect(page->findChild<QAbstractButton*>(QStringLiteral("job.labelSlip")),
                   &QAbstractButton::clicked, page, [&] { ++slipClicks; });
  ASSERT_NO_FATAL_FAILURE(press("job.labelSlip"));
  EXPECT_EQ(slipClicks, 0);
  EXPECT_EQ(printDialogs(), QList<QPrintDialog*>{dialog.data()});

  host->closePage(page);
  EXPECT_TRUE(waitFor([&] { return dialog.isNull(); }));
  EXPECT_TRUE(printDialogs().isEmpty());
}

TEST_F(RouteToJob, TheEditorsUsedPiecesOpenTheirDeliveryNote) {
  loadShopAndUser();
  AppwritePartRepository parts(user);
  Part p;
  p.partNumber = "LS-TEIL";
  p.name = "Teil";
  // One part with a quantity of 2 yields two units on one delivery note. The route is given the
  // second unit, and the note must still show both, hence a documentCount of 2.
  const auto units = parts.createDelivery({p}, {2}, "Nord", "LS-44", std::nullopt, std::nullopt,
                                          std::nullopt);
  auto* editor = open({});
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->context().routeToDeliveryNote);
  editor->context().routeToDeliveryNote(editor, units[1].id, {});
  auto* note = dynamic_cast<PartDetailsScreen*>(host->currentWidget());
  ASSERT_NE(note, nullptr);
  EXPECT_EVENTUALLY_EQ(note->bloc()->state().documentCount, 2);
  EXPECT_EQ(note->bloc()->state().deliveryNoteNumber, "LS-44");
}

TEST_F(RouteToJob, WithoutLoadedShopOrUserNothingOpens) {
  // Only the user is loaded, so the missing shop alone has to keep the editor from opening.
  myUser->add(GetMyUser{});
  ASSERT_TRUE(waitFor([&] { return myUser->state().user.has_value(); }));
  EXPECT_EQ(open({}), nullptr);  // the shop is not loaded
  EXPECT_EQ(host->count(), 1);
  EXPECT_EQ(closedCount, 0);
  ASSERT_TRUE(waitFor([&] { return MessageBar::shownIn(from) != nullptr; }));
  EXPECT_EQ(MessageBar::shownIn(from)->kind(), MessageKind::error);
}

TEST_F(RouteToJob, TheJobListOpensNewQuickAndScannedJobs) {
  ASSERT_NO_FATAL_FAILURE(loadShopAndUser());
  const Job stored = storedJob(accepted);
  HomeContent content = homeContentFactory(context.deps, HomeStatus::jobs)(context, from);
  auto* list = dynamic_cast<JobsScreen*>(content.screen);
  ASSERT_NE(list, nullptr);
  list->resize(1100, 760);
  list->show();

  struct Case {
    const char* button;
    bool quickMode;
  };
  for (const Case& c : {Case{"jobs.add", false}, Case{"jobs.quickMode", true}}) {
    SCOPED_TRACE(c.button);
    auto* button = find<QAbstractButton>(list, c.button);
    ASSERT_NE(button, nullptr);
    button->click();
    // Read straight after the click without waiting: the buttons must open the editor
    // synchronously. The scanned job further down is waited for instead.
    AddJobScreen* page = editorOnTop();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->context().bloc->state().quickMode, c.quickMode);
    EXPECT_FALSE(page->context().bloc->state().jobId);
    host->closePage(page);
    EXPECT_TRUE(page->context().bloc->isClosed());
  }

  list->openTarget(stored.id);  // a scanned job code
  ASSERT_TRUE(waitFor([&] { return editorOnTop() != nullptr; }));
  // Copied before the page is closed, so that the bloc can be checked afterwards.
  auto bloc = editorOnTop()->context().bloc;
  EXPECT_EQ(bloc->state().jobId, stored.id);
  EXPECT_TRUE(waitFor([&] { return bloc->state().job && bloc->state().job->id == stored.id; }));
  host->closePage(editorOnTop());
  EXPECT_TRUE(bloc->isClosed());
  // The list was built here through the factory, so the test itself runs the closers that came
  // with it, after the last editor is gone.
  for (auto& close : content.closers) close();
}

}  // namespace
}  // namespace korvanto::test

namespace korvanto::test {
namespace {

TEST_F(RouteToJob, DevicesAndFaultsMadeOnTheFlyComeBackFromTheirEditors) {
  ASSERT_NO_FATAL_FAILURE(loadShopAndUser());
  AddJobScreen* page = open({});
  ASSERT_NE(page, nullptr);
  const JobEditorContext& editor = page->context();
  ASSERT_TRUE(editor.routeToError);
  ASSERT_TRUE(editor.routeToDevice);

  // The outer optional tells whether the callback ran at all, the inner one whether it brought a
  // record. A callback with nothing would set the outer and leave the inner empty.
  std::optional<std::optional<Error>> fault;
  editor.routeToError(page, [&](std::optional<Error> e) { fault = e; });
  QWidget* top = host->currentWidget();
  // Stops the test if another page is on top; the cast to the editor frame below is unchecked and
  // relies on this.
  ASSERT_EQ(top->objectName(), "addErrorScreen");
  auto* saveFault = find<QAbstractButton>(top, "addError.save");
  ASSERT_TRUE(waitFor([&] { return saveFault->isVisible() && saveFault->width() > 0; }));
  find<QLineEdit>(top, "addError.index")->setText("77");
  find<QLineEdit>(top, "addError.name")->setText("Lautsprecher");
  // The job editor's fields watch the clicks of the window; the page's own save is
  // what the button does.
  static_cast<CatalogueEditorFrame*>(top)->save();
  ASSERT_TRUE(waitFor([&] { return fault.has_value(); }));  // the page closed after saving
  ASSERT_TRUE(*fault);
  EXPECT_EQ((*fault)->name, "Lautsprecher");
  EXPECT_FALSE((*fault)->id.empty());
  // Once the fault editor has closed, the job editor must be the current page again, and the
  // device route below starts from it.
  EXPECT_EQ(host->currentWidget(), page);

  std::optional<std::optional<Device>> device;
  editor.routeToDevice(page, [&](std::optional<Device> d) { device = d; });
  top = host->currentWidget();
  ASSERT_EQ(top->objectName(), "addDeviceScreen");
  find<QLineEdit>(top, "addDevice.group")->setText("Smartphone");
  find<QLineEdit>(top, "addDevice.manufacturer")->setText("Fairfon");
  find<QLineEdit>(top, "addDevice.modell")->setText("FP 9");
  auto deviceBloc = static_cast<AddDeviceScreen*>(top)->bloc();
  auto* saveDevice = find<QAbstractButton>(top, "addDevice.save");
  // Besides a laid-out save button, this waits for the bloc's extra data to be loaded before the
  // page is saved.
  ASSERT_TRUE(waitFor([&] {
    return deviceBloc->state().extra.loaded && saveDevice->isVisible() && saveDevice->width() > 0;
  }));
  static_cast<CatalogueEditorFrame*>(top)->save();
  ASSERT_TRUE(waitFor([&] { return device.has_value(); }));
  ASSERT_TRUE(device && *device);
  EXPECT_EQ((*device)->modell, "FP 9");
  EXPECT_EQ(host->currentWidget(), page);
}

}  // namespace
}  // namespace korvanto::test
