/*
 * Reads and changes the shop's faults, mostly by handing the repository's own database handle to
 * one shared collection accessor. Two methods go other ways: getMostUsedError queries the
 * collection directly, and listAllErrors asks the shop data service, whose answer either holds the
 * device or names a transfer file. Documents become Error values through readError and devices
 * through deviceFromDocument.
 */
#include "packages/error_repository/appwrite_error_repository.h"

#include <stdexcept>

#include "core/cache.h"
#include "core/store_context.h"
#include "packages/repository_frame/collection_access.h"
#include "packages/repository_frame/generate_filters.h"

namespace korvanto {

namespace Query = backend::Query;

namespace {
// Built on first use and shared by all repository objects. It holds no connection, which is why
// each call passes databases_ or realtime_ along.
const frame::CollectionAccess<Error, ErrorEntity>& faults() {
  static const frame::CollectionAccess<Error, ErrorEntity> c(ids::faults,
                                                             {Query::orderAsc("index")});
  return c;
}
Error readError(const Json& document) {
  return faults().read(document);
}
Device deviceFromDocument(const Json& document) {
  return Device::fromEntity(DeviceEntity::fromJson(document));
}
// A fault stays unless its first price entry for the device is switched off.
bool offered(const Error& error, const std::vector<ErrorPrice>& prices) {
  for (const auto& p : prices)
    if (p.error == error.id) return p.enabled;
  return true;
}
}  // namespace

std::vector<Error> AppwriteErrorRepository::listAllErrorsLocal() {
  return faults().listAll(databases_);
}

PagedResult<Error> AppwriteErrorRepository::listErrors(long long count, long long offset) {
  return faults().list(databases_, offset, count);
}

PagedResult<Error> AppwriteErrorRepository::queryErrors(
    const std::string& searchText, const std::optional<std::vector<ErrorPrice>>& errorPrices,
    long long offset) {
  auto page = faults().query(databases_, catalogueFilters(searchText), offset);
  // The filter runs after the server has cut the page, so a page can come back short or even empty
  // while further pages still hold faults. Paging must go by offset and total, not by the number
  // of items.
  if (errorPrices)
    std::erase_if(page.items, [&](const Error& e) { return !offered(e, *errorPrices); });
  return page;
}

Error AppwriteErrorRepository::getErrorById(const std::string& id) {
  return faults().get(databases_, id);
}

Error AppwriteErrorRepository::createError(const Error& error) {
  Error created = faults().create(databases_, error.toEntity().toJson());
  cache().set("createdError", created);
  return created;
}

Error AppwriteErrorRepository::updateError(const Error& error) {
  return faults().update(databases_, error.id, error.toEntity().toJson());
}

Error AppwriteErrorRepository::updateErrorIndexAndName(const Error& error,
                                                       const std::optional<Error>& base) {
  if (base) {
    // The edited copy starts from base and differs from it in index and name at most, so a counter
    // that has moved on since the editor opened cannot end up among the changes.
    Error edited = *base;
    edited.index = error.index;
    edited.name = error.name;
    return faults().save(databases_, error.id, *base, edited);
  }
  // Without base there is nothing to compare with: both fields are written as given, over whatever
  // is stored.
  return faults().update(databases_, error.id, {{"index", error.index}, {"name", error.name}});
}

void AppwriteErrorRepository::deleteError(const Error& error) {
  faults().remove(databases_, error.id);
}

frame::StreamSubscription AppwriteErrorRepository::error(
    std::function<void(std::optional<Error>)> listener) {
  return faults().stream(realtime_, std::move(listener));
}

std::vector<CsvRow> AppwriteErrorRepository::generateCsvRows() {
  return Error::toCsvRows(listAllErrorsLocal());
}

void AppwriteErrorRepository::incrementErrorCount(const std::string& id, long long step) {
  frame::addToCounter(databases_, ids::faults, id, "timesUsed", step);
}

std::optional<Error> AppwriteErrorRepository::getMostUsedError() {
  // The server sorts and sends one document, so the catalogue need not be loaded to find the top
  // fault.
  auto list = databases_.listDocuments(StoreContext::databaseId(), ids::faults,
                                       {Query::limit(1), Query::orderDesc("timesUsed")});
  if (list.documents.empty()) return std::nullopt;
  const Json& top = list.documents.front();
  auto counter = top.find("timesUsed");
  // Nothing used yet (a new shop's templates start at 0): no "most used" to name.
  if (counter == top.end() || !counter->is_number() || counter->get<double>() <= 0)
    return std::nullopt;
  return readError(top);
}

std::vector<Error> AppwriteErrorRepository::listErrorsById(
    const std::vector<std::string>& faultIds) {
  return faults().getEach(databases_, faultIds);
}

ErrorsAndDevice AppwriteErrorRepository::listAllErrors(const std::string& deviceId,
                                                       bool loadErrors) {
  // The action decides the form of the answer: "loadDeviceById" brings the device in the answer
  // itself, "loadErrors" brings only the id of a file that holds the faults and the device.
  Json body{{"storeID", StoreContext::storeId()},
            {"action", loadErrors ? "loadErrors" : "loadDeviceById"},
            {"deviceId", deviceId}};
  Json answer = frame::callFunction(functions_, ids::shopDataService, body);
  ErrorsAndDevice out;
  if (!loadErrors) {
    // The device is all that was asked for here, so its absence is an error. In the transfer file
    // below, a missing part just leaves its optional empty.
    if (!answer.contains("device") || !answer["device"].is_object())
      throw std::runtime_error("Das Gerät konnte nicht geladen werden.");
    out.device = deviceFromDocument(answer["device"]);
    return out;
  }
  if (!answer.contains("fileID") || !answer["fileID"].is_string())
    throw std::runtime_error("Die Fehlerliste konnte nicht geladen werden.");
  Json file = frame::takeTransferFile(storage_, answer["fileID"].get<std::string>());
  if (auto it = file.find("errors"); it != file.end() && it->is_array()) {
    std::vector<Error> errors;
    for (const auto& d : *it) errors.push_back(readError(d));
    out.errors = std::move(errors);
  }
  if (auto it = file.find("device"); it != file.end() && it->is_object())
    out.device = deviceFromDocument(*it);
  return out;
}

}  // namespace korvanto
