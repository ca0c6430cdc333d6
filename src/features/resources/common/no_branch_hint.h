#pragma once
// A new shop has no branch: a required branch field would offer nothing and refuse every
// save. The hint under the field says why and, given the branch editor, offers "Filiale
// anlegen"; the page shows it while its container finds no branch.
#include <QString>
#include <functional>
#include <optional>

#include "packages/branch_repository/models/branch.h"

class QWidget;

namespace korvanto {

class BranchRepository;

// The branch editor for a new branch (ResourcesContext::openBranch); done gets the branch
// it saved, or none.
using OpenBranchFn =
    std::function<void(QWidget* from, std::function<void(std::optional<Branch>)> done)>;

// objectNames: <name>.noBranch, <name>.noBranchText, <name>.createBranch (only with create).
// Hidden until the page shows it.
QWidget* makeNoBranchHint(const QString& name, const QString& text, std::function<void()> create,
                          QWidget* parent);

// Whether the shop has no branch at all; none when the branches could not be read (logged).
std::optional<bool> shopHasNoBranch(BranchRepository& branches);

}  // namespace korvanto
