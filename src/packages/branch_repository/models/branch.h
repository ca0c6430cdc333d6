#pragma once
// A branch of the shop as the screens use it.
#include <optional>
#include <string>

#include "packages/branch_repository/entities/branch_entity.h"

namespace korvanto {

struct BranchChanges {
  std::optional<std::string> branchLetter{};  // a new file id, or "" for none
};

struct Branch : BranchFields {
  static Branch fromEntity(const BranchEntity& e) {
    return Branch{static_cast<const BranchFields&>(e)};
  }
  BranchEntity toEntity() const { return BranchEntity{static_cast<const BranchFields&>(*this)}; }
  Branch copyWith(const BranchChanges& c) const {
    Branch b = *this;
    if (c.branchLetter) b.branchLetter = c.branchLetter;
    return b;
  }
  // Number, three blanks, name.
  std::string toString() const { return std::to_string(number) + "   " + name; }

  bool operator==(const Branch&) const = default;
};

}  // namespace korvanto
