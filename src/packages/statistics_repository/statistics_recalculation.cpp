// Recalculating a statistics category from the shop's data. The counts come from the
// totals of queries with limit(1); nothing is stored unless the whole computation of
// the category succeeded.
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/date_time.h"
#include "core/logger.h"
#include "core/store_context.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/error_repository/appwrite_error_repository.h"
#include "packages/invoice_repository/appwrite_invoice_repository.h"
#include "packages/invoice_repository/utils/calculate_invoice_sum_and_taxes.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "packages/kva_repository/appwrite_kva_repository.h"
#include "packages/statistics_repository/appwrite_statistics_repository.h"
#include "packages/status_repository/entities/status_entity.h"
#include "packages/store_repository/appwrite_store_repository.h"

namespace korvanto {

namespace Query = backend::Query;

namespace statistics_recalculation {
namespace {

// The backend reports the number of all matches beside the page, so one document is enough to
// learn the count: 250 matching parts give one document and a total of 250. The filters come in by
// value because the limit is added to them here.
long long totalOf(const backend::Databases& db, const char* collection,
                  std::vector<std::string> filters) {
  filters.insert(filters.begin(), Query::limit(1));
  return db.listDocuments(StoreContext::databaseId(), collection, filters).total;
}

// Midnight of January 1 in local time, as text for a query. Called with the year and the next one
// it gives both ends of a year's range.
std::string yearStart(int year) {
  return DateTime::local(year, 1, 1).toIso8601String();
}

// The postcode most customers share; among equal counts the one met first latest in the
// list. Nothing for no customers.
std::optional<std::string> mostCommonPostcode(const std::vector<std::string>& postcodes) {
  // A vector instead of a map, because the tie rule below depends on the order of first
  // appearance. The list A, B, B, A gives A 2, B 2.
  std::vector<std::pair<std::string, long long>> counts;  // in order of first appearance
  for (const auto& plz : postcodes) {
    auto it =
        std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == plz; });
    if (it == counts.end())
      counts.emplace_back(plz, 1);
    else
      ++it->second;
  }
  // The >= lets a later entry replace an equal one, so A 2, B 2 ends with B; with > it would be A.
  // The optional stays empty only when there were no postcodes at all.
  std::optional<std::pair<std::string, long long>> best;
  for (const auto& c : counts)
    if (!best || c.second >= best->second) best = c;
  if (!best) return std::nullopt;
  return best->first;
}

// The status line a save writes names the status in quotes; with the closing quote a
// status whose name begins another's is not mistaken for it.
bool setsStatus(const std::string& message, const std::string& statusName) {
  // The text may stand anywhere in the message, so an entry that also records other things still
  // counts.
  return message.find("Der Status wurde auf \"" + statusName + "\"") != std::string::npos;
}

// Credits each job to at most one worker and one month. The first history entry, in stored order,
// that sets one of the repair statuses decides both, so a job that enters repair twice counts
// once.
WorkerStatistics jobsTakenIntoRepair(const std::vector<Job>& jobs,
                                     const std::vector<std::string>& repairStatuses,
                                     const std::vector<Worker>& workers) {
  WorkerStatistics stats;
  // Every worker starts with twelve zeros, so those without a job appear in the result too. The
  // check keeps an id listed twice from getting two series.
  for (const auto& w : workers)
    if (std::none_of(stats.begin(), stats.end(), [&](const auto& e) { return e.first == w.id; }))
      stats.emplace_back(w.id, std::vector<long long>(12, 0));
  for (const auto& job : jobs) {
    if (!job.historie) continue;
    auto entry =
        std::find_if(job.historie->begin(), job.historie->end(), [&](const JobHistorie& h) {
          return std::any_of(repairStatuses.begin(), repairStatuses.end(),
                             [&](const std::string& name) { return setsStatus(h.message, name); });
        });
    // A job that never entered repair counts for nobody.
    if (entry == job.historie->end()) continue;
    // The history holds a last name and not an id, so the match goes by name; the first worker in
    // the list who bears it gets the job. A name that is no longer in the list is passed over.
    auto worker = std::find_if(workers.begin(), workers.end(),
                               [&](const Worker& w) { return w.lastName == entry->worker; });
    if (worker == workers.end()) continue;
    // The search needs no check for a miss: the worker comes from the same list that filled the
    // series above.
    auto slot = std::find_if(stats.begin(), stats.end(),
                             [&](const auto& e) { return e.first == worker->id; });
    // The month is taken in local time, since an entry shortly before or after midnight at the
    // turn of a month can belong to another month in UTC. An entry of March adds to slot 2.
    slot->second.at(static_cast<std::size_t>(entry->datum.toLocal().month() - 1)) += 1;
  }
  return stats;
}

}  // namespace
}  // namespace statistics_recalculation

// Each case gathers its data first and writes last, so an exception from a query reaches the
// caller with the old value still stored. The error and manufacturer categories differ: they have
// no value in the statistics document, and their counts go into timesUsed of the single records,
// one write after another.
void AppwriteStatisticsRepository::recalculateStatistics(StatisticsCategory category) {
  namespace rc = statistics_recalculation;
  const auto& client = databases_.client();
  const std::string db = StoreContext::databaseId();

  switch (category) {
    case StatisticsCategory::openInvoices:
    // Both figures come from the same list of open invoices, one as its length and the other as a
    // sum.
    case StatisticsCategory::openSum: {
      AppwriteInvoiceRepository invoices(client);
      const auto open = invoices.listAllOpenInvoices();
      if (category == StatisticsCategory::openInvoices) {
        setStatisticsValue(category, static_cast<long long>(open.size()));
      } else {
        double sum = 0.0;
        // An invoice without an open sum of its own enters with its stored total: one with 40 open
        // and one without the field but a total of 100 give 140.
        for (const auto& invoice : open)
          sum += invoice.openSum.value_or(storedInvoiceTotal(invoice));
        setStatisticsValue(category, sum);
      }
      return;
    }
    case StatisticsCategory::sales: {
      AppwriteInvoiceRepository invoices(client);
      setStatisticsValue(category, invoices.calculateSalesPerMonth());
      return;
    }
    case StatisticsCategory::projectedSales: {
      AppwriteKvaRepository estimates(databases_, realtime_);
      AppwriteJobRepository jobs(client);
      double sum = 0.0;
      for (const auto& kva : estimates.listAllPotentialKvas()) {
        // Stays empty when the job is not found, and the check after the catch then leaves the
        // estimate out. Any other backend error is thrown on, since a sum with gaps must not be
        // stored.
        std::optional<Job> job;
        try {
          job = jobs.getJobById(kva.jobId);
        } catch (const backend::BackendException& e) {
          // An estimate left behind by a deleted job brings no sale.
          if (e.code() != 404) throw;
          logger().i("Kostenvoranschlag ohne Auftrag übergangen: " + kva.jobId);
        }
        // Estimates of archived jobs are left out as well. Prices of 200 for a current job, 80 for
        // an archived one and 50 for a deleted one give 200.
        if (job && !job->archived) sum += kva.kvaPrice;
      }
      setStatisticsValue(category, sum);
      return;
    }
    case StatisticsCategory::newCustomers:
    case StatisticsCategory::newJobs:
      // The counting method tells the two categories apart itself and returns one number per
      // month.
      setStatisticsValue(category, getMonthlyCountsOfCollection(category));
      return;
    case StatisticsCategory::warningParts:
      setStatisticsValue(category,
                         rc::totalOf(databases_, ids::parts, {Query::equal("partStatus", 1)}));
      return;
    case StatisticsCategory::mostCommonPlz: {
      std::vector<std::string> postcodes;
      for (const auto& d :
           frame::listAllDocuments(databases_, db, ids::customers,
                                   {Query::orderDesc("number"), Query::select({"plz", "$id"})},
                                   frame::StopRule::untilShortPage)) {
        auto plz = d.find("plz");
        // A customer whose postcode is missing or not a text is counted under the empty text, so
        // such customers form a group like any other postcode.
        postcodes.push_back(plz != d.end() && plz->is_string() ? plz->get<std::string>() : "");
      }
      // Without customers there is no postcode to name; the stored one stays.
      if (auto plz = rc::mostCommonPostcode(postcodes)) setStatisticsValue(category, *plz);
      return;
    }
    case StatisticsCategory::mostCommonError: {
      AppwriteErrorRepository errors(client);
      AppwriteJobRepository jobs(client);
      // Running this again after a failure is cheap in writes: records already brought up to date
      // are skipped.
      for (const auto& error : errors.listAllErrorsLocal()) {
        JobQueryOptions options;
        options.count = 1;
        options.error = error;
        options.showAllJobs = true;
        // Only the total is used, which is why the options ask for a single job.
        const long long used = jobs.queryJobs("", false, options).total;
        // A count that is right stays untouched: the record keeps its time of change.
        if (error.timesUsed != used) errors.updateError(error.copyWith({.timesUsed = used}));
      }
      return;
    }
    case StatisticsCategory::mostCommonManufacturer: {
      AppwriteDeviceRepository devices(client);
      AppwriteJobRepository jobs(client);
      // Same scheme as for the errors above, with the manufacturer's name as the filter.
      for (const auto& manufacturer : devices.listAllManufacturers()) {
        JobQueryOptions options;
        options.count = 1;
        options.manufacturer = manufacturer.manufacturer;
        options.showAllJobs = true;
        const long long used = jobs.queryJobs("", false, options).total;
        if (manufacturer.timesUsed == used) continue;
        Manufacturer updated = manufacturer;
        updated.timesUsed = used;
        devices.updateManufacturer(updated);
      }
      return;
    }
    case StatisticsCategory::customerCount:
      // The counts of customers and suppliers come from one collection; the category field alone
      // separates them.
      setStatisticsValue(category, rc::totalOf(databases_, ids::customers,
                                               {Query::notEqual("category", "Lieferant")}));
      return;
    case StatisticsCategory::supplierCount:
      setStatisticsValue(category, rc::totalOf(databases_, ids::customers,
                                               {Query::equal("category", "Lieferant")}));
      return;
    case StatisticsCategory::workerStatistics: {
      // The year is read once, so both ends of the range below belong together even if the clock
      // passes New Year during the run.
      const int year = DateTime::now().year();
      std::vector<Job> jobs;
      for (const auto& d : frame::listAllDocuments(
               databases_, db, ids::jobs,
               {Query::between("$createdAt", rc::yearStart(year), rc::yearStart(year + 1))},
               frame::StopRule::untilTotal))
        jobs.push_back(Job::fromEntity(JobEntity::fromJson(d)));

      // Names are collected because the history messages mention a status only by name. Several
      // statuses may share the type, and entering any of them counts.
      std::vector<std::string> repairStatuses;
      for (const auto& d : frame::listAllDocuments(
               databases_, db, ids::statuses,
               {Query::equal("type", static_cast<long long>(StatusType::inRepair))},
               frame::StopRule::untilTotal))
        repairStatuses.push_back(StatusEntity::fromJson(d).name);

      // The workers straight from the user-management function: a refused listing must
      // fail the recalculation, not store a map without workers.
      const Json store = databases_.getDocument(
          ids::globalDatabase, ids::stores, StoreContext::storeId(), {Query::select({"teamID"})});
      // This call comes before the write, so an exception from it leaves the stored map as it was.
      const auto workers = workersOfReply(frame::callFunction(
          backend::Functions(client), ids::userManagementFunction,
          Json{{"listUsers", true}, {"teamID", store.value("teamID", std::string())}}));

      const auto stats = rc::jobsTakenIntoRepair(jobs, repairStatuses, workers);
      // Stored as JSON text, the form in which the document entity reads this attribute back.
      setStatisticsValue(category, json::encodeText(workerStatisticsJson(stats)));
      return;
    }
  }
  // Every enumerator returns or throws inside the switch, so only a number outside the enum gets
  // here.
  throw NotImplementedError("Unbekannte Statistik");
}

}  // namespace korvanto
