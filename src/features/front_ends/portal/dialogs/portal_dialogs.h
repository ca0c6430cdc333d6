#pragma once
// The partner portal's dialogs, each under the job page's container: the job's
// details, a history entry, a cost estimate.
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace korvanto {

class CustomDialog;
class ThirdPartyBloc;
struct ThirdPartyState;
struct ExternalKVA;

CustomDialog* showJobDetailsDialog(QWidget* parent, const ThirdPartyState& state);
// Without index a new entry, else the entry at that place of the working copy.
CustomDialog* showHistoryEntryDialog(QWidget* parent, std::shared_ptr<ThirdPartyBloc> bloc,
                                     std::optional<int> index);
CustomDialog* showThirdPartyKvaDialog(QWidget* parent, std::shared_ptr<ThirdPartyBloc> bloc);

// The estimate's number: one above the newest listed, 0 for the first.
long long nextKvaVersion(const std::vector<ExternalKVA>& listed);

}  // namespace korvanto
