#pragma once
#include <optional>
#include <string>

#include "core/json.h"

namespace korvanto {

// A partner workshop's address; also a document of its own.
struct DeliveryTarget {
  std::string firm;
  std::optional<std::string> partner;  // contact person
  std::string street;
  std::string plzCity;  // postcode and city in one text
  std::string id;       // "" until saved

  bool operator==(const DeliveryTarget&) const = default;

  static DeliveryTarget fromJson(const Json& map);
  // upload false adds "$id" (the form embedded in a delivery note).
  Json toJson(bool upload = true) const;
  DeliveryTarget copyWith(const std::optional<std::string>& newId) const;
  // "firm   partner   street plzCity" (the partner only when given).
  std::string toString() const;
};

}  // namespace korvanto
