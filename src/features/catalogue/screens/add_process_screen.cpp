/*
 * Edits a process through two text fields and one switch. The fields hold their own text until
 * draft reads it, while the switch works through the bloc: a click adds ChangeMain, and
 * renderExtra sets the switch from the state.
 */
#include "features/catalogue/screens/add_process_screen.h"

#include "components/catalogue/switch_row.h"

namespace korvanto {

AddProcessScreen::AddProcessScreen(std::shared_ptr<AddProcessBloc> bloc, PageHost& pages,
                                   CatalogueEditorOptions options, QWidget* parent)
    : CatalogueEditorPage(std::move(bloc), pages, options, parent) {
  index_ = addIndexField();
  name_ = addNameField(QStringLiteral("z. B. Garantie"));
  // this-> is needed: the parameter of the same name hides the accessor and was already moved into
  // the base class.
  auto* blocPtr = this->bloc().get();
  main_ = new SwitchRow(
      QStringLiteral("addProcess.main"), QStringLiteral("Standardabwicklung"),
      QStringLiteral("Es kann immer nur eine Standardabwicklung ausgewählt sein (andere "
                     "Standardabwicklungen werden abgewählt)"),
      [blocPtr](bool on) { blocPtr->add(ChangeMain{on}); }, card());
  form()->addWidget(main_);
  start();
}

void AddProcessScreen::fill(const Process& p) {
  index_->setTextUnlessEditing(QString::number(p.index));
  name_->setTextUnlessEditing(QString::fromStdString(p.name));
}

void AddProcessScreen::renderExtra(const AddProcessState& state) {
  main_->setOn(state.extra.main);
}

bool AddProcessScreen::checkForm() {
  return validateFields({index_, name_});
}

Process AddProcessScreen::draft() {
  Process p;
  p.index = index_->integerValue().value_or(0);
  p.name = name_->text().toStdString();
  // Read from the state and not from the switch, so the saved value is the one the bloc holds.
  p.main = bloc()->state().extra.main;
  return p;
}

}  // namespace korvanto
