#include "features/jobs/screens/job_editor/job_search_fields.h"

#include <QHBoxLayout>

#include "components/text_field.h"

namespace korvanto {

// Stand-in: plain fields until the suggestion fields are built.
JobSearchFields::JobSearchFields(JobEditorContext context, QWidget* parent)
    : context_(std::move(context)) {
  customer_ = new CustomTextField(QStringLiteral("job.kunde"), {}, parent);
  status_ = new CustomTextField(QStringLiteral("job.status"), {}, parent);
  storagePlace_ = new CustomTextField(QStringLiteral("job.lagerfach"), {}, parent);
  device_ = new CustomTextField(QStringLiteral("job.geraet"), {}, parent);
  condition_ = new CustomTextField(QStringLiteral("job.zustand"), {}, parent);
  errorsRow_ = new QWidget(parent);
  auto* row = new QHBoxLayout(errorsRow_);
  row->setContentsMargins(0, 0, 0, 0);
  errors_ = new CustomTextField(QStringLiteral("job.fehler"), {}, errorsRow_);
  row->addWidget(errors_);
  process_ = new CustomTextField(QStringLiteral("job.auftragsabwicklung"), {}, parent);
}

JobSearchFields::~JobSearchFields() = default;

void JobSearchFields::render(const AddJobState&) {}

}  // namespace korvanto
