#include <algorithm>
#include <climits>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "platform/backend/embedded/embedded_backend.h"
#include "platform/backend/embedded/embedded_internal.h"
#include "platform/backend/embedded/query_compiler.h"
#include "platform/backend/embedded/sqlite_db.h"

// Totals kept beside the documents in each write's own transaction, for reads that would
// otherwise count or walk: totals of several attributes' values together (the open jobs of
// one status), and ranks of an order (a page by offset in the middle of a long list).

namespace korvanto::backend {

namespace {
// Documents per block of a rank order (a block grows to twice that before it is cut).
constexpr long long kRankBlock = 1'000;
// Documents read between two reports of a preparation's progress.
constexpr long long kPreparationStep = 20'000;

constexpr std::size_t kCountedSetCombinations = 64;
// The document's keys of the set's attributes, as kept in set_counts.
std::string countedSetKeys(const Json* data, const std::vector<std::string>& attrs) {
  std::vector<std::string> keys;
  for (const auto& a : attrs) keys.push_back(storedCountKey(data, a));
  return Json(keys).dump();
}

// The filters' set of attributes (sorted by name) and every combination of their values'
// keys, as set_counts and rank_counts keep them; none when there would be too many.
std::optional<std::pair<std::string, std::vector<std::string>>> countedCombinations(
    std::vector<EmbeddedCore::CountedFilter>& filters) {
  std::sort(filters.begin(), filters.end(),
            [](const auto& a, const auto& b) { return a.attr < b.attr; });
  std::vector<std::string> set;
  for (const auto& f : filters) set.push_back(f.attr);
  std::vector<std::vector<std::string>> combinations{{}};
  for (const auto& f : filters) {
    std::vector<std::vector<std::string>> longer;
    for (const auto& c : combinations)
      for (const auto& key : f.keys) {
        longer.push_back(c);
        longer.back().push_back(key);
      }
    combinations = std::move(longer);
    if (combinations.size() > kCountedSetCombinations) return std::nullopt;
  }
  std::vector<std::string> keys;
  for (const auto& c : combinations) keys.push_back(Json(c).dump());
  return std::pair{countedSetName(set), keys};
}

// The order key of a document as the attribute's index holds it (json_extract's value).
Value rankKeyOf(sql::Connection& conn, const Json* data, const std::string& attr) {
  auto it = data->find(attr);
  if (it == data->end() || it->is_null()) return nullptr;
  if (it->is_boolean()) return static_cast<long long>(it->get<bool>());
  if (it->is_number_integer() &&
      !(it->is_number_unsigned() && it->get<unsigned long long>() > LLONG_MAX))
    return it->get<long long>();
  if (it->is_number_float()) return it->get<double>();
  if (it->is_string()) return it->get<std::string>();
  // lists, maps and very big numbers: as SQLite reads them from the stored text
  Statement st(conn.handle(), "SELECT json_extract(?, '$')");
  st.bind(1, it->dump());
  st.step();
  return st.value(0);
}

// Whether two order keys are one under the order's collation (KVNOCASE folds texts).
bool rankSameKey(const Value& a, const Value& b) {
  auto number = [](const Value& v) -> std::optional<double> {
    if (auto n = std::get_if<long long>(&v)) return static_cast<double>(*n);
    if (auto d = std::get_if<double>(&v)) return *d;
    return std::nullopt;
  };
  if (std::holds_alternative<std::nullptr_t>(a) || std::holds_alternative<std::nullptr_t>(b))
    return a.index() == b.index();
  if (auto x = std::get_if<long long>(&a))
    if (auto y = std::get_if<long long>(&b)) return *x == *y;
  if (auto x = number(a)) {
    auto y = number(b);
    return y && *x == *y;
  }
  auto x = std::get_if<std::string>(&a), y = std::get_if<std::string>(&b);
  if (x && y) return sql::fold(*x) == sql::fold(*y);
  return a == b;
}

long long rankBlockOf(sql::Connection& conn, long long order, const Value& key) {
  if (!std::holds_alternative<std::nullptr_t>(key)) {
    Statement st(conn.handle(),
                 "SELECT id FROM rank_blocks WHERE rank_order = ? AND lo <= ? ORDER BY lo DESC "
                 "LIMIT 1");
    st.bindAll({order, key});
    if (st.step()) return st.integer(0);
  }
  Statement first(conn.handle(), "SELECT id FROM rank_blocks WHERE rank_order = ? AND lo IS NULL");
  first.bind(1, order);
  return first.step() ? first.integer(0) : 0;
}

// One entry of an order index with the count key of the filter attribute.
struct RankEntry {
  Value key;
  std::string filterKey;
};

// The keys of several attributes' values together, as set_counts and rank_counts keep
// them: a JSON list of the keys (each written as JSON once, then joined).
std::string joinedCountKeys(const std::vector<std::string>& written,
                            const std::vector<std::size_t>& columns) {
  std::string out = "[";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i) out += ',';
    out += written[columns[i]];
  }
  return out + "]";
}

// The places of a set's attributes among all those one pass reads (added there when new).
std::vector<std::size_t> placesAmong(std::vector<std::string>& all,
                                     const std::vector<std::string>& set) {
  std::vector<std::size_t> out;
  for (const auto& a : set) {
    auto at = std::find(all.begin(), all.end(), a);
    if (at == all.end()) at = all.insert(all.end(), a);
    out.push_back(static_cast<std::size_t>(at - all.begin()));
  }
  return out;
}

// The entries of the order's index from `from` (none: the start) in order, until `to`
// (none: the end), each with the count keys of the attributes (written as JSON), handed to
// `each` one by one.
void rankEntries(sql::Connection& conn, long long ckey, const std::string& attr,
                 const std::vector<std::string>& attrs, const std::optional<Value>& from,
                 const std::optional<Value>& to,
                 const std::function<void(Value&&, const std::vector<std::string>&)>& each) {
  const std::string x = attributeExpression(attr);
  std::string columns = x + ", " + (to ? x + " >= ? COLLATE KVNOCASE" : "0");
  for (const auto& f : attrs)
    columns += ", " + attributeExpression(f) + ", json_type(d.data, '$.\"" + f + "\"')";
  std::vector<Value> args;
  if (to) args.push_back(*to);
  std::string sql = "SELECT " + columns + " FROM docs d INDEXED BY " +
                    EmbeddedCore::indexName(ckey, attr) + " WHERE d.ckey = " + std::to_string(ckey);
  if (from) {
    sql += " AND " + x + " >= ? COLLATE KVNOCASE";
    args.push_back(*from);
  }
  Statement st(conn.handle(), sql + " ORDER BY " + x + " COLLATE KVNOCASE, d.seq");
  st.bindAll(args);
  std::vector<std::string> keys(attrs.size());
  while (st.step()) {
    if (st.integer(1) == 1) break;
    for (std::size_t i = 0; i < attrs.size(); ++i)
      keys[i] =
          Json(columnCountKey(st, static_cast<int>(2 + 2 * i), static_cast<int>(3 + 2 * i))).dump();
    each(st.value(0), keys);
  }
}

// A block's totals: all its entries ("*") and those of each combination of filter keys.
using RankTotals = std::map<std::string, long long>;

void putRankCounts(sql::Connection& conn, long long block, const RankTotals& n) {
  Statement put(conn.handle(),
                "INSERT OR REPLACE INTO rank_counts(block, value, n) VALUES (?, ?, ?)");
  for (const auto& [value, count] : n) {
    put.bindAll({block, value, count}).run();
    put.reset();
  }
}

void putRankCounts(sql::Connection& conn, long long block, std::vector<RankEntry>::const_iterator b,
                   std::vector<RankEntry>::const_iterator e) {
  RankTotals n;
  n["*"] = 0;
  for (auto it = b; it != e; ++it) {
    ++n["*"];
    if (!it->filterKey.empty()) ++n[it->filterKey];
  }
  putRankCounts(conn, block, n);
}

long long addRankBlock(sql::Connection& conn, long long order, const Value& lo) {
  Statement add(conn.handle(), "INSERT INTO rank_blocks(rank_order, lo) VALUES (?, ?)");
  add.bindAll({order, lo}).run();
  return conn.lastInsertId();
}

}  // namespace

void EmbeddedCore::keptTotalsOf(long long ckey, const Json* data, CountedValues& out) {
  Statement sets(conn->handle(), "SELECT attrs FROM counted_sets WHERE ckey = ?");
  sets.bind(1, ckey);
  while (sets.step()) out.sets.push_back(countedSetAttrs(sets.text(0)));
  sets.reset();
  Statement orders(conn->handle(), "SELECT id, attr, filter FROM rank_orders WHERE ckey = ?");
  orders.bind(1, ckey);
  while (orders.step())
    out.rankOrders.push_back({orders.integer(0), orders.text(1), orders.text(2)});
  orders.reset();
  if (!data) return;
  for (const auto& set : out.sets) out.setKeys.push_back(countedSetKeys(data, set));
  for (const auto& o : out.rankOrders)
    out.ranks.push_back(
        {rankBlockOf(*conn, o.id, rankKeyOf(*conn, data, o.attr)),
         o.filter.empty() ? std::string() : countedSetKeys(data, countedSetAttrs(o.filter))});
}

void EmbeddedCore::moveKeptTotals(long long ckey, const CountedValues& before, const Json* after) {
  if (!before.sets.empty()) {
    Statement down(conn->handle(),
                   "UPDATE set_counts SET n = n - 1 WHERE ckey = ? AND attrs = ? AND vals = ?");
    Statement up(conn->handle(),
                 "INSERT INTO set_counts(ckey, attrs, vals, n) VALUES (?, ?, ?, 1) "
                 "ON CONFLICT(ckey, attrs, vals) DO UPDATE SET n = n + 1");
    for (std::size_t i = 0; i < before.sets.size(); ++i) {
      const std::string attrs = countedSetName(before.sets[i]);
      std::optional<std::string> was, now;
      if (!before.setKeys.empty()) was = before.setKeys[i];
      if (after) now = countedSetKeys(after, before.sets[i]);
      if (was == now) continue;
      if (was) {
        down.bindAll({ckey, attrs, *was}).run();
        down.reset();
      }
      if (now) {
        up.bindAll({ckey, attrs, *now}).run();
        up.reset();
      }
    }
  }
  if (before.rankOrders.empty()) return;
  Statement down(conn->handle(),
                 "UPDATE rank_counts SET n = n - 1 WHERE block = ? AND value IN ('*', ?)");
  Statement up(conn->handle(),
               "INSERT INTO rank_counts(block, value, n) VALUES (?, ?, 1) "
               "ON CONFLICT(block, value) DO UPDATE SET n = n + 1 RETURNING n");
  for (std::size_t i = 0; i < before.rankOrders.size(); ++i) {
    const RankOrder& o = before.rankOrders[i];
    std::optional<RankPlace> was, now;
    if (!before.ranks.empty()) was = before.ranks[i];
    if (after)
      now = RankPlace{
          rankBlockOf(*conn, o.id, rankKeyOf(*conn, after, o.attr)),
          o.filter.empty() ? std::string() : countedSetKeys(after, countedSetAttrs(o.filter))};
    if (was && now && was->block == now->block && was->filterKey == now->filterKey) continue;
    if (was) {
      down.bindAll({was->block, was->filterKey}).run();
      down.reset();
    }
    if (!now) continue;
    if (!now->filterKey.empty()) {
      up.bindAll({now->block, now->filterKey}).run();
      up.reset();
    }
    up.bindAll({now->block, std::string("*")});
    const long long n = up.step() ? up.integer(0) : 0;
    up.reset();
    // a block grown to twice its size is cut in two (again each kRankBlock more when it
    // cannot be cut: one order key throughout)
    if (n > 2 * kRankBlock && n % kRankBlock == 1) splitRankBlock(ckey, o, now->block);
  }
}

void EmbeddedCore::splitRankBlock(long long ckey, const RankOrder& order, long long block) {
  Statement at(conn->handle(), "SELECT lo FROM rank_blocks WHERE id = ?");
  at.bind(1, block);
  if (!at.step()) return;
  const Value lo = at.value(0);
  at.reset();
  const bool first = std::holds_alternative<std::nullptr_t>(lo);
  Statement next(conn->handle(),
                 first ? "SELECT lo FROM rank_blocks WHERE rank_order = ? AND lo IS NOT NULL "
                         "ORDER BY lo LIMIT 1"
                       : "SELECT lo FROM rank_blocks WHERE rank_order = ? AND lo > ? "
                         "ORDER BY lo LIMIT 1");
  if (first)
    next.bind(1, order.id);
  else
    next.bindAll({order.id, lo});
  std::optional<Value> to;
  if (next.step()) to = next.value(0);
  next.reset();
  std::vector<RankEntry> entries;
  const std::vector<std::string> set =
      order.filter.empty() ? std::vector<std::string>{} : countedSetAttrs(order.filter);
  std::vector<std::size_t> columns;
  for (std::size_t i = 0; i < set.size(); ++i) columns.push_back(i);
  rankEntries(*conn, ckey, order.attr, set, first ? std::nullopt : std::optional<Value>(lo), to,
              [&](Value&& key, const std::vector<std::string>& keys) {
                entries.push_back(
                    {std::move(key), set.empty() ? std::string() : joinedCountKeys(keys, columns)});
              });
  // the key change nearest the middle
  const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(entries.size()), mid = n / 2;
  std::ptrdiff_t cut = 0;
  for (std::ptrdiff_t d = 0; d < n && !cut; ++d)
    for (std::ptrdiff_t i : {mid + d, mid - d})
      if (i > 0 && i < n &&
          !rankSameKey(entries[static_cast<std::size_t>(i - 1)].key,
                       entries[static_cast<std::size_t>(i)].key)) {
        cut = i;
        break;
      }
  if (!cut) return;
  const long long added = addRankBlock(*conn, order.id, entries[static_cast<std::size_t>(cut)].key);
  Statement clear(conn->handle(), "DELETE FROM rank_counts WHERE block = ?");
  clear.bind(1, block).run();
  putRankCounts(*conn, block, entries.begin(), entries.begin() + cut);
  putRankCounts(*conn, added, entries.begin() + cut, entries.end());
}

std::optional<long long> EmbeddedCore::rankOrder(long long ckey, const std::string& attr,
                                                 const std::string& filter) {
  Statement have(conn->handle(),
                 "SELECT id FROM rank_orders WHERE ckey = ? AND attr = ? AND filter = ?");
  have.bindAll({ckey, attr, filter});
  if (have.step()) return have.integer(0);
  return std::nullopt;
}

void EmbeddedCore::makeRankOrders(long long ckey, const std::string& attr,
                                  const std::vector<std::string>& filters,
                                  const std::function<void(long long)>& passed) {
  sql::Transaction tx(*conn);
  // every order of the attribute has the same blocks: one pass makes them all
  struct Made {
    long long id = 0;
    std::vector<std::size_t> columns;  // of its filter attributes among all read
    RankTotals block;
  };
  std::vector<std::string> attrs;
  std::vector<Made> made;
  Statement mark(conn->handle(),
                 "INSERT OR IGNORE INTO rank_orders(ckey, attr, filter) VALUES (?, ?, ?)");
  for (const auto& filter : filters) {
    mark.bindAll({ckey, attr, filter}).run();
    mark.reset();
    if (conn->changes() == 0) continue;  // another process made it meanwhile
    Made m;
    m.id = conn->lastInsertId();
    if (!filter.empty()) m.columns = placesAmong(attrs, countedSetAttrs(filter));
    made.push_back(std::move(m));
  }
  if (made.empty()) {
    tx.commit();  // nothing changed: not a rollback, which would drop what is kept in memory
    return;
  }
  // blocks of about kRankBlock entries, cut only where the order key changes; read in one
  // pass, a block's totals at a time
  long long inBlock = 0, seen = 0;
  Value lo = nullptr, last = nullptr;
  auto putBlock = [&] {
    for (auto& m : made) {
      const long long block = addRankBlock(*conn, m.id, lo);
      if (inBlock > 0) putRankCounts(*conn, block, m.block);
      m.block.clear();
    }
  };
  rankEntries(*conn, ckey, attr, attrs, std::nullopt, std::nullopt,
              [&](Value&& key, const std::vector<std::string>& keys) {
                if (inBlock >= kRankBlock && !rankSameKey(last, key)) {
                  putBlock();
                  inBlock = 0;
                  lo = key;
                }
                for (auto& m : made) {
                  ++m.block["*"];
                  if (!m.columns.empty()) ++m.block[joinedCountKeys(keys, m.columns)];
                }
                ++inBlock;
                last = std::move(key);
                if (++seen % kPreparationStep == 0 && passed) passed(seen);
              });
  putBlock();
  tx.commit();
}

bool EmbeddedCore::readRankedPage(const Collection& c, const CompiledQuery& q,
                                  const std::string& where, const std::vector<Value>& args,
                                  long long total, DocumentList& out) {
  if (q.leadingOrder.empty() || q.orderTerms.size() != 1) return false;
  auto filters = narrowingFilters(c.ckey, q);
  if (!filters || filters->size() > kCountedSetSize) return false;
  std::string filter;
  std::vector<std::string> keys{"*"};
  if (!filters->empty()) {
    auto combinations = countedCombinations(*filters);
    if (!combinations) return false;
    std::tie(filter, keys) = std::move(*combinations);
  }
  auto order = rankOrder(c.ckey, q.leadingOrder, filter);
  if (!order) return false;
  // the blocks' totals and the rows read in one snapshot: another process's write between
  // them would move the page
  struct Snapshot {
    sql::Connection& conn;
    bool own;
    explicit Snapshot(sql::Connection& c) : conn(c), own(sqlite3_get_autocommit(c.handle()) != 0) {
      if (own) conn.exec("BEGIN");
    }
    ~Snapshot() {
      if (own) sqlite3_exec(conn.handle(), "COMMIT", nullptr, nullptr, nullptr);
    }
  } snapshot(*conn);
  std::string in;
  std::vector<Value> blockArgs;
  for (const auto& k : keys) {
    in += in.empty() ? "?" : ", ?";
    blockArgs.push_back(k);
  }
  blockArgs.push_back(*order);
  Statement st(conn->handle(),
               "SELECT b.lo, (SELECT coalesce(sum(r.n), 0) FROM rank_counts r WHERE r.block = "
               "b.id AND r.value IN (" +
                   in + ")) FROM rank_blocks b WHERE b.rank_order = ? ORDER BY b.lo");
  st.bindAll(blockArgs);
  std::vector<std::pair<Value, long long>> blocks;  // lower bound (null: the start), matches
  long long sum = 0;
  while (st.step()) {
    blocks.emplace_back(st.value(0), st.integer(1));
    sum += st.integer(1);
  }
  st.reset();
  if (sum != total || blocks.empty()) return false;
  // the block of the page's first document, counted in the read's direction
  const bool descending = q.orderTerms[0].descending;
  const std::size_t count = blocks.size();
  long long skip = q.offset;
  std::size_t k = 0;
  for (std::size_t step = 0; step < count; ++step) {
    k = descending ? count - 1 - step : step;
    if (skip < blocks[k].second) break;
    skip -= blocks[k].second;
  }
  // the rows from that block on, missing order values (sorted first) on their own
  const std::string& x = q.orderTerms[0].expression;
  std::vector<std::pair<std::string, std::vector<Value>>> parts;
  if (descending) {
    if (k + 1 < count)
      parts.push_back({" AND " + x + " < ? COLLATE KVNOCASE", {blocks[k + 1].first}});
    else
      parts.push_back({" AND " + x + " IS NOT NULL", {}});
    parts.push_back({" AND " + x + " IS NULL", {}});
  } else if (k == 0) {
    parts.push_back({" AND " + x + " IS NULL", {}});
    parts.push_back({" AND " + x + " IS NOT NULL", {}});
  } else {
    parts.push_back({" AND " + x + " >= ? COLLATE KVNOCASE", {blocks[k].first}});
  }
  const long long limit = std::min(q.limit, total - q.offset);
  const std::string head =
      "SELECT d.id, d.created, d.updated, d.perms, d.data FROM docs d INDEXED BY " +
      indexName(c.ckey, q.leadingOrder) + " WHERE " + where;
  long long taken = 0;
  for (const auto& [part, partArgs] : parts) {
    if (taken == limit) break;
    Statement rows(conn->handle(), head + part + " ORDER BY " + q.orderBy + " LIMIT ?");
    std::vector<Value> all = args;
    all.insert(all.end(), partArgs.begin(), partArgs.end());
    all.push_back(skip + limit - taken);
    rows.bindAll(all);
    while (taken < limit && rows.step()) {
      if (skip > 0) {
        --skip;
        continue;
      }
      out.documents.push_back(documentJson(rows, c, q.select));
      ++taken;
    }
  }
  return true;
}

std::optional<long long> EmbeddedCore::setTotal(long long ckey,
                                                std::vector<CountedFilter> filters) {
  if (filters.size() < 2 || filters.size() > kCountedSetSize) return std::nullopt;
  // every combination of the filters' values: the totals to add up
  auto combinations = countedCombinations(filters);
  if (!combinations) return std::nullopt;
  const std::string& attrs = combinations->first;
  Statement kept(conn->handle(), "SELECT 1 FROM counted_sets WHERE ckey = ? AND attrs = ?");
  kept.bindAll({ckey, attrs});
  if (!kept.step()) return std::nullopt;
  kept.reset();
  Statement n(conn->handle(), "SELECT n FROM set_counts WHERE ckey = ? AND attrs = ? AND vals = ?");
  long long sum = 0;
  for (const auto& vals : combinations->second) {
    n.bindAll({ckey, attrs, vals});
    if (n.step()) sum += n.integer(0);
    n.reset();
  }
  return sum;
}

void EmbeddedCore::startSetTotals(long long ckey, const std::vector<std::string>& sets,
                                  const std::function<void(long long)>& passed) {
  sql::Transaction tx(*conn);
  // the sets another process has not started meanwhile, counted in one pass
  struct Started {
    std::string attrs;
    std::vector<std::size_t> columns;  // of its attributes among all read
    std::map<std::string, long long> totals;
  };
  std::vector<std::string> attrs;
  std::vector<Started> started;
  Statement mark(conn->handle(), "INSERT OR IGNORE INTO counted_sets(ckey, attrs) VALUES (?, ?)");
  for (const auto& set : sets) {
    mark.bindAll({ckey, set}).run();
    mark.reset();
    if (conn->changes() == 0) continue;
    started.push_back({set, placesAmong(attrs, countedSetAttrs(set)), {}});
  }
  if (started.empty()) {
    tx.commit();
    return;
  }
  std::string columns;
  for (const auto& a : attrs)
    columns += (columns.empty() ? "" : ", ") + attributeExpression(a) +
               ", json_type(d.data, '$.\"" + a + "\"')";
  Statement st(conn->handle(), "SELECT " + columns + " FROM docs d WHERE d.ckey = ?");
  st.bind(1, ckey);
  std::vector<std::string> keys(attrs.size());
  long long seen = 0;
  while (st.step()) {
    for (std::size_t i = 0; i < attrs.size(); ++i)
      keys[i] =
          Json(columnCountKey(st, static_cast<int>(2 * i), static_cast<int>(2 * i + 1))).dump();
    for (auto& one : started) ++one.totals[joinedCountKeys(keys, one.columns)];
    if (++seen % kPreparationStep == 0 && passed) passed(seen);
  }
  st.reset();
  Statement put(conn->handle(),
                "INSERT OR REPLACE INTO set_counts(ckey, attrs, vals, n) VALUES (?, ?, ?, ?)");
  for (const auto& one : started)
    for (const auto& [vals, n] : one.totals) {
      put.bindAll({ckey, one.attrs, vals, n}).run();
      put.reset();
    }
  tx.commit();
}

}  // namespace korvanto::backend
