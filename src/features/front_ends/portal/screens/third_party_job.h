#pragma once
// The partner portal's job page: the status a partner may choose, the partner's cost
// estimates, the history (the partner's own entries editable), and the save.
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

#include "features/front_ends/portal/blocs/third_party_bloc.h"

class QComboBox;
class QVBoxLayout;

namespace korvanto {

class LoadingOverlay;

struct ThirdPartyJobOptions {
  // Back to the sign-in with the failure text of a load.
  std::function<void(const QString& message)> signIn;
  std::function<void(const QUrl&)> openUrl;  // "Powered by Korvanto"
};

class ThirdPartyJob : public QWidget {
 public:
  ThirdPartyJob(std::shared_ptr<ThirdPartyBloc> bloc, ThirdPartyJobOptions options,
                QWidget* parent = nullptr);
  const std::shared_ptr<ThirdPartyBloc>& bloc() const { return bloc_; }

 private:
  void render(const ThirdPartyState& state);
  void rebuildEstimates(const ThirdPartyState& state);
  void rebuildHistory(const ThirdPartyState& state);

  std::shared_ptr<ThirdPartyBloc> bloc_;
  ThirdPartyJobOptions options_;
  QWidget* content_;
  QWidget* actions_;  // "Auftrag anzeigen" and the save button, under the page
  QComboBox* statuses_;
  QWidget* estimates_;
  QVBoxLayout* estimateRows_;
  QWidget* addEstimate_;
  QWidget* history_;
  QVBoxLayout* historyRows_;
  LoadingOverlay* overlay_;
  std::optional<ThirdPartyState> shown_;
  bool leaving_ = false;
};

}  // namespace korvanto
