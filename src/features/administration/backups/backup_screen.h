#pragma once
// The backups page: the choice between creating and loading, then the kinds of data.
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/administration/backups/backup_bloc.h"
#include "features/administration/csv_import/csv_import_screen.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QToolButton;
class QVBoxLayout;

namespace korvanto {

class AdminProgress;
class CustomAppBar;
class CustomDialog;
class LoadingOverlay;

struct BackupScreenOptions {
  std::function<void()> onBack;                  // to the settings home
  std::function<std::optional<Store>()> store;   // the shop as it is now
  FilePicker pickFile;  // absent: the system dialog
  // Where the shop's files (pictures, signatures, letter paper) lie on this computer and
  // where documents are saved; an empty filesFolder: on the shop's server.
  QString filesFolder;
  QString documentsFolder;
};

// What a backup file leaves out and where it lies, for the page's note.
QString backupNotIncludedText(const QString& filesFolder, const QString& documentsFolder);

// Asks before a restore, listing per kind what is replaced by how much; done(true) only
// for "Daten ersetzen". objectNames backup.confirm, backup.confirm.line<i>,
// backup.confirm.accept, backup.confirm.cancel. Opened with open(); deletes itself.
CustomDialog* showBackupRestoreDialog(QWidget* parent, const std::vector<BackupRestoreKind>& kinds,
                                      std::function<void(bool)> done);

class BackupScreen : public QWidget {
 public:
  // objectName backup; controls backup.<name>, the rows backup.category<i>.
  BackupScreen(std::shared_ptr<BackupBloc> bloc, BackupScreenOptions options,
               QWidget* parent = nullptr);
  ~BackupScreen() override;

  void render(const BackupState& state);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void react(const BackupState& previous, const BackupState& next);
  void back();
  void act();

  std::shared_ptr<BackupBloc> bloc_;
  BackupScreenOptions options_;
  CustomAppBar* bar_;
  QWidget* choice_;
  QWidget* mode_;
  QLabel* modeTitle_;
  QLabel* modeText_;
  QWidget* pickRow_;
  QToolButton* pick_;
  QLabel* path_;
  QWidget* categories_;
  std::vector<QCheckBox*> boxes_;
  std::vector<QLabel*> missing_;
  QLabel* notIncluded_;
  QWidget* action_;
  QLabel* actionLabel_;
  LoadingOverlay* loading_;
  std::unique_ptr<AdminProgress> progress_;  // the overlay's bar and "Abbrechen"
  std::optional<BackupState> shown_;
};

}  // namespace korvanto
