#include "features/resources/common/no_branch_hint.h"

#include <QLabel>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/theme.h"
#include "core/logger.h"
#include "packages/branch_repository/branch_repo.h"

namespace korvanto {

QWidget* makeNoBranchHint(const QString& name, const QString& text, std::function<void()> create,
                          QWidget* parent) {
  auto* hint = new QWidget(parent);
  hint->setObjectName(name + QStringLiteral(".noBranch"));
  auto* column = new QVBoxLayout(hint);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  auto* label = new QLabel(text, hint);
  label->setObjectName(name + QStringLiteral(".noBranchText"));
  setKind(label, "muted");
  label->setWordWrap(true);
  column->addWidget(label);
  if (create)
    column->addWidget(
        makeActionButton(name + QStringLiteral(".createBranch"),
                         {.text = QStringLiteral("Filiale anlegen"), .icon = Icon::add,
                          .expanded = false},
                         std::move(create), hint),
        0, Qt::AlignLeft);
  hint->setVisible(false);
  return hint;
}

std::optional<bool> shopHasNoBranch(BranchRepository& branches) {
  try {
    return branches.listBranchs(0).items.empty();
  } catch (const std::exception& e) {
    // Only the hint under the branch field depends on it.
    logger().e("Filialen konnten nicht gezählt werden ", e);
    return std::nullopt;
  }
}

}  // namespace korvanto
