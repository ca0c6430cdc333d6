#pragma once
// The job editor's own line icons: print actions, the pickup card, the lock code and the
// history section.
#include <QColor>
#include <QIcon>

namespace korvanto {

enum class AddJobIcon {
  copyFile,    // job receipt
  document,    // on letter paper
  label,       // label
  receipt,     // labels with pickup receipt
  creditCard,  // pickup card
  lock,        // lock code on the pad
  eye,         // lock code shown
  eyeOff,      // lock code hidden
  plus,
  arrowDown,
  arrowUp,
  person,
};

QIcon addJobIcon(AddJobIcon icon, const QColor& colour);

}  // namespace korvanto
