// The product list and the delivery intake through their real containers on the
// embedded backend: rates first, the only-available toggle, deep links, the CSV export,
// realtime from another client; bookings exactly once and resumed after a failure, the
// labels as PDF, the delivery-note file limit.
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <mutex>

#include "components/data_table.h"
#include "components/page_host.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/date_time.h"
#include "core/utils/pz.h"
#include "features/parts/screens/add_part_screen.h"
#include "features/parts/screens/parts_screen.h"
#include "functions/parts/unit_writes_fail.h"
#include "ui/markup_check.h"
#include "ui/parts_fixture.h"
#include "../../tools/korvanto-screens/dialog_fit.h"

namespace korvanto::test {
namespace {

class PartsListTest : public PartsUiTest {
 protected:
  std::unique_ptr<StackedPageHost> host;
  std::vector<DeliveryNoteRequest> routed;
  std::vector<std::string> csvNames;
  bool fakeCsv = true;  // false: the export writes real files
  int imports = 0;

  PartsScreen* openList(const std::shared_ptr<PartBloc>& bloc) {
    host = std::make_unique<StackedPageHost>();
    PartsContext context;
    context.routeToDeliveryNote = [this](QWidget*, const DeliveryNoteRequest& r, auto) {
      routed.push_back(r);
    };
    if (fakeCsv) {
      context.saveCsv = [this](const std::string& name, const std::vector<CsvRow>& rows) {
        csvNames.push_back(name + ":" + std::to_string(rows.size()));
        return std::string("/tmp/") + name + ".csv";
      };
    }
    context.csvImport = [this](QWidget*) { ++imports; };
    auto* screen = new PartsScreen(bloc, context, host.get());
    host->addWidget(screen);
    host->resize(1200, 800);
    host->show();
    return screen;
  }
  void TearDown() override {
    host.reset();
    PartsUiTest::TearDown();
  }
};

TEST_F(PartsListTest, RatesComeFirstThenPagesFollowTheToggleAndRealtime) {
  Part withTax = product("A-1", 0);
  withTax.tax = taxes[1];
  deliver(withTax, 2);
  Part warn = product("W-1", 5);
  deliver(warn, 1);
  Part gone = product("G-1", 1);
  auto goneUnits = deliver(gone, 1);
  parts->deletePart(gone, goneUnits[0]);
  Part service = product("S-1", 0, true);
  deliver(service, 5);

  auto bloc = startPartBloc(devices, parts);
  auto* screen = openList(bloc);
  ASSERT_EVENTUALLY_EQ(bloc->state().totalDocumentCount, 4);
  EXPECT_EQ(bloc->state().taxes, taxes);
  const auto page = *bloc->state().data;
  EXPECT_EQ(page.front().partNumber, "G-1");  // out of stock first, then warning
  const auto a = std::find_if(page.begin(), page.end(), [](auto& p) { return p.partNumber == "A-1"; });
  ASSERT_NE(a, page.end());
  EXPECT_EQ(a->tax, taxes[1]);  // resolved against the rates read first
  // The screen draws the page after the container has it.
  ASSERT_EVENTUALLY_EQ(screen->frame()->view().rows && screen->frame()->view().rows->size() >= 4u,
                       true);
  EXPECT_EQ(screen->frame()->view().rows->at(3).at(5).tooltip, "Dienstleistung");

  // The toggle hides the products out of stock and starts on page 1.
  screen->findChild<QToolButton*>("parts.onlyAvailable")->click();
  ASSERT_EVENTUALLY_EQ(bloc->state().totalDocumentCount, 3);
  EXPECT_TRUE(bloc->state().showOnlyAvailable);
  EXPECT_EQ(bloc->state().data->front().partNumber, "W-1");

  // Another client adds a product: the page follows.
  server->createDocument(shopDb, ids::parts, "unique()",
                         product("N-1", 0).toEntity().toJson(), std::nullopt);
  EXPECT_EVENTUALLY_EQ(bloc->state().totalDocumentCount, 4);
  bloc->close();
}

// A product's name and storage typed like markup show as typed in the cells' tooltips.
TEST_F(PartsListTest, NamesShowAsTypedWhenPointedAt) {
  Part typed = product("M-1");
  typed.name = kTypedFett.toStdString();
  typed.storage = kTypedBold.toStdString();
  deliver(typed, 1);
  auto bloc = startPartBloc(devices, parts);
  auto* screen = openList(bloc);
  auto* table = screen->findChild<QTableView*>(QStringLiteral("parts.table"));
  ASSERT_NE(table, nullptr);
  ASSERT_EVENTUALLY_EQ(table->model()->rowCount(), 1);
  for (const QString& text : {kTypedFett, kTypedBold})
    EXPECT_EQ(cellToolTipsShowingAsTyped(*table->model(), text), 1) << text.toStdString();
  bloc->close();
}

TEST_F(PartsListTest, DeepLinksOpenAsGivenAndTheExportWritesBothFilesBeforeOneBar) {
  Part p = product("D-1");
  deliver(p, 2);
  auto bloc = startPartBloc(devices, parts);
  auto* screen = openList(bloc);
  ASSERT_EVENTUALLY_EQ(bloc->state().status, PartStatus::loaded);

  screen->openTarget(std::nullopt, std::string("unit-1"));
  ASSERT_EVENTUALLY_EQ(routed.size(), 1u);
  // A number alone must not take the unit of the link before; one code twice opens twice.
  screen->openTarget(std::string("LS-9"), std::nullopt);
  screen->openTarget(std::string("LS-9"), std::nullopt);
  ASSERT_EVENTUALLY_EQ(routed.size(), 3u);
  EXPECT_EQ(routed[0].individualPartId, "unit-1");
  EXPECT_FALSE(routed[1].individualPartId.has_value());
  EXPECT_EQ(routed[2].deliveryNoteNumber, "LS-9");
  EXPECT_TRUE(routed[2].parts && routed[2].devices);

  bloc->add(ExportCsvPart{});
  ASSERT_EVENTUALLY_EQ(csvNames.size(), 2u);
  EXPECT_EQ(csvNames, (std::vector<std::string>{"Produkte:2", "Produkte_Einzelteile:3"}));
  EXPECT_EVENTUALLY_EQ(barText(screen),
                       "Die CSV-Dateien wurden im Downloads-Ordner gespeichert:\n"
                       "Produkte.csv\nProdukte_Einzelteile.csv\nOrdner: /tmp");
  auto* import = screen->findChild<QToolButton*>("parts.import");  // the way back in
  ASSERT_NE(import, nullptr);
  import->click();
  EXPECT_EQ(imports, 1);
  bloc->close();
}

// As every other export: the files carry the time as the backups do, and the bar names
// them with "Öffnen" and "Ordner öffnen".
TEST_F(PartsListTest, TheExportNamesItsFilesByTheClockAndOffersThem) {
  Part p = product("E-1");
  deliver(p, 1);
  fakeCsv = false;
  auto bloc = startPartBloc(devices, parts);
  auto* screen = openList(bloc);
  ASSERT_EVENTUALLY_EQ(bloc->state().status, PartStatus::loaded);
  ManualClock clock(DateTime::local(2026, 12, 16, 14, 21, 12).microsecondsSinceEpoch());
  bloc->add(ExportCsvPart{});
  const QString dir = QString::fromStdString(config::downloadsDir());
  ASSERT_EVENTUALLY_EQ(barText(screen).isEmpty(), false);
  EXPECT_EQ(barText(screen),
            "Die CSV-Dateien wurden im Downloads-Ordner gespeichert:\n"
            "Produkte_2026-12-16_14-21-12.csv\nProdukte_Einzelteile_2026-12-16_14-21-12.csv\n"
            "Ordner: " +
                QDir::toNativeSeparators(dir));
  EXPECT_TRUE(QFile::exists(dir + "/Produkte_2026-12-16_14-21-12.csv"));
  EXPECT_TRUE(QFile::exists(dir + "/Produkte_Einzelteile_2026-12-16_14-21-12.csv"));
  MessageBar* bar = MessageBar::shownIn(screen);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->title(), "Exportiert");
  auto* open = bar->findChild<QPushButton*>("messageBar.action");
  auto* folder = bar->findChild<QPushButton*>("messageBar.action2");
  ASSERT_TRUE(open && folder);
  EXPECT_EQ(open->text(), "Öffnen");
  EXPECT_EQ(folder->text(), "Ordner öffnen");
  EXPECT_TRUE(open->isVisible() && folder->isVisible());
  bloc->close();
}

class IntakeTest : public PartsUiTest {
 protected:
  std::unique_ptr<StackedPageHost> host;
  AddPartScreen* screen = nullptr;

  std::shared_ptr<AddPartBloc> openIntake(bool delivery,
                                          std::shared_ptr<PartRepository> repo = nullptr) {
    auto bloc = std::make_shared<AddPartBloc>(delivery, devices, repo ? repo : parts, taxes);
    host = std::make_unique<StackedPageHost>();
    host->addWidget(new QWidget);
    host->resize(1100, 800);
    host->show();
    screen = new AddPartScreen(bloc, {}, *host);
    host->openPage(screen);
    return bloc;
  }
  void TearDown() override {
    host.reset();
    PartsUiTest::TearDown();
  }
  void book(const std::shared_ptr<AddPartBloc>& bloc, const std::string& supplier = "Nord",
            const std::string& note = "LS-7") {
    bloc->add(AddDelivery{supplier, note});
    bloc->waitUntilIdle();
  }
};

// The intake fits its window: at a desktop width the lines are a table without a
// sideways bar, on a phone's width cards; nothing cut without an ellipsis either way.
TEST_F(IntakeTest, TheLinesFitTheWindowAsATableOrAsCards) {
  Part longName = product("DSP-IPHONE-15-PRO-MAX");
  longName.name = "Display iPhone 15 Pro Max (OLED, Originalqualität mit Rahmen und Kleber)";
  longName.quality = "Original";
  for (const bool delivery : {true, false})
    for (const int width : {1100, 480}) {
      SCOPED_TRACE(std::string(delivery ? "Lieferung " : "Produkte ") + std::to_string(width));
      auto bloc = openIntake(delivery);
      bloc->add(PartChanged{longName, 3, {}, std::nullopt});
      bloc->add(PartChanged{product("S-1", 0, true), 1, {}, std::nullopt});
      bloc->waitUntilIdle();
      host->resize(width, 800);
      auto* scroll = screen->findChild<QScrollArea*>();
      auto* table = screen->lines();
      ASSERT_TRUE(waitFor([&] { return table->rowCount() == 2; }));
      auto* cards = screen->findChild<QWidget*>("addPart.lineCards");
      EXPECT_EVENTUALLY_EQ(scroll->horizontalScrollBar()->maximum(), 0);
      EXPECT_EVENTUALLY_EQ(screens::textFitProblems(screen), QString());
      EXPECT_EQ(table->isVisible(), width > 600);
      EXPECT_EQ(cards->isVisible(), width < 600);
      if (table->isVisible()) {
        EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0);
        EXPECT_EQ(table->item(0, 2)->toolTip(), QString::fromStdString(longName.name));
      } else {
        EXPECT_EQ(screen->findChildren<QWidget*>("addPart.lineCard").size(), 2);
      }
      host.reset();
      bloc->close();
    }
}

TEST_F(IntakeTest, MixedLinesBookOnceAndTheirLabelsNameTheirProducts) {
  Part known = product("K-1", 0);
  known.devices = {phone.id};
  deliver(known, 1);
  auto bloc = openIntake(true);
  Part fresh = product("N-1", 2);
  fresh.devices = {tablet.id};
  fresh.storage = "B7";
  bloc->add(PartChanged{product("S-1", 0, true), 5, {}, std::nullopt});
  bloc->add(PartChanged{fresh, 2, {tablet}, std::nullopt});
  bloc->add(PartChanged{known, 1, {phone}, std::nullopt});
  bloc->add(ChangeDeliveryDates{.deliveredOn = DateTime::local(2025, 4, 9)});
  book(bloc);

  const auto units = bloc->state().individualParts.value_or(std::vector<IndividualPart>{});
  ASSERT_EQ(units.size(), 4u);  // a service line is one unit, whatever its count
  EXPECT_EQ(unitCount(), 5);
  EXPECT_EQ(stored(known.id).availableCount, 2);
  EXPECT_TRUE(bloc->state().booked(0) && bloc->state().booked(2));
  ASSERT_EVENTUALLY_EQ(openedFiles().size(), 1u);
  const std::string pdf = openedFiles()[0];
  EXPECT_NE(pdf.find("Teileetiketten_" + units[0].shortCode + ".pdf"), std::string::npos);
  const std::string info = partsTool("pdfinfo", pdf);
  EXPECT_NE(info.find("Pages:           4"), std::string::npos) << info;
  EXPECT_NE(info.find("144 x 72 pts"), std::string::npos) << info;
  const std::string text = partsTool("pdftotext", pdf);
  for (const auto& u : units) EXPECT_NE(text.find("ID: " + u.shortCode), std::string::npos);
  EXPECT_NE(text.find("Teil N-1"), std::string::npos);
  EXPECT_NE(text.find("Teil K-1"), std::string::npos);
  EXPECT_NE(text.find("Apple iPad Air"), std::string::npos);
  EXPECT_NE(text.find("Apple iPhone 14"), std::string::npos);
  EXPECT_NE(text.find("B7"), std::string::npos) << text;
  EXPECT_NE(text.find("Geliefert: 09.04.2025"), std::string::npos);

  // Pressed again, and twice quickly: nothing more is booked; the labels can be printed again.
  book(bloc);
  bloc->add(AddDelivery{"Nord", "LS-7"});
  book(bloc);
  EXPECT_EQ(unitCount(), 5);
  EXPECT_EQ(bloc->state().status, AddPartStatus::error);
  EXPECT_NE(bloc->state().message->find("bereits gebucht"), std::string::npos);
  bloc->add(GenerateNewPartLabelPdf{units});
  bloc->waitUntilIdle();
  EXPECT_EVENTUALLY_EQ(openedFiles().size(), 2u);

  // A line added afterwards is booked alone.
  bloc->add(PartChanged{product("N-2"), 2, {}, std::nullopt});
  book(bloc);
  EXPECT_EQ(unitCount(), 7);
  EXPECT_EQ(bloc->state().individualParts->size(), 2u);
}

// Booked lines are stored for good: back after the save leaves without "Änderungen
// speichern?" (whose "Speichern" could only be refused as booked already); a line added
// after the booking still asks.
TEST_F(IntakeTest, ABookedPageHasNothingLeftToSave) {
  const auto unsavedShown = [] {
    const auto open = CustomDialog::openDialogs();
    return std::any_of(open.begin(), open.end(), [](CustomDialog* d) {
      return d->objectName() == "unsavedDialog" && d->isVisible();
    });
  };
  for (const bool delivery : {false, true}) {
    auto bloc = openIntake(delivery);
    QPointer<AddPartScreen> page(screen);
    bloc->add(PartChanged{product(delivery ? "L-1" : "P-1"), 2, {}, std::nullopt});
    bloc->waitUntilIdle();
    QApplication::processEvents();
    userClick(screen->findChild<QPushButton*>("addPart.save"));
    ASSERT_TRUE(waitFor([&] { return !bloc->state().bookable(); })) << delivery;
    ASSERT_TRUE(waitFor([&] {
      return bloc->state().status == AddPartStatus::loaded && bloc->state().savedDocument;
    })) << delivery;
    ASSERT_TRUE(waitUntilHandled(bloc)) << delivery;
    userClick(screen->findChild<QWidget*>("addPart.back"));
    EXPECT_EVENTUALLY_EQ(page.isNull() || !page->isVisible(), true);
    EXPECT_FALSE(unsavedShown()) << delivery;
    EXPECT_NE(bloc->state().status, AddPartStatus::error) << delivery;
  }

  auto bloc = openIntake(false);
  bloc->add(PartChanged{product("P-2"), 1, {}, std::nullopt});
  bloc->waitUntilIdle();
  QApplication::processEvents();
  userClick(screen->findChild<QPushButton*>("addPart.save"));
  ASSERT_TRUE(waitFor([&] { return bloc->state().savedDocument.has_value(); }));
  // The page has taken the booking before the next line comes: one added in the same
  // instant would count as part of what the save showed.
  ASSERT_TRUE(waitUntilHandled(bloc));
  bloc->add(PartChanged{product("P-3"), 1, {}, std::nullopt});
  bloc->waitUntilIdle();
  QApplication::processEvents();
  userClick(screen->findChild<QWidget*>("addPart.back"));
  EXPECT_EVENTUALLY_EQ(unsavedShown(), true);
  for (auto* d : CustomDialog::openDialogs()) d->reject();
}

TEST_F(IntakeTest, DoubleClickOnSaveBooksOnce) {
  auto bloc = openIntake(false);
  bloc->add(PartChanged{product("D-1"), 3, {}, std::nullopt});
  bloc->waitUntilIdle();
  QApplication::processEvents();
  auto* save = screen->findChild<QPushButton*>("addPart.save");
  QTest::mouseDClick(save, Qt::LeftButton);
  save->click();
  bloc->waitUntilIdle();
  EXPECT_EQ(unitCount(), 3);
  EXPECT_EQ(productCount(), 1);
  // Product mode: no supplier data on the units.
  const auto unit = parts->listIndividualParts(bloc->state().bookings[0].partId).items.at(0);
  EXPECT_EQ(unit.supplier, "");
  EXPECT_FALSE(unit.deliveryNoteId.has_value());
}

TEST_F(IntakeTest, AFailureAtTheThirdUnitIsResumedWithoutDuplicates) {
  auto client = std::make_shared<UnitWritesFail>(user);
  client->failFrom = 3;
  auto bloc = openIntake(true, std::make_shared<AppwritePartRepository>(client));
  bloc->add(PartChanged{product("F-1", 0), 4, {}, std::nullopt});
  book(bloc);
  EXPECT_EQ(bloc->state().status, AddPartStatus::error);
  EXPECT_EVENTUALLY_EQ(barText(screen).startsWith("Beim Speichern der Lieferung ist ein Fehler"),
                       true);
  EXPECT_EQ(unitCount(), 2);
  client->failFrom = 0;
  book(bloc);
  EXPECT_EQ(bloc->state().status, AddPartStatus::loaded);
  EXPECT_EQ(unitCount(), 4);
  EXPECT_EQ(productCount(), 1);
  EXPECT_EQ(bloc->state().individualParts->size(), 4u);
}

// A large booking tells how many units are stored; after a failure the retry counts on
// from the units already there.
TEST_F(IntakeTest, ALargeBookingShowsItsProgressAcrossARetry) {
  auto client = std::make_shared<UnitWritesFail>(user);
  client->failFrom = 31;
  auto bloc = openIntake(true, std::make_shared<AppwritePartRepository>(client));
  std::mutex seenMutex;
  std::vector<std::pair<long long, long long>> seen;
  const auto listener = bloc->listen([&](const AddPartState& s) {
    std::lock_guard lock(seenMutex);
    if (s.unitsTotal > 0) seen.emplace_back(s.unitsWritten, s.unitsTotal);
  });
  bloc->add(PartChanged{product("G-1", 0), 60, {}, std::nullopt});
  book(bloc);
  ASSERT_EQ(bloc->state().status, AddPartStatus::error);
  EXPECT_EQ(bloc->state().unitsTotal, 0);  // no progress left standing after the run
  {
    std::lock_guard lock(seenMutex);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), std::make_pair(30LL, 60LL));
    seen.clear();
  }
  client->failFrom = 0;
  book(bloc);
  ASSERT_EQ(bloc->state().status, AddPartStatus::loaded);
  std::lock_guard lock(seenMutex);
  ASSERT_FALSE(seen.empty());
  EXPECT_GT(seen.front().first, 30);
  EXPECT_EQ(seen.back(), std::make_pair(60LL, 60LL));
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(unitCount(), 60);
  bloc->removeListener(listener);
}

TEST_F(IntakeTest, NoLinesIsRefusedAndTheNoteFileIsAtMostOneMebibyte) {
  auto bloc = openIntake(true);
  book(bloc);
  EXPECT_EQ(bloc->state().message, "Die Lieferung enthält keine Produkte");
  EXPECT_EVENTUALLY_EQ(barText(screen), "Die Lieferung enthält keine Produkte");
  EXPECT_EQ(productCount(), 0);

  const QString dir = QString::fromStdString(std::string(getenv("KORVANTO_DOWNLOADS_DIR")));
  auto file = [&](const char* name, qint64 size) {
    const QString path = dir + "/" + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(size, 'x'));
    return path.toStdString();
  };
  const auto exact = file("genau.pdf", 1048576);
  bloc->add(ChangedDeliveryNotePdf{exact});
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().deliveryNoteFile, exact);
  EXPECT_EQ(bloc->state().deliveryNoteBytes->size(), 1048576u);
  bloc->add(ChangedDeliveryNotePdf{file("gross.pdf", 1048577)});
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().message,
            "Die Datei ist zu groß. Wählen Sie eine Datei mit einer Größe von unter 1 MB aus");
  EXPECT_EQ(bloc->state().deliveryNoteFile, exact);  // the earlier file stays
  bloc->add(ChangedDeliveryNotePdf{std::nullopt});   // a cancelled picker changes nothing
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().deliveryNoteFile, exact);

  // Booked with the note: one upload, the units name the file.
  bloc->add(PartChanged{product("P-1"), 1, {}, std::nullopt});
  book(bloc, "Nord", "LS-PDF");
  const auto unit = parts->listIndividualPartsFromDeliveryNote("LS-PDF", 0).items.at(0);
  ASSERT_TRUE(unit.deliveryNoteId.has_value());
  EXPECT_EQ(parts->downloadDeliveryNote(*unit.deliveryNoteId).size(), 1048576u);
}

}  // namespace
}  // namespace korvanto::test
