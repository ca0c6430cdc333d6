// The attributes' indexes and the totals kept per value beside them (counted_attrs,
// value_counts), the totals kept between reads, and the count of a read from those totals.
#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "core/number_text.h"
#include "platform/backend/embedded/embedded_internal.h"
#include "platform/backend/embedded/query_compiler.h"
#include "platform/backend/embedded/sqlite_db.h"

namespace korvanto::backend {

// ---- the core's document helpers ----

// An index per collection and attribute that is ordered or compared, made on first use.
// Names and the collection number come from checked names and our own table, never
// from a value.
std::string EmbeddedCore::indexName(long long ckey, const std::string& attr) {
  return "\"ix_" + std::to_string(ckey) + "_" + attr + "\"";
}

void EmbeddedCore::dropStaleReads() {
  // data_version moves with other connections' commits, total_changes with our own
  // writes, the rollbacks with our own undone ones
  Statement v(conn->handle(), "PRAGMA data_version");
  v.step();
  std::tuple<long long, long long, std::uint64_t> now{
      v.integer(0), static_cast<long long>(sqlite3_total_changes64(conn->handle())),
      conn->rollbacks()};
  if (now != countsVersion) {
    counts.clear();
    seqSets.clear();
    countsVersion = now;
  }
}

std::optional<long long> EmbeddedCore::cachedCount(const std::string& key) {
  dropStaleReads();
  auto it = counts.find(key);
  if (it == counts.end()) return std::nullopt;
  return it->second;
}

void EmbeddedCore::keepCount(const std::string& key, long long count) {
  if (counts.size() >= 256) counts.clear();
  counts[key] = count;
}

bool EmbeddedCore::ensureIndex(long long ckey, const std::string& attr, bool mayCreate) {
  if (knownIndexes.count({ckey, attr})) return true;
  checkAttributeName(attr);
  const std::string key = std::to_string(ckey);
  const std::string prefix = "ix_" + key + "_";
  // another process may have made it
  Statement have(conn->handle(), "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?");
  have.bind(1, prefix + attr);
  if (have.step()) {
    have.reset();
    // an index made before the totals were kept gets them once
    Statement counted(conn->handle(), "SELECT 1 FROM counted_attrs WHERE ckey = ? AND attr = ?");
    counted.bindAll({ckey, attr});
    const bool isCounted = counted.step();
    counted.reset();
    if (!isCounted && mayCreate) {
      sql::Transaction tx(*conn);
      startValueCounts(ckey, attr);
      tx.commit();
    }
  } else {
    if (!mayCreate) return false;
    // every index slows each write of the collection for good: a bounded number of them
    const long long indexes = indexesOf(ckey);
    // Done reading before writing: a read left open would have to become the write, which
    // fails at once (no waiting) when another process wrote meanwhile.
    have.reset();
    if (indexes >= kIndexesPerCollection) return false;
    // ckey leads so that the collection test is read from the index while paging
    sql::Transaction tx(*conn);
    conn->exec("CREATE INDEX IF NOT EXISTS " + indexName(ckey, attr) +
               " ON docs(ckey, json_extract(data, '$.\"" + attr +
               "\"') COLLATE KVNOCASE, seq) WHERE ckey = " + key);
    startValueCounts(ckey, attr);
    tx.commit();
  }
  knownIndexes.insert({ckey, attr});
  return true;
}

void EmbeddedCore::countDocuments(long long ckey, int delta) {
  Statement st(conn->handle(), "UPDATE collections SET documents = documents + ? WHERE ckey = ?");
  st.bindAll({static_cast<long long>(delta), ckey}).run();
}

namespace {
// The key under which a stored value is counted, so that two values have the same key
// exactly when an equality filter finds the one with the other: numbers by value (1 and
// 1.0 alike), texts folded, a missing value as null. "x" for what no key stands for
// exactly (lists, maps, numbers beyond 2^53): a read over such an attribute counts anew.
constexpr double kExactDoubles = 9007199254740992.0;  // 2^53
std::string numberCountKey(double v) {
  if (!std::isfinite(v) || std::fabs(v) >= kExactDoubles) return "x";
  if (std::trunc(v) == v) return "i:" + std::to_string(static_cast<long long>(v));
  return "r:" + num::shortest(v);
}
// The key of a value a filter compares with; none for one that no key stands for exactly.
std::optional<std::string> queryCountKey(const Value& v) {
  if (std::holds_alternative<std::nullptr_t>(v)) return "n";
  if (auto n = std::get_if<long long>(&v)) return "i:" + std::to_string(*n);
  if (auto d = std::get_if<double>(&v)) {
    std::string key = numberCountKey(*d);
    if (key == "x") return std::nullopt;
    return key;
  }
  return "t:" + sql::fold(std::get<std::string>(v));
}
}  // namespace

std::string storedCountKey(const Json* data, const std::string& attr) {
  if (!data) return {};
  auto it = data->find(attr);
  if (it == data->end() || it->is_null()) return "n";
  if (it->is_boolean()) return it->get<bool>() ? "i:1" : "i:0";
  if (it->is_number_unsigned() && it->get<unsigned long long>() > LLONG_MAX) return "x";
  if (it->is_number_integer()) return "i:" + std::to_string(it->get<long long>());
  if (it->is_number()) return numberCountKey(it->get<double>());
  if (it->is_string()) return "t:" + sql::fold(it->get_ref<const std::string&>());
  return "x";
}
std::string columnCountKey(Statement& st, int valueColumn, int typeColumn) {
  const std::string type = st.isNull(typeColumn) ? "null" : st.text(typeColumn);
  if (type == "null") return "n";
  if (type == "true") return "i:1";
  if (type == "false") return "i:0";
  if (type == "integer") return "i:" + std::to_string(st.integer(valueColumn));
  if (type == "real") return numberCountKey(st.real(valueColumn));
  if (type == "text") return "t:" + sql::fold(st.text(valueColumn));
  return "x";
}

EmbeddedCore::CountedValues EmbeddedCore::countedValues(long long ckey, const Json* data) {
  CountedValues out;
  Statement st(conn->handle(), "SELECT attr FROM counted_attrs WHERE ckey = ?");
  st.bind(1, ckey);
  while (st.step()) out.attrs.push_back(st.text(0));
  st.reset();
  if (data)
    for (const auto& attr : out.attrs) out.keys.push_back(storedCountKey(data, attr));
  keptTotalsOf(ckey, data, out);
  return out;
}

void EmbeddedCore::moveValueCounts(long long ckey, const CountedValues& before, const Json* after) {
  moveKeptTotals(ckey, before, after);
  if (before.attrs.empty()) return;
  Statement down(conn->handle(),
                 "UPDATE value_counts SET n = n - 1 WHERE ckey = ? AND attr = ? AND value = ?");
  Statement up(conn->handle(),
               "INSERT INTO value_counts(ckey, attr, value, n) VALUES (?, ?, ?, 1) "
               "ON CONFLICT(ckey, attr, value) DO UPDATE SET n = n + 1");
  for (std::size_t i = 0; i < before.attrs.size(); ++i) {
    const std::string& attr = before.attrs[i];
    const std::string was = before.keys.empty() ? std::string() : before.keys[i];
    const std::string now = storedCountKey(after, attr);
    if (was == now) continue;
    if (!was.empty()) {
      down.bindAll({ckey, attr, was}).run();
      down.reset();
    }
    if (!now.empty()) {
      up.bindAll({ckey, attr, now}).run();
      up.reset();
    }
  }
}

void EmbeddedCore::startValueCounts(long long ckey, const std::string& attr) {
  Statement mark(conn->handle(), "INSERT OR IGNORE INTO counted_attrs(ckey, attr) VALUES (?, ?)");
  mark.bindAll({ckey, attr}).run();
  if (conn->changes() == 0) return;  // another process started them
  std::map<std::string, long long> totals;
  Statement st(conn->handle(), "SELECT json_extract(data, '$.\"" + attr +
                                   "\"'), json_type(data, '$.\"" + attr +
                                   "\"') FROM docs WHERE ckey = ?");
  st.bind(1, ckey);
  while (st.step()) ++totals[columnCountKey(st, 0, 1)];
  st.reset();
  Statement put(conn->handle(),
                "INSERT OR REPLACE INTO value_counts(ckey, attr, value, n) VALUES (?, ?, ?, ?)");
  for (const auto& [key, n] : totals) {
    put.bindAll({ckey, attr, key, n}).run();
    put.reset();
  }
}

bool EmbeddedCore::noneMissing(long long ckey, const std::string& attr) {
  Statement counted(conn->handle(), "SELECT 1 FROM counted_attrs WHERE ckey = ? AND attr = ?");
  counted.bindAll({ckey, attr});
  if (!counted.step()) return false;
  Statement n(conn->handle(),
              "SELECT n FROM value_counts WHERE ckey = ? AND attr = ? AND value = 'n'");
  n.bindAll({ckey, attr});
  return !n.step() || n.integer(0) == 0;
}

std::optional<std::vector<EmbeddedCore::CountedFilter>> EmbeddedCore::narrowingFilters(
    long long ckey, const CompiledQuery& q) {
  const long long all = documentsIn(ckey);
  std::vector<CountedFilter> out;
  Statement counted(conn->handle(), "SELECT 1 FROM counted_attrs WHERE ckey = ? AND attr = ?");
  Statement n(conn->handle(),
              "SELECT n FROM value_counts WHERE ckey = ? AND attr = ? AND value = ?");
  for (const auto& j : q.conjuncts) {
    if (j.kind != Conjunct::Kind::Index) return std::nullopt;
    counted.bindAll({ckey, j.attribute});
    const bool isCounted = counted.step();
    counted.reset();
    if (!isCounted) return std::nullopt;
    std::set<std::string> keys{"x"};  // none of those may be stored
    long long sum = 0;
    for (const auto& v : j.values) {
      auto key = queryCountKey(v);
      if (!key) return std::nullopt;
      keys.insert(*key);
    }
    for (const auto& key : keys) {
      n.bindAll({ckey, j.attribute, key});
      const long long found = n.step() ? n.integer(0) : 0;
      n.reset();
      if (key == "x" && found > 0) return std::nullopt;
      sum += found;
    }
    if (sum == all) continue;  // matches every document: no narrowing
    keys.erase("x");
    auto same = std::find_if(out.begin(), out.end(),
                             [&](const CountedFilter& f) { return f.attr == j.attribute; });
    if (same != out.end()) return std::nullopt;  // two filters of one attribute: counted anew
    out.push_back({j.attribute, std::move(keys), sum});
  }
  return out;
}

std::optional<long long> EmbeddedCore::countedTotal(long long ckey, const CompiledQuery& q) {
  auto filters = narrowingFilters(ckey, q);
  if (!filters) return std::nullopt;
  if (filters->empty()) return documentsIn(ckey);
  if (filters->size() == 1) return filters->front().total;
  return setTotal(ckey, std::move(*filters));
}

long long EmbeddedCore::documentsIn(long long ckey) {
  Statement st(conn->handle(), "SELECT documents FROM collections WHERE ckey = ?");
  st.bind(1, ckey);
  st.step();
  return st.integer(0);
}

bool EmbeddedCore::isArrayAttr(long long ckey, const std::string& attr) {
  Statement st(conn->handle(), "SELECT 1 FROM coll_arrays WHERE ckey = ? AND attr = ?");
  st.bindAll({ckey, attr});
  return st.step();
}
}  // namespace korvanto::backend
