/*
 * Reads the shop's jobs, delivery targets and pictures from the backend and turns documents into
 * Job, JobOverview or DeliveryTarget objects. Full jobs are built by readJob; the paged search
 * first gathers the statuses its page refers to, through a cache shared by the process, and
 * attaches them, while the other job reads build from the document alone. Deletion is not a plain
 * document delete: it goes to the backend as one serial step together with the change to the
 * statistics. The live subscription turns change events into jobs with the same readJob.
 */
#include "packages/job_repository/appwrite_job_repository.h"

#include <algorithm>

#include "core/logger.h"
#include "core/store_context.h"
#include "packages/repository_frame/generate_filters.h"
#include "packages/repository_frame/serial_steps.h"
#include "packages/status_repository/appwrite_status_repository.h"

namespace korvanto {

namespace Query = backend::Query;

namespace {

// Only queryJobs passes a status. The other callers leave it empty, so their jobs carry nothing
// looked up in the status collection.
Job readJob(const Json& document, std::optional<Status> status = std::nullopt) {
  return Job::fromEntity(JobEntity::fromJson(document, std::move(status)));
}

// A job whose "archived" was never set counts as not archived; comparing with false alone would
// leave out those holding null.
std::string notArchived() {
  return Query::or_({Query::equal("archived", false), Query::isNull("archived")});
}

const std::vector<std::string> kSearchAttributes{"number", "modell", "storage", "customer",
                                                 "status"};

// The statuses of a page, each fetched at most once per five minutes for the process.
std::map<std::string, Status> statusesOf(const std::vector<Json>& documents,
                                         const std::shared_ptr<backend::BackendClient>& client) {
  // Distinct ids in order of first occurrence, so a page of 25 jobs in three statuses asks for
  // three. Documents without a textual statusID are skipped.
  std::vector<std::string> ids;
  for (const auto& d : documents) {
    auto it = d.find("statusID");
    if (it == d.end() || !it->is_string()) continue;
    const auto id = it->get<std::string>();
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  std::map<std::string, Status> found;
  if (ids.empty()) return found;
  // Built on the first cache miss only; a page answered wholly from the cache sets up no
  // repository.
  std::optional<AppwriteStatusRepository> repository;
  for (const auto& id : ids) {
    std::optional<Status> cached;
    // The status is copied out inside the callback, so nothing points into the shared map once the
    // update is over. An expired entry, or one holding another type, counts as a miss.
    cache().update<StatusCache>(kStatusCacheKey, [&](StatusCache& map) {
      auto entry = map.find(id);
      if (entry != map.end() && !entry->second.isExpired())
        if (const auto* s = std::any_cast<Status>(&entry->second.value)) cached = *s;
    });
    if (cached) {
      found.emplace(id, *cached);
      continue;
    }
    // One status that fails to load is logged and left out of the result; the remaining ids are
    // still tried and the page still appears.
    try {
      if (!repository) repository.emplace(backend::Databases(client), backend::Realtime(client));
      Status status = repository->getStatusById(id);
      // The entry may be there already but expired, so it has to be replaced; a plain insert would
      // keep the old one and every later page would miss again.
      cache().update<StatusCache>(kStatusCacheKey, [&](StatusCache& map) {
        map.insert_or_assign(id, CacheWrap(CacheDuration::minutes5, status));
      });
      found.emplace(id, std::move(status));
    } catch (const std::exception& e) {
      logger().e("Status " + id + " konnte nicht geladen werden: " + e.what());
    }
  }
  return found;
}

}  // namespace

AppwriteJobRepository::AppwriteJobRepository(const std::shared_ptr<backend::BackendClient>& client)
    : client_(client),
      databases_(client),
      functions_(client),
      realtime_(client),
      statistics_(backend::Databases(client), backend::Realtime(client)),
      errors_(client),
      devices_(client) {}

PagedResult<Job> AppwriteJobRepository::queryJobs(const std::string& searchText, bool archived,
                                                  const JobQueryOptions& o) {
  std::vector<std::string> fixed{Query::orderDesc("number")};
  if (o.customerId) fixed.push_back(Query::equal("customerID", *o.customerId));
  if (o.manufacturer) fixed.push_back(Query::equal("manufacturer", *o.manufacturer));
  // The fault is matched by its JSON text. Changing how an error is serialised, or either of these
  // options, changes which stored jobs are found.
  if (o.error)
    fixed.push_back(Query::contains(
        "error", o.error->toEntity().toJson({.includeId = true, .ommitTimesUsed = true}).dump()));
  // Either flag just lifts this filter: with archived set, archived jobs appear beside the others
  // rather than alone.
  if (!o.showAllJobs && !archived) fixed.push_back(notArchived());
  // Jobs with an empty or missing branch show up in every branch's list. Without a branchId no
  // branch filter applies, even when showAllBranches is off.
  if (!o.showAllBranches && o.branchId)
    fixed.push_back(Query::or_({Query::equal("branchID", *o.branchId), Query::equal("branchID", ""),
                                Query::isNull("branchID")}));
  if (o.showOnlyMyJobs && o.workerId) fixed.push_back(Query::equal("worker", *o.workerId));

  auto queries = frame::searchQueries(o.count, o.offset, fixed,
                                      generateFilters(kSearchAttributes, searchText));
  auto list = databases_.listDocuments(StoreContext::databaseId(), ids::jobs, queries);
  const auto statuses = statusesOf(list.documents, client_);

  PagedResult<Job> out;
  out.total = list.total;
  for (const auto& d : list.documents) {
    // Stays empty when the document names no status or its status could not be loaded; the job is
    // listed all the same.
    std::optional<Status> status;
    auto it = d.find("statusID");
    if (it != d.end() && it->is_string()) {
      auto s = statuses.find(it->get<std::string>());
      if (s != statuses.end()) status = s->second;
    }
    out.items.push_back(readJob(d, std::move(status)));
  }
  return out;
}

// An error from the backend, such as for an unknown id, reaches the caller, whereas the lookups by
// return card and by number answer no match with nullopt.
Job AppwriteJobRepository::getJobById(const std::string& id) {
  return readJob(databases_.getDocument(StoreContext::databaseId(), ids::jobs, id));
}

// Archived jobs are passed over, so a card used again finds its current job. If several open jobs
// hold the card, the first in descending number order wins.
std::optional<Job> AppwriteJobRepository::getJobByReturnCard(const std::string& returnCard) {
  auto list = databases_.listDocuments(
      StoreContext::databaseId(), ids::jobs,
      {Query::limit(1), Query::orderDesc("number"),
       Query::and_({Query::equal("returnCard", returnCard), notArchived()})});
  if (list.documents.empty()) return std::nullopt;
  return readJob(list.documents.front());
}

// Archived jobs are found too, unlike in the lookup by return card.
std::optional<Job> AppwriteJobRepository::getJobByNumber(const std::string& number) {
  auto list = databases_.listDocuments(StoreContext::databaseId(), ids::jobs,
                                       {Query::limit(1), Query::equal("number", number)});
  if (list.documents.empty()) return std::nullopt;
  return readJob(list.documents.front());
}

// Archived jobs are included and the whole collection is held in memory. A document that readJob
// cannot read ends the call with its exception, and the CSV export with it.
std::vector<Job> AppwriteJobRepository::listAllJobs() {
  std::vector<Job> out;
  for (const auto& d :
       frame::listAllDocuments(databases_, StoreContext::databaseId(), ids::jobs,
                               {Query::orderDesc("number")}, frame::StopRule::untilShortPage))
    out.push_back(readJob(d));
  return out;
}

// The offset counts jobs, not pages: the second page starts at frame::kPageSize.
PagedResult<JobOverview> AppwriteJobRepository::listJobsByMaintenanceId(
    const std::string& maintenanceId, long long offset) {
  auto list = databases_.listDocuments(
      StoreContext::databaseId(), ids::jobs,
      {Query::limit(frame::kPageSize), Query::offset(offset), Query::orderDesc("number"),
       Query::equal("maintenanceID", maintenanceId)});
  return frame::toPaged<JobOverview>(list, JobOverview::fromJson);
}

// A job matches by its customerID or by the id occurring in its embedded customer text. The second
// way relies on that text keeping the customer's "$id", as updateJobCustomer makes sure.
PagedResult<JobOverview> AppwriteJobRepository::listJobsByCustomerId(const std::string& customerId,
                                                                     long long offset,
                                                                     long long count) {
  auto list = databases_.listDocuments(
      StoreContext::databaseId(), ids::jobs,
      {Query::limit(count), Query::offset(offset), Query::orderDesc("number"),
       Query::or_(
           {Query::equal("customerID", customerId), Query::contains("customer", customerId)})});
  return frame::toPaged<JobOverview>(list, JobOverview::fromJson);
}

// The embedded form keeps "$id": without it the job no longer finds its customer.
void AppwriteJobRepository::updateJobCustomer(const std::string& jobId, const Customer& customer) {
  // Only this attribute is sent, so the job's other fields keep their stored values.
  databases_.updateDocument(
      StoreContext::databaseId(), ids::jobs, jobId,
      Json{{"customer", json::encodeText(customer.toEntity().toJson({.uploadJson = false}))}});
}

// The deletion and everything that counts the job go together, as one serial step: a
// deleted job leaves no count behind and holds no place or loaner any more.
// The series of "newJobs" belongs to the current year: a job of an earlier year was never
// counted in it (as with customers).
void AppwriteJobRepository::deleteJob(const Job& job) {
  // Loaded first because the step needs the document's id; if this throws, nothing has been
  // deleted yet.
  const auto statistics = statistics_.loadStatisticDocument(StatisticsCategory::newJobs);
  // Year and month are taken in local time. One hour ahead of UTC, a job created on 31 December at
  // 23:30 UTC belongs to January of the new year.
  const auto created = job.createdAt.toLocal();
  // The slot is the month counted from zero, so a job of March gives 2. It is sent for earlier
  // years as well, but then without a "newJobs" change.
  Json change{{"documentId", statistics.id}, {"slot", created.month() - 1}};
  if (created.year() == DateTime::now().year()) change["newJobs"] = -1;
  frame::runSerialStep(functions_, "deleteJob", Json{{"jobID", job.id}, {"statistics", change}});
}

std::vector<CsvRow> AppwriteJobRepository::generateCsvRows() {
  return Job::toCsvRows(listAllJobs());
}

frame::StreamSubscription AppwriteJobRepository::job(
    std::function<void(std::optional<Job>)> listener, bool onlyCreated) {
  const auto channel = frame::collectionChannel(StoreContext::databaseId(), ids::jobs);
  // Creations are named "...documents.<id>.create"; any other event passes only
  // when all changes are wanted.
  return frame::StreamSubscription(realtime_.subscribe(
      {channel}, [onlyCreated, listener = std::move(listener)](const backend::RealtimeMessage& m) {
        std::optional<Job> element;
        const bool created =
            std::any_of(m.events.begin(), m.events.end(), [](const std::string& e) {
              // The length check must come first: for a name shorter than 7 characters the
              // unsigned subtraction would wrap around and compare would throw.
              return e.size() >= 7 && e.compare(e.size() - 7, 7, ".create") == 0;
            });
        if (!onlyCreated || created) {
          try {
            element = readJob(m.payload);
          } catch (const std::exception&) {
            element.reset();
          }
        }
        // Called for every message, with an empty value when the event was filtered out or its
        // payload could not be read, so a listener must cope with nullopt. It stands outside the
        // try, so its own exceptions are not swallowed.
        listener(std::move(element));
      }));
}

// A picture that fails to download is logged and has no entry in the result, so callers must look
// ids up rather than expect one entry per id.
std::map<std::string, std::string> AppwriteJobRepository::downloadHistorieImages(
    const std::vector<std::string>& fileIds) {
  backend::Storage storage(client_);
  std::map<std::string, std::string> out;
  for (const auto& id : fileIds) {
    try {
      out[id] = storage.getFileDownload(ids::jobHistoryImages, id);
    } catch (const std::exception& e) {
      logger().e("Bild " + id + " konnte nicht geladen werden: " + e.what());
    }
  }
  return out;
}

// Unlike with the history pictures, a failed download is passed on to the caller.
std::string AppwriteJobRepository::downloadSignature(const std::string& fileId) {
  return backend::Storage(client_).getFileDownload(ids::signatureImages, fileId);
}

// Returns the first page of matches only; there is no offset to ask for more, so a longer search
// text is the way to reach the rest.
PagedResult<DeliveryTarget> AppwriteJobRepository::queryDeliveryTargets(
    const std::string& searchText) {
  auto queries =
      frame::searchQueries(frame::kPageSize, 0, {},
                           generateFilters({"firm", "partner", "street", "plzCity"}, searchText));
  return frame::toPaged<DeliveryTarget>(
      databases_.listDocuments(StoreContext::databaseId(), ids::deliveryTargets, queries),
      DeliveryTarget::fromJson);
}

void AppwriteJobRepository::deleteDeliveryTarget(const std::string& id) {
  databases_.deleteDocument(StoreContext::databaseId(), ids::deliveryTargets, id);
}

}  // namespace korvanto
