#pragma once
// Picks one day between 1 January 2023 and 1 January 2100, preselected at `start`;
// done gets the day at 00:00, or nothing when the dialog was closed without a choice.
// objectNames: datePick, datePick.calendar, datePick.take
#include <QWidget>
#include <functional>
#include <optional>

#include "core/date_time.h"

namespace korvanto {

void showDatePickDialog(QWidget* parent, const QString& title, const DateTime& start,
                        std::function<void(std::optional<DateTime>)> done);

}  // namespace korvanto
