// The customer list, editor, accounting-service sync dialog and kiosk, driven like a user
// drives them, on the real containers and repositories over an embedded shop; the
// accounting service is the loopback fake.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QWindow>

#include "components/custom_dialog.h"
#include "components/message_bar.h"
#include "components/page_host.h"
#include "components/text_field.h"
#include "features/customers/screens/add_customer_screen.h"
#include "features/customers/screens/customer_sync_dialog.h"
#include "features/customers/screens/customers_screen.h"
#include "features/customers/screens/self_add_customer.h"
#include "functions/partner/lexoffice_fake.h"
#include "packages/customer_repository/appwrite_customer_repository.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "ui/look_at.h"
#include "ui/markup_check.h"
#include "ui/ui_fixture.h"
#include "../../tools/korvanto-screens/dialog_fit.h"

namespace korvanto::test {
namespace {

class CustomersPages : public UiTest {
 protected:
  std::shared_ptr<AppwriteCustomerRepository> customers;
  std::shared_ptr<AppwriteJobRepository> jobs;
  std::unique_ptr<StackedPageHost> host;
  std::shared_ptr<CustomerBloc> bloc;
  CustomersScreen* list = nullptr;
  std::vector<QString> copied;
  std::vector<QUrl> opened;

  void SetUp() override {
    UiTest::SetUp();
    server->createDatabase(ids::globalDatabase, "global", "");
    server->createCollection(ids::globalDatabase, ids::stores, "stores");
    const std::string team = "team:" + teamId;
    server->createDocument(ids::globalDatabase, ids::stores, "store1",
                           Json{{"storeName", "Werkstatt"},
                                {"customerNumber", 23000},
                                {"deliveryNumber", 70000},
                                // Counters that lag behind: the list counts for itself.
                                {"customerCount", 99},
                                {"supplierCount", 99}},
                           std::vector<std::string>{"read(\"" + team + "\")",
                                                    "update(\"" + team + "\")"});
    customers = std::make_shared<AppwriteCustomerRepository>(user);
    jobs = std::make_shared<AppwriteJobRepository>(user);
  }
  void TearDown() override {
    host.reset();
    if (bloc) bloc->close();
    bloc.reset();
    UiTest::TearDown();
  }

  static Customer person(const std::string& first, const std::string& last,
                         const std::string& category = "Person") {
    Customer c = Customer::empty();
    c.firstName = first;
    c.lastName = last;
    c.street = "Hauptstr. 1";
    c.plz = "12345";
    c.city = "Musterstadt";
    c.category = category;
    return c;
  }
  Customer seed(Customer c) { return customers->createCustomer(c); }
  long long stored() { return server->listDocuments(shopDb, ids::customers, {}).total; }

  void open(bool mobile = false, CustomerEditorOptions editor = {}) {
    host = std::make_unique<StackedPageHost>();
    bloc = startCustomerBloc(customers, jobs);
    list = new CustomersScreen(
        bloc, {.mobile = mobile,
               .openUrl = [this](const QUrl& url) { opened.push_back(url); },
               .copyText = [this](const QString& text) { copied.push_back(text); },
               .editor = std::move(editor)});
    host->addWidget(list);
    host->resize(1200, 800);
    host->show();
    QVERIFY(QTest::qWaitForWindowExposed(host.get()));
  }
  QTableView* table() { return find<QTableView>(list, "customers.table"); }
  int rows() { return table()->model()->rowCount(); }
  QString cell(int row, int column) {
    return table()->model()->index(row, column).data().toString();
  }
  void clickCell(int row, int column) {
    const QRect r = table()->visualRect(table()->model()->index(row, column));
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, r.center());
  }
  void click(const QWidget* root, const QString& name) {
    auto* w = find<QAbstractButton>(root, name);
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton);
  }
  AddCustomerScreen* page() { return dynamic_cast<AddCustomerScreen*>(host->currentWidget()); }
  void type(QWidget* root, const QString& field, const QString& text) {
    auto* f = find<CustomTextField>(root, field + "Field");
    ASSERT_NE(f, nullptr);
    f->setText(text);
  }
};

TEST_F(CustomersPages, ListsCustomersAndSuppliersApartWithTheirOwnTotals) {
  for (int i = 0; i < 27; ++i) seed(person("Kunde", "Nr" + std::to_string(i)));
  seed(person("Lia", "Lieferant", "Lieferant"));
  auto other = person("Carla", "Company", "Company");
  other.email = "carla@example.de";
  other.telephone = "0301234";
  seed(other);
  open();

  EXPECT_EVENTUALLY_EQ(text(list, "customers.count"), QString("Kunden (28)"));
  EXPECT_EQ(rows(), 25);
  // The highest number first; a "Company" is a customer.
  EXPECT_EQ(cell(0, 1), "Carla");
  EXPECT_EQ(cell(0, 7), "carla@example.de");
  EXPECT_EQ(cell(0, 8), "0301234");

  click(list, "customers.suppliers");
  EXPECT_EVENTUALLY_EQ(text(list, "customers.count"), QString("Kunden (1)"));
  EXPECT_EQ(cell(0, 2), "Lieferant");
  // A search stays in force across the switch; clearing it returns to the customers.
  auto* search = find<QLineEdit>(list, "customers.search");
  EXPECT_EQ(search->placeholderText(), "Suche nach einem Kunden");
  QTest::keyClicks(search, "Lia");
  EXPECT_EVENTUALLY_EQ(bloc->state().query, std::optional<std::string>("Lia"));
  EXPECT_EQ(bloc->state().filter, true);
  EXPECT_EVENTUALLY_EQ(rows(), 1);
  click(list, "customers.reset");
  EXPECT_EVENTUALLY_EQ(text(list, "customers.count"), QString("Kunden (28)"));
  EXPECT_FALSE(bloc->state().filter);
}

// A name typed like markup shows as typed when pointed at: in the table's tooltip and, cut
// short on a narrow window's card, in the card's.
TEST_F(CustomersPages, ToolTipsShowTheNameAsTyped) {
  const QString name =
      kTypedFett + QStringLiteral(" Bäckerei Schulz GmbH & Co. KG Filiale Potsdam-Babelsberg "
                                  "Industriestraße 45a im Hinterhof links neben dem Tor");
  seed(person(name.toStdString(), "Schulz"));
  open();
  EXPECT_EVENTUALLY_EQ(rows(), 1);
  EXPECT_EQ(cellToolTipsShowingAsTyped(*table()->model(), kTypedFett), 1);
  host.reset();
  bloc->close();
  open(true);
  host->resize(400, 800);
  EXPECT_TRUE(waitFor([&] { return toolTipsShowingAsTyped(list, kTypedFett) >= 1; }));
}

// A read the backend refuses (the session gone) is said as such, in the table and on a
// narrow window's cards, never shown as "Kunden (0)" and "Keine Kunden"; the next read
// that works shows the customers again.
TEST_F(CustomersPages, AFailedReadIsSaidAndNeverShownAsAnEmptyList) {
  seed(person("Erika", "Muster"));
  for (const bool mobile : {false, true}) {
    customers = std::make_shared<AppwriteCustomerRepository>(guest());
    open(mobile);
    QLabel* empty = nullptr;
    ASSERT_TRUE(waitFor([&] {
      empty = list->findChild<QLabel*>(mobile ? "customers.cardsEmpty" : "customers.empty");
      return bloc->state().status == CatalogueListStatus::error && empty &&
             empty->text().contains("konnten nicht geladen werden");
    })) << mobile;
    EXPECT_EQ(text(list, "customers.count"), QString("Kunden")) << mobile;
    EXPECT_FALSE(empty->text().contains("Keine Kunden")) << mobile;
    EXPECT_TRUE(empty->text().contains("„Neu laden“ versucht es erneut")) << mobile;
    if (!mobile) lookAt(list, "customers-read-failed");
    bloc->close();
  }

  customers = std::make_shared<AppwriteCustomerRepository>(user);
  open();
  EXPECT_EVENTUALLY_EQ(text(list, "customers.count"), QString("Kunden (1)"));
  EXPECT_FALSE(find<QLabel>(list, "customers.empty")->isVisible());
}

TEST_F(CustomersPages, MailAndPhoneCellsCopyAtTheDeskAndOpenOnMobiles) {
  auto c = person("Carla", "Company", "Company");
  c.email = "carla@example.de";
  c.mobile = "+49 170 1";
  c.telephone = "0301234";
  seed(c);
  seed(person("Ohne", "Kontakt"));
  for (bool mobile : {false, true}) {
    SCOPED_TRACE(mobile);
    copied.clear();
    opened.clear();
    if (bloc) bloc->close();
    open(mobile);
    EXPECT_EVENTUALLY_EQ(rows(), 2);
    const int carla = cell(0, 1) == "Carla" ? 0 : 1;
    // An empty cell does nothing.
    clickCell(1 - carla, 7);
    clickCell(1 - carla, 8);
    clickCell(carla, 7);
    clickCell(carla, 8);
    if (mobile) {
      EXPECT_TRUE(copied.empty());
      ASSERT_EQ(opened.size(), 2u);
      EXPECT_EQ(opened[0].toString(), "mailto:carla@example.de");
      EXPECT_EQ(opened[1].scheme(), "tel");
      EXPECT_EQ(opened[1].path(), "+49 170 1");  // the mobile number before the telephone
    } else {
      EXPECT_TRUE(opened.empty());
      EXPECT_EQ(copied, (std::vector<QString>{"carla@example.de", "+49 170 1"}));
      MessageBar* bar = nullptr;
      ASSERT_TRUE(waitFor([&] { return (bar = MessageBar::shownIn(list)) != nullptr; }));
      EXPECT_EQ(bar->title(), "Kopiert");
    }
    // No editor opened by the cells.
    EXPECT_EQ(host->currentWidget(), list);
  }
}

TEST_F(CustomersPages, TheListsHeadersAreWholeInAWideWindow) {
  // As the demo shop has them: no firm, no street, a long double name, a long address.
  auto a = person("Maximilian", "Schneider-Hoffmann");
  a.street = "";
  a.email = "maximilian.schneider@example.de";
  a.city = "Berlin";
  a.plz = "10115";
  seed(a);
  auto b = person("Erika", "Mustermann");
  b.street = "";
  b.city = "Berlin";
  seed(b);
  open();
  // The content area of a 1280 px window beside the side bar.
  host->resize(1010, 800);
  EXPECT_EVENTUALLY_EQ(rows(), 2);
  settleLayout(list);
  auto* header = table()->horizontalHeader();
  for (int c = 0; c < header->count(); ++c) {
    const QString title = table()->model()->headerData(c, Qt::Horizontal).toString();
    SCOPED_TRACE(title.toStdString());
    EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c));
  }
  // Short values whole: no "Ber…" while an empty column takes the room.
  const QFontMetrics fm(table()->font());
  EXPECT_GE(header->sectionSize(6), fm.horizontalAdvance("Berlin") + 24);
  EXPECT_GE(header->sectionSize(1), fm.horizontalAdvance("Maximilian") + 24);
  EXPECT_EQ(screens::textFitProblems(list).toStdString(), "");
}

TEST_F(CustomersPages, TheEditorSavesOnceThenEditsTheStoredRecord) {
  open();
  EXPECT_EVENTUALLY_EQ(text(list, "customers.count"), QString("Kunden (0)"));
  click(list, "customers.add");
  AddCustomerScreen* p = page();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(text(p, "addCustomer.title"), "Kunde anlegen");
  // The number's row is there, greyed, before the number is given: saving moves no row.
  auto* numberField = find<CustomTextField>(p, "addCustomer.numberField");
  EXPECT_TRUE(numberField->isVisibleTo(p));
  EXPECT_TRUE(numberField->input()->isReadOnly());
  EXPECT_EQ(numberField->input()->placeholderText(), "wird beim Speichern vergeben");
  EXPECT_FALSE(find<QToolButton>(p, "addCustomer.delete")->isVisibleTo(p));
  auto* firstNameField = find<CustomTextField>(p, "addCustomer.firstNameField");
  const QPoint firstNameAt = firstNameField->mapTo(p, QPoint(0, 0));
  type(p, "addCustomer.firstName", "Erika");
  type(p, "addCustomer.lastName", "Muster");
  type(p, "addCustomer.email", "kein-at");
  click(p, "addCustomer.save");
  EXPECT_EQ(find<CustomTextField>(p, "addCustomer.emailField")->error(),
            "Bitte gültige E-Mail-Adresse eingeben");
  type(p, "addCustomer.email", "erika@example.de");

  std::vector<AddCustomerStatus> seen;
  p->bloc()->listenOn(p, [&](const AddCustomerState& s) { seen.push_back(s.status); });
  // A double click stores one customer.
  click(p, "addCustomer.save");
  click(p, "addCustomer.save");
  EXPECT_EVENTUALLY_EQ(p->bloc()->state().status, AddCustomerStatus::saved);
  ASSERT_TRUE(waitUntilHandled(p->bloc()));
  EXPECT_EQ(stored(), 1);
  const Customer first = *p->bloc()->state().customer;
  EXPECT_EQ(first.category, "Kunde");  // "Person" reads back as a customer
  EXPECT_EQ(server->getDocument(shopDb, ids::customers, first.id, {})["category"], "Person");
  EXPECT_EQ(first.number, "23001");
  EXPECT_EVENTUALLY_EQ(text(p, "addCustomer.title"), QString("Kunde bearbeiten"));
  EXPECT_EQ(find<CustomTextField>(p, "addCustomer.numberField")->text(), "23001");
  EXPECT_FALSE(numberField->input()->isReadOnly());
  EXPECT_EQ(settled([&] { return firstNameField->mapTo(p, QPoint(0, 0)); }), firstNameAt);

  // The next save edits: the page refills from the stored record before it hears of it.
  seen.clear();
  type(p, "addCustomer.firm", "Muster GmbH");
  QTest::keyClick(p, Qt::Key_S, Qt::ControlModifier);
  ASSERT_TRUE(waitFor([&] { return seen.size() >= 3; }));
  EXPECT_EQ(stored(), 1);
  EXPECT_EQ(seen, (std::vector<AddCustomerStatus>{AddCustomerStatus::loading,
                                                  AddCustomerStatus::initial,
                                                  AddCustomerStatus::saved}));
  EXPECT_EQ(server->getDocument(shopDb, ids::customers, first.id, {})["category"], "Company");

  // Leaving the editor shows the list's first page again.
  click(p, "addCustomer.back");
  EXPECT_EVENTUALLY_EQ(host->currentWidget(), static_cast<QWidget*>(list));
  EXPECT_EVENTUALLY_EQ(rows(), 1);
}

TEST_F(CustomersPages, AnEmptyContactIdCountsAsUnlinkedAndTheCustomerIsDeleted) {
  auto c = person("Leer", "Verknüpft");
  c.lexContactId = "";
  const Customer customer = seed(c);
  open();
  EXPECT_EVENTUALLY_EQ(rows(), 1);
  clickCell(0, 1);
  AddCustomerScreen* p = page();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(find<QToolButton>(p, "addCustomer.delete")->isVisibleTo(p));
  EXPECT_TRUE(find<QWidget>(p, "addCustomer.category")->isVisibleTo(p));
  EXPECT_FALSE(find<QWidget>(p, "addCustomer.openLexoffice")->isVisibleTo(p));
  click(p, "addCustomer.delete");
  QWidget* dialog = nullptr;
  ASSERT_TRUE(waitFor([&] {
    return (dialog = qApp->findChild<QWidget*>("deleteDialog")) != nullptr ||
           (!CustomDialog::openDialogs().isEmpty() &&
            (dialog = CustomDialog::openDialogs().last()) != nullptr);
  }));
  click(dialog, "deleteDialog.confirm");
  EXPECT_EVENTUALLY_EQ(stored(), 0LL);
  EXPECT_EVENTUALLY_EQ(host->currentWidget(), static_cast<QWidget*>(list));
  (void)customer;
}

// Stores like the real repository and then fails on the jobs' copies, as a job write
// refused by the server would.
class CopiesFailCustomerRepository : public AppwriteCustomerRepository {
 public:
  using AppwriteCustomerRepository::AppwriteCustomerRepository;
  Customer updateCustomer(const Customer& customer,
                          const std::optional<Customer>& base = std::nullopt) override {
    const Customer stored = AppwriteCustomerRepository::updateCustomer(customer, base);
    throw CustomerCopiesIncomplete(stored, "Auftrag 120001 konnte nicht geändert werden");
  }
};

TEST_F(CustomersPages, ACustomerStoredWithoutAllJobCopiesIsKeptAndSaidSo) {
  const Customer customer = seed(person("Max", "Muster"));
  auto failing = std::make_shared<CopiesFailCustomerRepository>(user);
  host = std::make_unique<StackedPageHost>();
  host->resize(1000, 800);
  host->show();
  auto* p = routeToCustomer(host.get(), {.customers = failing, .jobs = jobs}, customer);
  type(p, "addCustomer.city", "Neustadt");
  click(p, "addCustomer.save");
  EXPECT_EVENTUALLY_EQ(p->bloc()->state().status, AddCustomerStatus::error);
  const AddCustomerState s = p->bloc()->state();
  ASSERT_TRUE(s.customer);
  EXPECT_EQ(s.customer->city, "Neustadt");  // the stored version, not the old one
  EXPECT_TRUE(s.messageOverride);
  MessageBar* bar = nullptr;
  ASSERT_TRUE(waitFor([&] { return (bar = MessageBar::shownIn(p)) != nullptr; }));
  EXPECT_EQ(bar->text(),
            "Der Kunde wurde gespeichert, aber nicht in allen seinen Aufträgen aktualisiert "
            "(Auftrag 120001 konnte nicht geändert werden)");
  EXPECT_EQ(find<CustomTextField>(p, "addCustomer.cityField")->text(), "Neustadt");
  EXPECT_EQ(server->getDocument(shopDb, ids::customers, customer.id, {})["city"], "Neustadt");
}

// The customer open here was changed at another place meanwhile: a field changed at
// both places is not overwritten unasked; the page names it and stores the version
// chosen, with the other place's other changes kept.
TEST_F(CustomersPages, ASaveOverAChangeMadeElsewhereAsksWhichVersionToKeep) {
  const Customer customer = seed(person("Max", "Muster"));
  host = std::make_unique<StackedPageHost>();
  host->resize(1000, 800);
  host->show();
  auto* p = routeToCustomer(host.get(), {.customers = customers, .jobs = jobs}, customer);
  auto storedField = [&](const char* key) {
    return server->getDocument(shopDb, ids::customers, customer.id, {}).value(key, Json());
  };
  auto dialogShown = [&]() -> CustomDialog* {
    CustomDialog* dialog = nullptr;
    if (!waitFor([&] {
          const auto open = CustomDialog::openDialogs();
          return !open.isEmpty() && (dialog = open.last())->objectName() == "changedElsewhere";
        }))
      return nullptr;
    return dialog;
  };
  const std::string note = "Zweitfenster: bevorzugt Rückruf abends.";

  struct Round {
    const char* choice;
    std::string elsewhere, typed, kept, city;
  };
  for (const Round& r : {Round{"changedElsewhere.mine", "0160 1111111", "0171 2222222",
                               "0171 2222222", "Neustadt"},
                         Round{"changedElsewhere.theirs", "0160 3333333", "0171 4444444",
                               "0160 3333333", "Altstadt"}}) {
    SCOPED_TRACE(r.choice);
    // The other window stores its note and a mobile number while this page is open.
    server->updateDocument(shopDb, ids::customers, customer.id,
                           Json{{"mobile", r.elsewhere}, {"notice", note}}, std::nullopt);
    type(p, "addCustomer.mobile", QString::fromStdString(r.typed));
    const Json cityBefore = storedField("city");
    type(p, "addCustomer.city", QString::fromStdString(r.city));
    // Ctrl+S: a click right after the dialog's would count as a double click.
    QTest::keyClick(p, Qt::Key_S, Qt::ControlModifier);
    CustomDialog* dialog = dialogShown();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->heading()->text(), "An anderer Stelle geändert");
    EXPECT_EQ(text(dialog, "changedElsewhere.label.0"), "Mobilnummer");
    if (std::string(r.choice) == "changedElsewhere.mine") lookAt(dialog, "changed-elsewhere");
    EXPECT_EQ(storedField("mobile"), r.elsewhere);  // nothing overwritten, nothing else written
    EXPECT_EQ(storedField("city"), cityBefore);

    click(dialog, r.choice);
    // The page has heard of the save (the next one is not one too many).
    ASSERT_TRUE(waitForBar(p, "Gespeichert"));
    dismissBar(p);
    EXPECT_EQ(storedField("mobile"), r.kept);
    EXPECT_EQ(storedField("city"), r.city);
    EXPECT_EQ(storedField("notice"), note);  // the other window's note stays
    // The page shows what is stored now, the note of the other window included.
    EXPECT_EVENTUALLY_EQ(find<CustomTextField>(p, "addCustomer.mobileField")->text(),
                         QString::fromStdString(r.kept));
    EXPECT_EQ(find<CustomTextField>(p, "addCustomer.noticeField")->text(),
              QString::fromStdString(note));
  }
}

// Notes typed in lines are stored in lines and come back in lines.
TEST_F(CustomersPages, NotesTypedInLinesAreStoredAndShownInLines) {
  const Customer customer = seed(person("Max", "Muster"));
  const QString typed = QStringLiteral("Rückruf nur abends\nRechnung an die Firma");
  auto openEditor = [&] {
    host = std::make_unique<StackedPageHost>();
    host->resize(1000, 800);
    host->show();
    return routeToCustomer(host.get(), {.customers = customers, .jobs = jobs},
                           customers->getCustomerById(customer.id));
  };
  auto* p = openEditor();
  QTextEdit* notes = find<CustomTextField>(p, "addCustomer.noticeField")->multilineInput();
  ASSERT_NE(notes, nullptr);
  typeLines(notes, typed.split(QLatin1Char('\n')));
  QTest::keyClick(p, Qt::Key_S, Qt::ControlModifier);
  ASSERT_TRUE(waitForBar(p, "Gespeichert"));
  EXPECT_EQ(server->getDocument(shopDb, ids::customers, customer.id, {})["notice"],
            typed.toStdString());

  p = openEditor();
  notes = find<CustomTextField>(p, "addCustomer.noticeField")->multilineInput();
  EXPECT_EVENTUALLY_EQ(notes->toPlainText(), typed);
  EXPECT_EQ(notes->document()->blockCount(), 2);
}

TEST_F(CustomersPages, SyncComparesExactlyAndTakesTheContactWithOnePut) {
  LexofficeFake lex;
  const std::string id = lex.addContact(
      Json{{"version", 3},
           {"roles", {{"customer", {{"number", 10007}}}}},
           {"person", {{"salutation", "Frau"}, {"firstName", "Erika"}, {"lastName", "Muster"}}},
           {"addresses",
            {{"billing", Json::array({{{"street", "Neue Str. 2"}, {"zip", "54321"},
                                       {"city", "Neustadt"}, {"countryCode", "DE"}}})}}}});
  auto linkedRepo = std::make_shared<AppwriteCustomerRepository>(user, lex.connection());
  // An unlinked customer with the same first name and another salutation; no e-mail.
  auto c = person("Erika", "Muster");
  c.anrede = "Herr";
  c.email = "erika@example.de";
  const Customer customer = seed(c);
  host = std::make_unique<StackedPageHost>();
  host->resize(1100, 850);
  host->show();
  auto* p = routeToCustomer(
      host.get(), {.customers = linkedRepo, .jobs = jobs, .options = {.accountingConnected = true}},
      customer);
  EXPECT_FALSE(find<CustomTextField>(p, "addCustomer.numberField")->isVisibleTo(p));
  click(p, "addCustomer.sync");
  CustomDialog* dialog = nullptr;
  ASSERT_TRUE(waitFor([&] {
    return !CustomDialog::openDialogs().isEmpty() &&
           (dialog = CustomDialog::openDialogs().last())->objectName() == "customerSync";
  }));
  EXPECT_TRUE(find<CustomTextField>(dialog, "customerSync.contactIdField")->text().isEmpty());
  find<CustomTextField>(dialog, "customerSync.contactIdField")->setText(QString::fromStdString(id));
  click(dialog, "customerSync.load");
  ASSERT_TRUE(waitFor([&] { return dialog->findChild<QLabel*>("customerSync.lexoffice.person"); }));
  auto line = [&](const char* name) { return dialog->findChild<QLabel*>(name); };
  EXPECT_EQ(line("customerSync.lexoffice.person")->text(), "Person: Frau Erika Muster");
  EXPECT_EQ(line("customerSync.korvanto.person")->text(), "Person: Herr Erika Muster");
  EXPECT_FALSE(line("customerSync.lexoffice.person")->property("equal").toBool());
  EXPECT_FALSE(line("customerSync.korvanto.person")->property("equal").toBool());
  // A contact without address: nothing after the label, and red beside the customer's.
  EXPECT_EQ(line("customerSync.lexoffice.email")->text(), "E-Mail: ");
  EXPECT_FALSE(line("customerSync.korvanto.email")->property("equal").toBool());
  EXPECT_FALSE(line("customerSync.korvanto.place")->property("equal").toBool());
  EXPECT_FALSE(line("customerSync.korvanto.street")->property("equal").toBool());

  click(dialog, "customerSync.synchronise");
  EXPECT_EVENTUALLY_EQ(p->bloc()->state().status, AddCustomerStatus::saved);
  const Customer merged = *p->bloc()->state().customer;
  EXPECT_EQ(merged.lexContactId, id);
  EXPECT_EQ(merged.street, "Neue Str. 2");
  EXPECT_EQ(merged.anrede, "Frau");
  EXPECT_EQ(merged.email.value_or("-"), "");  // the service has none
  EXPECT_EQ(merged.version, 4);  // the service's version after the write
  EXPECT_EQ(lex.requests("PUT", "/v1/contacts/" + id).size(), 1u);
  // Linked now: no category choice, no delete icon, the contact can be opened.
  EXPECT_EVENTUALLY_EQ(find<QWidget>(p, "addCustomer.openLexoffice")->isVisibleTo(p), true);
  EXPECT_FALSE(find<QWidget>(p, "addCustomer.category")->isVisibleTo(p));
  EXPECT_FALSE(find<QToolButton>(p, "addCustomer.delete")->isVisibleTo(p));
}

// The history lists the customer's jobs 25 a page, newest number first: those that name
// the customer by id and older ones whose stored customer holds the id; "Anzeigen" opens
// the job.
TEST_F(CustomersPages, TheHistoryPagesThroughTheCustomersJobsAndOpensOne) {
  const Customer customer = seed(person("Max", "Muster"));
  const Customer other = seed(person("Eva", "Anders"));
  auto write = [&](int number, const Customer& c, bool byId) {
    Job job;
    job.number = std::to_string(100000 + number);
    job.modell = "Fono X" + std::to_string(number);
    job.imei = "35" + std::to_string(number);
    if (byId) job.customerId = c.id;
    return server
        ->createDocument(shopDb, ids::jobs, "unique()", job.toEntity().toJson(c), std::nullopt)
        .at("$id")
        .get<std::string>();
  };
  for (int i = 1; i <= 25; ++i) write(i, customer, true);
  const std::string oldest = write(0, customer, false);  // stored before jobs kept the id
  write(30, other, true);

  std::vector<std::string> opened;
  host = std::make_unique<StackedPageHost>();
  host->resize(1000, 900);
  host->show();
  auto* p = routeToCustomer(
      host.get(),
      {.customers = customers,
       .jobs = jobs,
       .options = {.openJob = [&](QWidget*, const std::string& id) { opened.push_back(id); }}},
      customer);
  auto* pager = find<QPushButton>(p, "addCustomer.history.pageIndicator");
  auto row = [&](int i) { return p->findChild<QWidget*>(QStringLiteral("addCustomer.history%1").arg(i)); };
  EXPECT_FALSE(pager->isVisibleTo(p));
  EXPECT_EQ(row(0), nullptr);  // folded: nothing read yet

  click(p, "addCustomer.historyToggle");
  ASSERT_TRUE(waitFor([&] { return row(24) != nullptr; }));
  EXPECT_EQ(row(25), nullptr);
  EXPECT_TRUE(pager->isVisibleTo(p));
  EXPECT_EQ(pager->text(), "1 / 2");
  EXPECT_EQ(text(row(0), "addCustomer.history0.number"), "100025");

  click(p, "addCustomer.history.nextPage");
  EXPECT_EVENTUALLY_EQ(pager->text(), QString("2 / 2"));
  ASSERT_TRUE(waitFor([&] { return row(0) != nullptr && row(1) == nullptr; }));
  EXPECT_EQ(text(row(0), "addCustomer.history0.number"), "100000");
  click(p, "addCustomer.history.nextPage");  // past the last page: stays
  ASSERT_TRUE(waitUntilHandled(p->bloc()));
  EXPECT_EVENTUALLY_EQ(p->bloc()->state().status, AddCustomerStatus::loaded);
  EXPECT_EQ(pager->text(), "2 / 2");
  click(row(0), "addCustomer.history0.open");
  EXPECT_EQ(opened, std::vector<std::string>{oldest});

  click(p, "addCustomer.history.previousPage");
  EXPECT_EVENTUALLY_EQ(pager->text(), QString("1 / 2"));
  ASSERT_TRUE(waitFor([&] { return row(24) != nullptr; }));
  click(p, "addCustomer.historyToggle");
  ASSERT_TRUE(waitFor([&] { return row(0) == nullptr; }));
  EXPECT_FALSE(pager->isVisibleTo(p));
}

// "Mit Auftrag speichern" stores the customer and hands it to a new job; the editor goes
// once that job's page is gone.
TEST_F(CustomersPages, SavingWithAJobHandsTheStoredCustomerToTheJobAndThenLeaves) {
  host = std::make_unique<StackedPageHost>();
  host->addWidget(new QWidget);
  host->resize(1000, 900);
  host->show();
  std::optional<Customer> forJob;
  std::function<void()> jobClosed;
  std::optional<std::optional<Customer>> handedBack;
  auto* p = routeToCustomer(
      host->widget(0),
      {.customers = customers,
       .jobs = jobs,
       .options = {.createJob =
                       [&](QWidget*, const Customer& c, std::function<void()> closed) {
                         forJob = c;
                         jobClosed = std::move(closed);
                       }}},
      std::nullopt, [&](std::optional<Customer> c) { handedBack = c; });
  type(p, "addCustomer.firstName", "Jana");
  type(p, "addCustomer.lastName", "Neu");
  click(p, "addCustomer.saveWithJob");
  ASSERT_TRUE(waitFor([&] { return forJob.has_value(); }));
  EXPECT_FALSE(forJob->id.empty());
  EXPECT_EQ(forJob->lastName, "Neu");
  EXPECT_EQ(stored(), 1);
  EXPECT_EQ(host->currentWidget(), p);  // still there under the job
  jobClosed();
  ASSERT_TRUE(waitFor([&] { return handedBack.has_value(); }));
  ASSERT_TRUE(*handedBack);
  EXPECT_EQ((*handedBack)->id, forJob->id);
  EXPECT_EQ(host->currentWidget(), host->widget(0));
}

// Escape in the open category list closes that list and nothing else, however it was
// opened; the page's own Escape waits for the next one.
TEST_F(CustomersPages, EscapeInTheOpenCategoryListClosesOnlyTheList) {
  open();
  host->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
  click(list, "customers.add");
  AddCustomerScreen* p = page();
  ASSERT_NE(p, nullptr);
  auto* firstName = find<CustomTextField>(p, "addCustomer.firstNameField");
  QTest::mouseClick(firstName->editor(), Qt::LeftButton);
  QTest::keyClicks(firstName->editor(), QStringLiteral("Yildiz"));  // changes to lose
  auto* combo = find<QComboBox>(p, "addCustomer.category");
  ASSERT_NE(combo, nullptr);
  const std::vector<std::function<void()>> openers{
      [&] { QTest::mouseClick(combo, Qt::LeftButton); },
      [&] {
        combo->setFocus(Qt::TabFocusReason);
        QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
      },
  };
  for (std::size_t i = 0; i < openers.size(); ++i) {
    SCOPED_TRACE(i);
    openers[i]();
    ASSERT_TRUE(waitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    QWidget* popup = QApplication::activePopupWidget();
    QTest::keyClick(popup->focusWidget() ? popup->focusWidget() : popup, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(CustomDialog::openDialogs().empty());
    EXPECT_EQ(host->currentWidget(), p);
    // The offscreen platform leaves the closed list's window active; a desktop's window
    // manager gives the page's window back.
    host->windowHandle()->requestActivate();
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == host.get(); }));
  }
  // The next Escape is the page's: it asks before the typed name is lost.
  QTest::keyClick(combo, Qt::Key_Escape);
  ASSERT_TRUE(waitFor([] { return !CustomDialog::openDialogs().empty(); }));
  for (auto* d : CustomDialog::openDialogs()) d->reject();
  EXPECT_EQ(host->currentWidget(), p);
  EXPECT_EQ(firstName->text(), QStringLiteral("Yildiz"));
}

class Kiosk : public CustomersPages {
 protected:
  std::unique_ptr<QWidget> window;
  QPointer<SelfAddCustomer> kiosk;
  std::string shopPin;
  bool left = false;

  void openKiosk(int width = 1100) {
    window = std::make_unique<QWidget>();
    window->resize(width, 760);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    kiosk = SelfAddCustomer::open(
        window.get(), {.pin = [this] { return shopPin; },
                       .makeEditor =
                           [this](Language language) {
                             return std::make_shared<AddCustomerBloc>(
                                 customers, jobs,
                                 AddCustomerArgs{.kiosk = true, .language = language});
                           },
                       .left = [this] { left = true; }});
  }
  void TearDown() override {
    window.reset();
    CustomersPages::TearDown();
  }
  AddCustomerScreen* shownEditor() {
    for (auto* page : kiosk->findChildren<QWidget*>("addCustomerScreen"))
      if (page->isVisible()) return dynamic_cast<AddCustomerScreen*>(page);
    return nullptr;
  }
  void tryToLeave() {
    QTest::keyClick(kiosk, Qt::Key_Escape);
    QTest::keyClick(kiosk, Qt::Key_Left, Qt::AltModifier);
    window->close();
    QApplication::processEvents();
  }
};

TEST_F(Kiosk, OnlyTheShopsPinLeavesAndAnEmptyPinNever) {
  for (const std::string& pin : {std::string(""), std::string("4711")}) {
    SCOPED_TRACE(pin);
    shopPin = pin;
    left = false;
    openKiosk();
    tryToLeave();
    EXPECT_FALSE(left);
    EXPECT_TRUE(kiosk && kiosk->isVisible());
    EXPECT_TRUE(window->isVisible());
    // The back arrow asks for the PIN; an empty field confirmed does not leave.
    click(kiosk, "selfAddCustomer.back");
    EXPECT_TRUE(kiosk->pinPanelShown());
    click(kiosk, "selfAddCustomer.confirm");
    EXPECT_FALSE(kiosk->pinPanelShown());
    EXPECT_FALSE(left);
    // A wrong PIN clears the field and hides the panel.
    click(kiosk, "selfAddCustomer.back");
    find<CustomTextField>(kiosk, "selfAddCustomer.pinField")->setText("1234");
    click(kiosk, "selfAddCustomer.confirm");
    EXPECT_FALSE(left);
    EXPECT_TRUE(find<CustomTextField>(kiosk, "selfAddCustomer.pinField")->text().isEmpty());
    if (!pin.empty()) {
      // With the PIN in the field the system's back action leaves.
      click(kiosk, "selfAddCustomer.back");
      find<CustomTextField>(kiosk, "selfAddCustomer.pinField")->setText("4711");
      QTest::keyClick(kiosk, Qt::Key_Escape);
      EXPECT_TRUE(left);
      EXPECT_EVENTUALLY_EQ(kiosk.isNull(), true);
    }
    window.reset();
  }
}

TEST_F(Kiosk, ATurkishCustomerRegistersAndTheNextStartsEmpty) {
  shopPin = "4711";
  openKiosk();
  click(kiosk, "selfAddCustomer.language3");
  auto* p = shownEditor();
  ASSERT_NE(p, nullptr);
  bool translated = false;
  for (auto* l : find<QWidget>(p, "addCustomer.firstNameField")->findChildren<QLabel*>())
    translated = translated || l->text().startsWith(QString::fromUtf8("İlk adi"));
  EXPECT_TRUE(translated);
  EXPECT_EQ(find<QPushButton>(p, "addCustomer.save")->text(), "müşteriyi kaydet");
  for (const char* hidden : {"addCustomer.numberField", "addCustomer.noticeField",
                             "addCustomer.category", "addCustomer.saveWithJob"})
    EXPECT_FALSE(find<QWidget>(p, hidden)->isVisibleTo(p)) << hidden;
  type(p, "addCustomer.firstName", "Ayşe");
  type(p, "addCustomer.lastName", "Yılmaz");
  type(p, "addCustomer.firm", "Yılmaz Ltd");
  click(p, "addCustomer.save");
  MessageBar* bar = nullptr;
  ASSERT_TRUE(waitFor([&] { return (bar = MessageBar::shownIn(kiosk)) != nullptr; }));
  EXPECT_EQ(bar->title(), "Kaydedildi");
  EXPECT_EQ(stored(), 1);
  const Json doc = server->listDocuments(shopDb, ids::customers, {}).documents.at(0);
  EXPECT_EQ(doc["category"], "Company");  // a customer, never a supplier

  // Saved in kiosk mode: back at the languages.
  EXPECT_EVENTUALLY_EQ(shownEditor() == nullptr, true);
  click(kiosk, "selfAddCustomer.language0");
  auto* second = shownEditor();
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(find<CustomTextField>(second, "addCustomer.firstNameField")->text().isEmpty());
  EXPECT_EQ(find<QPushButton>(second, "addCustomer.save")->text(), "Kunde speichern");
}

}  // namespace
}  // namespace korvanto::test
