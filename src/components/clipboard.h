#pragma once
// The system clipboard.
#include <QString>

namespace korvanto {

// Puts text on the system clipboard.
void copyText(const QString& text);

}  // namespace korvanto
