#pragma once
// A cost estimate as the screens use it.
#include <optional>
#include <string>

#include "packages/kva_repository/entities/kva_entity.h"

namespace korvanto {

struct KvaChanges {
  std::optional<std::string> status;
  std::optional<StatusType> statusType;
};

struct Kva : KvaFields {
  static Kva fromEntity(const KvaEntity& e) { return Kva{static_cast<const KvaFields&>(e)}; }
  KvaEntity toEntity() const { return KvaEntity{static_cast<const KvaFields&>(*this)}; }
  Kva copyWith(const KvaChanges& c) const;

  // The highest total the customer can reach: the main price plus, per group, the
  // highest positive option price.
  double topSum() const;
  // "Kostenvoranschlag zu Auftrag 23001 über " (the amount is added by the caller).
  std::string toString() const;

  bool operator==(const Kva&) const = default;
};

}  // namespace korvanto
