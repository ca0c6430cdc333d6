#include "components/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace korvanto {

void copyText(const QString& text) {
  if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

}  // namespace korvanto
