#pragma once
// What every repository shares: database, collection, bucket and function ids, the
// paged result, full lists, search reads, realtime streams and server-function calls.
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/json.h"
#include "platform/backend/backend.h"

namespace korvanto {

namespace ids {
// databases
inline constexpr const char* globalDatabase = "64c741cb705e9a41224f";
inline constexpr const char* templateDatabase = "65592e818b7ffb967059";
// global database
inline constexpr const char* stores = "64c7fbd7ed95c724eceb";
inline constexpr const char* imagesToDelete = "66101d4fd13810436fd5";
// failed partner-portal PIN tries; the server alone reads and writes it
inline constexpr const char* portalAttempts = "6602a1f4c9e35b7d8e41";
// template database
inline constexpr const char* appVersions = "65592e8920a4dc0a1638";
inline constexpr const char* appVersionDocument = "65592ea56acbac9dfe19";
inline constexpr const char* deviceCategories = "67113b710004e7c35371";
inline constexpr const char* faultCategories = "671154b50026d62d80b0";
// shop database
inline constexpr const char* devices = "649f2d02e2ca99070c87";
inline constexpr const char* manufacturers = "66c5fb44360a291be002";
inline constexpr const char* customers = "649f2dd4ea660dd93e09";
inline constexpr const char* jobs = "649f2f6c29dfd528f502";
inline constexpr const char* deliveryTargets = "655e4c37d5838dd6b6e9";
inline constexpr const char* partnerEstimates = "6554a36b25a5655e3d58";
inline constexpr const char* costEstimates = "66ee94100035e2c9f31c";
inline constexpr const char* statuses = "649f33752ad02e29afd9";
inline constexpr const char* processes = "649f341cd671bcf5dca6";
inline constexpr const char* conditions = "649f34631f25ea2324dd";
inline constexpr const char* faults = "649f3478a3acae4f885d";
inline constexpr const char* signatureRequests = "64b4264eab9b81d4a16e";
inline constexpr const char* storagePlaces = "649f3396601e32ad4d21";
inline constexpr const char* loaners = "649f349969829d0c1d08";
inline constexpr const char* maintenances = "65776f4a2a1804d20d78";
inline constexpr const char* branches = "64fdd67441ab67177baa";
inline constexpr const char* offers = "64c427b88a1efd9d2399";
inline constexpr const char* invoices = "658debf31c8b4af42ea3";
inline constexpr const char* invoiceCancellations = "658debfb982198f77632";
inline constexpr const char* invoiceStates = "658eda9aa32893deb8b2";
inline constexpr const char* invoicePayments = "658f3a5c7d37e3d17a1b";
inline constexpr const char* taxRates = "658dec0c3113c81df1ea";
inline constexpr const char* parts = "66ba0e5c57d09b49e5dd";
inline constexpr const char* individualParts = "66ba12ac101eea003b40";
inline constexpr const char* accountingConnections = "65c54bd096e918a5cb39";
inline constexpr const char* statistics = "6713b95a0005a75c8bcf";
// intents of job saves not yet finished (one document per running save)
inline constexpr const char* jobSaveJournal = "6750c3e2001d8a4b7f26";
// every collection of a shop's own database
inline const std::vector<const char*> shopCollections = {devices,
                                                         manufacturers,
                                                         customers,
                                                         jobs,
                                                         deliveryTargets,
                                                         partnerEstimates,
                                                         costEstimates,
                                                         statuses,
                                                         processes,
                                                         conditions,
                                                         faults,
                                                         signatureRequests,
                                                         storagePlaces,
                                                         loaners,
                                                         maintenances,
                                                         branches,
                                                         offers,
                                                         invoices,
                                                         invoiceCancellations,
                                                         invoiceStates,
                                                         invoicePayments,
                                                         taxRates,
                                                         parts,
                                                         individualParts,
                                                         accountingConnections,
                                                         statistics,
                                                         jobSaveJournal};
// buckets
inline constexpr const char* signatureImages = "64b420eedfa463968ab6";
inline constexpr const char* jobHistoryImages = "660d954a614d5d8556d0";
inline constexpr const char* letterPapers = "64c810ffcf6de4917b7c";
inline constexpr const char* logos = "64ecdaa0d831c8495341";
inline constexpr const char* profilePictures = "65231818f3cb7236a6d8";
inline constexpr const char* offerImages = "64c42766f4101fe4e1a9";
inline constexpr const char* deliveryNotes = "66bfdf06b633ce2f8756";
inline constexpr const char* transferFiles = "656f30f0a7bb1fab4e66";
inline const std::vector<const char*> buckets = {signatureImages, jobHistoryImages, letterPapers,
                                                 logos,           profilePictures,  offerImages,
                                                 deliveryNotes,   transferFiles};
// server functions
inline constexpr const char* shopDataService = "65723a5ba372242d7631";
inline constexpr const char* partnerJobsFunction = "655296e2a990eb30f879";
inline constexpr const char* userManagementFunction = "656e4c8e0edf2ef0a078";
inline constexpr const char* importFunction = "656f2039b24ff5a1fee4";
inline constexpr const char* tokenFunction = "70a1cc4e39335812e00e";
// counters, claims and the job save's commit, each run as one step of the server
inline constexpr const char* serialStepsFunction = "6750c41b00276e9d3a58";
inline constexpr const char* migrationFunction = "672b90b70028c3298b3a";
}  // namespace ids

// A paged read: the number of matching documents and the records of the page.
template <class T>
struct PagedResult {
  long long total = 0;
  std::vector<T> items;
  bool operator==(const PagedResult&) const = default;
};

// A server function's "error" value, thrown as its text.
class FunctionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace frame {

inline constexpr long long kPageSize = 25;
inline constexpr long long kFullListPage = 100;

enum class StopRule { untilTotal, untilShortPage };

// Every document of a collection in pages of 100, queried with the given order and
// fixed filters. Always ends at a short or empty page as well, so a document deleted
// while paging cannot make the loop run forever.
std::vector<Json> listAllDocuments(const backend::Databases& db, const std::string& databaseId,
                                   const std::string& collectionId,
                                   const std::vector<std::string>& orderAndFilters, StopRule rule);
// The same pages handed over one by one as they are read, so that a large collection
// is never held as documents all at once.
void forEachDocumentPage(const backend::Databases& db, const std::string& databaseId,
                         const std::string& collectionId,
                         const std::vector<std::string>& orderAndFilters, StopRule rule,
                         const std::function<void(std::vector<Json>& page)>& read);

// Whether a filter comes from an empty search word (also inside an or/and).
bool isEmptyWordFilter(const std::string& filter);
// limit, offset, the orders and fixed filters, then the search filters (one and of
// them when there are two or more), empty-word filters dropped.
std::vector<std::string> searchQueries(long long limit, long long offset,
                                       const std::vector<std::string>& ordersAndFixed,
                                       const std::vector<std::string>& searchFilters);

template <class T, class Convert>
PagedResult<T> toPaged(const backend::DocumentList& list, Convert convert) {
  PagedResult<T> out;
  out.total = list.total;
  out.items.reserve(list.documents.size());
  for (const auto& d : list.documents) out.items.push_back(convert(d));
  return out;
}

// A realtime subscription owned by whoever subscribed. Copies share it; cancel() or
// the last copy going away ends it. Two subscribers of one repository each hold their
// own, so neither can end the other's.
class StreamSubscription {
 public:
  StreamSubscription() = default;
  explicit StreamSubscription(std::shared_ptr<backend::Subscription> s);
  void cancel();
  bool active() const;

 private:
  struct Owner;
  std::shared_ptr<Owner> owner_;
};

// Realtime channel of a collection in a database.
std::string collectionChannel(const std::string& databaseId, const std::string& collectionId);

// Subscribes and maps each message's payload with convert; a payload that cannot be
// read gives an empty element and the stream goes on.
template <class T>
std::shared_ptr<backend::Subscription> mappedStream(
    const backend::Realtime& realtime, const std::string& channel,
    std::function<T(const Json&)> convert, std::function<void(std::optional<T>)> listener) {
  return realtime.subscribe({channel},
                            [convert = std::move(convert),
                             listener = std::move(listener)](const backend::RealtimeMessage& m) {
                              std::optional<T> element;
                              try {
                                element = convert(m.payload);
                              } catch (const std::exception&) {
                                element.reset();
                              }
                              listener(std::move(element));
                            });
}

// Synchronous execution: the decoded response map; a non-null "error" is thrown as
// FunctionError with its text.
Json callFunction(const backend::Functions& functions, const std::string& functionId,
                  const Json& body);
// A result handed over as a file of the transfer bucket: downloaded, then deleted
// there, then decoded as JSON.
Json takeTransferFile(const backend::Storage& storage, const std::string& fileId);
// An asynchronous execution that has not ended within its deadline.
class FunctionTimeout : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr std::chrono::milliseconds kFunctionDeadline = std::chrono::minutes(30);

// Asynchronous execution, polled every interval until "completed" or "failed"; the
// last execution map is returned. Past the deadline (the longer of the time slept and
// the time on the injectable clock) it throws FunctionTimeout; the execution itself
// may still finish on the server. sleep is replaceable for tests. With firstInterval
// the first poll comes after that time and each further wait doubles up to interval,
// so short runs end quickly.
Json runFunctionAsync(const backend::Functions& functions, const std::string& functionId,
                      const Json& body,
                      std::chrono::milliseconds interval = std::chrono::seconds(5),
                      const std::function<void(std::chrono::milliseconds)>& sleep = {},
                      std::chrono::milliseconds deadline = kFunctionDeadline,
                      std::chrono::milliseconds firstInterval = {});

}  // namespace frame
}  // namespace korvanto
