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
  s << failures << " von " << entries.size() << " Texten darunter\n\n";
  for (bool failing : {true, false}) {
    s << (failing ? "== darunter ==\n" : "\n== ausreichend ==\n");
    for (const Entry& e : entries) {
      if (e.finding.passes() == failing) continue;
      s << QString::number(e.finding.ratio, 'f', 2) << " / " << e.finding.needed << "  "
        << e.picture << "  " << e.finding.widget << "  \"" << e.finding.text << "\"\n";
    }
  }
  return true;
}

}  // namespace korvanto::screens
