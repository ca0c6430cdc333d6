#pragma once
// The grid of secondary actions under the job form's save buttons: checklist,
// estimate, loaner, hand-over to a partner workshop, invoice, copy, maintenance.
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "features/jobs/dialogs/job_dialogs.h"

namespace korvanto {

// The tiles for the editor's current state, made as children of parent. imeiText reads
// the form's IMEI input (the maintenance editor starts with it).
std::vector<QWidget*> generateSecondaryActions(const JobEditorContext& context,
                                               const AddJobState& state,
                                               std::function<QString()> imeiText, QWidget* parent);

}  // namespace korvanto
