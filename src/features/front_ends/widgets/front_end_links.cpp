/*
 * Reads a setting and hands back its trimmed text only when it parses strictly as an http or https
 * address with a host; otherwise the caller gets nullopt.
 */
#include "features/front_ends/widgets/front_end_links.h"

#include <QString>
#include <QUrl>

#include "core/config.h"

namespace korvanto {

std::optional<std::string> frontEndLink(const std::string& key) {
  const auto value = config::value(key);
  if (!value) return std::nullopt;
  const QString text = QString::fromStdString(*value).trimmed();
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty() ||
      (url.scheme() != QStringLiteral("http") && url.scheme() != QStringLiteral("https")))
    return std::nullopt;
  return text.toStdString();
}

}  // namespace korvanto
