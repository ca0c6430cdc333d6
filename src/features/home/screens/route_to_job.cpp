/*
 * Opens the job editor as a page, built from a snapshot of the shop and user states held by the
 * context's blocs. Without a loaded shop and user it shows an error and opens nothing. Otherwise
 * it chooses a repository for each kind of data, creates the editor's bloc with them, starts the
 * loading and hands the page to the page host. The bloc is shared by the page and the host's close
 * callback, which closes it before the caller hears that the editor is gone.
 */
#include "features/home/screens/route_to_job.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMetaObject>
#include <QUrl>

#include "app/repositories.h"
#include "components/message_bar.h"
#include "components/page_host.h"
#include "features/authentication/blocs/my_user/my_user_bloc.h"
#include "features/authentication/blocs/partner/partner_bloc.h"
#include "features/authentication/blocs/store/store_bloc.h"
#include "features/jobs/screens/job_editor/add_job_screen.h"
#include "packages/condition_repository/appwrite_condition_repository.h"
#include "packages/customer_repository/appwrite_customer_repository.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/error_repository/appwrite_error_repository.h"
#include "packages/invoice_repository/appwrite_invoice_repository.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "packages/kva_repository/appwrite_kva_repository.h"
#include "packages/loaner_repository/appwrite_loaner_repository.h"
#include "packages/part_repository/appwrite_part_repository.h"
#include "packages/process_repository/appwrite_process_repository.h"
#include "packages/signature_repository/appwrite_signature_repository.h"
#include "packages/status_repository/appwrite_status_repository.h"
#include "packages/storage_place_repository/appwrite_storage_place_repository.h"
#include "packages/store_repository/appwrite_store_repository.h"

namespace korvanto {
namespace {

// The accounting service's pages open in the browser; the repositories may ask from
// any thread, so the call is posted to the GUI thread.
UrlOpener routeJobBrowser(std::function<void(const QUrl&)> open) {
  // The opener owns its copy of open, so it does not depend on the context it was taken from.
  return [open = std::move(open)](const std::string& url) {
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no event loop to post to, and the request is dropped.
    if (!app) return;
    const QUrl address(QString::fromStdString(url));
    // The lambda holds copies of open and address because it runs after this call has returned.
    // The queued connection posts even when the caller is already on the GUI thread, so the opener
    // never waits for the browser.
    QMetaObject::invokeMethod(
        app,
        [open, address] {
          if (open)
            open(address);
          else
            QDesktopServices::openUrl(address);
        },
        Qt::QueuedConnection);
  };
}

// The shop's first connection to the accounting service, if it has one.
std::optional<PartnerConnection> routeJobAccountingConnection(const HomeContentContext& c) {
  // Without a partner bloc the editor is built as for a shop that has no connection.
  if (!c.partner) return std::nullopt;
  const std::string useCase = PartnerConfiguration::lexoffice().useCase;
  // The first match in list order wins. It is returned as a copy, so the repositories are built
  // with the connection as it was when the editor opened.
  for (const PartnerConnection& connection : c.partner->state().partnerConnections)
    if (connection.configuration.useCase == useCase) return connection;
  return std::nullopt;
}

// Fills the editor's repositories in three ways: most of the first ones go by given, shared, new;
// customers and invoices also depend on the accounting connection; from the status repository on,
// they are created for each editor.
AddJobRepositories routeJobRepositories(const HomeContentContext& c,
                                        const GivenJobRepositories& given) {
  // One client serves every repository created below: the context's own if it has one, else the
  // common backend client.
  const std::shared_ptr<backend::BackendClient> client =
      c.deps.client ? c.deps.client : backend::client();
  const Repositories& shared = c.deps.repositories;
  const auto connection = routeJobAccountingConnection(c);
  const UrlOpener browser = routeJobBrowser(c.deps.openUrl);
  // Take the given one, else the page's shared one, else a new one.
  auto pick = [](auto given, auto shared, auto make) {
    // The return type is deduced, so all three returns must have the same type. That is why the
    // factories passed in name the interface pointer as their result instead of the concrete
    // class. A factory runs only when neither a given nor a shared repository exists, so no
    // unneeded one is built.
    if (given) return given;
    if (shared) return shared;
    return make();
  };

  AddJobRepositories r;
  r.job = pick(given.job, shared.jobs, [&]() -> std::shared_ptr<JobRepository> {
    return std::make_shared<AppwriteJobRepository>(client);
  });
  // The shared customer and invoice repositories know no connection: with one, the
  // editor gets its own.
  if (given.customer)
    r.customer = given.customer;
  else if (connection || !shared.customers)
    r.customer = std::make_shared<AppwriteCustomerRepository>(client, connection, browser);
  else
    r.customer = shared.customers;
  // Same rule as for customers, but given is not consulted here. With a connection, the shared
  // repository is passed over even if it exists.
  if (connection || !shared.invoices)
    r.invoice = std::make_shared<AppwriteInvoiceRepository>(client, connection, browser);
  else
    r.invoice = shared.invoices;
  r.device = pick(given.device, shared.devices, [&]() -> std::shared_ptr<DeviceRepository> {
    return std::make_shared<AppwriteDeviceRepository>(client);
  });
  r.error = pick(given.error, shared.errors, [&]() -> std::shared_ptr<ErrorRepository> {
    return std::make_shared<AppwriteErrorRepository>(client);
  });
  r.kva = pick(given.kva, shared.kvas, [&]() -> std::shared_ptr<KvaRepository> {
    return std::make_shared<AppwriteKvaRepository>(client);
  });
  // Always the editor's own: the signature repository keeps one subscription per
  // instance, the others follow it so that nothing of one editor outlives it.
  r.status = std::make_shared<AppwriteStatusRepository>(client);
  r.storagePlace = std::make_shared<AppwriteStoragePlaceRepository>(client);
  r.condition = std::make_shared<AppwriteConditionRepository>(client);
  r.loaner = std::make_shared<AppwriteLoanerRepository>(client);
  r.process = std::make_shared<AppwriteProcessRepository>(client);
  r.signature = std::make_shared<AppwriteSignatureRepository>(client);
  r.part = std::make_shared<AppwritePartRepository>(client);
  r.store = std::make_shared<AppwriteStoreRepository>(client);
  return r;
}

}  // namespace

// Returns the opened page, or nullptr if the shop or the user is not loaded; in that case closed
// is not called. A request with neither job nor jobId counts as a new job.
AddJobScreen* routeToJob(QWidget* from, const HomeContentContext& context,
                         const JobEditorRequest& request, std::optional<Customer> customer,
                         std::optional<Maintenance> maintenance, std::function<void()> closed,
                         GivenJobRepositories given) {
  // A missing bloc gives an empty state, which ends in the same error message as a shop that is
  // still loading.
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
  // A missing worker list is no reason to refuse: the editor then starts with an empty one.
  const std::vector<Worker> workers = shop.worker.value_or(std::vector<Worker>{});

  // The customer is moved into the bloc and must not be read after this.
  auto bloc = std::make_shared<AddJobBloc>(AddJobArgs{.user = *user,
                                                      .customer = std::move(customer),
                                                      .job = request.job,
                                                      .jobId = request.jobId,
                                                      .quickMode = request.quickMode,
                                                      .store = *shop.store},
                                           routeJobRepositories(context, given));
  // The bloc gets the same worker list as the editor context below, so both start from one
  // snapshot.
  bloc->add(LoadData{.workers = workers,
                     .maintenance = std::move(maintenance),
                     .reload = false,
                     .afterSave = false});

  JobEditorContext editor;
  editor.bloc = bloc;
  editor.store = *shop.store;
  editor.user = *user;
  editor.workers = workers;
  editor.mobile = shop.mobileMode;
  editor.openUrl = context.deps.openUrl;
  // The customer, device, error, invoice, maintenance and delivery-note pages come
  // later; until then their seams stay empty and the editor says so.

  const bool existing = request.job.has_value() || request.jobId.has_value();
  auto* page = new AddJobScreen(std::move(editor), existing);
  // The callback keeps its own reference to the bloc, so it still exists when the page closes. The
  // bloc is closed first; by the time closed runs, the caller no longer shares the job with a
  // working editor.
  pageHostFor(from).openPage(page, [bloc, closed = std::move(closed)] {
    // Withdraws an open pad request and ends the editor's subscriptions.
    bloc->close();
    if (closed) closed();
  });
  return page;
}

}  // namespace korvanto
