#include <gtest/gtest.h>

#include "packages/file_handling_repository/models/csv_import_attribute.h"
#include "packages/file_handling_repository/models/template_categories.h"

namespace korvanto {
namespace {

using T = CsvImportAttributeType;

std::string keys(const std::vector<CsvImportAttribute>& fields) {
  std::string out;
  for (const auto& f : fields)
    out += f.key + (f.required ? "*" : "") + (f.derived ? "~" : "") + " ";
  return out;
}

TEST(CsvImport, ColumnsOfEveryImportableList) {
  struct Case {
    const char* list;
    std::vector<CsvImportAttribute> fields;
    const char* keys;
  } cases[] = {
      {"customer", customerCsvFields(),
       "number* anrede* titel firstName* lastName* firm* street* plz* city* email mobile telephone "
       "worker "
       "category notice lecContactId $id summary~ "},
      {"device", deviceCsvFields(), "group* manufacturer* modell* tags $id errorPrices "},
      {"fault", errorCsvFields(), "index* name* timesUsed $id "},
      {"process", processCsvFields(), "index* name* main* $id "},
      {"status", statusCsvFields(),
       "index* name* repeatTime* type* internal* external* emailText color notification* $id "},
      {"storage place", storagePlaceCsvFields(),
       "index* name* connectedJob jobID allowedGroups* branchID $id allGroups*~ "},
      {"condition", conditionCsvFields(), "index* name* $id "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(keys(c.fields), c.keys) << c.list;
    for (std::size_t i = 0; i < c.fields.size(); ++i)
      EXPECT_EQ(c.fields[i].column, static_cast<long long>(i)) << c.list << " " << i;
  }

  const auto customer = customerCsvFields();
  EXPECT_EQ(customer[6].label, "Straße");
  EXPECT_EQ(customer[14].type, T::genericOptional);
  EXPECT_EQ(customer[15].label, "Lexware Office ID");
  EXPECT_EQ(customer[17].type, T::customerSummary);

  const auto device = deviceCsvFields();
  EXPECT_EQ(device[3].type, T::kommaList);
  EXPECT_EQ(device[5].type, T::errorPrice);
  EXPECT_EQ(device[5].hint,
            "Legen Sie eine Spalte für jeden in Korvanto verfügbaren Fehler an und geben Sie den "
            "Preis für "
            "die Reparatur dieses Fehler ein.\nWählen Sie dann hier die erste dieser Spalten aus");

  const auto process = processCsvFields();
  EXPECT_EQ(process[2].type, T::boolean);
  EXPECT_EQ(process[2].secondary, CsvSecondaryImportAttribute::singular);
  EXPECT_EQ(
      process[2].hint,
      "Achten Sie darauf, dass Sie genau eine Auftragsabwicklung mit „ja“ als Standardabwicklung "
      "kennzeichnen");

  EXPECT_EQ(errorCsvFields()[2].type, T::integerOptional);
  EXPECT_EQ(statusCsvFields()[7].type, T::hexColor);
  EXPECT_EQ(statusCsvFields()[2].label, "repeatTime");
  EXPECT_EQ(storagePlaceCsvFields()[7].type, T::allowAllGroups);

  // only the two named attributes carry a hint or a secondary rule
  int hints = 0, secondaries = 0;
  for (const auto& list :
       {customerCsvFields(), deviceCsvFields(), errorCsvFields(), processCsvFields(),
        statusCsvFields(), storagePlaceCsvFields(), conditionCsvFields()}) {
    for (const auto& f : list) {
      hints += f.hint.has_value();
      secondaries += f.secondary.has_value();
    }
  }
  EXPECT_EQ(hints, 2);
  EXPECT_EQ(secondaries, 1);
}

TEST(CsvImport, MappingIsPerListAndCanBeKeptSetOrCleared) {
  auto first = conditionCsvFields();
  const auto second = conditionCsvFields();
  first[1] = first[1].copyWith(5);
  EXPECT_EQ(first[1].column, 5);
  EXPECT_EQ(second[1].column, 1);
  EXPECT_EQ(first[1].copyWith({}).column, 5);
  EXPECT_FALSE(first[1].copyWith(clear).column.has_value());
}

// Columns of a file, by header where the headers name attributes, else by position.
TEST(CsvImport, ColumnsAreAssignedByTheirHeaders) {
  auto columns = [](const std::vector<CsvImportAttribute>& fields) {
    std::string out;
    for (const auto& f : fields)
      out += f.key + "=" + (f.column ? std::to_string(*f.column) : std::string("-")) + " ";
    return out;
  };
  struct Case {
    const char* name;
    std::vector<CsvImportAttribute> fields;
    std::vector<std::string> headers;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"the export's headers, reordered", conditionCsvFields(),
       {"zustand-ID", "zustand-Bezeichnung", "zustand-Index"}, "index=2 name=1 $id=0 "},
      {"labels in another spelling", conditionCsvFields(), {"BEZEICHNUNG", "index"},
       "index=1 name=0 $id=- "},
      {"no header names one: by position, the narrower file leaving the rest",
       conditionCsvFields(), {"Nr", "Text"}, "index=0 name=1 $id=- "},
      {"a header without the export's prefix; an unnamed column keeps its position",
       storagePlaceCsvFields(),
       {"Index", "Name", "Auftrag", "x", "verfügbar für", "y", "lager-ID"},
       "index=0 name=1 connectedJob=2 jobID=3 allowedGroups=4 branchID=5 $id=6 allGroups=7 "},
      {"fault prices start right of the named columns", deviceCsvFields(),
       {"gerät-Gruppe", "gerät-Hersteller", "gerät-Modell", "gerät-Untergruppen", "gerät-ID",
        "Display", "Akku"},
       "group=0 manufacturer=1 modell=2 tags=3 $id=4 errorPrices=5 "},
      {"a device file without fault columns", deviceCsvFields(),
       {"Hersteller", "Modell", "Gruppe"}, "group=2 manufacturer=0 modell=1 tags=- $id=- errorPrices=- "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(columns(mapCsvColumns(c.fields, c.headers)), c.expected);
  }
}

TEST(TemplateCategories, Read) {
  const auto d = DeviceCategory::fromJson(Json::parse(
      R"({"categoryName":"Smartphones","description":null,"deviceCount":120,"kvxId":"k1","imageUrl":"https://x/y.png"})"));
  EXPECT_EQ(d.deviceCount, 120);
  EXPECT_FALSE(d.description.has_value());
  EXPECT_EQ(d.imageUrl, "https://x/y.png");
  const auto e = ErrorCategory::fromJson(
      Json::parse(R"({"categoryName":"Standard","errorCount":30,"kvxId":"k2"})"));
  EXPECT_EQ(e.errorCount, 30);
  EXPECT_THROW(
      ErrorCategory::fromJson(Json::parse(R"({"categoryName":"Standard","errorCount":30})")),
      TypeError);
  EXPECT_THROW(DeviceCategory::fromJson(
                   Json::parse(R"({"categoryName":"S","deviceCount":"3","kvxId":"k"})")),
               TypeError);
}

}  // namespace
}  // namespace korvanto
