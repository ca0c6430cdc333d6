#pragma once
// The support page: kind of request, title, contact address, description, send.
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/administration/support/support_bloc.h"

class QLabel;

namespace korvanto {

class CustomListTileList;
class CustomTextField;
class LoadingOverlay;

class SupportScreen : public QWidget {
 public:
  // objectName support; controls support.<name>.
  SupportScreen(std::shared_ptr<SupportBloc> bloc, std::function<void()> onBack,
                QWidget* parent = nullptr);
  ~SupportScreen() override;

  void render(const SupportState& state);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void react(const SupportState& previous, const SupportState& next);
  void send();
  void saveToFile();
  bool validForm();

  std::shared_ptr<SupportBloc> bloc_;
  std::function<void()> onBack_;
  CustomListTileList* kinds_;
  CustomTextField* title_;
  CustomTextField* email_;
  CustomTextField* description_;
  LoadingOverlay* loading_;
  QWidget* send_;
  QWidget* save_;
  QLabel* noSender_;
  QLabel* address_;
  bool sendFailed_ = false;  // a send went wrong: saving is offered beside it
  bool saving_ = false;      // the running request saves (not sends)
  std::optional<SupportState> shown_;
};

}  // namespace korvanto
