#pragma once
// The opening line of a letter or mail, without its comma.
#include <string>
#include <string_view>

#include "packages/customer_repository/models/customer.h"

namespace korvanto {

// Follows the stored form of address (free text): "Herr …" gives "Sehr geehrter Herr"
// with the title and last name, "Frau …" gives "Sehr geehrte Frau …"; any other or none
// gives "Guten Tag" with the names, and no name at all "Sehr geehrte Damen und Herren".
std::string letterSalutation(std::string_view anrede, std::string_view titel,
                             std::string_view firstName, std::string_view lastName);
std::string letterSalutation(const Customer& customer);

}  // namespace korvanto
