// Every editor that saves only what it changed, on a shop in the embedded backend: another
// place changes one field of the record while the editor is open; the editor saves a
// change of another field. From then on the editor shows the other place's value, and
// its next save keeps it — also when that field has the cursor without being typed in.
#include <QAbstractButton>
#include <QComboBox>
#include <QApplication>
#include <QTest>
#include <functional>

#include "components/custom_dialog.h"
#include "components/message_bar.h"
#include "components/page_host.h"
#include "components/text_field.h"
#include "features/catalogue/blocs/add_condition_bloc.h"
#include "features/catalogue/blocs/device_bloc.h"
#include "features/catalogue/blocs/error_bloc.h"
#include "features/catalogue/blocs/process_bloc.h"
#include "features/catalogue/blocs/status_bloc.h"
#include "features/catalogue/screens/add_condition_screen.h"
#include "features/catalogue/screens/add_device_screen.h"
#include "features/catalogue/screens/add_error_screen.h"
#include "features/catalogue/screens/add_process_screen.h"
#include "features/catalogue/screens/add_status_screen.h"
#include "features/customers/screens/add_customer_screen.h"
#include "features/resources/branches/screens/add_branch_screen.h"
#include "features/resources/common/resource_list_pages.h"
#include "features/resources/loaners/screens/add_loaner_screen.h"
#include "features/resources/maintenances/screens/add_maintenance_screen.h"
#include "features/resources/storage_places/screens/add_storage_place_screen.h"
#include "functions/server_functions.h"
#include "packages/branch_repository/appwrite_branch_repository.h"
#include "packages/customer_repository/appwrite_customer_repository.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/error_repository/appwrite_error_repository.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "packages/loaner_repository/appwrite_loaner_repository.h"
#include "packages/maintenance_repository/appwrite_maintenance_repository.h"
#include "packages/process_repository/appwrite_process_repository.h"
#include "packages/status_repository/appwrite_status_repository.h"
#include "packages/storage_place_repository/appwrite_storage_place_repository.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

// Adds to the base fixture what the editors need: the shop's own record, a bucket for letter
// papers, and repositories that all work through the signed-in user's client. Tests write as the
// other place directly on the server, while the editors go through these repositories.
class SavedElsewhere : public UiTest {
 protected:
  std::unique_ptr<StackedPageHost> host;
  ResourcesContext context;

  void SetUp() override {
    UiTest::SetUp();
    registerServerFunctions();  // some saves run server steps
    server->createDatabase(ids::globalDatabase, "global", "");
    server->createCollection(ids::globalDatabase, ids::stores, "stores");
    // The shop record and the bucket are opened to the team, so the user's client reaches them by
    // membership and not by special rights.
    const std::string team = "team:" + teamId;
    server->createDocument(ids::globalDatabase, ids::stores, "store1",
                           Json{{"storeName", "Werkstatt"}, {"customerNumber", 23000}},
                           std::vector<std::string>{"read(\"" + team + "\")",
                                                    "update(\"" + team + "\")"});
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
    context.admin = true;
  }
  // The editors are destroyed before the base class takes its own parts down, since they hold
  // repositories built on its user client.
  void TearDown() override {
    host.reset();
    UiTest::TearDown();
  }
  // Gives each editor an empty window of its own. The old host and whatever it scheduled for
  // deletion are gone before the new one is built, so a search by objectName cannot land on the
  // previous editor's widgets.
  void newHost() {
    host.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    host = std::make_unique<StackedPageHost>();
    host->resize(1100, 900);
    // An empty bottom page, so that top() has a widget to give to the functions that open an
    // editor from the page they are called on.
    host->addWidget(new QWidget);
    host->show();
    // Keyboard focus needs an active window, and the tests type into fields and move the cursor
    // between them.
    QApplication::setActiveWindow(host.get());
    // The context holds a plain pointer to the host, so it must be renewed with each new one.
    context.pages = host.get();
  }
  QWidget* top() { return host->currentWidget(); }
  // Reads the record from the server itself, so a check sees what was really saved and not what an
  // editor believes.
  Json stored(const char* collection, const std::string& id) {
    return server->getDocument(shopDb, collection, id, {});
  }
  // Stores a record of this shop and returns the id the server chose for it. The data is copied
  // first because storeID is added to it.
  std::string create(const char* collection, const Json& data) {
    Json d = data;
    d["storeID"] = "store1";
    return server->createDocument(shopDb, collection, "unique()", d, std::nullopt)
        .at("$id")
        .get<std::string>();
  }

  // A catalogue page over its stored record (index 1, name "Alt").
  template <class Screen, class Bloc, class Repo>
  QWidget* catalogue(const typename Bloc::Record& record, std::shared_ptr<Repo> repo) {
    // The page gets a bloc that already holds the record, together with the host, and is then put
    // on top of that host.
    auto* page = new Screen(std::make_shared<Bloc>(record, repo), *host);
    host->openPage(page);
    return page;
  }
};

// One editor: how it opens over a stored record, which field another place changes (A)
// and which one the editor types in (B).
struct Row {
  const char* editor;
  const char* collection;
  // Called when the row's turn comes and not while the table is built, so a seed sees what earlier
  // rows have changed.
  std::function<std::string()> seed;             // stores the record, gives its id
  std::function<QWidget*(const std::string&)> open;  // the editor over it, on top
  QString fieldA, fieldB, save;                  // objectNames
  const char* keyA;
  Json elsewhereA;  // what the other place stores in A
  QString shownA;   // and how the editor shows it
  const char* keyB;
  // Two rounds of typed text and the JSON value expected for it. They differ where a field is a
  // number: the text "120" has to be stored as the number 120.
  std::pair<QString, Json> typedB[2];  // typed into B, as stored
};

// Take the statuses row: the record starts with index 1 and name "Alt", and the other place stores
// index 42. Saving "Neu" must leave 42 stored and bring it into the editor, which still showed 1.
// Saving "Neuer" from that refreshed editor must leave 42 in place once more.
TEST_F(SavedElsewhere, AfterASaveTheEditorShowsTheOtherPlacesChangeAndKeepsIt) {
  auto& r = context.repositories;
  auto branchDocument = [](long long number, const std::string& name) {
    return Json{{"number", number},          {"name", name},
                {"street", "Hauptstraße 1"}, {"plz", "10115"},
                {"city", "Berlin"},          {"email", "filiale@example.de"},
                {"telephoneNumber", "030 123"}, {"connectedWorkers", Json::array()}};
  };
  const std::string branchId = create(ids::branches, branchDocument(1, "Zentrale"));
  // Looks through the full list for the id and gives an empty Branch when it is not there.
  auto branchById = [&](const std::string& id) {
    for (const Branch& b : r.branches->listAllBranches())
      if (b.id == id) return b;
    return Branch{};
  };
  // Read back through the repository because the storage place editor below takes Branch objects,
  // not ids.
  const Branch branch = branchById(branchId);
  const std::string deviceId = create(
      ids::devices, {{"group", "Handy"}, {"manufacturer", "Fono"}, {"modell", "X1"},
                     {"tags", Json::array()}});
  const std::string customerId =
      create(ids::customers, {{"number", "1001"}, {"firstName", "Erika"}, {"lastName", "Muster"},
                              {"street", "Weg 2"}, {"plz", "20095"}, {"city", "Hamburg"}, {"summary", "Erika Muster"}});
  auto conditions = std::make_shared<AppwriteConditionRepository>(user);
  auto statuses = std::make_shared<AppwriteStatusRepository>(user);
  auto faults = std::make_shared<AppwriteErrorRepository>(user);
  auto processes = std::make_shared<AppwriteProcessRepository>(user);
  const std::pair<QString, Json> names[2] = {{"Neu", "Neu"}, {"Neuer", "Neuer"}};

  // The closures capture local variables by reference, so they are valid only within this test.
  // The order of the rows matters too: some seeds use records that earlier rows have stored or
  // changed.
  const std::vector<Row> rows{
      {"customers", ids::customers, [&] { return customerId; },
       [&](const std::string& id) -> QWidget* {
         return routeToCustomer(top(), {.customers = r.customers, .jobs = r.jobs},
                                r.customers->getCustomerById(id));
       },
       "addCustomer.mobileField", "addCustomer.cityField", "addCustomer.save", "mobile",
       "0160 1111111", "0160 1111111", "city", {{"Neustadt", "Neustadt"}, {"Altstadt", "Altstadt"}}},
      {"statuses", ids::statuses, [&] { return create(ids::statuses, {{"index", 1}, {"name", "Alt"}}); },
       [&](const std::string& id) {
         return catalogue<AddStatusScreen, AddStatusBloc>(statuses->getStatusById(id), statuses);
       },
       "addStatus.indexField", "addStatus.nameField", "addStatus.save", "index", 42, "42", "name",
       {names[0], names[1]}},
      {"devices", ids::devices, [&] { return deviceId; },
       [&](const std::string& id) -> QWidget* {
         // Built by hand and not with catalogue(), because this bloc takes the fault repository as
         // a third argument and has to be told to load the faults.
         auto bloc = std::make_shared<AddDeviceBloc>(r.devices->getDeviceById(id), r.devices, faults);
         bloc->add(LoadErrors{});
         auto* page = new AddDeviceScreen(bloc, *host);
         host->openPage(page);
         return page;
       },
       "addDevice.manufacturerField", "addDevice.modellField", "addDevice.save", "manufacturer",
       "Fonotec", "Fonotec", "modell", {{"X2", "X2"}, {"X3", "X3"}}},
      {"faults", ids::faults,
       [&] { return create(ids::faults, {{"index", 1}, {"name", "Alt"}, {"timesUsed", 0}}); },
       [&](const std::string& id) {
         return catalogue<AddErrorScreen, AddErrorBloc>(faults->getErrorById(id), faults);
       },
       "addError.indexField", "addError.nameField", "addError.save", "index", 42, "42", "name",
       {names[0], names[1]}},
      {"conditions", ids::conditions,
       [&] { return create(ids::conditions, {{"index", 1}, {"name", "Alt"}}); },
       [&](const std::string& id) {
         return catalogue<AddConditionScreen, AddConditionBloc>(conditions->getConditionById(id),
                                                                conditions);
       },
       "addCondition.indexField", "addCondition.nameField", "addCondition.save", "index", 42, "42",
       "name", {names[0], names[1]}},
      {"handling types", ids::processes,
       [&] { return create(ids::processes, {{"index", 1}, {"name", "Alt"}, {"main", false}}); },
       [&](const std::string& id) {
         return catalogue<AddProcessScreen, AddProcessBloc>(processes->getProcessById(id),
                                                            processes);
       },
       "addProcess.indexField", "addProcess.nameField", "addProcess.save", "index", 42, "42",
       "name", {names[0], names[1]}},
      {"maintenance", ids::maintenances,
       [&] {
         // The maintenance carries ids as well as readable summaries of its customer and device,
         // so both are read first. The device has been renamed by the devices row by then, and the
         // summary is made from its present values.
         Maintenance m;
         const Customer c = r.customers->getCustomerById(customerId);
         const Device d = r.devices->getDeviceById(deviceId);
         m.customerID = c.id;
         m.customerSummary = c.toShortString();
         m.deviceID = d.id;
         m.deviceSummary = d.toString();
         m.imei = "350000000000001";
         // The dates fit the cycle: the last maintenance was 60 days ago, and with a repeat time
         // of 90 days the next is due in 30.
         m.nextMaintenance = DateTime::now().addDays(30);
         m.start = m.lastMaintenance = DateTime::now().addDays(-60);
         m.repeatTime = 90;
         return r.maintenances->createMaintenance(m).id;
       },
       [&](const std::string& id) -> QWidget* {
         return routeToMaintenance(top(), context,
                                   {.maintenance = r.maintenances->getMaintenanceById(id)}, {});
       },
       "maintenance.imeiField", "maintenance.cycleField", "maintenance.save", "imei",
       "350000000000002", "350000000000002", "repeatTime", {{"120", 120}, {"180", 180}}},
      {"storage places", ids::storagePlaces,
       [&] {
         // Belongs to the branch stored at the start, which is also the single branch handed to
         // the editor below.
         return create(ids::storagePlaces, {{"index", 1},
                                            {"name", "Alt"},
                                            {"branchID", branchId},
                                            {"allowedGroups", Json::array()}});
       },
       [&](const std::string& id) {
         openStoragePlaceEditor(top(), context, r.storagePlaces->getStoragePlaceById(id), {branch},
                                {});
         // The opening function's result is not used here; the new editor is simply the page now
         // on top.
         return top();
       },
       "storagePlace.indexField", "storagePlace.nameField", "storagePlace.save", "index", 42, "42",
       "name", {names[0], names[1]}},
      {"branches", ids::branches,
       [&] {
         // Number 2, because the branch stored at the start already has number 1.
         return create(ids::branches, branchDocument(2, "Alt"));
       },
       [&](const std::string& id) {
         openBranchEditor(top(), context, branchById(id), {});
         return top();
       },
       "addBranch.phoneField", "addBranch.nameField", "addBranch.save", "telephoneNumber",
       "030 999", "030 999", "name", {names[0], names[1]}},
      {"loaners", ids::loaners,
       [&] {
         create(ids::devices, {{"group", "Tablet"}, {"manufacturer", "Fono"}, {"modell", "T1"},
                               {"tags", Json::array()}});
         Loaner l;  // of a device of its own: the devices row renames the other
         l.name = "Alt";
         l.group = "Tablet";
         l.manufacturer = "Fono";
         l.modell = "T1";
         l.imei = "350";
         return r.loaners->createLoaner(l).id;
       },
       [&](const std::string& id) {
         openLoanerEditor(top(), context, r.loaners->getLoanerById(id), {});
         return top();
       },
       "addLoaner.imeiField", "addLoaner.nameField", "addLoaner.save", "imei", "351", "351",
       "name", {names[0], names[1]}},
      {"a loaner's device", ids::loaners,
       [&] {
         // Names the same Tablet, Fono, T1 device that the row before has stored, with another
         // IMEI than that row's loaner. Moving this row ahead of it would leave the loaner without
         // a matching device record.
         Loaner l;
         l.name = "Alt";
         l.group = "Tablet";
         l.manufacturer = "Fono";
         l.modell = "T1";
         l.imei = "352";
         return r.loaners->createLoaner(l).id;
       },
       [&](const std::string& id) {
         // The device field joins several values of the record. The other place changes only
         // modell, from T1 to T9, and the whole joined text has to follow.
         openLoanerEditor(top(), context, r.loaners->getLoanerById(id), {});
         return top();
       },
       "addLoaner.deviceField", "addLoaner.nameField", "addLoaner.save", "modell", "T9",
       "Tablet   Fono T9", "name", {names[0], names[1]}},
  };

  for (const Row& row : rows) {
    SCOPED_TRACE(row.editor);
    newHost();
    const std::string id = row.seed();
    QWidget* page = row.open(id);
    ASSERT_NE(page, nullptr);
    auto* a = find<CustomTextField>(page, row.fieldA);
    auto* b = find<CustomTextField>(page, row.fieldB);
    // Both fields are used through their pointers from here on, so a wrong objectName ends the
    // test at this point.
    ASSERT_TRUE(a && b);
    // Text typed before the record has reached the fields could be overwritten by it, so the test
    // waits for the old value of B to appear.
    ASSERT_TRUE(waitFor([&] { return !b->text().isEmpty(); }));  // filled from the record
    // Written once, after the editor was opened and before its first save, and with this one key
    // only. The editor is therefore working from an outdated A when it saves.
    server->updateDocument(shopDb, row.collection, id, Json{{row.keyA, row.elsewhereA}},
                           std::nullopt);
    // The first round saves from the outdated editor, the second from one that has already taken
    // over the other place's value. A fault in either step shows up in its own round.
    for (const auto& [typed, asStored] : row.typedB) {
      // Typed as a user types: some editors hear of keys only.
      b->editor()->setFocus(Qt::OtherFocusReason);
      // Selects the old content so that the typed text replaces it; otherwise "Neu" would be added
      // to "Alt".
      QTest::keyClick(b->editor(), Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(b->editor(), typed);
      ASSERT_EQ(b->text(), typed);
      // Clicked again until the page takes it: it may still be finishing the save before.
      auto* save = find<QAbstractButton>(page, row.save);
      // The outer wait repeats the click, and the inner one gives each click up to five seconds to
      // reach the stored record. A click that the page ignores while busy is therefore followed by
      // another.
      const bool saved = waitFor([&] {
        QTest::mouseClick(save, Qt::LeftButton);
        // The cursor in A, nothing typed there: the save's answer still shows in it.
        a->editor()->setFocus(Qt::OtherFocusReason);
        // Compares as JSON, so a number stored as text would not count as saved.
        return waitFor([&] { return stored(row.collection, id)[row.keyB] == asStored; }, 5000);
      });
      // Fetched only to explain a failure: the bar's title usually says why a save was refused. It
      // is null when no bar is shown.
      MessageBar* bar = MessageBar::shownIn(page);
      ASSERT_TRUE(saved) << typed.toStdString() << " " << stored(row.collection, id).dump() << " "
                         << (bar ? bar->title().toStdString() : "");
      // The record can be stored before its answer has reached the page, so the field is given
      // time to change.
      EXPECT_EVENTUALLY_EQ(a->text(), row.shownA);
      // Taking over the other place's value must not disturb what was typed in B.
      EXPECT_EQ(b->text(), typed);
    }
    // Checked after both saves. An editor that sent its full record would have written the old A
    // back at least once.
    EXPECT_EQ(stored(row.collection, id)[row.keyA], row.elsewhereA);
  }
}

// A save refused because a field was changed at both places asks which to keep; the
// question shows the values as the page does: a status type by its name, a device's
// prices by fault, only those that differ.
TEST_F(SavedElsewhere, TheQuestionShowsCatalogueValuesAsThePageDoes) {
  auto& r = context.repositories;
  auto faults = std::make_shared<AppwriteErrorRepository>(user);
  auto statuses = std::make_shared<AppwriteStatusRepository>(user);
  // One entry of errorPrices. The list holds each price as encoded JSON text and not as an object,
  // so the entries are encoded here in the same way.
  auto price = [](const std::string& fault, double euros) {
    return json::encodeText(ErrorPrice{.error = fault, .repairPrice = euros, .enabled = true}.toJson());
  };
  const std::string display =
      create(ids::faults, {{"index", 1}, {"name", "Display gebrochen"}, {"timesUsed", 0}});
  const std::string battery = create(ids::faults, {{"index", 2}, {"name", "Akku"}, {"timesUsed", 0}});
  // Starts with 89 for the display and 49 for the battery. The other place sets the display to 99
  // and this page sets it to 79, while the battery stays at 49 on both sides. The question may
  // therefore name the display only, although the whole list is one field.
  const std::string deviceId =
      create(ids::devices, {{"group", "Handy"}, {"manufacturer", "Fono"}, {"modell", "X1"},
                            {"tags", Json::array()},
                            {"errorPrices", Json::array({price(display, 89), price(battery, 49)})}});
  const std::string statusId =
      create(ids::statuses, {{"index", 1}, {"name", "Alt"}, {"type", 0}, {"color", "ff4caf50"}});

  // The three steps run in the order open, elsewhere, mine. The last strings are the field's label
  // and the two values as the question has to word them.
  struct Case {
    const char* editor;
    std::function<QWidget*()> open;     // the editor, on top
    std::function<void()> elsewhere;    // the other place's change
    std::function<void(QWidget*)> mine;  // this page's change of the same field
    QString save, label, mine_, theirs;
  };
  // Kept outside the cases because the opening step creates it and the later step sends its change
  // to it.
  std::shared_ptr<AddDeviceBloc> deviceBloc;
  const std::vector<Case> cases{
      {"device prices",
       [&]() -> QWidget* {
         deviceBloc = std::make_shared<AddDeviceBloc>(r.devices->getDeviceById(deviceId), r.devices,
                                                      faults);
         deviceBloc->add(LoadErrors{});
         auto* page = new AddDeviceScreen(deviceBloc, *host);
         host->openPage(page);
         // The price change below refers to a fault by its id, so the faults have to be loaded
         // before it is sent.
         EXPECT_TRUE(waitFor([&] { return deviceBloc->state().extra.loaded; }));
         return page;
       },
       [&] {
         // The list is replaced as a whole, so the unchanged battery price has to be written along
         // with the new display price.
         server->updateDocument(shopDb, ids::devices, deviceId,
                                Json{{"errorPrices", Json::array({price(display, 99), price(battery, 49)})}},
                                std::nullopt);
       },
       [&](QWidget*) {
         // Sent straight to the bloc, which leaves the price table's own input out of this test.
         deviceBloc->add(ChangeErrorPrice{display, {.error = display, .repairPrice = 79, .enabled = true}});
         // Events are handled later than they are added. Saving before the state holds 79 would
         // send no change of the prices, and no question would come up.
         EXPECT_TRUE(waitFor([&] {
           // The entry may be missing, so the pointer is tested before its price is read.
           const auto* entry = deviceBloc->state().extra.find(display);
           return entry && entry->price.repairPrice == 79;
         }));
       },
       "addDevice.save", "Reparaturpreise", "Display gebrochen: 79,00 €", "Display gebrochen: 99,00 €"},
      {"status type",
       [&]() -> QWidget* {
         return catalogue<AddStatusScreen, AddStatusBloc>(statuses->getStatusById(statusId), statuses);
       },
       [&] { server->updateDocument(shopDb, ids::statuses, statusId, Json{{"type", 2}}, std::nullopt); },
       [&](QWidget* page) {  // the next type, chosen by the keyboard
         auto* type = find<QComboBox>(page, "addStatus.type");
         type->setFocus(Qt::OtherFocusReason);
         // The stored type is 0, so one step down chooses index 1, while the other place has
         // stored 2: both differ from the start and from each other.
         QTest::keyClick(type, Qt::Key_Down);
         EXPECT_EQ(type->currentIndex(), 1);
         // Saved once the choice has reached the page's container.
         auto bloc = static_cast<AddStatusScreen*>(page)->bloc();
         EXPECT_TRUE(waitFor([&] { return bloc->state().extra.type == static_cast<StatusType>(1); }));
       },
       "addStatus.save", "Typ", QString::fromStdString(statusTypeLabel(static_cast<StatusType>(1))),
       QString::fromStdString(statusTypeLabel(static_cast<StatusType>(2)))},
  };
  // The editor is opened before the other place writes, so it still holds the starting value. Both
  // sides have then changed the same field, which is the case that brings up the question.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.editor);
    newHost();
    QWidget* page = c.open();
    c.elsewhere();
    c.mine(page);
    QTest::mouseClick(find<QAbstractButton>(page, c.save), Qt::LeftButton);
    CustomDialog* dialog = shownDialog("changedElsewhere");
    // The texts below are read from the dialog, so the test stops here if it did not appear.
    ASSERT_NE(dialog, nullptr);
    // The suffix 0 is the first listed field; each case changes just one.
    EXPECT_EQ(text(dialog, "changedElsewhere.label.0"), c.label);
    EXPECT_EQ(text(dialog, "changedElsewhere.mine.0"), c.mine_);
    EXPECT_EQ(text(dialog, "changedElsewhere.theirs.0"), c.theirs);
    // Closes the question without an answer, so that it does not stay open over the next case's
    // editor.
    dialog->reject();
  }
}

}  // namespace
}  // namespace korvanto::test
