#include "features/parts/parts_format.h"

#include "core/number_text.h"
#include "core/utils/pz.h"

namespace korvanto::parts_format {

QString day(const std::optional<DateTime>& date) {
  if (!date) return QStringLiteral("-");
  return QString::fromStdString(pZ(date->day()) + "." + pZ(date->month()) + "." +
                                std::to_string(date->year()));
}

QString rate(const Tax& tax) {
  return QString::fromStdString(num::decimalComma(tax.tax)) + QStringLiteral(" %");
}

QString rate(const Part& part) {
  if (part.tax) return rate(*part.tax);
  if (part.unknownTaxId) return QStringLiteral("unbekannt");
  return QStringLiteral("- %");
}

QString amount(double value) {
  return QString::fromStdString(num::money(value));
}

QString device(const Device& d) {
  return QString::fromStdString(d.toString());
}

QColor availableColor() {
  return QColor(0x2E, 0x7D, 0x32);
}
QColor warningColor() {
  return QColor(0xF5, 0x9E, 0x0B);
}
QColor notAvailableColor() {
  return QColor(0xD3, 0x2F, 0x2F);
}

}  // namespace korvanto::parts_format
