/*
 * Builds device and fault categories from JSON objects by aggregate initialisation, so the values
 * in each return must stand in the order the struct declares its members, the optional description
 * and image included.
 */
#include "packages/file_handling_repository/models/template_categories.h"

namespace korvanto {

DeviceCategory DeviceCategory::fromJson(const Json& map) {
  json::requireObject(map);
  return {json::reqString(map, "categoryName"), json::optString(map, "description"),
          json::reqInt(map, "deviceCount"), json::reqString(map, "kvxId"),
          json::optString(map, "imageUrl")};
}

ErrorCategory ErrorCategory::fromJson(const Json& map) {
  json::requireObject(map);
  return {json::reqString(map, "categoryName"), json::optString(map, "description"),
          json::reqInt(map, "errorCount"), json::reqString(map, "kvxId"),
          json::optString(map, "imageUrl")};
}

}  // namespace korvanto
