#pragma once
// The line icons of the estimate and invoice dialogs, drawn like the program's own.
#include <QColor>
#include <QIcon>

namespace korvanto {

enum class KvaIcon {
  link,  // two chain links: options shown as a pair
  dragHandle,
  copy,      // print without letter paper
  document,  // print on letter paper
  receipt,   // invoice from an estimate
  clock,     // invoice open
  cancel,    // invoice cancelled
  check,     // invoice paid
};

QIcon makeKvaIcon(KvaIcon icon, const QColor& colour);

}  // namespace korvanto
