#pragma once
// The job list's own icons: filters, invoice buttons, price finder and quick mode.
#include <QColor>
#include <QIcon>

namespace korvanto {

enum class JobsIcon { archive, pin, person, receipt, longReceipt, euro, speed };

QIcon jobsIcon(JobsIcon icon, const QColor& colour);

}  // namespace korvanto
