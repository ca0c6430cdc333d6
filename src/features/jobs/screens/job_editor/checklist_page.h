#pragma once
// The intake and hand-back inspection of a job: per checklist item the incoming and
// the outgoing result (passed, failed, not tested) and a remark. The page edits a copy
// of the items it was opened with and hands the copy to the editor (EditChecklist)
// when it is left, however it is left; it stores nothing itself.
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "features/jobs/blocs/job_add_bloc/add_job_bloc.h"

class QButtonGroup;
class QGridLayout;
class QLabel;

namespace korvanto {

class CustomTextField;

class ChecklistPage : public QWidget {
 public:
  // objectNames: "checklist", "checklist.back", per item i "checklist.start<i>.<value>",
  // "checklist.end<i>.<value>" (values 0 passed, 1 failed, 2 not tested),
  // "checklist.name<i>", "checklist.notes<i>".
  ChecklistPage(std::shared_ptr<AddJobBloc> bloc, std::vector<ChecklistItem> items,
                QWidget* parent = nullptr);
  ~ChecklistPage() override;

  // Sends EditChecklist with the working copy, once.
  void leave();
  const std::vector<ChecklistItem>& checklist() const { return checklist_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Row {
    QButtonGroup* start = nullptr;
    QButtonGroup* end = nullptr;
    CustomTextField* notes = nullptr;
    QGridLayout* grid = nullptr;
    QLabel* name = nullptr;
  };
  QWidget* markGroup(int item, bool start);
  void render();
  void arrange(bool stacked);
  void back();

  std::shared_ptr<AddJobBloc> bloc_;
  std::vector<ChecklistItem> items_;      // as opened; never changed
  std::vector<ChecklistItem> checklist_;  // the working copy
  std::vector<Row> rows_;
  QLabel* title_ = nullptr;
  bool left_ = false;
  bool stacked_ = false;  // remarks under the marks
  bool arranged_ = false;
};

// Pushes the page above `from` (its page host). `closed` runs once the page is gone,
// after its EditChecklist was sent.
void openChecklistPage(QWidget* from, std::shared_ptr<AddJobBloc> bloc,
                       std::vector<ChecklistItem> items, std::function<void()> closed = {});

}  // namespace korvanto
