#pragma once
#include <string>
#include <vector>

namespace korvanto {

using CsvRow = std::vector<std::string>;

// ";" between cells, CRLF between rows and none after the last; a cell holding ";",
// a double quote, CR or LF is quoted with inner quotes doubled.
std::string csvText(const std::vector<CsvRow>& rows);

// Writes the rows to the Downloads folder as
// <name>_<yyyy-MM-dd_HH-mm-ss>.csv (local time, see fileTimeStamp)
// and returns the file's path. Throws std::runtime_error with a German text when the
// file cannot be written.
std::string saveCsvFile(const std::string& name, const std::vector<CsvRow>& rows);

}  // namespace korvanto
