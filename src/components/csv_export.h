#pragma once
// Hands an export to the user: the file goes to the Downloads folder, then a bar
// says where it is and offers to open the folder (in place of a share sheet).
#include <QUrl>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "core/utils/save_csv_file.h"

namespace korvanto {

using CsvSaver = std::function<std::string(const std::string& name, const std::vector<CsvRow>&)>;

// Writes the rows with save (default saveCsvFile), then shows "Exportiert" with the path
// and "Ordner öffnen" (opens the file's folder through openUrl, default QDesktopServices).
// A failed write shows its German text as an error bar instead. Returns the path, or ""
// after a failure.
std::string exportCsv(QWidget* host, const std::string& name, const std::vector<CsvRow>& rows,
                      const CsvSaver& save = {}, std::function<void(const QUrl&)> openUrl = {});

}  // namespace korvanto
