#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "app/pages/csv_import_route.h"
#include "app/pages/customer_route.h"
#include "app/pages/home_pages.h"
#include "app/pages/kiosk_pin_pages.h"
#include "app/pages/page_values.h"
#include "app/pages/route_to_job.h"
#include "components/buttons.h"
#include "components/custom_dialog.h"
#include "components/message_bar.h"
#include "components/text_field.h"
#include "core/logger.h"
#include "features/authentication/blocs/store/store_bloc.h"
#include "features/customers/screens/customers_screen.h"
#include "features/customers/screens/self_add_customer.h"
#include "packages/customer_repository/appwrite_customer_repository.h"
#include "packages/repository_frame/repository_frame.h"

namespace korvanto {

std::shared_ptr<CustomerRepository> pageCustomerRepository(const HomeContentContext& c) {
  const auto connection = accountingConnection(c);
  if (!connection) return c.deps.repositories.customers;
  const std::shared_ptr<backend::BackendClient> client =
      c.deps.client ? c.deps.client : backend::client();
  return std::make_shared<AppwriteCustomerRepository>(client, connection,
                                                      pageBrowser(c.deps.openUrl));
}

CustomerEditorOptions pageCustomerEditorOptions(const HomeContentContext& c) {
  CustomerEditorOptions options;
  options.accountingConnected = accountingConnection(c).has_value();
  options.createJob = [c](QWidget* from, const Customer& customer, std::function<void()> closed) {
    if (!routeToJob(from, c, JobEditorRequest{}, customer, std::nullopt, closed) && closed)
      closed();
  };
  options.openJob = [c](QWidget* from, const std::string& jobId) {
    routeToJob(from, c, JobEditorRequest{.jobId = jobId});
  };
  return options;
}

void routeToCustomerPage(QWidget* from, const HomeContentContext& c,
                         std::optional<Customer> customer, bool closeOnSave,
                         std::function<void(std::optional<Customer>)> done,
                         std::shared_ptr<CustomerRepository> given) {
  CustomerRoute route{.customers = given ? given : pageCustomerRepository(c),
                      .jobs = c.deps.repositories.jobs,
                      .options = pageCustomerEditorOptions(c)};
  route.options.closeOnSave = closeOnSave;
  routeToCustomer(from, route, std::move(customer), std::move(done));
}

namespace {

HomeContent customersPage(const HomeContentContext& c, QWidget* parent) {
  HomeContent out;
  auto bloc = startCustomerBloc(pageCustomerRepository(c), c.deps.repositories.jobs);
  CustomersScreenOptions options;
  options.showCsv = homeAdmin(c);  // the list hides CSV in the mobile layout itself
  options.mobile = homeMobile(c);
  options.openUrl = c.deps.openUrl;
  options.openMenu = homeBackToSettings(c);
  options.editor = pageCustomerEditorOptions(c);
  options.csvImport = [c](QWidget* from) {
    routeToCsvImport(from, c, "Kunde", "Kunden", ids::customers, customerCsvFields(),
                     CsvImportCategory::customers);
  };
  options.createJob = [c](QWidget* from, const Customer& customer) {
    routeToJob(from, c, JobEditorRequest{}, customer);
  };
  out.screen = new CustomersScreen(bloc, std::move(options), parent);
  out.own(std::move(bloc));
  return out;
}

// The kiosk registers customers as the customer pages do: with the shop's accounting
// connection, the contact is made there too.
void openSelfRegistration(QWidget* from, const HomeContentContext& c) {
  const auto customers = pageCustomerRepository(c);
  const auto jobs = c.deps.repositories.jobs;
  const auto& store = c.store;
  auto kiosk = [from, store, customers, jobs](const std::string& knownPin) {
    SelfAddCustomer::open(
        from, {.pin =
                   [store, knownPin] {
                     const auto shop = store ? store->state().store : std::nullopt;
                     return exitPin(shop ? shop->addCustomerPin : std::string(), knownPin);
                   },
               .makeEditor =
                   [customers, jobs](Language language) {
                     return std::make_shared<AddCustomerBloc>(
                         customers, jobs, AddCustomerArgs{.kiosk = true, .language = language});
                   }});
  };
  const auto shop = store ? store->state().store : std::nullopt;
  if (!shop) {
    MessageBar::show(from, QStringLiteral("Fehler"),
                     QStringLiteral("Der Shop ist noch nicht geladen."), MessageKind::error);
    return;
  }
  if (!shop->addCustomerPin.empty()) {
    withTypableKioskPin(from, store, c.deps.repositories.store, kiosk);
    return;
  }
  askKioskPin(from, store, c.deps.repositories.store,
              QStringLiteral("Der Kiosk-Modus lässt sich nur mit einer PIN wieder verlassen. Legen "
                             "Sie zuerst eine PIN für Ihren Shop fest."),
              kiosk);
}

}  // namespace

void addCustomerPages(HomeDeps& deps) {
  deps.pages[HomeStatus::customers] = customersPage;
  deps.settingsTiles.push_back(
      {.title = QStringLiteral("Kiosk-Modus (nur Kunde)"),
       .description =
           QStringLiteral("Hier kann sich der Kunde selbst anlegen (in mehreren Sprachen "
                          "verfügbar)."),
       .icon = Icon::person,
       // The partner container is the one the home page gets (see KorvantoRoot).
       .open = [deps](QWidget* from) {
         openSelfRegistration(
             from, HomeContentContext{.deps = deps, .partner = deps.partner, .store = deps.store});
       }});
}

}  // namespace korvanto
