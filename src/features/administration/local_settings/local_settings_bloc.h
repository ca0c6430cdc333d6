#pragma once
// The settings of this installation: signature pad number, dark mode and two display
// switches, kept in the local preferences, not in the shop.
#include <optional>
#include <string>
#include <variant>

#include "platform/bloc/bloc.h"

namespace korvanto {

enum class LocalSettingsStatus { initial, loading, loaded, saved, error };

struct LocalSettingsState {
  LocalSettingsStatus status = LocalSettingsStatus::initial;
  long long keypadNumber = 0;
  bool darkMode = false;
  bool showWorkerStatistics = true;
  bool showPredictedRevenue = true;
  std::optional<std::string> message;
  std::optional<bool> errorLoading;  // not part of equality

  bool operator==(const LocalSettingsState& o) const {
    return status == o.status && keypadNumber == o.keypadNumber && darkMode == o.darkMode &&
           showWorkerStatistics == o.showWorkerStatistics &&
           showPredictedRevenue == o.showPredictedRevenue && message == o.message;
  }
};

struct LoadLocalSettings {
  bool operator==(const LoadLocalSettings&) const = default;
};
// A switch sends exactly one of them.
struct ChangeLocalValue {
  std::optional<bool> darkMode;
  std::optional<bool> showWorkerStatistics;
  std::optional<bool> showPredictedRevenue;
  bool operator==(const ChangeLocalValue&) const = default;
};
struct SaveLocalSettings {
  long long keypadNumber = 1;
  bool darkMode = false;
  bool showWorkerStatistics = true;
  bool showPredictedRevenue = true;
  bool operator==(const SaveLocalSettings&) const = default;
};
using LocalSettingsEvent = std::variant<LoadLocalSettings, ChangeLocalValue, SaveLocalSettings>;

class LocalSettingsBloc : public Bloc<LocalSettingsEvent, LocalSettingsState> {
 public:
  explicit LocalSettingsBloc(BlocOptions options = {});
  ~LocalSettingsBloc() override;

 protected:
  void onEvent(const LocalSettingsEvent& event) override;
};

}  // namespace korvanto
