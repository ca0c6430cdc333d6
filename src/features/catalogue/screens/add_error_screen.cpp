/*
 * Builds the fault editor's page and opens it. The two fields are filled from an Error by fill and
 * read back by draft, which also carries over the usage counter from the bloc's record.
 * routeToError makes the bloc and the page and hands both the page and the callback to the shared
 * editor route.
 */
#include "features/catalogue/screens/add_error_screen.h"

#include <QPointer>
#include <QTimer>

#include "components/catalogue/catalogue_route.h"
#include "core/utils/created_record.h"

namespace korvanto {

AddErrorScreen::AddErrorScreen(std::shared_ptr<AddErrorBloc> bloc, PageHost& pages,
                               CatalogueEditorOptions options, QWidget* parent)
    : CatalogueEditorPage(std::move(bloc), pages, options, parent) {
  index_ = addIndexField();
  name_ = addNameField(QStringLiteral("z. B. Displaybruch"));
  start();
  // After the first frame the Index field takes the focus.
  QPointer<CustomTextField> index(index_);
  // With this as the context the timer is dropped if the page is destroyed first; the QPointer
  // covers the field on its own.
  QTimer::singleShot(0, this, [index] {
    if (index) index->editor()->setFocus(Qt::OtherFocusReason);
  });
}

void AddErrorScreen::fill(const Error& e) {
  index_->setTextUnlessEditing(QString::number(e.index));
  name_->setTextUnlessEditing(QString::fromStdString(e.name));
}

bool AddErrorScreen::checkForm() {
  return validateFields({index_, name_});
}

Error AddErrorScreen::draft() {
  Error e;
  e.index = index_->integerValue().value_or(0);
  e.name = name_->text().toStdString();
  // Not written on an edit; a new fault starts at 0.
  if (const auto& record = bloc()->state().record) e.timesUsed = record->timesUsed;
  return e;
}

void routeToError(QWidget* from, std::shared_ptr<ErrorRepository> repository, bool closeOnSave,
                  std::optional<Error> error, std::function<void(std::optional<Error>)> done) {
  auto bloc = std::make_shared<AddErrorBloc>(std::move(error), std::move(repository));
  auto* page = new AddErrorScreen(std::move(bloc), pageHostFor(from),
                                  {.closeOnSave = closeOnSave});
  // The callback is wrapped only when the page closes on saving; otherwise it is passed on as it
  // came.
  if (closeOnSave) done = takenByOpener<Error>("createdError", std::move(done));
  openCatalogueEditor<ErrorRow>(from, page, std::move(done));
}

}  // namespace korvanto
