#include "administration_screens.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "components/custom_dialog.h"
#include "features/administration/backups/backup_screen.h"
#include "features/administration/csv_import/csv_import_screen.h"
#include "features/administration/local_settings/local_settings_screen.h"
#include "features/administration/support/support_screen.h"
#include "packages/file_handling_repository/appwrite_file_handling_repository.h"
#include "packages/repository_frame/repository_frame.h"
#include "settle.h"

namespace korvanto::screens {

void renderAdministrationScreens(DemoShop& shop, const QSize& size,
                            const std::function<void(QWidget*, const QString&)>& save) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("kunden.csv"));
  {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
      file.write("Kundennummer,Anrede,Titel,Vorname,Nachname,Firma,Straße,PLZ,Ort,E-Mail\r\n"
                 "10001,Herr,,Max,Muster,,Weg 1,10115,Berlin,max@example.de\r\n");
  }
  auto bloc = std::make_shared<CsvImportBloc>(
      CsvImportCategory::customers, "Kunde", "Kunden", ids::customers, customerCsvFields(),
      std::make_shared<AppwriteFileHandlingRepository>(shop.owner));
  CsvImportScreen page(bloc, {.onBack = [] {}, .pickFile = [path](QWidget*, const QStringList&,
                                                                  std::function<void(std::optional<QString>)> done) {
                                done(path);
                              }});
  page.resize(size);
  page.show();
  settleScreens({}, 150);
  save(&page, QStringLiteral("csv-import"));
  QTest::mouseClick(page.findChild<QWidget*>(QStringLiteral("csvImport.pick")), Qt::LeftButton);
  settleScreens([&] { return bloc->state().status == CsvImportStatus::loaded; }, 200);
  save(&page, QStringLiteral("csv-import-file"));
  // "Daten überschreiben": the question with the counts before anything is written.
  bloc->add(SetWipe{true});
  bloc->add(UploadCsvFile{});
  settleScreens([&] { return !CustomDialog::openDialogs().isEmpty(); }, 200);
  if (!CustomDialog::openDialogs().isEmpty())
    save(CustomDialog::openDialogs().last(), QStringLiteral("csv-import-replace-dialog"));
  for (auto* d : CustomDialog::openDialogs()) d->reject();
  settleScreens([&] { return !bloc->state().replacePlan; }, 100);
  bloc->close();

  {
    auto local = std::make_shared<LocalSettingsBloc>();
    local->add(LoadLocalSettings{});
    LocalSettingsScreen settings(local, {.admin = true});
    settings.resize(size);
    settings.show();
    settleScreens([&] { return local->state().status == LocalSettingsStatus::initial; }, 150);
    save(&settings, QStringLiteral("local-settings"));
  }
  {
    const QString kvx = folder.filePath(QStringLiteral("backup.kvx"));
    QFile file(kvx);
    if (file.open(QIODevice::WriteOnly)) file.write(R"({"devices": [], "customers": [], "status": []})");
    file.close();
    auto backups = std::make_shared<BackupBloc>(
        std::make_shared<AppwriteFileHandlingRepository>(shop.owner));
    BackupScreen page(backups, {.onBack = [] {},
                                .store = [] { return std::optional<Store>(); },
                                .pickFile = [kvx](QWidget*, const QStringList&,
                                                  std::function<void(std::optional<QString>)> done) { done(kvx); },
                                .filesFolder = QStringLiteral("/home/werkstatt/.local/share/korvanto/files"),
                                .documentsFolder = QStringLiteral("/home/werkstatt/Downloads")});
    page.resize(size);
    page.show();
    settleScreens({}, 150);
    save(&page, QStringLiteral("backups"));
    backups->add(SelectBackupType{BackupType::createBackup});
    settleScreens([&] { return backups->state().backupType.has_value(); }, 150);
    save(&page, QStringLiteral("backups-create"));
    backups->add(ResetBackup{});
    backups->add(SelectBackupType{BackupType::loadBackup});
    backups->add(SelectedBackupFile{kvx.toStdString()});
    settleScreens([&] { return backups->state().kvxData != nullptr; }, 150);
    save(&page, QStringLiteral("backups-load"));
    // The question before a restore, with what it replaces.
    backups->add(LoadBackup{});
    settleScreens([&] { return !CustomDialog::openDialogs().isEmpty(); }, 200);
    if (!CustomDialog::openDialogs().isEmpty())
      save(CustomDialog::openDialogs().last(), QStringLiteral("backups-restore-dialog"));
    for (auto* d : CustomDialog::openDialogs()) d->reject();
    settleScreens([&] { return !backups->state().restorePlan; }, 100);
  }
  {
    auto support = std::make_shared<SupportBloc>("inhaber@werkstatt.de",
                                                 [](SupportCategory, const std::string&,
                                                    const std::string&, const std::string&) {});
    SupportScreen request(support, [] {});
    request.resize(size);
    request.show();
    settleScreens([&] { return support->state().status == SupportStatus::loaded; }, 150);
    save(&request, QStringLiteral("support"));
  }
}

}  // namespace korvanto::screens
