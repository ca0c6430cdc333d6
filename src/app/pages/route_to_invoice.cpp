#include "app/pages/route_to_invoice.h"

#include "app/pages/customer_route.h"
#include "app/pages/page_values.h"
#include "app/repositories.h"
#include "components/message_bar.h"
#include "components/page_host.h"
#include "features/authentication/blocs/store/store_bloc.h"
#include "features/invoices/screens/add_invoice_screen.h"
#include "packages/customer_repository/appwrite_customer_repository.h"
#include "packages/invoice_repository/appwrite_invoice_repository.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "packages/part_repository/appwrite_part_repository.h"
#include "packages/store_repository/appwrite_store_repository.h"

namespace korvanto {

AddInvoiceRepositories invoiceRepositories(const HomeContentContext& c) {
  const std::shared_ptr<backend::BackendClient> client =
      c.deps.client ? c.deps.client : backend::client();
  const Repositories& shared = c.deps.repositories;
  // The shared invoice and customer repositories know no accounting connection: with
  // one, the page gets its own bound to it.
  const auto connection = accountingConnection(c);
  const auto browser = pageBrowser(c.deps.openUrl);
  AddInvoiceRepositories repositories;
  repositories.invoice =
      connection || !shared.invoices
          ? std::make_shared<AppwriteInvoiceRepository>(client, connection, browser)
          : shared.invoices;
  repositories.customer =
      connection || !shared.customers
          ? std::make_shared<AppwriteCustomerRepository>(client, connection, browser)
          : shared.customers;
  repositories.job = shared.jobs ? shared.jobs : std::make_shared<AppwriteJobRepository>(client);
  repositories.part =
      shared.parts ? shared.parts : std::make_shared<AppwritePartRepository>(client);
  repositories.store =
      shared.store ? shared.store : std::make_shared<AppwriteStoreRepository>(client);
  return repositories;
}

QWidget* routeToInvoice(QWidget* from, const HomeContentContext& c, InvoiceRoute route,
                        std::function<void()> closed) {
  const StoreState shop = c.store ? c.store->state() : StoreState{};
  if (!shop.store) {
    MessageBar::show(from, QStringLiteral("Fehler"),
                     QStringLiteral("Die Rechnung kann erst geöffnet werden, wenn der Shop "
                                    "geladen ist."),
                     MessageKind::error);
    return nullptr;
  }
  const AddInvoiceRepositories repositories = invoiceRepositories(c);

  const bool b2b = route.request ? route.request->b2b : false;
  auto bloc = std::make_shared<AddInvoiceBloc>(b2b, repositories, *shop.store);
  bloc->add(LoadTaxes{});
  LoadInvoiceById load{.invoice = route.invoice, .invoiceId = route.invoiceId};
  if (route.request) {
    load.job = route.request->jobs;
    load.customer = route.request->customer;
    load.positions = route.request->positions;
  }
  bloc->add(std::move(load));

  AddInvoiceScreenOptions options;
  options.mobile = shop.mobileMode;
  // Read at use: the connection may come or go while the page is open.
  options.connected = [c] { return accountingConnection(c).has_value(); };
  options.currentStore = [store = c.store, fallback = *shop.store] {
    const auto s = store ? store->state().store : std::nullopt;
    return s ? *s : fallback;
  };
  // The customer editor shares the invoice's customer repository (its accounting
  // connection included) and hands back what it stored.
  options.routeToCustomer = [c, customers = repositories.customer](
                                QWidget* from, std::optional<Customer> customer,
                                std::function<void(std::optional<Customer>)> done) {
    routeToCustomerPage(from, c, std::move(customer), true, std::move(done), customers);
  };

  PageHost& pages = pageHostFor(from);
  auto* page = new AddInvoiceScreen(bloc, repositories.part, std::move(options), pages);
  pages.openPage(page, [bloc, closed = std::move(closed)] {
    bloc->close();
    if (closed) closed();
  });
  return page;
}

}  // namespace korvanto
