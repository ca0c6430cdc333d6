#pragma once
// Hands an export to the user: the files go to the Downloads folder, then a bar
// says where they are and offers to open them or their folder (in place of a share
// sheet). Every list's export goes through here, so all of them read alike.
#include <QUrl>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "core/utils/save_csv_file.h"

namespace korvanto {

using CsvSaver = std::function<std::string(const std::string& name, const std::vector<CsvRow>&)>;
// Opens an address; false when nothing could open it.
using ExportOpener = std::function<bool(const QUrl&)>;

struct CsvFile {
  std::string name;  // base name; the writer adds the time and ".csv"
  std::vector<CsvRow> rows;
};

// Writes the files with save (default saveCsvFile), then shows "Exportiert" naming
// every path with "Öffnen" and "Ordner öffnen" (through openUrl, default
// QDesktopServices). All or none: a failed write removes the files written before it
// and shows its German text as an error bar. Returns the paths, none after a failure.
std::vector<std::string> exportCsvFiles(QWidget* host, const std::vector<CsvFile>& files,
                                        const CsvSaver& save = {}, ExportOpener openUrl = {});

// One file; its path, or "" after a failure.
std::string exportCsv(QWidget* host, const std::string& name, const std::vector<CsvRow>& rows,
                      const CsvSaver& save = {}, ExportOpener openUrl = {});

}  // namespace korvanto
