#pragma once
// The CSV import of one record list: reads the chosen file, keeps the assignment of file
// columns to the record's attributes and hands the rows to the import.
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "packages/file_handling_repository/file_handling_repo.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

// The import targets; the name of a value is the collection key the rows travel under.
enum class CsvImportCategory {
  customers,
  jobs,
  parts,
  individualParts,
  maintenances,
  devices,
  status,
  storagePlaces,
  processes,
  conditions,
  errors,
  loaners,
};
std::string toString(CsvImportCategory category);

enum class CsvImportStatus { initial, loading, loaded, success, error };

// What "Daten überschreiben" would do, counted before anything is written: the records
// there now and the file's rows, and the products kept because units still name them.
struct CsvReplacePlan {
  long long stored = 0;
  long long inFile = 0;
  std::vector<ProductInUse> kept;
  bool operator==(const CsvReplacePlan&) const = default;
};
// "Produkte: 12 werden durch 40 ersetzt"; the kept products are listed apart.
std::string csvReplaceLine(const std::string& pluralLabel, const CsvReplacePlan& plan);

struct CsvImportState {
  CsvImportStatus status = CsvImportStatus::initial;
  CsvImportCategory category = CsvImportCategory::customers;
  std::string collectionId;
  std::string singularLabel;
  std::string pluralLabel;
  std::vector<CsvImportAttribute> csvImportAttributes;
  bool wipe = false;
  std::optional<std::string> csvFile;  // the chosen file's path
  std::optional<std::vector<std::string>> csvColumns;
  // Shared by every state: progress of a long import copies no rows.
  std::shared_ptr<const std::vector<CsvDataRow>> csvRows;
  std::optional<std::string> message;
  // While importing: rows checked of all, and whether it can still stop with nothing
  // written.
  long long progressDone = 0;
  long long progressTotal = 0;
  bool cancellable = false;
  // Counted for an import with wipe, waiting for the yes (ConfirmUploadCsvFile) or the
  // no (DeclineUploadCsvFile); nothing is written before the yes.
  std::optional<CsvReplacePlan> replacePlan;

  bool operator==(const CsvImportState&) const = default;
};

struct SelectedFile {
  std::string path;
  bool operator==(const SelectedFile&) const = default;
};
// position: among the shown (not computed) attributes, which stand first in every list.
struct ChangeSelectedColumn {
  std::size_t position = 0;
  std::optional<long long> column;  // none: "Keine Daten"
  bool operator==(const ChangeSelectedColumn&) const = default;
};
struct SetWipe {
  bool wipe = false;
  bool operator==(const SetWipe&) const = default;
};
// Imports; with wipe it first counts what would be replaced and asks (replacePlan).
struct UploadCsvFile {
  bool operator==(const UploadCsvFile&) const = default;
};
struct ConfirmUploadCsvFile {
  bool operator==(const ConfirmUploadCsvFile&) const = default;
};
struct DeclineUploadCsvFile {
  bool operator==(const DeclineUploadCsvFile&) const = default;
};
using CsvImportEvent = std::variant<SelectedFile, ChangeSelectedColumn, SetWipe, UploadCsvFile,
                                    ConfirmUploadCsvFile, DeclineUploadCsvFile>;

class CsvImportBloc : public Bloc<CsvImportEvent, CsvImportState> {
 public:
  CsvImportBloc(CsvImportCategory category, std::string singularLabel, std::string pluralLabel,
                std::string collectionId, std::vector<CsvImportAttribute> attributes,
                std::shared_ptr<FileHandlingRepository> repository, BlocOptions options = {});
  ~CsvImportBloc() override;

  // Stops the import before the import function writes (any thread); a call, since an
  // event would wait behind the running one.
  void cancelImport() { cancel_ = true; }

 protected:
  void onEvent(const CsvImportEvent& event) override;

 private:
  void readFile(const std::string& path);
  void plan();
  void upload();

  std::shared_ptr<FileHandlingRepository> repository_;
  std::atomic<bool> cancel_{false};
};

}  // namespace korvanto
