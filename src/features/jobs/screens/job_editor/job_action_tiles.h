#pragma once
// The grid of secondary actions under the job form's save buttons: checklist,
// estimate, loaner, hand-over to a partner workshop, invoice, copy, maintenance.
#include <QString>
#include <QStringList>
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
// What those tiles show: name and colours of each, in order. Tiles of the same look need
// not be made again: a press reads the editor's state when it comes.
QStringList secondaryActionLook(const JobEditorContext& context, const AddJobState& state);

}  // namespace korvanto
