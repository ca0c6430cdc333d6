// Restoring a backup and importing a CSV file can be stopped until the import function
// starts writing; stopped at any of those points, the shop is unchanged. Once it
// writes, the import runs to its end and the page tells how long it has run.
#include <QFile>
#include <QTemporaryDir>
#include <thread>

#include "features/administration/backups/backup_bloc.h"
#include "features/administration/csv_import/csv_import_bloc.h"
#include "functions/shop_fixture.h"
#include "packages/file_handling_repository/appwrite_file_handling_repository.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

// The real repository; at the n-th question of progress it presses "Abbrechen" first.
class CancellingFiles : public AppwriteFileHandlingRepository {
 public:
  using AppwriteFileHandlingRepository::AppwriteFileHandlingRepository;
  int cancelAt = 0;
  std::function<void()> cancel;
  std::vector<KvxProgress> seen;

  void uploadKvx(bool overwrite, const std::optional<Json>& payload,
                 const std::optional<std::string>& kvxFileId,
                 const KvxProgressFn& progress) override {
    AppwriteFileHandlingRepository::uploadKvx(overwrite, payload, kvxFileId,
                                              inCsv_ ? progress : hooked(progress));
  }
  void uploadCsvFile(const std::string& key, const std::vector<CsvImportAttribute>& attributes,
                     const std::vector<std::string>& headers, const std::vector<CsvDataRow>& rows,
                     bool overwrite, const KvxProgressFn& progress) override {
    inCsv_ = true;
    try {
      AppwriteFileHandlingRepository::uploadCsvFile(key, attributes, headers, rows, overwrite,
                                                    hooked(progress));
    } catch (...) {
      inCsv_ = false;
      throw;
    }
    inCsv_ = false;
  }

 private:
  KvxProgressFn hooked(const KvxProgressFn& progress) {
    return [this, progress](const KvxProgress& p) {
      seen.push_back(p);
      if (static_cast<int>(seen.size()) == cancelAt && cancel) cancel();
      return progress ? progress(p) : true;
    };
  }
  bool inCsv_ = false;
};

class ImportCancel : public ShopTest {
 protected:
  QTemporaryDir files;
  std::shared_ptr<CancellingFiles> repository() {
    return std::make_shared<CancellingFiles>(user, [](std::chrono::milliseconds) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
  }
  QString writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = files.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  long long count(const char* collection) {
    return server->listDocuments(shopDb, collection, {}).total;
  }
};

TEST_F(ImportCancel, ACsvImportStoppedBeforeTheFunctionWritesLeavesTheShopAsItWas) {
  const QString path = writeFile("z.csv", "Index,Name\n1,Kratzer\n2,Displaybruch\n");
  // 1: before the rows are checked, 2: after, 3: before the upload, 4: before the
  // function starts; from 5 on the function writes and "Abbrechen" is gone.
  for (int at : {1, 2, 3, 4, 5}) {  // the last one writes: it comes last
    SCOPED_TRACE(at);
    auto files = repository();
    auto bloc = std::make_shared<CsvImportBloc>(CsvImportCategory::conditions, "Zustand",
                                                "Zustände", ids::conditions,
                                                conditionCsvFields(), files);
    files->cancelAt = at;
    files->cancel = [b = bloc.get()] { b->cancelImport(); };
    std::vector<CsvImportState> states;
    bloc->listen([&](const CsvImportState& s) { states.push_back(s); });
    bloc->add(SelectedFile{path.toStdString()});
    bloc->add(UploadCsvFile{});
    bloc->waitUntilIdle();
    const bool written = at == 5;
    EXPECT_EQ(bloc->state().status, written ? CsvImportStatus::success : CsvImportStatus::loaded);
    EXPECT_EQ(count(ids::conditions), written ? 2 : 0);
    // The file, its rows and the assignment stay for a second try.
    EXPECT_EQ(bloc->state().csvRows->size(), 2u);
    EXPECT_FALSE(bloc->state().cancellable);
    // While cancellable the state shows the rows checked; a writing import says so.
    bool offered = false, runningShown = false;
    for (const auto& s : states) {
      if (s.status == CsvImportStatus::loading && s.cancellable) offered = true;
      if (s.message && s.message->find("Die Daten werden geschrieben (seit") != std::string::npos) {
        runningShown = true;
        EXPECT_FALSE(s.cancellable);
      }
    }
    EXPECT_TRUE(offered);
    EXPECT_EQ(runningShown, written);
    bloc->close();
  }
}

TEST_F(ImportCancel, ALargeFileShowsTheRowsCheckedAndStopsDuringTheCheck) {
  QByteArray csv = "Index,Name\n";
  for (int i = 1; i <= 1200; ++i) csv += QByteArray::number(i) + ",Zustand " + QByteArray::number(i) + "\n";
  const QString path = writeFile("gross.csv", csv);
  auto files = repository();
  auto bloc = std::make_shared<CsvImportBloc>(CsvImportCategory::conditions, "Zustand", "Zustände",
                                              ids::conditions, conditionCsvFields(), files);
  // 1: before the check, 2: 500 rows checked — "Abbrechen" pressed there.
  files->cancelAt = 2;
  files->cancel = [b = bloc.get()] { b->cancelImport(); };
  std::vector<CsvImportState> states;
  bloc->listen([&](const CsvImportState& s) { states.push_back(s); });
  bloc->add(SelectedFile{path.toStdString()});
  bloc->add(UploadCsvFile{});
  bloc->waitUntilIdle();
  ASSERT_GE(files->seen.size(), 2u);
  EXPECT_EQ(files->seen[1].category, "check");
  EXPECT_EQ(files->seen[1].done, 500);
  EXPECT_EQ(files->seen[1].total, 1200);
  EXPECT_EQ(files->seen.size(), 2u);  // stopped there: no further row was checked
  EXPECT_EQ(bloc->state().status, CsvImportStatus::loaded);
  EXPECT_EQ(count(ids::conditions), 0);

  // Run to its end, the check is reported every 500 rows.
  files->cancelAt = 0;
  files->seen.clear();
  states.clear();
  bloc->add(UploadCsvFile{});
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().status, CsvImportStatus::success);
  EXPECT_EQ(count(ids::conditions), 1200);
  std::vector<long long> checked;
  for (const auto& p : files->seen)
    if (p.category == "check") checked.push_back(p.done);
  EXPECT_EQ(checked, (std::vector<long long>{0, 500, 1000, 1200}));
  bool shown = false;
  for (const auto& s : states)
    shown = shown || (s.message && s.message->find("Zeilen geprüft: 1.000 von 1.200") !=
                                       std::string::npos && s.progressDone == 1000);
  EXPECT_TRUE(shown);
  bloc->close();
}

TEST_F(ImportCancel, ARestoreStoppedBeforeTheFunctionWritesRestoresNothing) {
  const QString path = writeFile(
      "backup.kvx",
      R"({"devices": [{"$id": "d1", "group": "Smartphone", "manufacturer": "Acme", "modell": "S1"}]})");
  // 1: before the upload, 2: before the function starts, 3: while it writes (too late).
  for (int at : {1, 2, 3}) {
    SCOPED_TRACE(at);
    auto files = repository();
    auto bloc = std::make_shared<BackupBloc>(files);
    files->cancelAt = at;
    files->cancel = [b = bloc.get()] { b->cancelBackup(); };
    bloc->add(SelectBackupType{BackupType::loadBackup});
    bloc->add(SelectedBackupFile{path.toStdString()});
    bloc->add(LoadBackup{});
    bloc->add(ConfirmLoadBackup{});
    bloc->waitUntilIdle();
    const bool written = at == 3;
    EXPECT_EQ(bloc->state().status, written ? BackupStatus::success : BackupStatus::loaded);
    EXPECT_EQ(count(ids::devices), written ? 1 : 0);
    EXPECT_TRUE(bloc->state().kvxData != nullptr);
    EXPECT_FALSE(bloc->state().cancellable);
    bloc->close();
  }
}

}  // namespace
}  // namespace korvanto::test
