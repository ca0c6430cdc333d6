/*
 * Builds the tracking address of a job and reads the shop id and job number back out of one. Two
 * forms exist: a page under the configured web front end, preferred when its base is a usable http
 * or https address, and the local route that carries the day of intake. Ids are percent-encoded
 * when an address is built and decoded only after it is split at its slashes, so the building and
 * the reading side must change together.
 */
#include "core/utils/tracking_address.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include "core/config.h"
#include "core/utils/local_route.h"

namespace korvanto {
namespace {

// Shared by writing and reading; the closing slash makes the text after it split straight into
// shop id, number and day.
constexpr const char* kTrackingRoute = "/frontend/customer/store/";

QString trackingSegment(const std::string& value) {
  // Ids and numbers come from records: each stays one path segment.
  return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(value)));
}

// Undoes trackingSegment(): a number "A/7" travels as "A%2F7" and comes back whole, because the
// split sees no slash in it.
std::string trackingDecoded(const QString& segment) {
  return QUrl::fromPercentEncoding(segment.toUtf8()).toStdString();
}

// The front end's base as it starts every job's address, with one slash at its end.
std::optional<QString> trackingFrontendBase(const std::string& base) {
  const QUrl url(QString::fromStdString(base).trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty() ||
      (url.scheme() != QStringLiteral("https") && url.scheme() != QStringLiteral("http")))
    return std::nullopt;
  QString address = url.toString(QUrl::FullyEncoded);
  if (!address.endsWith(QLatin1Char('/'))) address += QLatin1Char('/');
  return address;
}

}  // namespace

std::string trackingRoutePath(const std::string& storeId, const std::string& jobNumber,
                              const DateTime& createdAt) {
  // The day depends on the local zone: an intake at 23:30 UTC is already dated the next day at
  // UTC+1.
  const DateTime day = createdAt.toLocal();
  const QString date = QStringLiteral("%1-%2-%3")
                           .arg(day.year(), 4, 10, QLatin1Char('0'))
                           .arg(day.month(), 2, 10, QLatin1Char('0'))
                           .arg(day.day(), 2, 10, QLatin1Char('0'));
  return (QString::fromLatin1(kTrackingRoute) + trackingSegment(storeId) + QLatin1Char('/') +
          trackingSegment(jobNumber) + QLatin1Char('/') + date)
      .toStdString();
}

std::optional<std::string> customerFrontendAddress(const std::string& base,
                                                   const std::string& storeId,
                                                   const std::string& jobNumber) {
  const auto start = trackingFrontendBase(base);
  if (!start) return std::nullopt;
  return (*start + trackingSegment(storeId) + QLatin1Char('/') + trackingSegment(jobNumber) +
          QStringLiteral("//"))
      .toStdString();
}

TrackingAddress jobTrackingAddress(const std::string& storeId, const std::string& jobNumber,
                                   const DateTime& createdAt) {
  if (auto web = customerFrontendAddress(config::valueOr("CUSTOMER_FRONTEND_URL", ""), storeId,
                                         jobNumber))
    return {*web, true};
  return {localRouteCommand(trackingRoutePath(storeId, jobNumber, createdAt)), false};
}

std::optional<TrackedJobRef> trackedJobOf(const std::string& address) {
  const QString text = QString::fromStdString(address).trimmed();
  QStringList segments;
  if (const qsizetype at = text.indexOf(QLatin1String(kTrackingRoute)); at >= 0) {
    // The route: shop id, number and day, in a web address or a "korvanto --route" call.
    segments = text.mid(at + qsizetype(std::char_traits<char>::length(kTrackingRoute)))
                   .split(QLatin1Char('/'));
    // The day must be there but is not checked as a date, and it is not part of the result.
    if (segments.size() != 3 || segments[2].isEmpty()) return std::nullopt;
  } else if (const auto base =
                 trackingFrontendBase(config::valueOr("CUSTOMER_FRONTEND_URL", ""));
             base && text.startsWith(*base)) {
    // The front end's page: shop id, number, then the two closing slashes.
    segments = text.mid(base->size()).split(QLatin1Char('/'));
    // "s1/A7//" splits into "s1", "A7" and two empty parts, four segments in all, so one slash too
    // few is refused.
    if (segments.size() != 4 || !segments[2].isEmpty() || !segments[3].isEmpty())
      return std::nullopt;
  } else {
    return std::nullopt;
  }
  TrackedJobRef ref{trackingDecoded(segments[0]), trackingDecoded(segments[1])};
  if (ref.storeId.empty() || ref.jobNumber.empty()) return std::nullopt;
  return ref;
}

}  // namespace korvanto
