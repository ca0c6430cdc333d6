#pragma once
#include <QString>

namespace korvanto::screens {

// Writes index.html into folder: every picture there, grouped by screen, each variant
// (light/dark, wide/narrow) side by side. Returns false when it cannot be written.
bool writeIndexPage(const QString& folder);

}  // namespace korvanto::screens
