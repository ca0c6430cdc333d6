#pragma once
// The device-condition editor page: Index and Bezeichnung, save, delete.
#include "components/catalogue/catalogue_editor_page.h"
#include "features/catalogue/blocs/add_condition_bloc.h"

namespace korvanto {

class AddConditionScreen : public CatalogueEditorPage<ConditionRow> {
 public:
  // pages takes the page away when it is done (back arrow, after a delete).
  AddConditionScreen(std::shared_ptr<AddConditionBloc> bloc, PageHost& pages,
                     CatalogueEditorOptions options = {}, QWidget* parent = nullptr);

 protected:
  void fill(const Condition& c) override;
  bool checkForm() override;
  Condition draft() override;

 private:
  CustomTextField* index_;
  CustomTextField* name_;
};

}  // namespace korvanto
