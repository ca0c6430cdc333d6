#pragma once
// The system clipboard. Copying may be asked for from any thread; the text is put
// there on the GUI thread.
#include <QString>

namespace korvanto {

void copyToClipboard(const QString& text);
// The same, under the name the settings pages use.
inline void copyText(const QString& text) {
  copyToClipboard(text);
}

}  // namespace korvanto
