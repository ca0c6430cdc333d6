#pragma once
// A device model as the screens use it.
#include "core/utils/save_csv_file.h"
#include "packages/device_repository/entities/device_entity.h"
#include "packages/error_repository/models/error.h"

namespace korvanto {

struct Device : DeviceFields {
  // CSV export: five fixed columns, then one price column per fault of `errors`.
  static std::vector<CsvRow> toCsvRows(const std::vector<Device>& devices,
                                       const std::vector<Error>& errors);
  static Device fromEntity(const DeviceEntity& e) {
    return Device{static_cast<const DeviceFields&>(e)};
  }
  DeviceEntity toEntity() const { return DeviceEntity{static_cast<const DeviceFields&>(*this)}; }

  bool operator==(const Device&) const = default;
};

}  // namespace korvanto
