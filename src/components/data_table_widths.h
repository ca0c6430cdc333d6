#pragma once
// How a record list shares its table's width among its columns: what each column's values
// need, measured once per page, and the widths a table of a given width gives them.
//
// A column without a step (stepOut 0) is a key column: it carries the record and is shown
// whole, on one or two lines, before a minor column (one with a step) is shown at all.
// Minor columns step out, the lowest step first, and their values show in the row's tooltip.
#include <vector>

class QFont;
class QFontMetrics;
class QString;

namespace korvanto {

struct DataColumn;
struct DataCell;

// What a column of the table needs, measured over the rows shown, in pixels with its
// padding.
struct ColumnNeed {
  int fixed = -1;     // a fixed width; the rest is unused then
  int title = 40;     // its title whole
  int one = 0;        // every value on one line
  int two = 0;        // every value on at most two whole lines (one for whole values)
  int cut = 0;        // least width for a value cut at the end of its second line
  bool keep = false;  // never cut while the width holds it
  bool text = false;  // holds texts that take room to spare
  int stepOut = 0;      // 0: a key column; else its place in the order of stepping out
  bool hidden = false;  // hidden by the list
};

// The columns' widths for a table of this width: a pure function of the width and the
// needs. Where even the least widths do not fit, the sum exceeds the width (the table
// scrolls). A column stepped out or hidden has width 0 and is flagged in steppedOut.
struct ColumnShares {
  std::vector<int> widths;
  std::vector<bool> steppedOut;
};
ColumnShares shareColumns(const std::vector<ColumnNeed>& needs, int available);

// What each column needs for these rows, with `padding` around every value. A list
// without rows gets what spreads its titles as a filled one does: a modest width for the
// short columns, and the room to spare to the columns of long texts. The titles' widths
// are the table's to fill in.
std::vector<ColumnNeed> measureColumnNeeds(const std::vector<DataColumn>& columns,
                                           const std::vector<std::vector<DataCell>>& rows,
                                           const QFont& font, int padding);

// The least width that holds a value on two lines as a cell breaks it: at a blank, an
// address after its "@" (its own width where it has no such place).
int dataTwoLineWidth(const QFontMetrics& fm, const QString& text);

}  // namespace korvanto
