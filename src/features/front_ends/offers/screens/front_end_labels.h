#pragma once
// Labels of the front-end pages: record texts stay plain text, never rich text.
#include <QLabel>

#include "components/theme.h"

namespace korvanto {

inline QLabel* frontEndLabel(const QString& objectName, const QString& text, const char* kind,
                             QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(objectName);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  if (kind) setKind(label, kind);
  return label;
}

}  // namespace korvanto
