#pragma once
// Events of the used-parts dialog's container.
#include <string>
#include <variant>
#include <vector>

#include "packages/part_repository/models/individual_part.h"
#include "packages/part_repository/models/part.h"

namespace korvanto {

// The pieces the stored job already names (they are used by it: no availability check).
struct LoadInitialParts {
  std::vector<std::string> ids;
  bool operator==(const LoadInitialParts&) const = default;
};
struct QueryParts {
  std::string text;
  bool operator==(const QueryParts&) const = default;
};
// A typed or scanned piece id or 8-character short code, untrimmed.
struct AddPartByEnteredId {
  std::string text;
  bool operator==(const AddPartByEnteredId&) const = default;
};
// The first free piece of a product (services and products without serial numbers).
struct AddPartBySearchedPart {
  Part part;
  bool operator==(const AddPartBySearchedPart&) const = default;
};
struct RemovePartFromList {
  IndividualPart piece;
  bool operator==(const RemovePartFromList&) const = default;
};
// "Nein" of the device question.
struct RemoveLastPartFromList {
  bool operator==(const RemoveLastPartFromList&) const = default;
};

using AddPartJobEvent =
    std::variant<LoadInitialParts, QueryParts, AddPartByEnteredId, AddPartBySearchedPart,
                 RemovePartFromList, RemoveLastPartFromList>;

}  // namespace korvanto
