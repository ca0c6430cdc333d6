#pragma once
// The local settings page: pad number, light or dark, two display switches.
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/administration/local_settings/local_settings_bloc.h"

class QCheckBox;
class QLabel;

namespace korvanto {

class CustomAppBar;
class CustomTextField;
class LoadingOverlay;

struct LocalSettingsScreenOptions {
  std::function<void()> onBack;                  // to the settings home
  std::function<void(bool dark)> applyDarkMode;  // after a save: the program's theme
  bool admin = false;                            // the worker statistics switch
};

class LocalSettingsScreen : public QWidget {
 public:
  // objectName localSettings; controls localSettings.<name>.
  LocalSettingsScreen(std::shared_ptr<LocalSettingsBloc> bloc, LocalSettingsScreenOptions options,
                      QWidget* parent = nullptr);
  ~LocalSettingsScreen() override;

  void render(const LocalSettingsState& state);
  // The signed-in user changed: the statistics switch follows.
  void setAdmin(bool admin);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void react(const LocalSettingsState& previous, const LocalSettingsState& next);
  void save();
  // What a save writes, from the form as it stands.
  SaveLocalSettings draft() const;

  std::shared_ptr<LocalSettingsBloc> bloc_;
  LocalSettingsScreenOptions options_;
  CustomTextField* pad_;
  QCheckBox* dark_;
  QWidget* workerRow_;
  QCheckBox* workerStatistics_;
  QCheckBox* revenue_;
  LoadingOverlay* loading_;
  std::optional<LocalSettingsState> shown_;
};

}  // namespace korvanto
