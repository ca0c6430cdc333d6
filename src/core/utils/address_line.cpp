/*
 * Joins postcode and city first, then sets the street before them, so each separator appears only
 * between two non-empty parts.
 */
#include "core/utils/address_line.h"

namespace korvanto {

std::string addressLine(const std::string& street, const std::string& plz,
                        const std::string& city) {
  std::string place = plz;
  if (!place.empty() && !city.empty()) place += ' ';
  place += city;
  if (street.empty() || place.empty()) return street + place;
  return street + ", " + place;
}

}  // namespace korvanto
