/*
 * Carries out the shared backend work of the repositories: reading whole collections, building
 * search queries, holding realtime subscriptions and running server functions. Full reads go page
 * by page through forEachDocumentPage, each page starting after the last id of the one before;
 * listAllDocuments merely collects them. Search filters pass through isEmptyWordFilter before
 * searchQueries joins them. Server functions run either in one blocking call or as a started
 * execution that is polled until it ends or the deadline passes.
 */
#include "packages/repository_frame/repository_frame.h"
#include "packages/repository_frame/distinct_texts.h"

#include <algorithm>
#include <thread>

#include "core/clock.h"

#include "core/logger.h"

namespace korvanto::frame {

namespace Query = backend::Query;

namespace {
// A comparison the query helpers lack, in the backend's query form (texts compared
// ignoring case, as its equality does).
std::string textsFrom(const char* method, const std::string& attribute, const std::string& text) {
  return Json{{"method", method}, {"attribute", attribute}, {"values", Json::array({text})}}
      .dump();
}
}  // namespace

// Reads one document per step and then asks for the first text greater than it, so the number of
// reads follows the distinct texts and not the documents. For Apple, Apple, Sony it reads Apple,
// then Sony, then an empty page that ends the loop. The texts come back in the server's ascending
// order.
std::vector<std::string> distinctTexts(const backend::Databases& db, const std::string& databaseId,
                                       const std::string& collectionId,
                                       const std::string& attribute) {
  std::vector<std::string> texts;
  std::optional<std::string> last;
  bool textsOnly = false;  // a document without a text came first: only texts from then
  for (;;) {
    std::vector<std::string> queries{Query::limit(1), Query::select({attribute}),
                                     Query::orderAsc(attribute)};
    if (last)
      queries.push_back(textsFrom("greaterThan", attribute, *last));
    else if (textsOnly)
      queries.push_back(textsFrom("greaterThanEqual", attribute, ""));
    auto page = db.listDocuments(databaseId, collectionId, queries);
    if (page.documents.empty()) return texts;
    auto value = page.documents.front().find(attribute);
    if (value == page.documents.front().end() || !value->is_string()) {
      // Past the first read the query is already limited to texts, so a document without one means
      // there is nothing more to collect.
      if (last || textsOnly) return texts;  // the range holds texts only
      textsOnly = true;
      continue;
    }
    // A text the range did not move past would come back forever.
    if (last && value->get<std::string>() == *last) return texts;
    last = value->get<std::string>();
    texts.push_back(*last);
  }
}

void forEachDocumentPage(const backend::Databases& db, const std::string& databaseId,
                         const std::string& collectionId,
                         const std::vector<std::string>& orderAndFilters, StopRule rule,
                         const std::function<void(std::vector<Json>& page)>& read) {
  long long seen = 0;
  std::string last;
  for (;;) {
    // each page goes on after the last one read (keyset): a read by offset would walk
    // every row before the page again, which makes a full read quadratic
    std::vector<std::string> queries{Query::limit(kFullListPage)};
    // The cursor is the id of a document, so it can only be given once a page has been read.
    if (seen > 0) queries.push_back(Query::cursorAfter(last));
    queries.insert(queries.end(), orderAndFilters.begin(), orderAndFilters.end());
    auto page = db.listDocuments(databaseId, collectionId, queries);
    seen += static_cast<long long>(page.documents.size());
    // The id and the page size must be taken before read runs, because read may move the documents
    // out or change the vector.
    if (!page.documents.empty()) last = page.documents.back().value("$id", "");
    const bool shortPage = static_cast<long long>(page.documents.size()) < kFullListPage;
    // read also gets an empty page, for instance when the collection is empty or its last full
    // page was followed by nothing.
    read(page.documents);
    if (shortPage) break;
    // With 200 documents untilTotal stops after two pages, while untilShortPage needs a third,
    // empty one to see the end. total is taken from the newest page, so it follows documents added
    // or removed meanwhile.
    if (rule == StopRule::untilTotal && seen >= page.total) break;
  }
}

std::vector<Json> listAllDocuments(const backend::Databases& db, const std::string& databaseId,
                                   const std::string& collectionId,
                                   const std::vector<std::string>& orderAndFilters, StopRule rule) {
  std::vector<Json> all;
  forEachDocumentPage(db, databaseId, collectionId, orderAndFilters, rule,
                      [&](std::vector<Json>& page) {
                        for (auto& d : page) all.push_back(std::move(d));
                      });
  return all;
}

bool isEmptyWordFilter(const std::string& filter) {
  Json q;
  try {
    q = Json::parse(filter);
  } catch (const std::exception&) {
    // A filter that is not JSON counts as not empty, so searchQueries passes it on instead of
    // dropping it.
    return false;
  }
  std::function<bool(const Json&)> empty = [&](const Json& j) {
    if (!j.is_object()) return false;
    const auto values = j.value("values", Json::array());
    std::string method = j.value("method", "");
    if (method == "or" || method == "and") {
      // One empty part is enough to drop the whole group. In generateFilters the parts of an or
      // all carry the same word, so they are empty together. A part may be a nested object or its
      // JSON text.
      for (const auto& v : values)
        if (empty(v.is_string() ? Json::parse(v.get<std::string>()) : v)) return true;
      return false;
    }
    // The method is not looked at: any comparison with a single empty text counts. A number such
    // as 0 does not.
    return values.is_array() && values.size() == 1 && values[0].is_string() &&
           values[0].get<std::string>().empty();
  };
  return empty(q);
}

std::vector<std::string> searchQueries(long long limit, long long offset,
                                       const std::vector<std::string>& ordersAndFixed,
                                       const std::vector<std::string>& searchFilters) {
  std::vector<std::string> filters;
  for (const auto& f : searchFilters)
    if (!isEmptyWordFilter(f)) filters.push_back(f);
  std::vector<std::string> queries{Query::limit(limit), Query::offset(offset)};
  queries.insert(queries.end(), ordersAndFixed.begin(), ordersAndFixed.end());
  // A single filter goes in as it is, without an and around it; with none left the query holds
  // only paging, orders and fixed filters.
  if (filters.size() >= 2)
    queries.push_back(Query::and_(filters));
  else
    queries.insert(queries.end(), filters.begin(), filters.end());
  return queries;
}

// Closes the subscription when the last handle goes.
struct StreamSubscription::Owner {
  std::shared_ptr<backend::Subscription> sub;
  ~Owner() {
    if (sub) sub->close();
  }
};

StreamSubscription::StreamSubscription(std::shared_ptr<backend::Subscription> s)
    : owner_(std::make_shared<Owner>()) {
  owner_->sub = std::move(s);
}

void StreamSubscription::cancel() {
  // Closes the subscription for all copies of this handle. The owner stays, so active() turns
  // false on each of them; a default-constructed handle has no owner and nothing happens.
  if (owner_ && owner_->sub) owner_->sub->close();
}

bool StreamSubscription::active() const {
  return owner_ && owner_->sub && !owner_->sub->closed();
}

std::string collectionChannel(const std::string& databaseId, const std::string& collectionId) {
  return "databases." + databaseId + ".collections." + collectionId + ".documents";
}

Json callFunction(const backend::Functions& functions, const std::string& functionId,
                  const Json& body) {
  auto start = std::chrono::steady_clock::now();
  // The last argument asks for a synchronous run, so this call blocks until the answer is there
  // and the time logged covers the whole round trip.
  Json execution = functions.createExecution(functionId, body.dump(), false);
  logger().t("Time took to run function: " +
             std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count()) +
             " ms");
  Json answer = Json::parse(execution.value("responseBody", std::string()));
  // An "error" of null counts as success. An error that is not a text, such as an object, is
  // thrown as its JSON text.
  if (answer.is_object() && answer.contains("error") && !answer["error"].is_null())
    throw FunctionError(answer["error"].is_string() ? answer["error"].get<std::string>()
                                                    : answer["error"].dump());
  return answer;
}

Json takeTransferFile(const backend::Storage& storage, const std::string& fileId) {
  std::string bytes = storage.getFileDownload(ids::transferFiles, fileId);
  // Deleting comes after the download, so a failed download leaves the file in place; once this
  // succeeds the file can't be taken a second time.
  storage.deleteFile(ids::transferFiles, fileId);
  return Json::parse(bytes);
}

Json runFunctionAsync(const backend::Functions& functions, const std::string& functionId,
                      const Json& body, std::chrono::milliseconds interval,
                      const std::function<void(std::chrono::milliseconds)>& sleep,
                      std::chrono::milliseconds deadline,
                      std::chrono::milliseconds firstInterval) {
  using std::chrono::milliseconds;
  Json execution = functions.createExecution(functionId, body.dump(), true);
  // Without a firstInterval the waits are all of length interval; one longer than interval is cut
  // down to it.
  milliseconds next = firstInterval > milliseconds(0) ? std::min(firstInterval, interval) : interval;
  const std::string id = execution.value("$id", "");
  const std::int64_t startMicros = nowMicros();
  milliseconds slept{0};
  for (;;) {
    // Counting the time slept as well ends the wait even when the clock stands still.
    const milliseconds waited =
        std::max(slept, std::chrono::duration_cast<milliseconds>(std::chrono::microseconds(
                            std::max<std::int64_t>(0, nowMicros() - startMicros))));
    // Checked before each sleep and not after it, so the last wait is still followed by a poll and
    // a run that ends just at the deadline is returned.
    if (waited >= deadline) {
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(waited).count();
      // Whole minutes are shown from 120 seconds on, rounded down: 119 gives "119 Sekunden" and
      // 150 gives "2 Minuten".
      const std::string span = seconds >= 120 ? std::to_string(seconds / 60) + " Minuten"
                                              : std::to_string(seconds) + " Sekunden";
      throw FunctionTimeout("Die Serverfunktion ist nach " + span +
                            " noch nicht fertig; auf ihr Ergebnis wird nicht länger gewartet.");
    }
    // At least 1 ms, so that an interval of zero still moves slept towards the deadline, and no
    // longer than the time left. With firstInterval 500 ms and interval 5 s the waits are 0.5, 1,
    // 2, 4, 5 and then 5 seconds each.
    const milliseconds step = std::min(std::max(next, milliseconds(1)), deadline - waited);
    next = std::min(next * 2, interval);
    logger().t("waiting for function to finish");
    if (sleep)
      sleep(step);
    else
      std::this_thread::sleep_for(step);
    slept += step;
    execution = functions.getExecution(functionId, id);
    std::string status = execution.value("status", "");
    logger().t(status);
    // A failed run is returned like a completed one and not thrown, so the caller must look at
    // "status" itself.
    if (status == "completed" || status == "failed") {
      logger().t("breaking");
      return execution;
    }
  }
}

}  // namespace korvanto::frame
