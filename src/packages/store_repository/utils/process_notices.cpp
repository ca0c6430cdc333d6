/*
 * Picks from a list of notices those that fit one job's device and faults, testing each notice by
 * itself in a single pass.
 */
#include "packages/store_repository/utils/process_notices.h"

#include <algorithm>

namespace korvanto {
namespace {

bool holds(const std::vector<std::string>& groups, const std::string& value) {
  return std::find(groups.begin(), groups.end(), value) != groups.end();
}

bool applies(const StoreNotice& n, const std::string& deviceId, const std::vector<Error>& faults) {
  // Tested before errorBased, so a fault notice without groups applies even to a job that has no
  // faults.
  if (n.groups.empty()) return true;
  if (!n.errorBased) return holds(n.groups, deviceId);
  // One match by name or id is enough; with no faults the result is false.
  return std::any_of(faults.begin(), faults.end(), [&](const Error& f) {
    return holds(n.groups, f.name) || holds(n.groups, f.id);
  });
}

}  // namespace

std::vector<StoreNotice> processNotices(const std::vector<StoreNotice>& notices,
                                        const std::optional<std::string>& deviceId,
                                        const std::vector<Error>& faults) {
  std::vector<StoreNotice> out;
  const std::string device = deviceId.value_or("");
  for (const auto& n : notices)
    if (applies(n, device, faults)) out.push_back(n);
  return out;
}

}  // namespace korvanto
