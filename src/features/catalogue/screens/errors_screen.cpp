#include "features/catalogue/screens/errors_screen.h"

#include "features/catalogue/screens/add_error_screen.h"

namespace korvanto {

ErrorsScreen::ErrorsScreen(std::shared_ptr<ErrorBloc> bloc, CatalogueListOptions options,
                           QWidget* parent)
    : CatalogueListScreen(std::move(bloc),
                          {{.label = QStringLiteral("Index"), .size = DataColumn::Size::small},
                           {.label = QStringLiteral("Bezeichnung"), .size = DataColumn::Size::large},
                           {.size = DataColumn::Size::fixed, .width = 50}},
                          std::move(options), parent) {
  start();
}

DataRow ErrorsScreen::cells(const Error& e) const {
  return {{.text = QString::number(e.index)},
          {.text = QString::fromStdString(e.name)},
          {.icon = Icon::edit, .tooltip = QStringLiteral("Fehler bearbeiten")}};
}

void ErrorsScreen::openEditor(std::optional<Error> error) {
  auto editor = std::make_shared<AddErrorBloc>(std::move(error), bloc()->repository());
  openEditorPage(new AddErrorScreen(std::move(editor), pages()));
}

}  // namespace korvanto
