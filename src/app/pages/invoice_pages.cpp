/*
 * Builds the invoices page and the function that opens one invoice by its id. The page starts its
 * bloc with the shop as it is at that moment, gives its callbacks a copy of the context for
 * reaching the invoice and customer editors, and follows the store for new statistics.
 */
#include <QWidget>

#include "app/pages/customer_route.h"
#include "app/pages/home_pages.h"
#include "app/pages/page_values.h"
#include "app/pages/route_to_invoice.h"
#include "features/authentication/blocs/store/store_bloc.h"
#include "features/home/screens/home_content.h"
#include "features/invoices/screens/invoices_screen.h"

namespace korvanto {
namespace {

HomeContent invoicesPage(const HomeContentContext& c, QWidget* parent) {
  const StoreState shop = c.store ? c.store->state() : StoreState{};
  // A shop not loaded yet becomes an empty Store. Later store states are passed on only as
  // statistics, so the bloc is not given the shop again.
  const Store store = shop.store.value_or(Store{});
  auto bloc = startInvoiceBloc(invoiceRepositories(c), store);
  InvoicesScreenOptions options;
  options.mobile = homeMobile(c);
  // Checked at each call, so a connection made while the page is open counts.
  options.connected = [c] { return accountingConnection(c).has_value(); };
  options.openMenu = homeBackToSettings(c);
  options.openUrl = c.deps.openUrl;
  options.openInvoice = [c](QWidget* from, std::optional<Invoice> invoice,
                            std::function<void()> closed) {
    routeToInvoice(from, c, {.invoice = std::move(invoice)}, std::move(closed));
  };
  options.openCustomer = [c](QWidget* from, const Customer& customer,
                             std::function<void()> closed) {
    // The editor's result is ignored: closed runs whether or not a customer was stored.
    routeToCustomerPage(from, c, customer, false, [closed = std::move(closed)](
                                                     std::optional<Customer>) {
      if (closed) closed();
    });
  };
  auto* screen = new InvoicesScreen(bloc, std::move(options), parent);
  screen->setStatistics(shop.statisticDocument);
  if (c.store)
    c.store->listenOn(screen, [screen](const StoreState& s) {
      screen->setStatistics(s.statisticDocument);
    });
  HomeContent out;
  out.screen = screen;
  out.own(std::move(bloc));
  return out;
}

}  // namespace

void addInvoicePages(HomeDeps& deps) {
  deps.pages[HomeStatus::invoices] = invoicesPage;
  // A scanned "iv-" code: the stored invoice read by its id. The page sees the app-wide
  // containers the home page was given. A seam given already (tests) is kept.
  if (deps.openInvoice) return;
  // The copy of deps is taken before openInvoice is assigned, so the function does not contain
  // itself, and it knows only what was set in deps before this call.
  deps.openInvoice = [deps](QWidget* from, const std::string& invoiceId,
                            std::function<void()> closed) {
    HomeContentContext context{.deps = deps, .myUser = deps.myUser, .partner = deps.partner,
                               .store = deps.store};
    routeToInvoice(from, context, {.invoiceId = invoiceId}, std::move(closed));
  };
}

}  // namespace korvanto
