/*
 * Holds the German texts of the status types and converts between a type and its stored position.
 * One table serves the three text functions, each using the enum value as its row. These lookups
 * do not check the range, so a number from a record has to come in through statusTypeFromIndex or
 * reqStatusType.
 */
#include "packages/status_repository/models/status_type.h"

namespace korvanto {
namespace {

struct Names {
  const char* name;
  const char* label;
  const char* description;
};

// The rows must stand in the order of the enum: kvaAsked has the value 1 and so reads row 1. A row
// too many does not compile, but a missing one would leave null pointers at the end.
constexpr Names kNames[kStatusTypeCount] = {
    {"defaultStatus", "Allgemeiner Status",
     "Ein allgemeiner Status hat keine besonderen Funktionen und sollte standardmäßig gewählt "
     "werden."},
    {"kvaAsked", "KVA angefordert",
     "Beim Speichern eines Auftrags mit einem Status vom Typ „KVA angefordert“ wird automatisch "
     "eine E-Mail versendet und in der Online-Verfolgung eine Auswahl angezeigt."},
    {"kvaAccepted", "KVA angenommen",
     "Einen Status vom Typ „KVA angenommen“ wählt der Kunde, wenn er den KVA bestätigt."},
    {"kvaDeclinedReturn", "KVA abgelehnt - Gerät zurück",
     "Einen Status vom Typ „KVA abgelehnt - Gerät zurück“ wählt der Kunde, wenn er den KVA "
     "ablehnt und sein Gerät zurück möchte."},
    {"kvaDeclinedTrash", "KVA abgelehnt - Gerät entsorgen",
     "Einen Status vom Typ „KVA abgelehnt - Gerät entsorgen“ wählt der Kunde, wenn er den KVA "
     "ablehnt und sein Gerät nicht zurück möchte."},
    {"inRepair", "Reparatur",
     "Ein Status vom Typ „Reparatur“ kennzeichnet die Reparatur und hält damit die Statistiken "
     "aktuell."},
    {"createdExternally", "Extern angelegt",
     "Wird ein Auftrag im Online-Kiosk angelegt, erhält er einen Status vom Typ „Extern "
     "angelegt“."},
    {"deviceSend", "Gerät versendet",
     "Beim Speichern eines Auftrags mit einem Status vom Typ „Gerät versendet“ wird beim "
     "Benachrichtigen nach einer Trackingnummer gefragt, die in der E-Mail steht."},
};

}  // namespace

std::string toString(StatusType type) {
  return std::string("StatusType.") + kNames[static_cast<int>(type)].name;
}

std::string statusTypeLabel(StatusType type) {
  return kNames[static_cast<int>(type)].label;
}

std::string statusTypeDescription(StatusType type) {
  return kNames[static_cast<int>(type)].description;
}

// The range is tested on the long long before the cast: 7 gives deviceSend, 8 and -1 throw.
StatusType statusTypeFromIndex(long long index) {
  if (index < 0 || index >= kStatusTypeCount)
    throw TypeError("Unbekannter Statustyp: " + std::to_string(index));
  return static_cast<StatusType>(index);
}

StatusType reqStatusType(const Json& map, const char* key) {
  return statusTypeFromIndex(json::reqInt(map, key));
}

}  // namespace korvanto
