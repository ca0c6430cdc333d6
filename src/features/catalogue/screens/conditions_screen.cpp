#include "features/catalogue/screens/conditions_screen.h"

#include "features/catalogue/blocs/add_condition_bloc.h"
#include "features/catalogue/screens/add_condition_screen.h"

namespace korvanto {

ConditionsScreen::ConditionsScreen(std::shared_ptr<ConditionBloc> bloc,
                                   ConditionsScreenOptions options, QWidget* parent)
    : CatalogueListScreen(std::move(bloc),
                          {{.label = QStringLiteral("Index"), .size = DataColumn::Size::small},
                           {.label = QStringLiteral("Bezeichnung"), .size = DataColumn::Size::large},
                           {.size = DataColumn::Size::fixed, .width = 50}},
                          std::move(options), parent) {
  setObjectName(QStringLiteral("conditionsScreen"));
  start();
}

DataRow ConditionsScreen::cells(const Condition& c) const {
  return {{.text = QString::number(c.index)},
          {.text = QString::fromStdString(c.name)},
          {.icon = Icon::edit, .tooltip = QStringLiteral("Zustand bearbeiten")}};
}

void ConditionsScreen::openEditor(std::optional<Condition> condition) {
  auto editor = std::make_shared<AddConditionBloc>(std::move(condition), bloc()->repository());
  openEditorPage(new AddConditionScreen(std::move(editor), pages()));
}

}  // namespace korvanto
