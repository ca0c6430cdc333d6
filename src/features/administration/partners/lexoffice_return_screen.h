#pragma once
// The page the accounting service's sign-in returns to: the service's mark and one line
// saying whether the connection was made. It sends the code and state once, when built.
#include <QWidget>
#include <memory>
#include <string>

#include "features/administration/partners/lexoffice_return_bloc.h"

class QLabel;

namespace korvanto {

class LexofficeReturnScreen : public QWidget {
 public:
  // objectName lexofficeReturn; the text lexofficeReturn.text.
  LexofficeReturnScreen(std::shared_ptr<LexofficeReturnBloc> bloc, const std::string& code,
                        const std::string& state, QWidget* parent = nullptr);
  ~LexofficeReturnScreen() override;

 private:
  void render(const LexofficeReturnState& state);

  std::shared_ptr<LexofficeReturnBloc> bloc_;
  QLabel* text_;
};

}  // namespace korvanto
