#include "core/utils/device_name.h"

#include <QString>

namespace korvanto {

std::string makerAndModel(const std::string& maker, const std::string& model) {
  const QString m = QString::fromStdString(maker).trimmed();
  const QString name = QString::fromStdString(model).trimmed();
  // The maker as the model's first word (or all of it), in any case.
  const bool named = !m.isEmpty() && name.startsWith(m, Qt::CaseInsensitive) &&
                     (name.size() == m.size() || name.at(m.size()).isSpace());
  if (m.isEmpty() || named) return name.toStdString();
  if (name.isEmpty()) return m.toStdString();
  return (m + QLatin1Char(' ') + name).toStdString();
}

}  // namespace korvanto
