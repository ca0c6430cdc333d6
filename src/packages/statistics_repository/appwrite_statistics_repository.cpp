/*
 * Reads and changes the shop's yearly statistics document, and for some categories the store's own
 * document instead. Most changes first call loadStatisticDocument, which finds or creates the
 * year's document and caches its id. The JSON type of the current value then decides the way of
 * writing: a list goes through a serial step of the server, a plain number through an atomic
 * counter. Monthly counts of customers and jobs are not stored here but counted from their
 * collections.
 */
#include "packages/statistics_repository/appwrite_statistics_repository.h"

#include <algorithm>
#include <cmath>

#include "core/cache.h"
#include "core/date_time.h"
#include "core/store_context.h"
#include "packages/repository_frame/serial_steps.h"

namespace korvanto {

namespace Query = backend::Query;

namespace {

StatisticDocument readStatisticDocument(const Json& document) {
  return StatisticDocument::fromEntity(StatisticDocumentEntity::fromJson(document));
}

// Counts from 0, as the series is addressed by slot: March is month 3 and gives slot 2.
int currentSlot() {
  return DateTime::now().month() - 1;
}

// Callers rely on this never returning: incrementStatisticsKeyValue goes on to write right after
// its check.
[[noreturn]] void notIncrementable(StatisticsCategory category) {
  throw std::runtime_error("Der Statistikwert „" + categoryName(category) +
                           "“ kann nicht erhöht werden");
}

}  // namespace

// Store and year are part of the key, so switching the store or passing into a new year misses the
// old entry. Store "s1" in 2031 gives "statistics_s1_2031_id".
std::string statisticsIdCacheKey(int year) {
  return "statistics_" + StoreContext::storeId() + "_" + std::to_string(year) + "_id";
}

// Tries three sources in turn: the document behind the cached id, a search by year, and a newly
// created document. A category only narrows the search; the other two ways ask for no selection.
// Callers should therefore rely on no value but the one they asked for.
StatisticDocument AppwriteStatisticsRepository::loadStatisticDocument(
    std::optional<StatisticsCategory> category) {
  const int year = DateTime::now().year();
  const std::string key = statisticsIdCacheKey(year);
  const std::string db = StoreContext::databaseId();

  Json document;
  auto cached = cache().get<CacheWrap>(key);
  // An entry close to its expiry counts as missing, so the year is then searched again.
  if (cached && !cached->expiresWithin(300)) {
    try {
      document =
          databases_.getDocument(db, ids::statistics, std::any_cast<std::string>(cached->value));
    } catch (const backend::BackendException& e) {
      // The document went away (a reset): look the year up again instead of failing for a day.
      if (e.code() != 404) throw;
      cache().remove(key);
    }
  }
  if (document.is_null()) {
    std::vector<std::string> queries;
    // "$id" has to be selected as well, because the id is cached below and used by the callers for
    // their writes.
    if (category) queries.push_back(Query::select({categoryName(*category), "$id"}));
    queries.push_back(Query::equal("year", year));
    queries.push_back(Query::limit(1));
    auto list = databases_.listDocuments(db, ids::statistics, queries);
    if (!list.documents.empty()) document = list.documents.front();
  }
  if (document.is_null()) {
    // One document per year even when two programs start the year at once: the id is
    // the year's own, so the second create fails with 409 and reads the first one's.
    try {
      document = databases_.createDocument(db, ids::statistics, "statistics" + std::to_string(year),
                                           Json{{"year", year}});
    } catch (const backend::BackendException& e) {
      if (e.code() != 409) throw;
      auto list = databases_.listDocuments(db, ids::statistics,
                                           {Query::equal("year", year), Query::limit(1)});
      // The conflict came from something other than a findable document of this year, so the 409
      // is passed on to the caller.
      if (list.documents.empty()) throw;
      document = list.documents.front();
    }
  }

  auto out = readStatisticDocument(document);
  // Runs on each successful path, a cache hit included, so every load starts the 24 hours anew.
  cache().set(key, CacheWrap(CacheDuration::hours24, out.id));
  return out;
}

void AppwriteStatisticsRepository::setStatisticsValue(StatisticsCategory category,
                                                      const Json& value) {
  // The value replaces the whole attribute. For a series the caller must pass the complete list,
  // and a change made by another program in the meantime is overwritten.
  const Json data{{categoryName(category), value}};
  // These categories live in the global database under the store's id, so no yearly document is
  // looked up or created for them.
  if (isStoredInStore(category)) {
    databases_.updateDocument(ids::globalDatabase, ids::stores, StoreContext::storeId(), data);
    return;
  }
  auto document = loadStatisticDocument(category);
  databases_.updateDocument(StoreContext::databaseId(), ids::statistics, document.id, data);
}

void AppwriteStatisticsRepository::addAtomically(const std::string& databaseId,
                                                 const std::string& collectionId,
                                                 const std::string& documentId,
                                                 const std::string& attribute, double amount) {
  // The sign chooses the call and the backend is given a positive amount: -3 becomes a decrement
  // by 3. Zero sends nothing.
  if (amount > 0)
    databases_.incrementDocumentAttribute(databaseId, collectionId, documentId, attribute, amount);
  else if (amount < 0)
    databases_.decrementDocumentAttribute(databaseId, collectionId, documentId, attribute, -amount);
}

// A series is read and written back whole (its stored form is a list), so the change
// runs as one serial step of the server: no other program's change falls in between.
void AppwriteStatisticsRepository::addToSeries(StatisticsCategory category,
                                               const std::string& documentId,
                                               std::optional<int> month, double amount,
                                               const std::string& key) {
  Json body{{"documentId", documentId},
            {"attribute", categoryName(category)},
            {"slot", month.value_or(currentSlot())},
            {"amount", amount}};
  // The key is sent only when there is one; the plain monthly changes go without it.
  if (!key.empty()) body["key"] = key;
  // The answer is not needed, since runSerialStep reports a refusal or backend error by throwing.
  frame::runSerialStep(backend::Functions(databases_.client()), "statistics", std::move(body));
}

void AppwriteStatisticsRepository::incrementStatisticsValue(StatisticsCategory category,
                                                            std::optional<int> month,
                                                            long long step) {
  // Checked first, because a value in the store's document needs neither the yearly document nor a
  // look at its type. The month has no effect on this path.
  if (isStoredInStore(category)) {
    addAtomically(ids::globalDatabase, ids::stores, StoreContext::storeId(), categoryName(category),
                  static_cast<double>(step));
    return;
  }
  auto document = loadStatisticDocument(category);
  const Json value = document.value(category);
  // The type of the loaded value only selects the way of writing. The value itself is not used for
  // the sum, so a change between this read and the write is not lost. The month matters only for a
  // series.
  if (value.is_array())
    addToSeries(category, document.id, month, static_cast<double>(step));
  else if (value.is_number_integer())
    addAtomically(StoreContext::databaseId(), ids::statistics, document.id, categoryName(category),
                  static_cast<double>(step));
  else
    notIncrementable(category);
}

void AppwriteStatisticsRepository::decrementStatisticsValue(StatisticsCategory category,
                                                            std::optional<int> month) {
  // The step of -1 reaches a series as the amount -1 and a plain counter as a decrement by 1.
  incrementStatisticsValue(category, month, -1);
}

void AppwriteStatisticsRepository::incrementDoubleStatisticsValue(StatisticsCategory category,
                                                                  double amount,
                                                                  std::optional<int> month) {
  // Refused before any request is made. NaN is neither above nor below zero, so addAtomically
  // would drop it silently, and JSON has no number for NaN or infinity.
  if (!std::isfinite(amount))
    throw std::runtime_error("Ungültiger Betrag für den Statistikwert „" + categoryName(category) +
                             "“");
  auto document = loadStatisticDocument(category);
  const Json value = document.value(category);
  if (value.is_array())
    addToSeries(category, document.id, month, amount);
  else if (value.is_number_float())
    addAtomically(StoreContext::databaseId(), ids::statistics, document.id, categoryName(category),
                  amount);
  else
    notIncrementable(category);
}

void AppwriteStatisticsRepository::decrementDoubleStatisticsValue(StatisticsCategory category,
                                                                  double amount) {
  // An amount of 12.5 is passed on as -12.5, which addAtomically turns into a decrement by 12.5.
  incrementDoubleStatisticsValue(category, -amount);
}

void AppwriteStatisticsRepository::incrementStatisticsKeyValue(StatisticsCategory category,
                                                               const std::string& key) {
  if (category != StatisticsCategory::workerStatistics) notIncrementable(category);
  const auto document = loadStatisticDocument(StatisticsCategory::workerStatistics);
  // Goes straight to the serial step without looking at the stored value's type: it adds 1 under
  // the key in the current month's slot.
  addToSeries(category, document.id, std::nullopt, 1, key);
}

// The result has twelve entries with January at index 0; months still to come count 0. Each entry
// costs one request.
std::vector<long long> AppwriteStatisticsRepository::getMonthlyCountsOfCollection(
    StatisticsCategory category) {
  const char* collection = nullptr;
  if (category == StatisticsCategory::newCustomers)
    collection = ids::customers;
  else if (category == StatisticsCategory::newJobs)
    collection = ids::jobs;
  else
    throw NotImplementedError("Monatszahlen für „" + categoryName(category) +
                              "“ sind nicht vorgesehen");

  const int year = DateTime::now().year();
  std::vector<long long> out;
  for (int m = 1; m <= 12; ++m) {
    const auto from = DateTime::local(year, m, 1).toIso8601String();
    const auto to =
        DateTime::local(year, m + 1, 1).toIso8601String();  // month 13 rolls into January
    // Only the total is used, so the limit of 1 keeps the answer small without changing the count.
    out.push_back(databases_
                      .listDocuments(StoreContext::databaseId(), collection,
                                     {Query::between("$createdAt", from, to), Query::limit(1)})
                      .total);
  }
  return out;
}

frame::StreamSubscription AppwriteStatisticsRepository::statistics(
    std::function<void(std::optional<StatisticDocument>)> listener) {
  // The channel covers the whole collection, so the listener can also receive the document of
  // another year.
  return frame::StreamSubscription(frame::mappedStream<StatisticDocument>(
      realtime_, frame::collectionChannel(StoreContext::databaseId(), ids::statistics),
      readStatisticDocument, std::move(listener)));
}

}  // namespace korvanto
