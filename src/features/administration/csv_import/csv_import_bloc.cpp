/*
 * Turns the events of a CSV import into states: a chosen file becomes a header and data rows,
 * column choices change the mapping, and an upload passes both to the repository. With wipe set,
 * the upload first stops at a counted plan and continues only after the confirmation. Handlers
 * work on a copy of the current state and emit it, so a failed read, count or upload falls back to
 * the file and mapping held before. Reading, counting and uploading run inside the event handler,
 * which is why cancelling uses an atomic flag.
 */
#include "features/administration/csv_import/csv_import_bloc.h"

#include <QFile>
#include <array>
#include <stdexcept>

#include "core/logger.h"
#include "features/administration/common/admin_progress.h"
#include "core/utils/csv_cells.h"
#include "core/utils/csv_reader.h"

namespace korvanto {
namespace {

// Indexed by the value of CsvImportCategory, so both lists must keep the same order; a swap would
// send rows under the wrong key without an error. The entry for parts is "partInfos", unlike its
// enumerator.
constexpr std::array<const char*, 12> kCsvCategoryNames = {
    "customers", "jobs",          "partInfos", "individualParts", "maintenances", "devices",
    "status",    "storagePlaces", "processes", "conditions",      "errors",       "loaners",
};

// Throws when the file cannot be opened, which readFile turns into an error state. The string is
// built with an explicit size, so zero bytes inside the file do not cut it short.
std::string readCsvBytes(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error("Die Datei kann nicht gelesen werden (" +
                             file.errorString().toStdString() + ")");
  const QByteArray bytes = file.readAll();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

std::string csvReplaceLine(const std::string& pluralLabel, const CsvReplacePlan& plan) {
  // Kept records are not counted as removed: 15 stored with 3 kept and 40 rows in the file reads
  // "12 werden durch 40 ersetzt". The kept list is filled for parts only, so elsewhere this is the
  // stored count.
  const long long removed = plan.stored - static_cast<long long>(plan.kept.size());
  if (plan.inFile == 0)
    return pluralLabel + ": " + std::to_string(removed) + " werden gelöscht (die Datei enthält keine)";
  return pluralLabel + ": " + std::to_string(removed) + " werden durch " +
         std::to_string(plan.inFile) + " ersetzt";
}

std::string toString(CsvImportCategory category) {
  // at() throws std::out_of_range for an enumerator added without a name in the table.
  return kCsvCategoryNames.at(static_cast<std::size_t>(category));
}

CsvImportBloc::CsvImportBloc(CsvImportCategory category, std::string singularLabel,
                             std::string pluralLabel, std::string collectionId,
                             std::vector<CsvImportAttribute> attributes,
                             std::shared_ptr<FileHandlingRepository> repository,
                             BlocOptions options)
    : Bloc(CsvImportState{.category = category,
                          .collectionId = std::move(collectionId),
                          .singularLabel = std::move(singularLabel),
                          .pluralLabel = std::move(pluralLabel),
                          .csvImportAttributes = std::move(attributes)},
           options),
      repository_(std::move(repository)) {}

CsvImportBloc::~CsvImportBloc() {
  // Closing here rather than leaving it to the base destructor means repository_ and cancel_ still
  // exist and onEvent still resolves to this class.
  close();
}

void CsvImportBloc::onEvent(const CsvImportEvent& event) {
  std::visit(overloaded{[this](const SelectedFile& e) { readFile(e.path); },
                        [this](const ChangeSelectedColumn& e) {
                          CsvImportState next = state();
                          // A position beyond the list is dropped without emitting a state.
                          if (e.position >= next.csvImportAttributes.size()) return;
                          auto& attribute = next.csvImportAttributes[e.position];
                          attribute = attribute.copyWith(Patch<long long>(e.column));
                          // A plan belongs to the settings it was counted under. Clearing it makes
                          // a late confirmation do nothing until the upload is requested again;
                          // the wipe switch does the same.
                          next.replacePlan.reset();
                          next.status = CsvImportStatus::loaded;
                          next.message = "";
                          emit(std::move(next));
                        },
                        [this](const SetWipe& e) {
                          CsvImportState next = state();
                          next.wipe = e.wipe;
                          next.replacePlan.reset();
                          next.status = CsvImportStatus::loaded;
                          next.message = "";
                          emit(std::move(next));
                        },
                        [this](const UploadCsvFile&) {
                          if (state().wipe)
                            plan();
                          else
                            upload();
                        },
                        [this](const ConfirmUploadCsvFile&) {
                          // Needs a pending plan. upload clears it in the states it emits, so a
                          // second confirmation does not import twice.
                          if (state().replacePlan) upload();
                        },
                        [this](const DeclineUploadCsvFile&) {
                          CsvImportState next = state();
                          if (!next.replacePlan) return;
                          next.replacePlan.reset();
                          next.status = CsvImportStatus::loaded;
                          next.message = "";
                          emit(std::move(next));
                        }},
             event);
}

void CsvImportBloc::readFile(const std::string& path) {
  CsvImportState before = state();
  // An open question about the previous file lapses here, whether or not the new file can be read.
  // The previous rows and mapping stay in this copy and return if reading fails.
  before.replacePlan.reset();
  {
    CsvImportState loading = before;
    loading.status = CsvImportStatus::loading;
    loading.message = "";
    emit(std::move(loading));
  }
  try {
    const std::string text = csv::decodeImportText(readCsvBytes(path));
    std::vector<csv::CsvRow> rows = csv::parseCsv(text);
    // Thrown so that an empty file takes the same path as an unreadable one; it also guarantees
    // that front() below has a row.
    if (rows.empty()) throw std::runtime_error("Die Datei enthält keine Zeilen");
    // The apostrophe the exports put before a text that starts like a formula comes off.
    for (auto& row : rows)
      for (std::string& cell : row) cell = csv::unguardText(std::move(cell));
    CsvImportState next = before;
    // The first row is the header, already stripped of its apostrophes like the data, so names can
    // be matched. The data starts at row 1, and a file with only a header yields an empty,
    // non-null row list, which still counts as read.
    next.csvColumns = std::move(rows.front());
    std::vector<CsvDataRow> data;
    data.reserve(rows.size() - 1);
    for (std::size_t r = 1; r < rows.size(); ++r) {
      CsvDataRow row;
      row.reserve(rows[r].size());
      for (std::string& cell : rows[r]) row.emplace_back(std::move(cell));
      data.push_back(std::move(row));
    }
    next.csvRows = std::make_shared<const std::vector<CsvDataRow>>(std::move(data));
    // The program's own export (or any file naming the columns) is assigned by name;
    // otherwise by position, a narrower file leaving the attributes beyond it unassigned.
    next.csvImportAttributes = mapCsvColumns(std::move(next.csvImportAttributes), *next.csvColumns);
    // Set only after parsing succeeded, so the path and the rows in a state come from the same
    // file.
    next.csvFile = path;
    next.status = CsvImportStatus::loaded;
    next.message = "";
    emit(std::move(next));
  } catch (const std::exception& e) {
    logger().e("Fehler beim Laden einer CSV Datei ", e);
    CsvImportState failed = before;
    failed.status = CsvImportStatus::error;
    failed.message = std::string("Fehler beim Verarbeiten der Datei ") + e.what();
    emit(std::move(failed));
  }
}

void CsvImportBloc::plan() {
  const CsvImportState before = state();
  // Without a file that was read there is nothing to count, and a state still loading is left
  // alone.
  if (!before.csvColumns || !before.csvRows || before.status == CsvImportStatus::loading) return;
  CsvImportState next = before;
  next.status = CsvImportStatus::loading;
  next.message = "Gespeicherte Daten werden gezählt";
  next.replacePlan.reset();
  emit(next);
  try {
    // The header is not part of csvRows, so a file of 41 lines with one record each counts as 40.
    CsvReplacePlan counted{.stored = repository_->countDocuments(before.collectionId),
                           .inFile = static_cast<long long>(before.csvRows->size())};
    // The import function keeps these; the owner learns which before saying yes.
    if (before.category == CsvImportCategory::parts) counted.kept = repository_->productsInUse();
    next.replacePlan = std::move(counted);
    // Status loaded together with a set replacePlan is what marks the open question; nothing has
    // been sent for import yet.
    next.status = CsvImportStatus::loaded;
    next.message = "";
    emit(std::move(next));
  } catch (const std::exception& e) {
    logger().e("Fehler beim Zählen der gespeicherten Daten ", e);
    CsvImportState failed = before;
    failed.status = CsvImportStatus::error;
    failed.message = std::string("Fehler beim Importieren der Datei (") + e.what() + ")";
    emit(std::move(failed));
  }
}

void CsvImportBloc::upload() {
  CsvImportState before = state();
  if (!before.csvColumns || !before.csvRows) return;  // nothing read yet
  before.replacePlan.reset();  // answered
  // Reset before the cancellable state goes out, so a cancel left over from an earlier run cannot
  // stop this one, while one made in response to that state is kept.
  cancel_ = false;
  const std::string title = "CSV-Datei wird hochgeladen\n(Dies kann einige Minuten benötigen)";
  CsvImportState loading = before;
  loading.status = CsvImportStatus::loading;
  loading.message = title;
  loading.cancellable = true;
  loading.progressDone = 0;
  loading.progressTotal = static_cast<long long>(before.csvRows->size());
  // Emitted as a copy, because the callback below goes on changing this object for later progress
  // states.
  emit(loading);
  try {
    // The callback captures locals by reference and so must not be called after uploadCsvFile
    // returns. It answers false to ask for a stop.
    repository_->uploadCsvFile(
        toString(before.category), before.csvImportAttributes, *before.csvColumns,
        *before.csvRows, before.wipe, [&](const KvxProgress& p) {
          // A cancel counts only while p.running is false. Once the import writes, the callback
          // returns true whatever the flag says.
          if (cancel_ && !p.running) return false;
          if (p.running) {
            // The import function writes now; it runs to its end.
            loading.cancellable = false;
            loading.message = importRunningText("CSV-Datei wird importiert", p);
          } else if (p.category == "check") {
            // Only the "check" stage moves the bar. Reports of another stage that is not running
            // emit the previous figures and text again.
            loading.progressDone = p.done;
            loading.message =
                title + "\n" + kvxProgressText({.category = "Zeilen geprüft", .done = p.done,
                                                 .total = p.total});
          }
          emit(loading);
          // Tested again because the flag can be set from another thread while the state is being
          // emitted.
          return !(cancel_ && !p.running);
        });
    // Built from the copy without a plan, so file, mapping and wipe setting survive the import,
    // but a further confirmation has no effect.
    CsvImportState done = before;
    done.status = CsvImportStatus::success;
    done.message = "";
    emit(std::move(done));
  } catch (const KvxCancelled&) {
    // A cancel is no failure: it is not logged, and the page returns to the loaded file with its
    // mapping, ready for another try.
    CsvImportState back = before;
    back.status = CsvImportStatus::loaded;
    back.message = "";
    emit(std::move(back));
  } catch (const std::exception& e) {
    logger().e("Fehler beim Hochladen einer CSV Datei ", e);
    CsvImportState failed = before;
    failed.status = CsvImportStatus::error;
    failed.message = std::string("Fehler beim Importieren der Datei (") + e.what() + ")";
    emit(std::move(failed));
  }
}

}  // namespace korvanto
