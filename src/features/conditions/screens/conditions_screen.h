#pragma once
// The device-condition list page: the list frame over ConditionBloc. Rows and the add
// button open the editor as a page of the page host.
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/conditions/blocs/condition_bloc.h"

namespace korvanto {

class CustomDataTable;
class PageHost;

struct ConditionsScreenOptions {
  // Where the editor opens; none: the StackedPageHost the list is in, else a window.
  PageHost* pages = nullptr;
  // The back arrow; the shell returns to its settings page. None: no arrow.
  std::function<void()> onBack;
  // The CSV buttons: for administrators outside mobile mode.
  bool showCsv = true;
  // Writes an export and returns the file's path; default: the Downloads folder.
  std::function<std::string(const std::string& name, const std::vector<CsvRow>& rows)> saveCsv;
};

class ConditionsScreen : public QWidget {
 public:
  // The list container is started by whoever shows the page (startConditionBloc).
  explicit ConditionsScreen(std::shared_ptr<ConditionBloc> bloc,
                            ConditionsScreenOptions options = {}, QWidget* parent = nullptr);

  void render(const ConditionState& state);
  CustomDataTable* frame() const { return frame_; }

 private:
  void react(const ConditionState& previous, const ConditionState& next);
  void openEditor(std::optional<Condition> condition);

  std::shared_ptr<ConditionBloc> bloc_;
  ConditionsScreenOptions options_;
  CustomDataTable* frame_;
  std::optional<ConditionState> shown_;
  std::vector<Condition> rows_;  // the records of the rows shown
};

}  // namespace korvanto
