#pragma once
// Long runs of the administration pages (backup written or restored, CSV imported):
// the loading overlay shows a bar and "Abbrechen" while the run can still be stopped
// without anything written, and the text says how far it is.
#include <QString>
#include <functional>
#include <string>

#include "packages/file_handling_repository/file_handling_repo.h"

class QProgressBar;
class QWidget;

namespace korvanto {

class LoadingOverlay;

class AdminProgress {
 public:
  // Controls <name>.progress and <name>.cancel on the overlay.
  AdminProgress(LoadingOverlay* overlay, QString name, std::function<void()> cancel);
  // total 0: a bar without end.
  void show(bool cancellable, long long done, long long total);

 private:
  LoadingOverlay* overlay_;
  QString name_;
  std::function<void()> cancel_;
  QWidget* box_ = nullptr;
  QProgressBar* bar_ = nullptr;
};

// "Aufträge: 40.000 von 100.000".
std::string kvxProgressText(const KvxProgress& p);
// The text of a running import: the title, then how long the import function has run.
std::string importRunningText(const std::string& title, const KvxProgress& p);

}  // namespace korvanto
