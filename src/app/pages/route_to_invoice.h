#pragma once
// The one way into the invoice editor: the invoice list, the job editor and job list,
// scanned "iv-" codes and the part details open it here. It builds the editor's
// container from the app-wide containers of the home page, pushes the page above
// `from` and closes the container once the page is gone.
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "features/home/screens/home_content.h"
#include "features/invoices/blocs/add_invoice_bloc.h"
#include "packages/invoice_repository/models/invoice.h"
#include "packages/invoice_repository/models/invoice_request.h"

namespace korvanto {

// Which invoice: none of the three opens a blank new one.
struct InvoiceRoute {
  std::optional<Invoice> invoice;           // stored, shown as it is
  std::optional<std::string> invoiceId;     // stored, read by id
  std::optional<InvoiceRequest> request;    // new, prefilled with jobs, customer, lines
};

// The editor's and the list's repositories: the invoice and customer ones bound to the
// shop's accounting connection when there is one, the others shared.
AddInvoiceRepositories invoiceRepositories(const HomeContentContext& context);

// Returns the page, or nullptr when the shop is not loaded (a message bar says so).
QWidget* routeToInvoice(QWidget* from, const HomeContentContext& context, InvoiceRoute route,
                        std::function<void()> closed = {});

}  // namespace korvanto
