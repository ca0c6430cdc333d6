#pragma once
// How the inventory's pages write dates, rates and amounts.
#include <QColor>
#include <QString>
#include <optional>
#include <vector>

#include "core/date_time.h"
#include "packages/device_repository/models/device.h"
#include "packages/part_repository/models/part.h"

namespace korvanto::parts_format {

// dd.mm.yyyy; "-" without a date.
QString day(const std::optional<DateTime>& date);
// "19,00 %"; "- %" without a rate; "unbekannt" for a stored rate not among the shop's.
QString rate(const Part& part);
QString rate(const Tax& tax);
// "12,50 €".
QString amount(double value);
// Group, three blanks, manufacturer, a blank, model.
QString device(const Device& device);

// The stock state colours of the product list (the same in light and dark mode).
QColor availableColor();
QColor warningColor();
QColor notAvailableColor();

}  // namespace korvanto::parts_format
