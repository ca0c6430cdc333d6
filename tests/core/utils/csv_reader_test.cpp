/*
 * Checks the CSV import in its three steps: decoding bytes into text, choosing the separator from
 * the header line, and splitting the text into rows of cells. Untidy input is read leniently
 * instead of being refused, and the cases fix what each kind of untidiness yields.
 */
#include "core/utils/csv_reader.h"

#include <gtest/gtest.h>

namespace korvanto::csv {
namespace {

using Rows = std::vector<CsvRow>;

TEST(CsvReader, ParsesQuotesLineEndsAndSloppyFiles) {
  // A quote opens a quoted cell only at the cell's start; later it is plain text, as in 5"
  // Display. Line breaks inside quotes stay as written. Rows keep their own number of cells.
  struct Case {
    const char* name;
    std::string text;
    Rows rows;
  };
  // A blank line gives no row, but ";;" gives a row of three empty cells.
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
      {"semicolons separate when the header has more of them", "Name;Telefon\nA;1",
       {{"Name", "Telefon"}, {"A", "1"}}},
      {"a comma inside a semicolon file is text", "Name;Ort\n\"Müller, Hans\";Berlin, Mitte",
       {{"Name", "Ort"}, {"Müller, Hans", "Berlin, Mitte"}}},
      {"semicolons in quotes do not count", "\"a;b;c\",d\n1,2", {{"a;b;c", "d"}, {"1", "2"}}},
      {"export form: doubled quotes and a line break", "a;b\r\n\"5\"\" Display\";\"x\r\ny\"",
       {{"a", "b"}, {"5\" Display", "x\r\ny"}}},
      {"a semicolon file's empty cells", "a;b;c\n;;", {{"a", "b", "c"}, {"", "", ""}}},
      {"blank lines skipped", "a\n\n\nb\n", {{"a"}, {"b"}}},
      {"leading zero kept", "PLZ\n01067", {{"PLZ"}, {"01067"}}},
      {"nothing", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parseCsv(c.text), c.rows);
  }
}

TEST(CsvReader, TheSeparatorIsTheHeadersMoreFrequentOne) {
  EXPECT_EQ(detectSeparator("kunde-Nummer;kunde-Anrede;kunde-Titel\n1,2,3,4"), ';');
  // Two semicolons in the second line do not outweigh the header's single comma.
  EXPECT_EQ(detectSeparator("Nummer,Anrede\n1;2;3"), ',');
  EXPECT_EQ(detectSeparator("\"a,b,c\";d;e"), ';');
  EXPECT_EQ(detectSeparator("eine Spalte"), ',');
  // A separator passed in switches detection off, so "a;b" stays one cell.
  EXPECT_EQ(parseCsv("a;b\n1,5;2", ','), (Rows{{"a;b"}, {"1", "5;2"}}));
}

TEST(CsvReader, DecodesUtf8OrLatin1AndDropsTheMark) {
  // The first three bytes are the UTF-8 byte order mark. A lone FC byte is not valid UTF-8, so the
  // next text is read as Latin-1; its literal is split because the e would extend the hex escape.
  EXPECT_EQ(decodeImportText("\xEF\xBB\xBFName,Straße\r\n"), "Name,Straße");
  // "Müller" as a Windows office program saves it.
  EXPECT_EQ(decodeImportText("M\xFCller,Gr\xF6\xDF" "e"), "Müller,Größe");
  EXPECT_EQ(decodeImportText(" \n\t "), "");
}

}  // namespace
}  // namespace korvanto::csv
