#include <sqlite3.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/embedded/embedded_internal.h"

// Stored copies of the short-word columns: at a million documents reading the texts from
// the text index takes seconds (it holds every attribute's texts), a copy of the columns
// a fraction of that. A copy holds the generation of the texts it was made from and is
// used only where the change log brings it up to that of the snapshot it is read in, so it
// is exact whatever other programs wrote or undid meanwhile.

namespace korvanto::backend {

namespace {
constexpr std::size_t kTextColumnMapped = 1u << 20;  // blocks of this size and more
}  // namespace

void* textColumnAllocate(std::size_t bytes) {
  if (bytes < kTextColumnMapped) {
    void* block = std::malloc(bytes);
    if (!block) throw std::bad_alloc();
    return block;
  }
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  return block;
}

void textColumnFree(void* block, std::size_t bytes) {
  if (bytes < kTextColumnMapped)
    std::free(block);
  else
    munmap(block, bytes);
}

namespace {
// Laid out in parts of about kTextCopyPart bytes, each a format byte and then per text:
// the document's number less the one before (varint), the text's size (varint), the text.
constexpr unsigned char kTextCopyFormat = 1;
// A stored copy more changes behind than this is stored anew when the folder is closed.
constexpr long long kTextCopyBehind = 500;
constexpr std::size_t kTextCopyPart = 1u << 20;
// Copies read at once, each on a connection of its own: more made the peak of memory grow
// more than the time shrank.
constexpr std::size_t kTextCopyReaders = 2;

constexpr const char* kTextCopiesSchema =
    "CREATE TABLE IF NOT EXISTS search_short_copies(ckey INTEGER NOT NULL, attr INTEGER NOT NULL, "
    "part INTEGER NOT NULL, parts INTEGER NOT NULL, gen INTEGER NOT NULL, texts INTEGER NOT NULL, "
    "chars INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(ckey, attr, part))";

void textCopyVarint(std::string& out, unsigned long long v) {
  while (v >= 0x80) {
    out += static_cast<char>((v & 0x7f) | 0x80);
    v >>= 7;
  }
  out += static_cast<char>(v);
}

bool textCopyReadVarint(const unsigned char*& p, const unsigned char* end, unsigned long long& v) {
  v = 0;
  for (int shift = 0; p < end && shift < 64; shift += 7) {
    const unsigned char b = *p++;
    v |= static_cast<unsigned long long>(b & 0x7f) << shift;
    if (!(b & 0x80)) return true;
  }
  return false;
}

// A prepared statement of the raw API: blobs go in and out without a copy into a string.
struct TextCopyStatement {
  sqlite3_stmt* st = nullptr;
  TextCopyStatement(sqlite3* db, const char* text) {
    if (sqlite3_prepare_v2(db, text, -1, &st, nullptr) != SQLITE_OK) {
      sqlite3_finalize(st);
      throw BackendException(500, "general_unknown", sqlite3_errmsg(db));
    }
  }
  ~TextCopyStatement() { sqlite3_finalize(st); }
  TextCopyStatement(const TextCopyStatement&) = delete;
  TextCopyStatement& operator=(const TextCopyStatement&) = delete;
};

bool textCopiesThere(sql::Connection& conn) {
  Statement st(conn.handle(),
               "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'search_short_copies'");
  return st.step();
}

// The stored copy of one column, when it is whole, of this format, not newer than
// generation and within the change log's reach of it; its generation in copyGeneration.
// The column's memory counts against budget (tooBig when beyond it); none once stop is set.
std::optional<EmbeddedCore::TextColumn> storedTextCopy(sql::Connection& conn, long long ckey,
                                                       long long attrId, long long generation,
                                                       std::size_t budget, bool& tooBig,
                                                       long long& copyGeneration,
                                                       const std::atomic<bool>* stop) {
  TextCopyStatement st(conn.handle(),
                       "SELECT part, parts, gen, texts, chars, data FROM search_short_copies "
                       "WHERE ckey = ? AND attr = ? ORDER BY part");
  sqlite3_bind_int64(st.st, 1, ckey);
  sqlite3_bind_int64(st.st, 2, attrId);
  EmbeddedCore::TextColumn column;
  long long parts = -1, texts = 0, chars = 0, seq = 0;
  for (long long part = 0;; ++part) {
    const int rc = sqlite3_step(st.st);
    if (rc == SQLITE_DONE) {
      if (part == 0 || part != parts) return std::nullopt;
      break;
    }
    if (rc != SQLITE_ROW || (stop && *stop)) return std::nullopt;
    if (part == 0) {
      parts = sqlite3_column_int64(st.st, 1);
      copyGeneration = sqlite3_column_int64(st.st, 2);
      texts = sqlite3_column_int64(st.st, 3);
      chars = sqlite3_column_int64(st.st, 4);
      if (copyGeneration > generation ||
          generation - copyGeneration > EmbeddedCore::kTextColumnCatchUp || texts < 0 ||
          chars < 0 || chars > static_cast<long long>(UINT32_MAX))
        return std::nullopt;
      const auto bytes = static_cast<std::size_t>(texts) * EmbeddedCore::TextColumn::kBytesPerText +
                         static_cast<std::size_t>(chars);
      if (bytes > budget) {
        tooBig = true;
        return std::nullopt;
      }
      column.bytes = bytes;
      column.seqs.reserve(static_cast<std::size_t>(texts));
      column.starts.reserve(static_cast<std::size_t>(texts));
      column.sizes.reserve(static_cast<std::size_t>(texts));
      column.chars.reserve(static_cast<std::size_t>(chars));
    }
    if (sqlite3_column_int64(st.st, 0) != part || sqlite3_column_int64(st.st, 1) != parts ||
        sqlite3_column_int64(st.st, 2) != copyGeneration)
      return std::nullopt;  // parts of two copies: none is whole
    const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(st.st, 5));
    const auto* end = p + sqlite3_column_bytes(st.st, 5);
    if (p == end || *p++ != kTextCopyFormat) return std::nullopt;
    while (p < end) {
      unsigned long long step = 0, size = 0;
      if (!textCopyReadVarint(p, end, step) || !textCopyReadVarint(p, end, size) || step == 0 ||
          size == 0 || size > static_cast<unsigned long long>(end - p) ||
          column.seqs.size() >= static_cast<std::size_t>(texts) ||
          column.chars.size() + size > static_cast<std::size_t>(chars))
        return std::nullopt;
      seq += static_cast<long long>(step);
      column.seqs.push_back(seq);
      column.starts.push_back(static_cast<std::uint32_t>(column.chars.size()));
      column.sizes.push_back(static_cast<std::uint32_t>(size));
      column.chars.append(reinterpret_cast<const char*>(p), size);
      p += size;
    }
  }
  if (column.seqs.size() != static_cast<std::size_t>(texts) ||
      column.chars.size() != static_cast<std::size_t>(chars))
    return std::nullopt;
  return column;
}

// Replaces the stored copy of one column by the column as of generation.
void storeTextCopy(sql::Connection& conn, long long ckey, long long attrId, long long generation,
                   const EmbeddedCore::TextColumn& column) {
  std::vector<std::string> parts(1, std::string(1, static_cast<char>(kTextCopyFormat)));
  long long texts = 0, chars = 0, seq = 0;
  for (std::size_t i = 0; i < column.seqs.size(); ++i) {
    const std::string_view text = column.text(i);
    if (text.empty()) continue;  // gone
    if (parts.back().size() > kTextCopyPart)
      parts.emplace_back(1, static_cast<char>(kTextCopyFormat));
    textCopyVarint(parts.back(), static_cast<unsigned long long>(column.seqs[i] - seq));
    textCopyVarint(parts.back(), text.size());
    parts.back().append(text);
    seq = column.seqs[i];
    ++texts;
    chars += static_cast<long long>(text.size());
  }
  Statement old(conn.handle(), "DELETE FROM search_short_copies WHERE ckey = ? AND attr = ?");
  old.bindAll({ckey, attrId}).run();
  TextCopyStatement ins(conn.handle(),
                        "INSERT INTO search_short_copies(ckey, attr, part, parts, gen, texts, "
                        "chars, data) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  for (std::size_t part = 0; part < parts.size(); ++part) {
    const long long values[] = {ckey,
                                attrId,
                                static_cast<long long>(part),
                                static_cast<long long>(parts.size()),
                                generation,
                                texts,
                                chars};
    for (int k = 0; k < 7; ++k) sqlite3_bind_int64(ins.st, k + 1, values[k]);
    sqlite3_bind_blob64(ins.st, 8, parts[part].data(), parts[part].size(), SQLITE_STATIC);
    if (sqlite3_step(ins.st) != SQLITE_DONE)
      throw BackendException(500, "general_unknown", sqlite3_errmsg(conn.handle()));
    sqlite3_reset(ins.st);
  }
}

// The columns of the attributes read from the collection's text index: empty when stopped or
// when they would take more than budget bytes. From the index's own content table in rowid
// order, so that each column comes out sorted.
std::map<long long, EmbeddedCore::TextColumn> textColumnsOf(sql::Connection& conn, long long ckey,
                                                            const std::vector<long long>& attrIds,
                                                            const std::atomic<bool>* stop,
                                                            std::size_t budget,
                                                            bool* tooBig = nullptr) {
  std::map<long long, EmbeddedCore::TextColumn> read;
  std::string list;
  for (long long id : attrIds) {
    list += (list.empty() ? "" : ", ") + std::to_string(id);
    read[EmbeddedCore::columnKey(ckey, id)];  // also an attribute without texts is read once
  }
  {
    Statement have(conn.handle(), "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    have.bind(1, EmbeddedCore::searchTable(ckey));
    if (!have.step()) return read;  // no text in the collection yet
  }
  Statement st(conn.handle(), "SELECT id, c0 FROM " + EmbeddedCore::searchTable(ckey) +
                                  "_content WHERE (id & " + std::to_string((1 << kTextShift) - 1) +
                                  ") IN (" + list + ")");
  const long long mask = (1LL << kTextShift) - 1;
  std::size_t rows = 0, bytes = 0;
  while (st.step()) {
    if (stop && ++rows % 65536 == 0 && *stop) return {};
    const long long row = st.integer(0);
    EmbeddedCore::TextColumn& column = read[EmbeddedCore::columnKey(ckey, row & mask)];
    const std::string text = st.text(1);
    if (text.empty()) continue;  // no word is found in it
    const std::size_t size = EmbeddedCore::TextColumn::kBytesPerText + text.size();
    column.bytes += size;
    bytes += size;
    if (bytes > budget || column.chars.size() + text.size() > UINT32_MAX) {
      if (tooBig) *tooBig = true;
      return {};
    }
    column.seqs.push_back(row >> kTextShift);
    column.starts.push_back(static_cast<std::uint32_t>(column.chars.size()));
    column.sizes.push_back(static_cast<std::uint32_t>(text.size()));
    column.chars += text;
  }
  for (auto& [key, column] : read) {  // the room left by growing is given back
    column.seqs.shrink_to_fit();
    column.starts.shrink_to_fit();
    column.sizes.shrink_to_fit();
    column.chars.shrink_to_fit();
  }
  return read;
}
}  // namespace

EmbeddedCore::TextColumnsRead readTextColumns(sql::Connection& conn, long long ckey,
                                              const std::vector<long long>& attrIds,
                                              long long generation, const std::atomic<bool>* stop,
                                              std::size_t budget) {
  EmbeddedCore::TextColumnsRead read;
  read.generation = generation;
  std::vector<long long> rest;
  std::size_t bytes = 0;
  // The copies are read on kTextCopyReaders connections at once. A copy read in a later
  // snapshot than conn's is of this generation or newer (then not taken).
  struct Found {
    std::optional<EmbeddedCore::TextColumn> column;
    long long generation = -1;
    bool tooBig = false;
  };
  std::vector<Found> found(attrIds.size());
  if (textCopiesThere(conn) && !(stop && *stop)) {
    const std::string file = sqlite3_db_filename(conn.handle(), "main");
    auto readCopy = [&](std::size_t k, sql::Connection& on) {
      try {
        found[k].column = storedTextCopy(on, ckey, attrIds[k], generation, budget, found[k].tooBig,
                                         found[k].generation, stop);
      } catch (const std::exception&) {
        found[k].column.reset();  // read from the index instead
      }
    };
    std::vector<std::thread> readers;
    const std::size_t threads = std::min<std::size_t>(kTextCopyReaders, attrIds.size());
    for (std::size_t t = 1; t < threads; ++t)
      readers.emplace_back([&, t] {
        try {
          sql::Connection own(file);
          own.exec("PRAGMA cache_size=-1024");  // each page is read once
          own.exec("BEGIN");
          for (std::size_t k = t; k < attrIds.size(); k += threads) readCopy(k, own);
          own.exec("COMMIT");
        } catch (const std::exception&) {
          for (std::size_t k = t; k < attrIds.size(); k += threads) found[k].column.reset();
        }
      });
    for (std::size_t k = 0; k < attrIds.size(); k += std::max<std::size_t>(threads, 1))
      readCopy(k, conn);
    for (auto& reader : readers) reader.join();
  }
  // by the generation of their copies: brought up to date together
  std::map<long long, std::map<long long, EmbeddedCore::TextColumn>> copied;
  for (std::size_t k = 0; k < attrIds.size(); ++k) {
    if (found[k].tooBig) return {generation, {}, true};
    if (!found[k].column) {
      rest.push_back(attrIds[k]);
      continue;
    }
    bytes += found[k].column->bytes;
    copied[found[k].generation][EmbeddedCore::columnKey(ckey, attrIds[k])] =
        std::move(*found[k].column);
  }
  if (bytes > budget) return {generation, {}, true};
  for (auto& [copyGeneration, columns] : copied) {
    if (copyGeneration == generation ||
        catchUpTextColumnsOn(conn, columns, copyGeneration, generation)) {
      for (const auto& [key, column] : columns) read.copyGenerations[key] = copyGeneration;
      read.columns.merge(columns);
      continue;
    }
    for (const auto& [key, column] : columns) {
      bytes -= column.bytes;
      rest.push_back(key & ((1LL << kTextShift) - 1));
    }
  }
  if (rest.empty()) return read;
  auto fromIndex = textColumnsOf(conn, ckey, rest, stop, budget - bytes, &read.tooBig);
  if (read.tooBig) return {generation, {}, true};
  read.columns.merge(fromIndex);
  return read;
}

void EmbeddedCore::noteTextCopies(const TextColumnsRead& read) {
  for (const auto& [key, column] : read.columns) {
    auto copy = read.copyGenerations.find(key);
    if (copy == read.copyGenerations.end())
      textCopyGenerations.erase(key);  // none, or one that could not be used: written anew
    else
      textCopyGenerations[key] = copy->second;
  }
}

void EmbeddedCore::readNotedTextColumnsAhead() {
  std::lock_guard lock(mutex);
  try {
    long long ckey = -1;
    {
      Statement st(conn->handle(),
                   "SELECT s.ckey FROM search_short_attrs s JOIN collections c ON c.ckey = s.ckey "
                   "ORDER BY c.documents DESC LIMIT 1");
      if (st.step()) ckey = st.integer(0);
    }
    if (ckey >= 0) readTextColumnsAhead(ckey);
  } catch (const std::exception&) {
    // only a quicker first search is lost: the opening goes on
  }
}

void EmbeddedCore::storeTextCopies() {
  if (textColumns.empty()) return;
  // at the close: better no copy than a close that waits long for another program's write
  sqlite3_busy_timeout(conn->handle(), 500);
  try {
    sql::Transaction tx(*conn);
    Statement g(conn->handle(), "SELECT n FROM search_generation");
    const long long generation = g.step() ? g.integer(0) : -1;
    g.reset();
    if (conn->rollbacks() != textColumnsRollbacks || generation < textColumnsGeneration ||
        !catchUpTextColumns(generation))
      return;
    textColumnsGeneration = generation;
    conn->exec(kTextCopiesSchema);
    for (const auto& [key, column] : textColumns) {
      const long long ckey = key >> kTextShift, attrId = key & ((1LL << kTextShift) - 1);
      if (documentsIn(ckey) < kReadAheadFrom) continue;  // read from the index in no time
      auto copy = textCopyGenerations.find(key);
      if (copy != textCopyGenerations.end() && generation - copy->second <= kTextCopyBehind)
        continue;
      storeTextCopy(*conn, ckey, attrId, generation, column);
      textCopyGenerations[key] = generation;
    }
    tx.commit();
  } catch (const std::exception&) {
    // only a quicker start is lost: the next one reads the index
  }
  sqlite3_busy_timeout(conn->handle(), 10000);
}

}  // namespace korvanto::backend
