#pragma once
// The customer's status page of one job. With a customer front end on the web
// (setting CUSTOMER_FRONTEND_URL) it is that site's page of the job; without one, the
// program's own tracking route, which only the shop's computer opens
// ("korvanto --route /frontend/customer/store/<shop id>/<number>/<yyyy-MM-dd>").
#include <optional>
#include <string>

#include "core/date_time.h"

namespace korvanto {

struct TrackingAddress {
  std::string text;  // what receipt and editor show
  bool web = false;  // an address a phone opens: the receipt's QR code carries it
  bool operator==(const TrackingAddress&) const = default;
};

// "/frontend/customer/store/<shop id>/<number>/<yyyy-MM-dd>": the day of intake as
// this computer's calendar shows it, as the tracking page compares it.
std::string trackingRoutePath(const std::string& storeId, const std::string& jobNumber,
                              const DateTime& createdAt);

// The front end's page of a job: the base, the shop id, "/", the job number and "//";
// none when the base is no http or https address.
std::optional<std::string> customerFrontendAddress(const std::string& base,
                                                   const std::string& storeId,
                                                   const std::string& jobNumber);

// The address to hand the customer, by the setting CUSTOMER_FRONTEND_URL.
TrackingAddress jobTrackingAddress(const std::string& storeId, const std::string& jobNumber,
                                   const DateTime& createdAt);

// The shop id and job number of a scanned or typed tracking address in either form;
// none for any other text.
struct TrackedJobRef {
  std::string storeId;
  std::string jobNumber;
  bool operator==(const TrackedJobRef&) const = default;
};
std::optional<TrackedJobRef> trackedJobOf(const std::string& address);

}  // namespace korvanto
