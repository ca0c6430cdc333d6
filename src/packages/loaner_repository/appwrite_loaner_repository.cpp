#include "packages/loaner_repository/appwrite_loaner_repository.h"

#include <algorithm>

#include "core/store_context.h"
#include "packages/repository_frame/generate_filters.h"
#include "packages/repository_frame/serial_steps.h"

namespace korvanto {

namespace Query = backend::Query;

namespace {
Loaner readLoaner(const Json& document) {
  return Loaner::fromEntity(LoanerEntity::fromJson(document));
}

const std::string& orderByIssued() {
  static const std::string o = Query::orderDesc("issued");
  return o;
}
}  // namespace

// Lent-out loaners first, read as two ranges of the `issued` index, each in its index's
// own order: a page reads its own rows. Ordered by `issued` descending the database
// sorts every free loaner (all alike in `issued`) anew for each page.
PagedResult<Loaner> AppwriteLoanerRepository::listLoaners(long long offset) {
  auto part = [this](const std::string& issued, long long from, long long limit) {
    return frame::toPaged<Loaner>(
        databases_.listDocuments(
            StoreContext::databaseId(), ids::loaners,
            {Query::limit(limit), Query::offset(from), issued, Query::orderAsc("issued")}),
        readLoaner);
  };
  PagedResult<Loaner> out = part(Query::equal("issued", true), offset, frame::kPageSize);
  const long long lent = out.total;
  const auto left = frame::kPageSize - static_cast<long long>(out.items.size());
  PagedResult<Loaner> free =
      part(Query::or_({Query::equal("issued", false), Query::isNull("issued")}),
           std::max(0LL, offset - lent), left);
  out.total += free.total;
  for (auto& l : free.items) out.items.push_back(std::move(l));
  return out;
}

PagedResult<Loaner> AppwriteLoanerRepository::queryLoaners(const std::string& searchText,
                                                           long long offset, bool showOnlyFree) {
  auto queries =
      frame::searchQueries(frame::kPageSize, offset, {orderByIssued()},
                           generateFilters({"name", "imei", "modell", "connectedJob"}, searchText));
  if (showOnlyFree)
    queries.push_back(Query::and_(
        {Query::or_({Query::isNull("jobID"), Query::equal("jobID", "")}),
         Query::or_({Query::isNull("connectedJob"), Query::equal("connectedJob", "")})}));
  return frame::toPaged<Loaner>(
      databases_.listDocuments(StoreContext::databaseId(), ids::loaners, queries), readLoaner);
}

std::vector<Loaner> AppwriteLoanerRepository::listAllLoaners() {
  std::vector<Loaner> out;
  for (const auto& d : frame::listAllDocuments(databases_, StoreContext::databaseId(), ids::loaners,
                                               {}, frame::StopRule::untilTotal))
    out.push_back(readLoaner(d));
  return out;
}

std::vector<CsvRow> AppwriteLoanerRepository::generateCsvRows() {
  return Loaner::toCsvRows(listAllLoaners());
}

frame::StreamSubscription AppwriteLoanerRepository::loaner(
    std::function<void(std::optional<Loaner>)> listener) {
  return frame::StreamSubscription(frame::mappedStream<Loaner>(
      realtime_, frame::collectionChannel(StoreContext::databaseId(), ids::loaners), readLoaner,
      std::move(listener)));
}

Loaner AppwriteLoanerRepository::getLoanerById(const std::string& id) {
  return readLoaner(databases_.getDocument(StoreContext::databaseId(), ids::loaners, id));
}

Loaner AppwriteLoanerRepository::createLoaner(const Loaner& loaner) {
  return readLoaner(databases_.createDocument(StoreContext::databaseId(), ids::loaners, "unique()",
                                              loaner.toEntity().toJson()));
}

Loaner AppwriteLoanerRepository::updateLoaner(const Loaner& loaner,
                                              const std::optional<Loaner>& base) {
  // Read and written in one server step: a job issuing or taking back the loaner while
  // the editor was open keeps its history line.
  Json body{{"loanerId", loaner.id}, {"changes", loaner.toEntity().toJson()}};
  if (base) {
    Json opened = base->toEntity().toJson();
    opened.erase("historie");  // the lines go as "seen"
    body["base"] = opened;
    Json seen = Json::array();
    for (const auto& line : base->historie.value_or(std::vector<JobHistorie>{}))
      seen.push_back(json::encodeText(line.toJson()));
    body["seen"] = seen;
  }
  const Json answer = frame::runSerialStep(backend::Functions(databases_.client()),
                                           "updateLoaner", std::move(body));
  return readLoaner(answer.at("loaner"));
}

void AppwriteLoanerRepository::deleteLoaner(const Loaner& loaner) {
  // The stored loaner decides: the editor's copy may predate a job taking it.
  const Loaner stored = getLoanerById(loaner.id);
  if ((stored.jobID && !stored.jobID->empty()) ||
      (stored.connectedJob && !stored.connectedJob->empty()) || stored.issued)
    throw std::runtime_error("Leihgerät ist noch einem Auftrag zugeordnet");
  databases_.deleteDocument(StoreContext::databaseId(), ids::loaners, loaner.id);
}

// Issuing and taking back read the loaner's history and write it back with the new
// line, and issuing is a claim: both run as one serial step of the server, so no line
// is lost and of two jobs issuing the same loaner at once one gets a German error.
Loaner AppwriteLoanerRepository::link(const std::string& loanerId, const Job& job,
                                      const std::string& worker, bool issue) {
  const std::string line =
      json::encodeText(JobHistorie::empty()
                           .copyWith({.autogenerated = true,
                                      .message = (issue ? "Gerät ausgegeben für Auftrag "
                                                        : "Gerät zurückgegeben für Auftrag ") +
                                                 job.number,
                                      .isPublic = true,
                                      .worker = worker})
                           .toJson());
  Json body{{"loanerId", loanerId}, {"historyLine", line}};
  if (issue) {
    if (job.id.empty())
      throw std::runtime_error(
          "Ein Leihgerät kann nur an einen Auftrag mit Kennung ausgegeben werden");
    body["jobID"] = job.id;
    body["jobNumber"] = job.number;
  } else if (!job.id.empty()) {
    // Taken back only from this job: one issued to another job since stays there.
    body["jobID"] = job.id;
  }
  const Json answer = frame::runSerialStep(backend::Functions(databases_.client()),
                                           issue ? "takeLoaner" : "returnLoaner", std::move(body));
  if (answer.at("loaner").is_null()) return getLoanerById(loanerId);
  return readLoaner(answer.at("loaner"));
}

Loaner AppwriteLoanerRepository::useLoaner(const std::string& loanerId, const Job& job,
                                           const std::string& worker) {
  return link(loanerId, job, worker, true);
}

Loaner AppwriteLoanerRepository::freeLoaner(const std::string& loanerId, const Job& job,
                                            const std::string& worker) {
  return link(loanerId, job, worker, false);
}

}  // namespace korvanto
