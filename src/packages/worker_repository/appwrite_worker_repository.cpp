#include "packages/worker_repository/appwrite_worker_repository.h"

#include <algorithm>

#include "core/cache.h"
#include "core/logger.h"
#include "core/store_context.h"

namespace korvanto {

namespace {

Json accountBody(const Worker& worker, const std::string& password, const Store& store,
                 const Branch& branch) {
  return Json{
      {"teamID", store.teamID},        {"storeSpecificDatabase", StoreContext::databaseId()},
      {"email", worker.email},         {"password", password},
      {"firstName", worker.firstName}, {"lastName", worker.lastName},
      {"admin", worker.admin},         {"branchID", branch.id}};
}

std::string pictureEntry(const std::string& workerId, const std::string& fileId) {
  return workerId + ";;;" + fileId;
}

}  // namespace

Json AppwriteWorkerRepository::call(const Json& body) {
  return frame::callFunction(functions_, ids::userManagementFunction, body);
}

std::string AppwriteWorkerRepository::uploadPicture(const std::string& workerId,
                                                    const std::string& bytes) {
  return storage_.createFile(ids::profilePictures, "unique()", "profile_picture_" + workerId, bytes)
      .at("$id")
      .get<std::string>();
}

void AppwriteWorkerRepository::recalculate() {
  if (recalculate_) recalculate_();
}

PagedResult<Worker> AppwriteWorkerRepository::listWorkers(const Store& store) {
  Json reply;
  try {
    reply = call(Json{{"listUsers", true}, {"teamID", store.teamID}});
  } catch (const FunctionError&) {
    return {};
  }
  PagedResult<Worker> out;
  out.items = workersOfReply(reply);
  out.total = static_cast<long long>(out.items.size());
  for (auto& worker : out.items) {
    auto entry =
        std::find_if(store.userProfilePics.begin(), store.userProfilePics.end(),
                     [&](const std::string& e) { return e.find(worker.id) != std::string::npos; });
    if (entry == store.userProfilePics.end()) continue;
    auto cut = entry->find(";;;");
    std::string fileId = cut == std::string::npos ? std::string() : entry->substr(cut + 3);
    std::optional<std::string> bytes;
    try {
      auto cached = cache().get<ProfilePictures>("profilePictures");
      if (cached && cached->count(worker.id)) {
        bytes = cached->at(worker.id);
      } else {
        bytes = storage_.getFileDownload(ids::profilePictures, fileId);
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
  const std::string id = reply.at("$id").get<std::string>();
  Worker created = worker.copyWith({.id = id, .updatedAt = DateTime::now()});
  if (picture) {
    std::string fileId = uploadPicture(id, *picture);
    auto list = store.userProfilePics;
    list.push_back(pictureEntry(id, fileId));
    stores_.updateProfilePictures(list);
  }
  recalculate();
  return created;
}

Worker AppwriteWorkerRepository::updateWorker(const Worker& worker, const Store& store,
                                              const Branch& branch, bool removedImage,
                                              const std::string& password,
                                              const std::optional<std::string>& picture) {
  Json body{{"editUser", true}, {"workerID", worker.id}};
  body.update(accountBody(worker, password, store, branch));
  Json reply = call(body);
  const std::string id = reply.at("$id").get<std::string>();
  std::optional<std::string> newFileId;
  if (picture || removedImage) {
    // The worker's earlier pictures are found by its id: the own record and a worker
    // just created carry no picture id.
    std::vector<std::string> oldFiles;
    if (worker.profilePictureId && !worker.profilePictureId->empty())
      oldFiles.push_back(*worker.profilePictureId);
    for (const auto& entry : store.userProfilePics) {
      auto cut = entry.find(";;;");
      if (cut == std::string::npos || entry.substr(0, cut) != worker.id) continue;
      std::string fileId = entry.substr(cut + 3);
      if (!fileId.empty() && std::find(oldFiles.begin(), oldFiles.end(), fileId) == oldFiles.end())
        oldFiles.push_back(std::move(fileId));
    }
    for (const auto& fileId : oldFiles) {
      try {
        storage_.deleteFile(ids::profilePictures, fileId);
      } catch (const backend::BackendException& e) {
        // Already gone is fine: the entry is removed below all the same.
        if (e.code() != 404) throw;
        logger().i(e.what());
      }
    }
    if (picture) newFileId = uploadPicture(id, *picture);
    auto list = store.userProfilePics;
    std::erase_if(list, [&](const std::string& e) {
      auto cut = e.find(";;;");
      if (cut != std::string::npos && e.substr(0, cut) == worker.id) return true;
      return std::any_of(oldFiles.begin(), oldFiles.end(), [&](const std::string& f) {
        return cut != std::string::npos && e.substr(cut + 3) == f;
      });
    });
    if (newFileId) list.push_back(pictureEntry(worker.id, *newFileId));
    stores_.updateProfilePictures(list);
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
  if (removedImage && !picture) {
    changes.profilePicture = clear;
    changes.profilePictureId = clear;
  }
  return worker.copyWith(changes);
}

void AppwriteWorkerRepository::deleteWorker(const Worker& worker) {
  call(Json{{"storeSpecificDatabase", StoreContext::databaseId()}, {"userID", worker.id}});
  recalculate();
}

}  // namespace korvanto
