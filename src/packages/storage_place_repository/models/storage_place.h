#pragma once
// A storage place as the screens use it.
#include <string>
#include <vector>

#include "core/utils/save_csv_file.h"
#include "packages/storage_place_repository/entities/storage_place_entity.h"

namespace korvanto {

struct StoragePlace : StoragePlaceFields {
  static StoragePlace fromEntity(const StoragePlaceEntity& e) {
    return StoragePlace{static_cast<const StoragePlaceFields&>(e)};
  }
  StoragePlaceEntity toEntity() const {
    return StoragePlaceEntity{static_cast<const StoragePlaceFields&>(*this)};
  }
  // The place shown as free after it was freed by force: no job number, no job id.
  StoragePlace freed() const {
    StoragePlace s = *this;
    s.connectedJob.reset();
    s.jobID.reset();
    return s;
  }
  bool isFree() const { return !jobID || jobID->empty(); }
  std::string toString() const { return name; }

  // Header row ("lager-...") and one row per place.
  static std::vector<CsvRow> toCsvRows(const std::vector<StoragePlace>& places);

  bool operator==(const StoragePlace&) const = default;
};

}  // namespace korvanto
