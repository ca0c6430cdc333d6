#pragma once
// The product form of the delivery intake: one line, either a stored product found by
// its name (only the count is entered) or a new product described in full. Sends
// PartChanged to the intake's container on "Hinzufügen"; any other way of closing sends
// nothing.
//
// objectNames: partForm (the dialog), partForm.* (the fields, see PartForm),
// partForm.existing (the mark of a chosen product), partForm.add
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "components/custom_dialog.h"
#include "features/parts/blocs/add_part_bloc.h"
#include "features/parts/parts_context.h"

class QLabel;

namespace korvanto {

class PartForm;

class PartInfoDialog : public CustomDialog {
 public:
  PartInfoDialog(std::shared_ptr<AddPartBloc> bloc, const PartsContext& context,
                 std::optional<int> index, QWidget* parent);

  PartForm* form() const { return form_; }
  const std::optional<Part>& selected() const { return selected_; }
  // Takes the product as if it had been chosen from the suggestions.
  void choose(const Part& part);
  void add();

 private:
  void initPart();
  void fillFrom(const Part& part, const std::vector<Device>& devices);
  void setSelected(std::optional<Part> part);

  std::shared_ptr<AddPartBloc> bloc_;
  std::optional<int> index_;
  PartForm* form_;
  QLabel* existingMark_;
  std::optional<Part> selected_;
  // The selection as the suggestion provider (off the GUI thread) sees it.
  std::shared_ptr<std::pair<std::mutex, std::optional<Part>>> shared_;
  bool filling_ = false;
};

// Opens the form over parent (open(), never exec()); done(true) after "Hinzufügen".
PartInfoDialog* showPartInfoDialog(QWidget* parent, std::shared_ptr<AddPartBloc> bloc,
                                   const PartsContext& context, std::optional<int> index,
                                   std::function<void(bool)> done = {});

}  // namespace korvanto
