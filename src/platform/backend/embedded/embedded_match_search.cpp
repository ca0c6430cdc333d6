// The text search of a list read: each word and equality filter taken from its index as a
// set of documents, the sets intersected; also the filters' sets for reads without words.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/number_text.h"
#include "platform/backend/embedded/embedded_backend.h"
#include "platform/backend/embedded/embedded_internal.h"
#include "platform/backend/embedded/query_compiler.h"
#include "platform/backend/embedded/sqlite_db.h"

namespace korvanto::backend {

std::string seqList(const std::vector<long long>& seqs) {
  std::string out = "[";
  for (long long seq : seqs) {
    if (out.size() > 1) out += ',';
    out += std::to_string(seq);
  }
  return out + "]";
}

void sortUnique(std::vector<long long>& v) {
  if (!std::is_sorted(v.begin(), v.end())) std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

namespace {
std::vector<long long> intersection(const std::vector<long long>& a,
                                    const std::vector<long long>& b) {
  std::vector<long long> out;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

// The statements of one search read from one snapshot: outside a transaction each of them
// (a lookup per candidate) would take and give back the database's read lock on its own.
struct SearchSnapshot {
  sql::Connection& conn;
  bool began = false;
  explicit SearchSnapshot(sql::Connection& c) : conn(c) {
    if (sqlite3_get_autocommit(conn.handle()) == 0) return;  // within the caller's own
    conn.exec("BEGIN");
    began = true;
  }
  ~SearchSnapshot() {
    // only read: ending it keeps or undoes nothing
    if (began) sqlite3_exec(conn.handle(), "COMMIT", nullptr, nullptr, nullptr);
  }
  SearchSnapshot(const SearchSnapshot&) = delete;
  SearchSnapshot& operator=(const SearchSnapshot&) = delete;
};

// A read with text words: each word and each equality filter is taken from its index
// as a sorted set of documents and the sets are intersected, so only the documents
// that remain are read, and only when a filter needs their content. The page then
// comes from walking the order index while matches are dense, else from sorting them.
struct MatchSearch {
  EmbeddedCore& core;
  sql::Connection& conn;
  const Collection& c;
  const CompiledQuery& q;
  const std::string& rights;
  const std::vector<Value>& rightsArgs;
  // keyset paging: the condition of the rows beyond the cursor (" AND …")
  const std::string* cursorWhere = nullptr;
  const std::vector<Value>* cursorArgs = nullptr;
  // the search's snapshot is its own (no transaction of the caller's is open): its words
  // may be read on other connections
  bool ownSnapshot = false;

  // The rows of the collection's text index holding a word.
  std::string matchRows() const {
    const std::string table = EmbeddedCore::searchTable(c.ckey);
    return "SELECT rowid FROM " + table + " WHERE " + table + " MATCH ?";
  }

  std::vector<long long> words(const Conjunct& j) {
    std::vector<long long> out;
    if (j.textIds.empty()) return out;
    if (j.shortNeedle) {
      const auto& columns = core.loadTextColumns(c.ckey, j.textIds);
      std::string unkept;  // the attributes whose texts are too many to keep
      for (long long id : j.textIds)
        if (core.oversizedColumns.count(EmbeddedCore::columnKey(c.ckey, id)))
          unkept += (unkept.empty() ? "" : ", ") + std::to_string(id);
      if (!unkept.empty() && core.hasSearchTable(c.ckey)) {
        Statement st(conn.handle(), "SELECT id >> " + std::to_string(kTextShift) + " FROM " +
                                        EmbeddedCore::searchTable(c.ckey) +
                                        "_content WHERE (id & " +
                                        std::to_string((1 << kTextShift) - 1) + ") IN (" + unkept +
                                        ") AND instr(c0, ?) > 0");
        st.bind(1, j.needle);
        while (st.step()) out.push_back(st.integer(0));
      }
      for (long long id : j.textIds) {
        auto at = columns.find(EmbeddedCore::columnKey(c.ckey, id));
        if (at == columns.end()) continue;
        const auto& column = at->second;
        for (std::size_t i = 0; i < column.seqs.size(); ++i)
          if (column.text(i).find(j.needle) != std::string_view::npos)
            out.push_back(column.seqs[i]);
      }
      sortUnique(out);
      return out;
    }
    if (!core.hasSearchTable(c.ckey)) return out;
    Statement st(conn.handle(), matchRows());
    st.bind(1, matchPhrase(j.needle));
    const long long mask = (1LL << kTextShift) - 1;
    while (st.step()) {
      const long long row = st.integer(0);
      if (std::find(j.textIds.begin(), j.textIds.end(), row & mask) != j.textIds.end())
        out.push_back(row >> kTextShift);
    }
    sortUnique(out);
    return out;
  }

  // Of several words, the one with the fewest matches when one has few (its documents
  // in found): each word's rows are read from the index up to a few first; only when none
  // ends there are they read on to the end (into read, by word), each row once, unless
  // toTheEnd is false.
  static constexpr std::size_t kFewTextRows = 4'000;
  // index entries read in a range cost about this fraction of one looked up by value and
  // document
  static constexpr long long kProbesPerEntry = 10;
  // documents an equality filter finds at least to be kept between searches (tests lower
  // it with EmbeddedBackend::setWordReadersFrom)
  static constexpr long long kKeptSetFrom = 20'000;
  const Conjunct* rarestWord(std::vector<long long>& found,
                             std::map<const Conjunct*, std::vector<long long>>& read,
                             bool toTheEnd = true) {
    struct WordRows {
      const Conjunct* word;
      std::unique_ptr<Statement> st;
      std::vector<long long> seqs;
      std::size_t rows = 0;
      bool done = false;
    };
    std::vector<WordRows> words;
    for (const auto& j : q.conjuncts)
      if (j.kind == Conjunct::Kind::Text && !j.shortNeedle && !j.textIds.empty())
        words.push_back({&j, nullptr, {}, 0, false});
    int all = 0;
    for (const auto& j : q.conjuncts) all += j.kind == Conjunct::Kind::Text;
    if (all < 2 || words.empty()) return nullptr;
    const long long mask = (1LL << kTextShift) - 1;
    auto readOn = [&](WordRows& w, std::size_t upTo) {
      while (w.rows < upTo) {
        if (!w.st->step()) {
          w.done = true;
          return;
        }
        ++w.rows;
        const long long row = w.st->integer(0);
        if (std::find(w.word->textIds.begin(), w.word->textIds.end(), row & mask) !=
            w.word->textIds.end())
          w.seqs.push_back(row >> kTextShift);
      }
    };
    if (!core.hasSearchTable(c.ckey)) return nullptr;
    WordRows* best = nullptr;
    for (auto& w : words) {
      w.st = std::make_unique<Statement>(conn.handle(), matchRows());
      w.st->bind(1, matchPhrase(w.word->needle));
      readOn(w, kFewTextRows + 1);
      if (w.done && (!best || w.rows < best->rows)) best = &w;
    }
    if (best) {
      sortUnique(best->seqs);
      found = std::move(best->seqs);
      return best->word;
    }
    if (!toTheEnd) return nullptr;
    for (auto& w : words) {
      readOn(w, SIZE_MAX);
      sortUnique(w.seqs);
      read[w.word] = std::move(w.seqs);
    }
    return nullptr;
  }

  // The documents of an ascending list from `from` up to `to` (not included).
  static std::span<const long long> within(const std::vector<long long>& v, long long from,
                                           long long to) {
    const auto b = std::lower_bound(v.begin(), v.end(), from);
    return {b, std::lower_bound(b, v.end(), to)};
  }

  // The candidates whose texts of the word's attributes hold the word: the same test the
  // index makes (the texts are kept folded), on the candidates' own rows of the index.
  std::vector<long long> withWord(const std::vector<long long>& candidates, const Conjunct& j) {
    return withWord(std::span<const long long>(candidates), j, conn);
  }
  std::vector<long long> withWord(std::span<const long long> candidates, const Conjunct& j,
                                  sql::Connection& on) {
    std::vector<long long> out;
    Statement rows(on.handle(), "SELECT id, c0 FROM " + EmbeddedCore::searchTable(c.ckey) +
                                    "_content WHERE id >= ? AND id < ?");
    const long long mask = (1LL << kTextShift) - 1;
    for (long long seq : candidates) {
      rows.bindAll({seq << kTextShift, (seq + 1) << kTextShift});
      bool hit = false;
      while (!hit && rows.step())
        hit = std::find(j.textIds.begin(), j.textIds.end(), rows.integer(0) & mask) !=
                  j.textIds.end() &&
              rows.text(1).find(j.needle) != std::string::npos;
      rows.reset();
      if (hit) out.push_back(seq);
    }
    return out;
  }

  // The candidates holding a short word: their texts in the kept columns, found by walking
  // each column along the candidates (both ascending), not every text of the collection.
  std::vector<long long> shortWordAmong(const std::vector<long long>& candidates,
                                        const Conjunct& j) {
    const auto& columns = core.loadTextColumns(c.ckey, j.textIds);
    const bool allKept = std::all_of(j.textIds.begin(), j.textIds.end(), [&](long long id) {
      return columns.count(EmbeddedCore::columnKey(c.ckey, id)) > 0;
    });
    if (!allKept) {
      // texts not kept: the candidates' own rows of the index when they are few
      const long long all = std::max(core.documentsIn(c.ckey), 1LL);
      if (static_cast<long long>(candidates.size()) * kProbesPerEntry >= all)
        return intersection(candidates, words(j));
      if (ownSnapshot && all >= EmbeddedBackend::wordReadersFrom())
        if (auto found = core.seqsInParts(
                candidates.front(), candidates.back(),
                [&](sql::Connection& own, long long from, long long to) {
                  return withWord(within(candidates, from, to), j, own);
                }))
          return *found;
      return withWord(candidates, j);
    }
    std::vector<char> hit(candidates.size(), 0);
    for (long long id : j.textIds) {
      const auto& column = columns.at(EmbeddedCore::columnKey(c.ckey, id));
      auto at = column.seqs.begin();
      for (std::size_t k = 0; k < candidates.size() && at != column.seqs.end(); ++k) {
        if (hit[k]) continue;
        // galloping: the next candidate usually lies a few texts further on
        std::size_t step = 1;
        const auto end = column.seqs.end();
        while (step < static_cast<std::size_t>(end - at) && at[step] < candidates[k]) step *= 2;
        at = std::lower_bound(at + static_cast<std::ptrdiff_t>(step / 2),
                              at + static_cast<std::ptrdiff_t>(
                                       std::min(step + 1, static_cast<std::size_t>(end - at))),
                              candidates[k]);
        if (at != column.seqs.end() && *at == candidates[k] &&
            column.text(static_cast<std::size_t>(at - column.seqs.begin())).find(j.needle) !=
                std::string_view::npos)
          hit[k] = 1;
      }
    }
    std::vector<long long> out;
    for (std::size_t k = 0; k < candidates.size(); ++k)
      if (hit[k]) out.push_back(candidates[k]);
    return out;
  }

  // The documents meeting an equality filter, from its index; with a range, only those of
  // the documents from..to-1, on the connection given.
  std::vector<long long> equal(const Conjunct& j, sql::Connection& on,
                               std::optional<std::pair<long long, long long>> range = {}) {
    std::vector<long long> out;
    const std::string head =
        "SELECT d.seq FROM docs d INDEXED BY " + EmbeddedCore::indexName(c.ckey, j.attribute) +
        " WHERE d.ckey = " + std::to_string(c.ckey) + " AND " + attributeExpression(j.attribute);
    const std::string within = range ? " AND d.seq >= ? AND d.seq < ?" : "";
    for (const auto& v : j.values) {
      const bool missing = std::holds_alternative<std::nullptr_t>(v);
      Statement st(on.handle(), head + (missing ? " IS NULL" : " = ? COLLATE KVNOCASE") + within);
      std::vector<Value> args;
      if (!missing) args.push_back(v);
      if (range) {
        args.push_back(range->first);
        args.push_back(range->second);
      }
      st.bindAll(args);
      while (st.step()) out.push_back(st.integer(0));
    }
    sortUnique(out);
    return out;
  }
  std::vector<long long> equal(const Conjunct& j) { return equal(j, conn); }

  // The candidates that meet an equality filter, each looked up in the filter's index by
  // value and document: neither the documents nor the index range of a common value
  // (most jobs are not archived) are read.
  std::vector<long long> withValue(const std::vector<long long>& candidates, const Conjunct& j) {
    return withValue(std::span<const long long>(candidates), j, conn);
  }
  std::vector<long long> withValue(std::span<const long long> candidates, const Conjunct& j,
                                   sql::Connection& on) {
    std::vector<long long> out;
    const std::string head =
        "SELECT 1 FROM docs d INDEXED BY " + EmbeddedCore::indexName(c.ckey, j.attribute) +
        " WHERE d.ckey = " + std::to_string(c.ckey) + " AND " + attributeExpression(j.attribute);
    std::vector<std::pair<std::unique_ptr<Statement>, const Value*>> probes;  // null: missing
    for (const auto& v : j.values) {
      const bool missing = std::holds_alternative<std::nullptr_t>(v);
      probes.emplace_back(
          std::make_unique<Statement>(
              on.handle(),
              head + (missing ? " IS NULL" : " = ? COLLATE KVNOCASE") + " AND d.seq = ?"),
          missing ? nullptr : &v);
    }
    for (long long seq : candidates) {
      bool hit = false;
      for (auto& [st, value] : probes) {
        if (value) st->bind(1, *value);
        st->bind(value ? 2 : 1, seq);
        hit = st->step();
        st->reset();
        if (hit) break;
      }
      if (hit) out.push_back(seq);
    }
    return out;
  }

  // The documents meeting every filter when each is answered by its index.
  std::optional<std::vector<long long>> indexed() {
    if (!rights.empty() || q.conjuncts.empty() ||
        std::any_of(q.conjuncts.begin(), q.conjuncts.end(),
                    [](const auto& j) { return j.kind != Conjunct::Kind::Index; }))
      return std::nullopt;
    std::vector<long long> out = equal(q.conjuncts.front());
    for (size_t i = 1; i < q.conjuncts.size(); ++i) out = intersection(out, equal(q.conjuncts[i]));
    return out;
  }

  void run(DocumentList& out) {
    const long long all = std::max(core.documentsIn(c.ckey), 1LL);
    std::vector<long long> matches;
    // the text index is the collection's own: its matches are the collection's documents
    bool first = true;
    std::vector<const Conjunct*> rowFilters;
    std::map<const Conjunct*, std::vector<long long>> read;
    std::vector<EmbeddedCore::SearchWord> longWords;
    for (const auto& j : q.conjuncts)
      if (j.kind == Conjunct::Kind::Text && !j.shortNeedle && !j.textIds.empty())
        longWords.push_back({j.needle, j.textIds});
    const bool together = ownSnapshot && !longWords.empty() &&
                          core.documentsIn(c.ckey) >= EmbeddedBackend::wordReadersFrom();
    const Conjunct* rarest = rarestWord(matches, read, !together);
    bool longWordsMet = false;  // matches hold every word of three letters or more
    if (rarest) {
      // the other words are looked for in the few candidates' own texts
      first = false;
      for (const auto& j : q.conjuncts)
        if (j.kind == Conjunct::Kind::Text && &j != rarest && !matches.empty())
          matches = withWord(matches, j);
    } else if (together) {
      if (auto both = core.documentsWithWords(c.ckey, longWords)) {
        matches = std::move(*both);
        first = false;
        longWordsMet = true;
      }
    }
    // the longer words first: a short one is then looked for among their matches only
    for (const bool shortWords : {false, true})
      for (const auto& j : q.conjuncts) {
        if (rarest || j.kind != Conjunct::Kind::Text || j.shortNeedle != shortWords ||
            (!first && matches.empty()))
          continue;
        if (longWordsMet && !j.shortNeedle && !j.textIds.empty()) continue;
        if (!first && j.shortNeedle) {
          matches = shortWordAmong(matches, j);
          continue;
        }
        auto it = read.find(&j);
        auto found = it != read.end() ? std::move(it->second) : words(j);
        matches = first ? std::move(found) : intersection(matches, found);
        first = false;
      }
    for (const auto& j : q.conjuncts) {
      if (j.kind == Conjunct::Kind::Text) continue;
      if (j.kind == Conjunct::Kind::Other) {
        rowFilters.push_back(&j);
        continue;
      }
      if (matches.empty()) break;
      // The filter's own total (kept per value): one that holds for every document leaves
      // nothing out; a few candidates are looked up in its index one by one, cheaper than
      // reading the index range of a common value.
      CompiledQuery alone;
      alone.conjuncts.push_back(j);
      const auto counted = core.countedTotal(c.ckey, alone);
      if (counted && *counted == core.documentsIn(c.ckey)) continue;
      const bool inParts = ownSnapshot && all >= EmbeddedBackend::wordReadersFrom();
      // A common filter (the open jobs): its documents are kept until the next write, for
      // the next keystrokes filter their matches by the same set.
      if (ownSnapshot &&
          counted.value_or(all) >= std::min(kKeptSetFrom, EmbeddedBackend::wordReadersFrom())) {
        std::string key = std::to_string(c.ckey) + '\x1f' + j.attribute;
        for (const auto& v : j.values) {
          key += '\x1f' + std::to_string(v.index()) + ':';
          if (auto n = std::get_if<long long>(&v)) key += std::to_string(*n);
          if (auto d = std::get_if<double>(&v)) key += num::shortest(*d);
          if (auto t = std::get_if<std::string>(&v)) key += *t;
        }
        auto set = core.keptSeqSet(key);
        if (!set) {
          std::optional<std::vector<long long>> whole;
          if (!inParts)
            whole = equal(j);
          else if (auto bounds = core.textSeqBounds(c.ckey))  // where any match can lie
            whole = core.seqsInParts(bounds->first, bounds->second,
                                     [&](sql::Connection& own, long long from, long long to) {
                                       return equal(j, own, std::pair{from, to});
                                     });
          if (whole) set = core.keepSeqSet(key, *whole);
        }
        if (set) {
          std::vector<long long> kept;
          for (long long seq : matches)
            if (set->has(seq)) kept.push_back(seq);
          matches = std::move(kept);
          continue;
        }
      }
      // the candidates in parts at once, as the words were read
      const bool probe =
          static_cast<long long>(matches.size()) * kProbesPerEntry < counted.value_or(all);
      auto part = [&](sql::Connection& own, long long from, long long to) {
        if (!probe) return intersection(matches, equal(j, own, std::pair{from, to}));
        return withValue(within(matches, from, to), j, own);
      };
      std::optional<std::vector<long long>> kept;
      if (inParts) kept = core.seqsInParts(matches.front(), matches.back(), part);
      if (kept)
        matches = std::move(*kept);
      else if (probe)
        matches = withValue(matches, j);
      else
        matches = intersection(matches, equal(j));
    }
    if (!rowFilters.empty() || !rights.empty()) {
      std::string text =
          "SELECT d.seq FROM json_each(?) j CROSS JOIN docs d ON d.seq = j.value WHERE d.ckey = " +
          std::to_string(c.ckey);
      std::vector<Value> args{seqList(matches)};
      for (const auto* j : rowFilters) {
        text += " AND " + j->sql;
        args.insert(args.end(), j->args.begin(), j->args.end());
      }
      text += rights;
      args.insert(args.end(), rightsArgs.begin(), rightsArgs.end());
      Statement st(conn.handle(), text);
      st.bindAll(args);
      std::vector<long long> kept;
      while (st.step()) kept.push_back(st.integer(0));
      sortUnique(kept);
      matches = std::move(kept);
    }
    out.total = static_cast<long long>(matches.size());
    if (cursorWhere && !cursorWhere->empty()) {
      // the total counts every match; the page only those beyond the cursor
      Statement st(conn.handle(),
                   "SELECT d.seq FROM json_each(?) j CROSS JOIN docs d ON d.seq = j.value WHERE 1" +
                       *cursorWhere);
      std::vector<Value> args{seqList(matches)};
      args.insert(args.end(), cursorArgs->begin(), cursorArgs->end());
      st.bindAll(args);
      std::vector<long long> beyond;
      while (st.step()) beyond.push_back(st.integer(0));
      sortUnique(beyond);
      matches = std::move(beyond);
    }
    if (static_cast<long long>(matches.size()) <= q.offset || q.limit == 0) return;
    Statement one(conn.handle(),
                  "SELECT d.id, d.created, d.updated, d.perms, d.data FROM docs d WHERE d.seq = ?");
    for (long long seq : searchPage(conn, c, q, matches, all)) {
      one.bind(1, seq);
      if (one.step()) out.documents.push_back(core.documentJson(one, c, q.select));
      one.reset();
    }
  }
};
}  // namespace

void searchDocuments(EmbeddedCore& core, sql::Connection& conn, const Collection& c,
                     const CompiledQuery& q, const std::string& rights,
                     const std::vector<Value>& rightsArgs, const std::string& cursorWhere,
                     const std::vector<Value>& cursorArgs, DocumentList& out) {
  SearchSnapshot snapshot(conn);
  MatchSearch{core, conn, c, q, rights, rightsArgs, &cursorWhere, &cursorArgs, snapshot.began}
      .run(out);
}

std::optional<std::vector<long long>> indexedMatches(EmbeddedCore& core, sql::Connection& conn,
                                                     const Collection& c, const CompiledQuery& q,
                                                     const std::string& rights) {
  const std::vector<Value> noArgs;  // indexed() answers only reads without rights
  return MatchSearch{core, conn, c, q, rights, noArgs}.indexed();
}
}  // namespace korvanto::backend
