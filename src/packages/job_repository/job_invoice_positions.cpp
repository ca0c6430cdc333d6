// The invoice lines proposed for jobs: their faults at the catalogue prices of the
// device model, or their cost estimates with the options the customer chose. Each line
// carries the price quoted as it was quoted, gross or net; the invoice editor gives it the
// other price at the line's rate once the line has one (withQuotedPrices).
#include <cmath>

#include "packages/device_repository/utils/calculate_job_sum.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "packages/kva_repository/appwrite_kva_repository.h"
#include "packages/kva_repository/utils/calculate_kva_sum.h"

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

// A price as the customer was told it: catalogue prices and the price typed on a job are
// gross, as the counter shows them; an estimate's are net when it says "zzgl. MwSt".
struct QuotedPrice {
  double amount = 0;
  bool net = false;
};

InvoicePosition line(std::string name, std::optional<std::string> description, QuotedPrice price,
                     long long number) {
  InvoicePosition p;
  p.name = std::move(name);
  p.description = std::move(description);
  p.number = number;
  p.count = 1;
  p.quote = price.net ? InvoicePosition::Quote::net : InvoicePosition::Quote::gross;
  (price.net ? p.b2b : p.b2c) = price.amount;
  return p;
}

long long nextNumber(const std::vector<InvoicePosition>& lines) {
  return static_cast<long long>(lines.size()) * 10 + 10;
}

long long cents(double amount) {
  return std::llround(amount * 100);
}

// The price the customer agreed to: the one typed on the job (on its receipt and the
// signature), else the job's newest estimate once accepted. Nothing: the catalogue decides.
std::optional<QuotedPrice> agreedPrice(const Job& job, AppwriteKvaRepository& estimates) {
  if (job.jobSum) return QuotedPrice{*job.jobSum};
  std::optional<Kva> newest;
  if (job.kvaData) {
    if (!job.kvaData->empty()) newest = job.kvaData->front();  // highest version first
  } else if (!job.id.empty()) {
    newest = estimates.getMostRecentKva(job.id);
  }
  if (newest && newest->statusType == StatusType::kvaAccepted)
    return QuotedPrice{calculateKvaSum(*newest), newest->kvaNetto};
  return std::nullopt;
}

std::string faultNames(const std::vector<Error>& faults) {
  std::string names;
  for (const auto& fault : faults) names += (names.empty() ? "" : ", ") + fault.name;
  return names.empty() ? "Reparatur" : names;
}

}  // namespace job_invoice_lines

std::vector<InvoicePosition> AppwriteJobRepository::generateInvoicePositionsJob(
    const std::vector<Job>& jobs, bool showImei, std::map<std::string, Device>* devices) {
  using namespace job_invoice_lines;
  std::map<std::string, Device> own;
  auto& known = devices ? *devices : own;
  AppwriteKvaRepository estimates(client_);
  std::vector<InvoicePosition> lines;
  for (const auto& job : jobs) {
    const Device& device = deviceOf(job, known, devices_);
    const std::string description =
        "Auftragsnummer: " + job.number + "\n" + serialLabel(showImei) + ": " + job.imei;
    const auto agreed = agreedPrice(job, estimates);
    // The catalogue (gross) splits an agreed gross price only where its prices add up to
    // it; otherwise the job is one line at the agreed price, so the invoice asks what the
    // customer signed.
    if (agreed && (job.error.empty() || agreed->net ||
                   cents(calculateJobSum(device, job.error)) != cents(agreed->amount))) {
      lines.push_back(line(device.toString() + "\n" + faultNames(job.error), description, *agreed,
                           nextNumber(lines)));
      continue;
    }
    for (const auto& fault : job.error) {
      // Each line its own number, so that lines of one job stay apart on the invoice.
      lines.push_back(line(device.toString() + "\n" + fault.name, description,
                           QuotedPrice{repairPriceOf(device, fault.id)}, nextNumber(lines)));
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
             kva.kvaDescription + "\n\n" + serialLabel(showImei) + ": " + job.imei,
             QuotedPrice{kva.kvaPrice, kva.kvaNetto}, nextNumber(lines)));
    for (const auto& group : kva.optionalPositions) {
      for (const auto& option : group) {
        if (!option.s) continue;
        lines.push_back(
            line(option.d, std::nullopt, QuotedPrice{option.p, kva.kvaNetto}, nextNumber(lines)));
        break;  // one choice per group
      }
    }
  }
  return lines;
}

}  // namespace korvanto
