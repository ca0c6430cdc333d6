#pragma once
// The web addresses the front ends name or open, each a setting of the installation.
// Unset (or not an http/https address) they are left out: no text or button points to
// an address that does not exist.
#include <optional>
#include <string>

namespace korvanto {

// The setting's value when it is an http or https address.
std::optional<std::string> frontEndLink(const std::string& key);

// The customers' status website (STATUS_PAGE_URL), the customer app's page (APP_URL)
// and the program's website the partner portal's "Powered by Korvanto" opens
// (PRODUCT_URL).
inline std::optional<std::string> statusPageLink() { return frontEndLink("STATUS_PAGE_URL"); }
inline std::optional<std::string> customerAppLink() { return frontEndLink("APP_URL"); }
inline std::optional<std::string> productLink() { return frontEndLink("PRODUCT_URL"); }

}  // namespace korvanto
