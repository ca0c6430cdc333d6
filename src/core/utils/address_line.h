#pragma once
#include <string>

namespace korvanto {

// An address on one line: "Hauptstraße 1, 10115 Berlin"; the comma only between a street
// and a place, empty parts left out.
std::string addressLine(const std::string& street, const std::string& plz, const std::string& city);

}  // namespace korvanto
