#pragma once
// The contrast findings of every rendered picture, written as one report: failures
// first, each with the picture, the widget, its text and the ratio measured.
#include <QString>
#include <vector>

#include "components/contrast_audit.h"

namespace korvanto::screens {

struct ContrastReport {
  struct Entry {
    QString picture;
    ContrastFinding finding;
  };
  std::vector<Entry> entries;
  int failures = 0;

  void add(const QString& picture, const std::vector<ContrastFinding>& findings);
  bool write(const QString& file) const;
};

}  // namespace korvanto::screens
