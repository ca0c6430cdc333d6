/*
 * Turns a record's optional branch id into a table cell by looking it up in the given list. The
 * cell shows the branch number, or a dash when nothing matches.
 */
#include "components/branch_badge.h"

#include "components/theme.h"

namespace korvanto {

DataCell branchBadge(const std::optional<std::string>& branchId,
                     const std::vector<Branch>& branches,
                     const std::optional<std::string>& ownBranchId, const QString& what) {
  const Branch* found = nullptr;
  // The pointer stays null for a missing, empty or unlisted id, so all three show the dash.
  if (branchId && !branchId->empty())
    for (const auto& b : branches)
      if (b.id == *branchId) found = &b;
  DataCell cell;
  cell.centred = true;
  cell.badge = currentTheme().container;
  if (!found) {
    cell.text = QStringLiteral("-");
    cell.tooltip = what + QStringLiteral(" in keiner\nFiliale");
    return cell;
  }
  cell.text = QString::number(found->number);
  cell.tooltip = what + QStringLiteral(" in der\nFiliale: ") + QString::fromStdString(found->name);
  // Reached only with a branch found, so a dash keeps the container colour.
  if (ownBranchId && *ownBranchId == found->id) cell.badge = currentTheme().primary;
  return cell;
}

}  // namespace korvanto
