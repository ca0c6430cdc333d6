#include "packages/device_repository/appwrite_device_repository.h"

#include "core/logger.h"

#include <QString>
#include <algorithm>
#include <stdexcept>

#include "core/cache.h"
#include "core/store_context.h"
#include "packages/error_repository/appwrite_error_repository.h"
#include "packages/repository_frame/collection_access.h"
#include "packages/repository_frame/distinct_texts.h"
#include "packages/repository_frame/generate_filters.h"

namespace korvanto {

namespace Query = backend::Query;

namespace {
const frame::CollectionAccess<Device, DeviceEntity>& devices() {
  static const frame::CollectionAccess<Device, DeviceEntity> c(ids::devices,
                                                               {Query::orderAsc("manufacturer")});
  return c;
}
Device readDevice(const Json& document) {
  return devices().read(document);
}
}  // namespace

PagedResult<Device> AppwriteDeviceRepository::listDevices(long long offset) {
  return devices().list(databases_, offset);
}

PagedResult<Device> AppwriteDeviceRepository::queryDevices(const std::string& searchText,
                                                           long long offset) {
  auto queries = frame::searchQueries(
      frame::kPageSize, offset, {Query::orderAsc("manufacturer"), Query::orderAsc("modell")},
      generateFilters({"group", "manufacturer", "modell"}, searchText));
  return frame::toPaged<Device>(
      databases_.listDocuments(StoreContext::databaseId(), ids::devices, queries), readDevice);
}

// The full list goes in no particular order.
std::vector<Device> AppwriteDeviceRepository::listAllDevices() {
  std::vector<Device> out;
  for (const auto& d : frame::listAllDocuments(databases_, StoreContext::databaseId(), ids::devices,
                                               {}, frame::StopRule::untilTotal))
    out.push_back(readDevice(d));
  return out;
}

Device AppwriteDeviceRepository::getDeviceById(const std::string& id) {
  return devices().get(databases_, id);
}

std::vector<Device> AppwriteDeviceRepository::listDevicesById(
    const std::vector<std::string>& deviceIds) {
  return devices().getEach(databases_, deviceIds);
}

frame::StreamSubscription AppwriteDeviceRepository::device(
    std::function<void(std::optional<Device>)> listener) {
  return devices().stream(realtime_, std::move(listener));
}

std::vector<Manufacturer> AppwriteDeviceRepository::listAllManufacturers() {
  std::vector<Manufacturer> out;
  for (const auto& d :
       frame::listAllDocuments(databases_, StoreContext::databaseId(), ids::manufacturers,
                               {Query::orderAsc("manufacturer")}, frame::StopRule::untilTotal))
    out.push_back(Manufacturer::fromJson(d));
  return out;
}

Manufacturer AppwriteDeviceRepository::updateManufacturer(const Manufacturer& manufacturer) {
  return Manufacturer::fromJson(databases_.updateDocument(
      StoreContext::databaseId(), ids::manufacturers, manufacturer.id, manufacturer.toJson()));
}

Manufacturer AppwriteDeviceRepository::updateManufacturerImage(
    const std::string& id, const std::optional<std::string>& imageUrl) {
  const bool empty = !imageUrl || imageUrl->empty();
  return Manufacturer::fromJson(
      databases_.updateDocument(StoreContext::databaseId(), ids::manufacturers, id,
                                {{"imageUrl", empty ? Json(nullptr) : Json(*imageUrl)}}));
}

std::optional<Manufacturer> AppwriteDeviceRepository::getMostUsedManufacturer() {
  auto list = databases_.listDocuments(StoreContext::databaseId(), ids::manufacturers,
                                       {Query::limit(1), Query::orderDesc("timesUsed")});
  if (list.documents.empty()) return std::nullopt;
  const Json& top = list.documents.front();
  auto counter = top.find("timesUsed");
  // Nothing used yet (a new shop's templates start at 0): no "most used" to name.
  if (counter == top.end() || !counter->is_number() || counter->get<double>() <= 0)
    return std::nullopt;
  return Manufacturer::fromJson(top);
}

std::vector<CsvRow> AppwriteDeviceRepository::generateCsvRows() {
  auto errors = AppwriteErrorRepository(client_).listAllErrorsLocal();
  return Device::toCsvRows(listAllDevices(), errors);
}

DeviceCatalogue AppwriteDeviceRepository::listAllDevicesAndManufacturers() {
  Json answer =
      frame::callFunction(functions_, ids::shopDataService,
                          {{"storeID", StoreContext::storeId()}, {"action", "loadDevices"}});
  if (!answer.contains("fileID") || !answer["fileID"].is_string())
    throw std::runtime_error("Die Geräteliste konnte nicht geladen werden.");
  Json file = frame::takeTransferFile(storage_, answer["fileID"].get<std::string>());
  DeviceCatalogue out;
  if (auto it = file.find("devices"); it != file.end() && it->is_array())
    for (const auto& d : *it) out.devices.push_back(readDevice(d));
  if (auto it = file.find("manufacturers"); it != file.end() && it->is_array())
    for (const auto& m : *it) out.manufacturers.push_back(Manufacturer::fromJson(m));
  if (auto it = file.find("kioskStatus"); it != file.end() && it->is_object())
    out.kioskStatus = Status::fromEntity(StatusEntity::fromJson(*it));
  return out;
}

// The distinct groups, one request each; those containing the query are picked here:
// a text search per keystroke read the whole catalogue.
std::vector<std::string> AppwriteDeviceRepository::listDeviceGroups(
    const std::optional<std::string>& query) {
  const QString needle = QString::fromStdString(query.value_or("")).toCaseFolded();
  std::vector<std::string> groups;
  for (auto& group : frame::distinctTexts(databases_, StoreContext::databaseId(), ids::devices,
                                          "group"))
    // An empty group is nothing to offer.
    if (!group.empty() && QString::fromStdString(group).toCaseFolded().contains(needle))
      groups.push_back(std::move(group));
  return groups;
}

// The device is written first, as on an update: a device the store refuses leaves the
// catalogue's manufacturers as they were. A manufacturer that fails afterwards is logged;
// the device is stored and the next save of a device of that manufacturer adds it.
Device AppwriteDeviceRepository::createDevice(const Device& device) {
  Device created = devices().create(databases_, device.toEntity().toJson());
  try {
    checkAndCreateManufacturer(created.manufacturer);
  } catch (const std::exception& e) {
    logger().e("Fehler beim Abgleichen der Hersteller ", e);
  }
  cache().set("createdDevice", created);
  return created;
}

// The device is written first: when that fails, the manufacturer documents (and their
// logos) are as they were. The upkeep of the manufacturers afterwards is logged when
// it fails; the device is stored and the next save of a device of that manufacturer
// repairs it.
Device AppwriteDeviceRepository::updateDevice(const Device& device,
                                              const std::optional<Device>& previous) {
  Device stored = previous ? devices().save(databases_, device.id, *previous, device)
                           : devices().update(databases_, device.id, device.toEntity().toJson());
  if (previous && previous->manufacturer != stored.manufacturer) {
    try {
      checkAndCreateManufacturer(stored.manufacturer);
      deleteManufacturerIfUnused(previous->manufacturer);
    } catch (const std::exception& e) {
      logger().e("Fehler beim Abgleichen der Hersteller ", e);
    }
  }
  return stored;
}

void AppwriteDeviceRepository::deleteDevice(const Device& device) {
  devices().remove(databases_, device.id);
  try {
    deleteManufacturerIfUnused(device.manufacturer);
  } catch (const std::exception& e) {
    logger().e("Fehler beim Abgleichen der Hersteller ", e);
  }
}

void AppwriteDeviceRepository::deleteManufacturerIfUnused(const std::string& name,
                                                          long long carriedBy) {
  auto devices = databases_.listDocuments(StoreContext::databaseId(), ids::devices,
                                          {Query::limit(1), Query::equal("manufacturer", name),
                                           Query::select({"manufacturer", "$id"})});
  if (devices.total > carriedBy) return;
  auto found = databases_.listDocuments(StoreContext::databaseId(), ids::manufacturers,
                                        {Query::limit(1), Query::equal("manufacturer", name),
                                         Query::select({"manufacturer", "$id"})});
  if (!found.documents.empty())
    databases_.deleteDocument(StoreContext::databaseId(), ids::manufacturers,
                              found.documents.front().at("$id").get<std::string>());
}

void AppwriteDeviceRepository::checkAndCreateManufacturer(const std::string& name) {
  auto found = databases_.listDocuments(
      StoreContext::databaseId(), ids::manufacturers,
      {Query::limit(1), Query::equal("manufacturer", name), Query::select({"manufacturer"})});
  if (found.documents.empty())
    databases_.createDocument(StoreContext::databaseId(), ids::manufacturers, "unique()",
                              {{"manufacturer", name}});
}

void AppwriteDeviceRepository::checkAndDeleteManufacturer(const std::string& name) {
  deleteManufacturerIfUnused(name, 1);  // the device about to be rewritten still counts
}

Manufacturer AppwriteDeviceRepository::checkAndGetManufacturerByName(const std::string& name) {
  auto found = databases_.listDocuments(StoreContext::databaseId(), ids::manufacturers,
                                        {Query::limit(1), Query::equal("manufacturer", name)});
  if (!found.documents.empty()) return Manufacturer::fromJson(found.documents.front());
  return Manufacturer::fromJson(databases_.createDocument(
      StoreContext::databaseId(), ids::manufacturers, "unique()", {{"manufacturer", name}}));
}

void AppwriteDeviceRepository::incrementManufacturerCount(const std::string& name, long long step) {
  frame::addToCounter(databases_, ids::manufacturers, checkAndGetManufacturerByName(name).id,
                      "timesUsed", step);
}

}  // namespace korvanto
