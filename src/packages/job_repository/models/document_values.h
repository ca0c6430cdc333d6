#pragma once
// Reading rules shared by the job document and its overview.
#include <string>

#include "core/date_time.h"
#include "core/json.h"

namespace korvanto::jobdoc {

// The value as text: a text as it is, a number in its decimal form ("5", "5.0"),
// true/false; a missing key or null gives "".
std::string textForm(const Json& map, const char* key);
// "$id", "" when missing.
std::string id(const Json& map);
// "$createdAt" / "$updatedAt"; a missing key reads as 2023-07-16T10:30:00Z, a
// malformed text fails the read.
DateTime systemDate(const Json& map, const char* key);

}  // namespace korvanto::jobdoc
