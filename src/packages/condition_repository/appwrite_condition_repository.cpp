#include "packages/condition_repository/appwrite_condition_repository.h"

#include "core/store_context.h"
#include "packages/repository_frame/generate_filters.h"

namespace korvanto {

namespace Query = backend::Query;

namespace {
Condition read(const Json& document) { return Condition::fromEntity(ConditionEntity::fromJson(document)); }
const std::vector<std::string>& order() {
  static const std::vector<std::string> o{Query::orderAsc("index")};
  return o;
}
}  // namespace

std::vector<Condition> AppwriteConditionRepository::listAllConditions() {
  std::vector<Condition> out;
  for (const auto& d : frame::listAllDocuments(databases_, StoreContext::databaseId(), ids::conditions, order(),
                                               frame::StopRule::untilTotal))
    out.push_back(read(d));
  return out;
}

PagedResult<Condition> AppwriteConditionRepository::listConditions(long long offset) {
  auto list = databases_.listDocuments(StoreContext::databaseId(), ids::conditions,
                                       {Query::limit(frame::kPageSize), Query::offset(offset), Query::orderAsc("index")});
  return frame::toPaged<Condition>(list, read);
}

PagedResult<Condition> AppwriteConditionRepository::queryConditions(const std::string& searchText, long long offset) {
  auto queries = frame::searchQueries(frame::kPageSize, offset, order(), catalogueFilters(searchText));
  return frame::toPaged<Condition>(databases_.listDocuments(StoreContext::databaseId(), ids::conditions, queries),
                                   read);
}

Condition AppwriteConditionRepository::getConditionById(const std::string& id) {
  return read(databases_.getDocument(StoreContext::databaseId(), ids::conditions, id));
}

Condition AppwriteConditionRepository::createCondition(const Condition& condition) {
  return read(databases_.createDocument(StoreContext::databaseId(), ids::conditions, "unique()",
                                        condition.toEntity().toJson()));
}

Condition AppwriteConditionRepository::updateCondition(const Condition& condition) {
  return read(databases_.updateDocument(StoreContext::databaseId(), ids::conditions, condition.id,
                                        condition.toEntity().toJson()));
}

void AppwriteConditionRepository::deleteCondition(const Condition& condition) {
  databases_.deleteDocument(StoreContext::databaseId(), ids::conditions, condition.id);
}

void AppwriteConditionRepository::condition(std::function<void(std::optional<Condition>)> listener) {
  subscription_.keep(frame::mappedStream<Condition>(
      realtime_, frame::collectionChannel(StoreContext::databaseId(), ids::conditions), read, std::move(listener)));
}

void AppwriteConditionRepository::cancelSubscription() { subscription_.cancel(); }

std::vector<CsvRow> AppwriteConditionRepository::generateCsvRows() {
  std::vector<CsvRow> rows{{"zustand-Index", "zustand-Bezeichnung", "zustand-ID"}};
  for (const auto& c : listAllConditions()) rows.push_back({std::to_string(c.index), c.name, c.id});
  return rows;
}

}  // namespace korvanto
