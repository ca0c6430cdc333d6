// The invoice lines proposed for jobs: their faults at the catalogue prices of the
// device model, or their cost estimates with the options the customer chose.
#include "packages/job_repository/appwrite_job_repository.h"

namespace korvanto {

namespace job_invoice_lines {

std::string serialLabel(bool showImei) {
  return showImei ? "IMEI / Seriennummer" : "Seriennummer";
}

// The job's device, read once per call and kept in devices.
const Device& deviceOf(const Job& job, std::map<std::string, Device>& devices,
                       AppwriteDeviceRepository& repository) {
  if (!job.deviceID || job.deviceID->empty())
    throw std::runtime_error("Dem Auftrag " + job.number + " ist kein Gerät zugeordnet");
  auto it = devices.find(*job.deviceID);
  if (it == devices.end())
    it = devices.emplace(*job.deviceID, repository.getDeviceById(*job.deviceID)).first;
  return it->second;
}

double repairPriceOf(const Device& device, const std::string& faultId) {
  if (!device.errorPrices) return 0;
  for (const auto& price : *device.errorPrices)
    if (price.error == faultId) return price.repairPrice.value_or(0.0);
  return 0;
}

InvoicePosition line(std::string name, std::optional<std::string> description, double price,
                     long long number) {
  InvoicePosition p;
  p.name = std::move(name);
  p.description = std::move(description);
  p.number = number;
  p.count = 1;
  p.b2b = price;
  p.b2c = price;
  return p;
}

long long nextNumber(const std::vector<InvoicePosition>& lines) {
  return static_cast<long long>(lines.size()) * 10 + 10;
}

}  // namespace job_invoice_lines

std::vector<InvoicePosition> AppwriteJobRepository::generateInvoicePositionsJob(
    const std::vector<Job>& jobs, bool showImei, std::map<std::string, Device>* devices) {
  using namespace job_invoice_lines;
  std::map<std::string, Device> own;
  auto& known = devices ? *devices : own;
  std::vector<InvoicePosition> lines;
  for (const auto& job : jobs) {
    const Device& device = deviceOf(job, known, devices_);
    for (const auto& fault : job.error) {
      // Each line its own number, so that lines of one job stay apart on the invoice.
      lines.push_back(
          line(device.toString() + "\n" + fault.name,
               "Auftragsnummer: " + job.number + "\n" + serialLabel(showImei) + ": " + job.imei,
               repairPriceOf(device, fault.id), nextNumber(lines)));
    }
  }
  return lines;
}

std::vector<InvoicePosition> AppwriteJobRepository::generateInvoicePositionsKvas(
    const std::vector<std::pair<Job, Kva>>& estimates, bool showImei) {
  using namespace job_invoice_lines;
  std::map<std::string, Device> known;
  std::vector<InvoicePosition> lines;
  for (const auto& [job, kva] : estimates) {
    const Device& device = deviceOf(job, known, devices_);
    lines.push_back(
        line(device.toString() + "\nDurchführung Kostenvoranschlag zu Auftrag " + kva.jobNumber,
             kva.kvaDescription + "\n\n" + serialLabel(showImei) + ": " + job.imei, kva.kvaPrice,
             nextNumber(lines)));
    for (const auto& group : kva.optionalPositions) {
      for (const auto& option : group) {
        if (!option.s) continue;
        lines.push_back(line(option.d, std::nullopt, option.p, nextNumber(lines)));
        break;  // one choice per group
      }
    }
  }
  return lines;
}

}  // namespace korvanto
