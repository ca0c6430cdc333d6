#pragma once
// The job-status editor page: Index, Bezeichnung, Email Text, the type with its
// explanation, Wiedervorlage, colour and the three switches.
#include "components/catalogue/catalogue_editor_page.h"
#include "features/catalogue/blocs/status_bloc.h"

class QComboBox;
class QLabel;
class QToolButton;

namespace korvanto {

class SwitchRow;

class AddStatusScreen : public CatalogueEditorPage<StatusRow> {
 public:
  AddStatusScreen(std::shared_ptr<AddStatusBloc> bloc, PageHost& pages,
                  CatalogueEditorOptions options = {}, QWidget* parent = nullptr);

 protected:
  void fill(const Status& s) override;
  void renderExtra(const AddStatusState& state) override;
  bool checkForm() override;
  Status draft() override;
  ConflictTexts conflictTexts(const AddStatusState& state) const override;

 private:
  void pickColor();

  CustomTextField* index_;
  CustomTextField* name_;
  CustomTextField* emailText_;
  CustomTextField* repeatTime_;
  SwitchRow* notification_;
  SwitchRow* internal_;
  SwitchRow* external_;
  QComboBox* type_;
  QLabel* swatch_;
  QToolButton* colorButton_;
  std::optional<QColor> openedWith_;  // the colour the status had when the page opened
};

}  // namespace korvanto
