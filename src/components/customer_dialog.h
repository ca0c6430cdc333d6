#pragma once
// The customer quick view of the job and invoice lists: number, name, "E-Mail an Kunden"
// (only with an address), "Anzeigen" (the customer editor) and "Abbrechen".
#include <QUrl>
#include <functional>

#include "packages/customer_repository/models/customer.h"

class QWidget;

namespace korvanto {

class CustomDialog;

struct CustomerDialogOptions {
  // mailto: links; default QDesktopServices.
  std::function<void(const QUrl&)> openUrl;
  // The customer editor; `closed` runs once it is gone. Absent: a note that it is not
  // available yet.
  std::function<void(QWidget* from, const Customer&, std::function<void()> closed)> openCustomer;
};

// Opens the dialog with open(); it finishes with false (no button gives a result).
// objectNames "customerDialog", ".number", ".name", ".email", ".show", ".cancel".
CustomDialog* showCustomerDialog(QWidget* parent, const Customer& customer,
                                 CustomerDialogOptions options = {});

}  // namespace korvanto
