#include "features/conditions/blocs/add_condition_bloc.h"

#include "core/logger.h"

namespace korvanto {

AddConditionState AddConditionState::copyWith(AddConditionStatus newStatus,
                                              std::optional<Condition> newCondition,
                                              std::optional<std::string> newMessage) const {
  AddConditionState next = *this;
  next.status = newStatus;
  if (newCondition) next.condition = std::move(newCondition);
  if (newMessage) next.message = std::move(newMessage);
  return next;
}

AddConditionBloc::AddConditionBloc(std::optional<Condition> condition,
                                   std::shared_ptr<ConditionRepository> repository,
                                   BlocOptions options)
    : Bloc(AddConditionState{.condition = std::move(condition)}, options),
      repository_(std::move(repository)) {}

AddConditionBloc::~AddConditionBloc() {
  close();
}

void AddConditionBloc::onEvent(const AddConditionEvent& event) {
  emit(state().copyWith(AddConditionStatus::loading));
  std::visit(
      overloaded{[this](const AddCondition& e) {
                   try {
                     // From now on the page edits the stored record.
                     emit(state().copyWith(AddConditionStatus::saved,
                                           repository_->createCondition(e.condition)));
                   } catch (const std::exception& ex) {
                     logger().e("Fehler beim Erstellen eines Zustands ", ex);
                     emit(state().copyWith(AddConditionStatus::error, std::nullopt, ex.what()));
                   }
                 },
                 [this](const EditCondition& e) {
                   try {
                     emit(state().copyWith(AddConditionStatus::saved,
                                           repository_->updateCondition(e.condition)));
                   } catch (const std::exception& ex) {
                     logger().e("Fehler beim Bearbeiten eines Zustands ", ex);
                     emit(state().copyWith(AddConditionStatus::error, std::nullopt, ex.what()));
                   }
                 },
                 [this](const DeleteCondition& e) {
                   try {
                     repository_->deleteCondition(e.condition);
                   } catch (const std::exception& ex) {
                     logger().e("Fehler beim Löschen eines Zustands ", ex);
                     emit(state().copyWith(AddConditionStatus::error, std::nullopt, ex.what()));
                   }
                 }},
      event);
}

}  // namespace korvanto
