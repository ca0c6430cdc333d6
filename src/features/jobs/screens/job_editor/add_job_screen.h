#pragma once
// The repair job editor's page: the job form over the editor's container, its save
// action and its reactions to the container's states. The page closes itself through
// the page host that holds it (pageHostFor); whoever opened it closes the container
// once the page is gone.
#include <QWidget>

#include "features/jobs/dialogs/job_dialogs.h"

namespace korvanto {

class AddJobScreen : public QWidget {
 public:
  // existingJob: opened with a job or a job id (no first focus then).
  AddJobScreen(JobEditorContext context, bool existingJob, QWidget* parent = nullptr);
  ~AddJobScreen() override;

  const JobEditorContext& context() const { return context_; }

 private:
  JobEditorContext context_;
  bool existingJob_;
};

}  // namespace korvanto
