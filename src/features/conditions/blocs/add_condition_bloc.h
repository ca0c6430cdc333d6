#pragma once
// The device-condition editor: creates, changes or deletes one condition.
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "packages/condition_repository/condition_repo.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

enum class AddConditionStatus { initial, loading, saved, error };

struct AddConditionState {
  AddConditionStatus status = AddConditionStatus::initial;
  std::optional<Condition> condition;  // the record edited; absent for a new one
  std::optional<std::string> message;

  // Keeps every field not given.
  AddConditionState copyWith(AddConditionStatus newStatus,
                             std::optional<Condition> newCondition = std::nullopt,
                             std::optional<std::string> newMessage = std::nullopt) const;
  bool operator==(const AddConditionState&) const = default;
};

struct AddCondition {
  Condition condition;
};
struct EditCondition {
  Condition condition;
};
struct DeleteCondition {
  Condition condition;
};
using AddConditionEvent = std::variant<AddCondition, EditCondition, DeleteCondition>;

class AddConditionBloc : public Bloc<AddConditionEvent, AddConditionState> {
 public:
  // The list's repository, shared.
  AddConditionBloc(std::optional<Condition> condition,
                   std::shared_ptr<ConditionRepository> repository, BlocOptions options = {});
  ~AddConditionBloc() override;

 protected:
  void onEvent(const AddConditionEvent& event) override;

 private:
  std::shared_ptr<ConditionRepository> repository_;
};

}  // namespace korvanto
