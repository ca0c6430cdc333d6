#pragma once
// The data migration: brings one record category of the caller's shop into the form
// today's records write. Started asynchronously per category with
// {"storeSpecificDatabase", "targetVersion": "2.0.x", "category"}; the outcome is asked
// for with {"checkForErrors": true, "executionId"} and answered as {"stderr": ""} or
// {"stderr": the reason}. Only members of the shop's team reach their own shop.
#include <string>
#include <vector>

namespace korvanto {

// The categories in the order the migration dialog sends them.
const std::vector<std::string>& migrationCategories();

void registerMigrationFunction();

}  // namespace korvanto
