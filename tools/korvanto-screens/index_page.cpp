#include "index_page.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <map>

namespace korvanto::screens {

bool writeIndexPage(const QString& folder) {
  const QDir dir(folder);
  // "<screen>-<variant>.png": the screen is what comes before the mode.
  std::map<QString, QStringList> screens;
  for (const QString& file : dir.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
    QString screen = file.chopped(4);
    for (const char* mode : {"-light", "-dark"}) {
      const qsizetype at = screen.indexOf(QLatin1String(mode));
      if (at > 0) {
        screen = screen.left(at);
        break;
      }
    }
    screens[screen].append(file);
  }
  QFile page(dir.filePath(QStringLiteral("index.html")));
  if (!page.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QTextStream out(&page);
  out << "<!DOCTYPE html>\n<html lang=\"de\"><head><meta charset=\"utf-8\">"
         "<title>Korvanto – Bildschirme</title><style>"
         "body{font-family:sans-serif;margin:24px;background:#f4f4f6;color:#222}"
         "h2{margin:32px 0 8px;font-size:18px}nav a{margin-right:12px}"
         "figure{display:inline-block;margin:0 16px 16px 0;vertical-align:top}"
         "img{max-width:420px;border:1px solid #ccc;background:#fff}"
         "figcaption{font-size:12px;color:#555}</style></head><body>\n"
         "<h1>Korvanto – Bildschirme</h1>\n<nav>";
  for (const auto& [screen, files] : screens)
    out << "<a href=\"#" << screen.toHtmlEscaped() << "\">" << screen.toHtmlEscaped() << "</a> ";
  out << "</nav>\n";
  for (const auto& [screen, files] : screens) {
    out << "<h2 id=\"" << screen.toHtmlEscaped() << "\">" << screen.toHtmlEscaped() << "</h2>\n";
    for (const QString& file : files)
      out << "<figure><a href=\"" << file.toHtmlEscaped() << "\"><img src=\""
          << file.toHtmlEscaped() << "\" loading=\"lazy\"></a><figcaption>" << file.toHtmlEscaped()
          << "</figcaption></figure>\n";
  }
  out << "</body></html>\n";
  return true;
}

}  // namespace korvanto::screens
