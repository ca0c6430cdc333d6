/*
 * Turns the bytes of a file into rows of cells in steps: decode to UTF-8, choose a separator,
 * split. The splitter walks the text once and keeps its state in the current cell, the current row
 * and two flags. Callers decode first, since parseCsv itself neither trims nor converts.
 */
#include "core/utils/csv_reader.h"

#include <QString>
#include <QStringDecoder>

namespace korvanto::csv {

std::string decodeImportText(std::string_view bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QString text = utf8.decode(view);
  // Latin-1 gives every byte a character, so this second reading cannot fail.
  if (utf8.hasError()) text = QString::fromLatin1(view);
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  return text.trimmed().toStdString();
}

char detectSeparator(std::string_view text) {
  std::size_t semicolons = 0, commas = 0;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;  // a doubled quote toggles twice
    // Separators and line breaks inside quotes don't count, so a header cell with a break in it
    // does not end the first line early.
    if (quoted) continue;
    if (c == '\r' || c == '\n') break;
    if (c == ';') ++semicolons;
    if (c == ',') ++commas;
  }
  // A tie goes to the comma, also when the line holds neither.
  return semicolons > commas ? ';' : ',';
}

std::vector<CsvRow> parseCsv(std::string_view text, char separator) {
  if (!separator) separator = detectSeparator(text);
  std::vector<CsvRow> rows;
  CsvRow row;
  std::string cell;
  bool quoted = false;      // inside a quoted part
  bool rowHasData = false;  // the line held anything, even an empty quoted cell

  auto endCell = [&] {
    row.push_back(std::move(cell));
    cell.clear();
  };
  auto endRow = [&] {
    endCell();
    // A blank line still yields one empty cell through endCell, and the flag keeps it out. A line
    // holding just "" sets the flag and becomes a row with one empty cell.
    if (rowHasData) rows.push_back(std::move(row));
    row.clear();
    rowHasData = false;
  };

  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          cell.push_back('"');
          ++i;
        } else {
          quoted = false;
        }
      } else {
        cell.push_back(c);
      }
      continue;
    }
    switch (c) {
      case '"':
        rowHasData = true;
        // Only a quote at the start of a cell opens a quoted part; elsewhere it is text.
        if (cell.empty())
          quoted = true;
        else
          cell.push_back(c);
        break;
      case '\r':
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        endRow();
        break;
      case '\n':
        endRow();
        break;
      default:
        rowHasData = true;
        if (c == separator)
          endCell();
        else
          cell.push_back(c);
    }
  }
  // The last line may have no line break. After a final break this adds nothing, because the flag
  // is unset.
  endRow();
  return rows;
}

}  // namespace korvanto::csv
