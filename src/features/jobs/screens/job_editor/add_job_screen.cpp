#include "features/jobs/screens/job_editor/add_job_screen.h"

#include <QLabel>
#include <QVBoxLayout>

namespace korvanto {

AddJobScreen::AddJobScreen(JobEditorContext context, bool existingJob, QWidget* parent)
    : QWidget(parent), context_(std::move(context)), existingJob_(existingJob) {
  setObjectName(QStringLiteral("job"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(
      new QLabel(QStringLiteral("Der Auftragseditor ist noch nicht verfügbar."), this));
}

AddJobScreen::~AddJobScreen() = default;

}  // namespace korvanto
