#include "packages/customer_repository/models/salutation.h"

#include <QString>
#include <QStringList>

namespace korvanto {

namespace {

QString trimmedText(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).simplified();
}

}  // namespace

std::string letterSalutation(std::string_view anrede, std::string_view titel,
                             std::string_view firstName, std::string_view lastName) {
  const QString first = trimmedText(firstName);
  const QString last = trimmedText(lastName);
  const QString fullName = (first + ' ' + last).trimmed();
  if (fullName.isEmpty()) return "Sehr geehrte Damen und Herren";

  QStringList words = trimmedText(anrede).split(' ', Qt::SkipEmptyParts);
  const QString lead = words.isEmpty() ? QString() : words.takeFirst().toLower();
  QString opening;
  if (lead == "herr" || lead == "herrn" || lead == "hr." || lead == "hr")
    opening = QStringLiteral("Sehr geehrter Herr");
  else if (lead == "frau" || lead == "fr." || lead == "fr")
    opening = QStringLiteral("Sehr geehrte Frau");
  else
    return "Guten Tag " + fullName.toStdString();

  // What follows the form of address ("Herr Dr."), else the stored title.
  const QString title = words.isEmpty() ? trimmedText(titel) : words.join(' ');
  QStringList parts{opening};
  if (!title.isEmpty()) parts << title;
  parts << (last.isEmpty() ? first : last);
  return parts.join(' ').toStdString();
}

std::string letterSalutation(const Customer& customer) {
  return letterSalutation(customer.anrede.value_or(""), customer.titel.value_or(""),
                          customer.firstName, customer.lastName);
}

}  // namespace korvanto
