#include "packages/status_repository/models/status_type.h"

namespace korvanto {
namespace {

struct Names {
  const char* name;
  const char* label;
};

constexpr Names kNames[kStatusTypeCount] = {
    {"defaultStatus", "Allgemeiner Status - 0"},
    {"kvaAsked", "KVA angefordert - 1"},
    {"kvaAccepted", "KVA angenommen - 2"},
    {"kvaDeclinedReturn", "KVA abgelehnt - Gerät zurück - 3"},
    {"kvaDeclinedTrash", "KVA abgelehnt - Gerät entsorgen - 4"},
    {"inRepair", "Reparatur - 5"},
    {"createdExternally", "Extern angelegt - 6"},
    {"deviceSend", "Gerät versendet - 7"},
};

}  // namespace

std::string toString(StatusType type) {
  return std::string("StatusType.") + kNames[static_cast<int>(type)].name;
}

std::string statusTypeLabel(StatusType type) {
  return kNames[static_cast<int>(type)].label;
}

StatusType statusTypeFromIndex(long long index) {
  if (index < 0 || index >= kStatusTypeCount)
    throw TypeError("Unbekannter Statustyp: " + std::to_string(index));
  return static_cast<StatusType>(index);
}

StatusType reqStatusType(const Json& map, const char* key) {
  return statusTypeFromIndex(json::reqInt(map, key));
}

}  // namespace korvanto
