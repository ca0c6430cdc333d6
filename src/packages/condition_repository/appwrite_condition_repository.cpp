/*
 * Serves the conditions from a single backend collection by passing each call on to a shared
 * access object that holds the collection id and the order by index. Records leave as entity JSON,
 * except in an update with a base, where both records are handed over for comparison. The CSV
 * export reads the whole list first and then formats it.
 */
#include "packages/condition_repository/appwrite_condition_repository.h"

#include "packages/repository_frame/collection_access.h"
#include "packages/repository_frame/generate_filters.h"

namespace korvanto {

namespace {
// Built on the first call and shared by all instances of the repository; this works because it
// holds no database handle, which each call passes in instead.
const frame::CollectionAccess<Condition, ConditionEntity>& conditions() {
  static const frame::CollectionAccess<Condition, ConditionEntity> c(
      ids::conditions, {backend::Query::orderAsc("index")});
  return c;
}
}  // namespace

std::vector<Condition> AppwriteConditionRepository::listAllConditions() {
  return conditions().listAll(databases_);
}

PagedResult<Condition> AppwriteConditionRepository::listConditions(long long offset) {
  return conditions().list(databases_, offset);
}

PagedResult<Condition> AppwriteConditionRepository::queryConditions(const std::string& searchText,
                                                                    long long offset) {
  return conditions().query(databases_, catalogueFilters(searchText), offset);
}

Condition AppwriteConditionRepository::getConditionById(const std::string& id) {
  return conditions().get(databases_, id);
}

Condition AppwriteConditionRepository::createCondition(const Condition& condition) {
  return conditions().create(databases_, condition.toEntity().toJson());
}

Condition AppwriteConditionRepository::updateCondition(const Condition& condition,
                                                       const std::optional<Condition>& base) {
  if (base) return conditions().save(databases_, condition.id, *base, condition);
  // Without a base, index, name and storeID all go out, whatever the stored document holds by
  // then.
  return conditions().update(databases_, condition.id, condition.toEntity().toJson());
}

void AppwriteConditionRepository::deleteCondition(const Condition& condition) {
  conditions().remove(databases_, condition.id);
}

frame::StreamSubscription AppwriteConditionRepository::condition(
    std::function<void(std::optional<Condition>)> listener) {
  return conditions().stream(realtime_, std::move(listener));
}

std::vector<CsvRow> AppwriteConditionRepository::generateCsvRows() {
  return Condition::toCsvRows(listAllConditions());
}

}  // namespace korvanto
