#pragma once
// A shop's real data that does not fit a line or the standard font, as the documents'
// tests print it.
#include <string>
#include <vector>

#include "packages/customer_repository/models/customer.h"

namespace korvanto::test {

inline void giveLongAddress(Customer& c) {
  c.firm = "Zahnarztpraxis am Brandenburger Tor – Gemeinschaftspraxis Dr. Weiß & Partner mbB";
  c.anrede = "Frau";
  c.firstName = "Anna-Katharina Friederike";
  c.lastName = "von Hohenzollern-Sigmaringen";
  c.street = "Friedrich-Wilhelm-von-Steuben-Straße 232–234, Aufgang C, Hinterhof links, 3. OG";
  c.plz = "15711";
  c.city = "Königs Wusterhausen OT Zeesen-Kablow-Ziegelei";
}

// The lines the address above must read back whole.
inline std::vector<std::string> longAddressLines() {
  return {"Zahnarztpraxis am Brandenburger Tor – Gemeinschaftspraxis Dr. Weiß & Partner mbB",
          "Frau Anna-Katharina Friederike von Hohenzollern-Sigmaringen",
          "Friedrich-Wilhelm-von-Steuben-Straße 232–234, Aufgang C, Hinterhof links, 3. OG",
          "15711 Königs Wusterhausen OT Zeesen-Kablow-Ziegelei"};
}

inline void giveForeignLetters(Customer& c) {
  c.firm.reset();
  c.anrede = "Frau";
  c.firstName = "Ayşe";
  c.lastName = "Yıldız-Łukasik";
  c.street = "Dvořákova 12";
  c.plz = "28601";
  c.city = "Čáslav";
}

inline std::vector<std::string> foreignLetterLines() {
  return {"Frau Ayşe Yıldız-Łukasik", "Dvořákova 12", "28601 Čáslav"};
}

}  // namespace korvanto::test
