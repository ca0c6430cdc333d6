#pragma once
// What the inventory's pages know besides their containers: the shop's display values
// and the seams to the pages of other features (device, job and invoice editors) and to
// the delivery-note view, which app/pages fills. Unset seams say that the page is not
// available yet.
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/csv_export.h"
#include "packages/device_repository/device_repo.h"
#include "packages/part_repository/part_repo.h"

namespace korvanto {

// Which delivery note the view shows: the unit's note when a unit id is given (it wins),
// else the number. Taxes none: the view reads them itself. Repositories none: its own.
struct DeliveryNoteRequest {
  std::optional<std::string> deliveryNoteNumber;
  std::optional<std::string> individualPartId;
  std::optional<std::vector<Tax>> taxes;
  std::shared_ptr<DeviceRepository> devices;
  std::shared_ptr<PartRepository> parts;
};

struct PartsContext {
  bool mobile = false;
  bool showCsv = true;         // administrators outside mobile mode
  bool reducedColor = false;   // the information tiles in grey
  std::function<void()> openMenu;  // the list's menu icon in the mobile layout
  // Create a device; done gets the device saved (none when left without saving).
  std::function<void(QWidget* from, std::shared_ptr<DeviceRepository> devices,
                     std::function<void(std::optional<Device>)> done)>
      routeToDevice;
  // The job editor for a job, the invoice editor for an invoice; closed when gone.
  std::function<void(QWidget* from, const std::string& jobId, std::function<void()> closed)>
      routeToJob;
  std::function<void(QWidget* from, const std::string& invoiceId, std::function<void()> closed)>
      routeToInvoice;
  // The delivery-note view; closed when it is gone.
  std::function<void(QWidget* from, const DeliveryNoteRequest& request,
                     std::function<void()> closed)>
      routeToDeliveryNote;
  // The CSV import of products; the list offers "Importieren" only when set.
  std::function<void(QWidget* from)> csvImport;
  // Writes an export and returns the file's path; default: the Downloads folder.
  CsvSaver saveCsv;
};

}  // namespace korvanto
