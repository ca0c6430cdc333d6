/*
 * Counts the steps of a grapheme boundary finder, so empty text has length 0; a text exactly at
 * the limit passes.
 */
#include "core/utils/job_text_limits.h"

#include <QTextBoundaryFinder>

namespace korvanto {

int textLength(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int n = 0;
  while (finder.toNextBoundary() != -1) ++n;
  return n;
}

bool textTooLong(const std::string& text, int limit) {
  return textLength(QString::fromStdString(text)) > limit;
}

}  // namespace korvanto
