#pragma once
// The device-condition list page: the catalogue list over ConditionBloc.
#include "components/catalogue/catalogue_list_screen.h"
#include "features/catalogue/blocs/condition_bloc.h"

namespace korvanto {

using ConditionsScreenOptions = CatalogueListOptions;

class ConditionsScreen : public CatalogueListScreen<ConditionRow> {
 public:
  // The list container is started by whoever shows the page (startConditionBloc).
  explicit ConditionsScreen(std::shared_ptr<ConditionBloc> bloc,
                            ConditionsScreenOptions options = {}, QWidget* parent = nullptr);

 protected:
  DataRow cells(const Condition& c) const override;
  void openEditor(std::optional<Condition> condition) override;
};

}  // namespace korvanto
