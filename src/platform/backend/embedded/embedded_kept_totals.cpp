// Which ranks of orders and totals of filter sets a collection keeps, and making them: at
// provisioning and at the first start of a newer version, with progress, never in the
// middle of a screen's read (a million jobs take seconds per rank order or set).
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend/embedded/embedded_internal.h"

namespace korvanto::backend {

std::string countedSetName(const std::vector<std::string>& attrs) {
  std::string out;
  for (const auto& a : attrs) out += (out.empty() ? "" : ",") + a;
  return out;
}
std::vector<std::string> countedSetAttrs(const std::string& name) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (std::size_t comma; (comma = name.find(',', from)) != std::string::npos; from = comma + 1)
    out.push_back(name.substr(from, comma - from));
  out.push_back(name.substr(from));
  return out;
}

namespace {
// Kept per collection at most: rank orders (every subset of four attributes) and counted
// sets.
constexpr long long kRankOrdersPerCollection = 16;
constexpr long long kCountedSets = 16;

[[noreturn]] void invalidKeptTotals(const std::string& message) {
  throw BackendException(400, "kept_totals_invalid", message);
}

// What the lists need kept: rank orders as (attribute, set name), sets of two or more.
struct KeptPlan {
  std::set<std::pair<std::string, std::string>> ranks;
  std::set<std::string> sets;
  std::set<std::string> attributes;  // each needs its index and its values counted
};

KeptPlan keptPlanOf(const std::vector<KeptList>& lists) {
  KeptPlan plan;
  for (const auto& list : lists) {
    checkAttributeName(list.order);
    if (isSystemAttribute(list.order)) invalidKeptTotals("A kept order is of an attribute.");
    plan.attributes.insert(list.order);
    // no filter sets: the list is read unfiltered only
    const auto filterSets =
        list.filterSets.empty() ? std::vector<std::vector<std::string>>{{}} : list.filterSets;
    for (const auto& given : filterSets) {
      const std::set<std::string> unique(given.begin(), given.end());
      if (unique.size() != given.size() || unique.size() > EmbeddedCore::kCountedSetSize)
        invalidKeptTotals("A kept filter set holds up to " +
                          std::to_string(EmbeddedCore::kCountedSetSize) +
                          " attributes, each once.");
      const std::vector<std::string> set(unique.begin(), unique.end());  // sorted by name
      for (const auto& a : set) {
        checkAttributeName(a);
        if (isSystemAttribute(a)) invalidKeptTotals("A kept filter is of an attribute.");
        plan.attributes.insert(a);
      }
      // every subset: the filters every document passes are left out of a read's set
      for (unsigned mask = 0; mask < (1u << set.size()); ++mask) {
        std::vector<std::string> subset;
        for (std::size_t i = 0; i < set.size(); ++i)
          if (mask & (1u << i)) subset.push_back(set[i]);
        plan.ranks.insert({list.order, countedSetName(subset)});
        if (subset.size() >= 2) plan.sets.insert(countedSetName(subset));
      }
    }
  }
  if (static_cast<long long>(plan.ranks.size()) > kRankOrdersPerCollection ||
      static_cast<long long>(plan.sets.size()) > kCountedSets)
    invalidKeptTotals("Too many kept orders or filter sets for one collection.");
  return plan;
}

// What the collection keeps now.
KeptPlan keptNow(sql::Connection& conn, long long ckey) {
  KeptPlan now;
  Statement orders(conn.handle(), "SELECT attr, filter FROM rank_orders WHERE ckey = ?");
  orders.bind(1, ckey);
  while (orders.step()) now.ranks.insert({orders.text(0), orders.text(1)});
  Statement sets(conn.handle(), "SELECT attrs FROM counted_sets WHERE ckey = ?");
  sets.bind(1, ckey);
  while (sets.step()) now.sets.insert(sets.text(0));
  return now;
}

// What the plan needs that the collection does not keep, as passes over the documents:
// the filter sets of one order attribute's missing rank orders (one pass each attribute),
// then every missing set of totals (one pass together).
std::vector<std::pair<std::string, std::vector<std::string>>> keptPassesMissing(
    const KeptPlan& plan, const KeptPlan& now) {
  std::map<std::string, std::vector<std::string>> ranks;
  for (const auto& r : plan.ranks)
    if (!now.ranks.count(r)) ranks[r.first].push_back(r.second);
  std::vector<std::pair<std::string, std::vector<std::string>>> out(ranks.begin(), ranks.end());
  std::vector<std::string> sets;
  for (const auto& s : plan.sets)
    if (!now.sets.count(s)) sets.push_back(s);
  if (!sets.empty()) out.push_back({"", sets});  // "": no order, the sets
  return out;
}

}  // namespace

long long EmbeddedBackend::keptTotalsToMake(const std::string& db, const std::string& id,
                                            const std::vector<KeptList>& lists) {
  KV_WHO;
  if (!w.elevated) unauthorized();
  const Collection c = core_->collection(db, id);
  const KeptPlan plan = keptPlanOf(lists);
  return static_cast<long long>(keptPassesMissing(plan, keptNow(conn, c.ckey)).size()) *
         core_->documentsIn(c.ckey);
}

void EmbeddedBackend::prepareKeptTotals(const std::string& db, const std::string& id,
                                        const std::vector<KeptList>& lists,
                                        const PreparationProgress& progress) {
  KV_WHO;
  if (!w.elevated) unauthorized();
  const Collection c = core_->collection(db, id);
  const KeptPlan plan = keptPlanOf(lists);
  for (const auto& a : plan.attributes)
    if (!core_->ensureIndex(c.ckey, a, true))
      invalidKeptTotals("The collection has no room for the index of \"" + a + "\".");
  const KeptPlan now = keptNow(conn, c.ckey);
  const bool dropsSome = std::any_of(now.ranks.begin(), now.ranks.end(),
                                     [&](const auto& r) { return !plan.ranks.count(r); }) ||
                         std::any_of(now.sets.begin(), now.sets.end(),
                                     [&](const auto& s) { return !plan.sets.count(s); });
  if (dropsSome) {
    // what no list reads any more would only slow each write down
    sql::Transaction tx(conn);
    Statement dropBlocks(conn.handle(),
                         "DELETE FROM rank_counts WHERE block IN (SELECT b.id FROM rank_blocks b "
                         "JOIN rank_orders o ON o.id = b.rank_order WHERE o.ckey = ? AND "
                         "o.attr = ? AND o.filter = ?)");
    Statement dropOrder(conn.handle(),
                        "DELETE FROM rank_blocks WHERE rank_order IN (SELECT id FROM rank_orders "
                        "WHERE ckey = ? AND attr = ? AND filter = ?)");
    Statement dropRanks(conn.handle(),
                        "DELETE FROM rank_orders WHERE ckey = ? AND attr = ? AND filter = ?");
    for (const auto& r : now.ranks)
      if (!plan.ranks.count(r))
        for (Statement* st : {&dropBlocks, &dropOrder, &dropRanks}) {
          st->bindAll({c.ckey, r.first, r.second}).run();
          st->reset();
        }
    Statement dropCounts(conn.handle(), "DELETE FROM set_counts WHERE ckey = ? AND attrs = ?");
    Statement dropSet(conn.handle(), "DELETE FROM counted_sets WHERE ckey = ? AND attrs = ?");
    for (const auto& s : now.sets)
      if (!plan.sets.count(s))
        for (Statement* st : {&dropCounts, &dropSet}) {
          st->bindAll({c.ckey, s}).run();
          st->reset();
        }
    tx.commit();
  }
  const auto passes = keptPassesMissing(plan, now);
  if (passes.empty()) return;
  const long long documents = core_->documentsIn(c.ckey);
  const long long total = static_cast<long long>(passes.size()) * documents;
  long long done = 0;
  auto tell = [&](long long passed) {
    if (progress && total > 0) progress(done + std::min(passed, documents), total);
  };
  tell(0);
  for (const auto& [order, names] : passes) {
    if (order.empty())
      core_->startSetTotals(c.ckey, names, tell);
    else
      core_->makeRankOrders(c.ckey, order, names, tell);
    done += documents;
    tell(0);
  }
}

}  // namespace korvanto::backend
