// The loopback server's database transactions and its function runtime. A transaction
// keeps the document requests staged in it; a read or a further stage in it replays them
// on a trial of the folder (undone at once), and the commit replays them for good in one
// write transaction of the folder, so they land together or not at all.
#include <QDateTime>

#include <chrono>
#include <map>

#include "platform/backend/remote/appwrite_test_server.h"

namespace korvanto::test {

namespace {

// Converts to UTC before formatting, so the fixed "+00:00" suffix is true for whatever zone the
// input carries: 14:00 at two hours ahead of UTC comes out as 12:00.
std::string txsTimestamp(const QDateTime& at) {
  return at.toUTC().toString("yyyy-MM-ddTHH:mm:ss.zzz").toStdString() + "+00:00";
}

// Thrown both for an unknown id and for a transaction of another owner, so the answer does not
// tell a caller that a foreign transaction exists.
[[noreturn]] void txsNotFound() {
  throw backend::BackendException(404, "transaction_not_found",
                                  "Transaction with the requested ID could not be found.");
}

[[noreturn]] void txsNotPending() {
  throw backend::BackendException(400, "transaction_invalid",
                                  "The transaction is not pending and can not be changed.");
}

[[noreturn]] void txsInvalid(const std::string& message) {
  throw backend::BackendException(400, "general_argument_invalid", message);
}

}  // namespace

// Starts "pending" and ends as "committed", "rolled_back" or "failed"; only a pending one takes
// further requests or a commit. The id and the owner are set before it joins the shared list, so
// they are read without its mutex; the state that changes later is used under it.
struct AppwriteTestServer::Transaction {
  // Keeps the caller's view beside the request, so a replay acts with the rights of whoever staged
  // it.
  struct Staged {
    ServerRequest request;
    std::vector<std::string> p;
    Json body;
    std::shared_ptr<backend::EmbeddedBackend> view;
  };
  std::string id;
  std::string owner;  // the user who made it; "" for the API key
  std::string status = "pending";
  std::string createdAt, updatedAt;
  std::chrono::seconds idle{300};
  // The steady clock decides about expiry, so a change of the system time can not end a
  // transaction early; expiresAt is only its wall-clock twin for the answers.
  std::chrono::steady_clock::time_point expires;
  QDateTime expiresAt;
  std::vector<Staged> staged;  // dropped once the transaction ended
  // Counted apart from staged, so the model still reports the number after a commit has emptied
  // the list.
  std::size_t operations = 0;
  // "database/collection/document" → its "$updatedAt" before the transaction touched it
  // ("" when it did not exist): a change beside the transaction is a conflict.
  std::map<std::string, std::string> seen;
  std::mutex mutex;  // one request of the transaction at a time

  Json model() const {
    return Json{{"$id", id},
                {"$createdAt", createdAt},
                {"$updatedAt", updatedAt},
                {"status", status},
                {"operations", operations},
                {"expiresAt", txsTimestamp(expiresAt)}};
  }
  // Idle past its time-out, it can no longer be committed.
  void expireIfIdle() {
    // No timer runs: the state is brought up to date when somebody next asks, so call this under
    // the mutex before status is looked at.
    if (status == "pending" && std::chrono::steady_clock::now() > expires) status = "failed";
  }
  // Called at creation and after each staged write, not after a read. With 300 seconds idle, a
  // write at second 290 moves the end to second 590.
  void touched() {
    updatedAt = backend::serverTimestamp();
    expires = std::chrono::steady_clock::now() + idle;
    expiresAt = QDateTime::currentDateTimeUtc().addSecs(idle.count());
  }
};

std::vector<std::pair<std::string, std::string>> AppwriteTestServer::transactions() const {
  std::vector<std::shared_ptr<Transaction>> all;
  {
    // Only the list is copied under the server's mutex. Waiting for one busy transaction below
    // then does not block requests that need the list.
    std::lock_guard lock(mutex_);
    all = transactions_;
  }
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& t : all) {
    std::lock_guard lock(t->mutex);
    t->expireIfIdle();
    out.emplace_back(t->id, t->status);
  }
  return out;
}

// Finds by id alone, so each caller has to compare the owner itself and then take the
// transaction's own mutex.
std::shared_ptr<AppwriteTestServer::Transaction> AppwriteTestServer::transaction(
    const std::string& id) {
  std::lock_guard lock(mutex_);
  for (const auto& t : transactions_)
    if (t->id == id) return t;
  txsNotFound();
}

std::optional<AppwriteTestServer::Reply> AppwriteTestServer::routeTransactions(
    const ServerRequest& r, const std::vector<std::string>& p, const Json& body) {
  // An empty result means that the path or method is not handled here, as opposed to an error,
  // which is thrown.
  if (p.size() < 2 || p[0] != "databases" || p[1] != "transactions") return std::nullopt;
  const bool keyed = !r.header("X-Appwrite-Key").empty();
  auto view = keyed ? guest_->elevated() : viewFor(sessionOf(r));
  const std::string who = keyed ? "" : view->caller().userId;
  // An empty user id stands for the API key in owner, so a guest must be turned away here or he
  // would match the transactions made with the key.
  if (!keyed && who.empty())
    throw backend::BackendException(401, "user_unauthorized",
                                    "The current user is not authorized to perform the requested "
                                    "action.");
  const auto& m = r.method;
  const auto n = p.size();

  if (n == 2 && m == "POST") {
    long long ttl = 300;
    if (body.contains("ttl")) {
      // Both limits are allowed: 60 and 3600 pass, while 59, 3601 and a fraction such as 90.5 are
      // refused. Without a value it stays at 300 seconds.
      if (!body["ttl"].is_number_integer() || body["ttl"].get<long long>() < 60 ||
          body["ttl"].get<long long>() > 3600)
        txsInvalid("Invalid `ttl` param: Value must be a valid range between 60 and 3,600");
      ttl = body["ttl"].get<long long>();
    }
    auto t = std::make_shared<Transaction>();
    t->id = backend::uniqueId();
    t->owner = who;
    t->idle = std::chrono::seconds(ttl);
    t->createdAt = backend::serverTimestamp();
    t->touched();
    std::lock_guard lock(mutex_);
    transactions_.push_back(t);
    return Reply{201, t->model().dump()};
  }
  if (n < 3) return std::nullopt;
  auto t = transaction(p[2]);
  if (t->owner != who) txsNotFound();
  std::lock_guard lock(t->mutex);
  t->expireIfIdle();

  if (n == 3 && m == "GET") return Reply{200, t->model().dump()};
  if (n == 3 && m == "DELETE") {
    // A transaction that has already ended keeps its status; deleting it again still answers 204.
    if (t->status == "pending") t->status = "rolled_back";
    t->staged.clear();
    return Reply{204, ""};
  }
  if (n == 3 && m == "PATCH") {
    const bool commit = body.value("commit", Json(false)) == Json(true);
    const bool rollback = body.value("rollback", Json(false)) == Json(true);
    // Equal flags mean neither or both were asked for. Only a JSON true counts, so the string
    // "true" is the same as a missing flag.
    if (commit == rollback) txsInvalid("Either commit or rollback must be true.");
    if (t->status != "pending") txsNotPending();
    if (rollback) {
      t->status = "rolled_back";
      t->staged.clear();
      t->updatedAt = backend::serverTimestamp();
      return Reply{200, t->model().dump()};
    }
    t->status = "committing";
    try {
      // The check for conflicts and the replay share one exclusive section, so no other writer can
      // change a document between them.
      guest_->exclusive([&] {
        auto server = guest_->elevated();
        for (const auto& [key, was] : t->seen) {
          const auto parts = [&] {
            // Starts with one empty part so that out.back() exists for the first character:
            // "shop/jobs/7" becomes "shop", "jobs" and "7".
            std::vector<std::string> out{""};
            for (char c : key)
              if (c == '/')
                out.emplace_back();
              else
                out.back() += c;
            return out;
          }();
          // Stays empty when the document is missing, which matches the "" noted in seen. A
          // document created meanwhile gives a timestamp against "", a deleted one gives ""
          // against a timestamp, and both are conflicts.
          std::string now;
          try {
            now = server->getDocument(parts[0], parts[1], parts[2], {}).value("$updatedAt", "");
          } catch (const backend::BackendException& e) {
            if (e.code() != 404) throw;
          }
          if (now != was)
            throw backend::BackendException(
                409, "transaction_conflict",
                "A document of the transaction was changed outside of it. Please retry.");
        }
        // Replays in the order of staging, since a later request may need an earlier one, such as
        // an update of a document created in this transaction. An exception here leaves the
        // section and fails the whole commit.
        for (const auto& s : t->staged) documents(s.request, s.p, s.body, s.view);
      });
    } catch (...) {
      // A failed commit is final: a second PATCH finds the status no longer pending, so the client
      // has to begin a new transaction. The original error still reaches it.
      t->status = "failed";
      t->updatedAt = backend::serverTimestamp();
      throw;
    }
    t->status = "committed";
    t->staged.clear();
    t->seen.clear();
    t->updatedAt = backend::serverTimestamp();
    return Reply{200, t->model().dump()};
  }
  if (n == 4 && p[3] == "operations" && m == "POST") {
    if (t->status != "pending") txsNotPending();
    const Json operations = body.value("operations", Json::array());
    if (!operations.is_array()) txsInvalid("Invalid `operations` param: Value must be an array");
    // Each operation is staged before the next is looked at, so one list may create a document and
    // then update it.
    for (const auto& o : operations) {
      if (!o.is_object() || !o.value("action", Json()).is_string() ||
          !o.value("databaseId", Json()).is_string() ||
          !o.value("collectionId", Json()).is_string())
        txsInvalid("Invalid `operations` param: Value must be a valid operation");
      const std::string action = o["action"].get<std::string>();
      const std::string documentId = o.value("documentId", std::string());
      // Rebuilds the operation as the document request it stands for, with the headers of the
      // outer request, so that stageOrRead handles both kinds alike.
      ServerRequest staged = r;
      staged.query.clear();
      // These five parts alone mean a create to stageOrRead; the other actions add the document id
      // as the sixth.
      std::vector<std::string> path{"databases", o["databaseId"].get<std::string>(),
                                    "collections", o["collectionId"].get<std::string>(),
                                    "documents"};
      Json call = Json::object();
      if (action == "create") {
        staged.method = "POST";
        call["documentId"] = documentId.empty() || documentId == "unique()" ? backend::uniqueId()
                                                                           : documentId;
        call["data"] = o.value("data", Json::object());
      } else if (action == "update" || action == "delete") {
        staged.method = action == "update" ? "PATCH" : "DELETE";
        path.push_back(documentId);
        if (action == "update") call["data"] = o.value("data", Json::object());
      } else if (action == "increment" || action == "decrement") {
        staged.method = "PATCH";
        path.push_back(documentId);
        // An increment of "count" on document 7 ends in "documents/7/count/increment".
        path.push_back(o.value("attribute", std::string()));
        path.push_back(action);
        call["value"] = o.value("value", Json(1));
        for (const char* bound : {"min", "max"})
          if (o.contains(bound)) call[bound] = o[bound];
      } else {
        txsInvalid("Invalid `operations` param: unknown action " + action);
      }
      stageOrRead(*t, staged, path, call, view);
    }
    return Reply{201, t->model().dump()};
  }
  return std::nullopt;
}

// A read sees the staged writes; a write is tried on them and staged when it goes
// through, with its answer as it would be.
AppwriteTestServer::Reply AppwriteTestServer::stageOrRead(
    Transaction& t, const ServerRequest& r, const std::vector<std::string>& p, const Json& body,
    const std::shared_ptr<backend::EmbeddedBackend>& view) {
  // The caller must hold the transaction's mutex and have called expireIfIdle, so this check also
  // catches one that has timed out.
  if (t.status != "pending") txsNotPending();
  Transaction::Staged op{r, p, body, view};
  op.body.erase("transactionId");
  const bool write = r.method != "GET";
  // The id is fixed once, before the first trial. Drawn anew in each replay, it would differ from
  // the id in the answer, and later requests for that document would miss it.
  if (write && p.size() == 5 && op.body.value("documentId", Json()) == "unique()")
    op.body["documentId"] = backend::uniqueId();
  if (write) {
    const std::string document =
        p.size() == 5 ? op.body.value("documentId", std::string()) : p.at(5);
    const std::string key = p[1] + "/" + p[3] + "/" + document;
    // Only the first touch is noted; a second write to the same document keeps the first timestamp
    // for the commit to compare. The elevated read keeps missing rights of the caller from
    // interfering.
    if (!t.seen.count(key)) {
      std::string was;
      try {
        was = guest_->elevated()->getDocument(p[1], p[3], document, {}).value("$updatedAt", "");
      } catch (const backend::BackendException& e) {
        if (e.code() != 404) throw;
      }
      t.seen[key] = was;
    }
  }
  Reply reply;
  // The trial is undone, but the reply is kept outside it. If the request fails on top of the
  // staged ones, the exception skips the staging below.
  guest_->trial([&] {
    for (const auto& s : t.staged) documents(s.request, s.p, s.body, s.view);
    reply = documents(op.request, op.p, op.body, op.view);
  });
  if (write) {
    t.staged.push_back(std::move(op));
    ++t.operations;
    t.touched();
  }
  return reply;
}

AppwriteTestServer::Reply AppwriteTestServer::inTransaction(
    const ServerRequest& r, const std::vector<std::string>& p, const Json& body,
    const std::shared_ptr<backend::EmbeddedBackend>& view, const std::string& transactionId) {
  auto t = transaction(transactionId);
  const bool keyed = !r.header("X-Appwrite-Key").empty();
  // The API key carries the empty owner, so it can not enter a user's transaction either.
  if (t->owner != (keyed ? std::string() : view->caller().userId)) txsNotFound();
  std::lock_guard lock(t->mutex);
  t->expireIfIdle();
  return stageOrRead(*t, r, p, body, view);
}

std::optional<AppwriteTestServer::Reply> AppwriteTestServer::execute(
    const ServerRequest& r, const std::vector<std::string>& p, const Json& body,
    const std::shared_ptr<backend::EmbeddedBackend>& view, bool keyed) {
  TestRuntime runtime;
  {
    // Copied so that the mutex is free while the function runs: the function may call back into
    // this server, whose transaction routes take the same mutex.
    std::lock_guard lock(mutex_);
    runtime = runtime_;
  }
  if (!runtime || p.size() != 3 || r.method != "POST" || body.value("async", false))
    return std::nullopt;
  const auto entry = backend::FunctionRegistry::instance().find(p[1]);
  if (!entry) return std::nullopt;
  // A call with the key has no user, and it skips the guest check below.
  const backend::Caller caller = keyed ? backend::Caller{} : view->caller();
  if (!keyed && !entry->guests && caller.userId.empty())
    throw backend::BackendException(401, "user_unauthorized",
                                    "The current user is not authorized to perform the requested "
                                    "action.");
  const Json text = body.value("body", Json(""));
  if (!text.is_string()) txsInvalid("Invalid `body` param: Value must be a valid string");
  // The function learns who called, but works on the data through the elevated backend.
  const backend::FunctionCall call{caller, text.get<std::string>(), guest_->elevated()};
  const auto start = std::chrono::steady_clock::now();
  std::string response, errors, status = "completed";
  try {
    const auto out = runtime(p[1], call);
    // The runtime does not know this function, which is different from a function that failed.
    if (!out) return std::nullopt;
    response = *out;
  } catch (const std::exception& e) {
    // An exception of the function is a result and not a request error: the reply is still 201,
    // with status "failed" and response code 500 inside.
    status = "failed";
    errors = e.what();
  }
  const std::string now = backend::serverTimestamp();
  const Json execution{
      {"$id", backend::uniqueId()},
      {"$createdAt", now},
      {"$updatedAt", now},
      {"$permissions", Json::array()},
      {"functionId", p[1]},
      {"trigger", "http"},
      {"status", status},
      {"requestMethod", "POST"},
      {"requestPath", "/"},
      {"responseStatusCode", status == "completed" ? 200 : 500},
      {"responseBody", response},
      {"logs", ""},
      {"errors", errors},
      {"duration",
       std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()}};
  return Reply{201, execution.dump()};
}

}  // namespace korvanto::test
