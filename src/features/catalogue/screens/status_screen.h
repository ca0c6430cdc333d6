#pragma once
// The job-status list page: colour, Index, Bezeichnung, Wiedervorlage, Typ.
#include "components/catalogue/catalogue_list_screen.h"
#include "features/catalogue/blocs/status_bloc.h"

namespace korvanto {

class StatusScreen : public CatalogueListScreen<StatusRow> {
 public:
  explicit StatusScreen(std::shared_ptr<StatusBloc> bloc, CatalogueListOptions options = {},
                        QWidget* parent = nullptr);

 protected:
  DataRow cells(const Status& s) const override;
  void openEditor(std::optional<Status> status) override;
};

}  // namespace korvanto
