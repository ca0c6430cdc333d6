#include "app/pages/route_to_delivery_note.h"

#include "app/pages/csv_import_route.h"
#include "app/pages/route_to_invoice.h"
#include "app/pages/route_to_job.h"
#include "features/authentication/blocs/store/store_bloc.h"
#include "features/catalogue/screens/add_device_screen.h"
#include "features/parts/screens/part_details_screen.h"

namespace korvanto {

PartsContext partsContext(const HomeContentContext& c) {
  PartsContext out;
  out.mobile = homeMobile(c);
  out.showCsv = homeAdmin(c) && !out.mobile;
  if (c.store && c.store->state().store)
    out.reducedColor = c.store->state().store->reducedColor;
  // A device made on the fly: its editor closes after the save and hands it back.
  out.routeToDevice = [errors = c.deps.repositories.errors](
                          QWidget* from, std::shared_ptr<DeviceRepository> devices,
                          std::function<void(std::optional<Device>)> done) {
    korvanto::routeToDevice(from, std::move(devices), errors, true, std::nullopt, std::move(done));
  };
  out.routeToJob = [c](QWidget* from, const std::string& jobId, std::function<void()> closed) {
    routeToJob(from, c, JobEditorRequest{.jobId = jobId}, std::nullopt, std::nullopt,
               std::move(closed));
  };
  out.routeToInvoice = [c](QWidget* from, const std::string& invoiceId,
                           std::function<void()> closed) {
    if (c.deps.openInvoice)
      c.deps.openInvoice(from, invoiceId, std::move(closed));
    else
      routeToInvoice(from, c, {.invoiceId = invoiceId}, std::move(closed));
  };
  out.routeToDeliveryNote = [c](QWidget* from, const DeliveryNoteRequest& request,
                                std::function<void()> closed) {
    routeToDeliveryNote(from, c, request, std::move(closed));
  };
  out.csvImport = [c](QWidget* from) {
    routeToCsvImport(from, c, "Produkt", "Produkte", ids::parts, partCsvFields(),
                     CsvImportCategory::parts);
  };
  return out;
}

void routeToDeliveryNote(QWidget* from, const HomeContentContext& context,
                         DeliveryNoteRequest request, std::function<void()> closed) {
  if (!request.parts) request.parts = context.deps.repositories.parts;
  if (!request.devices) request.devices = context.deps.repositories.devices;
  openDeliveryNotePage(from, partsContext(context), std::move(request), std::move(closed));
}

}  // namespace korvanto
