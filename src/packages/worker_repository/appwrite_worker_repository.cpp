/*
 * Keeps the shop's workers through the user-management function and their pictures in a storage
 * bucket. The store record ties the two together with a list of entries "workerId;;;fileId".
 * Listing asks the function for the accounts, then attaches pictures through that list, reading
 * the shared "profilePictures" cache before the bucket. Creating and editing send the account
 * first and touch pictures afterwards, since a refused account must leave bucket and list as they
 * were. An edit also renews the cached picture when the picture changes, because listWorkers
 * prefers the cache.
 */
#include "packages/worker_repository/appwrite_worker_repository.h"

#include <algorithm>

#include "core/cache.h"
#include "core/logger.h"
#include "core/store_context.h"
#include "packages/repository_frame/record_merge.h"

namespace korvanto {

namespace {

// The account fields that createWorker and updateWorker both send; each merges them into a body
// that already holds its own command key. The names must match what the function reads.
Json accountBody(const Worker& worker, const std::string& password, const Store& store,
                 const Branch& branch) {
  return Json{
      {"teamID", store.teamID},        {"storeSpecificDatabase", StoreContext::databaseId()},
      {"email", worker.email},         {"password", password},
      {"firstName", worker.firstName}, {"lastName", worker.lastName},
      {"admin", worker.admin},         {"branchID", branch.id}};
}

// The three semicolons are the separator that listWorkers and updateWorker cut at again: worker
// "w1" with file "f9" gives "w1;;;f9".
std::string pictureEntry(const std::string& workerId, const std::string& fileId) {
  return workerId + ";;;" + fileId;
}

}  // namespace

Json AppwriteWorkerRepository::call(const Json& body) {
  return frame::callFunction(functions_, ids::userManagementFunction, body);
}

// "unique()" asks Appwrite to choose the file id, so a second picture of the same worker becomes a
// new file beside the old one. The returned id has to be put in the store's picture list by the
// caller.
std::string AppwriteWorkerRepository::uploadPicture(const std::string& workerId,
                                                    const std::string& bytes) {
  return storage_.createFile(ids::profilePictures, "unique()", "profile_picture_" + workerId, bytes)
      .at("$id")
      .get<std::string>();
}

// The callback is optional, and calling an empty std::function would throw.
void AppwriteWorkerRepository::recalculate() {
  if (recalculate_) recalculate_();
}

PagedResult<Worker> AppwriteWorkerRepository::listWorkers(const Store& store) {
  Json reply;
  try {
    // A FunctionError becomes an empty result with total 0; other exceptions pass on to the
    // caller.
    reply = call(Json{{"listUsers", true}, {"teamID", store.teamID}});
  } catch (const FunctionError&) {
    return {};
  }
  PagedResult<Worker> out;
  out.items = workersOfReply(reply);
  // The reply is taken as the complete list, so the total is simply the number of items.
  out.total = static_cast<long long>(out.items.size());
  for (auto& worker : out.items) {
    auto entry =
        std::find_if(store.userProfilePics.begin(), store.userProfilePics.end(),
                     [&](const std::string& e) { return e.find(worker.id) != std::string::npos; });
    if (entry == store.userProfilePics.end()) continue;
    auto cut = entry->find(";;;");
    // Skips the three separator characters: in "w1;;;f9" the cut is at 2 and the file id starts at
    // 5. An entry without a separator gives an empty id.
    std::string fileId = cut == std::string::npos ? std::string() : entry->substr(cut + 3);
    std::optional<std::string> bytes;
    // The try stands inside the loop, so one picture that fails to load is logged and the
    // remaining workers still get theirs.
    try {
      auto cached = cache().get<ProfilePictures>("profilePictures");
      if (cached && cached->count(worker.id)) {
        bytes = cached->at(worker.id);
      } else {
        bytes = storage_.getFileDownload(ids::profilePictures, fileId);
        // Stored under the worker's id, not the file's, which is why updateWorker has to replace
        // or erase this entry when the picture changes.
        cache().update<ProfilePictures>("profilePictures",
                                        [&](ProfilePictures& m) { m[worker.id] = *bytes; });
      }
    } catch (const std::exception& e) {
      logger().e("Fehler beim Laden eines Profilbildes ", e);
    }
    worker =
        worker.copyWith({.profilePicture = bytes, .profilePictureId = Patch<std::string>(fileId)});
  }
  return out;
}

Worker AppwriteWorkerRepository::createWorker(const Worker& worker, const std::string& password,
                                              const Store& store, const Branch& branch,
                                              const std::optional<std::string>& picture) {
  Json body{{"createUser", true}};
  body.update(accountBody(worker, password, store, branch));
  Json reply = call(body);
  // The picture's file name and its list entry both need the account id, which exists only once
  // the function has replied.
  const std::string id = reply.at("$id").get<std::string>();
  Worker created = worker.copyWith({.id = id, .updatedAt = DateTime::now()});
  if (picture) {
    std::string fileId = uploadPicture(id, *picture);
    stores_.updateProfilePictures(
        [&](std::vector<std::string>& list) { list.push_back(pictureEntry(id, fileId)); });
  }
  recalculate();
  return created;
}

// Runs the function itself instead of going through call, because a refusal has to be examined for
// conflicts before it is treated as an ordinary error. The opened account is used solely to build
// the stored form that ChangedElsewhere carries.
Json AppwriteWorkerRepository::callEdit(const Json& body, const WorkerAccount& opened) {
  const Json execution =
      functions_.createExecution(ids::userManagementFunction, body.dump(), false);
  const Json answer = Json::parse(execution.value("responseBody", std::string()));
  if (!answer.is_object()) throw FunctionError("Ungültige Antwort der Benutzerverwaltung.");
  const Json conflicts = answer.value("conflicts", Json());
  const Json current = answer.value("current", Json());
  // Tested before "error", so a reply holding both is reported as a conflict with its fields and
  // not as a plain message.
  if (conflicts.is_array() && current.is_object()) {
    std::vector<std::string> keys;
    for (const auto& key : conflicts)
      if (key.is_string()) keys.push_back(key.get<std::string>());
    // The stored worker: the one opened with the fields as they are stored now.
    Json stored = opened.toJson();
    // Only values of the expected type replace the opened ones. If current holds just "admin":
    // true, the stored form keeps the opened names, email and branch.
    for (const char* key : {"email", "firstName", "lastName", "branchID"})
      if (current.contains(key) && current[key].is_string()) stored[key] = current[key];
    if (current.contains("admin") && current["admin"].is_boolean())
      stored["admin"] = current["admin"];
    throw frame::ChangedElsewhere(std::move(keys), std::move(stored));
  }
  // An "error" key with null counts as success. An error that is not a string is passed on as its
  // JSON text.
  if (answer.contains("error") && !answer["error"].is_null())
    throw FunctionError(answer["error"].is_string() ? answer["error"].get<std::string>()
                                                    : answer["error"].dump());
  return answer;
}

Worker AppwriteWorkerRepository::updateWorker(const Worker& worker, const Store& store,
                                              const Branch& branch, bool removedImage,
                                              const std::string& password,
                                              const std::optional<std::string>& picture,
                                              const std::optional<WorkerAccount>& base) {
  Json body{{"editUser", true}, {"workerID", worker.id}};
  body.update(accountBody(worker, password, store, branch));
  // Sends the values the editor started from, so that the function can tell edited fields from
  // untouched ones. Without base no comparison values are sent.
  if (base)
    body["base"] = Json{{"email", base->worker.email},
                        {"firstName", base->worker.firstName},
                        {"lastName", base->worker.lastName},
                        {"admin", base->worker.admin},
                        {"branchID", base->branchId}};
  // The account is written before any picture work: a conflict or error throws here, with no file
  // uploaded and the list unchanged.
  const Json reply = callEdit(body, base ? *base : WorkerAccount{worker, branch.id});
  const std::string id = reply.at("$id").get<std::string>();
  // The fields as stored: a change made at another place to a field not edited here stays.
  Worker saved = worker;
  if (const Json account = reply.value("account", Json()); account.is_object()) {
    saved.email = json::stringOr(account, "email", saved.email);
    saved.firstName = json::stringOr(account, "firstName", saved.firstName);
    saved.lastName = json::stringOr(account, "lastName", saved.lastName);
    saved.admin = json::boolOr(account, "admin", saved.admin);
  }
  std::optional<std::string> newFileId;
  if (picture || removedImage) {
    // Uploaded before the list is changed, so the list never names a file that does not exist yet.
    if (picture) newFileId = uploadPicture(id, *picture);
    // The worker's earlier pictures are found by its id in the list as stored: the own
    // record and a worker just created carry no picture id.
    std::vector<std::string> oldFiles;
    try {
      stores_.updateProfilePictures([&](std::vector<std::string>& list) {
        // The callback fills a variable outside itself, so it starts from empty each time it runs
        // and does not depend on an earlier run.
        oldFiles.clear();
        if (worker.profilePictureId && !worker.profilePictureId->empty())
          oldFiles.push_back(*worker.profilePictureId);
        for (const auto& entry : list) {
          auto cut = entry.find(";;;");
          if (cut == std::string::npos || entry.substr(0, cut) != worker.id) continue;
          std::string fileId = entry.substr(cut + 3);
          if (!fileId.empty() &&
              std::find(oldFiles.begin(), oldFiles.end(), fileId) == oldFiles.end())
            oldFiles.push_back(std::move(fileId));
        }
        // Drops the worker's own entries and those naming one of its old files; entries without a
        // separator stay. For worker w1 with new file f3, {"w1;;;f1", "w2;;;f2"} becomes
        // {"w2;;;f2", "w1;;;f3"}, and oldFiles holds f1.
        std::erase_if(list, [&](const std::string& e) {
          auto cut = e.find(";;;");
          if (cut == std::string::npos) return false;
          return e.substr(0, cut) == worker.id ||
                 std::find(oldFiles.begin(), oldFiles.end(), e.substr(cut + 3)) != oldFiles.end();
        });
        if (newFileId) list.push_back(pictureEntry(worker.id, *newFileId));
      });
    } catch (...) {
      // The list still names the old picture: the new file would be named nowhere.
      if (newFileId) {
        // Has its own try so that a failed clean-up is logged and the first exception still
        // reaches the caller through the throw below.
        try {
          storage_.deleteFile(ids::profilePictures, *newFileId);
        } catch (const std::exception& e) {
          logger().e("Hochgeladenes Profilbild konnte nicht entfernt werden: ", e);
        }
      }
      throw;
    }
    // Removed last: until the list names the new picture the old one stays readable.
    for (const auto& fileId : oldFiles) {
      try {
        storage_.deleteFile(ids::profilePictures, fileId);
      } catch (const std::exception& e) {
        // Already gone is fine; any other old file left behind is named nowhere any more.
        logger().i(e.what());
      }
    }
    // The list reads pictures from the cache first: it must not keep showing the old one.
    cache().update<ProfilePictures>("profilePictures", [&](ProfilePictures& m) {
      if (picture)
        m[worker.id] = *picture;
      else
        m.erase(worker.id);
    });
  }
  WorkerChanges changes;
  if (picture) changes.profilePicture = Patch<std::string>(*picture);
  if (newFileId) changes.profilePictureId = Patch<std::string>(*newFileId);
  // A new picture wins over removedImage: the old files go either way, but the fields are cleared
  // only when nothing replaces them.
  if (removedImage && !picture) {
    changes.profilePicture = clear;
    changes.profilePictureId = clear;
  }
  return saved.copyWith(changes);
}

void AppwriteWorkerRepository::deleteWorker(const Worker& worker) {
  // If the function refuses, the exception leaves here and the statistics are not recalculated.
  call(Json{{"storeSpecificDatabase", StoreContext::databaseId()}, {"userID", worker.id}});
  recalculate();
}

}  // namespace korvanto
