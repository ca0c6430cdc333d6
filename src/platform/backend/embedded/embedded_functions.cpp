/*
 * Looks up a handler by function id, runs it and reports the outcome as a JSON execution document.
 * A synchronous call returns the finished document without storing it. An asynchronous call stores
 * a "waiting" document, which its thread replaces with "processing" and then with the final
 * result, so callers poll getExecution by id. That map is shared between threads and is touched
 * only under execMutex.
 */
#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/backend/embedded/embedded_backend.h"
#include "platform/backend/embedded/embedded_internal.h"

// Server functions run in this process: at once, or on a thread of their own with the
// execution kept until asked for.

namespace korvanto::backend {

namespace {
// The response code follows from the status: "completed" gives 200, "failed" gives 500, and
// "waiting" or "processing" gives 0.
Json execution(const std::string& id, const std::string& functionId, const std::string& status,
               const std::string& response, const std::string& errors, double seconds) {
  std::string now = serverTimestamp();
  return Json{{"$id", id},
              {"$createdAt", now},
              {"$updatedAt", now},
              {"$permissions", Json::array()},
              {"functionId", functionId},
              {"trigger", "http"},
              {"status", status},
              {"requestMethod", "POST"},
              {"requestPath", "/"},
              {"responseStatusCode", status == "completed" ? 200 : (status == "failed" ? 500 : 0)},
              {"responseBody", response},
              {"logs", ""},
              {"errors", errors},
              {"duration", seconds}};
}
// A std::exception from the handler becomes a "failed" document with its message in errors and an
// empty body; the duration is measured either way.
Json runFunction(const FunctionHandler& handler, const FunctionCall& call, const std::string& id,
                 const std::string& functionId) {
  auto start = std::chrono::steady_clock::now();
  std::string response, errors, status = "completed";
  try {
    response = handler(call);
  } catch (const std::exception& e) {
    status = "failed";
    errors = e.what();
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return execution(id, functionId, status, response, errors, secs);
}
}  // namespace

Json EmbeddedBackend::createExecution(const std::string& functionId, const std::string& body,
                                      bool async) {
  auto entry = FunctionRegistry::instance().find(functionId);
  // The dereferences of entry below rely on notFound not returning.
  if (!entry) notFound("function_not_found", "Function with the requested ID could not be found.");
  Caller who = caller();
  if (!elevated_ && !entry->guests && who.userId.empty()) unauthorized();
  FunctionCall call{who, body, elevated()};
  std::string id = uniqueId();
  if (!async) return runFunction(entry->handler, call, id, functionId);
  Json waiting = execution(id, functionId, "waiting", "", "", 0);
  {
    // Stored before the thread starts, so the id can be found at once and "waiting" cannot
    // overwrite a later state.
    std::lock_guard lock(core_->execMutex);
    core_->executions[id] = waiting;
  }
  // The detached thread must not keep the core alive; once the core is gone, its updates are
  // dropped.
  std::weak_ptr<EmbeddedCore> weak = core_;
  // Captures are by value because the thread can outlive this call and its arguments.
  std::thread([weak, call, id, functionId, handler = entry->handler]() {
    auto set = [&](const Json& e) {
      if (auto core = weak.lock()) {
        std::lock_guard lock(core->execMutex);
        core->executions[id] = e;
      }
    };
    set(execution(id, functionId, "processing", "", "", 0));
    set(runFunction(handler, call, id, functionId));
  }).detach();
  return waiting;
}

Json EmbeddedBackend::getExecution(const std::string& functionId, const std::string& executionId) {
  std::lock_guard lock(core_->execMutex);
  auto it = core_->executions.find(executionId);
  // An id belonging to another function is reported as not found too.
  if (it == core_->executions.end() || it->second.value("functionId", "") != functionId)
    notFound("execution_not_found", "Execution with the requested ID could not be found.");
  // The copy is made while the lock is still held.
  return it->second;
}

}  // namespace korvanto::backend
