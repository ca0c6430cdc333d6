#include "app/pages/route_to_job.h"

#include "app/pages/customer_route.h"
#include "app/pages/page_values.h"
#include "app/pages/resource_pages.h"
#include "app/pages/route_to_invoice.h"
#include "app/pages/route_to_delivery_note.h"
#include "app/repositories.h"
#include "components/message_bar.h"
#include "components/page_host.h"
#include "features/authentication/blocs/my_user/my_user_bloc.h"
#include "features/authentication/blocs/partner/partner_bloc.h"
#include "features/authentication/blocs/store/store_bloc.h"
#include "features/catalogue/screens/add_device_screen.h"
#include "features/catalogue/screens/add_error_screen.h"
#include "features/jobs/blocs/job_add_bloc/add_job_repositories.h"
#include "features/jobs/screens/job_editor/add_job_screen.h"
#include "platform/pdf/printer.h"

namespace korvanto {
namespace {

AddJobRepositories routeJobRepositories(const HomeContentContext& c,
                                        const GivenJobRepositories& given) {
  const std::shared_ptr<backend::BackendClient> client =
      c.deps.client ? c.deps.client : backend::client();
  const Repositories& shared = c.deps.repositories;
  const auto connection = accountingConnection(c);
  // The given one, else the page's shared one; the factory makes what is left. The
  // shared customer and invoice repositories know no connection: with one, the editor
  // gets its own. Every other repository is the editor's own: the signature repository
  // keeps one subscription per instance, the others follow it so that nothing of one
  // editor outlives it.
  AddJobRepositories have;
  have.job = given.job ? given.job : shared.jobs;
  have.customer = given.customer ? given.customer : connection ? nullptr : shared.customers;
  have.invoice = connection ? nullptr : shared.invoices;
  have.device = given.device ? given.device : shared.devices;
  have.error = given.error ? given.error : shared.errors;
  have.kva = given.kva ? given.kva : shared.kvas;
  return makeAddJobRepositories(client, std::move(have), connection,
                                pageBrowser(c.deps.openUrl));
}

}  // namespace

AddJobScreen* routeToJob(QWidget* from, const HomeContentContext& context,
                         const JobEditorRequest& request, std::optional<Customer> customer,
                         std::optional<Maintenance> maintenance, std::function<void()> closed,
                         GivenJobRepositories given) {
  const StoreState shop = context.store ? context.store->state() : StoreState{};
  const std::optional<MyUser> user =
      context.myUser ? context.myUser->state().user : std::optional<MyUser>{};
  if (!shop.store || !user) {
    MessageBar::show(from, QStringLiteral("Fehler"),
                     QStringLiteral("Der Auftrag kann erst geöffnet werden, wenn der Shop und "
                                    "der angemeldete Benutzer geladen sind."),
                     MessageKind::error);
    return nullptr;
  }
  const std::vector<Worker> workers = shop.worker.value_or(std::vector<Worker>{});

  AddJobRepositories repositories = routeJobRepositories(context, given);
  const std::shared_ptr<CustomerRepository> customers = repositories.customer;
  // Labels print through the editor's own print dialog: it blocks the editor's window
  // and goes with the editor.
  auto printer = std::make_shared<DialogPrinter>();
  auto bloc = std::make_shared<AddJobBloc>(AddJobArgs{.user = *user,
                                                      .customer = std::move(customer),
                                                      .job = request.job,
                                                      .jobId = request.jobId,
                                                      .quickMode = request.quickMode,
                                                      .store = *shop.store},
                                           std::move(repositories), printer);
  bloc->add(LoadData{.workers = workers,
                     .maintenance = std::move(maintenance),
                     .reload = false,
                     .afterSave = false});

  JobEditorContext editor;
  editor.bloc = bloc;
  editor.store = *shop.store;
  editor.user = *user;
  editor.workers = workers;
  editor.followWorkers = [store = context.store](
                             QObject* owner,
                             std::function<void(const std::vector<Worker>&)> changed) {
    if (!store) return;
    store->listenOn(owner, [changed = std::move(changed)](const StoreState& s) {
      if (s.worker) changed(*s.worker);
    });
  };
  editor.mobile = shop.mobileMode;
  editor.openUrl = context.deps.openUrl;
  editor.routeToMaintenance = [context](QWidget* from, const std::optional<Customer>& customer,
                                        const std::optional<Device>& device,
                                        const std::string& imei, std::function<void()> closed) {
    openMaintenanceForJob(from, context, customer, device, imei, std::move(closed));
  };
  editor.routeToInvoice = [context](QWidget* from, const InvoiceRequest& request,
                                    std::function<void()> closed) {
    routeToInvoice(from, context, {.request = request}, std::move(closed));
  };
  editor.openInvoice = [context](QWidget* from, const Invoice& invoice,
                                 std::function<void()> closed) {
    routeToInvoice(from, context, {.invoice = invoice}, std::move(closed));
  };
  // A used piece opens the delivery note it came with, read through the editor's own
  // device repository.
  editor.routeToDeliveryNote = [context, devices = bloc->repositories().device](
                                   QWidget* from, const std::string& individualPartId,
                                   std::function<void()> closed) {
    routeToDeliveryNote(from, context,
                        {.individualPartId = individualPartId, .devices = devices},
                        std::move(closed));
  };
  // The customer editor shares the job editor's customer repository (its connection
  // included) and hands back what it stored.
  editor.routeToCustomer = [context, customers](
                               QWidget* from, std::optional<Customer> customer,
                               std::function<void(std::optional<Customer>)> done) {
    routeToCustomerPage(from, context, std::move(customer), true, std::move(done), customers);
  };
  // A device or fault made on the fly: the editor closes after its save and hands the
  // stored record back from its own container.
  editor.routeToDevice = [devices = bloc->repositories().device, errors = bloc->repositories().error](
                             QWidget* from, std::function<void(std::optional<Device>)> done) {
    korvanto::routeToDevice(from, devices, errors, true, std::nullopt, std::move(done));
  };
  editor.routeToError = [errors = bloc->repositories().error](
                            QWidget* from, std::function<void(std::optional<Error>)> done) {
    korvanto::routeToError(from, errors, true, std::nullopt, std::move(done));
  };

  const bool existing = request.job.has_value() || request.jobId.has_value();
  auto* page = new AddJobScreen(std::move(editor), existing);
  printer->setParent(page);
  pageHostFor(from).openPage(page, [bloc, closed = std::move(closed)] {
    // Withdraws an open pad request and ends the editor's subscriptions.
    bloc->close();
    if (closed) closed();
  });
  return page;
}

}  // namespace korvanto
