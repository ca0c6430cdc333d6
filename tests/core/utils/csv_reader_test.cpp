#include "core/utils/csv_reader.h"

#include <gtest/gtest.h>

namespace korvanto::csv {
namespace {

using Rows = std::vector<CsvRow>;

TEST(CsvReader, ParsesQuotesLineEndsAndSloppyFiles) {
  struct Case {
    const char* name;
    std::string text;
    Rows rows;
  };
  const std::vector<Case> cases = {
      {"crlf", "a,b\r\n1,2", {{"a", "b"}, {"1", "2"}}},
      {"lf and cr", "a,b\n1,2\r3,4", {{"a", "b"}, {"1", "2"}, {"3", "4"}}},
      {"quoted comma and line break", "\"Müller, Hans\",\"Zeile 1\r\nZeile 2\"",
       {{"Müller, Hans", "Zeile 1\r\nZeile 2"}}},
      {"doubled quote", "\"Er sagt \"\"Hallo\"\"\",x", {{"Er sagt \"Hallo\"", "x"}}},
      {"empty cells", ",,\n\"\",x", {{"", "", ""}, {"", "x"}}},
      {"quote inside a cell is text", "5\" Display,b", {{"5\" Display", "b"}}},
      {"text after a closing quote", "\"ab\"c,d", {{"abc", "d"}}},
      {"unclosed quote runs to the end", "a,\"b\nc", {{"a", "b\nc"}}},
      {"semicolons do not separate", "Name;Telefon\nA;1", {{"Name;Telefon"}, {"A;1"}}},
      {"blank lines skipped", "a\n\n\nb\n", {{"a"}, {"b"}}},
      {"leading zero kept", "PLZ\n01067", {{"PLZ"}, {"01067"}}},
      {"nothing", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parseCsv(c.text), c.rows);
  }
}

TEST(CsvReader, DecodesUtf8OrLatin1AndDropsTheMark) {
  EXPECT_EQ(decodeImportText("\xEF\xBB\xBFName,Straße\r\n"), "Name,Straße");
  // "Müller" as a Windows office program saves it.
  EXPECT_EQ(decodeImportText("M\xFCller,Gr\xF6\xDF" "e"), "Müller,Größe");
  EXPECT_EQ(decodeImportText(" \n\t "), "");
}

}  // namespace
}  // namespace korvanto::csv
