// The program as it starts: the main window, its root and the home page composed by
// app/pages, on a provisioned shop of the embedded backend. Every menu entry, settings
// tile and create or edit entry that leads into another feature must open that
// feature's page: never a stand-in saying it is not available, never nothing.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "app/korvanto_root.h"
#include "app/pages/front_end_pages.h"
#include "app/pages/route_to_delivery_note.h"
#include "components/custom_dialog.h"
#include "components/layout_mode.h"
#include "components/message_bar.h"
#include "components/page_host.h"
#include "components/text_field.h"
#include "core/preferences.h"
#include "core/store_context.h"
#include "features/administration/settings/settings_home.h"
#include "features/authentication/blocs/my_user/my_user_bloc.h"
#include "features/authentication/blocs/partner/partner_bloc.h"
#include "features/catalogue/screens/add_device_screen.h"
#include "features/customers/screens/add_customer_screen.h"
#include "features/front_ends/kiosk/screens/kiosk_entry.h"
#include "features/home/screens/home_content.h"
#include "features/home/screens/home_screen.h"
#include "features/invoices/blocs/invoice_bloc.h"
#include "features/invoices/screens/add_invoice_screen.h"
#include "features/jobs/blocs/job_add_bloc/add_job_bloc.h"
#include "features/jobs/screens/job_editor/add_job_screen.h"
#include "features/resources/loaners/screens/add_loaner_screen.h"
#include "features/resources/maintenances/screens/add_maintenance_screen.h"
#include "packages/customer_repository/appwrite_customer_repository.h"
#include "packages/repository_frame/repository_frame.h"
#include "ui/program_fixture.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

constexpr const char* kRoadsPassword = "passwort123";

// Each test calls start() first: it fills composed and brings up the window that the lookups below
// search. root(), home(), pages() and top() look their object up anew on every call, so a test
// sees the present page. A pointer a test keeps itself holds only as long as its page stays open.
class AppRoads : public ProgramTest {
 protected:
  // Filled inside makeHome while the window starts, so it holds nothing useful before start().
  // Tests reach the repositories and the shared user container through it.
  HomeDeps composed;  // what the root handed the home page
  std::vector<QUrl> urls;

  void TearDown() override {
    // Dialogs are top-level windows of their own, so those still showing are rejected here, before
    // the base class takes down the program.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
    ProgramTest::TearDown();
  }

  // The shop, signed in, at home; pages the start opens (the first-run wizard) are closed.
  void start(const Json& shop = Json::object()) {
    Json change = shop;
    // Set after the caller's fields are copied, so these two win: start({{"FirstTime", true}})
    // still provisions false.
    change["FirstTime"] = false;
    change["2Ready"] = true;
    provisionShop({"Handy Klinik", "chef@example.de", "Inhaber", kRoadsPassword}, change);
    prefs::setString("lastVersionNumber", "9.9.9");  // no release notes
    // Preferences and session are written before showWindow(), so the start already finds a
    // signed-in user.
    keepSession("chef@example.de", kRoadsPassword);
    AppDeps deps = programDeps();
    // Keeps a copy of the dependencies and then builds the real home page, so the tests run
    // against the program's own composition and can still reach into it.
    deps.makeHome = [this](const HomeDeps& home, QWidget* parent) {
      composed = home;
      return makeHomePage(home, parent);
    };
    // Links are recorded instead of opened, so a tile that leads to a web page starts no browser
    // during the run.
    deps.openUrl = [this](const QUrl& url) { urls.push_back(url); };
    showWindow(std::move(deps), 1280, 860);
    // Qt gives a widget the keyboard focus only in an active window, and chooseCreateRow() works
    // through focus and keys.
    window->activateWindow();
    // The order matters: the next wait dereferences home(), which is null until the root shows the
    // home branch. A failed ASSERT leaves only this function, so callers wrap start() in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(waitFor([&] { return home() != nullptr; }));
    ASSERT_TRUE(waitFor(
        [&] { return home()->myUserBloc()->state().status == MyUserStatus::success; }));
    // Once user and shop are there, the loop below closes pages from the top until one is left.
    // Tests then read a count above 1 as "something was opened".
    ASSERT_TRUE(waitFor([&] { return store->state().store.has_value(); }));
    while (pages()->count() > 1) pages()->closePage(top());
  }

  KorvantoRoot* root() const { return window->findChild<KorvantoRoot*>(QStringLiteral("root")); }
  // Null while the root shows another branch or its page is no HomeScreen, which lets start() poll
  // it.
  HomeScreen* home() const {
    auto* r = root();
    return r && r->branch() == KorvantoRoot::Branch::home ? dynamic_cast<HomeScreen*>(r->current())
                                                          : nullptr;
  }
  // Needs a home page, since the host is looked up from it. The cast gives null for any other kind
  // of host, and callers use the result unchecked.
  StackedPageHost* pages() const { return dynamic_cast<StackedPageHost*>(&pageHostFor(home())); }
  QWidget* top() const { return pages()->currentWidget(); }
  template <class Page>
  Page* topAs() const {
    // Null when the page on top has another type. Tests use this both ways: not null means the
    // editor has opened, null again means it has closed.
    return dynamic_cast<Page*>(top());
  }
  void change(HomeStatus entry) {
    // The menu change is an event, so the new screen is there only after the wait. If the entry is
    // already current, the wait ends at once.
    home()->homeBloc()->add(HomeChangeMenu{.status = entry});
    ASSERT_TRUE(waitFor([&] { return home()->content()->current() == entry; }));
  }

  // The first visible text anywhere that says a page is not available yet; "" if none.
  static QString standIn() {
    // Looks through the widgets of all windows, dialogs included. Hidden labels are passed over,
    // so a covered page does not count.
    for (QWidget* w : QApplication::allWidgets())
      if (auto* label = qobject_cast<QLabel*>(w);
          label && label->isVisible() && label->text().contains(QStringLiteral("nicht verfügbar")))
        return label->text();
    // A null QString equals an empty one, so tests compare with QString(), and a failure prints
    // the text that was found.
    return {};
  }

  static CustomDialog* topDialog(const QString& name) {
    // Kept in a variable because rbegin() and rend() must come from the same container. Walking
    // backwards lets the later entry win when two visible dialogs share a name.
    const auto dialogs = CustomDialog::openDialogs();
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
      if ((*it)->objectName() == name && (*it)->isVisible()) return *it;
    return nullptr;
  }
  // A tile of the settings home by its title; null when absent.
  static QWidget* settingsTile(QWidget* root, const QString& grid, const QString& title) {
    for (auto* t : root->findChildren<QWidget*>()) {
      // A tile and its title are tied by name: for the grid "settingsHome.features", the tile
      // "settingsHome.features.tile2" has the direct child "settingsHome.features.tile2.title".
      // That label also starts with the tile prefix, but it has no ".title" child of its own and
      // so drops out.
      auto* label = t->findChild<QLabel*>(t->objectName() + ".title", Qt::FindDirectChildrenOnly);
      if (t->objectName().startsWith(grid + ".tile") && label && label->text() == title) return t;
    }
    return nullptr;
  }

  // Chooses the field's row "<label> erstellen" as a user does: into the field, down to
  // the row, Enter. typed goes into the field first.
  static void chooseCreateRow(CustomTextField* field, const QString& row,
                              const QString& typed = {}) {
    ASSERT_NE(field, nullptr);
    field->editor()->setFocus(Qt::TabFocusReason);
    if (!typed.isEmpty()) QTest::keyClicks(field->input(), typed);
    // -1 stands for "not found", since 0 is a valid row.
    int at = -1;
    const QString name = field->input()->objectName();
    // Rows are read only when the list is shown and no longer pending, otherwise the index could
    // belong to a list about to change. The row is matched by the label's fullText property, not
    // by the text it displays. The result of waitFor is not used; the check on at below reports
    // the missing row by name.
    waitFor([&] {
      if (!field->suggestionsShown() || field->suggestionsPending()) return false;
      for (int i = 0; i < field->rowCount(); ++i)
        for (QWidget* w : QApplication::allWidgets())
          if (w->objectName() == name + ".suggestion" + QString::number(i))
            if (auto* label = w->findChild<QLabel*>();
                label && label->property("fullText").toString() == row)
              at = i;
      return at >= 0;
    });
    // Also guards the loop below, which presses Down until the highlight reaches the row: from row
    // 0 to row 2 that takes two presses. Enter then takes the highlighted row.
    ASSERT_GE(at, 0) << "no row " << row.toStdString();
    while (field->highlightedRow() < at) QTest::keyClick(field->input(), Qt::Key_Down);
    QTest::keyClick(field->input(), Qt::Key_Return);
  }

  // Fills the customer editor on top and saves it; it closes and hands the record back.
  void saveCustomer(const QString& first, const QString& last) {
    auto* editor = topAs<AddCustomerScreen>();
    ASSERT_NE(editor, nullptr);
    find<CustomTextField>(editor, "addCustomer.firstNameField")->setText(first);
    find<CustomTextField>(editor, "addCustomer.lastNameField")->setText(last);
    editor->save(false);
    // Only waits until the page on top is no customer editor. Which page comes back is for the
    // test to check.
    ASSERT_TRUE(waitFor([&] { return topAs<AddCustomerScreen>() == nullptr; }));
  }

  // Writes straight to the repository, without the editor, for tests that need an existing
  // customer. It needs start() to have run, and the returned record carries the id to look it up
  // by.
  Customer storedCustomer(const std::string& first, const std::string& last) {
    Customer c = Customer::empty();
    c.firstName = first;
    c.lastName = last;
    c.category = "Person";
    return composed.repositories.customers->createCustomer(c);
  }
};

TEST_F(AppRoads, EveryMenuEntryAndSettingsTileOpensItsOwnScreen) {
  ASSERT_NO_FATAL_FAILURE(start({{"coffeeMode", true}, {"useStoragePlaces", true}}));
  // Walks the whole enumeration by index, so a status added to it is covered without touching this
  // test. The checks on the page are EXPECTs, so one run can report several failing entries.
  for (int i = 0; i < kHomeStatusCount; ++i) {
    const HomeStatus entry = homeStatusAt(i);
    SCOPED_TRACE(toString(entry));
    change(entry);
    QWidget* screen = home()->content()->screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_NE(screen->objectName(), "home.unavailable");
    EXPECT_EQ(standIn(), QString());
  }

  // The four customer-facing modes each have a page; the settings tiles lead to entries
  // or the partner page.
  change(HomeStatus::settings);
  auto* settings = dynamic_cast<SettingsHomeScreen*>(home()->content()->screen());
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->featureTileCount(), 4);
  QWidget* grid = find<QWidget>(settings, "settingsHome.settings");
  ASSERT_NE(grid, nullptr);
  const int tiles = settings->settingsTileCount();
  ASSERT_GT(tiles, 0);
  for (int i = 0; i < tiles; ++i) {
    // Back to the settings before each click, otherwise the wait below would be met at once by the
    // entry the previous tile led to. The tile is also looked up anew, so no pointer from an
    // earlier round is used.
    change(HomeStatus::settings);
    QWidget* tile = find<QWidget>(home()->content()->screen(),
                                  QStringLiteral("settingsHome.settings.tile%1").arg(i));
    ASSERT_NE(tile, nullptr) << i;
    SCOPED_TRACE(tile->toolTip().toStdString() + " " + std::to_string(i));
    QTest::mouseClick(tile, Qt::LeftButton);
    // A tile may lead to another home entry or put a page on the stack; either counts as opened.
    // The pages are closed at the end of the round so that the next one starts from a count of 1.
    ASSERT_TRUE(waitFor([&] {
      return home()->content()->current() != HomeStatus::settings || pages()->count() > 1;
    }));
    EXPECT_EQ(standIn(), QString());
    while (pages()->count() > 1) pages()->closePage(top());
  }
}

TEST_F(AppRoads, TheInvoiceEditorMakesAndEditsItsCustomerInTheCustomerEditor) {
  ASSERT_NO_FATAL_FAILURE(start());
  change(HomeStatus::invoices);
  QTest::mouseClick(find<QAbstractButton>(home()->content()->screen(), "invoices.add"),
                    Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return topAs<AddInvoiceScreen>() != nullptr; }));
  auto* invoice = topAs<AddInvoiceScreen>();
  ASSERT_NO_FATAL_FAILURE(
      chooseCreateRow(find<CustomTextField>(invoice, "invoice.customerField"), "Kunde erstellen"));
  ASSERT_TRUE(waitFor([&] { return topAs<AddCustomerScreen>() != nullptr; }));
  EXPECT_EQ(standIn(), QString());
  ASSERT_NO_FATAL_FAILURE(saveCustomer("Max", "Mustermann"));
  // The same editor instance must come back into view, not a new one, or entries made before the
  // detour would be lost.
  EXPECT_EQ(top(), invoice);
  // The customer reaches the invoice through its bloc, hence the wait. A non-empty id shows that
  // it is the stored record and not just a typed name.
  ASSERT_TRUE(waitFor([&] {
    const auto c = invoice->bloc()->state().customer;
    return c && c->lastName == "Mustermann" && !c->id.empty();
  }));

  // "Bearbeiten" opens the chosen customer; a change is read back into the invoice.
  auto* edit = find<QAbstractButton>(invoice, "invoice.customerEdit");
  ASSERT_TRUE(waitFor([&] { return edit->isVisible(); }));
  QTest::mouseClick(edit, Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return topAs<AddCustomerScreen>() != nullptr; }));
  EXPECT_EQ(find<CustomTextField>(top(), "addCustomer.lastNameField")->text(), "Mustermann");
  ASSERT_NO_FATAL_FAILURE(saveCustomer("Max", "Musterfrau"));
  // The editor has closed by now, but the invoice may still hold the old name, so the state is
  // polled until the change arrives.
  EXPECT_EVENTUALLY_EQ(invoice->bloc()->state().customer->lastName, "Musterfrau");
}

TEST_F(AppRoads, TheInvoiceListsCustomerQuickViewOpensTheCustomerEditor) {
  ASSERT_NO_FATAL_FAILURE(start());
  const Customer stored = storedCustomer("Erika", "Beispiel");
  change(HomeStatus::invoices);
  auto bloc = home()->content()->container<InvoiceBloc>();
  ASSERT_NE(bloc, nullptr);
  // Asks for the quick view by customer id on the list's own bloc, so the shop needs a customer
  // but no invoice to click on.
  bloc->add(InvoiceLoadCustomerDialog{stored.id});
  ASSERT_TRUE(waitFor([] { return topDialog("customerDialog") != nullptr; }));
  QTest::mouseClick(find<QAbstractButton>(topDialog("customerDialog"), "customerDialog.show"),
                    Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return topAs<AddCustomerScreen>() != nullptr; }));
  EXPECT_EQ(find<CustomTextField>(top(), "addCustomer.lastNameField")->text(), "Beispiel");
  EXPECT_EQ(standIn(), QString());
}

TEST_F(AppRoads, TheMaintenanceEditorMakesAndEditsItsCustomer) {
  ASSERT_NO_FATAL_FAILURE(start({{"coffeeMode", true}}));
  change(HomeStatus::maintenance);
  QTest::mouseClick(find<QAbstractButton>(home()->content()->screen(), "maintenances.add"),
                    Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return topAs<AddMaintenanceScreen>() != nullptr; }));
  auto* contract = topAs<AddMaintenanceScreen>();
  ASSERT_NO_FATAL_FAILURE(chooseCreateRow(find<CustomTextField>(contract, "maintenance.customerField"),
                                          "Kunde erstellen"));
  ASSERT_TRUE(waitFor([&] { return topAs<AddCustomerScreen>() != nullptr; }));
  EXPECT_EQ(standIn(), QString());
  ASSERT_NO_FATAL_FAILURE(saveCustomer("Jana", "Wartung"));
  EXPECT_EQ(top(), contract);
  ASSERT_TRUE(waitFor([&] {
    const auto c = contract->bloc()->state().customer;
    return c && c->lastName == "Wartung";
  }));
  EXPECT_EQ(find<CustomTextField>(contract, "maintenance.customerField")->text().contains("Wartung"),
            true);

  auto* edit = find<QAbstractButton>(contract, "maintenance.editCustomer");
  ASSERT_TRUE(waitFor([&] { return edit->isVisible(); }));
  QTest::mouseClick(edit, Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return topAs<AddCustomerScreen>() != nullptr; }));
  EXPECT_EQ(find<CustomTextField>(top(), "addCustomer.lastNameField")->text(), "Wartung");
  ASSERT_NO_FATAL_FAILURE(saveCustomer("Jana", "Wartungsfrei"));
  EXPECT_EVENTUALLY_EQ(contract->bloc()->state().customer->lastName, "Wartungsfrei");
}

TEST_F(AppRoads, TheLoanerEditorAndTheProductFormMakeTheirDevicesInTheDeviceEditor) {
  ASSERT_NO_FATAL_FAILURE(start());
  change(HomeStatus::loaners);
  QTest::mouseClick(find<QAbstractButton>(home()->content()->screen(), "loaners.add"),
                    Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return topAs<AddLoanerScreen>() != nullptr; }));
  auto* loaner = topAs<AddLoanerScreen>();
  ASSERT_NO_FATAL_FAILURE(
      chooseCreateRow(find<CustomTextField>(loaner, "addLoaner.deviceField"), "Gerät erstellen"));
  ASSERT_TRUE(waitFor([&] { return topAs<AddDeviceScreen>() != nullptr; }));
  EXPECT_EQ(standIn(), QString());
  auto* device = topAs<AddDeviceScreen>();
  find<QLineEdit>(device, "addDevice.group")->setText("Smartphone");
  find<QLineEdit>(device, "addDevice.manufacturer")->setText("Fairfon");
  find<QLineEdit>(device, "addDevice.modell")->setText("FP 9");
  // The save waits until the editor's additional data has loaded, so it does not run on a
  // half-filled state.
  ASSERT_TRUE(waitFor([&] { return device->bloc()->state().extra.loaded; }));
  // Called through the base class, so name lookup and access follow CatalogueEditorFrame, whatever
  // AddDeviceScreen declares under the same name.
  static_cast<CatalogueEditorFrame*>(device)->save();
  ASSERT_TRUE(waitFor([&] { return top() == loaner; }));
  EXPECT_EVENTUALLY_EQ(find<CustomTextField>(loaner, "addLoaner.deviceField")->text().contains("FP 9"),
                       true);
  // Takes the loaner editor off the stack, so the second half starts from the home page alone.
  pages()->closePage(loaner);

  // The inventory's product forms ("Geräte erstellen") go the same way.
  HomeContentContext context{composed, home()->homeBloc(), home()->myUserBloc(),
                             home()->partnerBloc(), composed.store};
  const PartsContext parts = partsContext(context);
  ASSERT_TRUE(parts.routeToDevice);
  // The outer optional tells whether the callback ran, the inner one what it handed over. Leaving
  // without saving gives an outer value that holds an empty inner one, so has_value() is true
  // while *made is false.
  std::optional<std::optional<Device>> made;
  parts.routeToDevice(home(), composed.repositories.devices,
                      [&](std::optional<Device> d) { made = d; });
  ASSERT_TRUE(waitFor([&] { return topAs<AddDeviceScreen>() != nullptr; }));
  EXPECT_EQ(standIn(), QString());
  pages()->closePage(top());
  // Checked without waiting: the callback must have run by the time closePage() returns.
  ASSERT_TRUE(made.has_value());
  EXPECT_FALSE(*made);  // left without saving
}

TEST_F(AppRoads, TheJobEditorsNewCustomerTakesTheTypedNameAndItsContractItsCustomer) {
  ASSERT_NO_FATAL_FAILURE(start({{"coffeeMode", true}}));
  change(HomeStatus::jobs);
  QTest::mouseClick(find<QAbstractButton>(home()->content()->screen(), "jobs.add"),
                    Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return topAs<AddJobScreen>() != nullptr; }));
  auto* job = topAs<AddJobScreen>();
  auto* customerField = find<CustomTextField>(job, "job.kundeField");
  // The row must still be offered after a name was typed. The typed text is split for the new
  // customer: "Max Mustermann" gives the first name "Max" and the last name "Mustermann".
  ASSERT_NO_FATAL_FAILURE(chooseCreateRow(customerField, "Kunde erstellen", "Max Mustermann"));
  ASSERT_TRUE(waitFor([&] { return topAs<AddCustomerScreen>() != nullptr; }));
  EXPECT_EQ(find<CustomTextField>(top(), "addCustomer.firstNameField")->text(), "Max");
  EXPECT_EQ(find<CustomTextField>(top(), "addCustomer.lastNameField")->text(), "Mustermann");
  // Saved, the editor goes and the job has its customer.
  QTest::mouseClick(find<QAbstractButton>(top(), "addCustomer.save"), Qt::LeftButton);
  // This test saves with the button, unlike saveCustomer(), which calls save() directly, so the
  // button's connection is covered too.
  ASSERT_TRUE(waitFor([&] { return top() == job; }));
  ASSERT_TRUE(waitFor([&] {
    const auto c = job->context().bloc->state().customer;
    return c && !c->id.empty() && c->lastName == "Mustermann" && c->firstName == "Max";
  }));
  // Reads the record back by the id the job holds, which shows that the customer is in the backend
  // and not only in the job's state.
  const auto stored = composed.repositories.customers->getCustomerById(
      job->context().bloc->state().customer->id);
  EXPECT_EQ(stored.lastName, "Mustermann");
  EXPECT_EVENTUALLY_EQ(customerField->text().contains("Mustermann"), true);

  // "Wartung konfigurieren" opens the contract, whose customer roads work as well.
  ASSERT_TRUE(job->context().routeToMaintenance);
  // Hands over the customer the job holds at this moment, so it must come after the wait for that
  // customer. The contract's edit button further down opens the same record.
  job->context().routeToMaintenance(job, job->context().bloc->state().customer, std::nullopt, "",
                                    {});
  ASSERT_TRUE(waitFor([&] { return topAs<AddMaintenanceScreen>() != nullptr; }));
  auto* contract = topAs<AddMaintenanceScreen>();
  auto* edit = find<QAbstractButton>(contract, "maintenance.editCustomer");
  ASSERT_TRUE(waitFor([&] { return edit->isVisible(); }));
  QTest::mouseClick(edit, Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return topAs<AddCustomerScreen>() != nullptr; }));
  EXPECT_EQ(find<CustomTextField>(top(), "addCustomer.firstNameField")->text(), "Max");
  EXPECT_EQ(standIn(), QString());
}

// The kiosk tile of the settings files jobs under the signed-in worker's branch: the
// home page and the tile share the one user container the root made.
TEST_F(AppRoads, TheLocalKioskFilesItsJobsUnderTheWorkersBranch) {
  ASSERT_NO_FATAL_FAILURE(start({{"addCustomerPin", "1234"}}));
  // The branch is tied to the worker by listing this id in connectedWorkers, so the user must be
  // loaded before the document is written.
  const std::string me = home()->myUserBloc()->state().user->id;
  server->createDocument(StoreContext::databaseId(), ids::branches, "unique()",
                         Json{{"number", 3},
                              {"name", "Filiale Süd"},
                              {"street", ""},
                              {"plz", ""},
                              {"city", ""},
                              {"email", ""},
                              {"telephoneNumber", ""},
                              {"connectedWorkers", Json::array({me})}},
                         std::nullopt);
  ASSERT_NE(composed.myUser, nullptr);
  // Compares the pointers: with two containers, the reload below would reach one and leave the
  // other without the branch.
  EXPECT_EQ(composed.myUser, home()->myUserBloc());
  // The branch was added after the user had been loaded, so the user is read again. The kiosk is
  // opened only once the branch has arrived.
  composed.myUser->add(GetMyUser{});
  ASSERT_TRUE(waitFor([&] {
    const auto user = composed.myUser->state().user;
    return user && user->branch && user->branch->name == "Filiale Süd";
  }));

  change(HomeStatus::settings);
  auto* settings = dynamic_cast<SettingsHomeScreen*>(home()->content()->screen());
  ASSERT_NE(settings, nullptr);
  QWidget* tile = settingsTile(home(), "settingsHome.features", "Kiosk-Modus (mit Auftrag)");
  ASSERT_NE(tile, nullptr);
  QTest::mouseClick(tile, Qt::LeftButton);
  KioskEntry* kiosk = nullptr;
  // The kiosk is searched among all widgets because it need not lie on the home page's stack. The
  // wait goes on until its own bloc has a branch, which may come later than the page.
  ASSERT_TRUE(waitFor([&] {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* k = dynamic_cast<KioskEntry*>(w)) kiosk = k;
    return kiosk && kiosk->bloc()->state().shop.branch.has_value();
  }));
  EXPECT_EQ(kiosk->bloc()->state().shop.branch->name, "Filiale Süd");
  // Only the PIN closes the kiosk; it goes with the program's window.
  QPointer<QWidget> kioskWindow = kiosk->window();
  // Destroys the main window ahead of TearDown(). The QPointer turns null when the kiosk's window
  // is deleted, which a raw pointer could not show; kiosk itself must not be used from here on.
  window.reset();
  EXPECT_TRUE(kioskWindow.isNull());
}

}  // namespace
}  // namespace korvanto::test

namespace korvanto::test {
namespace {

// What holds a window wide: from the window down, the widest visible child each time.
std::string widestChain(QWidget* w) {
  std::string out;
  while (w) {
    // One link per level, with the object name or, without one, the class name, followed by the
    // width it needs. A minimum width of 300 and a hint of 520 print as 520, as the larger one
    // decides.
    out += (w->objectName().isEmpty() ? w->metaObject()->className()
                                      : w->objectName().toStdString()) +
           " " + std::to_string(std::max(w->minimumWidth(), w->minimumSizeHint().width())) +
           " > ";
    QWidget* widest = nullptr;
    // Starts below every possible width, so a child that needs 0 is still followed. A widget
    // without a layout hints -1, but minimumWidth() lifts that to at least 0. On a tie the first
    // child stays.
    int most = -1;
    for (QWidget* c : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      // Hidden children take no room in the layout, and child windows such as dialogs have a width
      // of their own.
      if (!c->isVisible() || c->isWindow()) continue;
      if (const int m = std::max(c->minimumWidth(), c->minimumSizeHint().width()); m > most) {
        most = m;
        widest = c;
      }
    }
    w = widest;
  }
  return out;
}

// The program's window goes down to 480 on every page of the side bar, with a shop whose
// records and names are long: opened wide and narrowed, and opened narrow.
TEST_F(AppRoads, TheWindowGoesDownTo480OnEverySideBarPage) {
  ASSERT_NO_FATAL_FAILURE(start({{"storeName", "Handy Klinik Reparaturwerkstatt Berlin-Charlottenburg"},
                                 {"useStoragePlaces", true}}));
  Customer c = storedCustomer("Maximiliane", "Mustermann-Schwarzenberger");
  Job job;
  job.number = "2024-000123";
  job.modell = "Samsung Galaxy S23 Ultra Enterprise Edition";
  job.customer = "Maximiliane Mustermann-Schwarzenberger";
  job.customerId = c.id;
  // Stored directly in the backend, with the customer's id, so the long names show up in the lists
  // without going through the job editor.
  server->createDocument(StoreContext::databaseId(), ids::jobs, "unique()",
                         job.toEntity().toJson(), std::nullopt);
  const HomeStatus pages[] = {HomeStatus::dashboard, HomeStatus::jobs,      HomeStatus::customers,
                              HomeStatus::invoices,  HomeStatus::inventory, HomeStatus::maintenance,
                              HomeStatus::settings};
  for (const bool openedNarrow : {false, true}) {
    SCOPED_TRACE(openedNarrow ? "opened narrow" : "narrowed");
    window->resize(openedNarrow ? 480 : 1280, 800);
    for (HomeStatus entry : pages) {
      SCOPED_TRACE(toString(entry));
      // Set before the page changes, because the width at which a page is built is what tells the
      // two passes apart: 1280 in the first, 480 in the second.
      window->resize(openedNarrow ? 480 : 1280, 800);
      change(entry);
      QTest::qWait(200);  // the page's records arrive
      // As a hand drags the edge: the phone layout comes on the way down, and the lists
      // go compact in their own resize.
      for (int width = 1280; width >= 480; width -= 100) {
        // Nine steps, 1280, 1180 and so on to exactly 480. In the second pass the first step
        // widens the window again, so a page built narrow is also taken wide and back. Events are
        // processed at each width so that layouts react to it.
        window->resize(std::max(width, 480), 800);
        QApplication::processEvents();
      }
      window->resize(480, 800);
      QApplication::processEvents();
      QApplication::processEvents();  // the window asks its pages again
      EXPECT_LE(window->minimumSizeHint().width(), 480) << widestChain(window->centralWidget());
      window->resize(480, 800);  // the hand keeps pulling
      // Qt does not resize a window below its minimum size, so a page that needs more leaves the
      // width above 480. The chain in the message then shows which widget is responsible.
      EXPECT_EQ(window->width(), 480) << widestChain(window->centralWidget());
    }
  }
}

}  // namespace
}  // namespace korvanto::test
