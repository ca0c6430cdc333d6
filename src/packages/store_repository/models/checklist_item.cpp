/*
 * Turns a checklist line into JSON and back, and copies it under another name. Reading asks for
 * all four keys and passes no fallback, so the not-tested default does not stand in for a missing
 * result.
 */
#include "packages/store_repository/models/checklist_item.h"

namespace korvanto {

Json ChecklistItem::toJson() const {
  Json j = Json::object();
  j["startValue"] = startValue;
  j["endValue"] = endValue;
  j["name"] = name;
  j["notes"] = notes;
  return j;
}

ChecklistItem ChecklistItem::fromJson(const Json& map) {
  ChecklistItem c;
  c.startValue = json::reqInt(map, "startValue");
  c.endValue = json::reqInt(map, "endValue");
  c.name = json::reqString(map, "name");
  c.notes = json::reqString(map, "notes");
  return c;
}

ChecklistItem ChecklistItem::copyWith(const std::optional<std::string>& newName) const {
  ChecklistItem c = *this;
  if (newName) c.name = *newName;
  return c;
}

}  // namespace korvanto
