#include "customer_screens.h"

#include <algorithm>

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "components/custom_dialog.h"
#include "components/page_host.h"
#include "components/text_field.h"
#include "features/customers/screens/add_customer_screen.h"
#include "features/customers/screens/customer_sync_dialog.h"
#include "features/customers/screens/customers_screen.h"
#include "features/customers/screens/self_add_customer.h"
#include "packages/customer_repository/appwrite_customer_repository.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "packages/repository_frame/repository_frame.h"
#include "settle.h"

namespace korvanto::screens {
namespace {

void customerScreensSettle(const std::function<bool()>& done = {}, int settleMs = 200) {
  settleScreens(done, settleMs);
}

// The accounting service is not reachable from the screens tool: its contact is made up.
class DemoContactsRepository : public AppwriteCustomerRepository {
 public:
  using AppwriteCustomerRepository::AppwriteCustomerRepository;
  Customer getLexofficeCustomer(const std::string& contactId) override {
    // The shop's own customer as the accounting service holds her.
    Customer c = demo::customer(demo::Who::erika);
    c.email = "";
    c.telephone = demo::kTelephone;
    c.lexContactId = contactId;
    c.version = 3;
    return c;
  }
};

struct CustomerScreensSeed {
  Customer erika;
};

CustomerScreensSeed seedCustomers(DemoShop& shop) {
  static std::optional<CustomerScreensSeed> seeded;
  if (seeded) return *seeded;
  const char* first[] = {"Erika", "Max", "Sophie", "Leon", "Mia", "Paul", "Emma", "Jonas"};
  const char* last[] = {"Mustermann", "Schneider", "Wagner", "Becker", "Hoffmann", "Koch",
                        "Richter", "Klein"};
  const char* streets[] = {"Lindenallee 12", "Hauptstraße 5", "Am Markt 3", "Gartenweg 17"};
  const char* cities[] = {"Berlin", "Hamburg", "München", "Köln"};
  const int postcodes[] = {10115, 20095, 80331, 50667};
  CustomerScreensSeed seed;
  // The customers the other pictures name first, then more with numbers of their own.
  const int named = static_cast<int>(demo::Who::count);
  std::vector<std::string> taken;
  for (int i = 0; i < named; ++i) {
    Customer c = demo::customer(static_cast<demo::Who>(i));
    if (i == 0) c.notice = "Bevorzugt Rückruf am Nachmittag";
    c.mobile = i % 2 ? "0170 55" + std::to_string(1000 + i) : "";
    c.id = shop.create(ids::customers, c.toEntity().toJson());
    taken.push_back(c.firstName + " " + c.lastName);
    if (i == 0) seed.erika = c;
  }
  int number = 23001 + named;
  for (int i = 0; i < 32 && number < 23001 + 32; ++i) {
    Customer c = Customer::empty();
    c.anrede = i % 2 ? "Herr" : "Frau";
    c.firstName = first[i % 8];
    // Every eighth row shifts the surname: no name twice in the list.
    c.lastName = last[(i * 3 + i / 8) % 8];
    if (std::find(taken.begin(), taken.end(), c.firstName + " " + c.lastName) != taken.end())
      continue;
    taken.push_back(c.firstName + " " + c.lastName);
    c.number = std::to_string(number++);
    c.street = streets[i % 4];
    c.plz = std::to_string(postcodes[i % 4] + i / 4 * 2);
    c.city = cities[i % 4];
    c.email = i % 3 ? QString::fromStdString(c.firstName + "." + c.lastName)
                              .toLower()
                              .toStdString() +
                          "@example.de"
                    : "";
    c.mobile = i % 2 ? "0170 55" + std::to_string(1000 + i) : "";
    c.telephone = i % 4 ? "" : "030 98" + std::to_string(7600 + i);
    if (i % 5 == 0) c.firm = "Reparatur " + c.lastName + " GmbH";
    // Among the newest, on top of the list: a firm's record as long as they come.
    if (c.number == "23031") {
      c.firm = "Elektro-Installationen Weißenfels GmbH & Co. KG";
      c.street = "Industriestraße 45a, Hinterhaus 2. OG";
      c.plz = "06667";
      c.city = "Weißenfels";
      c.email = "bestellung@elektro-weissenfels-gmbh.de";
      c.telephone = "03443 2851790";
    }
    c.category = i == 7 ? "Lieferant" : c.firm ? "Company" : "Person";
    c.id = shop.create(ids::customers, c.toEntity().toJson());
  }
  // A few jobs for the history.
  for (int i = 0; i < 3; ++i) {
    Job j;
    j.number = std::to_string(124010 + i);
    j.modell = i == 1 ? "Galaxy S23" : "iPhone 13";
    j.imei = "3548901234567" + std::to_string(10 + i);
    j.customerId = seed.erika.id;
    shop.create(ids::jobs, j.toEntity().toJson());
  }
  seeded = seed;
  return seed;
}

}  // namespace

void renderCustomerScreens(DemoShop& shop, const QSize& size, bool mobile,
                           const std::function<void(QWidget*, const QString&)>& save) {
  const CustomerScreensSeed seed = seedCustomers(shop);
  auto customers = std::make_shared<DemoContactsRepository>(shop.owner);
  auto jobs = std::make_shared<AppwriteJobRepository>(shop.owner);

  {
    StackedPageHost host;
    auto bloc = startCustomerBloc(customers, jobs);
    host.addWidget(new CustomersScreen(bloc, {.showCsv = !mobile, .mobile = mobile}));
    host.resize(size);
    host.show();
    customerScreensSettle([bloc] { return bloc->state().status == CustomerStatus::loaded; });
    host.resize(size);
    customerScreensSettle();
    save(&host, "customers");
    bloc->close();
  }

  auto editorPage = [&](std::optional<Customer> customer, CustomerEditorOptions options,
                        const QString& name, const std::function<void(AddCustomerScreen*)>& more) {
    StackedPageHost host;
    host.resize(size);
    host.show();
    auto* page = routeToCustomer(&host, {.customers = customers, .jobs = jobs, .options = options},
                                 customer);
    customerScreensSettle();
    if (more) more(page);
    save(&host, name);
    // A dialog is a window of its own.
    if (!CustomDialog::openDialogs().isEmpty())
      save(CustomDialog::openDialogs().last(), name + "-dialog");
    for (auto* d : CustomDialog::openDialogs()) d->reject();
    customerScreensSettle();
  };
  editorPage(std::nullopt, {}, "customer-new", {});
  editorPage(seed.erika, {}, "customer-edit", [](AddCustomerScreen* page) {
    QTest::mouseClick(page->findChild<QToolButton*>("addCustomer.historyToggle"), Qt::LeftButton);
    auto bloc = page->bloc();
    customerScreensSettle([bloc] { return bloc->state().customerJobHistorie.has_value(); });
    // Scrolled down to the buttons and the history.
    if (auto* scroll = page->findChild<QScrollArea*>())
      scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    customerScreensSettle();
  });
  editorPage(seed.erika, {.accountingConnected = true}, "customer-sync",
             [](AddCustomerScreen* page) {
               auto* dialog = showCustomerSyncDialog(page, page->bloc());
               dialog->findChild<CustomTextField*>("customerSync.contactIdField")
                   ->setText("1db63d7c-33e7-481a-8bb3-663a4011eeef");
               QTest::mouseClick(dialog->findChild<QPushButton*>("customerSync.load"),
                                 Qt::LeftButton);
               auto bloc = page->bloc();
               customerScreensSettle(
                   [bloc] { return bloc->state().lexofficeCustomer.has_value(); });
             });
  editorPage(std::nullopt, {}, "customer-invalid", [](AddCustomerScreen* page) {
    page->findChild<CustomTextField*>("addCustomer.emailField")->setText("erika@");
    page->save(false);
    customerScreensSettle();
  });
  // Past what the store keeps: both fields say so at once, the typing stays.
  editorPage(std::nullopt, {}, "customer-too-long", [](AddCustomerScreen* page) {
    page->findChild<CustomTextField*>("addCustomer.firmField")
        ->setText(QStringLiteral("Praxis am Marktplatz ").repeated(15));
    page->findChild<CustomTextField*>("addCustomer.lastNameField")
        ->setText(QStringLiteral("Yıldız-Łukasik 😀").repeated(16));
    page->save(false);
    customerScreensSettle();
  });

  // The kiosk over a window of its own.
  auto kioskWindow = [&](const QString& name, const std::function<void(SelfAddCustomer*)>& more) {
    QWidget window;
    window.resize(size);
    window.show();
    auto* kiosk = SelfAddCustomer::open(
        &window, {.pin = [] { return std::string("4711"); },
                  .makeEditor =
                      [customers, jobs](Language language) {
                        return std::make_shared<AddCustomerBloc>(
                            customers, jobs,
                            AddCustomerArgs{.kiosk = true, .language = language});
                      }});
    customerScreensSettle();
    if (more) more(kiosk);
    customerScreensSettle();
    save(&window, name);
  };
  kioskWindow("kiosk", {});
  kioskWindow("kiosk-pin", [](SelfAddCustomer* k) { k->showPinPanel(); });
  kioskWindow("kiosk-turkish", [](SelfAddCustomer* k) { k->openLanguage(Language::turkish); });
}

}  // namespace korvanto::screens
