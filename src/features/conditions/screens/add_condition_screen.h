#pragma once
// The device-condition editor page: Index and Bezeichnung, save, delete.
#include <QWidget>
#include <memory>
#include <optional>

#include "features/conditions/blocs/add_condition_bloc.h"

class QPushButton;
class QToolButton;

namespace korvanto {

class CustomAppBar;
class CustomTextField;
class LoadingOverlay;
class PageHost;

class AddConditionScreen : public QWidget {
 public:
  // pages takes the page away when it is done (back arrow, after a delete).
  AddConditionScreen(std::shared_ptr<AddConditionBloc> bloc, PageHost& pages,
                     QWidget* parent = nullptr);
  // Closes the container; what was sent before still gets done.
  ~AddConditionScreen() override;

  void render(const AddConditionState& state);

 private:
  void react(const AddConditionState& previous, const AddConditionState& next);
  void save();
  void askDelete();
  void leave();

  std::shared_ptr<AddConditionBloc> bloc_;
  PageHost& pages_;
  CustomAppBar* bar_;
  QToolButton* delete_;
  CustomTextField* index_;
  CustomTextField* name_;
  QPushButton* save_;
  LoadingOverlay* loading_;
  std::optional<AddConditionState> shown_;
  bool saving_ = false;  // a save was sent and has not been answered yet
};

}  // namespace korvanto
