#pragma once
#include <string>

namespace korvanto {

// The newest published program version, as the update check reports it.
struct AvailableVersion {
  std::string version;
  long long buildNumber = 0;
  bool mac = false;
  bool windows = false;
  bool ios = false;
  bool android = false;

  bool operator==(const AvailableVersion&) const = default;
};

}  // namespace korvanto
