#pragma once
// The plain reads and writes of one collection of the shop's database, shared by the
// repositories that follow the common pattern: records are converted from the
// server's answer (fromJson, then fromEntity), and the database is the current
// shop's at the time of each call.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/logger.h"
#include "core/store_context.h"
#include "packages/repository_frame/record_merge.h"
#include "packages/repository_frame/repository_frame.h"

namespace korvanto::frame {

template <class Record, class Entity>
class CollectionAccess {
 public:
  // order: the order of full lists, pages and searches.
  // derived: attributes the stored form makes from others (a summary, a number's value).
  CollectionAccess(const char* collection, std::vector<std::string> order,
                   std::vector<std::string> derived = {})
      : collection_(collection), order_(std::move(order)), derived_(std::move(derived)) {}

  static Record read(const Json& document) {
    return Record::fromEntity(Entity::fromJson(document));
  }

  std::vector<Record> listAll(const backend::Databases& db) const {
    std::vector<Record> out;
    for (const auto& d : listAllDocuments(db, StoreContext::databaseId(), collection_, order_,
                                          StopRule::untilTotal))
      out.push_back(read(d));
    return out;
  }
  PagedResult<Record> list(const backend::Databases& db, long long offset,
                           long long limit = kPageSize) const {
    std::vector<std::string> queries{backend::Query::limit(limit), backend::Query::offset(offset)};
    queries.insert(queries.end(), order_.begin(), order_.end());
    return toPaged<Record>(db.listDocuments(StoreContext::databaseId(), collection_, queries),
                           read);
  }
  PagedResult<Record> query(const backend::Databases& db,
                            const std::vector<std::string>& searchFilters, long long offset) const {
    return toPaged<Record>(
        db.listDocuments(StoreContext::databaseId(), collection_,
                         searchQueries(kPageSize, offset, order_, searchFilters)),
        read);
  }
  Record get(const backend::Databases& db, const std::string& id) const {
    return read(db.getDocument(StoreContext::databaseId(), collection_, id));
  }
  // The records in the order of the ids, without those that were deleted (logged). Any
  // other failure propagates: a caller writing the list back must not drop a record
  // that only could not be read this time.
  std::vector<Record> getEach(const backend::Databases& db,
                              const std::vector<std::string>& documentIds) const {
    std::vector<Record> out;
    for (const auto& id : documentIds) {
      try {
        out.push_back(get(db, id));
      } catch (const backend::BackendException& e) {
        if (e.code() != 404) throw;
        logger().i("Dokument " + id + " gibt es nicht mehr");
      }
    }
    return out;
  }
  Record create(const backend::Databases& db, const Json& data) const {
    return read(db.createDocument(StoreContext::databaseId(), collection_, "unique()", data));
  }
  Record update(const backend::Databases& db, const std::string& id, const Json& data) const {
    return read(db.updateDocument(StoreContext::databaseId(), collection_, id, data));
  }
  // The record's stored form as a save compares it (read and written once more).
  static Json normalized(const Json& document) { return read(document).toEntity().toJson(); }
  // Writes what the page changed between base (the record as it opened it) and edited
  // onto the stored record; throws ChangedElsewhere where both changed an attribute.
  Record save(const backend::Databases& db, const std::string& id, const Record& base,
              const Record& edited) const {
    return read(saveChanges(db, StoreContext::databaseId(), collection_, id,
                            base.toEntity().toJson(), edited.toEntity().toJson(), normalized,
                            derived_));
  }
  // The record as save would store it now (merged) and as stored, nothing written: for a
  // save that must first be sent elsewhere. Throws ChangedElsewhere as save does.
  struct Preview {
    Record merged;
    Record stored;
  };
  Preview preview(const backend::Databases& db, const std::string& id, const Record& base,
                  const Record& edited) const {
    const Json stored = db.getDocument(StoreContext::databaseId(), collection_, id);
    Merge m = mergeChanges(base.toEntity().toJson(), edited.toEntity().toJson(), stored,
                           normalized, derived_);
    if (!m.conflicts.empty()) throw ChangedElsewhere(std::move(m.conflicts), stored);
    for (auto it = stored.begin(); it != stored.end(); ++it)
      if (!it.key().empty() && it.key()[0] == '$') m.merged[it.key()] = it.value();
    return {read(m.merged), read(stored)};
  }
  void remove(const backend::Databases& db, const std::string& id) const {
    db.deleteDocument(StoreContext::databaseId(), collection_, id);
  }
  // Subscribes to the collection's channel; the subscriber owns the result.
  StreamSubscription stream(const backend::Realtime& realtime,
                            std::function<void(std::optional<Record>)> listener) const {
    return StreamSubscription(
        mappedStream<Record>(realtime, collectionChannel(StoreContext::databaseId(), collection_),
                             read, std::move(listener)));
  }

 private:
  const char* collection_;
  std::vector<std::string> order_;
  std::vector<std::string> derived_;
};

// Adds step to a usage counter of a document in the shop's database in one server
// step, so that two installations counting at once lose nothing. A result below 0
// is not written; returns whether the counter was written.
inline bool addToCounter(const backend::Databases& db, const std::string& collection,
                         const std::string& id, const std::string& attribute, long long step) {
  try {
    if (step > 0)
      db.incrementDocumentAttribute(StoreContext::databaseId(), collection, id, attribute,
                                    static_cast<double>(step));
    else if (step < 0)
      db.decrementDocumentAttribute(StoreContext::databaseId(), collection, id, attribute,
                                    static_cast<double>(-step), 0.0);
    else
      db.getDocument(StoreContext::databaseId(), collection, id);  // a missing document still fails
  } catch (const backend::BackendException& e) {
    if (e.type() == "attribute_limit_exceeded") return false;
    throw;
  }
  return true;
}

}  // namespace korvanto::frame
