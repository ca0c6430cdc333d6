#pragma once
// The product editor of the detail view: texts, devices, stock level, prices, rate and
// the kind switches of the stored product. "Produkt speichern" sends EditPart and closes;
// the view reports the outcome.
//
// objectNames: editPart (the dialog), editPart.* (the fields, see PartForm), editPart.save
#include <functional>
#include <memory>

#include "components/custom_dialog.h"
#include "features/parts/blocs/part_details_bloc.h"
#include "features/parts/parts_context.h"

namespace korvanto {

class PartForm;

class EditPartDialog : public CustomDialog {
 public:
  EditPartDialog(std::shared_ptr<PartDetailsBloc> bloc, const PartsContext& context,
                 QWidget* parent);
  PartForm* form() const { return form_; }
  void save();

 private:
  std::shared_ptr<PartDetailsBloc> bloc_;
  PartForm* form_;
};

// Opens the editor over parent; done(true) when it was closed by saving.
EditPartDialog* showEditPartDialog(QWidget* parent, std::shared_ptr<PartDetailsBloc> bloc,
                                   const PartsContext& context, std::function<void(bool)> done);

}  // namespace korvanto
