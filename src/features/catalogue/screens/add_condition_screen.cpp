/*
 * Builds the condition editor's two fields and carries values between them and a Condition: fill
 * writes a record into the form, draft reads a new one out of it, and checkForm runs the
 * validation of both.
 */
#include "features/catalogue/screens/add_condition_screen.h"

namespace korvanto {

AddConditionScreen::AddConditionScreen(std::shared_ptr<AddConditionBloc> bloc, PageHost& pages,
                                       CatalogueEditorOptions options, QWidget* parent)
    : CatalogueEditorPage(std::move(bloc), pages, options, parent) {
  index_ = addIndexField();
  name_ = addNameField(QStringLiteral("z. B. Displaybruch"));
  start();
}

void AddConditionScreen::fill(const Condition& c) {
  index_->setTextUnlessEditing(QString::number(c.index));
  name_->setTextUnlessEditing(QString::fromStdString(c.name));
}

bool AddConditionScreen::checkForm() {
  return validateFields({index_, name_});
}

Condition AddConditionScreen::draft() {
  Condition c;
  // Text that gives no integer becomes 0 here, without an error from draft itself.
  c.index = index_->integerValue().value_or(0);
  c.name = name_->text().toStdString();
  return c;
}

}  // namespace korvanto
