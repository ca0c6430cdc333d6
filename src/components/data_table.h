#pragma once
// The frame of the record lists: header row (back arrow or menu, title, CSV buttons,
// reload, further buttons, add), statistic cards, search bar with filter switches, and
// a card with the count line, the paging controls and one page of records, as a table
// or, in the mobile layout, as a column of cards. It owns no records and loads nothing:
// the list screen hands it what its state holds (setView) and turns the callbacks into
// events.
//
// objectNames, with the list's name as prefix: <name>.back, .menu, .title, .export,
// .import, .reload, .add, .statistics, .searchBar, .search, .reset, .count,
// .previousPage, .pageIndicator, .nextPage, .table, .cards, .card<i>, .empty,
// .cardsEmpty, .loading
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "components/data_table_widths.h"
#include "components/icons.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QScrollArea;
class QTableView;
class QToolButton;
class QVBoxLayout;

namespace korvanto {

class LoadingOverlay;
class PageHeader;
class Pager;
class DataTableModel;

// What a cell of this width shows of a value: one line, or two whose first is whole and
// whose second alone may end in "…". A whole value (a phone number) is one line.
QStringList dataCellLines(const QFont& font, const QString& shown, int width, bool whole = false);
// Draws those lines in r, centred vertically.
void paintCellLines(QPainter* p, const QFont& font, const QRect& r, const QString& shown,
                    Qt::Alignment horizontal, bool whole = false);

struct DataColumn {
  enum class Size { small, large, fixed };
  QString label;
  // small: values never cut while the width holds them whole (a number, a status); large:
  // long texts that take the room left and, where it is short, end in "…"; fixed: width.
  Size size = Size::large;
  int width = 0;            // fixed: the width in pixels
  bool centred = false;     // the header label centred
  // Each value is one unit (a phone number): on one line, never broken between its parts;
  // where the column is too narrow it is cut at its end with "…" (the tooltip shows it).
  bool whole = false;
  QString cardLabel;        // the label on a narrow window's cards, when not label ("#")
  // A column with a step is a minor one: where the width does not hold the key columns
  // (those without) whole, it steps out (the lowest first) and its values show in the row's
  // tooltip. 0: a key column, always shown.
  int stepOut = 0;
  // On a narrow window's card: in the title line (number and name, bold), as a line of
  // its own, left out, or as the pill at the title's right in the row's colour (a status
  // the table shows as the row's colour). A cell with a badge is the pill whatever this
  // says.
  enum class Card { line, title, hidden, pill };
  Card card = Card::line;
};

struct DataCell {
  QString text;              // at most two lines, cut with an ellipsis
  std::optional<Icon> icon;  // an icon alone, centred (the edit column)
  std::optional<QColor> iconColor;  // none: the theme's accent
  QString tooltip;
  std::optional<QColor> badge;  // the text on a pill of this colour (a status)
  std::function<void()> onTap;  // a click on the cell does this instead of opening the row
  std::optional<QColor> swatch;     // a small rounded square of this colour (a status colour)
  bool centred = false;             // text and icon centred in the cell
  QImage picture;                   // a round picture at the cell's start (a worker's photo)
  // Compared by what is shown; a cell with a tap compares equal to one with another tap.
  bool operator==(const DataCell& o) const {
    return text == o.text && icon == o.icon && tooltip == o.tooltip && badge == o.badge &&
           bool(onTap) == bool(o.onTap) && iconColor == o.iconColor && swatch == o.swatch &&
           centred == o.centred && picture.cacheKey() == o.picture.cacheKey();
  }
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
  // Per row of the page: the colour that marks it (invalid or transparent: none) and
  // whether it is selected. Shorter than the page: the rest has none / is not.
  std::vector<QColor> rowColors;
  std::vector<bool> selected;
  bool selectionActive = true;  // with selectable: a click selects instead of opening
  bool showStatistics = false;  // the statistics the cards read are loaded
  // The page could not be read (the container's failure text): said in place of the
  // records, never shown as an empty list with a count of 0.
  std::optional<QString> failure;
  // This state's word before the plural and hint under "Keine …", where they follow its
  // filters; none: the options'.
  std::optional<QString> countPrefix;
  std::optional<QString> emptyHint;
};

// The failure a list state shows in place of its page: when its read failed and it holds
// no page, its message (a general sentence when it has none); nothing otherwise.
inline std::optional<QString> listFailure(bool failed, bool hasPage,
                                          const std::optional<std::string>& message) {
  if (!failed || hasPage) return std::nullopt;
  return message && !message->empty() ? QString::fromStdString(*message)
                                      : QStringLiteral("Es ist ein unbekannter Fehler aufgetreten");
}

struct DataTableOptions {
  QString name;  // objectName prefix, e.g. "conditions"
  QString singular;
  QString plural;
  QString searchArticle = QStringLiteral("einem");
  QString searchHint;   // "": "Suche nach <searchArticle> <singular>" (weak nouns: "Kunden")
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
  std::function<void()> onReload;              // extra work before a reload
  std::function<void()> csvExport;             // "Exportieren" when given and showCsv
  std::function<void()> csvImport;             // "Importieren" when given and showCsv
  bool showCsv = true;                         // the user is an admin; never in the mobile layout
  std::function<void()> onMenu;                // mobile layout without back arrow: the menu icon
  bool selectable = false;                     // a checkbox column before the columns
  std::function<void(int row)> selectElement;  // toggles a row's selection
  std::optional<bool> mobile;                  // the mobile layout; default mobileMode() when built
};

class CustomDataTable : public QWidget {
 public:
  explicit CustomDataTable(DataTableOptions options, QWidget* parent = nullptr);
  ~CustomDataTable() override;

  // Safe to call with every state: keeps the typed search text, the focus and,
  // when the rows are unchanged, the table's scroll position.
  void setView(const DataTableView& view);
  const DataTableView& view() const { return view_; }
  QTableView* table() const { return table_; }
  QLineEdit* searchField() const { return search_; }
  bool mobile() const { return mobile_; }
  // Changes between the table and the cards in place; follows the window by itself.
  void setMobile(bool mobile);
  // Shows or hides a column (its index in the options' columns) for what the list holds;
  // the frame itself lets columns step out by the width.
  void setColumnShown(int column, bool shown);

  // Where the list screen puts its own parts: further header buttons (before the add
  // button), statistic cards (shown outside the mobile layout while the view says the
  // statistics are loaded), and filter switches in the search bar.
  // desktopOnly: hidden in the mobile layout, and following a live switch of it.
  void addHeaderButton(QWidget* button, bool desktopOnly = false);
  // The grey line under "Keine <plural>"; "" for none.
  void setEmptyHint(const QString& hint);
  QHBoxLayout* statisticsRow() const { return statisticsRow_; }
  QHBoxLayout* filterRow() const { return filterRow_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* buildHeader();
  QWidget* buildStatistics();
  QWidget* buildSearchBar();
  QWidget* buildListCard();
  void buildCards();
  void rowClicked(int row);
  void reload();
  void placeEmptyText();
  // "Keine <plural>" with the hint, or the failed load's text.
  QString emptyText() const;
  // Shares the table's width out among the columns by what their values need (measured
  // once per page); the table never asks the page for more width than it gets.
  void fitColumns();
  void setCompact(bool compact);
  void updateStatistics();

  DataTableOptions options_;
  DataTableView view_;
  bool mobile_ = false;
  DataTableModel* model_ = nullptr;
  std::vector<ColumnNeed> needs_;  // of the rows shown, per column
  bool needsMeasured_ = false;     // for the rows shown, in measuredFont_
  QFont measuredFont_;
  std::vector<bool> hiddenByList_;  // setColumnShown(…, false)
  QTableView* table_ = nullptr;
  QScrollArea* cards_ = nullptr;
  QWidget* cardsBody_ = nullptr;
  QVBoxLayout* cardsColumn_ = nullptr;
  std::vector<DataRow> cardRows_;
  std::vector<QColor> cardColors_;
  bool cardsBuilt_ = false;
  QLineEdit* search_ = nullptr;
  PageHeader* header_ = nullptr;
  QPushButton* add_ = nullptr;
  QWidget* statistics_ = nullptr;
  QHBoxLayout* statisticsRow_ = nullptr;
  std::vector<QPointer<QWidget>> statisticsCards_;  // as last laid out
  QHBoxLayout* filterRow_ = nullptr;
  QHBoxLayout* searchRow_ = nullptr;
  QHBoxLayout* filterLine_ = nullptr;  // the filters' own line in the mobile layout
  QVBoxLayout* listColumn_ = nullptr;
  QToolButton* menu_ = nullptr;
  std::vector<QWidget*> desktopOnly_;  // CSV buttons and the buttons of desk-only pages
  QPushButton* reset_ = nullptr;
  bool compact_ = false;
  QLabel* count_ = nullptr;
  Pager* pager_ = nullptr;
  QLabel* empty_ = nullptr;
  QString cardsEmptyText_;  // what the cards of an empty page said when built
  LoadingOverlay* loading_ = nullptr;
};

}  // namespace korvanto
