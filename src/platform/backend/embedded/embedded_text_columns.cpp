// The kept short-word texts (EmbeddedCore::TextColumn): read from the text index when a
// search needs them, or ahead on a thread of their own once a list is shown.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/embedded/embedded_backend.h"
#include "platform/backend/embedded/embedded_internal.h"
#include "platform/backend/embedded/sqlite_db.h"

namespace korvanto::backend {

const std::map<long long, EmbeddedCore::TextColumn>& EmbeddedCore::loadTextColumns(
    long long ckey, const std::vector<long long>& attrIds) {
  writeQueuedTexts();
  // Read before the texts: a change in between only makes the next use read them again.
  Statement g(conn->handle(), "SELECT n FROM search_generation");
  const long long generation = g.step() ? g.integer(0) : -1;
  g.reset();
  takeTextColumnsAhead(ckey, attrIds);
  if (conn->rollbacks() != textColumnsRollbacks || generation < textColumnsGeneration ||
      (generation > textColumnsGeneration && !catchUpTextColumns(generation)))
    textColumns.clear();
  textColumnsGeneration = generation;
  textColumnsRollbacks = conn->rollbacks();
  std::vector<long long> missing;
  for (long long id : attrIds)
    if (!textColumns.count(columnKey(ckey, id)) && !oversizedColumns.count(columnKey(ckey, id)))
      missing.push_back(id);
  if (missing.empty()) return textColumns;
  const std::size_t budget = EmbeddedBackend::shortWordMemory(), kept = keptTextBytes();
  auto read =
      readTextColumns(*conn, ckey, missing, generation, nullptr, kept < budget ? budget - kept : 0);
  if (read.tooBig)
    for (long long id : missing) oversizedColumns.insert(columnKey(ckey, id));
  noteTextCopies(read);
  textColumns.merge(read.columns);
  return textColumns;
}

void EmbeddedCore::takeTextColumnsAhead(long long ckey, const std::vector<long long>& attrIds) {
  std::unique_lock lock(aheadMutex);
  const bool wanted = textColumns.empty() && aheadCkey == ckey &&
                      std::any_of(attrIds.begin(), attrIds.end(), [&](long long id) {
                        return std::find(aheadIds.begin(), aheadIds.end(), id) != aheadIds.end();
                      });
  if (wanted) aheadDone.wait(lock, [&] { return !aheadRunning; });
  if (!aheadRead) return;
  TextColumnsRead read = std::move(*aheadRead);
  aheadRead.reset();
  const long long readCkey = aheadCkey;
  const std::vector<long long> ids = aheadIds;
  lock.unlock();
  if (read.tooBig)
    for (long long id : ids) oversizedColumns.insert(columnKey(readCkey, id));
  // Taken only while nothing is kept (else let go: kept ones count against the bound); the
  // change log brings them up to date right after.
  if (!textColumns.empty() || read.columns.empty()) return;
  noteTextCopies(read);
  textColumns = std::move(read.columns);
  textColumnsGeneration = read.generation;
  textColumnsRollbacks = conn->rollbacks();
}

std::size_t EmbeddedCore::keptTextBytes() const {
  std::size_t bytes = 0;
  for (const auto& [key, column] : textColumns) bytes += column.bytes;
  return bytes;
}

void EmbeddedCore::noteShortSearch(long long ckey, const std::vector<long long>& attrIds) {
  for (long long id : attrIds) {
    if (!notedShortSearches.insert({ckey, id}).second) continue;
    try {
      Statement st(conn->handle(),
                   "INSERT OR IGNORE INTO search_short_attrs(ckey, attr) VALUES (?, ?)");
      st.bindAll({ckey, id}).run();
    } catch (const std::exception&) {
      // only a hint: the search goes on, a later one notes it
      notedShortSearches.erase({ckey, id});
    }
  }
}

void EmbeddedCore::readTextColumnsAhead(long long ckey) {
  if (stopping || !textColumns.empty() || readAheadCollections.count(ckey)) return;
  if (textReader.joinable()) {
    if (!textReaderDone) return;  // one at a time
    textReader.join();
  }
  {
    std::lock_guard ahead(aheadMutex);
    if (aheadRead) return;  // an earlier one's columns are not taken yet
  }
  readAheadCollections.insert(ckey);
  if (documentsIn(ckey) < kReadAheadFrom) return;
  std::vector<long long> ids;
  {
    Statement st(conn->handle(), "SELECT attr FROM search_short_attrs WHERE ckey = ?");
    st.bind(1, ckey);
    while (st.step()) ids.push_back(st.integer(0));
  }
  if (ids.empty()) return;
  textReaderDone = false;
  {
    std::lock_guard ahead(aheadMutex);
    aheadRunning = true;
    aheadCkey = ckey;
    aheadIds = ids;
  }
  // The core outlives the thread: the last client view and the core's end wait for it.
  textReader = std::thread([this, ckey, ids] {
    std::optional<TextColumnsRead> read;
    try {
      sql::Connection own(folder + "/backend.sqlite");
      own.exec("PRAGMA cache_size=-1024");  // each page is read once: no cache to fill
      own.exec("BEGIN");  // the generation and the texts from one snapshot
      long long generation = -1;
      {
        Statement g(own.handle(), "SELECT n FROM search_generation");
        if (g.step()) generation = g.integer(0);
      }
      read = readTextColumns(own, ckey, ids, generation, &stopping,
                             EmbeddedBackend::shortWordMemory());
      own.exec("COMMIT");
      if (stopping) read.reset();
    } catch (const std::exception&) {
      // nothing is lost: the first search reads the texts itself
      read.reset();
    }
    {
      std::lock_guard ahead(aheadMutex);
      aheadRead = std::move(read);
      aheadRunning = false;
    }
    aheadDone.notify_all();
    textReaderDone = true;
  });
}

void EmbeddedCore::stopTextReader() {
  std::thread reader;
  {
    std::lock_guard lock(mutex);
    reader = std::move(textReader);
  }
  if (reader.joinable()) reader.join();
  {
    std::lock_guard ahead(aheadMutex);
    aheadRead.reset();
  }
  std::lock_guard lock(mutex);
  storeTextCopies();
}
}  // namespace korvanto::backend
