// List reads: filters, order, keyset and offset pages, and the choice between the totals and
// ranks kept beside the documents, an index's entries and counting the rows.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/number_text.h"
#include "platform/backend/embedded/embedded_backend.h"
#include "platform/backend/embedded/embedded_internal.h"
#include "platform/backend/embedded/query_compiler.h"
#include "platform/backend/embedded/sqlite_db.h"

namespace korvanto::backend {

namespace {
// Rows read along an order index to fill a page before sorting the matches is cheaper.
constexpr long long kOrderWalkLimit = 20'000;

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
    searchDocuments(*core_, conn, c, q, rights, rightsArgs, cursorWhere, cursorArgs, out);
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
    } else if (auto matches = indexedMatches(*core_, conn, c, q, rights)) {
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
      if (auto matches = indexedMatches(*core_, conn, c, q, rights)) {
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
}  // namespace korvanto::backend
