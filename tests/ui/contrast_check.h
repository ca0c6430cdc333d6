#pragma once
// The texts under root that do not read, one line each ("" when all do).
#include <string>

#include "components/contrast_audit.h"

namespace korvanto::test {

inline std::string contrastFailures(QWidget* root) {
  std::string out;
  for (const ContrastFinding& f : auditContrast(root))
    if (!f.passes())
      out += f.widget.toStdString() + " \"" + f.text.toStdString() + "\" " +
             std::to_string(f.ratio) + "\n";
  return out;
}

}  // namespace korvanto::test
