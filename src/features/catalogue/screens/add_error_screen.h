#pragma once
// The fault editor page: Index and Bezeichnung; the repair counter is the job saves'.
#include "components/catalogue/catalogue_editor_page.h"
#include "features/catalogue/blocs/error_bloc.h"

namespace korvanto {

class AddErrorScreen : public CatalogueEditorPage<ErrorRow> {
 public:
  AddErrorScreen(std::shared_ptr<AddErrorBloc> bloc, PageHost& pages,
                 CatalogueEditorOptions options = {}, QWidget* parent = nullptr);

 protected:
  void fill(const Error& e) override;
  bool checkForm() override;
  Error draft() override;

 private:
  CustomTextField* index_;
  CustomTextField* name_;
};

// The fault editor above `from` for error (none: a new one); `done` gets the fault the
// page saved, none when it was left without saving.
void routeToError(QWidget* from, std::shared_ptr<ErrorRepository> repository, bool closeOnSave,
                  std::optional<Error> error, std::function<void(std::optional<Error>)> done);

}  // namespace korvanto
