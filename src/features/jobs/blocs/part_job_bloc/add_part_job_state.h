#pragma once
// The used-parts dialog's state: the pieces on the list with their products, in the
// order they were added, and the hits of the last product search.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "packages/part_repository/models/individual_part.h"
#include "packages/part_repository/models/part.h"

namespace korvanto {

// deviceError asks whether a piece that does not fit the job's device is kept.
enum class AddPartJobStatus { loading, loaded, error, deviceError };

struct AddPartJobState {
  AddPartJobStatus status = AddPartJobStatus::loaded;
  // Insertion-ordered; a piece stands on it at most once.
  std::vector<std::pair<IndividualPart, Part>> individualPartsMap;
  std::vector<Part> queryResults;
  std::optional<IndividualPart> lastPart;  // stays set after removals
  // The last addition put lastPart on the list (it was not listed before), so taking
  // it back ("Nein") may remove it.
  bool lastPartAdded = false;
  std::optional<std::string> jobDeviceId;  // fixed for the container's life
  std::optional<std::string> message;

  // The ids of the listed pieces in list order.
  std::vector<std::string> pieceIds() const {
    std::vector<std::string> out;
    out.reserve(individualPartsMap.size());
    for (const auto& [piece, product] : individualPartsMap) out.push_back(piece.id);
    return out;
  }

  bool operator==(const AddPartJobState&) const = default;
};

}  // namespace korvanto
