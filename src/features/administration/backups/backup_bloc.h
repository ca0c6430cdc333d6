#pragma once
// Backups: chosen kinds of the shop's data into one file in the Downloads folder, and
// chosen kinds back from such a file into the shop.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/date_time.h"
#include "core/json.h"
#include "packages/file_handling_repository/file_handling_repo.h"
#include "packages/store_repository/models/store.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

// The collection keys of a category ("Rechnungen" → invoices, invoiceOpen, …); throws
// "Unbekannte Kategorie: <name>" for any other name.
std::vector<std::string> translateBackupCategory(const std::string& category);
// The fourteen categories in the order of the page, all ticked.
BackupSelection allBackupCategories(bool ticked = true);

enum class BackupStatus { loading, loaded, success, error };

// What a restore replaces of one kind: the documents the shop holds now and those the
// backup brings in their place (for the settings both are 1).
struct BackupRestoreKind {
  std::string category;
  long long stored = 0;
  long long inFile = 0;
  bool operator==(const BackupRestoreKind&) const = default;
};
// "Geräte: 2.314 werden durch 40 ersetzt"; the settings and a kind the file empties
// read as such.
std::string backupRestoreLine(const BackupRestoreKind& kind);
enum class BackupType { createBackup, loadBackup };

struct BackupState {
  BackupStatus status = BackupStatus::loaded;
  std::optional<BackupType> backupType;
  BackupSelection selectedCategorys = allBackupCategories();
  // The read file's documents, shared by every state: a tick or a progress step copies
  // none of a large backup's documents.
  std::shared_ptr<const std::map<std::string, std::vector<Json>>> kvxData;
  std::optional<std::string> file;
  std::string message;
  // Where the last backup was written (shown after success).
  std::optional<std::string> written;
  // While a backup is written: documents done of the category's total ("Aufträge: 400
  // von 1.000" in message); it can be cancelled, nothing of the shop being changed.
  long long progressDone = 0;
  long long progressTotal = 0;
  bool cancellable = false;
  // Counted before a restore, waiting for the owner's yes (ConfirmLoadBackup) or no
  // (DeclineLoadBackup); nothing is written before the yes.
  std::optional<std::vector<BackupRestoreKind>> restorePlan;

  bool operator==(const BackupState&) const = default;
};

struct ResetBackup {
  bool operator==(const ResetBackup&) const = default;
};
struct SelectBackupType {
  BackupType type = BackupType::createBackup;
  bool operator==(const SelectBackupType&) const = default;
};
struct ChangeSelection {
  std::string category;
  bool value = false;
  bool operator==(const ChangeSelection&) const = default;
};
struct CreateBackup {
  Store store;
};
struct SelectedBackupFile {
  std::string path;
  bool operator==(const SelectedBackupFile&) const = default;
};
// Counts what the ticked kinds would replace and asks (restorePlan).
struct LoadBackup {
  bool operator==(const LoadBackup&) const = default;
};
// The owner agreed to the counted restore: the kinds of restorePlan are written.
struct ConfirmLoadBackup {
  bool operator==(const ConfirmLoadBackup&) const = default;
};
struct DeclineLoadBackup {
  bool operator==(const DeclineLoadBackup&) const = default;
};
using BackupEvent =
    std::variant<ResetBackup, SelectBackupType, ChangeSelection, CreateBackup, SelectedBackupFile,
                 LoadBackup, ConfirmLoadBackup, DeclineLoadBackup>;

class BackupBloc : public Bloc<BackupEvent, BackupState> {
 public:
  explicit BackupBloc(std::shared_ptr<FileHandlingRepository> repository, BlocOptions options = {});
  ~BackupBloc() override;

  // Stops the backup being written (its file is dropped) or restored (before the import
  // function writes anything); any thread. An event would wait behind the running one,
  // so this is a call.
  void cancelBackup() { cancel_ = true; }

 protected:
  void onEvent(const BackupEvent& event) override;

 private:
  void create(const Store& store);
  void read(const std::string& path);
  void plan();
  void load();
  void fail(const char* logText, const std::string& message, const std::exception& e);

  std::shared_ptr<FileHandlingRepository> repository_;
  std::atomic<bool> cancel_{false};
};

}  // namespace korvanto
