#pragma once
// The labels of the customer editor in the four languages of the kiosk.
#include <QString>

namespace korvanto {

enum class Language { german, english, spanish, turkish };

struct CustomerTranslator {
  // The label in the language; the label itself when it is not in the table.
  static QString getTranslation(const QString& label, Language language);
};

}  // namespace korvanto
