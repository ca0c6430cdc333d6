/*
 * Turns a list of JSON query texts into one CompiledQuery: SQL pieces for filter and order, with
 * the compared values kept apart as arguments for the ? marks. compileQueries reads paging, order
 * and selection itself and passes other methods to Compiler::filter, which recurses through
 * and/or. Each top-level filter is first classified, so that a search or a count can answer it
 * from an index instead of its SQL. Arguments are matched by position alone: SQL must be joined in
 * the order its values were pushed. Attribute names are pasted into the SQL and must pass
 * checkAttributeName first.
 */
#include "platform/backend/embedded/query_compiler.h"

#include <algorithm>
#include <climits>
#include <map>

#include "core/date_time.h"
#include "core/json.h"
#include "platform/backend/backend.h"

namespace korvanto::backend {

namespace {
// Must stay noreturn: toValue, parseText and filter end in a call to it without returning a value.
[[noreturn]] void invalid(const std::string& why) {
  throw BackendException(400, "general_query_invalid", "Invalid query: " + why);
}

// Booleans become 1 and 0, which is what json_extract gives for a stored true or false. The
// unsigned test has to come first, as is_number_integer holds for unsigned numbers too:
// 9223372036854775808 would turn negative as a long long and is passed on as a double.
sql::Value toValue(const Json& v) {
  if (v.is_null()) return nullptr;
  if (v.is_boolean()) return static_cast<long long>(v.get<bool>() ? 1 : 0);
  if (v.is_number_unsigned() && v.get<unsigned long long>() > LLONG_MAX) return v.get<double>();
  if (v.is_number_integer()) return v.get<long long>();
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) return v.get<std::string>();
  invalid("value must be a scalar");
}

// The trigram index needs at least three characters.
size_t codePoints(const std::string& s) {
  size_t n = 0;
  // Skips UTF-8 continuation bytes (10xxxxxx): "mü" has three bytes but counts as two.
  for (unsigned char ch : s)
    if ((ch & 0xC0) != 0x80) ++n;
  return n;
}

// And/or levels a query may have; the compiler recurses once per level.
constexpr int kMaxDepth = 64;

// The JSON levels of a query text, counted before parsing so that no deep text is ever
// parsed or copied: an and/or level takes a map and a list.
void checkTextDepth(const std::string& text) {
  // Brackets within strings are not counted, so a sub-query given as text passes as one string
  // here; it gets its own count when parsedQuery parses it, and the depth handed down in filter
  // limits the levels in total.
  int depth = 0;
  bool inString = false, escaped = false;
  for (char ch : text) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (ch == '\\')
        escaped = true;
      else if (ch == '"')
        inString = false;
    } else if (ch == '"') {
      inString = true;
    } else if (ch == '{' || ch == '[') {
      // 64 and/or levels take 128 brackets and the innermost filter's map and values list two
      // more, so 130 pass and the 131st is refused.
      if (++depth > 2 * kMaxDepth + 2) invalid("nested deeper than 64 levels");
    } else if (ch == '}' || ch == ']') {
      // A closing bracket too many takes the depth below zero; the parser stops at that same
      // bracket, so nothing after it is ever nested.
      --depth;
    }
  }
}

Json parseText(const std::string& text) {
  checkTextDepth(text);
  try {
    return Json::parse(text);
  } catch (const Json::exception&) {
    invalid("Syntax error");
  }
}

// A sub-query, given as a map or as its text; it must name its method.
Json parsedQuery(const Json& q) {
  Json out = q.is_string() ? parseText(q.get<std::string>()) : q;
  if (!out.is_object() || !out.contains("method") || !out["method"].is_string())
    invalid("Syntax error");
  // From here on callers read "method" as a string without testing it again.
  return out;
}

// A text field of a query: missing gives "", anything but a text is refused.
std::string field(const Json& q, const char* key) {
  if (!q.is_object() || !q.contains(key)) return "";
  // A key that is present but null is refused as well; only an absent key gives "".
  if (!q[key].is_string()) invalid(std::string(key) + " must be a text");
  return q[key].get<std::string>();
}

// The same for sorting queries only: what is not a text counts as missing.
std::string looseField(const Json& q, const char* key) {
  if (!q.is_object() || !q.contains(key) || !q[key].is_string()) return "";
  return q[key].get<std::string>();
}

// The queries a top-level filter stands for: the members of an "or", else itself.
std::vector<Json> alternatives(const Json& q) {
  // Goes one level deep: a member that is itself an "or" is returned as it stands, and classify
  // then finds neither kind for it.
  if (looseField(q, "method") != "or") return {q};
  std::vector<Json> out;
  for (const auto& sub : q["values"]) out.push_back(parsedQuery(sub));
  return out;
}

bool plainAttribute(const Json& q) {
  std::string a = looseField(q, "attribute");
  if (a.empty() || isSystemAttribute(a)) return false;
  try {
    checkAttributeName(a);
  } catch (const BackendException&) {
    // Not an error yet: filter checks the same name afterwards and raises it there.
    return false;
  }
  return true;
}

// Sorts a top-level filter into the kinds a text search can answer from an index: one
// word over text attributes (as a search box writes it), or equality / missing value
// of one attribute. Anything else stays a row filter.
void classify(Conjunct& c, const Json& q, const AttributeInfo& info) {
  std::vector<Json> alts;
  try {
    if (q.contains("values") && !q["values"].is_array()) return;
    alts = alternatives(q);
  } catch (const std::exception&) {
    // Swallowed because compileQueries runs filter on the same query next, which parses the
    // members again and reports the error.
    return;
  }
  if (alts.empty()) return;
  // Both kinds start as possible and each alternative can rule them out. They never both survive:
  // "contains" ends index, and any other method ends text.
  bool text = true, index = true;
  std::string needle, attribute = looseField(alts[0], "attribute");
  std::vector<long long> ids;
  std::vector<sql::Value> values;
  for (const auto& a : alts) {
    const std::string method = looseField(a, "method");
    const Json* vs = a.contains("values") && a["values"].is_array() ? &a["values"] : nullptr;
    const bool plain = plainAttribute(a);
    const std::string attr = looseField(a, "attribute");
    // Array attributes are left out because "contains" on them also looks for an equal list
    // member, which the text index cannot tell.
    if (!(method == "contains" && plain && vs && vs->size() == 1 && (*vs)[0].is_string() &&
          !info.isArray(attr) && (needle.empty() || (*vs)[0].get<std::string>() == needle)))
      text = false;
    if (text) {
      needle = (*vs)[0].get<std::string>();
      // An attribute without a text id adds nothing, just as stringContains leaves it out. The
      // list may stay empty; the filter then matches no document.
      if (auto id = info.textId(attr); id && std::find(ids.begin(), ids.end(), *id) == ids.end())
        ids.push_back(*id);
    }
    if (!plain || attr != attribute) {
      index = false;
    } else if (method == "isNull") {
      // A missing value joins the list as null, so "equal status [new, open]" or "isNull status"
      // ends up as the three values new, open and null of one attribute.
      values.push_back(nullptr);
    } else if (method == "equal" && vs && !vs->empty()) {
      // toValue throws for a list or map, which must not happen while sorting; filter refuses such
      // a value later.
      for (const auto& v : *vs) {
        if (v.is_structured())
          index = false;
        else
          values.push_back(toValue(v));
      }
    } else {
      index = false;
    }
  }
  const std::string folded = sql::fold(needle);
  // Counted on the folded text, since the index holds folded texts.
  const bool shortNeedle = codePoints(folded) < 3;
  // a short word holding NUL keeps the database's own comparison (the row filter)
  if (text && !folded.empty() && !(shortNeedle && folded.find('\0') != std::string::npos)) {
    c.kind = Conjunct::Kind::Text;
    c.needle = folded;
    c.shortNeedle = shortNeedle;
    c.textIds = ids;
  } else if (index) {
    // The kind narrowingFilters accepts: it adds up the kept totals of these values instead of
    // running the SQL. An empty needle of "contains" reaches neither branch and stays a row
    // filter.
    c.kind = Conjunct::Kind::Index;
    c.attribute = attribute;
    c.values = values;
  }
}

// Builds the SQL of one filter at a time while args runs on over all filters of a compileQueries
// call. text is set once any filter reads the text index; indexed gathers the attributes tested by
// equal or notEqual, for which an index is worthwhile.
struct Compiler {
  const AttributeInfo& info;
  std::vector<sql::Value> args;
  bool text = false;
  bool isArray(const std::string& a) { return info.isArray(a); }
  std::vector<std::string> indexed;

  // The order of calls is the order of the arguments. C++ leaves open which operand of + is
  // evaluated first, so no single expression may hold two calls of this with different values;
  // that is why between builds its text in two statements.
  std::string ph(const sql::Value& v) {
    args.push_back(v);
    return "?";
  }

  // Substring match of one needle over text attributes: one pass over the text index.
  // With three characters or more the trigram index finds exactly the texts holding the
  // needle; shorter needles are looked for row by row.
  std::string stringContains(const std::vector<std::string>& attrs, const std::string& needle) {
    std::string folded = sql::fold(needle);
    std::string idList;
    for (const auto& a : attrs)
      if (auto id = info.textId(a)) idList += (idList.empty() ? "" : ", ") + std::to_string(*id);
    // "0" is a condition that is never true: with no indexed text for these attributes nothing can
    // contain the needle.
    if (idList.empty() || info.searchTable.empty()) return "0";
    text = true;
    const std::string shift = std::to_string(kTextShift),
                      mask = std::to_string((1 << kTextShift) - 1);
    const std::string& table = info.searchTable;
    // A rowid of the index is the document's seq shifted left by kTextShift with the attribute's
    // text id in the low bits, as searchTexts packs it. The shift gives back the document, the
    // mask the attribute.
    std::string s = "d.seq IN (SELECT rowid >> " + shift + " FROM " + table + " WHERE (rowid & " +
                    mask + ") IN (" + idList + ")";
    // An empty needle adds neither condition, so it matches each document with an index row for
    // one of the attributes.
    if (codePoints(folded) >= 3) {
      s += " AND " + table + " MATCH " + ph(matchPhrase(folded));
    } else if (!folded.empty()) {
      s += " AND instr(value, " + ph(folded);
      s += ") > 0";
    }
    return s + ")";
  }

  std::string arrayContains(const std::string& attr, const Json& value) {
    std::string path = "'$.\"" + attr + "\"'";
    // The type test is needed because json_each gives a row for a single value too. The comparison
    // carries no KVNOCASE, so letter case counts here, unlike in equal.
    return "(json_type(d.data, " + path +
           ") = 'array' AND EXISTS (SELECT 1 FROM json_each(d.data, " + path +
           ") j WHERE j.value = " + ph(toValue(value)) + "))";
  }

  std::string contains(const std::string& attr, const Json& values) {
    std::vector<std::string> parts;
    for (const auto& v : values) {
      // System attributes are columns of docs without rows in the text index, so they are folded
      // and searched row by row.
      if (isSystemAttribute(attr)) {
        if (!v.is_string()) invalid("contains needs text for " + attr);
        parts.push_back("instr(kv_fold(" + attributeExpression(attr) + "), " +
                        ph(sql::fold(v.get<std::string>())) + ") > 0");
        continue;
      }
      std::vector<std::string> alts;
      // One attribute may hold a text in one document and a list in another, so both ways are
      // tried. A number on an attribute without lists fits neither and becomes "0".
      if (v.is_string()) alts.push_back(stringContains({attr}, v.get<std::string>()));
      if (isArray(attr)) alts.push_back(arrayContains(attr, v));
      if (alts.empty()) alts.push_back("0");
      parts.push_back(join(alts, " OR "));
    }
    return parts.empty() ? "0" : join(parts, " OR ");
  }

  static std::string join(const std::vector<std::string>& parts, const char* op) {
    // Two parts a and b give "((a) OR (b))". An empty list would give "()", which is not SQL, so
    // callers must rule it out.
    if (parts.size() == 1) return "(" + parts[0] + ")";
    std::string s = "(";
    for (size_t i = 0; i < parts.size(); ++i)
      s += (i ? op : "") + std::string("(") + parts[i] + ")";
    return s + ")";
  }

  std::string filter(const Json& q, int depth) {
    std::string method = field(q, "method");
    Json values = q.contains("values") ? q["values"] : Json::array();
    if (!values.is_array()) invalid("values must be a list");
    if (method == "and" || method == "or") {
      // depth goes on from the "and" levels addConjuncts already took apart, so the limit covers
      // both together.
      if (depth >= kMaxDepth) invalid("nested deeper than 64 levels");
      std::vector<std::string> parts;
      if (method == "or") {
        // contains of one text over several plain attributes: one pass over the text index
        std::map<std::string, std::vector<std::string>> merged;
        std::vector<std::string> order;
        std::vector<Json> rest;
        for (const auto& sub : values) {
          Json parsed = parsedQuery(sub);
          const Json* vs = parsed.contains("values") ? &parsed["values"] : nullptr;
          std::string attr = field(parsed, "attribute");
          if (parsed["method"] == "contains" && vs && vs->is_array() && vs->size() == 1 &&
              (*vs)[0].is_string() && !attr.empty()) {
            // Merged members skip the recursive call that would check their name, so a bad one has
            // to be refused here.
            checkAttributeName(attr);
            if (!isSystemAttribute(attr) && !isArray(attr)) {
              std::string needle = (*vs)[0].get<std::string>();
              if (!merged.count(needle)) order.push_back(needle);
              merged[needle].push_back(attr);
              continue;
            }
          }
          rest.push_back(parsed);
        }
        // Merged needles come before the other members, whatever their place in the query. The
        // result of OR is the same, and the arguments are pushed in this new order too.
        for (const auto& needle : order) parts.push_back(stringContains(merged[needle], needle));
        for (const auto& sub : rest) parts.push_back(filter(sub, depth + 1));
      } else {
        for (const auto& sub : values) parts.push_back(filter(parsedQuery(sub), depth + 1));
      }
      // An "and" of nothing holds for every document, an "or" of nothing for none. An empty
      // top-level "and" arrives here as well, since addConjuncts only splits those with members.
      if (parts.empty()) return method == "and" ? "1" : "0";
      return join(parts, method == "and" ? " AND " : " OR ");
    }
    std::string attr = field(q, "attribute");
    // A missing attribute is the empty name and fails here, before the method is looked at.
    checkAttributeName(attr);
    std::string x = attributeExpression(attr);
    if (method == "equal" || method == "notEqual") {
      if (values.empty()) invalid(method + " needs a value");
      // Several values as one IN: the attribute's index is searched once per value, where
      // a chain of ORs is matched document by document.
      std::vector<std::string> parts, listed;
      for (const auto& v : values) {
        // Null needs its own test, as neither = nor IN is ever true for it in SQL. It takes no
        // argument, so putting it before the listed values leaves their order intact: [null, 1, 2]
        // gives IS NULL OR IN (?, ?).
        if (v.is_null())
          parts.push_back(x + " IS NULL");
        else
          listed.push_back(ph(toValue(v)));
      }
      if (listed.size() == 1) {
        // KVNOCASE is the collation ensureIndex gives the attribute's index; under another one
        // SQLite could not use that index.
        parts.push_back(x + " = " + listed[0] + " COLLATE KVNOCASE");
      } else if (!listed.empty()) {
        std::string in = x + " COLLATE KVNOCASE IN (";
        for (std::size_t i = 0; i < listed.size(); ++i) in += (i ? ", " : "") + listed[i];
        parts.push_back(in + ")");
      }
      if (!isSystemAttribute(attr)) indexed.push_back(attr);
      if (method == "equal") return join(parts, " OR ");
      // Documents without the attribute are not found by notEqual, whatever the values.
      return "(" + x + " IS NOT NULL AND NOT " + join(parts, " OR ") + ")";
    }
    if (method == "contains") return contains(attr, values);
    // json_extract gives NULL both for an absent attribute and for a stored JSON null, so the two
    // count alike.
    if (method == "isNull") return x + " IS NULL";
    if (method == "isNotNull") return x + " IS NOT NULL";
    if (method == "between") {
      if (values.size() != 2) invalid("between needs two values");
      // Two texts that both parse as times are bound as microseconds since the epoch and compared
      // with kv_instant of the stored value. If only one parses, both are compared as plain values
      // below. Both ends are included.
      if (values[0].is_string() && values[1].is_string()) {
        auto a = DateTime::tryParse(values[0].get<std::string>());
        auto b = DateTime::tryParse(values[1].get<std::string>());
        if (a && b) {
          std::string s = "kv_instant(" + x + ") BETWEEN " +
                          ph(static_cast<long long>(a->microsecondsSinceEpoch()));
          return s + " AND " + ph(static_cast<long long>(b->microsecondsSinceEpoch()));
        }
      }
      std::string s = x + " COLLATE KVNOCASE BETWEEN " + ph(toValue(values[0]));
      return s + " AND " + ph(toValue(values[1]));
    }
    static const std::map<std::string, std::string> compare = {{"lessThan", "<"},
                                                               {"lessThanEqual", "<="},
                                                               {"greaterThan", ">"},
                                                               {"greaterThanEqual", ">="}};
    if (auto it = compare.find(method); it != compare.end()) {
      if (values.size() != 1) invalid(method + " needs one value");
      // SQLite ranks a text above any number when neither side has a type affinity, so greaterThan
      // 5 on a document attribute also finds a stored "abc". Missing values are never found.
      return x + " COLLATE KVNOCASE " + it->second + " " + ph(toValue(values[0]));
    }
    if (method == "startsWith" || method == "endsWith") {
      if (values.size() != 1 || !values[0].is_string()) invalid(method + " needs one text");
      std::string v = sql::fold(values[0].get<std::string>());
      // Compares a cut of the folded text, so % and _ have no special meaning: endsWith "son"
      // takes the last three characters of "samson". v is bound three times, once per ?. The
      // length test makes an empty text match nothing.
      std::string s = "(typeof(" + x + ") = 'text' AND length(" + ph(v);
      s += ") > 0 AND substr(kv_fold(" + x + "), " +
           (method == "startsWith" ? "1, length(" : "-length(");
      s += ph(v);
      s += ")) = " + ph(v);
      return s + ")";
    }
    invalid("unknown method " + method);
  }
};
}  // namespace

// The exact mirror of orderBy, for reading backwards from a place: "price DESC, seq ASC" becomes
// "price ASC, seq DESC". The collation must stay the same, or texts would not come in mirrored
// order.
std::string reversedOrder(const CompiledQuery& q) {
  std::string out;
  for (const auto& t : q.orderTerms)
    out += t.expression + (t.noCase ? " COLLATE KVNOCASE" : "") +
           (t.descending ? " ASC, " : " DESC, ");
  return out + "d.seq DESC";
}

// Selects a row's place in the order: one column per order term, then seq. cursorCondition expects
// its values in this same sequence.
std::string orderKeyColumns(const CompiledQuery& q) {
  std::string out;
  for (const auto& t : q.orderTerms) out += t.expression + ", ";
  return out + "d.seq";
}

std::string cursorCondition(const CompiledQuery& q, const std::vector<sql::Value>& values,
                            bool before, std::vector<sql::Value>& args) {
  // (k1, k2, …, seq) beyond the cursor's place, term by term: equal on the terms before,
  // beyond on this one. Null sorts first, as in the order itself.
  std::string out, equalSoFar;
  // values must hold one entry more than there are order terms, the last being the seq.
  const std::size_t terms = q.orderTerms.size();
  for (std::size_t i = 0; i <= terms; ++i) {
    const bool isSeq = i == terms;
    const std::string x = isSeq ? "d.seq" : q.orderTerms[i].expression;
    const std::string collate = !isSeq && q.orderTerms[i].noCase ? " COLLATE KVNOCASE" : "";
    // Ascending after the cursor and descending before it look for greater values, the other two
    // cases for smaller ones. seq counts as ascending.
    const bool greater = (isSeq ? false : q.orderTerms[i].descending) == before;
    const sql::Value& v = values[i];
    const bool null = std::holds_alternative<std::nullptr_t>(v);
    std::string beyond;
    std::vector<sql::Value> beyondArgs;
    if (greater) {
      // Null being smallest, everything not null lies above it and nothing below. Going down from
      // a value, nulls must be added by hand, since x < ? is not true for them.
      beyond = null ? x + " IS NOT NULL" : x + " > ?" + collate;
    } else {
      beyond = null ? "0" : "(" + x + " < ?" + collate + " OR " + x + " IS NULL)";
    }
    // For price ascending, after price 5 and seq 9, this gives (price > ?) OR (price = ? AND d.seq
    // > ?) with the arguments 5, 5, 9.
    out += (out.empty() ? "(" : " OR (") + equalSoFar + beyond + ")";
    // the arguments of this alternative: the equal ones before it, then its own
    std::vector<sql::Value> own;
    for (std::size_t j = 0; j < i; ++j)
      if (!std::holds_alternative<std::nullptr_t>(values[j])) own.push_back(values[j]);
    if (!null) own.push_back(v);
    // Appended at the end, so the condition has to stand after the SQL whose arguments are already
    // in args.
    args.insert(args.end(), own.begin(), own.end());
    if (!isSeq) equalSoFar += null ? x + " IS NULL AND " : x + " = ?" + collate + " AND ";
  }
  return "(" + out + ")";
}

// As a quoted phrase the needle is plain text to the full-text search, where words such as AND or
// OR would else be operators. An inner quote is doubled: 5" becomes "5""".
std::string matchPhrase(const std::string& needle) {
  std::string out = "\"";
  for (char ch : needle) {
    if (ch == '"') out += '"';
    out += ch;
  }
  return out + "\"";
}

bool isSystemAttribute(const std::string& name) {
  return name == "$id" || name == "$createdAt" || name == "$updatedAt";
}

void checkAttributeName(const std::string& name) {
  if (isSystemAttribute(name)) return;
  // With only letters, digits, _ and - allowed, no name can end the quotes around it in a JSON
  // path or an index name.
  bool ok = !name.empty() && name.size() <= 128;
  for (char ch : name)
    if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
          ch == '_' || ch == '-'))
      ok = false;
  if (!ok) invalid("Attribute not found in schema: " + name);
}

// The name must have been checked before. The quotes in the path keep a name such as a-b one key.
// ensureIndex builds its index on the same json_extract, and SQLite uses an expression index only
// where the expressions agree.
std::string attributeExpression(const std::string& name) {
  if (name == "$id") return "d.id";
  if (name == "$createdAt") return "d.created";
  if (name == "$updatedAt") return "d.updated";
  return "json_extract(d.data, '$.\"" + name + "\"')";
}

CompiledQuery compileQueries(const std::vector<std::string>& queries, const AttributeInfo& info) {
  CompiledQuery out;
  Compiler c{info, {}, {}};
  std::vector<std::string> filters;
  std::string order, plainOrder;
  // the members of a top-level "and" are filters of their own
  std::function<void(const Json&, int)> addConjuncts = [&](const Json& q, int depth) {
    if (field(q, "method") == "and" && q.contains("values") && q["values"].is_array() &&
        !q["values"].empty()) {
      if (depth >= kMaxDepth) invalid("nested deeper than 64 levels");
      for (const auto& sub : q["values"]) addConjuncts(parsedQuery(sub), depth + 1);
      return;
    }
    Conjunct conjunct;
    // Each member of a split "and" is classified alone, so one that fits no index does not keep
    // the others from theirs.
    classify(conjunct, q, info);
    const size_t firstArg = c.args.size();
    conjunct.sql = c.filter(q, depth);
    // Cuts this filter's own arguments out of the common list, so that the conjunct can be run
    // alone or left out.
    conjunct.args.assign(c.args.begin() + static_cast<std::ptrdiff_t>(firstArg), c.args.end());
    filters.push_back(conjunct.sql);
    out.conjuncts.push_back(std::move(conjunct));
  };
  for (const auto& text : queries) {
    const Json q = parsedQuery(parseText(text));
    std::string method = q["method"];
    const Json values = q.contains("values") ? q["values"] : Json::array();
    if (method == "limit" || method == "offset") {
      // 10.0 is refused, being no integer to the parser. A number beyond LLONG_MAX turns negative
      // in the conversion and fails the same test.
      if (!values.is_array() || values.size() != 1 || !values[0].is_number_integer() ||
          values[0].get<long long>() < 0)
        invalid(method + " needs a whole number");
      (method == "limit" ? out.limit : out.offset) = values[0].get<long long>();
    } else if (method == "cursorAfter" || method == "cursorBefore") {
      if (!values.is_array() || values.size() != 1 || !values[0].is_string())
        invalid(method + " needs a document id");
      out.cursor = values[0].get<std::string>();
      out.cursorBefore = method == "cursorBefore";
    } else if (method == "orderAsc" || method == "orderDesc") {
      std::string attr = field(q, "attribute");
      checkAttributeName(attr);
      std::string x = attributeExpression(attr);
      std::string term = x + (isSystemAttribute(attr) ? "" : " COLLATE KVNOCASE") +
                         (method == "orderAsc" ? " ASC, " : " DESC, ");
      order += term;
      // The unary + changes no value but keeps SQLite from using an index for the term, so the
      // rows found are sorted instead.
      plainOrder += "+" + term;
      out.orderTerms.push_back({x, method == "orderDesc", !isSystemAttribute(attr)});
      if (!isSystemAttribute(attr)) out.orderAttributes.push_back(attr);
      // order equals term only for the first order query, so leadingOrder stays empty when that
      // one names a system attribute.
      if (order == term && !isSystemAttribute(attr)) out.leadingOrder = attr;
      if (out.orderTerms.size() == 2 && !out.leadingOrder.empty() && !isSystemAttribute(attr))
        out.orderPair = {out.leadingOrder, attr};
    } else if (method == "select") {
      std::vector<std::string> attrs;
      for (const auto& v : values) {
        if (!v.is_string()) invalid("select needs attribute names");
        attrs.push_back(v);
      }
      out.select = attrs;
    } else {
      addConjuncts(q, 0);
    }
  }
  if (!filters.empty()) {
    out.where = "";
    // No brackets are needed: each filter is either bracketed already or a single test that binds
    // tighter than AND.
    for (size_t i = 0; i < filters.size(); ++i) out.where += (i ? " AND " : "") + filters[i];
  }
  out.whereArgs = std::move(c.args);
  // seq settles ties between equal keys, giving each document one definite place, which a cursor
  // relies on.
  out.orderBy = order + "d.seq ASC";
  out.orderByMatches = plainOrder + "d.seq ASC";
  out.textSearch = c.text;
  // An attribute may appear twice: "equal" on price adds it here and again through its conjunct. A
  // filter made only of isNull gets in through the conjunct alone.
  for (auto& a : c.indexed) out.orderAttributes.push_back(a);
  for (const auto& conjunct : out.conjuncts)
    if (conjunct.kind == Conjunct::Kind::Index) out.orderAttributes.push_back(conjunct.attribute);
  return out;
}

}  // namespace korvanto::backend
