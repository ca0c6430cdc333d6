#pragma once
// The per-installation key/value preferences ("preferences.ini" in the data folder).
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvanto::prefs {

// Nothing when absent; TypeError when present with another type.
std::optional<bool> getBool(const std::string& key);
std::optional<long long> getInt(const std::string& key);
std::optional<std::string> getString(const std::string& key);

void setBool(const std::string& key, bool value);
void setInt(const std::string& key, long long value);
void setString(const std::string& key, const std::string& value);
// Writes every value in one go; throws when the file cannot be written, so the caller
// keeps the old values in use.
void setAll(const std::vector<std::pair<std::string, std::string>>& values);

std::string filePath();

}  // namespace korvanto::prefs
