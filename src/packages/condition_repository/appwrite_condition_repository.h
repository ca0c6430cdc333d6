/*
 * Declares the backend implementation of the condition interface, built on two handles: one for
 * reading and writing documents, one for the change subscription. Both constructors end in the
 * same state, since the one taking a client only makes the handles and delegates.
 */
#pragma once
#include "packages/condition_repository/condition_repo.h"
#include "platform/backend/backend.h"

namespace korvanto {

// Conditions in the shop's database, ordered by index.
class AppwriteConditionRepository : public ConditionRepository {
 public:
  explicit AppwriteConditionRepository(const std::shared_ptr<backend::BackendClient>& client)
      : AppwriteConditionRepository(backend::Databases(client), backend::Realtime(client)) {}
  // Takes handles made elsewhere, so that a caller can share or replace them.
  AppwriteConditionRepository(backend::Databases databases, backend::Realtime realtime)
      : databases_(std::move(databases)), realtime_(std::move(realtime)) {}

  std::vector<Condition> listAllConditions() override;
  PagedResult<Condition> listConditions(long long offset) override;
  // Default arguments follow the static type of the call, so this 0 has to match the interface's.
  PagedResult<Condition> queryConditions(const std::string& searchText,
                                         long long offset = 0) override;
  Condition getConditionById(const std::string& id) override;
  Condition createCondition(const Condition& condition) override;
  Condition updateCondition(const Condition& condition,
                            const std::optional<Condition>& base = std::nullopt) override;
  void deleteCondition(const Condition& condition) override;
  frame::StreamSubscription condition(
      std::function<void(std::optional<Condition>)> listener) override;
  std::vector<CsvRow> generateCsvRows() override;

 private:
  backend::Databases databases_;
  backend::Realtime realtime_;
};

}  // namespace korvanto
