#pragma once
// The device conditions of the shop's catalogue.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/utils/save_csv_file.h"
#include "packages/condition_repository/models/condition.h"
#include "packages/repository_frame/repository_frame.h"

namespace korvanto {

class ConditionRepository {
 public:
  virtual ~ConditionRepository() = default;
  virtual std::vector<Condition> listAllConditions() = 0;
  virtual PagedResult<Condition> listConditions(long long offset) = 0;
  virtual PagedResult<Condition> queryConditions(const std::string& searchText,
                                                 long long offset = 0) = 0;
  virtual Condition getConditionById(const std::string& id) = 0;
  virtual Condition createCondition(const Condition& condition) = 0;
  // With base (the condition as the editor opened it) only what the editor changed is
  // written; frame::ChangedElsewhere when a field it changed was changed meanwhile.
  virtual Condition updateCondition(const Condition& condition,
                                    const std::optional<Condition>& base = std::nullopt) = 0;
  virtual void deleteCondition(const Condition& condition) = 0;
  // Each change of the collection; an empty element when the document cannot be read.
  // The listener runs on the backend's dispatcher thread.
  [[nodiscard]] virtual frame::StreamSubscription condition(
      std::function<void(std::optional<Condition>)> listener) = 0;
  virtual std::vector<CsvRow> generateCsvRows() = 0;
};

}  // namespace korvanto
