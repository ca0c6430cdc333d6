#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/embedded/embedded_backend.h"
#include "platform/backend/embedded/embedded_internal.h"

// Buckets and their files: the rows in the database, the bytes beside it under the
// files' ids.

namespace korvanto::backend {

namespace {
std::string filePath(const std::string& folder, const std::string& bucket, const std::string& id) {
  return folder + "/files/" + bucket + "/" + id;
}

Json fileJson(const std::string& bucket, const std::string& id, const std::string& name,
              long long size, const Json& perms, const std::string& created,
              const std::string& updated) {
  return Json{{"$id", id},
              {"bucketId", bucket},
              {"$createdAt", created},
              {"$updatedAt", updated},
              {"$permissions", perms},
              {"name", name},
              {"signature", ""},
              {"mimeType", "application/octet-stream"},
              {"sizeOriginal", size},
              {"chunksTotal", 1},
              {"chunksUploaded", 1}};
}

std::vector<std::string> bucketPerms(sql::Connection& conn, const std::string& bucket) {
  Statement st(conn.handle(), "SELECT perms FROM buckets WHERE id = ?");
  st.bind(1, bucket);
  if (!st.step())
    notFound("storage_bucket_not_found",
             "Storage bucket with the requested ID could not be found.");
  return stringList(parseOr(st.text(0), Json::array()));
}
[[noreturn]] void fileMissing() {
  notFound("storage_file_not_found", "The requested file could not be found.");
}
void emitFile(EmbeddedCore& core, const std::string& bucket, const std::string& id,
              const std::string& action, const Json& file,
              const std::vector<std::string>& bucketRoles) {
  std::vector<std::string> roles;
  for (const auto* list : {&bucketRoles})
    for (const auto& p : *list)
      if (p.rfind("read(", 0) == 0) roles.push_back(roleOf(p));
  for (const auto& p : stringList(file["$permissions"]))
    if (p.rfind("read(", 0) == 0) roles.push_back(roleOf(p));
  core.addEvent("file", bucket, "", id, action, roles, file);
}
}  // namespace

void EmbeddedBackend::createBucket(const std::string& id, const std::string& name,
                                   const std::vector<std::string>& permissions) {
  KV_WHO;
  if (!w.elevated) unauthorized();
  Statement st(conn.handle(), "INSERT OR IGNORE INTO buckets(id, name, perms) VALUES (?, ?, ?)");
  st.bindAll({newId(id), name, Json(checkedPermissions(w, permissions)).dump()}).run();
}

Json EmbeddedBackend::createFile(const std::string& bucket, const std::string& fileId,
                                 const std::string& fileName, const std::string& bytes,
                                 const std::optional<std::vector<std::string>>& permissions) {
  std::string id = newId(fileId);
  KV_WHO;
  auto bp = bucketPerms(conn, bucket);
  if (!w.elevated && !listed(bp, "create", w)) unauthorized();
  auto perms = checkedPermissions(w, permissions);
  sql::Transaction tx(conn);
  std::string now = serverTimestamp();
  Statement st(conn.handle(),
               "INSERT INTO files(bucket, id, name, size, perms, created, updated) VALUES (?, ?, "
               "?, ?, ?, ?, ?)");
  insertNew(
      st,
      {bucket, id, fileName, static_cast<long long>(bytes.size()), Json(perms).dump(), now, now},
      "storage_file_already_exists", "A storage file with the requested ID already exists.");
  // stored under its id only; the given name is kept as data
  makeOwnerFolder(core_->folder + "/files");
  makeOwnerFolder(core_->folder + "/files/" + bucket);
  QSaveFile f(QString::fromStdString(filePath(core_->folder, bucket, id)));
  if (!f.open(QIODevice::WriteOnly) ||
      !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
      f.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
          static_cast<qint64>(bytes.size()) ||
      !f.commit())
    throw BackendException(500, "storage_device_not_found",
                           "Datei konnte nicht gespeichert werden.");
  Json file =
      fileJson(bucket, id, fileName, static_cast<long long>(bytes.size()), Json(perms), now, now);
  emitFile(*core_, bucket, id, "create", file, bp);
  try {
    tx.commit();
  } catch (...) {
    QFile::remove(QString::fromStdString(filePath(core_->folder, bucket, id)));
    throw;
  }
  return file;
}

std::string EmbeddedBackend::getFileDownload(const std::string& bucket, const std::string& fileId) {
  std::string path;
  {
    KV_WHO;
    auto bp = bucketPerms(conn, bucket);
    Statement st(conn.handle(), "SELECT perms FROM files WHERE bucket = ? AND id = ?");
    st.bindAll({bucket, fileId});
    if (!st.step()) fileMissing();
    if (!w.elevated && !listed(bp, "read", w) &&
        !listed(stringList(parseOr(st.text(0), Json::array())), "read", w))
      fileMissing();
    path = filePath(core_->folder, bucket, fileId);
  }
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) fileMissing();
  QByteArray data = f.readAll();
  return std::string(data.constData(), static_cast<size_t>(data.size()));
}

void EmbeddedBackend::deleteFile(const std::string& bucket, const std::string& fileId) {
  KV_WHO;
  auto bp = bucketPerms(conn, bucket);
  sql::Transaction tx(conn);
  Statement st(conn.handle(),
               "SELECT name, size, perms, created, updated FROM files WHERE bucket = ? AND id = ?");
  st.bindAll({bucket, fileId});
  if (!st.step()) fileMissing();
  Json perms = parseOr(st.text(2), Json::array());
  if (!w.elevated && !listed(bp, "delete", w) && !listed(stringList(perms), "delete", w))
    unauthorized();
  Json file = fileJson(bucket, fileId, st.text(0), st.integer(1), perms, st.text(3), st.text(4));
  Statement del(conn.handle(), "DELETE FROM files WHERE bucket = ? AND id = ?");
  del.bindAll({bucket, fileId}).run();
  emitFile(*core_, bucket, fileId, "delete", file, bp);
  tx.commit();
  QFile::remove(QString::fromStdString(filePath(core_->folder, bucket, fileId)));
}
}  // namespace korvanto::backend
