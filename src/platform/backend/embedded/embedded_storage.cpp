#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend/embedded/embedded_backend.h"
#include "platform/backend/embedded/embedded_internal.h"

// Buckets and their files: the rows in the database, the bytes beside it under the
// files' ids.
//
// A file's row and its bytes appear and go together. The bytes are written under a
// leftover name ".<id>.part-<random>" (no id starts with a dot) and renamed to the id
// while the write transaction, which keeps every other writer out, is still open; a
// deletion moves the bytes aside the same way before it commits. Whatever a killed
// process leaves behind is put right by sweepFiles when the folder is opened.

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

std::string leftoverPath(const std::string& folder, const std::string& bucket,
                         const std::string& id) {
  return folder + "/files/" + bucket + "/." + id + ".part-" + hexRandom(8);
}

// The bytes under the path, on disk before the call returns; the file is new and only
// the owner may use it.
bool writeDurably(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, 0600) == 0;  // whatever the umask
  for (size_t done = 0; ok && done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok) ::unlink(path.c_str());
  return ok;
}

// A rename survives a power cut only once its folder is on disk.
void syncFolder(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool moveFile(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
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
  // the name is kept as text and sent in events: bytes that are no text are refused
  if (!validUtf8(fileName) || fileName.find('\0') != std::string::npos)
    throw BackendException(400, "general_argument_invalid",
                           "Invalid `fileName` param: Value must be a valid UTF-8 string");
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
  const std::string bucketFolder = core_->folder + "/files/" + bucket;
  makeOwnerFolder(core_->folder + "/files");
  makeOwnerFolder(bucketFolder);
  const std::string part = leftoverPath(core_->folder, bucket, id);
  const std::string stored = filePath(core_->folder, bucket, id);
  if (!writeDurably(part, bytes))
    throw BackendException(500, "storage_device_not_found",
                           "Datei konnte nicht gespeichert werden.");
  if (!moveFile(part, stored)) {
    ::unlink(part.c_str());
    throw BackendException(500, "storage_device_not_found",
                           "Datei konnte nicht gespeichert werden.");
  }
  Json file =
      fileJson(bucket, id, fileName, static_cast<long long>(bytes.size()), Json(perms), now, now);
  try {
    emitFile(*core_, bucket, id, "create", file, bp);
    tx.commit();
  } catch (...) {
    ::unlink(stored.c_str());
    throw;
  }
  syncFolder(bucketFolder);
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
  // moved aside first: a crash before the commit leaves the row and a leftover the
  // sweep puts back
  const std::string stored = filePath(core_->folder, bucket, fileId);
  const std::string aside = leftoverPath(core_->folder, bucket, fileId);
  const bool moved = moveFile(stored, aside);
  try {
    tx.commit();
  } catch (...) {
    if (moved) moveFile(aside, stored);
    throw;
  }
  if (moved) ::unlink(aside.c_str());
}

// Once when a folder is opened: leftovers whose row exists become the file again (if
// the file is not there), every other leftover and every file without a row goes. The
// write transaction keeps other processes' uploads out while the folder is looked at;
// a file with a row is never removed.
void sweepFiles(EmbeddedCore& core) {
  QDir root(QString::fromStdString(core.folder + "/files"));
  if (!root.exists()) return;
  try {
    sql::Transaction tx(*core.conn);
    std::set<std::pair<std::string, std::string>> rows;
    Statement st(core.conn->handle(), "SELECT bucket, id FROM files");
    while (st.step()) rows.emplace(st.text(0), st.text(1));
    const QDir::Filters all = QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    for (const QString& b : root.entryList(QDir::Dirs | all)) {
      const std::string bucket = b.toStdString();
      QDir dir(root.filePath(b));
      for (const QString& n : dir.entryList(QDir::Files | all)) {
        const std::string name = n.toStdString();
        const std::string path = dir.filePath(n).toStdString();
        const auto mark = name.rfind(".part-");
        if (name.front() != '.' || mark == std::string::npos || mark == 0) {
          if (!rows.count({bucket, name})) ::unlink(path.c_str());
          continue;
        }
        const std::string id = name.substr(1, mark - 1);
        const std::string stored = filePath(core.folder, bucket, id);
        if (rows.count({bucket, id}) && !QFile::exists(QString::fromStdString(stored)))
          moveFile(path, stored);
        else
          ::unlink(path.c_str());
      }
      syncFolder(dir.path().toStdString());
    }
    tx.commit();
  } catch (const std::exception&) {
    // busy with another process: the next opening sweeps
  }
}
}  // namespace korvanto::backend
