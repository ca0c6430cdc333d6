// A text search's page in the query's order: walked along an order index while matches
// lie early in it, else the matches sorted.
#include <algorithm>
#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "platform/backend/embedded/embedded_internal.h"
#include "platform/backend/embedded/query_compiler.h"
#include "platform/backend/embedded/sqlite_db.h"

namespace korvanto::backend {

namespace {
struct MatchOrder {
  sql::Connection& conn;
  const Collection& c;
  const CompiledQuery& q;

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

std::vector<long long> searchPage(sql::Connection& conn, const Collection& c,
                                  const CompiledQuery& q, const std::vector<long long>& matches,
                                  long long all) {
  return MatchOrder{conn, c, q}.page(matches, all);
}
}  // namespace korvanto::backend
