#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/date_time.h"
#include "core/number_text.h"
#include "platform/backend/embedded/embedded_backend.h"
#include "platform/backend/embedded/embedded_internal.h"
#include "platform/backend/embedded/query_compiler.h"
#include "platform/backend/embedded/sqlite_db.h"

// Databases, collections and documents: reads with their counts and indexes, writes
// with the text index and their realtime events, and the numeric counters.

namespace korvanto::backend {

// Strict UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool validUtf8(const std::string& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    const unsigned char c = *p;
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    if (c < 0x80)
      n = 0;
    else if (c >= 0xC2 && c <= 0xDF)
      n = 1;
    else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (static_cast<std::size_t>(end - p) <= n) return n == 0;
    for (std::size_t i = 1; i <= n; ++i) {
      const unsigned char lower = i == 1 ? lo : 0x80, upper = i == 1 ? hi : 0xBF;
      if (p[i] < lower || p[i] > upper) return false;
    }
    p += n + 1;
  }
  return true;
}

namespace {
// Rows read along an order index to fill a page before sorting the matches is cheaper.
constexpr long long kOrderWalkLimit = 20'000;

// Roles that may see a document (realtime delivery).
std::vector<std::string> readers(const Collection& c, const std::vector<std::string>& docPerms) {
  if (!c.team.empty()) return {"team:" + c.team};
  std::vector<std::string> out;
  for (const auto* list : {&c.perms, &docPerms})
    for (const auto& p : *list)
      if (p.rfind("read(", 0) == 0) out.push_back(roleOf(p));
  return out;
}

[[noreturn]] void invalidStructure(const std::string& why) {
  throw BackendException(400, "document_invalid_structure", "Invalid document structure: " + why);
}

// Levels of maps and lists a document may have, the document itself counted.
constexpr std::size_t kMaxDocumentDepth = 64;
// Attributes one document may have: the widest record (the store) has about fifty. The
// search index names every text attribute it meets, so a document with thousands of
// keys would use up its room for every shop.
constexpr std::size_t kMaxDocumentAttributes = 256;

// A stored text must be valid UTF-8 and free of NUL: the database's JSON functions end
// a text at NUL, so "vor\0nach" would read back as (and compare equal to) "vor".
void checkText(const std::string& s, const char* what) {
  if (!validUtf8(s)) invalidStructure(std::string(what) + " is not valid UTF-8");
  if (s.find('\0') != std::string::npos) invalidStructure(std::string(what) + " contains NUL");
}

// Walks the whole value without recursion, so that any depth is refused instead of
// overflowing the stack; copying or writing a checked value then recurses at most 64 deep.
void checkValue(const Json& root) {
  std::vector<std::pair<const Json*, std::size_t>> todo{{&root, 1}};
  while (!todo.empty()) {
    auto [v, depth] = todo.back();
    todo.pop_back();
    if (v->is_string()) {
      checkText(v->get_ref<const std::string&>(), "text");
    } else if (v->is_structured()) {
      if (depth > kMaxDocumentDepth) invalidStructure("nested deeper than 64 levels");
      for (auto it = v->begin(); it != v->end(); ++it) {
        if (v->is_object()) checkText(it.key(), "attribute name");
        todo.emplace_back(&*it, depth + 1);
      }
    }
  }
}

Json checkedData(const Json& data) {
  if (!data.is_object()) invalidStructure("data must be a map");
  if (data.size() > kMaxDocumentAttributes)
    invalidStructure("more than " + std::to_string(kMaxDocumentAttributes) + " attributes");
  checkValue(data);
  Json out = Json::object();
  for (auto it = data.begin(); it != data.end(); ++it) {
    if (!it.key().empty() && it.key()[0] == '$') continue;  // system keys are the server's
    if (it.key().empty() || it.key().find_first_of("\x1e\x1f") != std::string::npos)
      invalidStructure("Unknown attribute");
    out[it.key()] = it.value();
  }
  return out;
}

// A write with the server's rights may keep a document's own times, as an import of a
// backup does: "$createdAt" and "$updatedAt" of the data, each a time with its zone.
// Anybody else's system keys are dropped like all the others.
struct GivenTimes {
  std::optional<std::string> created, updated;
};
GivenTimes givenTimes(const Who& w, const Json& data) {
  GivenTimes times;
  if (!w.elevated) return times;
  auto take = [&](const char* key, std::optional<std::string>& out) {
    auto it = data.find(key);
    if (it == data.end() || it->is_null()) return;
    std::optional<DateTime> t;
    if (it->is_string()) t = DateTime::tryParse(it->get<std::string>());
    if (!t || !t->isUtc()) invalidStructure(std::string(key) + " must be a time with its zone");
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d+00:00", t->year(),
                  t->month(), t->day(), t->hour(), t->minute(), t->second(), t->millisecond());
    out = buf;
  };
  take("$createdAt", times.created);
  take("$updatedAt", times.updated);
  return times;
}
}  // namespace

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

Collection EmbeddedCore::collection(const std::string& db, const std::string& coll) {
  Statement d(conn->handle(), "SELECT team FROM databases WHERE id = ?");
  d.bind(1, db);
  if (!d.step()) notFound("database_not_found", "Database not found");
  Collection c;
  c.db = db;
  c.team = d.text(0);
  Statement st(conn->handle(), "SELECT ckey, perms, name FROM collections WHERE db = ? AND id = ?");
  st.bindAll({db, coll});
  if (!st.step())
    notFound("collection_not_found", "Collection with the requested ID could not be found.");
  c.ckey = st.integer(0);
  c.id = coll;
  c.perms = stringList(parseOr(st.text(1), Json::array()));
  c.name = st.text(2);
  return c;
}

// columns: id, created, updated, perms, data
Json EmbeddedCore::documentJson(Statement& st, const Collection& c,
                                const std::optional<std::vector<std::string>>& select) {
  Json data = parseOr(st.text(4), Json::object());
  Json out = Json::object();
  for (auto it = data.begin(); it != data.end(); ++it)
    if (!select || std::find(select->begin(), select->end(), it.key()) != select->end())
      out[it.key()] = it.value();
  auto want = [&](const char* k) {
    return !select || std::find(select->begin(), select->end(), k) != select->end();
  };
  out["$id"] = st.text(0);
  if (want("$createdAt")) out["$createdAt"] = st.text(1);
  if (want("$updatedAt")) out["$updatedAt"] = st.text(2);
  if (!select) out["$permissions"] = parseOr(st.text(3), Json::array());
  out["$databaseId"] = c.db;
  out["$collectionId"] = c.id;
  return out;
}

std::optional<long long> EmbeddedCore::textAttrId(const std::string& attr, bool create) {
  if (auto it = textIds.find(attr); it != textIds.end()) return it->second;
  bool added = false;
  if (create) {
    Statement ins(conn->handle(), "INSERT OR IGNORE INTO text_attrs(name) VALUES (?)");
    ins.bind(1, attr).run();
    added = conn->changes() > 0;
  }
  Statement st(conn->handle(), "SELECT id FROM text_attrs WHERE name = ?");
  st.bind(1, attr);
  if (!st.step()) return std::nullopt;
  long long id = st.integer(0);
  if (id >= (1LL << kTextShift)) return std::nullopt;  // beyond the index's room
  if (!added)
    textIds[attr] = id;  // a number given in an open transaction is kept only once committed
  return id;
}

AttributeInfo EmbeddedCore::attributeInfo(long long ckey) {
  writeQueuedTexts();  // a query may read the text index
  AttributeInfo info;
  info.isArray = [this, ckey](const std::string& a) { return isArrayAttr(ckey, a); };
  info.textId = [this](const std::string& a) { return textAttrId(a, false); };
  if (hasSearchTable(ckey)) info.searchTable = searchTable(ckey);
  return info;
}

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

// From the index's own content table in rowid order, so that each column comes out sorted.
std::map<long long, EmbeddedCore::TextColumn> textColumnsOf(sql::Connection& conn, long long ckey,
                                                            const std::vector<long long>& attrIds,
                                                            const std::atomic<bool>* stop,
                                                            std::size_t budget, bool* tooBig) {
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

// ---- databases and collections (server rights only) ----

void EmbeddedBackend::createDatabase(const std::string& id, const std::string& name,
                                     const std::string& teamId) {
  KV_WHO;
  if (!w.elevated) unauthorized();
  Statement st(conn.handle(), "INSERT INTO databases(id, name, team, created) VALUES (?, ?, ?, ?)");
  insertNew(st, {newId(id), name, teamId, serverTimestamp()}, "database_already_exists",
            "Database already exists");
}

void EmbeddedBackend::createCollection(const std::string& db, const std::string& id,
                                       const std::string& name,
                                       const std::vector<std::string>& permissions) {
  KV_WHO;
  if (!w.elevated) unauthorized();
  if (!databaseExistsLocked(db)) notFound("database_not_found", "Database not found");
  Statement st(conn.handle(), "INSERT INTO collections(db, id, name, perms) VALUES (?, ?, ?, ?)");
  const std::string made = newId(id);
  insertNew(st, {db, made, name, Json(checkedPermissions(w, permissions)).dump()},
            "collection_already_exists", "A collection with the requested ID already exists.");
  st.reset();
  // made now rather than with the first text, in the middle of a screen
  core_->ensureSearchTable(core_->collection(db, made).ckey);
}

void EmbeddedBackend::setCollectionPermissions(const std::string& db, const std::string& id,
                                               const std::vector<std::string>& permissions) {
  KV_WHO;
  if (!w.elevated) unauthorized();
  Collection c = core_->collection(db, id);
  Statement st(conn.handle(), "UPDATE collections SET perms = ? WHERE ckey = ?");
  st.bindAll({Json(checkedPermissions(w, permissions)).dump(), c.ckey}).run();
}

void EmbeddedBackend::prepareIndexes(const std::string& db, const std::string& id,
                                     const std::vector<std::string>& attributes) {
  KV_WHO;
  if (!w.elevated) unauthorized();
  Collection c = core_->collection(db, id);
  for (const auto& a : attributes)
    if (!isSystemAttribute(a)) core_->ensureIndex(c.ckey, a, true);
}

bool EmbeddedBackend::databaseExists(const std::string& id) {
  std::lock_guard lock(core_->mutex);
  return databaseExistsLocked(id);
}
std::vector<std::string> EmbeddedBackend::databaseIds() {
  std::lock_guard lock(core_->mutex);
  std::vector<std::string> out;
  Statement st(core_->conn->handle(), "SELECT id FROM databases ORDER BY id");
  while (st.step()) out.push_back(st.text(0));
  return out;
}
std::string EmbeddedBackend::databaseTeam(const std::string& id) {
  std::lock_guard lock(core_->mutex);
  Statement st(core_->conn->handle(), "SELECT team FROM databases WHERE id = ?");
  st.bind(1, id);
  return st.step() ? st.text(0) : std::string();
}

void EmbeddedBackend::exclusive(const std::function<void()>& work) {
  std::lock_guard lock(core_->mutex);
  try {
    sql::Transaction tx(*core_->conn);
    work();
    tx.commit();
  } catch (...) {
    core_->forgetUncommitted();
    throw;
  }
}

void EmbeddedBackend::bulkLoad(const std::function<void()>& work) {
  std::lock_guard lock(core_->mutex);
  // A load touches far more pages than a transaction of the program: those of every index
  // stay at hand instead of being read and written again for each part of the load.
  struct Quiet {
    EmbeddedCore& core;
    long long cache = 0;
    explicit Quiet(EmbeddedCore& c) : core(c) {
      core.quietEvents = true;
      core.queueTexts = true;
      Statement size(core.conn->handle(), "PRAGMA cache_size");
      cache = size.step() ? size.integer(0) : -16384;
      size.reset();
      core.conn->exec("PRAGMA cache_size=-262144");
    }
    ~Quiet() {
      core.quietEvents = false;
      core.queueTexts = false;
      core.queuedTexts.clear();  // written before the commit, or undone with the load
      sqlite3_exec(core.conn->handle(), ("PRAGMA cache_size=" + std::to_string(cache)).c_str(),
                   nullptr, nullptr, nullptr);
    }
  } quiet(*core_);
  exclusive([&] {
    work();
    core_->writeQueuedTexts();
  });
}

bool EmbeddedBackend::databaseExistsLocked(const std::string& id) {
  Statement st(core_->conn->handle(), "SELECT 1 FROM databases WHERE id = ?");
  st.bind(1, id);
  return st.step();
}

// ---- documents ----

namespace {
std::vector<long long> intersection(const std::vector<long long>& a,
                                    const std::vector<long long>& b) {
  std::vector<long long> out;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

// A list of documents as one bound value, read back with json_each.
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
    for (long long seq : page(matches, all)) {
      one.bind(1, seq);
      if (one.step()) out.documents.push_back(core.documentJson(one, c, q.select));
      one.reset();
    }
  }

  // The matches of the first values of the order, in the query's order: at least wanted
  // of them (unless fewer match), every match of each value taken. The walk goes along
  // the joint index of the first two terms when there is one and both go one way (a
  // value is then a pair), else along the first term's index. Entries passed cost far
  // less than documents read (some 50 entries cost a document's read and sort), but
  // matches lying late in the order are found only after all entries before them: past
  // kWalkPerMatch entries per match the matches are sorted instead.
  static constexpr long long kWalkPerMatch = 64;
  std::vector<long long> leadingGroups(const std::vector<long long>& matches, long long wanted) {
    const bool pair = !q.orderPair.empty() && q.orderTerms.size() > 1 &&
                      q.orderTerms[0].descending == q.orderTerms[1].descending;
    const std::size_t terms = pair ? 2 : 1;
    const std::string index = pair ? EmbeddedCore::orderIndexName(c.ckey, q.orderPair)
                                   : EmbeddedCore::indexName(c.ckey, q.leadingOrder);
    const std::string ckey = std::to_string(c.ckey);
    std::string walkOrder, key;
    for (std::size_t i = 0; i < terms; ++i) {
      const OrderTerm& t = q.orderTerms[i];
      walkOrder += (i ? ", " : "") + t.expression + " COLLATE KVNOCASE" +
                   (t.descending ? " DESC" : " ASC");
      key += (i ? ", " : "") + t.expression;
    }
    std::vector<long long> gathered;
    bool walked = true;
    {
      Statement walk(conn.handle(), "SELECT d.seq FROM docs d INDEXED BY " + index +
                                        " WHERE d.ckey = " + ckey + " ORDER BY " + walkOrder);
      const auto budget = kWalkPerMatch * static_cast<long long>(matches.size()) + wanted;
      long long passed = 0;
      while (static_cast<long long>(gathered.size()) < wanted && walk.step()) {
        const long long seq = walk.integer(0);
        if (std::binary_search(matches.begin(), matches.end(), seq)) gathered.push_back(seq);
        if (++passed > budget) {
          walked = false;
          break;
        }
      }
    }
    if (!walked) {
      gathered = matches;
    } else if (!gathered.empty()) {
      // the rest of the last value's matches (the walk stopped inside its group)
      Statement last(conn.handle(), "SELECT " + key + " FROM docs d WHERE d.seq = ?");
      last.bind(1, gathered.back());
      last.step();
      std::string same;
      std::vector<Value> values;
      for (std::size_t i = 0; i < terms; ++i) {
        const Value value = last.value(static_cast<int>(i));
        const bool missing = std::holds_alternative<std::nullptr_t>(value);
        same += " AND " + q.orderTerms[i].expression +
                (missing ? " IS NULL" : " = ? COLLATE KVNOCASE");
        if (!missing) values.push_back(value);
      }
      last.reset();
      Statement group(conn.handle(), "SELECT d.seq FROM docs d INDEXED BY " + index +
                                         " WHERE d.ckey = " + ckey + same);
      group.bindAll(values);
      while (group.step()) {
        const long long seq = group.integer(0);
        if (std::binary_search(matches.begin(), matches.end(), seq)) gathered.push_back(seq);
      }
      sortUnique(gathered);
    }
    return inOrder(gathered);
  }

  // The documents given, in the query's order.
  std::vector<long long> inOrder(const std::vector<long long>& seqs) {
    std::vector<long long> ordered;
    Statement sorted(conn.handle(),
                     "SELECT d.seq FROM json_each(?) j CROSS JOIN docs d ON d.seq = j.value "
                     "ORDER BY " +
                         q.orderByMatches);
    sorted.bind(1, seqList(seqs));
    while (sorted.step()) ordered.push_back(sorted.integer(0));
    return ordered;
  }

  // The seqs of the page, in the query's order.
  std::vector<long long> page(const std::vector<long long>& matches, long long all) {
    const auto total = static_cast<long long>(matches.size());
    const long long wanted = std::min(q.offset + q.limit, total);
    std::vector<long long> ordered;
    if (q.cursor && q.cursorBefore) {
      // the page just before the cursor: the last ones of the matches left
      ordered = inOrder(matches);
      const long long to = total - q.offset, from = std::max(0LL, to - q.limit);
      return {ordered.begin() + static_cast<std::ptrdiff_t>(from),
              ordered.begin() + static_cast<std::ptrdiff_t>(to)};
    }
    if (q.orderBy == "d.seq ASC") {
      ordered = matches;
    } else if (!q.leadingOrder.empty() && q.orderTerms.size() > 1 &&
               wanted * all / total <= kWalkPerMatch * total) {
      // Walking an order index with the whole order would read every document of each
      // value passed over: the walk gathers the matches of the first values from the index
      // alone, the last value's group is completed, and only the matches gathered are
      // sorted.
      ordered = leadingGroups(matches, wanted);
    } else if (!q.leadingOrder.empty() && wanted * all / total <= 16 * total) {
      // walking an index entry costs a fraction of reading a document to sort it
      Statement walk(conn.handle(), "SELECT d.seq FROM docs d INDEXED BY " +
                                        EmbeddedCore::indexName(c.ckey, q.leadingOrder) +
                                        " WHERE d.ckey = " + std::to_string(c.ckey) + " ORDER BY " +
                                        q.orderBy);
      while (static_cast<long long>(ordered.size()) < wanted && walk.step()) {
        const long long seq = walk.integer(0);
        if (std::binary_search(matches.begin(), matches.end(), seq)) ordered.push_back(seq);
      }
    } else {
      ordered = inOrder(matches);
    }
    const auto from = std::min<std::size_t>(static_cast<std::size_t>(q.offset), ordered.size());
    const auto to = std::min<std::size_t>(static_cast<std::size_t>(wanted), ordered.size());
    return {ordered.begin() + static_cast<std::ptrdiff_t>(from),
            ordered.begin() + static_cast<std::ptrdiff_t>(to)};
  }
};
}  // namespace

namespace {
// How the rows of one page are read: beyond the cursor, or from the nearer end of the
// order (a page in the back half is counted from the end, so the last page is as quick
// as the first).
struct PageRead {
  std::string where;  // " AND …" beyond the cursor
  std::vector<Value> args;
  std::string order;
  long long offset = 0, limit = 0;
  bool reversed = false;  // the rows come last first
};
PageRead pageRead(const CompiledQuery& q, long long total, const std::string& cursorWhere,
                  const std::vector<Value>& cursorArgs) {
  PageRead p{cursorWhere, cursorArgs, q.orderBy, q.offset, q.limit, false};
  if (q.cursor) {
    if (q.cursorBefore) {
      p.order = reversedOrder(q);
      p.reversed = true;
    }
  } else if (q.offset > total / 2 && q.offset < total) {
    p.order = reversedOrder(q);
    p.reversed = true;
    p.limit = std::min(q.limit, total - q.offset);
    p.offset = total - q.offset - p.limit;
  }
  return p;
}
void readPage(EmbeddedCore& core, sql::Connection& conn, const Collection& c,
              const CompiledQuery& q, const std::string& head, std::vector<Value> args,
              const PageRead& p, DocumentList& out) {
  Statement page(conn.handle(), head + p.where + " ORDER BY " + p.order + " LIMIT ? OFFSET ?");
  args.insert(args.end(), p.args.begin(), p.args.end());
  args.push_back(p.limit);
  args.push_back(p.offset);
  page.bindAll(args);
  const auto first = out.documents.size();
  while (page.step()) out.documents.push_back(core.documentJson(page, c, q.select));
  if (p.reversed)
    std::reverse(out.documents.begin() + static_cast<std::ptrdiff_t>(first), out.documents.end());
}
}  // namespace

DocumentList EmbeddedBackend::listDocuments(const std::string& db, const std::string& coll,
                                            const std::vector<std::string>& queries) {
  KV_WHO;
  Collection c = core_->collection(db, coll);
  Grant g = grant(w, c, "read");
  CompiledQuery q = compileQueries(queries, core_->attributeInfo(c.ckey));
  // A guest's read never adds an index (anyone could make the shop's writes slower for
  // good); an attribute without its index is read without one.
  const bool mayIndex = w.elevated || !w.userId.empty();
  for (const auto& a : q.orderAttributes) {
    if (core_->ensureIndex(c.ckey, a, mayIndex)) continue;
    if (q.leadingOrder == a) q.leadingOrder.clear();
    for (auto& j : q.conjuncts)
      if (j.kind == Conjunct::Kind::Index && j.attribute == a) j.kind = Conjunct::Kind::Other;
  }
  // a search ordered by two attributes walks their joint order index
  if (!q.textSearch || q.leadingOrder.empty() || q.orderPair.empty() ||
      !core_->ensureOrderIndex(c.ckey, q.orderPair, mayIndex))
    q.orderPair.clear();
  // the collection number is written out so that the collection's own indexes apply
  std::string rights;
  std::vector<Value> rightsArgs;
  if (g == Grant::PerDocument) {
    rights = " AND EXISTS (SELECT 1 FROM json_each(d.perms) p WHERE p.value IN (";
    for (size_t i = 0; i < w.roles.size(); ++i) {
      rights += i ? ", ?" : "?";
      rightsArgs.push_back(perm("read", w.roles[i]));
    }
    rights += "))";
  }
  // keyset paging: the cursor's place in the order
  std::string cursorWhere;
  std::vector<Value> cursorArgs;
  bool seeks = false;  // a bound on the leading order term lets the read seek in its index
  if (q.cursor) {
    Statement at(conn.handle(),
                 "SELECT " + orderKeyColumns(q) + " FROM docs d WHERE d.ckey = ? AND d.id = ?");
    at.bindAll({c.ckey, *q.cursor});
    if (!at.step())
      throw BackendException(400, "general_cursor_not_found",
                             "Document '" + *q.cursor + "' for the 'cursor' value not found.");
    std::vector<Value> place;
    for (std::size_t i = 0; i <= q.orderTerms.size(); ++i)
      place.push_back(at.value(static_cast<int>(i)));
    at.reset();
    cursorWhere = " AND " + cursorCondition(q, place, q.cursorBefore, cursorArgs);
    if (!q.leadingOrder.empty() && !std::holds_alternative<std::nullptr_t>(place[0])) {
      const std::string& x = q.orderTerms[0].expression;
      // beyond the cursor in the direction of larger values nothing is missing; towards
      // smaller ones the missing values (sorted first) come too, unless there are none
      if (q.orderTerms[0].descending == q.cursorBefore) {
        cursorWhere += " AND " + x + " >= ? COLLATE KVNOCASE";
        seeks = true;
      } else if (core_->noneMissing(c.ckey, q.leadingOrder)) {
        cursorWhere += " AND " + x + " <= ? COLLATE KVNOCASE";
        seeks = true;
      }
      if (seeks) cursorArgs.push_back(place[0]);
    }
  }
  DocumentList out;
  if (q.textSearch && std::any_of(q.conjuncts.begin(), q.conjuncts.end(),
                                  [](const auto& j) { return j.kind == Conjunct::Kind::Text; })) {
    if (mayIndex)
      for (const auto& j : q.conjuncts)
        if (j.kind == Conjunct::Kind::Text && j.shortNeedle)
          core_->noteShortSearch(c.ckey, j.textIds);
    SearchSnapshot snapshot(conn);
    MatchSearch{*core_,      conn,        c,           q, rights, rightsArgs,
                &cursorWhere, &cursorArgs, snapshot.began}
        .run(out);
    return out;
  }
  if (mayIndex) core_->readTextColumnsAhead(c.ckey);
  std::string where = "d.ckey = " + std::to_string(c.ckey) + " AND " + q.where + rights;
  std::vector<Value> args = q.whereArgs;
  args.insert(args.end(), rightsArgs.begin(), rightsArgs.end());
  const std::string columns =
      "SELECT d.id, d.created, d.updated, d.perms, d.data FROM docs d WHERE ";
  if (q.where == "1" && g == Grant::Full) {
    // no filter: the count is kept with the collection, the page comes from the order index
    out.total = core_->documentsIn(c.ckey);
    if (!q.cursor && q.offset < out.total &&
        std::min(q.offset, out.total - q.offset) >= kOrderWalkLimit &&
        core_->readRankedPage(c, q, where, args, out.total, out))
      return out;
    readPage(*core_, conn, c, q, columns + where, args,
             pageRead(q, out.total, cursorWhere, cursorArgs), out);
    return out;
  }
  if (!q.textSearch && !q.leadingOrder.empty()) {
    // Equality filters are answered from their indexes: the total by counting there, the
    // page by walking the order index while most documents match, else by sorting the
    // few matches.
    const std::string countSql = "SELECT count(*) FROM docs d WHERE " + where;
    std::string key = countSql;
    for (const auto& a : args) {
      key += '\x1f' + std::to_string(a.index()) + ':';
      if (auto n = std::get_if<long long>(&a)) key += std::to_string(*n);
      if (auto d = std::get_if<double>(&a)) key += num::shortest(*d);
      if (auto t = std::get_if<std::string>(&a)) key += std::to_string(t->size()) + ':' + *t;
    }
    if (auto known = core_->cachedCount(key)) {
      out.total = *known;
    } else if (auto counted = rights.empty() ? core_->countedTotal(c.ckey, q) : std::nullopt) {
      out.total = *counted;
    } else if (auto matches = MatchSearch{*core_, conn, c, q, rights, rightsArgs}.indexed()) {
      out.total = static_cast<long long>(matches->size());
      core_->keepCount(key, out.total);
    } else {
      Statement count(conn.handle(), countSql);
      count.bindAll(args);
      count.step();
      out.total = count.integer(0);
      core_->keepCount(key, out.total);
    }
    if (out.total <= q.offset || q.limit == 0) return out;
    const PageRead p = pageRead(q, out.total, cursorWhere, cursorArgs);
    // rows read along the order index until the page is full
    const long long walk =
        (p.offset + p.limit) * std::max(core_->documentsIn(c.ckey), 1LL) / out.total;
    if (!q.cursor && walk >= kOrderWalkLimit && q.orderTerms.size() == 1 && rights.empty() &&
        core_->readRankedPage(c, q, where, args, out.total, out))
      return out;
    if (!q.cursor && walk >= kOrderWalkLimit && q.orderTerms.size() == 1)
      if (auto matches = MatchSearch{*core_, conn, c, q, rights, rightsArgs}.indexed()) {
        // A page far from both ends: the filters' index entries and the order index's
        // are read, not the documents passed over.
        std::vector<bool> wanted(matches->empty() ? 0 : matches->back() + 1);
        for (long long seq : *matches) wanted[static_cast<std::size_t>(seq)] = true;
        Statement order(conn.handle(), "SELECT d.seq FROM docs d INDEXED BY " +
                                           EmbeddedCore::indexName(c.ckey, q.leadingOrder) +
                                           " WHERE d.ckey = " + std::to_string(c.ckey) +
                                           " ORDER BY " + p.order);
        std::vector<long long> page;
        long long skip = p.offset;
        while (static_cast<long long>(page.size()) < p.limit && order.step()) {
          const auto seq = static_cast<std::size_t>(order.integer(0));
          if (seq >= wanted.size() || !wanted[seq] || skip-- > 0) continue;
          page.push_back(order.integer(0));
        }
        if (p.reversed) std::reverse(page.begin(), page.end());
        Statement one(
            conn.handle(),
            "SELECT d.id, d.created, d.updated, d.perms, d.data FROM docs d WHERE d.seq = ?");
        for (long long seq : page) {
          one.bind(1, seq);
          if (one.step()) out.documents.push_back(core_->documentJson(one, c, q.select));
          one.reset();
        }
        return out;
      }
    std::string from = "docs d";
    if (q.cursor ? seeks : walk < kOrderWalkLimit)
      from += " INDEXED BY " + EmbeddedCore::indexName(c.ckey, q.leadingOrder);
    readPage(*core_, conn, c, q,
             "SELECT d.id, d.created, d.updated, d.perms, d.data FROM " + from + " WHERE " + where,
             args, p, out);
    return out;
  }
  // filters are evaluated once: all matches in order, then the page is read by key
  std::vector<long long> matches;
  {
    Statement st(conn.handle(), "SELECT d.seq FROM docs d WHERE " + where + " ORDER BY " +
                                    (q.textSearch ? q.orderByMatches : q.orderBy));
    st.bindAll(args);
    while (st.step()) matches.push_back(st.integer(0));
  }
  out.total = static_cast<long long>(matches.size());
  if (q.cursor) {
    readPage(*core_, conn, c, q, columns + where, args,
             pageRead(q, out.total, cursorWhere, cursorArgs), out);
    return out;
  }
  Statement one(conn.handle(),
                "SELECT d.id, d.created, d.updated, d.perms, d.data FROM docs d WHERE d.seq = ?");
  for (long long i = q.offset; i < out.total && i < q.offset + q.limit; ++i) {
    one.bind(1, matches[static_cast<size_t>(i)]);
    if (one.step()) out.documents.push_back(core_->documentJson(one, c, q.select));
    one.reset();
  }
  return out;
}

namespace {
struct Row {
  long long seq = 0;
  std::string id, created, updated;
  Json perms, data;
};
std::optional<Row> readRow(sql::Connection& conn, long long ckey, const std::string& id) {
  Statement st(conn.handle(),
               "SELECT seq, id, created, updated, perms, data FROM docs WHERE ckey = ? AND id = ?");
  st.bindAll({ckey, id});
  if (!st.step()) return std::nullopt;
  return Row{st.integer(0),
             st.text(1),
             st.text(2),
             st.text(3),
             parseOr(st.text(4), Json::array()),
             parseOr(st.text(5), Json::object())};
}
Json rowJson(const Row& r, const Collection& c) {
  Json out = r.data;
  out["$id"] = r.id;
  out["$createdAt"] = r.created;
  out["$updatedAt"] = r.updated;
  out["$permissions"] = r.perms;
  out["$databaseId"] = c.db;
  out["$collectionId"] = c.id;
  return out;
}
[[noreturn]] void documentMissing() {
  notFound("document_not_found", "Document with the requested ID could not be found.");
}
// The row to change: 404 when missing, 401 without the right to the action.
std::optional<Row> writableRow(sql::Connection& conn, const Collection& c, Grant g, const Who& w,
                               const std::string& id, const char* action) {
  auto r = readRow(conn, c.ckey, id);
  if (!r) documentMissing();
  if (g == Grant::PerDocument && !listed(stringList(r->perms), action, w)) unauthorized();
  return r;
}
}  // namespace

Json EmbeddedBackend::getDocument(const std::string& db, const std::string& coll,
                                  const std::string& id, const std::vector<std::string>& queries) {
  KV_WHO;
  Collection c = core_->collection(db, coll);
  Grant g = grant(w, c, "read");
  CompiledQuery q = compileQueries(queries);
  Statement st(conn.handle(),
               "SELECT d.id, d.created, d.updated, d.perms, d.data FROM docs d WHERE d.ckey = ? "
               "AND d.id = ?");
  st.bindAll({c.ckey, id});
  if (!st.step()) documentMissing();
  if (g == Grant::PerDocument && !listed(stringList(parseOr(st.text(3), Json::array())), "read", w))
    documentMissing();
  return core_->documentJson(st, c, q.select);
}

namespace {
void emitDocument(EmbeddedCore& core, const Collection& c, const std::string& id,
                  const std::string& action, const Json& doc) {
  core.addEvent("document", c.db, c.id, id, action, readers(c, stringList(doc["$permissions"])),
                doc);
}
}  // namespace

Json EmbeddedBackend::createDocument(const std::string& db, const std::string& coll,
                                     const std::string& documentId, const Json& data,
                                     const std::optional<std::vector<std::string>>& permissions) {
  Json clean = checkedData(data);
  std::string id = newId(documentId);
  KV_WHO;
  const GivenTimes given = givenTimes(w, data);
  Collection c = core_->collection(db, coll);
  if (grant(w, c, "create") != Grant::Full) unauthorized();
  auto perms = checkedPermissions(w, permissions);
  core_->checkStructure(c, clean, true);
  sql::Transaction tx(conn);
  if (readRow(conn, c.ckey, id))
    throw BackendException(
        409, "document_already_exists",
        "Document with the requested ID already exists. Try again with a different ID or use "
        "ID.unique() to generate a unique ID.");
  const std::string now = serverTimestamp();
  const std::string created = given.created.value_or(now), updated = given.updated.value_or(now);
  Statement st(
      conn.handle(),
      "INSERT INTO docs(ckey, id, created, updated, perms, data) VALUES (?, ?, ?, ?, ?, ?)");
  st.bindAll({c.ckey, id, created, updated, Json(perms).dump(), clean.dump()}).run();
  Row r{conn.lastInsertId(), id, created, updated, Json(perms), clean};
  core_->countDocuments(c.ckey, 1);
  core_->moveValueCounts(c.ckey, core_->countedValues(c.ckey, nullptr), &clean);
  core_->writeSearch(r.seq, clean, c.ckey, true);
  Json doc = rowJson(r, c);
  emitDocument(*core_, c, id, "create", doc);
  tx.commit();
  return doc;
}

namespace {
Json writeRow(EmbeddedCore& core, const Collection& c, Row& r, const std::string& action,
              const EmbeddedCore::CountedValues& before,
              const std::optional<std::string>& updated = std::nullopt) {
  r.updated = updated.value_or(serverTimestamp());
  Statement st(core.conn->handle(),
               "UPDATE docs SET created = ?, updated = ?, perms = ?, data = ? WHERE seq = ?");
  st.bindAll({r.created, r.updated, r.perms.dump(), r.data.dump(), r.seq}).run();
  core.moveValueCounts(c.ckey, before, &r.data);  // after the row: a block split reads it
  core.writeSearch(r.seq, r.data, c.ckey);
  Json doc = rowJson(r, c);
  emitDocument(core, c, r.id, action, doc);
  return doc;
}
}  // namespace

Json EmbeddedBackend::updateDocument(const std::string& db, const std::string& coll,
                                     const std::string& id, const Json& data,
                                     const std::optional<std::vector<std::string>>& permissions) {
  Json clean = checkedData(data);
  KV_WHO;
  const GivenTimes given = givenTimes(w, data);
  Collection c = core_->collection(db, coll);
  Grant g = grant(w, c, "update");
  core_->checkStructure(c, clean, false);
  sql::Transaction tx(conn);
  auto r = writableRow(conn, c, g, w, id, "update");
  const auto before = core_->countedValues(c.ckey, &r->data);
  if (given.created) r->created = *given.created;
  for (auto it = clean.begin(); it != clean.end(); ++it) r->data[it.key()] = it.value();
  if (r->data.size() > kMaxDocumentAttributes)  // several small updates add up too
    invalidStructure("more than " + std::to_string(kMaxDocumentAttributes) + " attributes");
  if (permissions) r->perms = Json(checkedPermissions(w, permissions));
  Json doc = writeRow(*core_, c, *r, "update", before, given.updated);
  tx.commit();
  return doc;
}

void EmbeddedBackend::deleteDocument(const std::string& db, const std::string& coll,
                                     const std::string& id) {
  KV_WHO;
  Collection c = core_->collection(db, coll);
  Grant g = grant(w, c, "delete");
  sql::Transaction tx(conn);
  auto r = writableRow(conn, c, g, w, id, "delete");
  Statement del(conn.handle(), "DELETE FROM docs WHERE seq = ?");
  del.bind(1, r->seq).run();
  core_->removeSearch(r->seq, c.ckey);
  core_->noteSecretsGone(r->seq, r->data);
  core_->countDocuments(c.ckey, -1);
  core_->moveValueCounts(c.ckey, core_->countedValues(c.ckey, &r->data), nullptr);
  emitDocument(*core_, c, id, "delete", rowJson(*r, c));
  tx.commit();
}

Json EmbeddedBackend::changeAttribute(const std::string& db, const std::string& coll,
                                      const std::string& id, const std::string& attribute,
                                      double delta, std::optional<double> bound) {
  checkAttributeName(attribute);
  if (isSystemAttribute(attribute))
    throw BackendException(400, "attribute_type_invalid",
                           "Attribute " + attribute + " is not numeric");
  KV_WHO;
  Collection c = core_->collection(db, coll);
  Grant g = grant(w, c, "update");
  if (const AttributeRules* rules = core_->rulesFor(c.ckey)) {
    auto a = rules->byKey.find(attribute);
    if (a == rules->byKey.end())
      throw BackendException(
          404, "attribute_not_found", "Attribute not found",
          "collection \"" + c.name + "\" (" + c.id + "), attribute \"" + attribute + "\"");
    if (a->second.array ||
        (a->second.type != AttributeType::integer && a->second.type != AttributeType::floating))
      throw BackendException(400, "attribute_type_invalid",
                             "Attribute " + attribute + " is not numeric");
  }
  sql::Transaction tx(conn);
  auto r = writableRow(conn, c, g, w, id, "update");
  const auto before = core_->countedValues(c.ckey, &r->data);
  Json& cur = r->data[attribute];
  if (!cur.is_null() && !cur.is_number())
    throw BackendException(400, "attribute_type_invalid",
                           "Attribute " + attribute + " is not numeric");
  double now = cur.is_null() ? 0 : cur.get<double>();
  double next = now + delta;
  if (bound && ((delta >= 0 && next > *bound) || (delta < 0 && next < *bound)))
    throw BackendException(400, "attribute_limit_exceeded",
                           "Attribute value exceeds the allowed limit");
  auto outOfRange = [&]() {
    throw BackendException(400, "attribute_limit_exceeded",
                           "Attribute value would leave the range of a 64-bit number");
  };
  // a whole number stays whole and must not wrap around
  if ((cur.is_null() || cur.is_number_integer()) && std::trunc(delta) == delta) {
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (std::fabs(delta) >= kTwoTo63 ||
        (cur.is_number_unsigned() &&
         cur.get<unsigned long long>() > static_cast<unsigned long long>(LLONG_MAX)))
      outOfRange();
    long long result = 0;
    if (__builtin_add_overflow(cur.is_null() ? 0LL : cur.get<long long>(),
                               static_cast<long long>(delta), &result))
      outOfRange();
    cur = result;
  } else {
    if (!std::isfinite(next)) outOfRange();
    cur = next;
  }
  Json doc = writeRow(*core_, c, *r, "update", before);
  tx.commit();
  return doc;
}

namespace {
// NaN and infinity would be stored as null; NaN as a bound would bound nothing.
void checkStep(double value, std::optional<double> bound) {
  if (!std::isfinite(value) || (bound && std::isnan(*bound)))
    throw BackendException(400, "general_argument_invalid", "Value must be a finite number");
  if (value <= 0) throw BackendException(400, "general_argument_invalid", "Value must be positive");
}
}  // namespace

Json EmbeddedBackend::incrementDocumentAttribute(const std::string& db, const std::string& coll,
                                                 const std::string& id,
                                                 const std::string& attribute, double value,
                                                 std::optional<double> max) {
  checkStep(value, max);
  return changeAttribute(db, coll, id, attribute, value, max);
}
Json EmbeddedBackend::decrementDocumentAttribute(const std::string& db, const std::string& coll,
                                                 const std::string& id,
                                                 const std::string& attribute, double value,
                                                 std::optional<double> min) {
  checkStep(value, min);
  return changeAttribute(db, coll, id, attribute, -value, min);
}
}  // namespace korvanto::backend
