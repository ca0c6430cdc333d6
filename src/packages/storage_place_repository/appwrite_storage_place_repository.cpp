#include "packages/storage_place_repository/appwrite_storage_place_repository.h"

#include <QString>
#include <algorithm>
#include <limits>
#include <map>
#include <tuple>

#include "core/store_context.h"
#include "packages/repository_frame/record_merge.h"
#include "packages/repository_frame/repository_frame.h"
#include "packages/repository_frame/generate_filters.h"
#include "packages/repository_frame/serial_steps.h"

namespace korvanto {

namespace Query = backend::Query;

namespace {
// More places of the same number than any shop has (one per branch and a few).
constexpr long long kPlacesOfOneIndex = 1000;

StoragePlace readStoragePlace(const Json& document) {
  return StoragePlace::fromEntity(StoragePlaceEntity::fromJson(document));
}

const std::string& orderByIndex() {
  static const std::string o = Query::orderAsc("index");
  return o;
}

std::vector<std::string> branchFilter(const std::optional<std::string>& branchId,
                                      bool showAllBranches) {
  if (showAllBranches) return {};
  std::vector<std::string> any;
  if (branchId) any.push_back(Query::contains("branchID", *branchId));
  any.push_back(Query::isNull("branchID"));
  any.push_back(Query::equal("branchID", ""));
  return {Query::or_(any)};
}

struct PlaceSearchWord {
  std::string word;
  std::optional<long long> number;  // a whole number matches the index too
};

// The words as catalogueFilters reads them; empty ones are dropped as the read drops them.
std::vector<PlaceSearchWord> placeSearchWords(const std::string& searchText) {
  std::vector<PlaceSearchWord> out;
  wordFilters(searchText, [&out](const std::string& word, std::optional<long long> number) {
    if (!word.empty()) out.push_back({word, number});
    return std::string();
  });
  return out;
}

// The database's test of "contains": the folded name holds the folded word.
bool placeNameHolds(const std::string& name, const std::string& word) {
  return QString::fromStdString(name).toCaseFolded().contains(
      QString::fromStdString(word).toCaseFolded());
}

// Found through a number's index, but not with every word in its name (the name read
// has those).
bool placeFoundOnlyByIndex(const StoragePlace& place, const std::vector<PlaceSearchWord>& words) {
  bool every = true, byName = true;
  for (const auto& w : words) {
    const bool inName = placeNameHolds(place.name, w.word);
    byName = byName && inName;
    every = every && (inName || (w.number && *w.number == place.index));
  }
  return every && !byName;
}

// The page at offset of a read in index order with a few more places put in by their
// index (before the read's places of the same index). readMain(offset, limit) reads a
// page of the read, countBelow(index) counts its places below an index.
PagedResult<StoragePlace> mergePlacesByIndex(
    std::vector<StoragePlace> more,
    const std::function<PagedResult<StoragePlace>(long long, long long)>& readMain,
    const std::function<long long(long long)>& countBelow, long long offset) {
  std::sort(more.begin(), more.end(), [](const StoragePlace& a, const StoragePlace& b) {
    return std::tie(a.index, a.id) < std::tie(b.index, b.id);
  });
  std::map<long long, long long> below;
  std::vector<long long> at;  // each added place's position in the whole result
  for (std::size_t i = 0; i < more.size(); ++i) {
    auto known = below.find(more[i].index);
    if (known == below.end()) known = below.emplace(more[i].index, countBelow(more[i].index)).first;
    at.push_back(known->second + static_cast<long long>(i));
  }
  const auto end = offset + frame::kPageSize;
  const auto before = std::count_if(at.begin(), at.end(), [&](long long a) { return a < offset; });
  const auto inPage =
      std::count_if(at.begin(), at.end(), [&](long long a) { return a >= offset && a < end; });
  PagedResult<StoragePlace> main = readMain(offset - before, frame::kPageSize - inPage);
  PagedResult<StoragePlace> out;
  out.total = main.total + static_cast<long long>(more.size());
  auto m = main.items.begin();
  auto added = static_cast<std::size_t>(before);
  for (long long pos = offset; pos < end; ++pos) {
    if (added < more.size() && at[added] == pos)
      out.items.push_back(std::move(more[added++]));
    else if (m != main.items.end())
      out.items.push_back(std::move(*m++));
    else
      break;
  }
  return out;
}
}  // namespace

PagedResult<StoragePlace> AppwriteStoragePlaceRepository::listStoragePlaces(
    const std::optional<std::string>& branchId, long long offset, bool showAllBranches) {
  std::vector<std::string> queries{Query::limit(frame::kPageSize), Query::offset(offset)};
  for (auto& f : branchFilter(branchId, showAllBranches)) queries.push_back(std::move(f));
  queries.push_back(orderByIndex());
  return frame::toPaged<StoragePlace>(
      databases_.listDocuments(StoreContext::databaseId(), ids::storagePlaces, queries),
      readStoragePlace);
}

PagedResult<StoragePlace> AppwriteStoragePlaceRepository::queryStoragePlaces(
    const std::string& searchText, const std::optional<std::string>& branchId, bool showAllBranches,
    const StoragePlaceQuery& options) {
  std::vector<std::string> fixed = branchFilter(branchId, showAllBranches);
  if (options.showOnlyFree) {
    std::vector<std::string> free{Query::isNull("jobID"), Query::equal("jobID", "")};
    if (options.currentJobId) free.push_back(Query::equal("jobID", *options.currentJobId));
    fixed.push_back(Query::or_(free));
  }
  if (options.specificGroup)
    fixed.push_back(Query::or_({Query::contains("allowedGroups", *options.specificGroup),
                                Query::equal("allGroups", true)}));
  fixed.push_back(orderByIndex());
  auto read = [&](std::vector<std::string> extra, const std::vector<std::string>& words,
                  long long offset, long long limit) {
    extra.insert(extra.begin(), fixed.begin(), fixed.end());
    return frame::toPaged<StoragePlace>(
        databases_.listDocuments(StoreContext::databaseId(), ids::storagePlaces,
                                 frame::searchQueries(limit, offset, extra, words)),
        readStoragePlace);
  };
  const auto words = placeSearchWords(searchText);
  std::vector<std::string> inName;
  Json numbers = Json::array();
  for (const auto& w : words) {
    inName.push_back(Query::contains("name", w.word));
    if (w.number) numbers.push_back(*w.number);
  }
  if (numbers.empty()) return read({}, inName, options.offset, frame::kPageSize);

  // A number matches the index or the name. As one filter ("or") the database tests it
  // on every place; as two reads each takes its index: the places with every word in the
  // name, and the few whose index is one of the numbers, tested here.
  std::vector<StoragePlace> byIndex;
  for (auto& p : read({Query::equal("index", numbers)}, {}, 0, kPlacesOfOneIndex).items)
    if (placeFoundOnlyByIndex(p, words)) byIndex.push_back(std::move(p));
  return mergePlacesByIndex(
      std::move(byIndex),
      [&](long long offset, long long limit) { return read({}, inName, offset, limit); },
      [&](long long below) {
        return read({Query::between("index", std::numeric_limits<long long>::min(), below - 1)},
                    inName, 0, 0)
            .total;
      },
      options.offset);
}

std::vector<StoragePlace> AppwriteStoragePlaceRepository::listAllStoragePlaces() {
  std::vector<StoragePlace> out;
  for (const auto& d :
       frame::listAllDocuments(databases_, StoreContext::databaseId(), ids::storagePlaces,
                               {orderByIndex()}, frame::StopRule::untilTotal))
    out.push_back(readStoragePlace(d));
  return out;
}

std::vector<CsvRow> AppwriteStoragePlaceRepository::generateCsvRows() {
  return StoragePlace::toCsvRows(listAllStoragePlaces());
}

frame::StreamSubscription AppwriteStoragePlaceRepository::storagePlace(
    std::function<void(std::optional<StoragePlace>)> listener) {
  return frame::StreamSubscription(frame::mappedStream<StoragePlace>(
      realtime_, frame::collectionChannel(StoreContext::databaseId(), ids::storagePlaces),
      readStoragePlace, std::move(listener)));
}

StoragePlace AppwriteStoragePlaceRepository::getStoragePlaceById(const std::string& id) {
  return readStoragePlace(
      databases_.getDocument(StoreContext::databaseId(), ids::storagePlaces, id));
}

StoragePlace AppwriteStoragePlaceRepository::createStoragePlace(const StoragePlace& place) {
  return readStoragePlace(databases_.createDocument(StoreContext::databaseId(), ids::storagePlaces,
                                                    "unique()", place.toEntity().toJson()));
}

// The job link is written by jobs taking and freeing the place, never by the editor: its
// copy may be older than a job that took or freed the place meanwhile.
StoragePlace AppwriteStoragePlaceRepository::updateStoragePlace(
    const StoragePlace& place, const std::optional<StoragePlace>& base) {
  if (base) {
    Json opened = base->toEntity().toJson();
    Json edited = place.toEntity().toJson();
    for (const char* link : {"jobID", "connectedJob"}) {
      opened.erase(link);
      edited.erase(link);
    }
    return readStoragePlace(frame::saveChanges(
        databases_, StoreContext::databaseId(), ids::storagePlaces, place.id, opened, edited,
        [](const Json& d) { return readStoragePlace(d).toEntity().toJson(); }));
  }
  Json changes = place.toEntity().toJson();
  changes.erase("jobID");
  changes.erase("connectedJob");
  return readStoragePlace(databases_.updateDocument(StoreContext::databaseId(), ids::storagePlaces,
                                                    place.id, changes));
}

void AppwriteStoragePlaceRepository::deleteStoragePlace(const StoragePlace& place) {
  const std::string db = StoreContext::databaseId();
  databases_.deleteDocument(db, ids::storagePlaces, place.id);
  if (place.id.empty()) return;
  // No job keeps pointing at a place that is gone: its editor and list show none.
  for (const Json& job :
       frame::listAllDocuments(databases_, db, ids::jobs,
                               {backend::Query::equal("storagePlaceID", place.id)},
                               frame::StopRule::untilTotal))
    databases_.updateDocument(db, ids::jobs, job.at("$id").get<std::string>(),
                              Json{{"storagePlaceID", nullptr}, {"storage", ""}});
}

// A claim: the place goes to the job only while it is free or already the job's, so of
// two jobs taking the same place at once one wins and the other gets a German error.
void AppwriteStoragePlaceRepository::useStoragePlace(const std::string& placeId, const Job& job) {
  if (job.id.empty())
    throw std::runtime_error("Ein Lagerplatz kann nur einem Auftrag mit Kennung zugeordnet werden");
  frame::runSerialStep(backend::Functions(databases_.client()), "takeStoragePlace",
                       Json{{"placeId", placeId}, {"jobID", job.id}, {"jobNumber", job.number}});
}

void AppwriteStoragePlaceRepository::freeStoragePlace(const std::string& placeId) {
  databases_.updateDocument(StoreContext::databaseId(), ids::storagePlaces, placeId,
                            Json{{"jobID", nullptr}, {"connectedJob", nullptr}});
}

}  // namespace korvanto
