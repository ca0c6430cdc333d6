#pragma once
// The handling-type editor page: Index, Bezeichnung and the standard switch.
#include "components/catalogue/catalogue_editor_page.h"
#include "features/catalogue/blocs/process_bloc.h"

namespace korvanto {

class SwitchRow;

class AddProcessScreen : public CatalogueEditorPage<ProcessRow> {
 public:
  AddProcessScreen(std::shared_ptr<AddProcessBloc> bloc, PageHost& pages,
                   CatalogueEditorOptions options = {}, QWidget* parent = nullptr);

 protected:
  void fill(const Process& p) override;
  void renderExtra(const AddProcessState& state) override;
  bool checkForm() override;
  Process draft() override;

 private:
  CustomTextField* index_;
  CustomTextField* name_;
  SwitchRow* main_;
};

}  // namespace korvanto
