#include "features/catalogue/screens/processes_screen.h"

#include "components/theme.h"
#include "features/catalogue/screens/add_process_screen.h"

namespace korvanto {

ProcessesScreen::ProcessesScreen(std::shared_ptr<ProcessBloc> bloc, CatalogueListOptions options,
                                 QWidget* parent)
    : CatalogueListScreen(
          std::move(bloc),
          {{.label = QStringLiteral("Index"), .size = DataColumn::Size::small},
           {.label = QStringLiteral("Bezeichnung"), .size = DataColumn::Size::large},
           {.label = QStringLiteral("Standard"), .size = DataColumn::Size::small, .centred = true},
           {.size = DataColumn::Size::fixed, .width = 50}},
          std::move(options), parent) {
  start();
}

DataRow ProcessesScreen::cells(const Process& p) const {
  // Only the standard type's mark stands out; the others take the boxes' colour.
  const QColor mark = p.main ? QColor(0x2E, 0x9E, 0x4F) : currentTheme().container;
  return {{.text = QString::number(p.index)},
          {.text = QString::fromStdString(p.name)},
          {.icon = Icon::checkBox,
           .tooltip = p.main ? QStringLiteral("Standardabwicklung") : QString(),
           .iconColor = mark,
           .centred = true},
          {.icon = Icon::edit, .tooltip = QStringLiteral("Auftragsabwicklung bearbeiten")}};
}

void ProcessesScreen::openEditor(std::optional<Process> process) {
  auto editor = std::make_shared<AddProcessBloc>(std::move(process), bloc()->repository());
  openEditorPage(new AddProcessScreen(std::move(editor), pages(), {.mobile = frame()->mobile()}));
}

}  // namespace korvanto
