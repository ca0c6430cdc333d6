#pragma once
// Reads a CSV file chosen for an import, separated by ";" (the program's own exports and
// spreadsheets set to German) or ",": the text is taken as UTF-8, or as
// Latin-1 when it is not valid UTF-8 (files saved by older office programs), a byte-order
// mark is dropped and surrounding white space removed. Cells stay text: a postcode such
// as "01067" must not lose its leading zero.
#include <string>
#include <string_view>
#include <vector>

namespace korvanto::csv {

using CsvRow = std::vector<std::string>;

// The file's bytes as UTF-8 text, trimmed.
std::string decodeImportText(std::string_view bytes);

// The separator of the text: ";" when its first line (outside quotes) holds more ";"
// than ",", else ",".
char detectSeparator(std::string_view text);

// Rows of the text. separator (default: detected) separates cells; '"' quotes a cell at
// both ends, "" inside a quoted cell is one quote. Lines end with "\r\n", "\n" or "\r"; a line break inside
// quotes belongs to the cell. Lenient where files are sloppy: a quote inside an
// unquoted cell is kept as a character, text after a closing quote is appended, an
// unclosed quote runs to the end of the text. Empty lines are skipped.
std::vector<CsvRow> parseCsv(std::string_view text, char separator = 0);

}  // namespace korvanto::csv
