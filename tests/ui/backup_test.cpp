// The backups page over the real import function of a shop and the Downloads folder.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <mutex>
#include <set>
#include <thread>

#include "components/app_bar.h"
#include "components/custom_dialog.h"
#include "components/loading_overlay.h"
#include "components/message_bar.h"
#include "components/theme.h"
#include "core/config.h"
#include "features/administration/backups/backup_screen.h"
#include "functions/shop_fixture.h"
#include "packages/file_handling_repository/appwrite_file_handling_repository.h"
#include "packages/part_repository/appwrite_part_repository.h"
#include "packages/repository_frame/repository_frame.h"
#include "packages/store_repository/entities/store_entity.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

// Drives the backups page with clicks and bloc events, then checks what the page shows, what the
// server stores and which file lies in the Downloads folder. A click or event reaches the
// BackupBloc, which works through the file handling repository; its new state reaches the widgets
// only while Qt events are processed. The helpers therefore let the bloc go idle and pump events
// before they look. Creating runs from choosing a mode over ticking kinds to the written file;
// loading runs from the picked file over the restore question to replaced documents.
class BackupPage : public ShopTest {
 protected:
  QTemporaryDir files;
  std::shared_ptr<BackupBloc> bloc;
  std::unique_ptr<BackupScreen> page;
  QString nextPick;
  int backs = 0;

  void SetUp() override {
    ShopTest::SetUp();
    applyTheme(*qApp, Theme::make(ThemeMode::light));
    // The folder outlives a single test, and writtenBackup() expects exactly one backup in it. A
    // file left by an earlier run would break that count and also the check that a cancelled
    // backup leaves nothing behind.
    QDir(QString::fromStdString(config::downloadsDir())).removeRecursively();
    // The second argument replaces the repository's waiting: whatever duration it asks for, it
    // sleeps 20 ms, so the length of a wait inside the repository does not decide how long a test
    // takes.
    auto repository = std::make_shared<AppwriteFileHandlingRepository>(
        user, [](std::chrono::milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    bloc = std::make_shared<BackupBloc>(repository);
    server->updateDocument(ids::globalDatabase, ids::stores, storeId,
                           {{"storeName", "Werkstatt"},
                            {"street", "Hauptstr. 1"},
                            {"plz", "10115"},
                            {"city", "Berlin"},
                            {"telephoneNumber", "030 123"},
                            {"email", "laden@example.de"},
                            {"appColor", "Color.fromARGB(255, 64, 66, 226)"},
                            {"secondaryColor", "Color.fromARGB(255, 231, 58, 96)"},
                            {"storeNumber", 1},
                            {"addCustomerPin", "4711"},
                            {"userProfilePics", Json::array()}},
                           std::nullopt);
    Store store = Store::fromEntity(StoreEntity::fromJson(
        server->getDocument(ids::globalDatabase, ids::stores, storeId, {})));
    // pickFile answers at once, inside the click, so nextPick must be set before the button is
    // pressed. It is passed as a filled optional: an unset nextPick would arrive as a null string,
    // not as std::nullopt. The store is captured by value and stays the same for the page even
    // when a test changes the server.
    page = std::make_unique<BackupScreen>(
        bloc, BackupScreenOptions{
                  .onBack = [this] { ++backs; },
                  .store = [store] { return std::optional<Store>(store); },
                  .pickFile = [this](QWidget*, const QStringList&,
                                     std::function<void(std::optional<QString>)> done) {
                    done(nextPick);
                  },
                  .filesFolder = QStringLiteral("/home/laden/.local/share/korvanto/files"),
                  .documentsFolder = QStringLiteral("/home/laden/Downloads")});
    page->resize(900, 900);
    page->show();
  }
  // The page goes first, while the shop it works on still exists. Objects given to deleteLater()
  // need the explicit sendPostedEvents call, because processEvents() alone does not delete them
  // outside a running event loop. Only then may the shop be taken down.
  void TearDown() override {
    page.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    ShopTest::TearDown();
  }
  // The order inside matters: a second run can start while the status is still success from the
  // first, and waiting for the bloc to go idle keeps that old value from passing. The overlay is
  // checked too, since the widgets follow the state later than the bloc sets it. Returns false
  // when the wait runs out.
  bool settled(BackupStatus status) {
    return waitFor([&] {
      bloc->waitUntilIdle();
      QApplication::processEvents();
      return bloc->state().status == status &&
             !find<LoadingOverlay>(page.get(), "backup.loading")->active();
    });
  }
  // The number is also the position in the state's selectedCategorys: 7 is "Geräte" in both, 4 is
  // "Rechnungen". Reordering the kinds breaks the tests that use these numbers.
  QCheckBox* box(int i) { return find<QCheckBox>(page.get(), QStringLiteral("backup.category%1").arg(i)); }
  void act() { QTest::mouseClick(find<QPushButton>(page.get(), "backup.action"), Qt::LeftButton); }
  void choose(const QString& path) {
    nextPick = path;
    QTest::mouseClick(find<QAbstractButton>(page.get(), "backup.pick"), Qt::LeftButton);
  }
  // The QFile closes when the function returns, which flushes it, so the bytes are on disk before
  // the path is handed to choose(). The folder is temporary and goes with the fixture.
  QString writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = files.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  // Uses EXPECT and an early return because gtest's ASSERT macros need a void function. With no
  // file, or more than one, the result is a null Json, which differs from the empty object of a
  // backup without kinds.
  Json writtenBackup() {
    const QStringList names =
        QDir(QString::fromStdString(config::downloadsDir())).entryList({"backup_*.kvx"}, QDir::Files);
    EXPECT_EQ(names.size(), 1) << names.join(",").toStdString();
    if (names.size() != 1) return {};
    // Local time to the second, without ":" and without a fraction.
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("^backup_\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\d\\.kvx$"))
                    .match(names[0])
                    .hasMatch())
        << names[0].toStdString();
    QFile f(QString::fromStdString(config::downloadsDir()) + "/" + names[0]);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Removed once read, so that a test can write a second backup and again find exactly one file.
    f.remove();
    return Json::parse(bytes.toStdString());
  }
  long long devices() { return server->listDocuments(shopDb, ids::devices, {}).total; }
  long long conditions() { return server->listDocuments(shopDb, ids::conditions, {}).total; }
  void addDevice(const std::string& modell) {
    server->createDocument(shopDb, ids::devices, "unique()",
                           Json{{"group", "Smartphone"}, {"manufacturer", "Acme"},
                                {"modell", modell}, {"storeID", storeId}},
                           std::nullopt);
  }
  // The restore question, once it is open.
  CustomDialog* question() {
    CustomDialog* open = nullptr;
    // The dialog opens only after the bloc has worked out the plan and the page has handled the
    // new state, hence both steps in each round. Gives null when no question appears in time, so
    // callers check the result.
    waitFor([&] {
      bloc->waitUntilIdle();
      QApplication::processEvents();
      for (auto* d : CustomDialog::openDialogs())
        if (d->objectName() == "backup.confirm") open = d;
      return open != nullptr;
    });
    return open;
  }
  // May be called while the question is already open; question() then finds the same dialog. A
  // failed ASSERT here leaves only this helper, not the calling test, which goes on to its own
  // checks.
  void answer(bool yes) {
    CustomDialog* dialog = question();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(find<QPushButton>(dialog, yes ? "backup.confirm.accept" : "backup.confirm.cancel"),
                      Qt::LeftButton);
  }
};

TEST_F(BackupPage, ABackupHoldsExactlyTheTickedKinds) {
  server->createDocument(shopDb, ids::devices, "unique()",
                         Json{{"group", "Smartphone"}, {"manufacturer", "Acme"}, {"modell", "S1"},
                              {"storeID", storeId}},
                         std::nullopt);
  EXPECT_EQ(text(page.get(), "backup.title"), "Backups");
  bloc->add(SelectBackupType{BackupType::createBackup});
  ASSERT_TRUE(waitFor([&] { QApplication::processEvents(); return box(0)->isVisible(); }));
  // A new backup starts with every kind ticked, so clicking each box except "Geräte" unticks the
  // other 13 of 14.
  for (int i = 0; i < 14; ++i)
    if (box(i)->text() != "Geräte") box(i)->click();
  ASSERT_TRUE(settled(BackupStatus::loaded));
  act();
  ASSERT_TRUE(settled(BackupStatus::success));
  const Json only = writtenBackup();
  ASSERT_TRUE(only.is_object());
  EXPECT_EQ(only.size(), 1u);
  ASSERT_TRUE(only.contains("devices"));
  EXPECT_EQ(only["devices"].size(), 1u);

  box(7)->click();  // "Geräte" off too
  // The untick has to reach the bloc's state before the action is pressed, as the backup is made
  // from that state and not from the box.
  ASSERT_TRUE(waitFor([&] { return !bloc->state().selectedCategorys[7].second; }));
  act();
  ASSERT_TRUE(settled(BackupStatus::success));
  // With nothing ticked the run still succeeds and writes a file holding an empty object.
  EXPECT_EQ(writtenBackup(), Json::object());
}

// A backup holds the records only; the page says what it leaves out and where that lies,
// in both modes, so a shop saves the folder with it.
TEST_F(BackupPage, ThePageSaysThatPicturesAndDocumentsAreNotInTheFileAndWhereTheyLie) {
  auto* note = find<QLabel>(page.get(), "backup.notIncluded");
  ASSERT_NE(note, nullptr);
  EXPECT_FALSE(note->isVisible());  // no mode chosen yet
  bloc->add(SelectBackupType{BackupType::createBackup});
  ASSERT_TRUE(waitFor([&] { QApplication::processEvents(); return note->isVisible(); }));
  for (const char* part : {"Bilder der Historie", "Unterschriften", "Briefpapier", "Dokumente",
                           "/home/laden/.local/share/korvanto/files", "/home/laden/Downloads"})
    EXPECT_TRUE(note->text().contains(QString::fromUtf8(part))) << part;

  // Back to the start and into the other mode: when loading, the note stays hidden until a file
  // has been picked.
  bloc->add(ResetBackup{});
  bloc->add(SelectBackupType{BackupType::loadBackup});
  ASSERT_TRUE(waitFor([&] { QApplication::processEvents(); return !note->isVisible(); }));
  choose(writeFile("geraete.kvx", R"({"devices":[]})"));
  ASSERT_TRUE(waitFor([&] { QApplication::processEvents(); return note->isVisible(); }));

  EXPECT_TRUE(backupNotIncludedText({}, {}).contains("auf dem Server"));
}

TEST_F(BackupPage, ALargeBackupIsWrittenPageByPageAndCanBeCancelled) {
  // More devices than three pages of the streamed writer.
  const long long n = 3 * AppwriteFileHandlingRepository::kBackupPage + 1;
  for (long long i = 0; i < n; ++i)
    server->createDocument(shopDb, ids::devices, "unique()",
                           Json{{"group", "Smartphone"},
                                {"manufacturer", "Acme"},
                                {"modell", "S" + std::to_string(i)},
                                {"storeID", storeId}},
                           std::nullopt);
  // Guards messages and cancelFirst, which the listener uses while the bloc works and the test
  // reads and resets in between.
  std::mutex seenMutex;
  std::vector<std::string> messages;
  bool cancelFirst = true;
  bloc->listen([&](const BackupState& s) {
    std::lock_guard lock(seenMutex);
    // Keeps only states that report finished pages of a running backup; the start at zero and the
    // end state are left out. cancelBackup() below is called with the lock held, so it must not
    // call this listener again on the same thread: std::mutex is not recursive.
    if (s.cancellable && s.progressDone > 0) messages.push_back(s.message);
    // The first page of the first run asks to stop, as "Abbrechen" would.
    if (cancelFirst && s.progressDone > 0) bloc->cancelBackup();
  });
  bloc->add(SelectBackupType{BackupType::createBackup});
  ASSERT_TRUE(waitFor([&] { QApplication::processEvents(); return box(0)->isVisible(); }));
  for (int i = 0; i < 14; ++i)
    if (box(i)->text() != "Geräte") box(i)->click();
  ASSERT_TRUE(settled(BackupStatus::loaded));
  act();
  // A cancelled run ends in loaded, the very status it started from, so the status alone would
  // prove nothing; cancellable must be off as well.
  ASSERT_TRUE(waitFor([&] {
    bloc->waitUntilIdle();
    QApplication::processEvents();
    return !bloc->state().cancellable && bloc->state().status == BackupStatus::loaded;
  }));
  // Nothing is left behind, not even the unfinished file.
  const QDir downloads(QString::fromStdString(config::downloadsDir()));
  EXPECT_TRUE(downloads.entryList(QDir::Files | QDir::Hidden).isEmpty())
      << downloads.entryList(QDir::Files | QDir::Hidden).join(",").toStdString();

  {
    // The inner block frees the lock before act(), because the listener needs it during the second
    // run.
    std::lock_guard lock(seenMutex);
    cancelFirst = false;
    messages.clear();
  }
  act();
  ASSERT_TRUE(settled(BackupStatus::success));
  const Json written = writtenBackup();
  ASSERT_TRUE(written.contains("devices"));
  EXPECT_EQ(static_cast<long long>(written["devices"].size()), n);
  // The count alone would still be right if one device were written twice and another lost at a
  // page border; 1501 different ids rule that out.
  std::set<std::string> ids;
  for (const Json& d : written["devices"]) ids.insert(d.value("$id", ""));
  EXPECT_EQ(static_cast<long long>(ids.size()), n);
  std::lock_guard lock(seenMutex);
  ASSERT_EQ(messages.size(), 4u);  // one state per page
  EXPECT_EQ(messages.front(), "Geräte: 500 von 1.501");
  EXPECT_EQ(messages.back(), "Geräte: 1.501 von 1.501");
}

TEST_F(BackupPage, LoadingTakesOnlyWhatTheFileHoldsAndAFailedSecondFileLeavesNothingToLoad) {
  server->createDocument(shopDb, ids::devices, "unique()",
                         Json{{"group", "Smartphone"}, {"manufacturer", "Acme"}, {"modell", "S1"},
                              {"storeID", storeId}},
                         std::nullopt);
  bloc->add(SelectBackupType{BackupType::loadBackup});
  // "Rechnungen" needs four lists and only three are here, "storno" being absent. "extra" belongs
  // to no kind and must not disturb the reading.
  choose(writeFile("a.kvx", R"({"devices": [], "invoices": [], "invoiceOpen": [],
                                "invoicePayments": [], "extra": [{"a": 1}]})"));
  ASSERT_TRUE(settled(BackupStatus::loaded));
  ASSERT_TRUE(waitFor([&] { QApplication::processEvents(); return box(7)->isVisible(); }));
  EXPECT_TRUE(box(7)->isChecked());   // Geräte: an empty list is data
  EXPECT_FALSE(box(4)->isChecked());  // Rechnungen without "storno"
  EXPECT_FALSE(box(4)->isEnabled());
  // Sent straight to the bloc, past the disabled box, to show that the bloc itself refuses a kind
  // the file does not hold. Nothing is expected to change, so the test waits for idle instead of
  // for a new state.
  bloc->add(ChangeSelection{"Rechnungen", true});
  bloc->waitUntilIdle();
  EXPECT_FALSE(bloc->state().selectedCategorys[4].second);

  act();
  answer(true);
  ASSERT_TRUE(settled(BackupStatus::success));
  EXPECT_EQ(devices(), 0);  // replaced by the file's empty list

  // A second file that cannot be read: nothing of the first stays loadable.
  choose(writeFile("b.kvx", "kein json"));
  ASSERT_TRUE(settled(BackupStatus::error));
  EXPECT_TRUE(bloc->state().message.starts_with("Fehler beim Lesen der Datei ("));
  EXPECT_FALSE(bloc->state().kvxData != nullptr);
  EXPECT_FALSE(find<QPushButton>(page.get(), "backup.action")->isVisible());

  QTest::keyClick(page.get(), Qt::Key_Escape);  // back to the choice
  ASSERT_TRUE(waitFor([&] { bloc->waitUntilIdle(); return !bloc->state().backupType; }));
  bloc->add(SelectBackupType{BackupType::createBackup});
  bloc->waitUntilIdle();
  // The loaded file had switched kinds off; a new backup must start with all of them on again.
  for (const auto& [category, on] : bloc->state().selectedCategorys) EXPECT_TRUE(on) << category;
  // Escape led from the file to the choice of mode within the page, so onBack was not called.
  EXPECT_EQ(backs, 0);
}

TEST_F(BackupPage, ARestoreSaysWhatItReplacesAndWritesOnlyAfterTheOwnerAgrees) {
  for (const char* modell : {"S1", "S2", "S3"}) addDevice(modell);
  server->createDocument(shopDb, ids::conditions, "unique()",
                         Json{{"index", 1}, {"name", "Kratzer"}, {"storeID", storeId}},
                         std::nullopt);
  bloc->add(SelectBackupType{BackupType::loadBackup});
  // Stored are 3 devices and 1 condition, the file has 2 and 0. That gives one line of each
  // wording: "3 werden durch 2 ersetzt", and "1 werden gelöscht" for the empty list. "conditions"
  // comes first in the file, yet "Geräte" is the first line asked.
  choose(writeFile("a.kvx", R"({"conditions": [], "devices": [
      {"$id": "d1", "group": "Tablet", "manufacturer": "Acme", "modell": "T1"},
      {"$id": "d2", "group": "Tablet", "manufacturer": "Acme", "modell": "T2"}]})"));
  ASSERT_TRUE(settled(BackupStatus::loaded));
  EXPECT_TRUE(text(page.get(), "backup.mode.text").contains("gelöscht und durch die Daten aus dem Backup ersetzt"));

  // Declined: nothing was written, and the page is as it was.
  act();
  CustomDialog* dialog = question();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(text(dialog, "backup.confirm.line0"), "Geräte: 3 werden durch 2 ersetzt");
  EXPECT_EQ(text(dialog, "backup.confirm.line1"), "Zustände: 1 werden gelöscht (das Backup enthält keine)");
  answer(false);
  ASSERT_TRUE(waitFor([&] { bloc->waitUntilIdle(); return !bloc->state().restorePlan; }));
  EXPECT_EQ(bloc->state().status, BackupStatus::loaded);
  EXPECT_EQ(devices(), 3);
  EXPECT_EQ(conditions(), 1);

  // Agreed: exactly the counts shown were written.
  act();
  ASSERT_NE(question(), nullptr);
  // Copied before the answer, since the state does not keep the plan once the question is settled.
  // Its entries stand in the order of the dialog's lines: [0] devices, [1] conditions.
  const auto shown = bloc->state().restorePlan;
  ASSERT_TRUE(shown.has_value());
  answer(true);
  ASSERT_TRUE(settled(BackupStatus::success));
  ASSERT_EQ(shown->size(), 2u);
  EXPECT_EQ(devices(), (*shown)[0].inFile);
  EXPECT_EQ(conditions(), (*shown)[1].inFile);
  ASSERT_TRUE(waitFor([&] { QApplication::processEvents(); return MessageBar::shownIn(page.get()); }));
  EXPECT_EQ(MessageBar::shownIn(page.get())->kind(), MessageKind::success);
}

// One invoice (with its open state and a payment) and one product with eight units read
// as one invoice and one product, as the owner knows them.
TEST_F(BackupPage, TheRestoreQuestionCountsInvoicesAndProductsNotTheirParts) {
  const std::string invoice =
      server->createDocument(shopDb, ids::invoices, "unique()", Json{{"number", "1200500"}},
                             std::nullopt)
          .at("$id")
          .get<std::string>();
  server->createDocument(shopDb, ids::invoiceStates, "unique()", Json{{"invoiceID", invoice}},
                         std::nullopt);
  server->createDocument(shopDb, ids::invoicePayments, "unique()", Json{{"invoiceID", invoice}},
                         std::nullopt);
  AppwritePartRepository parts(user);
  Part display;
  display.partNumber = "D-1";
  display.name = "Display";
  parts.createDelivery({display}, {8}, "Teilehandel", "LS-1", std::nullopt,
                       DateTime::local(2025, 3, 1), DateTime::local(2025, 3, 3));
  ASSERT_EQ(server->listDocuments(shopDb, ids::individualParts, {}).total, 8);

  bloc->add(SelectBackupType{BackupType::loadBackup});
  // Counting documents would give 3 against 5 for the invoices and 9 against 6 for the parts; the
  // question must say 1 against 2 and 1 against 1. The empty "storno" list is needed, as without
  // it "Rechnungen" could not be restored.
  Json file = {{"invoices", Json::array({Json{{"$id", "i1"}}, Json{{"$id", "i2"}}})},
               {"invoiceOpen", Json::array({Json{{"invoiceID", "i1"}}})},
               {"invoicePayments", Json::array({Json{{"invoiceID", "i1"}}, Json{{"invoiceID", "i2"}}})},
               {"storno", Json::array()},
               {"partInfos", Json::array({Json{{"$id", "p1"}}})},
               {"individualParts", Json::array()}};
  for (int i = 0; i < 5; ++i) file["individualParts"].push_back(Json{{"partInfoId", "p1"}});
  choose(writeFile("b.kvx", QByteArray::fromStdString(file.dump())));
  ASSERT_TRUE(settled(BackupStatus::loaded));
  act();
  CustomDialog* dialog = question();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(text(dialog, "backup.confirm.line0"), "Rechnungen: 1 werden durch 2 ersetzt");
  EXPECT_EQ(text(dialog, "backup.confirm.line1"), "Warenwirtschaft: 1 werden durch 1 ersetzt");
  answer(false);
}

// The numbers are the stored count, then the count in the file. Thousands get a dot, zero in the
// file turns replacing into deleting, and the settings have a sentence without counts.
TEST(BackupRestoreLine, NamesTheKindAndBothCounts) {
  EXPECT_EQ(backupRestoreLine({"Geräte", 2314, 40}), "Geräte: 2.314 werden durch 40 ersetzt");
  EXPECT_EQ(backupRestoreLine({"Kunden", 12, 0}),
            "Kunden: 12 werden gelöscht (das Backup enthält keine)");
  EXPECT_EQ(backupRestoreLine({"Einstellungen", 1, 1}),
            "Einstellungen: werden durch die Einstellungen aus dem Backup ersetzt");
}

}  // namespace
}  // namespace korvanto::test
