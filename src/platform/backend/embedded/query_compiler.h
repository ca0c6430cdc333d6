#pragma once
// Turns query texts into the WHERE / ORDER BY / LIMIT parts of a document read.
// Attribute names are checked against a strict pattern before they become part of
// a JSON path; every value is a bound parameter.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "platform/backend/embedded/sqlite_db.h"

namespace korvanto::backend {

struct CompiledQuery {
  std::string where = "1";  // over alias d
  std::vector<sql::Value> whereArgs;
  std::string orderBy;  // ends with d.seq
  std::vector<std::string> orderAttributes;  // plain attributes ordered or compared by equal
  long long limit = 25;
  long long offset = 0;
  std::optional<std::vector<std::string>> select;
};

// isArray tells whether an attribute has held a list in the collection.
CompiledQuery compileQueries(const std::vector<std::string>& queries,
                             const std::function<bool(const std::string&)>& isArray);

// Throws 400 for names that are not plain attribute names.
void checkAttributeName(const std::string& name);
// SQL expression of an attribute of alias d (system attributes map to columns).
std::string attributeExpression(const std::string& name);
bool isSystemAttribute(const std::string& name);

}  // namespace korvanto::backend
