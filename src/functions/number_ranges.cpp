#include "functions/number_ranges.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/logger.h"
#include "core/record_json.h"
#include "packages/repository_frame/repository_frame.h"
#include "packages/store_repository/store_repo.h"

// Numbers are stored as texts and the index orders them as texts ("99999" above
// "100000"). Texts of one length sort as their values do, so the check reads index
// ranges of one length at a time: the lengths in use are taken from the lexically
// highest number and the range's own counter (the program numbers upwards from it).
// A number longer than both hints hides among shorter ones there; the numeric copy
// "numberValue" that customers, jobs and invoices carry finds it by value.

namespace korvanto {

namespace number_ranges_impl {

namespace Query = backend::Query;

constexpr long long kRangePage = 500;

// A whole number written in decimal digits without leading zero; anything else is no
// number in use.
std::optional<long long> valueOfNumberText(const std::string& text) {
  const Json value = json::numberValue(text);  // as the records write their copy
  if (value.is_null()) return std::nullopt;
  return value.get<long long>();
}

std::string lowestOfLength(size_t digits) { return "1" + std::string(digits - 1, '0'); }
// Above every digit text of this length and below none longer that starts with nines.
std::string aboveLength(size_t digits) { return std::string(digits, '9') + "~"; }

// One collection's numbers (customers split by category) read through the index.
struct NumberIndex {
  backend::Databases db;
  std::string database;
  const char* collection;
  std::vector<std::string> filters;

  std::vector<std::string> texts(const std::string& from, const std::string& to, bool ascending,
                                 long long limit) const {
    std::vector<std::string> q = filters;
    q.push_back(Query::select({"number"}));
    q.push_back(Query::between("number", from, to));
    q.push_back(ascending ? Query::orderAsc("number") : Query::orderDesc("number"));
    q.push_back(Query::limit(limit));
    std::vector<std::string> out;
    for (const auto& d : db.listDocuments(database, collection, q).documents) {
      auto it = d.find("number");
      if (it != d.end() && it->is_string()) out.push_back(it->get<std::string>());
    }
    return out;
  }

  // Walks [from, to] in text order, page by page, until visit returns true.
  template <class Visit>
  void walk(std::string from, std::string to, bool ascending, Visit visit) const {
    // Most walks end on their first text: a small first page, then large ones.
    for (long long limit = 8;; limit = kRangePage) {
      const auto page = texts(from, to, ascending, limit);
      for (const auto& t : page)
        if (visit(t)) return;
      if (static_cast<long long>(page.size()) < limit || page.back().empty()) return;
      // Past the last text read (equal texts on one page boundary are read once more).
      const std::string& last = page.back();
      if (ascending) {
        from = last + " ";
      } else {
        std::string below = last;
        below.back() = static_cast<char>(below.back() - 1);
        to = below + "~";
      }
      if (from > to) return;
    }
  }

  bool exists(const std::string& text) const {
    std::vector<std::string> q = filters;
    q.push_back(Query::select({"number"}));
    q.push_back(Query::equal("number", text));
    q.push_back(Query::limit(1));
    return !db.listDocuments(database, collection, q).documents.empty();
  }

  // The most digits among the lexically highest number of each leading digit.
  size_t lengthOfTextTops() const {
    size_t digits = 0;
    for (char lead = '1'; lead <= '9'; ++lead)
      walk(std::string(1, lead), std::string(1, lead) + "~", false, [&](const std::string& t) {
        if (!valueOfNumberText(t)) return false;
        digits = std::max(digits, t.size());
        return true;
      });
    return digits;
  }

  // The highest number of the given length (longer ones read on the way count too).
  long long highestOfLength(size_t digits) const {
    long long top = 0;
    walk(lowestOfLength(digits), aboveLength(digits), false, [&](const std::string& t) {
      auto v = valueOfNumberText(t);
      if (!v || t.size() < digits) return false;
      top = std::max(top, *v);
      return t.size() == digits;
    });
    return top;
  }

  // The highest numeric copy ("numberValue") from `wanted` on, read from its index: finds a
  // number longer than every hint the text ranges start from. Bounded below, so the read
  // (and the count the backend makes of it) covers the few numbers at or above `wanted`.
  std::optional<long long> highestValueFrom(long long wanted) const {
    std::vector<std::string> q = filters;
    q.push_back(Query::select({"numberValue"}));
    q.push_back(Query::between("numberValue", wanted, 999'999'999'999'999'999LL));
    q.push_back(Query::orderDesc("numberValue"));
    q.push_back(Query::limit(1));
    for (const auto& d : db.listDocuments(database, collection, q).documents) {
      auto it = d.find("numberValue");
      if (it != d.end() && it->is_number_integer()) return it->get<long long>();
    }
    return std::nullopt;
  }

  // The highest number in use when it is at least `wanted`: by the numeric copies, and
  // by the text ranges for documents without one (written before it existed or by a
  // writer that does not know it).
  std::optional<long long> highestFrom(long long wanted, long long counter) const {
    auto highest = inUseFrom(wanted, counter);
    if (auto v = highestValueFrom(wanted)) highest = std::max(highest.value_or(0), *v);
    return highest;
  }

  // The highest number in use by the text ranges when it is at least `wanted`.
  std::optional<long long> inUseFrom(long long wanted, long long counter) const {
    const std::string w = std::to_string(wanted);
    size_t longest = lengthOfTextTops();
    if (auto c = counter > 0 ? std::optional(std::to_string(counter)) : std::nullopt;
        c && c->size() > longest && exists(*c))
      longest = c->size();
    if (longest > w.size()) return highestOfLength(longest);  // any longer number is above
    bool found = false;
    walk(w, aboveLength(w.size()), true, [&](const std::string& t) {
      auto v = valueOfNumberText(t);
      found = v && *v >= wanted;
      return found;
    });
    if (!found) return std::nullopt;
    return highestOfLength(w.size());
  }
};

struct Refusal {
  std::string text;
};

long long wantedNumber(const Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_number_integer() || it->get<long long>() < 1 ||
      it->get<long long>() > 100'000'000'000'000'000LL)
    throw Refusal{"Ungültige Anfrage."};
  return it->get<long long>();
}

std::string answerNumberRanges(const backend::FunctionCall& call) {
  try {
    const Json body = Json::parse(call.body, nullptr, false);
    if (!body.is_object() || !body.contains("storeID") || !body["storeID"].is_string())
      throw Refusal{"Ungültige Anfrage."};
    backend::Databases db(call.server);
    Json store;
    try {
      store = db.getDocument(ids::globalDatabase, ids::stores, body["storeID"].get<std::string>());
    } catch (const backend::BackendException& e) {
      if (e.code() == 404) throw Refusal{"Shop nicht gefunden."};
      throw;
    }
    const auto& teams = call.caller.teamIds;
    const std::string team = store.value("teamID", std::string());
    if (!call.caller.userId.empty() &&
        (team.empty() || std::find(teams.begin(), teams.end(), team) == teams.end()))
      throw Refusal{"Kein Zugriff auf die Daten dieses Shops."};
    const std::string database = store.value("storeSpecificDatabase", std::string());
    if (database.empty()) throw Refusal{"Kein Zugriff auf die Daten dieses Shops."};

    struct Range {
      const char* label;
      const char* wantedKey;
      const char* counterKey;
      const char* collection;
      std::vector<std::string> filters;
    };
    const Range ranges[] = {
        {"Kundennummer", "customerNumber", "customerNumber", ids::customers,
         {Query::notEqual("category", "Lieferant")}},
        {"Lieferantennummer", "vendorNumber", "deliveryNumber", ids::customers,
         {Query::equal("category", "Lieferant")}},
        {"Auftragsnummer", "jobNumber", "jobNumber", ids::jobs, {}},
        {"Rechnungsnummer", "invoiceNumber", "invoiceNumber", ids::invoices, {}}};
    Json errors = Json::array();
    for (const auto& r : ranges) {
      const long long wanted = wantedNumber(body, r.wantedKey);
      const NumberIndex index{db, database, r.collection, r.filters};
      if (auto highest = index.highestFrom(wanted, json::intOr(store, r.counterKey, 0)))
        errors.push_back(
            Json{{"label", r.label}, {"expected", *highest + 1}, {"entered", wanted}});
    }
    return Json{{"error", nullptr}, {"numbersErrors", errors}}.dump();
  } catch (const Refusal& r) {
    return Json{{"error", r.text}}.dump();
  } catch (const backend::BackendException& e) {
    return Json{{"error", e.message()}, {"code", e.code()}}.dump();
  }
}

}  // namespace number_ranges_impl

void registerNumberRangesFunction() {
  backend::FunctionRegistry::instance().add(ids::numberRangesFunction,
                                            number_ranges_impl::answerNumberRanges);
}

}  // namespace korvanto
