#pragma once
// The program's addresses: "/" is the application itself; the others are pages opened by
// address (korvanto --route <address>): the online kiosk, the partner-workshop portal,
// the accounting service's return, the customer's tracking page and "not found".
#include <QString>
#include <map>
#include <optional>
#include <string>

namespace korvanto {

enum class RouteName {
  root,              // "/"
  kiosk,             // "/frontend/kiosk/store/:id"
  portalLogin,       // "/frontend/worker/store/:store"
  portalJob,         // "/frontend/worker/store/:store/:jobNumber/:pin"
  lexofficeReturn,   // "/authentication/lexoffice"
  customerTracking,  // "/frontend/customer/store/:store/:jobNumber/:date"
  notFound,          // "/404", named "notFound"
};

struct RouteMatch {
  RouteName route = RouteName::root;
  std::map<std::string, std::string> params;  // path parameters, decoded
  std::map<std::string, std::string> query;   // query parameters, decoded

  // The parameter or query value; nothing when absent.
  std::optional<std::string> param(const std::string& name) const;
  std::optional<std::string> queryValue(const std::string& name) const;
};

// The route an address matches; nothing for an address outside the table.
std::optional<RouteMatch> matchRoute(const QString& address);

// The path of a named route ("notFound" -> "/404"); empty when there is none.
QString routePath(const QString& name);

// The customer's page of a job on the customer front end: the base address followed by
// the store, "/", the job number and "//". Nothing when the base is not an http(s)
// address.
std::optional<QString> customerTrackingAddress(const QString& base, const std::string& store,
                                               const std::string& jobNumber);

}  // namespace korvanto
