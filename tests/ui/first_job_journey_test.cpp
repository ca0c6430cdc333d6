// The program's first five minutes: on an empty data folder the real main window sets
// up the shop, and the first job is taken in with a new customer, device and fault made in
// their editors, saved without a signature, listed, and its receipt printed.
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTableView>

#include "app/main_window.h"
#include "app/repositories.h"
#include "components/custom_dialog.h"
#include "components/message_bar.h"
#include "components/text_field.h"
#include "core/cache.h"
#include "core/config.h"
#include "core/store_context.h"
#include "features/authentication/blocs/store/store_bloc.h"
#include "features/catalogue/screens/add_device_screen.h"
#include "features/customers/screens/add_customer_screen.h"
#include "features/home/screens/home_page.h"
#include "features/invoices/screens/add_invoice_screen.h"
#include "features/jobs/screens/job_editor/add_job_screen.h"
#include "functions/server_functions.h"
#include "packages/repository_frame/repository_frame.h"
#include "platform/backend/backend_fixture.h"
#include "platform/pdf/document_files.h"
#include "ui/program_fixture.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

class FirstJobJourney : public ProgramTest {
 protected:
  std::vector<std::string> openedFiles;

  void SetUp() override {
    ProgramTest::SetUp();
    setOpenFileHandler([this](const std::string& path) { openedFiles.push_back(path); });
  }
  void TearDown() override {
    ProgramTest::TearDown();
    setOpenFileHandler({});
  }

  // As main() builds the program.
  void start() {
    AppDeps deps = programDeps();
    deps.makeHome = [](const HomeDeps& home, QWidget* parent) { return makeHomePage(home, parent); };
    deps.openUrl = [](const QUrl&) {};
    showWindow(std::move(deps), 1400, 900);
    // Fields offer their suggestions only with the focus, which needs an active window.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }

  template <class W = QWidget>
  W* shown(const QString& name) {
    for (auto* w : window->findChildren<W*>(name))
      if (w->isVisible()) return w;
    return nullptr;
  }
  bool click(const QString& name) {
    QAbstractButton* b = nullptr;
    if (!waitFor([&] { return (b = shown<QAbstractButton>(name)) != nullptr; })) {
      ADD_FAILURE() << "no button " << name.toStdString();
      return false;
    }
    QTest::mouseClick(b, Qt::LeftButton);
    return true;
  }
  CustomTextField* field(const QString& name) {
    CustomTextField* f = nullptr;
    EXPECT_TRUE(waitFor([&] { return (f = shown<CustomTextField>(name + "Field")) != nullptr; }))
        << name.toStdString();
    return f;
  }
  void typeInto(const QString& name, const QString& text) {
    CustomTextField* f = field(name);
    ASSERT_NE(f, nullptr);
    // A dialog closed before may have left the window inactive.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    f->editor()->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(f->input(), text);
    ASSERT_TRUE(waitFor([&] { return !f->suggestionsPending(); }));
  }
  // Picks the suggestion row with this text by the arrow keys and Enter.
  void choose(const QString& name, const QString& row) {
    CustomTextField* f = field(name);
    ASSERT_NE(f, nullptr);
    const bool shownList = waitFor([&] { return f->suggestionsShown() && f->rowCount() > 0; });
    ASSERT_TRUE(shownList) << "focus " << f->editor()->hasFocus() << " text "
                           << f->text().toStdString() << " pending " << f->suggestionsPending()
                           << " rows " << f->rowCount() << " active "
                           << window->isActiveWindow() << " fw "
                           << (QApplication::focusWidget()
                                   ? QApplication::focusWidget()->objectName().toStdString()
                                   : "-");
    int index = -1;
    for (int i = 0; i < f->rowCount(); ++i)
      if (auto* r = window->findChild<QWidget*>(f->input()->objectName() + ".suggestion" +
                                                QString::number(i)))
        if (auto* l = r->findChild<QLabel*>(); l && l->property("fullText").toString().contains(row))
          index = i;
    ASSERT_GE(index, 0) << row.toStdString();
    while (f->highlightedRow() < index) QTest::keyClick(f->input(), Qt::Key_Down);
    QTest::keyClick(f->input(), Qt::Key_Return);
  }
  // The welcome screen's new shop and the first-run wizard, up to the home page.
  void setUpShop() {
    // Set up the shop in the welcome screen.
    ASSERT_TRUE(click("welcome.firstShop"));
    ASSERT_TRUE(waitFor([] { return !CustomDialog::openDialogs().isEmpty(); }));
    for (auto [name, value] : {std::pair{"firstShop.shopName", "Handy Klinik"},
                               {"firstShop.firstName", "Clara"},
                               {"firstShop.lastName", "Chef"},
                               {"firstShop.email", "chef@example.de"},
                               {"firstShop.password", "passwort123"},
                               {"firstShop.repeat", "passwort123"}})
      QTest::keyClicks(shown<QLineEdit>(QString::fromLatin1(name)), QString::fromUtf8(value));
    ASSERT_TRUE(click("firstShop.create"));

    // The first-run wizard: the shop's data, then the shipped iPhone and display packages.
    ASSERT_TRUE(waitFor([&] { return shown("onboarding") != nullptr; }, 30000));
    ASSERT_TRUE(click("onboarding.next"));  // "Jetzt starten"
    ASSERT_TRUE(waitFor([&] { return shown("onboarding.step.generalLayout") != nullptr; }));
    ASSERT_TRUE(click("onboarding.next"));
    ASSERT_TRUE(waitFor([&] { return shown("onboarding.step.store") != nullptr; }));
    EXPECT_EQ(field("onboarding.storeName")->text(), "Handy Klinik");
    field("onboarding.street")->setText("Lindenallee 1");
    field("onboarding.plz")->setText("10115");
    field("onboarding.city")->setText("Berlin");
    field("onboarding.telephoneNumber")->setText("030 1234");
    ASSERT_TRUE(click("onboarding.next"));  // "Mehr Einstellungen"
    ASSERT_TRUE(waitFor([&] { return shown("onboarding.step.moreSettings") != nullptr; }));
    ASSERT_TRUE(click("onboarding.next"));
    ASSERT_TRUE(waitFor([&] { return shown("onboarding.card0") != nullptr; }));
    QTest::mouseClick(shown("onboarding.card0"), Qt::LeftButton);  // "Apple iPhone"
    ASSERT_TRUE(click("onboarding.next"));
    ASSERT_TRUE(waitFor([&] { return shown("onboarding.step.selectErrorsToLoad") != nullptr; }));
    ASSERT_TRUE(waitFor([&] { return shown("onboarding.card0") != nullptr; }));
    QTest::mouseClick(shown("onboarding.card0"), Qt::LeftButton);  // "Display"
    ASSERT_TRUE(click("onboarding.next"));                         // "Importieren"
    ASSERT_TRUE(waitFor([&] { return shown("onboarding.step.finished") != nullptr; }, 60000));
    ASSERT_TRUE(click("onboarding.next"));  // "Einrichtung abschließen"
    ASSERT_TRUE(waitFor([&] { return shown("onboarding") == nullptr; }, 30000));
    ASSERT_TRUE(waitFor([&] { return shown("home.nav.jobs") != nullptr; }, 30000));
  }
  long long jobs() { return stored(ids::jobs); }
  long long stored(const char* collection) {
    const auto shop = StoreContext::databaseId();
    return shop.empty() ? 0 : server->listDocuments(shop, collection, {}).total;
  }
  // A tile of the settings page by its title.
  bool settingsTile(const QString& title) {
    if (!click("home.nav.settings")) return false;
    QWidget* tile = nullptr;
    waitFor([&] {
      for (auto* t : window->findChildren<QWidget*>())
        if (t->isVisible() && t->objectName().startsWith("settingsHome.settings.tile"))
          if (auto* l = t->findChild<QLabel*>(t->objectName() + ".title");
              l && l->text() == title)
            tile = t;
      return tile != nullptr;
    });
    if (!tile) {
      ADD_FAILURE() << "no tile " << title.toStdString();
      return false;
    }
    QTest::mouseClick(tile, Qt::LeftButton);
    return true;
  }
};

TEST_F(FirstJobJourney, ANewShopTakesInItsFirstJob) {
  start();
  ASSERT_NO_FATAL_FAILURE(setUpShop());

  // "Auftrag anlegen".
  ASSERT_TRUE(click("home.nav.jobs"));
  ASSERT_TRUE(click("jobs.add"));
  ASSERT_NE(field("job.kunde"), nullptr);

  // "Kunde erstellen": the customer editor, and back with the stored customer.
  typeInto("job.kunde", "Erika");
  choose("job.kunde", "Kunde erstellen");
  AddCustomerScreen* customer = nullptr;
  ASSERT_TRUE(waitFor([&] { return (customer = shown<AddCustomerScreen>("addCustomerScreen")); }));
  field("addCustomer.firstName")->setText("Erika");
  field("addCustomer.lastName")->setText("Mustermann");
  field("addCustomer.street")->setText("Lindenallee 12");
  field("addCustomer.plz")->setText("10115");
  field("addCustomer.city")->setText("Berlin");
  ASSERT_TRUE(click("addCustomer.save"));
  ASSERT_TRUE(waitFor([&] { return shown<AddCustomerScreen>("addCustomerScreen") == nullptr; }));
  ASSERT_TRUE(waitFor([&] { return field("job.kunde")->text().contains("Mustermann"); }));

  // The device and the fault come from the templates the wizard brought in.
  typeInto("job.geraet", "iPhone 15 Pro");
  choose("job.geraet", "iPhone 15 Pro Max");
  ASSERT_TRUE(waitFor([&] { return field("job.geraet")->text().contains("iPhone 15 Pro Max"); }));
  typeInto("job.fehler", "Display gebr");
  choose("job.fehler", "Display gebrochen");
  typeInto("job.imei", "351234567890123");
  // Saved once the editor holds the device and fault the fields show.
  ASSERT_TRUE(waitFor([&] {
    auto* page = shown<AddJobScreen>("job");
    if (!page) return false;
    const AddJobState s = page->shownState();
    return s.device && !s.errors.empty();
  }));

  // Saved without a signature.
  ASSERT_TRUE(click("job.saveTop"));
  ASSERT_TRUE(click("job.skipSignature"));
  ASSERT_TRUE(waitFor([&] { return jobs() == 1; }, 30000));
  // The stored row alone is not the end of the save: until the page has shown it saved,
  // the back arrow still withdraws the signature request instead of leaving.
  ASSERT_TRUE(waitFor([&] {
    auto* page = shown<AddJobScreen>("job");
    return page && page->shownState().status == AddJobStatus::saved;
  }, 30000));

  // The job is in the list; its receipt reads back.
  ASSERT_TRUE(click("job.back"));
  QTableView* table = nullptr;
  ASSERT_TRUE(waitFor([&] {
    return (table = shown<QTableView>("jobs.table")) && table->model()->rowCount() == 1;
  }));
  // The customer's quick view: "Anzeigen" opens the customer editor on the stored record.
  int customerColumn = -1;
  for (int c = 0; c < table->model()->columnCount(); ++c)
    if (table->model()->index(0, c).data().toString().contains("Mustermann")) customerColumn = c;
  ASSERT_GE(customerColumn, 0);
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                    table->visualRect(table->model()->index(0, customerColumn)).center());
  ASSERT_TRUE(click("customerDialog.show"));
  ASSERT_TRUE(waitFor([&] { return shown<AddCustomerScreen>("addCustomerScreen") != nullptr; }));
  EXPECT_EQ(field("addCustomer.lastName")->text(), "Mustermann");
  EXPECT_EQ(text(window.get(), "addCustomer.title"), "Kunde bearbeiten");
  ASSERT_TRUE(click("addCustomer.back"));
  ASSERT_TRUE(waitFor([&] { return shown<AddCustomerScreen>("addCustomerScreen") == nullptr; }));

  // The edit icon at the row's end opens the job (a click elsewhere selects it).
  const QRect r =
      table->visualRect(table->model()->index(0, table->model()->columnCount() - 1));
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, r.center());
  ASSERT_TRUE(click("job.print"));
  ASSERT_TRUE(waitFor([&] { return !openedFiles.empty(); }, 30000));
  QProcess pdftotext;
  pdftotext.start("pdftotext", {QString::fromStdString(openedFiles.back()), "-"});
  ASSERT_TRUE(pdftotext.waitForFinished(30000));
  const QString receipt = QString::fromUtf8(pdftotext.readAllStandardOutput());
  EXPECT_TRUE(receipt.contains("Mustermann")) << receipt.toStdString();
  EXPECT_TRUE(receipt.contains("iPhone 15 Pro Max")) << receipt.toStdString();
  EXPECT_TRUE(receipt.contains("Display gebrochen")) << receipt.toStdString();
}

// After the first job: a storage place (whose branch is made on the way), an invoice
// whose customer is made from it, and a loaner whose device is made from it.
TEST_F(FirstJobJourney, ANewShopMakesItsPlaceInvoiceAndLoanerWithoutADeadEnd) {
  start();
  ASSERT_NO_FATAL_FAILURE(setUpShop());

  // "Lagerfachverwaltung": the shop has no branch yet; one is made from the place's field.
  ASSERT_TRUE(settingsTile("Lagerfachverwaltung"));
  ASSERT_TRUE(click("storagePlaces.add"));
  ASSERT_TRUE(waitFor([&] { return shown("storagePlace.noBranch") != nullptr; }));
  ASSERT_TRUE(click("storagePlace.createBranch"));
  for (auto [name, value] : {std::pair{"addBranch.number", "1"},
                             {"addBranch.name", "Zentrale"},
                             {"addBranch.street", "Lindenallee 1"},
                             {"addBranch.plz", "10115"},
                             {"addBranch.city", "Berlin"},
                             {"addBranch.email", "zentrale@example.de"},
                             {"addBranch.phone", "030 1234"}})
    field(QString::fromLatin1(name))->setText(QString::fromUtf8(value));
  ASSERT_TRUE(click("addBranch.save"));
  ASSERT_TRUE(waitFor([&] { return stored(ids::branches) == 1; }));
  // Left once the page says it saved: the stored row alone comes before the editor has it.
  ASSERT_TRUE(waitFor([&] {
    auto* bar = MessageBar::shownIn(window.get());
    return bar && bar->title() == "Gespeichert";
  }));
  ASSERT_TRUE(click("addBranch.back"));
  ASSERT_TRUE(waitFor([&] { return shown("storagePlace.noBranch") == nullptr; }));
  ASSERT_TRUE(waitFor([&] { return field("storagePlace.branch")->text().contains("Zentrale"); }));
  field("storagePlace.index")->setText("1");
  field("storagePlace.name")->setText("Regal A");
  ASSERT_TRUE(click("storagePlace.save"));
  ASSERT_TRUE(waitFor([&] { return stored(ids::storagePlaces) == 1; }));
  ASSERT_TRUE(click("storagePlace.back"));

  // An invoice: its customer made in the customer editor, one free line, saved.
  ASSERT_TRUE(click("home.nav.invoices"));
  ASSERT_TRUE(click("invoices.add"));
  typeInto("invoice.customer", "Jana");
  choose("invoice.customer", "Kunde erstellen");
  ASSERT_TRUE(waitFor([&] { return shown<AddCustomerScreen>("addCustomerScreen") != nullptr; }));
  field("addCustomer.firstName")->setText("Jana");
  field("addCustomer.lastName")->setText("Rechnung");
  ASSERT_TRUE(click("addCustomer.save"));
  ASSERT_TRUE(waitFor([&] { return shown<AddCustomerScreen>("addCustomerScreen") == nullptr; }));
  ASSERT_TRUE(waitFor([&] { return field("invoice.customer")->text().contains("Rechnung"); }));
  ASSERT_TRUE(click("invoice.addPosition"));
  field("invoicePosition.name")->setText("Reparatur");
  field("invoicePosition.b2c")->setText("59,50");
  ASSERT_TRUE(click("invoicePosition.save"));
  ASSERT_TRUE(waitFor([] { return CustomDialog::openDialogs().isEmpty(); }));
  // Saved once the editor holds the position and shows its sum.
  auto* invoice = shown<AddInvoiceScreen>("addInvoiceScreen");
  ASSERT_NE(invoice, nullptr);
  ASSERT_TRUE(waitFor([&] {
    auto* sum = shown<QLabel>("invoice.sum");
    return invoice->bloc()->state().positions.size() == 1 && sum &&
           sum->text().contains("59,50");
  }));
  ASSERT_TRUE(click("invoice.save"));
  ASSERT_TRUE(waitFor([&] { return stored(ids::invoices) == 1; }, 30000));
  ASSERT_TRUE(click("invoice.back"));
  ASSERT_TRUE(waitFor([&] { return shown("invoice.back") == nullptr; }));  // stored: no question
  EXPECT_TRUE(CustomDialog::openDialogs().isEmpty());

  // A loaner whose device is made in the device editor.
  ASSERT_TRUE(settingsTile("Leihgeräte"));
  ASSERT_TRUE(click("loaners.add"));
  field("addLoaner.name")->setText("Leihhandy 1");
  typeInto("addLoaner.device", "Fairfon");
  choose("addLoaner.device", "erstellen");
  AddDeviceScreen* device = nullptr;
  ASSERT_TRUE(waitFor([&] { return (device = shown<AddDeviceScreen>("addDeviceScreen")); }));
  for (auto [name, value] : {std::pair{"addDevice.group", "Smartphone"},
                             {"addDevice.manufacturer", "Fairfon"},
                             {"addDevice.modell", "FP 9"}})
    shown<QLineEdit>(QString::fromLatin1(name))->setText(QString::fromLatin1(value));
  ASSERT_TRUE(waitFor([&] { return device->bloc()->state().extra.loaded; }));
  ASSERT_TRUE(click("addDevice.save"));
  ASSERT_TRUE(waitFor([&] { return shown<AddDeviceScreen>("addDeviceScreen") == nullptr; }));
  ASSERT_TRUE(waitFor([&] { return field("addLoaner.device")->text().contains("FP 9"); }));
  field("addLoaner.imei")->setText("350000000000009");
  ASSERT_TRUE(click("addLoaner.save"));
  ASSERT_TRUE(waitFor([&] { return stored(ids::loaners) == 1; }));
}

// A new shop's customer and product exports: files named by the time in the Downloads
// folder, and a bar naming them with "Öffnen" and "Ordner öffnen".
TEST_F(FirstJobJourney, ANewShopExportsItsCustomersAndProducts) {
  start();
  ASSERT_NO_FATAL_FAILURE(setUpShop());
  const QDir downloads(QString::fromStdString(config::downloadsDir()));
  struct Case {
    const char* list;
    const char* exportButton;
    QStringList files;
  };
  for (const Case& c :
       {Case{"home.nav.customers", "customers.export", {"Kunden"}},
        Case{"home.nav.inventory", "parts.export", {"Produkte", "Produkte_Einzelteile"}}}) {
    SCOPED_TRACE(c.list);
    ASSERT_TRUE(click(QString::fromLatin1(c.list)));
    ASSERT_TRUE(click(QString::fromLatin1(c.exportButton)));
    MessageBar* bar = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
          bar = MessageBar::shownIn(window.get());
          if (bar && bar->title() != "Exportiert") bar->dismiss();  // an earlier notice
          return bar && bar->title() == "Exportiert";
        },
        30000));
    for (const QString& base : c.files) {
      const QRegularExpression name("^" + base +
                                    "_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.csv$");
      const QStringList written = downloads.entryList({base + "_*.csv"}, QDir::Files).filter(name);
      ASSERT_EQ(written.size(), 1)
          << base.toStdString() << ": " << downloads.entryList(QDir::Files).join(' ').toStdString();
      EXPECT_TRUE(bar->text().contains(written.front() + "\n")) << bar->text().toStdString();
    }
    EXPECT_TRUE(
        bar->text().endsWith("Ordner: " + QDir::toNativeSeparators(downloads.absolutePath())))
        << bar->text().toStdString();
    auto* open = bar->findChild<QAbstractButton*>("messageBar.action");
    auto* folder = bar->findChild<QAbstractButton*>("messageBar.action2");
    ASSERT_TRUE(open && folder);
    EXPECT_EQ(open->text(), "Öffnen");
    EXPECT_EQ(folder->text(), "Ordner öffnen");
    bar->dismiss();
  }
}

}  // namespace
}  // namespace korvanto::test
