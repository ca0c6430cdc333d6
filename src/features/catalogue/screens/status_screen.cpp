#include "features/catalogue/screens/status_screen.h"

#include "features/catalogue/screens/add_status_screen.h"

namespace korvanto {

StatusScreen::StatusScreen(std::shared_ptr<StatusBloc> bloc, CatalogueListOptions options,
                           QWidget* parent)
    : CatalogueListScreen(
          std::move(bloc),
          {{.size = DataColumn::Size::fixed, .width = 40},
           {.label = QStringLiteral("Index"), .size = DataColumn::Size::small},
           {.label = QStringLiteral("Bezeichnung"), .size = DataColumn::Size::large},
           {.label = QStringLiteral("Wiedervorlage"),
            .size = DataColumn::Size::small,
            .centred = true},
           {.label = QStringLiteral("Typ"), .size = DataColumn::Size::large},
           {.size = DataColumn::Size::fixed, .width = 50}},
          std::move(options), parent) {
  start();
}

DataRow StatusScreen::cells(const Status& s) const {
  return {{.swatch = s.color ? QColor::fromRgba(*s.color) : QColor(Qt::transparent)},
          {.text = QString::number(s.index)},
          {.text = QString::fromStdString(s.name)},
          {.text = QString::number(s.repeatTime), .centred = true},
          {.text = QString::fromStdString(statusTypeLabel(s.type))},
          {.icon = Icon::edit, .tooltip = QStringLiteral("Status bearbeiten")}};
}

void StatusScreen::openEditor(std::optional<Status> status) {
  auto editor = std::make_shared<AddStatusBloc>(std::move(status), bloc()->repository());
  openEditorPage(new AddStatusScreen(std::move(editor), pages(),
                                     {.mobile = frame()->mobile()}));
}

}  // namespace korvanto
