#pragma once
// A product of the shop's stock (a spare part or a service), as stored.
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "packages/part_repository/models/part_availability_status.h"
#include "packages/part_repository/models/tax.h"

namespace korvanto {

struct PartFields {
  std::vector<std::string> devices;
  std::string partNumber;
  std::string name;
  std::string description;
  std::string storage;
  std::optional<double> ekPrice;
  double price = 0;
  std::string quality;
  double priceBruttoB2C = 0;
  double priceNettoB2B = 0;  // stored as "priiceNettoB2B"
  std::optional<Tax> tax;
  // The stored rate's id when it is not among the rates the product was read with; it
  // is written back as it was unless a rate is chosen (or cleared with it).
  std::optional<std::string> unknownTaxId;
  long long warnAt = 1;
  bool service = false;
  bool enableTime = false;
  bool useSerial = true;
  long long availableCount = 0;
  PartAvailabilityStatus partStatus = PartAvailabilityStatus::available;
  std::string id;

  bool operator==(const PartFields&) const = default;
};

struct PartEntity : PartFields {
  // `taxes` is the list the stored tax id is looked up in; without a match the id is
  // kept in unknownTaxId.
  static PartEntity fromJson(const Json& map, const std::vector<Tax>& taxes = {});
  // Seventeen keys, "devices" to "partStatus"; a service always writes the stock
  // keys as warnAt 0, availableCount 1, partStatus available.
  Json toJson() const;

  bool operator==(const PartEntity&) const = default;
};

}  // namespace korvanto
