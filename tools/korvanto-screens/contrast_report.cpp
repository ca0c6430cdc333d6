#include "contrast_report.h"

#include <QFile>
#include <QTextStream>

namespace korvanto::screens {

void ContrastReport::add(const QString& picture, const std::vector<ContrastFinding>& findings) {
  for (const ContrastFinding& f : findings) {
    if (!f.passes()) ++failures;
    entries.push_back({picture, f});
  }
}

bool ContrastReport::write(const QString& file) const {
  QFile out(file);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return false;
  QTextStream s(&out);
  s << "Kontrast aller sichtbaren Texte (nötig 4,5 : 1, große Schrift 3 : 1)\n";
  int exempt = 0;
  for (const Entry& e : entries) exempt += !e.finding.exempt.isEmpty();
  s << failures << " von " << entries.size() << " Texten darunter (" << exempt
    << " ausgenommen, mit Grund)\n\n";
  s << "== darunter ==\n";
  for (const Entry& e : entries) {
    if (e.finding.passes()) continue;
    s << QString::number(e.finding.ratio, 'f', 2) << " / " << e.finding.needed << "  " << e.picture
      << "  " << e.finding.widget << "  \"" << e.finding.text << "\"\n";
  }
  s << "\n== ausgenommen ==\n";
  for (const Entry& e : entries) {
    if (e.finding.exempt.isEmpty()) continue;
    s << QString::number(e.finding.ratio, 'f', 2) << " / " << e.finding.needed << "  " << e.picture
      << "  " << e.finding.widget << "  \"" << e.finding.text << "\"  (" << e.finding.exempt
      << ")\n";
  }
  s << "\n== ausreichend ==\n";
  for (const Entry& e : entries) {
    if (!e.finding.passes() || !e.finding.exempt.isEmpty()) continue;
    s << QString::number(e.finding.ratio, 'f', 2) << " / " << e.finding.needed << "  " << e.picture
      << "  " << e.finding.widget << "  \"" << e.finding.text << "\"\n";
  }
  return true;
}

}  // namespace korvanto::screens
