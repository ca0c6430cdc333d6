#include "packages/maintenance_repository/appwrite_maintenance_repository.h"

#include "core/store_context.h"
#include "packages/repository_frame/generate_filters.h"
#include "packages/repository_frame/record_merge.h"
#include "packages/repository_frame/serial_steps.h"

namespace korvanto {

namespace Query = backend::Query;

namespace {
Maintenance readMaintenance(const Json& document) {
  return Maintenance::fromEntity(MaintenanceEntity::fromJson(document));
}

const std::string& soonestFirst() {
  static const std::string o = Query::orderAsc("nextMaintenanceDate");
  return o;
}

// Each word in the customer or the device summary.
std::vector<std::string> summaryFilters(const std::string& searchText) {
  return wordFilters(searchText, [](const std::string& word, std::optional<long long>) {
    return Query::or_(
        {Query::contains("customerSummary", word), Query::contains("deviceSummary", word)});
  });
}
}  // namespace

void checkMaintenanceCycle(long long days) {
  if (days < 0)
    throw std::runtime_error(
        "Der Wartungszyklus darf nicht negativ sein (die nächste Wartung liegt vor der letzten)");
  if (days > kMaxMaintenanceCycleDays)
    throw std::runtime_error("Der Wartungszyklus darf höchstens " +
                             std::to_string(kMaxMaintenanceCycleDays) + " Tage lang sein");
}

PagedResult<Maintenance> AppwriteMaintenanceRepository::listMaintenances(long long offset) {
  return frame::toPaged<Maintenance>(
      databases_.listDocuments(
          StoreContext::databaseId(), ids::maintenances,
          {Query::limit(frame::kPageSize), Query::offset(offset), soonestFirst()}),
      readMaintenance);
}

PagedResult<Maintenance> AppwriteMaintenanceRepository::queryMaintenances(
    const std::string& searchText, long long offset) {
  auto queries =
      frame::searchQueries(frame::kPageSize, offset, {soonestFirst()}, summaryFilters(searchText));
  return frame::toPaged<Maintenance>(
      databases_.listDocuments(StoreContext::databaseId(), ids::maintenances, queries),
      readMaintenance);
}

std::vector<Maintenance> AppwriteMaintenanceRepository::listAllMaintenances() {
  std::vector<Maintenance> out;
  for (const auto& d : frame::listAllDocuments(databases_, StoreContext::databaseId(),
                                               ids::maintenances, {}, frame::StopRule::untilTotal))
    out.push_back(readMaintenance(d));
  return out;
}

std::vector<CsvRow> AppwriteMaintenanceRepository::generateCsvRows() {
  return Maintenance::toCsvRows(listAllMaintenances());
}

frame::StreamSubscription AppwriteMaintenanceRepository::maintenance(
    std::function<void(std::optional<Maintenance>)> listener) {
  return frame::StreamSubscription(frame::mappedStream<Maintenance>(
      realtime_, frame::collectionChannel(StoreContext::databaseId(), ids::maintenances),
      readMaintenance, std::move(listener)));
}

Maintenance AppwriteMaintenanceRepository::getMaintenanceById(const std::string& id) {
  return readMaintenance(databases_.getDocument(StoreContext::databaseId(), ids::maintenances, id));
}

Maintenance AppwriteMaintenanceRepository::createMaintenance(const Maintenance& maintenance) {
  checkMaintenanceCycle(maintenance.repeatTime);
  return readMaintenance(databases_.createDocument(StoreContext::databaseId(), ids::maintenances,
                                                   "unique()", maintenance.toEntity().toJson()));
}

Maintenance AppwriteMaintenanceRepository::updateMaintenance(const Maintenance& maintenance,
                                                          const std::optional<Maintenance>& base) {
  checkMaintenanceCycle(maintenance.repeatTime);
  if (base)
    return readMaintenance(frame::saveChanges(
        databases_, StoreContext::databaseId(), ids::maintenances, maintenance.id,
        base->toEntity().toJson(), maintenance.toEntity().toJson(),
        [](const Json& document) { return readMaintenance(document).toEntity().toJson(); }));
  return readMaintenance(databases_.updateDocument(StoreContext::databaseId(), ids::maintenances,
                                                   maintenance.id,
                                                   maintenance.toEntity().toJson()));
}

void AppwriteMaintenanceRepository::deleteMaintenance(const Maintenance& maintenance) {
  databases_.deleteDocument(StoreContext::databaseId(), ids::maintenances, maintenance.id);
}

void AppwriteMaintenanceRepository::executedMaintenance(const std::string& maintenanceId) {
  // Only the dates, from the cycle stored when they are written: one server step, so an
  // editor saving at the same time neither loses its keys nor mixes its cycle in.
  frame::runSerialStep(backend::Functions(databases_.client()), "executedMaintenance",
                       Json{{"maintenanceId", maintenanceId}});
}

}  // namespace korvanto
