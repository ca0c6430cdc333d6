#pragma once
// The function of a job status, stored by position (0 to 7).
#include <string>

#include "core/json.h"

namespace korvanto {

enum class StatusType {
  defaultStatus,
  kvaAsked,
  kvaAccepted,
  kvaDeclinedReturn,
  kvaDeclinedTrash,
  inRepair,
  createdExternally,
  deviceSend,
};

inline constexpr int kStatusTypeCount = 8;

// "StatusType.kvaAsked".
std::string toString(StatusType type);
// The type's name on screen, e.g. "KVA angefordert".
std::string statusTypeLabel(StatusType type);
// What the type does, shown under the label in the status editor.
std::string statusTypeDescription(StatusType type);
// The stored position; throws TypeError outside 0 to 7.
StatusType statusTypeFromIndex(long long index);
// The required key `key` read as a position.
StatusType reqStatusType(const Json& map, const char* key);

}  // namespace korvanto
