// The CSV import page over the real import function of a shop: a chosen file is read,
// its columns assigned, and the rows land in the collection, or nothing does.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

#include "components/buttons.h"
#include "components/loading_overlay.h"
#include "components/message_bar.h"
#include "components/theme.h"
#include "features/administration/csv_import/csv_import_screen.h"
#include "functions/shop_fixture.h"
#include "packages/file_handling_repository/appwrite_file_handling_repository.h"
#include "packages/repository_frame/repository_frame.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

class CsvImportPage : public ShopTest {
 protected:
  QTemporaryDir files;
  std::unique_ptr<CsvImportScreen> page;
  std::shared_ptr<CsvImportBloc> bloc;
  QString nextPick;  // what the picker answers
  int backs = 0;

  void SetUp() override {
    ShopTest::SetUp();
    applyTheme(*qApp, Theme::make(ThemeMode::light));
    auto repository = std::make_shared<AppwriteFileHandlingRepository>(
        user, [](std::chrono::milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    bloc = std::make_shared<CsvImportBloc>(CsvImportCategory::conditions, "Zustand", "Zustände",
                                           ids::conditions, conditionCsvFields(), repository);
    page = std::make_unique<CsvImportScreen>(
        bloc, CsvImportScreenOptions{
                  .onBack = [this] { ++backs; },
                  .pickFile = [this](QWidget*, const QStringList& extensions,
                                     std::function<void(std::optional<QString>)> done) {
                    EXPECT_EQ(extensions, QStringList{"csv"});
                    done(nextPick);
                  }});
    page->resize(900, 800);
    page->show();
  }
  void TearDown() override {
    page.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    ShopTest::TearDown();
  }

  QString writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = files.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  void choose(const QString& path) {
    nextPick = path;
    QTest::mouseClick(find<QAbstractButton>(page.get(), "csvImport.pick"), Qt::LeftButton);
  }
  // The container reached the status and the page drew it (the overlay follows loading).
  bool settled(CsvImportStatus status) {
    return waitFor([&] {
      bloc->waitUntilIdle();
      QApplication::processEvents();
      return bloc->state().status == status &&
             !find<LoadingOverlay>(page.get(), "csvImport.loading")->active();
    });
  }
  QComboBox* combo(int i) { return find<QComboBox>(page.get(), QStringLiteral("csvImport.column.%1").arg(i)); }
  QStringList entries(QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
  }
  void importNow() {
    QTest::mouseClick(find<QPushButton>(page.get(), "csvImport.import"), Qt::LeftButton);
  }
  std::vector<Json> conditions() {
    return frame::listAllDocuments(backend::Databases(server), shopDb, ids::conditions, {},
                                   frame::StopRule::untilTotal);
  }
  QString barText() {
    auto* bar = MessageBar::shownIn(page.get());
    return bar ? bar->findChildren<QLabel*>().back()->text() : QString();
  }
};

TEST_F(CsvImportPage, ALatin1FileIsAssignedAndImported) {
  // An office program's Latin-1 file with a mark-free header and a quoted cell.
  choose(writeFile("zustaende.csv", "Nr,Zust\xE4nde\r\n1,\"Kratzer, leicht\"\r\n2,Displaybruch\r\n"));
  ASSERT_TRUE(settled(CsvImportStatus::loaded));
  ASSERT_TRUE(waitFor([&] { return find<QWidget>(page.get(), "csvImport.mapping")->isVisible(); }));
  EXPECT_EQ(entries(combo(0)), (QStringList{"Nr", "Zustände", "Keine Daten"}));
  EXPECT_EQ(combo(0)->currentIndex(), 0);
  EXPECT_EQ(combo(1)->currentIndex(), 1);
  // "ID" stands beyond the file's two columns.
  EXPECT_EQ(combo(2)->currentText(), "Keine Daten");
  EXPECT_TRUE(find<QLabel>(page.get(), "csvImport.path")->text().endsWith("zustaende.csv"));

  importNow();
  ASSERT_TRUE(settled(CsvImportStatus::success));
  auto stored = conditions();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0]["name"], "Kratzer, leicht");
  EXPECT_EQ(stored[1]["index"], 2);
}

TEST_F(CsvImportPage, AnUnassignedRequiredColumnOrABadCellWritesNothing) {
  choose(writeFile("z.csv", "Index,Name\n1,A\nzwei,B\n"));
  ASSERT_TRUE(settled(CsvImportStatus::loaded));
  importNow();
  ASSERT_TRUE(settled(CsvImportStatus::error));
  EXPECT_EQ(bloc->state().message,
            "Fehler beim Importieren der Datei (\"zwei\" ist keine ganze Zahl (Zeile: 3, Spalte "
            "Index))");
  EXPECT_TRUE(waitFor([&] { return barText().contains("keine ganze Zahl"); }));

  // "Keine Daten" for the required name.
  combo(1)->setCurrentIndex(2);
  Q_EMIT combo(1)->activated(2);
  ASSERT_TRUE(waitFor([&] { return !bloc->state().csvImportAttributes[1].column.has_value(); }));
  importNow();
  ASSERT_TRUE(waitFor([&] {
    return bloc->state().message ==
           "Fehler beim Importieren der Datei (Pflichtfeld Bezeichnung nicht zugeordnet)";
  }));
  EXPECT_TRUE(conditions().empty());
  // The page keeps the file and the assignment for the next try.
  EXPECT_TRUE(bloc->state().csvFile.has_value());
  EXPECT_EQ(combo(1)->currentText(), "Keine Daten");
}

TEST_F(CsvImportPage, AnEmptyOrUnreadableFileIsRefusedAndTheWipeFlagOnlyChangesTheFlag) {
  server->createDocument(shopDb, ids::conditions, "unique()",
                         Json{{"index", 1}, {"name", "Kratzer"}, {"storeID", storeId}},
                         std::nullopt);
  choose(writeFile("leer.csv", " \r\n \n"));
  ASSERT_TRUE(settled(CsvImportStatus::error));
  EXPECT_TRUE(bloc->state().message->starts_with("Fehler beim Verarbeiten der Datei "));
  EXPECT_FALSE(find<QWidget>(page.get(), "csvImport.mapping")->isVisible());

  choose(files.filePath("fehlt.csv"));
  ASSERT_TRUE(waitFor([&] {
    return bloc->state().message.value_or("").find("kann nicht gelesen werden") != std::string::npos;
  }));

  // Only the header: steps 2 and 3 show, the switch changes nothing stored.
  choose(writeFile("kopf.csv", "Index;Name\n"));
  ASSERT_TRUE(settled(CsvImportStatus::loaded));
  EXPECT_EQ(entries(combo(0)), (QStringList{"Index;Name", "Keine Daten"}));
  find<QCheckBox>(page.get(), "csvImport.wipe")->click();
  ASSERT_TRUE(waitFor([&] { return bloc->state().wipe; }));
  EXPECT_EQ(conditions().size(), 1u);

  QTest::keyClick(page.get(), Qt::Key_Escape);
  EXPECT_EQ(backs, 1);
}

}  // namespace
}  // namespace korvanto::test
