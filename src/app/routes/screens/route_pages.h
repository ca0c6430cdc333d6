#pragma once
// The pages of the addresses other than "/": "not found", the plain error page of an
// address outside the table, the customer tracking route and a page standing in for
// screens that are not built yet.
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace korvanto {

// "/404". objectNames: notFound, notFound.title, notFound.text, notFound.close
class NotFound : public QWidget {
 public:
  explicit NotFound(QWidget* parent = nullptr);
};

// An address that matches no route (logged, not shown). objectNames: routeError,
// routeError.title, routeError.text, routeError.close
class RouteErrorPage : public QWidget {
 public:
  explicit RouteErrorPage(const QString& address, QWidget* parent = nullptr);
};

// One value a page was opened with: shown as "<caption>: <value>".
struct RouteValue {
  std::string name;  // the value's label carries objectName "route.<name>"
  QString caption;
  std::string value;
};

// A page of the table that this computer cannot show: its title and a sentence; the
// values it was opened with go to the log. objectNames: route.unavailable, route.title,
// route.text, route.close
class UnavailableRoutePage : public QWidget {
 public:
  UnavailableRoutePage(const QString& title, std::vector<RouteValue> values,
                       QWidget* parent = nullptr);
};

// The customer tracking route: opens the job's page on the customer front end once,
// when the page is made, and shows an empty box. Without a usable front-end address
// it says so and opens nothing. objectNames: tracking, tracking.text
class TrackingRoutePage : public QWidget {
 public:
  TrackingRoutePage(const QString& frontendBase, const std::string& store,
                    const std::string& jobNumber, const std::function<void(const QUrl&)>& openUrl,
                    QWidget* parent = nullptr);
};

}  // namespace korvanto
