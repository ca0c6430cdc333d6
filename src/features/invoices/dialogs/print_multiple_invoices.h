#pragma once
// "Rechnungszeitraum drucken": a range of days and two switches; "Drucken" sends
// PrintInvoices to the list's container and closes at once.
#include <QWidget>
#include <functional>
#include <memory>

#include "core/date_time.h"

namespace korvanto {

class CustomDialog;
class InvoiceBloc;

// now: the clock (tests); default DateTime::now. The range starts on the first of the
// current month and ends today; the end day counts whole, up to its last moment.
// objectNames "invoiceRange", ".start", ".startButton", ".end", ".endButton",
// ".cancelled", ".letterPaper", ".print", ".cancel".
CustomDialog* showPrintMultipleInvoicesDialog(QWidget* parent, std::shared_ptr<InvoiceBloc> bloc,
                                              std::function<DateTime()> now = {});

// The last moment of the day the date falls on (local time).
DateTime invoiceRangeDayEnd(const DateTime& day);

}  // namespace korvanto
