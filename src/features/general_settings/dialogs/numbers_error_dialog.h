#pragma once
// The number ranges that would fall below numbers in use: adjust them to the expected
// numbers and save, or save the entered numbers anyway.
#include <memory>

#include "components/custom_dialog.h"
#include "features/general_settings/blocs/numbers_bloc.h"

namespace korvanto {

class NumbersErrorDialog : public CustomDialog {
 public:
  // objectNames: numbersError, numbersError.card<i>, numbersError.adjust, numbersError.force
  NumbersErrorDialog(std::shared_ptr<NumbersBloc> bloc, const std::vector<NumberError>& errors,
                     QWidget* parent);
};

// Opens the dialog with open(); it deletes itself when closed.
NumbersErrorDialog* showNumbersErrorDialog(QWidget* parent, std::shared_ptr<NumbersBloc> bloc,
                                           const std::vector<NumberError>& errors);

}  // namespace korvanto
