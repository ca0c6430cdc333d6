#pragma once
// Turns query texts into the WHERE / ORDER BY / LIMIT parts of a document read.
// Attribute names are checked against a strict pattern before they become part of
// a JSON path; every value is a bound parameter.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/embedded/sqlite_db.h"

namespace korvanto::backend {

// One top-level filter. A text search answers words and equality filters from their
// indexes as sets of documents, so that few documents have to be read.
struct Conjunct {
  enum class Kind { Text, Index, Other };
  Kind kind = Kind::Other;
  std::string sql;  // over alias d
  std::vector<sql::Value> args;
  std::string needle;              // Text: folded, not empty
  bool shortNeedle = false;        // Text: under three characters, too short for the index
  std::vector<long long> textIds;  // Text: the attributes searched
  std::string attribute;           // Index
  std::vector<sql::Value> values;  // Index: any of them; null stands for a missing value
};

// One term of a read's order, over alias d.
struct OrderTerm {
  std::string expression;
  bool descending = false;
  bool noCase = false;  // compared as KVNOCASE
};

struct CompiledQuery {
  std::string where = "1";  // over alias d
  std::vector<Conjunct> conjuncts;
  std::vector<sql::Value> whereArgs;
  std::string orderBy;  // ends with d.seq
  // The same order without the order indexes: a text search is driven by its matches,
  // which are few, instead of walking the whole order index.
  std::string orderByMatches;
  bool textSearch = false;
  std::vector<std::string> orderAttributes;  // plain attributes ordered or compared by equal
  std::string leadingOrder;           // the first order term's attribute when it is a plain one
  // The first two order terms' attributes when both are plain ones: their joint order
  // index lets a search walk the order without reading documents (empty: none).
  std::vector<std::string> orderPair;
  std::vector<OrderTerm> orderTerms;  // before the final d.seq ASC
  long long limit = 25;
  long long offset = 0;
  // Keyset paging: the page after (or before) this document in the read's order.
  std::optional<std::string> cursor;
  bool cursorBefore = false;
  std::optional<std::vector<std::string>> select;
};

// What the compiler asks about the collection's attributes.
struct AttributeInfo {
  // Whether the attribute has held a list in the collection.
  std::function<bool(const std::string&)> isArray = [](const std::string&) { return false; };
  // The number under which the attribute's texts are in the text index (none: no text yet).
  std::function<std::optional<long long>(const std::string&)> textId = [](const std::string&) {
    return std::optional<long long>();
  };
  // The collection's text index (empty: none yet, no text was ever written).
  std::string searchTable;
};
CompiledQuery compileQueries(const std::vector<std::string>& queries,
                             const AttributeInfo& info = {});

// The same order with every direction turned round (d.seq included): a page near the end
// is read from the end.
std::string reversedOrder(const CompiledQuery& q);
// The columns that place a document in the read's order: its order terms, then d.seq.
std::string orderKeyColumns(const CompiledQuery& q);
// The rows after the place given by values (as orderKeyColumns reads them) in the read's
// order, or before it; SQL over alias d, its arguments appended to args.
std::string cursorCondition(const CompiledQuery& q, const std::vector<sql::Value>& values,
                            bool before, std::vector<sql::Value>& args);

// The FTS phrase that finds a folded needle.
std::string matchPhrase(const std::string& needle);

// Text index rows: one per document and text attribute, rowid = seq << kTextShift | attribute id.
inline constexpr int kTextShift = 16;

// Throws 400 for names that are not plain attribute names.
void checkAttributeName(const std::string& name);
// SQL expression of an attribute of alias d (system attributes map to columns).
std::string attributeExpression(const std::string& name);
bool isSystemAttribute(const std::string& name);

}  // namespace korvanto::backend
