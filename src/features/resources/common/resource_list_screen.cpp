#include "features/resources/common/resource_list_screen.h"

namespace korvanto {

DataCell branchBadge(const std::optional<std::string>& branchId,
                     const std::vector<Branch>& branches,
                     const std::optional<std::string>& ownBranchId, const QString& what) {
  const Branch* found = nullptr;
  if (branchId && !branchId->empty())
    for (const auto& b : branches)
      if (b.id == *branchId) found = &b;
  DataCell cell;
  if (!found) {
    cell.text = QStringLiteral("-");
    cell.tooltip = what + QStringLiteral(" in keiner\nFiliale");
    cell.badge = currentTheme().container;
    return cell;
  }
  cell.text = QString::number(found->number);
  cell.tooltip = what + QStringLiteral(" in der\nFiliale: ") + QString::fromStdString(found->name);
  const bool own = ownBranchId && *ownBranchId == found->id;
  cell.badge = own ? currentTheme().primary : currentTheme().container;
  return cell;
}

}  // namespace korvanto
