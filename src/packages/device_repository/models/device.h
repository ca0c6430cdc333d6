#pragma once
// A device model as the screens use it.
#include "packages/device_repository/entities/device_entity.h"

namespace korvanto {

struct Device : DeviceFields {
  static Device fromEntity(const DeviceEntity& e) {
    return Device{static_cast<const DeviceFields&>(e)};
  }
  DeviceEntity toEntity() const { return DeviceEntity{static_cast<const DeviceFields&>(*this)}; }

  bool operator==(const Device&) const = default;
};

}  // namespace korvanto
