#include "core/utils/store_limits.h"

#include "core/utils/job_text_limits.h"

namespace korvanto {

int storeLength(const QString& text) {
  int n = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A surrogate pair is one code point.
    if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
      ++i;
    ++n;
  }
  return n;
}

int storeLength(const std::string& utf8) {
  int n = 0;
  for (unsigned char ch : utf8)
    if ((ch & 0xC0) != 0x80) ++n;
  return n;
}

std::optional<QString> storeLimitProblem(const QString& label, const QString& text, int limit) {
  if (storeLength(text) <= limit) return std::nullopt;
  QString name = label.trimmed();
  if (name.endsWith(QLatin1Char(':'))) name.chop(1);
  if (name.isEmpty()) name = QStringLiteral("Der Text");
  QString message = QStringLiteral("%1: höchstens %2 Zeichen").arg(name).arg(limit);
  // The letters on screen may be fewer than what the store counts.
  if (textLength(text) <= limit) message += QStringLiteral(" (Emoji und Akzente zählen mehrfach)");
  return message;
}

}  // namespace korvanto
