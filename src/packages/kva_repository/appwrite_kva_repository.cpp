#include "packages/kva_repository/appwrite_kva_repository.h"

#include <algorithm>
#include <cmath>

#include "core/store_context.h"
#include "packages/statistics_repository/appwrite_statistics_repository.h"

namespace korvanto {

namespace Query = backend::Query;

namespace {
Kva readKva(const Json& document) {
  return Kva::fromEntity(KvaEntity::fromJson(document));
}

const std::string& idOf(const Kva& kva) {
  if (!kva.id || kva.id->empty())
    throw std::runtime_error(
        "Der Kostenvoranschlag wurde noch nicht gespeichert und kann nicht geändert werden");
  return *kva.id;
}
}  // namespace

// A price that is no number would poison the sum for good; such a change is left out.
void AppwriteKvaRepository::changeProjectedSales(double amount) {
  if (!std::isfinite(amount)) return;
  AppwriteStatisticsRepository statistics(databases_, realtime_);
  statistics.incrementDoubleStatisticsValue(StatisticsCategory::projectedSales, amount);
}

PagedResult<Kva> AppwriteKvaRepository::listJobKvas(const std::string& jobId, long long count) {
  auto list = databases_.listDocuments(StoreContext::databaseId(), ids::costEstimates,
                                       {Query::limit(count), Query::offset(0),
                                        Query::orderDesc("version"), Query::equal("jobId", jobId)});
  return frame::toPaged<Kva>(list, readKva);
}

std::optional<Kva> AppwriteKvaRepository::getMostRecentKva(const std::string& jobId) {
  auto page = listJobKvas(jobId, 1);
  if (page.items.empty()) return std::nullopt;
  return page.items.front();
}

Kva AppwriteKvaRepository::getKvaById(const std::string& id) {
  return readKva(databases_.getDocument(StoreContext::databaseId(), ids::costEstimates, id));
}

std::vector<Kva> AppwriteKvaRepository::listAllPotentialKvas() {
  const auto asked = static_cast<long long>(StatusType::kvaAsked);
  const auto accepted = static_cast<long long>(StatusType::kvaAccepted);
  auto documents = frame::listAllDocuments(
      databases_, StoreContext::databaseId(), ids::costEstimates,
      {Query::or_({Query::equal("statusType", asked), Query::equal("statusType", accepted)})},
      frame::StopRule::untilTotal);
  std::vector<Kva> kept;  // one per job, in the order the jobs first appear
  for (const auto& d : documents) {
    auto kva = readKva(d);
    auto it =
        std::find_if(kept.begin(), kept.end(), [&](const Kva& k) { return k.jobId == kva.jobId; });
    if (it == kept.end())
      kept.push_back(std::move(kva));
    else if (kva.version > it->version)
      *it = std::move(kva);
  }
  return kept;
}

Kva AppwriteKvaRepository::createKva(const Kva& kva) {
  auto created = readKva(databases_.createDocument(StoreContext::databaseId(), ids::costEstimates,
                                                   "unique()", kva.toEntity().toJson()));
  changeProjectedSales(kva.kvaPrice);
  return created;
}

void AppwriteKvaRepository::withdrawKva(const Kva& created) {
  databases_.deleteDocument(StoreContext::databaseId(), ids::costEstimates, idOf(created));
  changeProjectedSales(-created.kvaPrice);
}

Kva AppwriteKvaRepository::updateKva(const Kva& kva, const std::string& id) {
  const auto stored = getKvaById(id);
  const auto updated = readKva(databases_.updateDocument(
      StoreContext::databaseId(), ids::costEstimates, idOf(kva), kva.toEntity().toJson()));
  if (stored.kvaPrice != kva.kvaPrice) changeProjectedSales(kva.kvaPrice - stored.kvaPrice);
  return updated;
}

Kva AppwriteKvaRepository::changeKvaStatus(const Kva& kva, const Status& status) {
  const auto changed = kva.copyWith({.status = status.name, .statusType = status.type});
  const auto updated = readKva(databases_.updateDocument(
      StoreContext::databaseId(), ids::costEstimates, idOf(kva), changed.toEntity().toJson()));
  if (status.type == StatusType::kvaDeclinedReturn || status.type == StatusType::kvaDeclinedTrash)
    changeProjectedSales(-kva.kvaPrice);
  return updated;
}

}  // namespace korvanto
