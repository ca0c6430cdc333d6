#include "app/routes/route_table.h"

#include "core/utils/tracking_address.h"

#include <QStringList>
#include <QUrl>
#include <QUrlQuery>
#include <vector>

namespace korvanto {
namespace {

struct RoutePattern {
  RouteName route;
  const char* path;
};

// In the order of the table: the first match wins.
constexpr RoutePattern kRoutePatterns[] = {
    {RouteName::root, "/"},
    {RouteName::kiosk, "/frontend/kiosk/store/:id"},
    {RouteName::portalLogin, "/frontend/worker/store/:store"},
    {RouteName::portalJob, "/frontend/worker/store/:store/:jobNumber/:pin"},
    {RouteName::lexofficeReturn, "/authentication/lexoffice"},
    {RouteName::customerTracking, "/frontend/customer/store/:store/:jobNumber/:date"},
    {RouteName::notFound, "/404"},
};

QStringList routeSegments(const QString& path) {
  QStringList out;
  for (const QString& p : path.split(QLatin1Char('/')))
    if (!p.isEmpty()) out << p;
  return out;
}

std::string routeDecoded(const QString& encoded) {
  return QUrl::fromPercentEncoding(encoded.toUtf8()).toStdString();
}

}  // namespace

std::optional<std::string> RouteMatch::param(const std::string& name) const {
  auto it = params.find(name);
  if (it == params.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> RouteMatch::queryValue(const std::string& name) const {
  auto it = query.find(name);
  if (it == query.end()) return std::nullopt;
  return it->second;
}

std::optional<RouteMatch> matchRoute(const QString& address) {
  if (!address.startsWith(QLatin1Char('/'))) return std::nullopt;
  QString rest = address;
  if (const qsizetype fragment = rest.indexOf(QLatin1Char('#')); fragment >= 0)
    rest.truncate(fragment);
  const qsizetype mark = rest.indexOf(QLatin1Char('?'));
  const QString rawPath = mark < 0 ? rest : rest.left(mark);
  const QString rawQuery = mark < 0 ? QString() : rest.mid(mark + 1);

  // Segments are split while still encoded, so an encoded slash stays in its parameter.
  const QStringList segments = routeSegments(rawPath);
  for (const RoutePattern& pattern : kRoutePatterns) {
    const QStringList wanted = routeSegments(QString::fromLatin1(pattern.path));
    if (wanted.size() != segments.size()) continue;
    RouteMatch match;
    match.route = pattern.route;
    bool ok = true;
    for (qsizetype i = 0; i < wanted.size() && ok; ++i) {
      const std::string value = routeDecoded(segments[i]);
      if (wanted[i].startsWith(QLatin1Char(':')))
        match.params[wanted[i].mid(1).toStdString()] = value;
      else
        ok = wanted[i].toStdString() == value;
    }
    if (!ok) continue;
    // Form encoding: "+" stands for a blank.
    QString form = rawQuery;
    form.replace(QLatin1Char('+'), QStringLiteral("%20"));
    for (const auto& [key, value] : QUrlQuery(form).queryItems(QUrl::FullyDecoded))
      match.query.emplace(key.toStdString(), value.toStdString());
    return match;
  }
  return std::nullopt;
}

QString routePath(const QString& name) {
  return name == QStringLiteral("notFound") ? QStringLiteral("/404") : QString();
}

std::optional<QString> customerTrackingAddress(const QString& base, const std::string& store,
                                               const std::string& jobNumber) {
  const auto address = customerFrontendAddress(base.toStdString(), store, jobNumber);
  if (!address) return std::nullopt;
  return QString::fromStdString(*address);
}

}  // namespace korvanto
