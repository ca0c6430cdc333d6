#pragma once
// The badge of the branch a record belongs to (jobs, storage compartments, workers):
// the branch number on a small pill, in the primary colour for the user's own branch
// and the quiet container colour for another; "-" when the branch is none or unknown.
// Lists paint it as a cell of their table.
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "components/data_table.h"
#include "packages/branch_repository/models/branch.h"

namespace korvanto {

// what: the record's noun in the tooltip ("Auftrag" in der Filiale: …).
DataCell branchBadge(const std::optional<std::string>& branchId,
                     const std::vector<Branch>& branches,
                     const std::optional<std::string>& ownBranchId, const QString& what);

}  // namespace korvanto
