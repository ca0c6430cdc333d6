#pragma once
// The per-installation key/value preferences ("preferences.ini" in the data folder).
#include <optional>
#include <string>

namespace korvanto::prefs {

// Nothing when absent; TypeError when present with another type.
std::optional<bool> getBool(const std::string& key);
std::optional<long long> getInt(const std::string& key);
std::optional<std::string> getString(const std::string& key);

void setBool(const std::string& key, bool value);
void setInt(const std::string& key, long long value);
void setString(const std::string& key, const std::string& value);

std::string filePath();

}  // namespace korvanto::prefs
