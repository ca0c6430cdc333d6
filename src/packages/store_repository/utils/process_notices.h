#pragma once
#include <optional>
#include <string>
#include <vector>

#include "packages/error_repository/models/error.h"
#include "packages/store_repository/models/store_notice.h"

namespace korvanto {

// The notices that apply to one job, in the order of the list, each once: a notice
// without groups always; a device notice when its groups hold the device id (none
// compares as ""); a fault notice when its groups hold a fault's name or id.
std::vector<StoreNotice> processNotices(const std::vector<StoreNotice>& notices,
                                        const std::optional<std::string>& deviceId,
                                        const std::vector<Error>& faults);

}  // namespace korvanto
