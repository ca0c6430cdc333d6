#pragma once
// The system clipboard. Copying may be asked for from any thread; the text is put
// there on the GUI thread.
#include <QString>

namespace korvanto {

void copyToClipboard(const QString& text);

}  // namespace korvanto
