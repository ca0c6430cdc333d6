// The CSV import page over the real import function of a shop: a chosen file is read,
// its columns assigned, and the rows land in the collection, or nothing does.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <map>
#include <set>
#include <thread>

#include "components/buttons.h"
#include "components/custom_dialog.h"
#include "components/loading_overlay.h"
#include "components/message_bar.h"
#include "components/theme.h"
#include "features/administration/csv_import/csv_import_screen.h"
#include "functions/shop_fixture.h"
#include "core/utils/save_csv_file.h"
#include "packages/customer_repository/appwrite_customer_repository.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/file_handling_repository/appwrite_file_handling_repository.h"
#include "packages/part_repository/appwrite_part_repository.h"
#include "packages/repository_frame/repository_frame.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

// Runs the real screen, container and repository against the fixture's shop; only the file picker
// is replaced. A test sets a file with choose(), waits with settled(), starts with importNow() and
// then compares the container's state, the page and the stored documents.
class CsvImportPage : public ShopTest {
 protected:
  // Removed with its files when the fixture is destroyed.
  QTemporaryDir files;
  std::unique_ptr<CsvImportScreen> page;
  // Shared with the page, so a test can read the state the page is drawn from and wait until the
  // container is idle.
  std::shared_ptr<CsvImportBloc> bloc;
  QString nextPick;  // what the picker answers
  int backs = 0;

  void SetUp() override {
    ShopTest::SetUp();
    applyTheme(*qApp, Theme::make(ThemeMode::light));
    // The pause function ignores the length it is asked for and sleeps 20 ms, so the run time of a
    // test does not depend on how long the repository wants to wait.
    auto repository = std::make_shared<AppwriteFileHandlingRepository>(
        user, [](std::chrono::milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    bloc = std::make_shared<CsvImportBloc>(CsvImportCategory::conditions, "Zustand", "Zustände",
                                           ids::conditions, conditionCsvFields(), repository);
    page = std::make_unique<CsvImportScreen>(
        bloc, CsvImportScreenOptions{
                  .onBack = [this] { ++backs; },
                  .pickFile = [this](QWidget*, const QStringList& extensions,
                                     std::function<void(std::optional<QString>)> done) {
                    // The answer is given inside the click itself, without a dialog, so nextPick
                    // must be set before the button is pressed.
                    EXPECT_EQ(extensions, QStringList{"csv"});
                    done(nextPick);
                  }});
    page->resize(900, 800);
    page->show();
  }
  // The page goes first, while the shop still stands. Objects given to deleteLater() are then
  // deleted explicitly, because processEvents() alone does not deliver deferred deletions;
  // otherwise they could outlive the shop.
  void TearDown() override {
    page.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    ShopTest::TearDown();
  }

  // Takes bytes and opens without text mode, so encoding and line ends reach the disk exactly as
  // the test wrote them. The file is closed as f goes out of scope, before the caller uses the
  // path.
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
    // Idle alone is not enough: the container may have finished while its change still waits in
    // the event queue for the page. Each round therefore waits, delivers events and only then
    // compares. A status left by an earlier step can match too, so tests that expect the same
    // status twice wait for the message instead.
    return waitFor([&] {
      bloc->waitUntilIdle();
      QApplication::processEvents();
      return bloc->state().status == status &&
             !find<LoadingOverlay>(page.get(), "csvImport.loading")->active();
    });
  }
  // i counts the attributes of the category, not the columns of the file: conditions have a third
  // box for the ID even when the file has two columns.
  QComboBox* combo(int i) { return find<QComboBox>(page.get(), QStringLiteral("csvImport.column.%1").arg(i)); }
  // The file's headers in their order, with "Keine Daten" as the last entry, so for a file of two
  // columns index 2 means unassigned.
  QStringList entries(QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
  }
  void importNow() {
    QTest::mouseClick(find<QPushButton>(page.get(), "csvImport.import"), Qt::LeftButton);
  }
  // Read from the database and not from the page, so the tests see what was really written.
  std::vector<Json> conditions() {
    return frame::listAllDocuments(backend::Databases(server), shopDb, ids::conditions, {},
                                   frame::StopRule::untilTotal);
  }
  QString barText() {
    // Gives an empty text while no bar is shown, so it can be polled before the message appears.
    auto* bar = MessageBar::shownIn(page.get());
    return bar ? bar->findChildren<QLabel*>().back()->text() : QString();
  }
};

TEST_F(CsvImportPage, ALatin1FileIsAssignedAndImported) {
  // An office program's Latin-1 file with a mark-free header and a quoted cell.
  choose(writeFile("zustaende.csv", "Nr,Zust\xE4nde\r\n1,\"Kratzer, leicht\"\r\n2,Displaybruch\r\n"));
  ASSERT_TRUE(settled(CsvImportStatus::loaded));
  ASSERT_TRUE(waitFor([&] { return find<QWidget>(page.get(), "csvImport.mapping")->isVisible(); }));
  // The byte E4 is "ä" in Latin-1, but followed by "n" it is not valid UTF-8. The header reading
  // "Zustände" shows that the encoding was recognised.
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
  // The comma inside the quotes belongs to the cell; split there, the row would have three cells
  // and the name would end at "Kratzer".
  EXPECT_EQ(stored[0]["name"], "Kratzer, leicht");
  EXPECT_EQ(stored[1]["index"], 2);
}

// Both refusals come after a successful load, at the import. The first row of the file is valid,
// so an import that wrote row by row would leave "A" behind.
TEST_F(CsvImportPage, AnUnassignedRequiredColumnOrABadCellWritesNothing) {
  choose(writeFile("z.csv", "Index,Name\n1,A\nzwei,B\n"));
  ASSERT_TRUE(settled(CsvImportStatus::loaded));
  importNow();
  ASSERT_TRUE(settled(CsvImportStatus::error));
  EXPECT_EQ(bloc->state().message,
            "Fehler beim Importieren der Datei („zwei“ ist keine ganze Zahl (Zeile: 3, Spalte "
            "Index))");
  EXPECT_TRUE(waitFor([&] { return barText().contains("keine ganze Zahl"); }));

  // "Keine Daten" for the required name.
  combo(1)->setCurrentIndex(2);
  // setCurrentIndex() does not emit activated(), which Qt keeps for choices made by the user, so
  // the signal is sent by hand.
  Q_EMIT combo(1)->activated(2);
  // The choice reaches the state through the container's queue. Waiting for it here makes sure the
  // import starts with the column unassigned.
  ASSERT_TRUE(waitFor([&] { return !bloc->state().csvImportAttributes[1].column.has_value(); }));
  importNow();
  // The status is already "error" from the first try, so only the new message shows that the
  // second one has been handled.
  ASSERT_TRUE(waitFor([&] {
    return bloc->state().message ==
           "Fehler beim Importieren der Datei (Pflichtfeld Bezeichnung nicht zugeordnet)";
  }));
  // Covers both tries: neither the bad cell nor the missing column left a document.
  EXPECT_TRUE(conditions().empty());
  // The page keeps the file and the assignment for the next try.
  EXPECT_TRUE(bloc->state().csvFile.has_value());
  EXPECT_EQ(combo(1)->currentText(), "Keine Daten");
}

// One condition is stored beforehand, so that there is something the wipe switch could remove.
TEST_F(CsvImportPage, AnEmptyOrUnreadableFileIsRefusedAndTheWipeFlagOnlyChangesTheFlag) {
  server->createDocument(shopDb, ids::conditions, "unique()",
                         Json{{"index", 1}, {"name", "Kratzer"}, {"storeID", storeId}},
                         std::nullopt);
  choose(writeFile("leer.csv", " \r\n \n"));
  ASSERT_TRUE(settled(CsvImportStatus::error));
  // Reading a file and importing it have different openings: "Verarbeiten" here, "Importieren"
  // once the columns are assigned.
  EXPECT_TRUE(bloc->state().message->starts_with("Fehler beim Verarbeiten der Datei "));
  EXPECT_FALSE(find<QWidget>(page.get(), "csvImport.mapping")->isVisible());

  // No file was written under this name. The status is still "error" from the file before, so the
  // wait goes by the message.
  choose(files.filePath("fehlt.csv"));
  ASSERT_TRUE(waitFor([&] {
    return bloc->state().message.value_or("").find("kann nicht gelesen werden") != std::string::npos;
  }));

  // Only the header: steps 2 and 3 show, the switch changes nothing stored.
  choose(writeFile("kopf.csv", "Index;Name\n"));
  ASSERT_TRUE(settled(CsvImportStatus::loaded));
  // Two headers out of "Index;Name" show that the semicolon was taken as the separator, where the
  // files above used commas.
  EXPECT_EQ(entries(combo(0)), (QStringList{"Index", "Name", "Keine Daten"}));
  find<QCheckBox>(page.get(), "csvImport.wipe")->click();
  ASSERT_TRUE(waitFor([&] { return bloc->state().wipe; }));
  // The flag takes effect only with an import, and none is started here, so the condition from the
  // beginning is still stored.
  EXPECT_EQ(conditions().size(), 1u);

  QTest::keyClick(page.get(), Qt::Key_Escape);
  EXPECT_EQ(backs, 1);
}


// The program's own export, edited in a spreadsheet and saved again (with ";" and a
// byte-order mark as a German office program does, or with ","), imports back to the
// same records.
class CsvRoundTrip : public ShopTest {
 protected:
  QTemporaryDir files;

  // The comma form as a spreadsheet writes it: a cell is quoted only if it holds a comma, a quote
  // or a line break, and quotes inside are doubled. The cell 5" x 3 becomes "5"" x 3", while a;b
  // stays bare because a semicolon separates nothing here.
  static std::string commaText(const std::vector<CsvRow>& rows) {
    std::string out;
    for (const auto& row : rows) {
      for (std::size_t c = 0; c < row.size(); ++c) {
        if (c) out += ',';
        const std::string& v = row[c];
        if (v.find_first_of(",\"\r\n") == std::string::npos) {
          out += v;
          continue;
        }
        out += '"';
        for (char ch : v) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        out += '"';
      }
      out += "\r\n";
    }
    return out;
  }
  // Puts the rows in a fixed order, because a replaced collection need not list its records as
  // before. The header stays in front, so rows must hold at least that one row.
  static std::vector<CsvRow> sorted(std::vector<CsvRow> rows) {
    std::sort(rows.begin() + 1, rows.end());
    return rows;
  }

  // Exports, changes cell (row 1, column) in each spreadsheet form, imports it with
  // "Daten überschreiben" and exports again.
  void roundTrip(const std::function<std::vector<CsvRow>()>& exportRows, CsvImportCategory category,
                 const char* collection, const std::vector<CsvImportAttribute>& fields,
                 std::size_t column) {
    auto repository = std::make_shared<AppwriteFileHandlingRepository>(
        user, [](std::chrono::milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    // The second pass exports what the first one imported, so changes add up: a cell that is in
    // row 1 both times ends with " geändert geändert".
    for (const bool semicolons : {true, false}) {
      SCOPED_TRACE(semicolons ? "Semikolon" : "Komma");
      std::vector<CsvRow> edited = exportRows();
      // The header and two records at least, so that one record is changed and another has to come
      // through unchanged.
      ASSERT_GE(edited.size(), 3u);
      // The column must hold free text; a number or an ID would no longer be valid with the word
      // added.
      edited[1][column] += " geändert";
      // EF BB BF is the byte-order mark in UTF-8. It precedes only the semicolon form; the comma
      // form is plain UTF-8 without a mark.
      const std::string text = semicolons ? "\xEF\xBB\xBF" + csvText(edited) : commaText(edited);
      const QString path = files.filePath(semicolons ? "semikolon.csv" : "komma.csv");
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(text.data(), static_cast<qint64>(text.size()));
      // Closed before the container is told of the path, so the buffered text is on disk when it
      // is read.
      f.close();

      auto bloc = std::make_shared<CsvImportBloc>(category, "", "", collection, fields, repository);
      bloc->add(SelectedFile{path.toStdString()});
      bloc->waitUntilIdle();
      ASSERT_EQ(bloc->state().status, CsvImportStatus::loaded) << bloc->state().message.value_or("");
      ASSERT_TRUE(bloc->state().csvColumns.has_value());
      // Also shows that the byte-order mark is stripped: left in, it would be part of the first
      // header and that cell would differ.
      ASSERT_EQ(*bloc->state().csvColumns, edited[0]);
      // Every column of the export is assigned to its attribute by its header.
      for (const auto& a : bloc->state().csvImportAttributes)
        if (!a.derived) {
          EXPECT_TRUE(a.column.has_value()) << a.label;
        }
      // With the wipe flag set, the upload writes nothing yet. It leaves a plan in the state, and
      // only the confirmation carries it out.
      bloc->add(SetWipe{true});
      bloc->add(UploadCsvFile{});
      bloc->waitUntilIdle();
      ASSERT_TRUE(bloc->state().replacePlan.has_value()) << bloc->state().message.value_or("");
      bloc->add(ConfirmUploadCsvFile{});
      bloc->waitUntilIdle();
      ASSERT_EQ(bloc->state().status, CsvImportStatus::success) << bloc->state().message.value_or("");
      bloc->close();
      // Compared with the edited rows and not with the first export, so the added word must have
      // arrived and every other cell must be unchanged.
      EXPECT_EQ(sorted(exportRows()), sorted(edited));
    }
  }
};

// The values are picked to break a careless reader: semicolon and quotes in the last name, a comma
// in the street, a line break in the notice, a postcode that loses its zero when read as a number,
// and one empty notice.
TEST_F(CsvRoundTrip, Customers) {
  AppwriteCustomerRepository customers(user);
  auto add = [&](const std::string& number, const std::string& street, const std::string& notice) {
    Customer c;
    c.number = number;
    c.anrede = "Frau";
    c.firstName = "Erika";
    c.lastName = "Muster; \"Mü\"";
    c.street = street;
    c.plz = "01067";
    c.city = "Dresden";
    c.email = "erika@example.de";
    c.notice = notice;
    c.category = "Kunde";
    server->createDocument(shopDb, ids::customers, "unique()", c.toEntity().toJson(), std::nullopt);
  };
  add("1001", "Hauptstr. 1, Hinterhaus", "Zeile 1\r\nZeile 2");
  add("1002", "Ringweg 5", "");
  roundTrip([&] { return customers.generateCsvRows(); }, CsvImportCategory::customers,
            ids::customers, customerCsvFields(), 8);
}

TEST_F(CsvRoundTrip, DevicesWithTheirFaultPrices) {
  // The IDs in order of creation, Display then Akku. The size is read before the new ID is added,
  // which gives the indexes 0 and 1.
  std::vector<std::string> faults;
  for (const char* name : {"Display", "Akku"})
    faults.push_back(server
                         ->createDocument(shopDb, ids::faults, "unique()",
                                          Json{{"index", static_cast<int>(faults.size())},
                                               {"name", name},
                                               {"storeID", storeId}},
                                          std::nullopt)
                         .at("$id")
                         .get<std::string>());
  AppwriteDeviceRepository devices(user);
  Device a;
  a.group = "Smartphone";
  a.manufacturer = "Acme";
  a.modell = "S1";
  a.tags = {"Dual-SIM", "5G"};
  // Together the two devices cover three cases: a fault with a price, a fault listed without one,
  // and, on the second device, a fault that is not listed at all.
  a.errorPrices = std::vector<ErrorPrice>{{faults[0], 89.9, true}, {faults[1], std::nullopt, false}};
  devices.createDevice(a);
  Device b = a;
  b.modell = "S2, Pro";
  b.tags.clear();
  b.errorPrices = std::vector<ErrorPrice>{{faults[1], 49.0, true}};
  devices.createDevice(b);
  roundTrip([&] { return devices.generateCsvRows(); }, CsvImportCategory::devices, ids::devices,
            deviceCsvFields(), 2);
}

// Texts typed to look like formulas leave every export behind an apostrophe (numbers
// stay numbers) and come back from the import as they were typed.
TEST_F(CsvRoundTrip, TextsThatStartLikeFormulasStayText) {
  struct Case {
    std::string typed;    // stored in a text field
    std::string written;  // its cell in the export
  };
  // A text starting with = + - @, a tab or a carriage return gets an apostrophe. So does one that
  // already starts with an apostrophe and such a sign: exported as it is, "'=schon" would come
  // back as "=schon". In "'s-Hertogenbosch" no such sign follows, and in "Max = 5" it is not at
  // the start, so both stay.
  const std::vector<Case> texts = {
      {"=HYPERLINK(\"http://x.example\";\"Klick\")", "'=HYPERLINK(\"http://x.example\";\"Klick\")"},
      {"+49 171 2345678", "'+49 171 2345678"},
      {"-5,00", "'-5,00"},  // a text, even when it reads like a number
      {"@SUMME(A1)", "'@SUMME(A1)"},
      {"\t=1+1", "'\t=1+1"},
      {"\r=1+1", "'\r=1+1"},
      {"'=schon geschützt", "''=schon geschützt"},
      {"'s-Hertogenbosch", "'s-Hertogenbosch"},
      {"Max = 5", "Max = 5"},
  };
  // Customers: each text in the first name, the notice and the phone.
  AppwriteCustomerRepository customers(user);
  // The numbers 2000 to 2008 have equal length, so sorting them as text keeps the order of the
  // list and row i + 1 belongs to texts[i].
  for (std::size_t i = 0; i < texts.size(); ++i) {
    Customer c;
    c.number = std::to_string(2000 + i);
    c.anrede = "Herr";
    c.firstName = texts[i].typed;
    c.lastName = "Muster";
    c.street = "Weg 1";
    c.plz = "01067";
    c.city = "Dresden";
    c.notice = texts[i].typed;
    c.telephone = texts[i].typed;
    c.category = "Kunde";
    server->createDocument(shopDb, ids::customers, "unique()", c.toEntity().toJson(), std::nullopt);
  }
  auto byNumber = [](std::vector<CsvRow> rows) {
    std::sort(rows.begin() + 1, rows.end());
    return rows;
  };
  const auto exported = byNumber(customers.generateCsvRows());
  ASSERT_EQ(exported.size(), texts.size() + 1);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i].typed);
    EXPECT_EQ(exported[i + 1][3], texts[i].written);   // kunde-Vorname
    EXPECT_EQ(exported[i + 1][11], texts[i].written);  // kunde-Telefon
    EXPECT_EQ(exported[i + 1][14], texts[i].written);  // kunde-Hinweise
  }
  // Column 8 is none of the three checked above, so the added word does not disturb the comparison
  // with the typed texts below.
  roundTrip([&] { return customers.generateCsvRows(); }, CsvImportCategory::customers,
            ids::customers, customerCsvFields(), 8);
  std::map<std::string, Customer> stored;
  // Keyed by number, since the import need not keep the order. A customer that got lost would be
  // read as an empty one and fail the comparison.
  for (const Customer& c : customers.listAllCustomers()) stored[c.number] = c;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i].typed);
    const Customer& c = stored[std::to_string(2000 + i)];
    EXPECT_EQ(c.firstName, texts[i].typed);
    EXPECT_EQ(c.telephone, texts[i].typed);
    EXPECT_EQ(c.notice, texts[i].typed);
  }

  // Products: texts guarded, prices written with a decimal comma and, negative too, as
  // numbers; the import reads them back exactly.
  const Json rate = server->createDocument(shopDb, ids::taxRates, "unique()",
                                           Json{{"tax", 7.0}, {"storeID", storeId}}, std::nullopt);
  AppwritePartRepository parts(user);
  auto product = [&](const std::string& number, const std::string& name, double b2b, double b2c) {
    Part p;
    p.name = name;
    p.partNumber = number;
    p.storage = "@Regal 3";
    p.quality = "+Neu";
    p.priceNettoB2B = b2b;
    p.priceBruttoB2C = b2c;
    p.tax = Tax{7, rate.at("$id").get<std::string>()};
    server->createDocument(shopDb, ids::parts, "unique()", p.toEntity().toJson(), std::nullopt);
  };
  // The product number "-12" is a text and gets the apostrophe; the price -5 is a number and must
  // not get one, or a spreadsheet could not calculate with it.
  product("-12", "=1+1", -5, 95);
  product("P-2", "Akku", 12.345, 0.1);
  auto productRows = [&] { return byNumber(parts.generateCsvRows().at(0)); };
  // The apostrophe sorts before "A", so the guarded product is row 1 and "Akku" row 2.
  const auto rows = productRows();
  ASSERT_EQ(rows.size(), 3u);
  // The last cell is only known at run time and is compared with itself; the row must still have
  // exactly 13 cells.
  EXPECT_EQ(rows[1], (CsvRow{"", "'=1+1", "'-12", "'@Regal 3", "-5,00", "95,00", "'+Neu", "1",
                             "nein", "ja", "nein", "7,00", rows[1][12]}));
  // Prices have at least two decimals and more where the value needs them: 0.1 is written "0,10",
  // 12.345 keeps its third place.
  EXPECT_EQ(std::vector<std::string>(rows[2].begin() + 4, rows[2].begin() + 6),
            (std::vector<std::string>{"12,345", "0,10"}));
  // Column 3 is the storage place. The word is added behind "'@Regal 3", so the cell still begins
  // with the apostrophe that the import has to take off.
  roundTrip(productRows, CsvImportCategory::parts, ids::parts, partCsvFields(), 3);
  std::map<std::string, Part> back;
  for (const Part& p : parts.listAllParts()) back[p.partNumber] = p;
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back["-12"].name, "=1+1");
  EXPECT_EQ(back["-12"].storage, "@Regal 3 geändert geändert");  // edited in both forms
  EXPECT_EQ(back["-12"].quality, "+Neu");
  EXPECT_EQ(back["-12"].priceNettoB2B, -5.0);
  EXPECT_EQ(back["-12"].priceBruttoB2C, 95.0);
  // Compared exactly, without tolerance: the written decimals have to give the same double again.
  EXPECT_EQ(back["P-2"].priceNettoB2B, 12.345);
  EXPECT_EQ(back["P-2"].priceBruttoB2C, 0.1);
}

// Products: the file has no stock, description or purchase price; replacing the products
// keeps them, and a rate is found by its percentage.
TEST_F(CsvRoundTrip, ProductsKeepWhatTheFileDoesNotCarry) {
  const Json rate = server->createDocument(shopDb, ids::taxRates, "unique()",
                                           Json{{"tax", 19.0}, {"storeID", storeId}}, std::nullopt);
  const Tax tax{19, rate.at("$id").get<std::string>()};
  AppwritePartRepository parts(user);
  Part display;
  display.name = "Display \"OLED\"; schwarz";
  display.partNumber = "D-1";
  display.description = "Beschreibung bleibt";
  display.ekPrice = 60;
  display.devices = {"geraet1", "geraet2"};
  display.storage = "A1";
  display.priceNettoB2B = 100;
  display.priceBruttoB2C = 119;
  display.quality = "Original";
  display.tax = tax;
  display.warnAt = 2;
  Part service;
  service.name = "Reparatur, Express";
  service.partNumber = "S-1";
  service.service = true;
  service.priceNettoB2B = 20.5;
  service.priceBruttoB2C = 24.4;
  service.enableTime = true;
  parts.createDelivery({display, service}, {3, 1}, "Lieferant", "LS-1", std::nullopt, std::nullopt,
                       std::nullopt);
  auto products = [&] { return parts.generateCsvRows().at(0); };
  EXPECT_EQ(products().at(1).at(11), "19,00");  // the rate, in percent
  roundTrip(products, CsvImportCategory::parts, ids::parts, partCsvFields(), 1);

  // Reads the products afresh on each call. An unknown number is reported as a failure and
  // answered with an empty product, so the test runs on to its other checks.
  auto stored = [&](const std::string& number) {
    for (const Part& p : parts.listAllParts())
      if (p.partNumber == number) return p;
    ADD_FAILURE() << number;
    return Part{};
  };
  // Taken after both replacements, so these values have survived two of them. Its ID also goes
  // into the file below, which ties that row to the stored product.
  const Part kept = stored("D-1");
  EXPECT_EQ(kept.description, "Beschreibung bleibt");
  EXPECT_EQ(kept.ekPrice, 60);
  EXPECT_EQ(kept.availableCount, 3);
  EXPECT_EQ(kept.partStatus, PartAvailabilityStatus::available);

  // A file of its own: labels as headers, a German decimal comma, a rate written with
  // "%", a new product without id, and a warning level raised for a stocked one, whose
  // state follows. An unknown rate stops the import with nothing written.
  auto repository = std::make_shared<AppwriteFileHandlingRepository>(
      user, [](std::chrono::milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
  // Only the rate of the new cable varies. D-1 stands in the line after it with valid values, so a
  // refused rate must also keep that row from being written.
  auto import = [&](const std::string& rateCell) {
    const QString path = files.filePath("eigene.csv");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("Produktnummer;Produktbezeichnung;Preis B2B (Netto);Preis B2C (Brutto);Steuersatz;"
             "Warnen bei;ID\r\n"
             "K-7;Kabel;\"12,50\";\"14,88\";" + rateCell + ";1;\r\n" +
             "D-1;Display;100;119;19;5;" + kept.id + "\r\n")
                .c_str());
    f.close();
    auto bloc = std::make_shared<CsvImportBloc>(CsvImportCategory::parts, "", "", ids::parts,
                                                partCsvFields(), repository);
    // Both events are queued without waiting in between: the container takes them in order, so the
    // file is loaded when the upload starts. The wipe flag is not set, so no confirmation is
    // needed.
    bloc->add(SelectedFile{path.toStdString()});
    bloc->add(UploadCsvFile{});
    bloc->waitUntilIdle();
    const CsvImportState state = bloc->state();
    bloc->close();
    return state;
  };
  const CsvImportState refused = import("7 %");
  EXPECT_EQ(refused.status, CsvImportStatus::error);
  EXPECT_EQ(refused.message.value_or(""),
            "Fehler beim Importieren der Datei („7 %“ ist kein Steuersatz des Shops (Zeile: 2, "
            "Spalte Steuersatz))");
  // Still two products: the cable was not added.
  EXPECT_EQ(parts.listAllParts().size(), 2u);
  const CsvImportState done = import("19 %");
  ASSERT_EQ(done.status, CsvImportStatus::success) << done.message.value_or("");
  const Part cable = stored("K-7");
  EXPECT_DOUBLE_EQ(cable.priceNettoB2B, 12.5);
  EXPECT_DOUBLE_EQ(cable.priceBruttoB2C, 14.88);
  // Whether the rate was resolved to a tax or is held only as an ID, it must be the ID of the
  // shop's 19 percent rate.
  EXPECT_EQ(cable.tax ? cable.tax->id : cable.unknownTaxId.value_or(""), tax.id);
  // A new product has no units, so nothing is available, whatever its warning level.
  EXPECT_EQ(cable.availableCount, 0);
  EXPECT_EQ(cable.partStatus, PartAvailabilityStatus::notAvailable);
  const Part raised = stored("D-1");
  EXPECT_EQ(raised.name, "Display");
  EXPECT_EQ(raised.description, "Beschreibung bleibt");
  EXPECT_EQ(raised.availableCount, 3);
  EXPECT_EQ(raised.partStatus, PartAvailabilityStatus::warning);  // 3 free, warned at 5
}

// "Daten überschreiben" over the products asks first with counts, and keeps every
// product that units still point at (in stock, in a job, on an invoice), naming it; a
// product nothing points at goes.
TEST_F(CsvImportPage, ReplacingProductsAsksAndKeepsThoseTheirUnitsStillName) {
  server->createDocument(shopDb, ids::taxRates, "unique()",
                         Json{{"tax", 19.0}, {"storeID", storeId}}, std::nullopt);
  AppwritePartRepository parts(user);
  Part display;
  display.name = "Display";
  display.partNumber = "D-1";
  Part battery;
  battery.name = "Akku";
  battery.partNumber = "A-1";
  auto units = parts.createDelivery({display}, {3}, "Lieferant", "LS-1", std::nullopt,
                                    std::nullopt, std::nullopt);
  // The delivery returns units, not products; each unit names its product, and that ID goes into
  // the file below.
  const std::string displayId = units.front().partInfoId;
  server->createDocument(shopDb, ids::parts, "unique()", battery.toEntity().toJson(),
                         std::nullopt);  // no unit points at it
  // Marks a unit as used by a job or by an invoice. The first two units are marked and the third
  // stays free, which gives the counts in the question and the stock at the end.
  auto use = [&](const IndividualPart& unit, const char* target, bool job) {
    server->updateDocument(shopDb, ids::individualParts, unit.id,
                           Json{{"used", true}, {"targetId", target}, {"targetNumber", "1"},
                                {"jobTarget", job}},
                           std::nullopt);
  };
  use(units[0], "job1", true);
  use(units[1], "invoice1", false);
  const long long before = server->listDocuments(shopDb, ids::parts, {}).total;
  ASSERT_EQ(before, 2);

  auto repository = std::make_shared<AppwriteFileHandlingRepository>(
      user, [](std::chrono::milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
  // The page from SetUp works on the container for conditions, so it is removed before that
  // container is replaced by one for products.
  page.reset();
  bloc = std::make_shared<CsvImportBloc>(CsvImportCategory::parts, "Produkt", "Produkte",
                                         ids::parts, partCsvFields(), repository);
  page = std::make_unique<CsvImportScreen>(
      bloc, CsvImportScreenOptions{.pickFile = [this](QWidget*, const QStringList&,
                                                      std::function<void(std::optional<QString>)> done) {
        done(nextPick);
      }});
  page->resize(900, 800);
  page->show();
  // The cable has no ID and is new, D-1 carries the ID of the stored display, and the battery is
  // missing from the file.
  choose(writeFile("produkte.csv",
                   "Produktbezeichnung,Produktnummer,Preis B2B (Netto),Preis B2C (Brutto),ID\r\n"
                   "Kabel,K-7,10,11.9,\r\n"
                   "Display neu,D-1,100,119," + QByteArray::fromStdString(displayId) + "\r\n"));
  ASSERT_TRUE(settled(CsvImportStatus::loaded));
  find<QCheckBox>(page.get(), "csvImport.wipe")->click();
  ASSERT_TRUE(waitFor([&] { bloc->waitUntilIdle(); return bloc->state().wipe; }));

  // Waits for the question and finds it by name among the open dialogs. It gives null when the
  // wait runs out, so the caller has to check before clicking.
  auto question = [&]() -> CustomDialog* {
    CustomDialog* open = nullptr;
    waitFor([&] {
      bloc->waitUntilIdle();
      QApplication::processEvents();
      for (auto* d : CustomDialog::openDialogs())
        if (d->objectName() == "csvImport.confirm") open = d;
      return open != nullptr;
    });
    return open;
  };
  // Declined: nothing is written.
  importNow();
  CustomDialog* dialog = question();
  ASSERT_NE(dialog, nullptr);
  // Two products are stored and the display is kept, so one is replaced; the file brings two rows.
  EXPECT_EQ(text(dialog, "csvImport.confirm.line0"), "Produkte: 1 werden durch 2 ersetzt");
  EXPECT_EQ(text(dialog, "csvImport.confirm.kept0"),
            "• Display (D-1): 3 Exemplare, davon 1 in Aufträgen und 1 auf Rechnungen");
  EXPECT_EQ(dialog->findChild<QWidget*>("csvImport.confirm.kept1"), nullptr);
  QTest::mouseClick(find<QPushButton>(dialog, "csvImport.confirm.cancel"), Qt::LeftButton);
  // Declining drops the plan, so the next import has to work out a new one and ask again.
  ASSERT_TRUE(waitFor([&] { bloc->waitUntilIdle(); return !bloc->state().replacePlan; }));
  EXPECT_EQ(server->listDocuments(shopDb, ids::parts, {}).total, 2);

  // Agreed: the battery goes, the display stays under its id with the file's name, and
  // every unit still names a product.
  importNow();
  dialog = question();
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(find<QPushButton>(dialog, "csvImport.confirm.accept"), Qt::LeftButton);
  ASSERT_TRUE(settled(CsvImportStatus::success)) << bloc->state().message.value_or("");
  std::set<std::string> names, ids;
  for (const Part& p : parts.listAllParts()) {
    names.insert(p.name);
    ids.insert(p.id);
  }
  // "Akku" is gone, and "Display" appears only under its new name, so the row with its ID changed
  // the record and did not add a second one.
  EXPECT_EQ(names, (std::set<std::string>{"Display neu", "Kabel"}));
  EXPECT_TRUE(ids.count(displayId));
  for (const Json& unit : frame::listAllDocuments(backend::Databases(server), shopDb,
                                                  ids::individualParts, {},
                                                  frame::StopRule::untilTotal))
    EXPECT_TRUE(ids.count(unit.at("partInfoId").get<std::string>()));
  // The file carries no stock and the test marked only the units, so the count has to come from
  // them: three less one in a job and one on an invoice.
  EXPECT_EQ(PartEntity::fromJson(server->getDocument(shopDb, ids::parts, displayId, {}))
                .availableCount,
            1);  // one of three still free
}

}  // namespace
}  // namespace korvanto::test
