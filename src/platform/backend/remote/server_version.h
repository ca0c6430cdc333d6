#pragma once
// The oldest shop server the program works with: the first release whose REST API has the
// increment and decrement routes of document attributes (number counters, statistics, the
// lock of the serial steps) and database transactions (the serial steps' writes commit
// together). Older servers answer those routes with "Route not found".
#include <string>

namespace korvanto::backend {

inline constexpr const char* kMinimumServerVersion = "1.8.0";

// Whether a version text ("1.8.0", "1.8.1-rc.2") is at least kMinimumServerVersion; a text
// that is no version counts as too old.
bool serverVersionSupported(const std::string& version);

// Throws BackendException (code 0, type "server_version_unsupported") with a German
// sentence naming both versions when the server is older.
void checkServerVersion(const std::string& version);

}  // namespace korvanto::backend
