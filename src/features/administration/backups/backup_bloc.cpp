/*
 * Runs the backup page's work: writing the ticked kinds into a file, reading such a file, counting
 * what a restore would replace, and restoring. Events arrive in onEvent() and each step answers
 * with new states, loading first and then loaded, success or error. A restore needs three events
 * in order: the file is read into kvxData, LoadBackup puts a counted restorePlan into the state,
 * and ConfirmLoadBackup consumes that plan. Cancelling bypasses the events through the atomic
 * cancel_, which create() and load() clear at their start and ask in their progress callbacks.
 */
#include "features/administration/backups/backup_bloc.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <algorithm>
#include <stdexcept>

#include "core/config.h"
#include "core/logger.h"
#include "features/administration/common/admin_progress.h"

namespace korvanto {
namespace {

// "backup_2026-12-16T06-16-48.kvx": local time to the second, no ":" for file systems
// that refuse it.
std::string backupFileName() {
  // Nineteen characters reach from the year to the seconds ("2026-12-16T06:16:48"), so fractions
  // and a zone after them are cut off.
  std::string stamp = DateTime::now().toIso8601String().substr(0, 19);
  std::replace(stamp.begin(), stamp.end(), ':', '-');
  return "backup_" + stamp + ".kvx";
}

// "Aufträge: 40.000 von 100.000"
std::map<std::string, std::vector<Json>> readBackupFile(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error("Die Datei kann nicht gelesen werden");
  const QByteArray bytes = file.readAll();
  Json data;
  try {
    data = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
  } catch (const std::exception&) {
    throw std::runtime_error("Die Datei ist keine Backupdatei");
  }
  if (!data.is_object()) throw std::runtime_error("Die Datei ist keine Backupdatei");
  std::map<std::string, std::vector<Json>> out;
  for (auto it = data.begin(); it != data.end(); ++it) {
    // The expected shape is an object of lists, each holding only objects; one wrong entry refuses
    // the whole file, so nothing is half read.
    if (!it.value().is_array())
      throw std::runtime_error("„" + it.key() + "“ ist keine Liste von Datensätzen");
    std::vector<Json> documents;
    for (const Json& d : it.value()) {
      if (!d.is_object())
        throw std::runtime_error("„" + it.key() + "“ ist keine Liste von Datensätzen");
      documents.push_back(d);
    }
    out.emplace(it.key(), std::move(documents));
  }
  return out;
}

// True only when every collection of the category is in the file: invoices without invoiceOpen
// leave "Rechnungen" out. An empty list still counts as present, so a restore can empty a kind.
bool backupHasCategory(const std::map<std::string, std::vector<Json>>& data,
                       const std::string& category) {
  for (const std::string& key : translateBackupCategory(category))
    if (!data.contains(key)) return false;
  return true;
}

}  // namespace

// Several collections can share one category; their keys come in the order of kvxCollections(). A
// name without a match throws instead of returning an empty list, which backupHasCategory() would
// read as present.
std::vector<std::string> translateBackupCategory(const std::string& category) {
  std::vector<std::string> keys;
  for (const KvxCollection& k : kvxCollections())
    if (category == k.category) keys.emplace_back(k.key);
  if (keys.empty()) throw std::runtime_error("Unbekannte Kategorie: " + category);
  return keys;
}

std::string backupRestoreLine(const BackupRestoreKind& kind) {
  if (kind.category == "Einstellungen")
    return "Einstellungen: werden durch die Einstellungen aus dem Backup ersetzt";
  const QLocale german(QLocale::German);
  const std::string stored = german.toString(static_cast<qlonglong>(kind.stored)).toStdString();
  // With stored 2314 and inFile 0 the line is "Geräte: 2.314 werden gelöscht (das Backup enthält
  // keine)"; the German locale sets the dot.
  if (kind.inFile == 0)
    return kind.category + ": " + stored + " werden gelöscht (das Backup enthält keine)";
  return kind.category + ": " + stored + " werden durch " +
         german.toString(static_cast<qlonglong>(kind.inFile)).toStdString() + " ersetzt";
}

BackupSelection allBackupCategories(bool ticked) {
  BackupSelection selection;
  // Only the last entry is compared, so the collections of one category must stand next to each
  // other in kvxCollections(), or the category would be listed twice.
  for (const KvxCollection& k : kvxCollections())
    if (selection.empty() || selection.back().first != k.category)
      selection.emplace_back(k.category, ticked);
  return selection;
}

BackupBloc::BackupBloc(std::shared_ptr<FileHandlingRepository> repository, BlocOptions options)
    : Bloc(BackupState{}, options), repository_(std::move(repository)) {}

// Closed here because the base class destructor runs only after repository_ and cancel_ are gone.
BackupBloc::~BackupBloc() {
  close();
}

void BackupBloc::onEvent(const BackupEvent& event) {
  std::visit(overloaded{[this](const ResetBackup&) { emit(BackupState{}); },
                        [this](const SelectBackupType& e) {
                          BackupState next = state();
                          next.backupType = e.type;
                          next.message.clear();
                          emit(std::move(next));
                        },
                        [this](const ChangeSelection& e) {
                          BackupState next = state();
                          // In load mode a kind the file lacks cannot be ticked.
                          if (next.backupType == BackupType::loadBackup &&
                              (!next.kvxData || !backupHasCategory(*next.kvxData, e.category)))
                            return;
                          for (auto& [name, on] : next.selectedCategorys)
                            if (name == e.category) on = e.value;
                          // The plan was counted for the old ticks, so a changed tick drops it and
                          // the restore must be counted again.
                          next.restorePlan.reset();
                          next.status = BackupStatus::loaded;
                          next.message.clear();
                          emit(std::move(next));
                        },
                        [this](const CreateBackup& e) { create(e.store); },
                        [this](const SelectedBackupFile& e) { read(e.path); },
                        [this](const LoadBackup&) { plan(); },
                        [this](const ConfirmLoadBackup&) { load(); },
                        [this](const DeclineLoadBackup&) {
                          BackupState next = state();
                          // An answer to a plan that is already gone changes nothing.
                          if (!next.restorePlan) return;
                          next.restorePlan.reset();
                          next.status = BackupStatus::loaded;
                          next.message.clear();
                          emit(std::move(next));
                        }},
             event);
}

// Starts from the current state, so file and ticks survive an error. It leaves cancellable alone,
// which is why create() and load() emit it as false before calling.
void BackupBloc::fail(const char* logText, const std::string& message, const std::exception& e) {
  logger().e(logText, e);
  BackupState failed = state();
  failed.status = BackupStatus::error;
  failed.message = message + " (" + e.what() + ")";
  emit(std::move(failed));
}

void BackupBloc::create(const Store& store) {
  // A cancel left from an earlier run would otherwise stop this one at its first progress report.
  cancel_ = false;
  BackupState next = state();
  next.status = BackupStatus::loading;
  next.message.clear();
  next.cancellable = true;
  next.progressDone = next.progressTotal = 0;
  emit(next);
  // Written piece by piece beside the final name and renamed at the end: a failed or
  // cancelled write leaves no half backup that looks complete.
  const std::string folder = config::downloadsDir();
  const std::string path = folder + "/" + backupFileName();
  QSaveFile file(QString::fromStdString(path));
  try {
    if (folder.empty() || !QDir().mkpath(QString::fromStdString(folder)))
      throw std::runtime_error("Downloadverzeichnis nicht gefunden");
    if (!file.open(QIODevice::WriteOnly))
      throw std::runtime_error("Die Datei " + path + " kann nicht geschrieben werden (" +
                               file.errorString().toStdString() + ")");
    repository_->writeKvxFile(
        next.selectedCategorys, store,
        [&](const std::string& text) {
          // A short write, as on a full disk, counts as a failure and throws, so the backup does
          // not go on with a gap.
          if (file.write(text.data(), static_cast<qint64>(text.size())) !=
              static_cast<qint64>(text.size()))
            throw std::runtime_error("Die Datei " + path + " kann nicht geschrieben werden (" +
                                     file.errorString().toStdString() + ")");
        },
        [&](const KvxProgress& p) {
          if (cancel_) return false;
          if (p.category.empty()) return true;
          next.message = kvxProgressText(p);
          next.progressDone = p.done;
          next.progressTotal = p.total;
          emit(next);
          // Asked again, since the user may have cancelled while the state was being emitted.
          return !cancel_;
        });
    // Only the commit gives the file its final name; a cancel after the last progress report no
    // longer has an effect.
    if (!file.commit())
      throw std::runtime_error("Die Datei " + path + " kann nicht geschrieben werden (" +
                               file.errorString().toStdString() + ")");
    next.written = path;
    next.status = BackupStatus::success;
    next.message.clear();
    next.cancellable = false;
    emit(std::move(next));
  } catch (const KvxCancelled&) {
    file.cancelWriting();
    next.status = BackupStatus::loaded;
    next.message.clear();
    next.cancellable = false;
    emit(std::move(next));
  } catch (const std::exception& e) {
    file.cancelWriting();
    BackupState failed = state();
    failed.cancellable = false;
    emit(std::move(failed));
    fail("Fehler beim erstellen eines Backups ", "Fehler beim Erstellen des Backups", e);
  }
}

void BackupBloc::read(const std::string& path) {
  BackupState next = state();
  next.status = BackupStatus::loading;
  next.file = path;
  next.restorePlan.reset();
  next.message.clear();
  emit(next);
  try {
    auto data = readBackupFile(path);
    // Replaces the earlier ticks: a kind the file holds completely starts ticked, the others
    // unticked.
    for (auto& [category, on] : next.selectedCategorys) on = backupHasCategory(data, category);
    next.kvxData =
        std::make_shared<const std::map<std::string, std::vector<Json>>>(std::move(data));
    next.status = BackupStatus::loaded;
    emit(std::move(next));
  } catch (const std::exception& e) {
    // Nothing of an earlier file may be loaded under this file's name.
    BackupState cleared = state();
    cleared.kvxData.reset();
    cleared.selectedCategorys = allBackupCategories(false);
    emit(std::move(cleared));
    fail("Fehler beim lesen des Backups ", "Fehler beim Lesen der Datei", e);
  }
}

void BackupBloc::plan() {
  BackupState next = state();
  if (!next.kvxData || next.status == BackupStatus::loading) return;
  next.status = BackupStatus::loading;
  next.message = "Gespeicherte Daten werden gezählt";
  // Emitted without a plan first, so that the next plan appears as a change from none to one, on
  // which the page opens its question.
  next.restorePlan.reset();
  emit(next);
  try {
    std::vector<BackupRestoreKind> kinds;
    for (const auto& [category, on] : next.selectedCategorys) {
      if (!on) continue;
      // Counted by the kind's leading collection, the records the owner knows (invoices,
      // products), not by what belongs to them (payments, units).
      BackupRestoreKind kind{.category = category};
      for (const KvxCollection& k : kvxCollections()) {
        if (category != k.category) continue;
        // at() throws for a key the file lacks, which ends in the error branch below and leaves no
        // plan.
        kind.inFile = static_cast<long long>(next.kvxData->at(k.key).size());
        // Without a collectionId there is nothing to count in the repository, so one stored record
        // is assumed.
        kind.stored = k.collectionId ? repository_->countDocuments(k.collectionId) : 1;
        break;
      }
      kinds.push_back(std::move(kind));
    }
    // With no kind ticked the plan is an empty list, not absent, so the question still appears and
    // says that nothing is replaced.
    next.restorePlan = std::move(kinds);
    next.status = BackupStatus::loaded;
    next.message.clear();
    emit(std::move(next));
  } catch (const std::exception& e) {
    fail("Fehler beim Zählen der gespeicherten Daten ", "Fehler beim Hochladen des Backups", e);
  }
}

void BackupBloc::load() {
  BackupState next = state();
  // Only what the owner was shown and agreed to is written.
  if (!next.kvxData || !next.restorePlan) return;
  const std::vector<BackupRestoreKind> agreed = *next.restorePlan;
  // Taking the plan out of the state makes a second ConfirmLoadBackup return at the check above
  // instead of restoring twice.
  next.restorePlan.reset();
  cancel_ = false;
  const std::string title =
      "Backup wird hochgeladen\nVerlassen Sie dieses Fenster nicht\n(Dies kann einige Minuten "
      "benötigen)";
  next.status = BackupStatus::loading;
  next.message = title;
  next.cancellable = true;
  next.progressDone = next.progressTotal = 0;
  emit(next);
  try {
    Json payload = Json::object();
    for (const BackupRestoreKind& kind : agreed) {
      // The plan counted only the leading collection, but all of the kind's collections go into
      // the payload.
      for (const std::string& key : translateBackupCategory(kind.category)) {
        Json list = Json::array();
        for (const Json& d : next.kvxData->at(key)) list.push_back(d);
        payload[key] = std::move(list);
      }
    }
    repository_->restoreBackup(payload, [&](const KvxProgress& p) {
      // Before p.running the reports change no state and only carry the answer whether to go on.
      if (!p.running) return !cancel_;
      // The import function writes now; it cannot be stopped half way.
      next.cancellable = false;
      next.message = importRunningText("Backup wird eingespielt", p);
      emit(next);
      return true;
    });
    next.status = BackupStatus::success;
    next.message.clear();
    next.cancellable = false;
    emit(std::move(next));
  } catch (const KvxCancelled&) {
    next.status = BackupStatus::loaded;
    next.message.clear();
    next.cancellable = false;
    emit(std::move(next));
  } catch (const std::exception& e) {
    BackupState failed = state();
    failed.cancellable = false;
    emit(std::move(failed));
    fail("Fehler beim laden des Backups ", "Fehler beim Hochladen des Backups", e);
  }
}

}  // namespace korvanto
