// Writes of the collections' text indexes, the change log other connections read them
// back from, and the kept short-word texts moved along with both.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend/embedded/embedded_internal.h"
#include "platform/backend/embedded/sqlite_db.h"

namespace korvanto::backend {

namespace {
// Sets the document's text in a kept column; a gone text stays as "", which no word
// matches, so that no write has to move the column.
void textColumnPut(EmbeddedCore::TextColumn& column, long long seq, const std::string& text) {
  auto at = std::lower_bound(column.seqs.begin(), column.seqs.end(), seq);
  const auto i = static_cast<std::size_t>(at - column.seqs.begin());
  if (at != column.seqs.end() && *at == seq) {
    if (column.text(i) == text) return;
    column.unused += column.sizes[i];
    column.starts[i] = static_cast<std::uint32_t>(column.chars.size());
    column.sizes[i] = static_cast<std::uint32_t>(text.size());
    column.chars += text;
  } else if (!text.empty()) {
    column.seqs.insert(at, seq);
    column.starts.insert(column.starts.begin() + static_cast<std::ptrdiff_t>(i),
                         static_cast<std::uint32_t>(column.chars.size()));
    column.sizes.insert(column.sizes.begin() + static_cast<std::ptrdiff_t>(i),
                        static_cast<std::uint32_t>(text.size()));
    column.chars += text;
  }
  if (column.unused > column.chars.size() / 2 + 4096) {
    EmbeddedCore::TextColumn::Chars kept;
    kept.reserve(column.chars.size() - column.unused);
    for (std::size_t k = 0; k < column.seqs.size(); ++k) {
      const auto t = column.text(k);
      column.starts[k] = static_cast<std::uint32_t>(kept.size());
      kept.append(t.data(), t.size());
    }
    column.chars = std::move(kept);
    column.unused = 0;
  }
}
}  // namespace

bool EmbeddedCore::catchUpTextColumns(long long generation) {
  if (textColumns.empty()) return true;
  writeQueuedTexts();
  return catchUpTextColumnsOn(*conn, textColumns, textColumnsGeneration, generation);
}

bool catchUpTextColumnsOn(sql::Connection& conn,
                          std::map<long long, EmbeddedCore::TextColumn>& columns, long long from,
                          long long to) {
  // beyond this many changes reading all texts again is the cheaper way
  if (to - from > EmbeddedCore::kTextColumnCatchUp) return false;
  Statement log(conn.handle(),
                "SELECT gen, seq FROM search_changes WHERE gen > ? AND gen <= ? ORDER BY gen");
  log.bindAll({from, to});
  std::vector<long long> changed;
  long long next = from + 1;
  while (log.step()) {
    if (log.integer(0) != next++) return false;
    changed.push_back(log.integer(1));
  }
  if (next != to + 1) return false;
  std::sort(changed.begin(), changed.end());
  changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  Statement owner(conn.handle(), "SELECT ckey FROM docs WHERE seq = ?");
  Statement table(conn.handle(), "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
  std::map<long long, bool> indexed;  // by collection
  const long long mask = (1LL << kTextShift) - 1;
  for (long long seq : changed) {
    // a document gone has no texts left; one still there has them in its collection's index
    std::map<long long, std::string> now;
    owner.bind(1, seq);
    const long long ckey = owner.step() ? owner.integer(0) : -1;
    owner.reset();
    if (ckey >= 0 && !indexed.count(ckey)) {
      table.bind(1, EmbeddedCore::searchTable(ckey));
      indexed[ckey] = table.step();
      table.reset();
    }
    if (ckey >= 0 && indexed[ckey]) {
      Statement rows(conn.handle(), "SELECT rowid, value FROM " + EmbeddedCore::searchTable(ckey) +
                                        " WHERE rowid >= ? AND rowid < ?");
      rows.bindAll({seq << kTextShift, (seq + 1) << kTextShift});
      while (rows.step()) now[EmbeddedCore::columnKey(ckey, rows.integer(0) & mask)] = rows.text(1);
    }
    for (auto& [key, column] : columns) {
      auto it = now.find(key);
      textColumnPut(column, seq, it == now.end() ? std::string() : it->second);
    }
  }
  return true;
}

void EmbeddedCore::nextSearchGeneration(long long seq) {
  // within the write transaction: no other connection can change the index meanwhile
  Statement st(conn->handle(), "UPDATE search_generation SET n = n + 1 RETURNING n");
  const long long generation = st.step() ? st.integer(0) : -1;
  st.reset();
  Statement logged(conn->handle(), "INSERT INTO search_changes(gen, seq) VALUES (?, ?)");
  logged.bindAll({generation, seq}).run();
  if (generation % 1024 == 0) {
    Statement old(conn->handle(), "DELETE FROM search_changes WHERE gen <= ?");
    old.bind(1, generation - kTextColumnCatchUp).run();
  }
  // other connections' changes since the columns' generation are read first
  if (conn->rollbacks() != textColumnsRollbacks || generation <= textColumnsGeneration ||
      (generation > textColumnsGeneration + 1 && !catchUpTextColumns(generation - 1)))
    textColumns.clear();
  textColumnsGeneration = generation;
  textColumnsRollbacks = conn->rollbacks();
}

void EmbeddedCore::writeQueuedTexts() {
  if (queuedTexts.empty()) return;
  auto queued = std::move(queuedTexts);
  queuedTexts.clear();
  // A step undone since the first text was queued took its documents and their numbers
  // with it, and a later document may have one of those numbers again: the texts of the
  // documents there are are then taken from the documents themselves.
  const bool undone = conn->rollbacks() != queuedRollbacks;
  Statement doc(conn->handle(), "SELECT data FROM docs WHERE seq = ? AND ckey = ?");
  for (auto& [ckey, rows] : queued) {
    ensureSearchTable(ckey);
    Statement ins(conn->handle(),
                  "INSERT INTO " + searchTable(ckey) + "(rowid, value) VALUES (?, ?)");
    if (undone) {
      std::set<long long> seqs;
      for (const auto& row : rows) seqs.insert(row.first >> kTextShift);
      rows.clear();
      for (long long seq : seqs) {
        doc.bindAll({seq, ckey});
        if (doc.step())
          for (auto& text : searchTexts(seq, parseOr(doc.text(0), Json::object()), ckey))
            rows.emplace_back(text.first, std::move(text.second));
        doc.reset();
      }
    }
    for (auto& [row, value] : rows) {
      ins.bindAll({row, std::move(value)}).run();
      ins.reset();
    }
  }
}

void EmbeddedCore::removeSearch(long long seq, long long ckey) {
  writeQueuedTexts();
  if (hasSearchTable(ckey)) {
    Statement del(conn->handle(),
                  "DELETE FROM " + searchTable(ckey) + " WHERE rowid >= ? AND rowid < ?");
    del.bindAll({seq << kTextShift, (seq + 1) << kTextShift}).run();
  }
  nextSearchGeneration(seq);
  for (auto& [id, column] : textColumns) textColumnPut(column, seq, "");
}

std::map<long long, std::string> EmbeddedCore::searchTexts(long long seq, const Json& data,
                                                           long long ckey) {
  std::map<long long, std::string> texts;
  for (auto it = data.begin(); it != data.end(); ++it) {
    if (isSecretAttribute(it.key())) continue;  // an index row left from before goes as stale
    if (it.value().is_string()) {
      if (auto id = textAttrId(it.key(), true))
        texts[(seq << kTextShift) | *id] = sql::fold(it.value().get<std::string>());
    } else if (it.value().is_array()) {
      Statement a(conn->handle(), "INSERT OR IGNORE INTO coll_arrays(ckey, attr) VALUES (?, ?)");
      a.bindAll({ckey, it.key()}).run();
    }
  }
  return texts;
}

// Only the texts that changed are rewritten: most writes (counters, stock, status) touch
// one text or none, and every index row costs a write of its own.
void EmbeddedCore::writeSearch(long long seq, const Json& data, long long ckey, bool fresh) {
  noteSecrets(seq, data);
  std::map<long long, std::string> wanted = searchTexts(seq, data, ckey);
  if (wanted.empty() && !hasSearchTable(ckey)) return;  // no text, now or before
  ensureSearchTable(ckey);
  const std::string table = searchTable(ckey);
  std::map<long long, std::string> texts;  // all of them, for the kept columns
  if (!textColumns.empty()) texts = wanted;
  std::vector<long long> stale;
  const bool queued = fresh && queueTexts && !wanted.empty();
  if (queued) {
    if (queuedTexts.empty()) queuedRollbacks = conn->rollbacks();
    auto& rows = queuedTexts[ckey];
    for (auto& [row, value] : wanted) rows.emplace_back(row, std::move(value));
    wanted.clear();
  }
  // a query of the text index per new document was a quarter of a bulk load's time
  if (!fresh) {
    writeQueuedTexts();
    Statement cur(conn->handle(),
                  "SELECT rowid, value FROM " + table + " WHERE rowid >= ? AND rowid < ?");
    cur.bindAll({seq << kTextShift, (seq + 1) << kTextShift});
    while (cur.step()) {
      auto it = wanted.find(cur.integer(0));
      if (it != wanted.end() && it->second == cur.text(1))
        wanted.erase(it);  // unchanged
      else
        stale.push_back(cur.integer(0));
    }
  }
  Statement del(conn->handle(), "DELETE FROM " + table + " WHERE rowid = ?");
  for (long long row : stale) {
    del.bind(1, row).run();
    del.reset();
  }
  Statement ins(conn->handle(), "INSERT INTO " + table + "(rowid, value) VALUES (?, ?)");
  for (const auto& [row, value] : wanted) {
    ins.bindAll({row, value}).run();
    ins.reset();
  }
  if (stale.empty() && wanted.empty() && !queued) return;  // no text changed
  nextSearchGeneration(seq);
  const long long mask = (1LL << kTextShift) - 1;
  for (auto& [key, column] : textColumns) {
    if (key >> kTextShift != ckey) continue;  // a document has texts in its collection only
    auto it = texts.find((seq << kTextShift) | (key & mask));
    textColumnPut(column, seq, it == texts.end() ? std::string() : it->second);
  }
}
}  // namespace korvanto::backend
