#pragma once
// The fault list page: Index and Bezeichnung.
#include "components/catalogue/catalogue_list_screen.h"
#include "features/catalogue/blocs/error_bloc.h"

namespace korvanto {

class ErrorsScreen : public CatalogueListScreen<ErrorRow> {
 public:
  explicit ErrorsScreen(std::shared_ptr<ErrorBloc> bloc, CatalogueListOptions options = {},
                        QWidget* parent = nullptr);

 protected:
  DataRow cells(const Error& e) const override;
  void openEditor(std::optional<Error> error) override;
};

}  // namespace korvanto
