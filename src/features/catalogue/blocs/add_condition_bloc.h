#pragma once
// The device-condition editor: creates, changes or deletes one condition.
#include "features/catalogue/blocs/condition_bloc.h"

namespace korvanto {

using AddConditionStatus = CatalogueEditorStatus;
using AddConditionState = CatalogueEditorState<Condition>;
using AddCondition = CatalogueAdd<Condition>;
using EditCondition = CatalogueEdit<Condition>;
using DeleteCondition = CatalogueDelete<Condition>;
using AddConditionBloc = CatalogueEditorBloc<ConditionRow>;

}  // namespace korvanto
