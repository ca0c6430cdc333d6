#pragma once
// A shop without a web server opens the pages of its addresses (online kiosk, partner
// portal, tracking page) with the program itself: "korvanto --route <address>".
#include <string>

namespace korvanto {

inline std::string localRouteCommand(const std::string& address) {
  return "korvanto --route " + address;
}

}  // namespace korvanto
