#include "packages/device_repository/models/error_price.h"

#include "packages/error_repository/entities/error_entity.h"

namespace korvanto {
namespace {

// The id of the fault whose whole document an older version stored in place of the id.
std::optional<std::string> idOfEmbeddedFault(const std::string& text) {
  Json fault = Json::parse(text, nullptr, false);
  if (!fault.is_object()) return std::nullopt;
  fault["$createdAt"] = DateTime::now().toIso8601String();
  try {
    return ErrorEntity::fromJson(fault).id;
  } catch (const TypeError&) {
    return std::nullopt;
  }
}

}  // namespace

ErrorPrice ErrorPrice::fromJson(const Json& map) {
  ErrorPrice p;
  std::string error = json::reqString(map, "error");
  p.error = idOfEmbeddedFault(error).value_or(std::move(error));
  p.repairPrice = json::optDouble(map, "repairPrice");
  p.enabled = json::reqBool(map, "enabled");
  return p;
}

Json ErrorPrice::toJson() const {
  Json j = Json::object();
  j["error"] = error;
  j["repairPrice"] = repairPrice ? Json(*repairPrice) : Json(nullptr);
  j["enabled"] = enabled;
  return j;
}

}  // namespace korvanto
