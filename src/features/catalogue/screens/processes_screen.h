#pragma once
// The handling-type list page: Index, Bezeichnung and the standard mark.
#include "components/catalogue/catalogue_list_screen.h"
#include "features/catalogue/blocs/process_bloc.h"

namespace korvanto {

class ProcessesScreen : public CatalogueListScreen<ProcessRow> {
 public:
  explicit ProcessesScreen(std::shared_ptr<ProcessBloc> bloc, CatalogueListOptions options = {},
                           QWidget* parent = nullptr);

 protected:
  DataRow cells(const Process& p) const override;
  void openEditor(std::optional<Process> process) override;
};

}  // namespace korvanto
