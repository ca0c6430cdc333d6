#include <algorithm>
#include <atomic>
#include <exception>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/embedded/embedded_internal.h"

// The words of a search read in parts of the text index at once. A common word ("müller",
// "samsung") is found in a tenth of a large shop's documents, and reading its list from the
// index is most of the search; each part of the rows is read and intersected on its own
// connection, so the search takes about one part's time.

namespace korvanto::backend {

namespace {

constexpr unsigned kMostWordReaders = 4;
std::atomic<long long> wordReadersFromDocuments{200'000};

// The parts of the rows to read at once: half the machine's cores, at least two, at most
// kMostWordReaders (the program's own thread and others' want some too).
unsigned wordReaderParts() {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return std::clamp(cores / 2, 2u, kMostWordReaders);
}

// The documents among rows [from, to) of the index holding every word, ascending.
std::vector<long long> wordsInRows(sql::Connection& conn, long long ckey,
                                   const std::vector<EmbeddedCore::SearchWord>& words,
                                   long long from, long long to) {
  const std::string table = EmbeddedCore::searchTable(ckey);
  Statement st(conn.handle(), "SELECT rowid FROM " + table + " WHERE " + table +
                                  " MATCH ? AND rowid >= ? AND rowid < ?");
  const long long mask = (1LL << kTextShift) - 1;
  std::vector<long long> out;
  bool first = true;
  for (const auto& w : words) {
    std::vector<long long> found;
    st.bindAll({matchPhrase(w.needle), from, to});
    while (st.step()) {
      const long long row = st.integer(0);
      // rows come in rowid order: a document's rows lie together, documents ascending
      if (std::find(w.textIds.begin(), w.textIds.end(), row & mask) != w.textIds.end() &&
          (found.empty() || found.back() != row >> kTextShift))
        found.push_back(row >> kTextShift);
    }
    st.reset();
    if (first) {
      out = std::move(found);
      first = false;
    } else {
      std::vector<long long> both;
      std::set_intersection(out.begin(), out.end(), found.begin(), found.end(),
                            std::back_inserter(both));
      out = std::move(both);
    }
    if (out.empty()) break;  // the other words cannot bring any back
  }
  return out;
}

}  // namespace

void EmbeddedBackend::setWordReadersFrom(long long documents) {
  wordReadersFromDocuments = documents;
}
long long EmbeddedBackend::wordReadersFrom() {
  return wordReadersFromDocuments;
}

std::optional<std::vector<long long>> EmbeddedCore::seqsInParts(long long firstSeq,
                                                                long long lastSeq,
                                                                const PartRead& read) {
  if (folder.empty() || lastSeq < firstSeq) return std::nullopt;
  const unsigned parts = wordReaderParts();
  try {
    while (wordReaders.size() + 1 < parts) {
      auto reader = std::make_unique<sql::Connection>(folder + "/backend.sqlite");
      // it reads an index once per search: the system's file cache serves it
      reader->exec("PRAGMA cache_size=-2048");
      wordReaders.push_back(std::move(reader));
    }
  } catch (const std::exception&) {
    return std::nullopt;  // no second connection: the search reads on its own one
  }
  const long long span = (lastSeq - firstSeq) / parts + 1;
  std::vector<std::vector<long long>> found(parts);
  std::vector<std::exception_ptr> failed(parts);
  auto readPart = [&](sql::Connection& own, unsigned part, bool snapshot) {
    try {
      const long long from = firstSeq + span * part, to = firstSeq + span * (part + 1);
      if (snapshot) own.exec("BEGIN");  // every statement of the part from one snapshot
      try {
        found[part] = read(own, from, to);
      } catch (...) {
        if (snapshot) sqlite3_exec(own.handle(), "COMMIT", nullptr, nullptr, nullptr);
        throw;
      }
      if (snapshot) sqlite3_exec(own.handle(), "COMMIT", nullptr, nullptr, nullptr);
    } catch (...) {
      failed[part] = std::current_exception();
    }
  };
  std::vector<std::thread> readers;
  for (unsigned part = 1; part < parts; ++part)
    readers.emplace_back(readPart, std::ref(*wordReaders[part - 1]), part, true);
  readPart(*conn, 0, false);  // this one within the search's own snapshot
  for (auto& t : readers) t.join();
  for (const auto& e : failed)
    if (e) std::rethrow_exception(e);
  std::vector<long long> out;
  std::size_t total = 0;
  for (const auto& f : found) total += f.size();
  out.reserve(total);
  for (const auto& f : found) out.insert(out.end(), f.begin(), f.end());
  return out;
}

std::optional<std::pair<long long, long long>> EmbeddedCore::textSeqBounds(long long ckey) {
  if (!hasSearchTable(ckey)) return std::nullopt;
  // one of each alone: SQLite then reads an end of the rowid order, not every row
  const std::string table = searchTable(ckey) + "_content";
  Statement bounds(conn->handle(), "SELECT (SELECT min(id) FROM " + table +
                                       "), (SELECT max(id) FROM " + table + ")");
  if (!bounds.step() || bounds.isNull(0)) return std::nullopt;
  return std::pair{bounds.integer(0) >> kTextShift, bounds.integer(1) >> kTextShift};
}

std::optional<std::vector<long long>> EmbeddedCore::documentsWithWords(
    long long ckey, const std::vector<SearchWord>& words) {
  if (words.empty() || documentsIn(ckey) < EmbeddedBackend::wordReadersFrom() ||
      !hasSearchTable(ckey))
    return std::nullopt;
  const auto bounds = textSeqBounds(ckey);
  if (!bounds) return std::vector<long long>{};
  // parts cut at document boundaries, so that each document is read in one part
  return seqsInParts(bounds->first, bounds->second,
                     [&](sql::Connection& own, long long from, long long to) {
                       return wordsInRows(own, ckey, words, from << kTextShift, to << kTextShift);
                     });
}

std::shared_ptr<const EmbeddedCore::SeqSet> EmbeddedCore::keptSeqSet(const std::string& key) {
  dropStaleReads();
  auto it = seqSets.find(key);
  return it == seqSets.end() ? nullptr : it->second;
}

std::shared_ptr<const EmbeddedCore::SeqSet> EmbeddedCore::keepSeqSet(
    const std::string& key, const std::vector<long long>& ascending) {
  constexpr std::size_t kKeptSeqSets = 8;  // a bit per document: 125 KB per million
  if (seqSets.size() >= kKeptSeqSets) seqSets.clear();
  auto set = std::make_shared<SeqSet>();
  if (!ascending.empty()) {
    set->first = ascending.front();
    set->bits.assign(static_cast<std::size_t>((ascending.back() - set->first) / 64 + 1), 0);
    for (long long seq : ascending) {
      const long long k = seq - set->first;
      set->bits[static_cast<std::size_t>(k >> 6)] |= std::uint64_t{1} << (k & 63);
    }
  }
  seqSets[key] = set;
  return set;
}

}  // namespace korvanto::backend
