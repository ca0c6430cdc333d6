/*
 * Turns rows into CSV text and hands it to writeDownload under a name with the current time, so
 * exports made in different seconds don't replace each other.
 */
#include "core/utils/save_csv_file.h"

#include "core/date_time.h"
#include "core/utils/file_names.h"
#include "core/utils/files.h"

namespace korvanto {
namespace {

std::string cell(const std::string& v) {
  if (v.find_first_of(";\"\r\n") == std::string::npos) return v;
  std::string out = "\"";
  for (char c : v) {
    // Doubles an inner quote: a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string csvText(const std::vector<CsvRow>& rows) {
  std::string out;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // Written before each row but the first, which leaves no line break at the end.
    if (r > 0) out += "\r\n";
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      if (c > 0) out += ';';
      out += cell(rows[r][c]);
    }
  }
  return out;
}

std::string saveCsvFile(const std::string& name, const std::vector<CsvRow>& rows) {
  return writeDownload(safeFileName(name + "_" + fileTimeStamp(DateTime::now()) + ".csv"),
                       csvText(rows));
}

}  // namespace korvanto
