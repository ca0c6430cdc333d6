/*
 * Runs csvDocuments over a table of cases and checks either the documents it builds or the exact
 * message it fails with. Each case brings its own field mapping, headers and rows, while the list
 * of known faults is shared by all of them. The parameterised test at the end turns each entry
 * into a test of its own, so a new case needs nothing but another entry in the table.
 */
#include <gtest/gtest.h>

#include <functional>

#include "packages/file_handling_repository/appwrite_file_handling_repository.h"

namespace korvanto::test {
namespace {

using Rows = std::vector<CsvDataRow>;

Error fault(const std::string& id, const std::string& name) {
  Error e;
  e.id = id;
  e.name = name;
  return e;
}

// A case with a failure text expects an exception with that message, and its documents stay null
// and are not looked at. With an empty failure the documents are compared. The fields come from a
// function called when the test runs, so a case can rework the standard mapping first.
struct CsvCase {
  const char* name;
  std::function<std::vector<CsvImportAttribute>()> fields;
  std::vector<std::string> headers;
  Rows rows;
  // the documents, or the message of the failure
  Json documents;
  std::string failure;
};

// Takes the column assignment away from the field with this label and leaves the others as they
// are. With rows present, a required field without a column is an error. With a header alone it is
// not, and the result is an empty list.
std::vector<CsvImportAttribute> unmapped(std::vector<CsvImportAttribute> fields,
                                         const std::string& label) {
  for (auto& a : fields)
    if (a.label == label) a = a.copyWith(clear);
  return fields;
}

// The names test the matching of column headers: " Akku " has blanks around it, and "display"
// repeats the first name in other letters. A header DISPLAY has to find f-display, the first of
// the two, and AKKU has to find f-akku.
const std::vector<Error> kFaults = {fault("f-display", "Display"), fault("f-akku", " Akku "),
                                    fault("f-kamera", "Kamera"), fault("f-display2", "display")};

// Rows in messages count the header as row 1, so a bad cell in the third data row is reported in
// row 4. Numbers may have blanks around them, a sign or a hex prefix: 0x1F gives 31. An unreadable
// optional count becomes 0, while an unreadable required number stops the conversion. Flags ignore
// case but not blanks, so " ja" fails. A colour loses its hash sign, and eight digits are cut to
// the last six: 00FF00FF gives ff00ff.
const std::vector<CsvCase> kCases = {
    {"FaultIndexNotANumber",
     errorCsvFields,
     {"Nr", "Bezeichnung"},
     {{"1", "Display"}, {"2", "Akku"}, {"abc", "Kamera"}},
     nullptr,
     "„abc“ ist keine ganze Zahl (Zeile: 4, Spalte Nr)"},
    {"FaultNumbersSignedHexAndOptional",
     errorCsvFields,
     {"Nr", "Bezeichnung", "Anzahl", "ID"},
     {{" -7 ", "A", "abc", "  "}, {"0x1F", "B", 3, "f1"}, {5, "C", "12", ""}},
     Json::parse(R"([{"index":-7,"name":"A","timesUsed":0},
                     {"index":31,"name":"B","timesUsed":3,"$id":"f1"},
                     {"index":5,"name":"C","timesUsed":12}])"),
     ""},
    {"RequiredColumnNotMapped",
     [] { return unmapped(errorCsvFields(), "Bezeichnung"); },
     {"Index", "Name"},
     {{"1", "A"}},
     nullptr,
     "Pflichtfeld Bezeichnung nicht zugeordnet"},
    {"HeaderOnlyGivesNoDocuments",
     [] { return unmapped(processCsvFields(), "Index"); },
     {"Index", "Name", "Standard"},
     {},
     Json::array(),
     ""},
    {"TwoMainProcesses",
     processCsvFields,
     {"Index", "Name", "Standard"},
     {{"1", "Laden", "ja"}, {"2", "Versand", "JA"}, {"3", "Abholung", "Ja"}},
     nullptr,
     "Es muss genau eine Zeile mit „ja“ gekennzeichnet werden (aktuell 3)"},
    // "Ja" converts to yes, so it counts as the one main type.
    {"MainProcessWrittenWithCapital",
     processCsvFields,
     {"Index", "Name", "Standard"},
     {{"1", "Laden", "Ja"}, {"2", "Versand", "nein"}},
     Json::parse(R"([{"index":1,"name":"Laden","main":true},
                     {"index":2,"name":"Versand","main":false}])"),
     ""},
    {"OneMainProcess",
     processCsvFields,
     {"Index", "Name", "Standard", "ID"},
     {{"1", "Laden", "NEIN", ""}, {"2", "Versand", "ja", "p2"}},
     Json::parse(R"([{"index":1,"name":"Laden","main":false},
                     {"index":2,"name":"Versand","main":true,"$id":"p2"}])"),
     ""},
    {"FlagNeitherJaNorNein",
     processCsvFields,
     {"Index", "Name", "Standard"},
     {{"1", "Laden", " ja"}},
     nullptr,
     "„ ja“ muss „ja“ oder „nein“ sein (Zeile: 2, Spalte Standard)"},
    {"StatusColours",
     statusCsvFields,
     {"Index", "Name", "Tage", "Typ", "Intern", "Extern", "Text", "Farbe", "Info", "ID"},
     {{"1", "Neu", "3", "0", "ja", "nein", "", "#FF0000", "nein", ""},
      {"2", "Fertig", "0", "7", "ja", "ja", "Abholbereit", "00FF00FF", "ja", "s2"}},
     Json::parse(R"([
       {"index":1,"name":"Neu","repeatTime":3,"type":0,"internal":true,"external":false,
        "emailText":"","color":"ff0000","notification":false,"$id":""},
       {"index":2,"name":"Fertig","repeatTime":0,"type":7,"internal":true,"external":true,
        "emailText":"Abholbereit","color":"ff00ff","notification":true,"$id":"s2"}])"),
     ""},
    {"EmptyStatusColour",
     statusCsvFields,
     {"Index", "Name", "Tage", "Typ", "Intern", "Extern", "Text", "Farbe", "Info"},
     {{"1", "Neu", "3", "0", "ja", "nein", "", "", "nein"}},
     nullptr,
     "„“ ist keine Hexzahl (Zeile: 2, Spalte Farbe)"},
    {"DevicePricesAndGroups",
     [] {
       auto f = deviceCsvFields();
       // Prices start at column 5, so Kamera in column 3 is read as tags. Ladebuchse matches no
       // known fault and is ignored. In the first row "12,50" gives 12.5 and the price 0 gives no
       // entry, while in the second row "abc" and the empty cell give a null price that is not
       // enabled.
       f[5] = f[5].copyWith(5);  // first fault column
       return f;
     },
     // a fault's name left of the first fault column is no price column
     {"Gruppe", "Hersteller", "Modell", "Kamera", "ID", "DISPLAY", "AKKU", "kamera", "Ladebuchse"},
     {{"Smartphone", "Acme", "S1", "a, b,,c", "", "99", "12,50", "0", "5"},
      {"Tablet", "Acme", "T1", "", "d2", "1", "abc", ""}},
     Json::parse(R"([
       {"group":"Smartphone","manufacturer":"Acme","modell":"S1","tags":["a","b","","c"],
        "errorPrices":["{\"error\":\"f-display\",\"repairPrice\":99.0,\"enabled\":true}",
                       "{\"error\":\"f-akku\",\"repairPrice\":12.5,\"enabled\":true}"]},
       {"group":"Tablet","manufacturer":"Acme","modell":"T1","tags":[],"$id":"d2",
        "errorPrices":["{\"error\":\"f-display\",\"repairPrice\":1.0,\"enabled\":true}",
                       "{\"error\":\"f-akku\",\"repairPrice\":null,\"enabled\":false}",
                       "{\"error\":\"f-kamera\",\"repairPrice\":null,\"enabled\":false}"]}])"),
     ""},
    {"CustomerSummaryFromTheRow",
     customerCsvFields,
     {"Nr", "Anrede", "Titel", "Vorname", "Nachname", "Firma", "Straße", "PLZ", "Ort", "Mail"},
     {{10023, "Herr", "", "Max", "Muster", "", "Weg 1", "10115", "Berlin", "max@example.de"}},
     Json::parse(R"([{"number":10023,"anrede":"Herr","titel":"","firstName":"Max",
        "lastName":"Muster","firm":"","street":"Weg 1","plz":"10115","city":"Berlin",
        "email":"max@example.de","mobile":"","telephone":"","worker":"","category":"","$id":"",
        "summary":"10023 Max Muster max@example.de Weg 1 10115 Berlin"}])"),
     ""},
    {"StoragePlaceGroups",
     storagePlaceCsvFields,
     {"Index", "Name", "Auftrag", "AuftragId", "Gruppen", "Filiale", "ID"},
     {{"1", "A1", "", " ", "Smartphone, Tablet", "", ""}, {"2", "A2", "4711", "j1", "", "b1"}},
     Json::parse(R"([
       {"index":1,"name":"A1","allowedGroups":["Smartphone","Tablet"],"allGroups":false},
       {"index":2,"name":"A2","connectedJob":"4711","jobID":"j1","allowedGroups":[],
        "branchID":"b1","allGroups":true}])"),
     ""},
};

class CsvDocumentsTest : public ::testing::TestWithParam<CsvCase> {};

TEST_P(CsvDocumentsTest, ConvertsOrNamesTheCell) {
  const CsvCase& c = GetParam();
  if (!c.failure.empty()) {
    try {
      // The result is dropped because getting past this call is already the failure. An exception
      // of another type is not caught below and fails the test as well.
      csvDocuments(c.fields(), c.headers, c.rows, kFaults);
      ADD_FAILURE() << "converted";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), c.failure);
    }
    return;
  }
  // Gathered into one array so that number, order and content of the documents are compared in one
  // step, with the whole result printed on a mismatch.
  Json documents = Json::array();
  for (auto& d : csvDocuments(c.fields(), c.headers, c.rows, kFaults)) documents.push_back(d);
  EXPECT_EQ(documents, c.documents) << documents.dump(1);
}

// The case name becomes part of the test name. GoogleTest therefore needs it to be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CsvDocumentsTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvanto::test
