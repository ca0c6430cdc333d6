#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"

namespace korvanto {

struct StoreNoticeChanges;

// A footer notice for documents and the kiosk. Empty groups: applies always;
// otherwise the device ids (errorBased false) or fault names/ids (errorBased true)
// it applies to.
struct StoreNotice {
  std::vector<std::string> groups;
  std::string message;
  bool errorBased = false;

  // Compares by value.
  bool operator==(const StoreNotice&) const = default;

  // groups are stored joined by ";;".
  Json toJson() const;
  static StoreNotice fromJson(const Json& map);
  StoreNotice copyWith(const StoreNoticeChanges& c) const;
};

struct StoreNoticeChanges {
  std::optional<bool> errorBased;
  std::optional<std::vector<std::string>> groups;
  std::optional<std::string> message;
};

}  // namespace korvanto
