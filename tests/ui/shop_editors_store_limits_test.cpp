// The shop's own editors (customers, workshop resources, shop settings) take no text the
// store would refuse: one letter past what an attribute keeps is refused at its field in
// German, stays as typed, and the save writes nothing; a text within it saves.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>
#include <QTextEdit>

#include "components/page_host.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "core/utils/store_limits.h"
#include "features/customers/screens/add_customer_screen.h"
#include "features/general_settings/screens/general_settings_pages.h"
#include "features/resources/branches/screens/add_branch_screen.h"
#include "features/resources/loaners/screens/add_loaner_screen.h"
#include "features/resources/maintenances/screens/add_maintenance_screen.h"
#include "features/resources/storage_places/screens/add_storage_place_screen.h"
#include "features/resources/workers/screens/add_worker_screen.h"
#include "functions/shop_fixture.h"
#include "packages/branch_repository/appwrite_branch_repository.h"
#include "packages/customer_repository/appwrite_customer_repository.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/error_repository/appwrite_error_repository.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "packages/loaner_repository/appwrite_loaner_repository.h"
#include "packages/maintenance_repository/appwrite_maintenance_repository.h"
#include "packages/storage_place_repository/appwrite_storage_place_repository.h"
#include "packages/store_repository/appwrite_store_repository.h"
#include "packages/worker_repository/appwrite_worker_repository.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

// Runs one procedure over a table of editors: open the page, overfill its fields, press save, then
// compare what the server holds before and after. The fixture sets up a shop with one branch, one
// device and one customer, the repositories an editor needs, and a page host in which the editors
// open. limitedEditors() describes each editor as functions that take this fixture, and the test
// at the end walks that table. Each editor must be opened before its stored state is first read,
// and closed before the next one opens, since the host and the shop are shared by the whole walk.
class ShopEditorLimits : public ShopTest {
 public:
  // The table's openers reach the shop through these.
  using ShopTest::server;
  using ShopTest::shopDb;
  using ShopTest::storeDocument;
  // Owns the pages, while resources.pages only borrows it. Its first widget is an empty one that
  // stays, so a count of 1 means that no editor is open.
  std::unique_ptr<StackedPageHost> host;
  ResourcesContext resources;
  GeneralSettingsContext settings;
  std::shared_ptr<AppwriteStoreRepository> stores;
  std::string userId;
  // These three are kept as the repositories return them, because the openers need their ids as
  // well as their values.
  Branch branch;
  Device device;
  Customer customer;

  // The order matters: the member comes before the repositories that work in its name, the branch,
  // device and customer are stored through or read back by those repositories, and the host is
  // shown last.
  void SetUp() override {
    ShopTest::SetUp();
    // The theme is on the application before the first widget of this fixture is built.
    applyTheme(*qApp, Theme::make(ThemeMode::light));
    // Workers are an administrator's to edit.
    user = member(teamId, "chefin@example.de", {"owner", "admin"});
    // Dereferenced without a check, so the account has to exist by now; looking it up before the
    // member() call would find nothing.
    userId = *server->findUserByEmail("chefin@example.de");
    // The one notice gives the footer page its first row, footer.text0. With an empty message,
    // this JSON is 45 characters long, which is the 45 that the footer's entry takes off
    // store_limit::text.
    publishShop({{"street", "Hauptstr. 1"},
                 {"plz", "10115"},
                 {"city", "Berlin"},
                 {"telephoneNumber", "030 123"},
                 {"email", "laden@example.de"},
                 {"storeNotices", Json::array({R"({"groups":"","message":"Alt","errorBased":false})"})}});
    stores = std::make_shared<AppwriteStoreRepository>(user);
    auto& r = resources.repositories;
    r.branches = std::make_shared<AppwriteBranchRepository>(user);
    r.storagePlaces = std::make_shared<AppwriteStoragePlaceRepository>(user);
    r.devices = std::make_shared<AppwriteDeviceRepository>(user);
    r.workers = std::make_shared<AppwriteWorkerRepository>(user);
    r.loaners = std::make_shared<AppwriteLoanerRepository>(user);
    r.maintenances = std::make_shared<AppwriteMaintenanceRepository>(user);
    r.customers = std::make_shared<AppwriteCustomerRepository>(user);
    r.jobs = std::make_shared<AppwriteJobRepository>(user);
    resources.admin = true;
    resources.userId = userId;
    // Reads the shop anew at each call, so a page opened after another one's save gets the saved
    // values. It captures the fixture, so no page may call it once the fixture is gone.
    resources.store = [this] { return stores->getStoreById(storeId); };
    settings.store = stores;
    settings.devices = r.devices;
    settings.errors = std::make_shared<AppwriteErrorRepository>(user);
    settings.currentStore = [this] { return stores->getStoreById(storeId); };
    // No workers, and the desktop form: the settings pages are walked in this one state.
    settings.workers = [] { return std::vector<Worker>{}; };
    settings.mobile = [] { return false; };

    Branch b;
    b.number = 1;
    b.name = "Zentrale";
    b.street = "Hauptstraße 1";
    b.plz = "10115";
    b.city = "Berlin";
    b.email = "zentrale@example.de";
    b.telephoneNumber = "030 123";
    // The signed-in user belongs to the branch, which is also the branch the worker editor is
    // opened with.
    b.connectedWorkers = {userId};
    branch = r.branches->createBranch(b, std::nullopt);
    // Written straight to the server, then read through the repository below, so the device the
    // openers use is a parsed model with the id the server gave it.
    const std::string deviceId =
        server
            ->createDocument(shopDb, ids::devices, "unique()",
                             Json{{"group", "Handy"},
                                  {"manufacturer", "Fono"},
                                  {"modell", "X1"},
                                  {"tags", Json::array()},
                                  {"storeID", storeId}},
                             std::nullopt)
            .at("$id")
            .get<std::string>();
    device = r.devices->getDeviceById(deviceId);
    const std::string customerId =
        server
            ->createDocument(shopDb, ids::customers, "unique()",
                             Json{{"number", "1001"},
                                  {"firstName", "Kiki"},
                                  {"lastName", "Muster"},
                                  {"street", "Weg 2"},
                                  {"plz", "20095"},
                                  {"city", "Hamburg"},
                                  {"storeID", storeId},
                                  {"summary", "Kiki Muster"}},
                             std::nullopt)
            .at("$id")
            .get<std::string>();
    customer = r.customers->getCustomerById(customerId);

    host = std::make_unique<StackedPageHost>();
    // The page at the bottom of the stack. The openers are handed it through top() as the widget
    // to start from, and neither the test nor TearDown closes it.
    host->addWidget(new QWidget);
    host->resize(1100, 900);
    resources.pages = host.get();
    host->show();
    // Typing and focus go to real widgets, so the window has to be on the screen before the first
    // key is sent.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
  }
  // Takes the pages down from the top until only the bottom one is left. This comes before the
  // base's TearDown, as the pages work with repositories and functions that rest on the shop.
  void TearDown() override {
    while (host->count() > 1) host->closePage(host->widget(host->count() - 1));
    host.reset();
    // Qt does not promise to run deleteLater() from processEvents() alone, so the deferred
    // deletions are sent by hand; otherwise widgets could outlive the shop they use.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    ShopTest::TearDown();
  }

  // Openers that return nothing are followed by a second call to this: the first gives the widget
  // to open from, the second the editor that now lies on it.
  QWidget* top() const { return host->currentWidget(); }
  // One record as text, so that a change to any of its attributes shows in a plain comparison of
  // strings.
  std::string document(const char* collection, const std::string& id) {
    return server->getDocument(shopDb, collection, id, {}).dump();
  }
  // The whole collection as text, for editors whose record is made inside the opener and whose id
  // is not kept. A record added or removed shows here too.
  std::string documents(const char* collection) {
    return Json(server->listDocuments(shopDb, collection, {}).documents).dump();
  }
};

// "smtp.user" finds the widget named "smtp.userField". The name decides alone: without a
// meta-object of its own the class is matched as its base, so no other kind of widget may bear
// such a name. Gives null if there is none.
CustomTextField* limitsField(QWidget* page, const QString& name) {
  return page->findChild<CustomTextField*>(name + QStringLiteral("Field"));
}

// Every field the user sees holds what it may: the record is read and the form could save.
bool limitsFormReady(QWidget* page) {
  // The field has no meta-object of its own: a cast tells it from the other widgets.
  for (auto* w : page->findChildren<QWidget*>())
    if (auto* f = dynamic_cast<CustomTextField*>(w); f && f->isVisibleTo(page) && f->check())
      return false;
  return true;
}

// The text typed as a user ends it: all but its last letter put in, the last one keyed.
void typeWhole(CustomTextField* f, const QString& text) {
  // Setting all but one letter spares a key event for each of them; the last letter still takes
  // the way of real typing.
  f->setText(text.chopped(1));
  f->editor()->setFocus(Qt::OtherFocusReason);
  // Ctrl+End goes to the end of a text of several lines, End to the end of a single line, so the
  // last letter lands behind the rest in either kind of editor.
  QTest::keyClick(f->editor(), Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(f->editor(), Qt::Key_End);
  QTest::keyClicks(f->editor(), text.right(1));
}

// One field and the longest text it accepts. The label is the one the refusal names, so it must
// match the editor's wording letter by letter.
struct Capped {
  const char* field;
  int limit;
  const char* label;
  char letter = 'a';  // a phone field takes digits only
};

// The functions take the fixture as an argument because the table is built without one. A record
// that open creates is already part of the first reading of stored, so only the save can make a
// difference.
struct LimitedEditor {
  const char* name;
  std::function<QWidget*(ShopEditorLimits&)> open;
  const char* save;
  // What a save would change in the store.
  std::function<std::string(ShopEditorLimits&)> stored;
  // Each row typed past its limits at once.
  std::vector<std::vector<Capped>> rows;
  // A one-line field that then saves "Neu" to show the editor writes.
  const char* changed;
};

// Nothing is opened or stored while the table is built; that happens when the test calls an
// entry's open. The small helpers are captured by value, since they end with this function.
std::vector<LimitedEditor> limitedEditors() {
  using L = ShopEditorLimits;
  const int line = store_limit::shortText;
  // The settings pages come from plain factories that only build the widget, so this puts it into
  // the host and hands it back.
  auto page = [](L& t, QWidget* (*make)(const GeneralSettingsContext&, PageHost&)) {
    QWidget* p = make(t.settings, *t.host);
    t.host->openPage(p);
    return p;
  };
  // The settings entries all save into the shop's own document, so they share this reading.
  auto storeDoc = [](L& t) { return t.storeDocument().dump(); };
  return {
      {"customer",
       [](L& t) -> QWidget* {
         return routeToCustomer(t.top(),
                                {.customers = t.resources.repositories.customers,
                                 .jobs = t.resources.repositories.jobs},
                                t.customer);
       },
       "addCustomer.save",
       [](L& t) { return t.document(ids::customers, t.customer.id); },
       {{{"addCustomer.number", line, "Kundennummer"}},
        {{"addCustomer.anrede", line, "Anrede"}},
        {{"addCustomer.titel", line, "Titel"}},
        {{"addCustomer.firstName", line, "Vorname"}},
        {{"addCustomer.lastName", line, "Nachname"}},
        {{"addCustomer.firm", line, "Firma"}},
        {{"addCustomer.street", line, "Straße und Hausnummer"}},
        {{"addCustomer.plz", line, "Postleitzahl"}},
        {{"addCustomer.city", line, "Stadt"}},
        {{"addCustomer.email", line, "E-Mail-Adresse"}},
        {{"addCustomer.mobile", line, "Mobilnummer", '1'}},
        {{"addCustomer.telephone", line, "Telefonnummer", '1'}},
        {{"addCustomer.firm", line, "Firma"}, {"addCustomer.city", line, "Stadt"}}},
       "addCustomer.firstName"},
      {"branch",
       [](L& t) {
         openBranchEditor(t.top(), t.resources, t.branch, {});
         return t.top();
       },
       "addBranch.save", [](L& t) { return t.document(ids::branches, t.branch.id); },
       {{{"addBranch.name", line, "Name"}},
        {{"addBranch.street", line, "Straße"}},
        {{"addBranch.plz", line, "PLZ"}},
        {{"addBranch.city", line, "Ort"}},
        {{"addBranch.email", line, "E-Mail-Adresse"}},
        {{"addBranch.phone", line, "Telefonnummer", '1'}}},
       "addBranch.name"},
      {"storage place",
       [](L& t) {
         // Stored first, so that the editor changes an existing record and does not add one.
         StoragePlace p;
         p.index = 1;
         p.name = "A1";
         p.branchID = t.branch.id;
         p = t.resources.repositories.storagePlaces->createStoragePlace(p);
         openStoragePlaceEditor(t.top(), t.resources, p, {t.branch}, {});
         return t.top();
       },
       "storagePlace.save",
       [](L& t) { return t.documents(ids::storagePlaces); },
       {{{"storagePlace.name", line, "Bezeichnung"}}},
       "storagePlace.name"},
      {"loaner",
       [](L& t) {
         // The device's fields are copied from the stored device, so the loaner and the device it
         // points to agree.
         Loaner l;
         l.name = "Leih 1";
         l.group = t.device.group;
         l.manufacturer = t.device.manufacturer;
         l.modell = t.device.modell;
         l.deviceId = t.device.id;
         l.imei = "350";
         openLoanerEditor(t.top(), t.resources, t.resources.repositories.loaners->createLoaner(l),
                          {});
         return t.top();
       },
       "addLoaner.save",
       [](L& t) { return t.documents(ids::loaners); },
       {{{"addLoaner.name", line, "Name"}}, {{"addLoaner.imei", line, "Seriennummer"}}},
       "addLoaner.name"},
      {"maintenance contract",
       [](L& t) -> QWidget* {
         Maintenance m;
         m.customerID = t.customer.id;
         m.customerSummary = t.customer.toShortString();
         m.deviceID = t.device.id;
         m.deviceSummary = t.device.toString();
         m.imei = "350";
         // The dates fit the interval: the last maintenance is now, the next one 30 days on, and
         // repeatTime is 30.
         m.start = m.lastMaintenance = DateTime::now();
         m.nextMaintenance = DateTime::now().addDays(30);
         m.repeatTime = 30;
         return routeToMaintenance(
             t.top(), t.resources,
             {.maintenance = t.resources.repositories.maintenances->createMaintenance(m)}, {});
       },
       "maintenance.save",
       [](L& t) { return t.documents(ids::maintenances); },
       {{{"maintenance.imei", line, "Seriennummer"}}},
       "maintenance.imei"},
      {"worker",
       [](L& t) {
         // Built by hand around the signed-in account's id, so the administrator edits their own
         // entry, and a save shows in that account's preferences.
         Worker own;
         own.id = t.userId;
         own.firstName = "Erika";
         own.lastName = "Muster";
         own.email = "chefin@example.de";
         own.admin = true;
         openWorkerEditor(t.top(), t.resources, own, t.branch, {});
         return t.top();
       },
       "addWorker.save", [](L& t) { return t.server->userPrefs(t.userId).dump(); },
       {{{"addWorker.firstName", line, "Vorname"}},
        {{"addWorker.lastName", line, "Nachname"}},
        {{"addWorker.email", line, "E-Mail-Adresse"}},
        // The account's password, in bytes.
        {{"addWorker.password", store_limit::password, "Passwort"}},
        {{"addWorker.firstName", line, "Vorname"}, {"addWorker.email", line, "E-Mail-Adresse"}}},
       "addWorker.firstName"},
      {"shop data", [page](L& t) { return page(t, makeShopDataPage); }, "shopData.save", storeDoc,
       {{{"shopData.storeName", line, "Shop-Name"}},
        {{"shopData.street", line, "Straße und Hausnummer"}},
        {{"shopData.city", line, "Ort"}},
        {{"shopData.telephone", line, "Telefonnummer"}},
        {{"shopData.email", line, "E-Mail"}},
        // A web address keeps more than a name.
        {{"shopData.url", store_limit::url, "Website"}},
        {{"shopData.taxNumber", line, "Steuernummer / USt-IdNr."}},
        {{"shopData.storeName", line, "Shop-Name"}, {"shopData.url", store_limit::url, "Website"}}},
       "shopData.storeName"},
      {"mail server",
       [page](L& t) {
         QWidget* p = page(t, makeSmtpPage);
         // Only typed into the form, not saved, so the shop's document is still unchanged when the
         // test first reads it. The test puts these values back after each row.
         limitsField(p, "smtp.user")->setText("werkstatt@example.de");
         limitsField(p, "smtp.password")->setText("geheim123");
         limitsField(p, "smtp.host")->setText("smtp.example.de");
         limitsField(p, "smtp.port")->setText("465");
         return p;
       },
       "smtp.save", storeDoc,
       {{{"smtp.user", line, "Benutzername"}}, {{"smtp.host", line, "Host"}}}, "smtp.user"},
      {"checklist",
       [page](L& t) {
         QWidget* p = page(t, makeChecklistPage);
         // The row to test exists only after this click, and the wait lets it appear before the
         // test looks for its field.
         QTest::mouseClick(find<QAbstractButton>(p, "checklist.add"), Qt::LeftButton);
         waitFor([&] { return limitsField(p, "checklist.row0") != nullptr; });
         return p;
       },
       "checklist.save", storeDoc, {{{"checklist.row0", line, "Kriterium"}}}, "checklist.row0"},
      // A notice is stored as one JSON text with its targets: its text keeps what that
      // leaves of a free text.
      {"footer", [page](L& t) { return page(t, makeFooterPage); }, "footer.save", storeDoc,
       {{{"footer.text0", store_limit::text - 45, "Hinweis"}}}, "footer.text0"},
  };
}

TEST_F(ShopEditorLimits, ATextPastWhatTheStoreKeepsIsRefusedAtItsFieldAndNothingIsWritten) {
  for (const LimitedEditor& e : limitedEditors()) {
    SCOPED_TRACE(e.name);
    QWidget* page = e.open(*this);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitFor([&] { return limitsFormReady(page); }));
    // Read once for each editor and valid for all its rows, because a refused save must leave it
    // as it is.
    const std::string before = e.stored(*this);
    for (const auto& row : e.rows) {
      // The texts from before the typing. Without putting them back, a field of an earlier row
      // would still be too long and would have the next row's save refused for the wrong reason.
      std::vector<QString> kept;
      for (const Capped& c : row) {
        auto* f = limitsField(page, c.field);
        ASSERT_NE(f, nullptr) << c.field;
        kept.push_back(f->text());
        // One letter over: the footer's limit is store_limit::text - 45, so store_limit::text - 44
        // letters are typed, the last of them by key. The letters are ASCII, so a limit in bytes
        // is passed by exactly one as well.
        typeWhole(f, QString(c.limit + 1, QLatin1Char(c.letter)));
      }
      // One click for the whole row: where a row has two fields, both have to show their refusal
      // after the same save.
      QTest::mouseClick(find<QAbstractButton>(page, e.save), Qt::LeftButton);
      for (const Capped& c : row) {
        SCOPED_TRACE(c.field);
        auto* f = limitsField(page, c.field);
        // Expected straight after the click, with no waiting. The number stands without a
        // thousands separator, as arg() adds none for a plain %2.
        EXPECT_EQ(f->error(), QStringLiteral("%1: höchstens %2 Zeichen")
                                  .arg(QString::fromUtf8(c.label))
                                  .arg(c.limit));
        EXPECT_EQ(f->text(), QString(c.limit + 1, QLatin1Char(c.letter)));  // as typed
      }
      // Waiting for equality would succeed at once, even with a write still on its way, so the
      // state goes through settled() before it is compared.
      EXPECT_EQ(settled([&] { return e.stored(*this); }), before);
      for (std::size_t i = 0; i < row.size(); ++i) limitsField(page, row[i].field)->setText(kept[i]);
    }
    // Within the limits the same save writes.
    limitsField(page, e.changed)->setText(QStringLiteral("Neu"));
    // Shows that the button does write, so the unchanged store above was owed to the limits and
    // not to a save that never works.
    QTest::mouseClick(find<QAbstractButton>(page, e.save), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return e.stored(*this) != before; }));
    // The next opener starts from top(), which must be the bottom page again and not the editor
    // just finished.
    host->closePage(page);
    ASSERT_TRUE(waitFor([&] { return host->count() == 1; }));
  }
}

}  // namespace
}  // namespace korvanto::test
