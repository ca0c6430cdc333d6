/*
 * Maps a status between stored JSON and the entity. The two directions are not mirror images:
 * writing leaves out the id and both timestamps and adds the id of the current shop, which reading
 * ignores.
 */
#include "packages/status_repository/entities/status_entity.h"

#include "core/store_context.h"
#include "core/utils/color_strings.h"

namespace korvanto {

StatusEntity StatusEntity::fromJson(const Json& map) {
  StatusEntity e;
  e.name = json::reqString(map, "name");
  e.index = json::reqInt(map, "index");
  e.type = statusTypeFromIndex(json::intOr(map, "type", 0));
  e.repeatTime = json::intOr(map, "repeatTime", 3);
  // Without a stored colour the field stays empty, which differs from any real colour.
  if (auto c = json::optString(map, "color")) e.color = stringToColor(*c);
  e.external = json::boolOr(map, "external", true);
  e.internal = json::boolOr(map, "internal", true);
  e.emailText = json::stringOr(map, "emailText", "");
  e.notification = json::boolOr(map, "notification", false);
  e.id = json::reqString(map, "$id");
  e.updatedAt = json::reqDate(map, "$updatedAt");
  e.createdAt = json::reqDate(map, "$createdAt");
  return e;
}

Json StatusEntity::toJson() const {
  Json j = Json::object();
  j["name"] = name;
  j["index"] = index;
  // Stored as the enum's number, so renumbering StatusType would change the meaning of existing
  // records.
  j["type"] = static_cast<int>(type);
  j["repeatTime"] = repeatTime;
  // An explicit null is written, so that removing a colour reaches the stored record.
  j["color"] = color ? Json(colorToHex(*color)) : Json(nullptr);
  j["external"] = external;
  j["internal"] = internal;
  j["emailText"] = emailText;
  j["notification"] = notification;
  j["storeID"] = StoreContext::storeId();
  return j;
}

}  // namespace korvanto
