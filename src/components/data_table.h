#pragma once
// The frame of the record lists: header row (back arrow, title, CSV buttons, reload,
// add), search bar, and a card with the count line, the paging controls and one page
// of records as a table. It owns no records and loads nothing: the list screen hands
// it what its state holds (setView) and turns the callbacks into events.
//
// objectNames, with the list's name as prefix: <name>.back, .title, .export, .import,
// .reload, .add, .search, .reset, .count, .previousPage, .pageIndicator, .nextPage,
// .table, .empty, .loading
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "components/icons.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;

namespace korvanto {

class LoadingOverlay;
class DataTableModel;

struct DataColumn {
  enum class Size { small, large, fixed };
  QString label;
  Size size = Size::large;  // small: a narrow column; large: takes the rest
  int width = 0;            // fixed: the width in pixels
};

struct DataCell {
  QString text;              // at most two lines, cut with an ellipsis
  std::optional<Icon> icon;  // an icon alone, centred (the edit column)
  QString tooltip;
  bool operator==(const DataCell&) const = default;
};
using DataRow = std::vector<DataCell>;

// What the frame shows of a list state.
struct DataTableView {
  bool loading = false;
  // The page; absent while it loads (the rows shown stay until the answer) and after a
  // failure (no rows).
  std::optional<std::vector<DataRow>> rows;
  long long offset = 0;
  long long total = 0;
  std::optional<std::string> query;  // the search the page was loaded with
};

struct DataTableOptions {
  QString name;  // objectName prefix, e.g. "conditions"
  QString singular;
  QString plural;
  QString searchArticle = QStringLiteral("einem");
  QString title;        // "": the plural
  QString addNoun;      // "": the singular
  QString countPrefix;  // word before the plural in the count line ("Alle")
  QString emptyHint;    // grey line under "Keine <plural>"
  std::vector<DataColumn> columns;

  std::function<void()> onBack;                                    // a back arrow when given
  std::function<void()> addElement;                                // the add button
  std::function<void(int row)> openRow;                            // a click on a row of the page
  std::function<void(const QString& text, bool reset)> queryData;  // search bar when given
  std::function<void(long long offset, const std::optional<std::string>& query)> changePage;
  std::function<void()> onReload;   // extra work before a reload
  std::function<void()> csvExport;  // "Exportieren" when given and showCsv
  std::function<void()> csvImport;  // "Importieren" when given and showCsv
  bool showCsv = true;              // admins outside mobile mode
};

// Below 640 pixels of width the frame is compact: narrower margins, and the add
// button shows a plus sign with its label as tooltip.
class CustomDataTable : public QWidget {
 public:
  explicit CustomDataTable(DataTableOptions options, QWidget* parent = nullptr);

  // Safe to call with every state: keeps the typed search text, the focus and,
  // when the rows are unchanged, the table's scroll position.
  void setView(const DataTableView& view);
  const DataTableView& view() const { return view_; }
  QTableView* table() const { return table_; }
  QLineEdit* searchField() const { return search_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* buildHeader();
  QWidget* buildSearchBar();
  QWidget* buildListCard();
  void reload();
  void placeEmptyText();
  void setCompact(bool compact);

  DataTableOptions options_;
  DataTableView view_;
  DataTableModel* model_ = nullptr;
  QTableView* table_ = nullptr;
  QLineEdit* search_ = nullptr;
  QPushButton* add_ = nullptr;
  bool compact_ = false;
  QLabel* count_ = nullptr;
  QToolButton* previous_ = nullptr;
  QPushButton* indicator_ = nullptr;
  QToolButton* next_ = nullptr;
  QLabel* empty_ = nullptr;
  LoadingOverlay* loading_ = nullptr;
};

}  // namespace korvanto
