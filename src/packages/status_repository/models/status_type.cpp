#include "packages/status_repository/models/status_type.h"

namespace korvanto {
namespace {

struct Names {
  const char* name;
  const char* label;
  const char* description;
};

constexpr Names kNames[kStatusTypeCount] = {
    {"defaultStatus", "Allgemeiner Status - 0",
     "Der Typ 0 signalisiert einen Status der keine besonderen Funktionen hat, und sollte standardmäßig gewählt werden."},
    {"kvaAsked", "KVA angefordert - 1",
     "Beim speichern eines Auftrags mit einem Status von Typ 1, wird automatisch eine Email versendet und eine Auswahl in der Online Verfolgung angezeigt."},
    {"kvaAccepted", "KVA angenommen - 2",
     "Der Status vom Typ 2 wird vom Kunde ausgewählt, wenn er den KVA bestätigt."},
    {"kvaDeclinedReturn", "KVA abgelehnt - Gerät zurück - 3",
     "Der Status vom Typ 3 wird vom Kunde ausgewählt, wenn er den KVA ablehnt, und sein Gerät zurück möchte."},
    {"kvaDeclinedTrash", "KVA abgelehnt - Gerät entsorgen - 4",
     "Der Status vom Typ 4 wird vom Kunde ausgewählt, wenn er den KVA ablehnt, und sein Gerät nicht zurück möchte."},
    {"inRepair", "Reparatur - 5",
     "Ein Status vom Typ 5 wird verwendet, um die Reparatur zu kennzeichnen, und damit die Statistiken zu aktualisieren."},
    {"createdExternally", "Extern angelegt - 6",
     "Wird ein Auftrag im Online-Kiosk angelegt, wird der Status vom Typ 6 verwendet, um dies zu kennzeichnen."},
    {"deviceSend", "Gerät versendet - 7",
     "Beim speichern eines Auftrags mit einem Status von Typ 7 wird beim Benachrichtigen nach einer Trackingnummer gefragt, die in der Email steht."},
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

StatusType statusTypeFromIndex(long long index) {
  if (index < 0 || index >= kStatusTypeCount)
    throw TypeError("Unbekannter Statustyp: " + std::to_string(index));
  return static_cast<StatusType>(index);
}

StatusType reqStatusType(const Json& map, const char* key) {
  return statusTypeFromIndex(json::reqInt(map, key));
}

}  // namespace korvanto
