/*
 * Shows one page of records as a table on a wide window and as cards in the mobile layout, with
 * header, search field, pager and statistics around it. The owner pushes a DataTableView through
 * setView, which feeds the model, fits the columns and sets count, pager, empty text and loading
 * overlay. Searches, page changes and row taps go out through the callbacks in the options, and
 * the rows change when a new view arrives. The view last set is kept, so a layout change or a new
 * hint can be drawn from it again.
 */
#include "components/data_table.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>

#include "components/buttons.h"
#include "components/data_cell.h"
#include "components/failure_text.h"
#include "components/layout_clear.h"
#include "components/layout_mode.h"
#include "components/list_paging.h"
#include "components/loading_overlay.h"
#include "components/page_header.h"
#include "components/pager.h"
#include "components/statistics_card.h"
#include "components/theme.h"
#include "components/widget_text.h"
#include "core/logger.h"

namespace korvanto {

// Holds the rows of the shown page together with the marks that belong to them by row index. With
// selection on, column 0 of the view is the check box and has no entry in columns_ or in the rows,
// so view columns and data columns differ by firstDataColumn().
class DataTableModel : public QAbstractTableModel {
 public:
  DataTableModel(std::vector<DataColumn> columns, bool selectable, QObject* parent)
      : QAbstractTableModel(parent), columns_(std::move(columns)), selectable_(selectable) {}

  // Resets the view only when the page really changed; new taps are taken either way.
  // Answers whether the page changed.
  bool setRows(std::vector<DataRow> rows) {
    if (rows == rows_) {
      rows_ = std::move(rows);
      return false;
    }
    beginResetModel();
    rows_ = std::move(rows);
    // The index named a row of the old page; the next mouse move finds it anew.
    hoveredRow = -1;
    endResetModel();
    return true;
  }
  // Columns out of view: their values join every cell's tooltip in the row.
  void setSteppedOut(std::vector<bool> stepped) { stepped_ = std::move(stepped); }
  void setMarks(std::vector<QColor> colors, std::vector<bool> selected) {
    // Both lists may be shorter than the page: a row beyond their end has no colour and is not
    // selected. Equal marks send no signal, so setting the same view again causes no repaint for
    // their sake.
    if (colors == colors_ && selected == selected_) return;
    colors_ = std::move(colors);
    selected_ = std::move(selected);
    if (!rows_.empty()) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
  }
  bool empty() const { return rows_.empty(); }
  const std::vector<DataRow>& rows() const { return rows_; }
  const std::vector<DataColumn>& columns() const { return columns_; }
  int firstDataColumn() const { return selectable_ ? 1 : 0; }
  const DataCell* cell(int row, int column) const {
    // Takes a view column: with selection on, column 3 is entry 2 of the row, and column 0 gives
    // -1 and so nullptr. A row with fewer cells than there are columns also ends in nullptr. The
    // pointer goes into rows_ and holds only until the next setRows.
    const int c = column - firstDataColumn();
    if (row < 0 || row >= rowCount() || c < 0 || c >= static_cast<int>(rows_[row].size()))
      return nullptr;
    return &rows_[row][c];
  }
  QColor rowColor(int row) const {
    if (row < 0 || row >= static_cast<int>(colors_.size())) return {};
    const QColor c = colors_[row];
    return c.isValid() && c.alpha() != 0 ? c : QColor();
  }
  bool isSelected(int row) const {
    return row >= 0 && row < static_cast<int>(selected_.size()) && selected_[row];
  }

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size()) + firstDataColumn();
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    // The delegate draws the box itself from isSelected; the state and text here serve whoever
    // asks the model, such as a screen reader.
    if (selectable_ && index.column() == 0) {
      if (role == Qt::CheckStateRole) return isSelected(index.row()) ? Qt::Checked : Qt::Unchecked;
      if (role == Qt::AccessibleTextRole)
        return isSelected(index.row()) ? QStringLiteral("ausgewählt")
                                       : QStringLiteral("nicht ausgewählt");
      return {};
    }
    const DataCell* c = cell(index.row(), index.column());
    if (!c) return {};
    switch (role) {
      case Qt::DisplayRole:
        return c->text;
      case Qt::ToolTipRole: {
        // A value cut short shows in full when pointed at, with what the row's columns out
        // of view hold.
        QString tip = !c->tooltip.isEmpty() ? c->tooltip : oneLine(c->text);
        const QString more = steppedText(index.row());
        if (!more.isEmpty()) tip = tip.isEmpty() ? more : tip + QLatin1Char('\n') + more;
        return tip.isEmpty() ? QVariant() : QVariant(plainToolTip(tip));
      }
      case Qt::DecorationRole:
        return c->icon ? QVariant(icon(*c->icon, c->iconColor)) : QVariant();
      default:
        return {};
    }
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    const int c = section - firstDataColumn();
    if (orientation != Qt::Horizontal || c < 0 || c >= static_cast<int>(columns_.size())) return {};
    if (role == Qt::DisplayRole) return columns_[c].label;
    if (role == Qt::TextAlignmentRole)
      return QVariant((columns_[c].centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
  }

  // Written by the table's event filter and read by the delegate. Setting it sends no signal, so
  // the writer must repaint the viewport.
  int hoveredRow = -1;

 private:
  QIcon icon(Icon which, const std::optional<QColor>& colour) const {
    const QColor c = colour.value_or(currentTheme().accent);
    // The colour is part of the key: after a change of theme the new accent makes its own entry
    // instead of returning the old icon. The map is mutable because data() is const and fills it
    // while painting.
    const auto key = std::pair{which, c.rgba()};
    auto it = icons_.find(key);
    if (it == icons_.end()) it = icons_.emplace(key, makeIcon(which, c)).first;
    return it->second;
  }

  QString steppedText(int row) const {
    QStringList lines;
    // stepped_ counts data columns, without the check box, just as the rows do. The loop stops at
    // the shorter of the two, so before the first setSteppedOut it adds nothing.
    for (std::size_t c = 0; c < stepped_.size() && c < rows_[row].size(); ++c) {
      if (!stepped_[c]) continue;
      const DataCell& cell = rows_[row][c];
      const QString value = oneLine(cell.text);
      if (value.isEmpty()) continue;
      const QString& label =
          columns_[c].cardLabel.isEmpty() ? columns_[c].label : columns_[c].cardLabel;
      lines << (label.isEmpty() ? value : label + QStringLiteral(": ") + value);
    }
    return lines.join(QLatin1Char('\n'));
  }

  std::vector<DataColumn> columns_;
  bool selectable_;
  std::vector<bool> stepped_;
  std::vector<DataRow> rows_;
  std::vector<QColor> colors_;
  std::vector<bool> selected_;
  mutable std::map<std::pair<Icon, QRgb>, QIcon> icons_;
};

// Lines break between words; a first word longer than the line keeps the value on one line
// cut at its end.
QStringList dataCellLines(const QFont& font, const QString& shown, int width, bool whole) {
  // No lines at all for an empty text or no width: paintCellLines then draws nothing, while
  // DataCardValue counts at least one line for its height and leaves its text as it is. Otherwise
  // there are one or two lines.
  if (shown.isEmpty() || width <= 0) return {};
  const QFontMetrics fm(font);
  if (fm.horizontalAdvance(shown) <= width) return {shown};
  const auto elidedLine = [&] { return QStringList{fm.elidedText(shown, Qt::ElideRight, width)}; };
  if (whole) return elidedLine();
  // An address breaks after its "@" alone, and only where both parts then fit.
  if (const qsizetype at = shown.indexOf(QLatin1Char('@'));
      at > 0 && !shown.contains(QLatin1Char(' '))) {
    // The "@" stays at the end of the first line. A text that starts with it is not split here,
    // since its position must be above 0.
    const QString head = shown.left(at + 1), tail = shown.mid(at + 1);
    if (fm.horizontalAdvance(head) <= width && fm.horizontalAdvance(tail) <= width)
      return {head, tail};
    return elidedLine();
  }
  // Only the first two lines are laid out. The first gives the break; everything after it is taken
  // as the second, so text that would need a third line is cut below with a visible mark.
  QTextLayout layout(shown, font);
  QTextOption wrap;
  wrap.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(wrap);
  layout.beginLayout();
  QTextLine first = layout.createLine();
  if (first.isValid()) first.setLineWidth(width);
  QTextLine second = layout.createLine();
  if (second.isValid()) second.setLineWidth(width);
  layout.endLayout();
  if (!first.isValid() || !second.isValid()) return elidedLine();
  const QString top = shown.mid(first.textStart(), first.textLength()).trimmed();
  // With WordWrap an overlong first word is not broken but runs past the line, which only
  // measuring shows.
  if (top.isEmpty() || fm.horizontalAdvance(top) > width) return elidedLine();
  QString rest = shown.mid(second.textStart()).trimmed();
  if (fm.horizontalAdvance(rest) > width) {
    // The cut of the last line falls at a word where the line has room for one.
    const QString cut = fm.elidedText(rest, Qt::ElideRight, width);
    // For example "Müller und Söh…" has its last space at 10 and becomes "Müller und …". With no
    // space to cut at, the elided word stays.
    const int space = cut.lastIndexOf(QLatin1Char(' '));
    rest = space > 0 ? QString(cut.left(space) + QStringLiteral(" …")) : cut;
  }
  return {top, rest};
}

void paintCellLines(QPainter* p, const QFont& font, const QRect& r, const QString& shown,
                    Qt::Alignment horizontal, bool whole) {
  const QStringList lines = dataCellLines(font, shown, r.width(), whole);
  const int h = QFontMetrics(font).height();
  // Centres the block of lines in r. In a row 48 high from 0 the centre is 23; two lines of 16
  // start at 23 - 16 + 1 = 8 and end at 39, which leaves 8 above and 8 below. The + 1 makes up for
  // QRect::center() rounding down.
  int y = r.center().y() - (h * static_cast<int>(lines.size())) / 2 + 1;
  for (const QString& line : lines) {
    p->drawText(QRect(r.x(), y, r.width(), h), horizontal | Qt::AlignVCenter, line);
    y += h;
  }
}

namespace {

// The table's header, which measures a title whether or not its column is shown.
class DataTableHeader : public QHeaderView {
 public:
  explicit DataTableHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}
  // sectionSizeFromContents is protected, hence the subclass. QHeaderView's own sectionSizeHint
  // gives 0 for a hidden section, and fitColumns needs the title's width to decide whether a
  // hidden column can come back.
  int titleWidth(int section) const {
    return std::max(minimumSectionSize(), sectionSizeFromContents(section).width());
  }
};

constexpr int kTableRowHeight = 48;
// Used on both sides of a cell when painting and again when fitColumns measures the columns; the
// two must agree, or values that were measured as fitting would be cut.
constexpr int kTableCellPadding = 12;

// An icon in one colour: line icons on a coloured row take the row's text colour.
QPixmap dataTableTinted(const QIcon& icon, QSize size, qreal ratio, const QColor& colour) {
  QPixmap pixmap = icon.pixmap(size, ratio);
  QPainter painter(&pixmap);
  // SourceIn keeps the alpha already in the pixmap and replaces its colours, so the shape with its
  // smooth edges stays and turns into the one colour.
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(pixmap.rect(), colour);
  return pixmap;
}

// Rows as the lists show them: the hovered or selected row filled, else the row's own
// colour, a thin line under each row, texts on at most two lines, icons centred.
class DataTableRowDelegate : public QStyledItemDelegate {
 public:
  DataTableRowDelegate(DataTableModel* model, QObject* parent)
      : QStyledItemDelegate(parent), model_(model) {}

  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const Theme& t = currentTheme();
    // The picture branch sets a clip and others change pen and font. Without save and restore
    // these would carry over to the next cell, so both ways out of this method restore.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    const int row = index.row();
    QColor text = t.onSurface;
    bool marked = false;
    // Hover and selection come before the row's own colour. In that case marked stays false and
    // text keeps the theme's colour, because the fill is then t.hover and not the mark.
    if (row == model_->hoveredRow || model_->isSelected(row) ||
        (option.state & QStyle::State_Selected)) {
      p->fillRect(r, t.hover);
    } else if (const QColor mark = model_->rowColor(row); mark.isValid() && mark.alpha() != 0) {
      p->fillRect(r, mark);
      text = textOn(mark);
      marked = true;
    }
    p->setPen(t.outline);
    p->drawLine(r.bottomLeft(), r.bottomRight());
    if (index.column() < model_->firstDataColumn()) {
      paintCheckIndicator(*p, QRectF(r).center(), model_->isSelected(row),
                          marked ? text : QColor());
      p->restore();
      return;
    }
    const DataCell* cell = model_->cell(row, index.column());
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    // The first kind that applies wins: picture, swatch, icon, badge, text. A cell with an icon
    // therefore does not show its text in the table.
    if (cell && !cell->picture.isNull()) {
      const int side = std::min(32, r.height() - 8);
      // At the cell's start, where a pill of the same column begins.
      const QRectF circle(r.x() + kTableCellPadding, r.center().y() - side / 2.0, side, side);
      QPainterPath round;
      round.addEllipse(circle);
      p->setClipPath(round);
      const QImage& pic = cell->picture;
      // The largest centred square is taken from the picture, so it is not distorted: from 300 x
      // 200 it is 200 x 200, starting 50 from the left.
      const int crop = std::min(pic.width(), pic.height());
      p->drawImage(circle, pic,
                   QRectF((pic.width() - crop) / 2.0, (pic.height() - crop) / 2.0, crop, crop));
    } else if (cell && cell->swatch) {
      QPainterPath square;
      square.addRoundedRect(QRectF(r.center().x() - 10, r.center().y() - 10, 20, 20), 5, 5);
      p->fillPath(square, *cell->swatch);
    } else if (!icon.isNull()) {
      const QRect box(r.center().x() - 10, r.center().y() - 10, 20, 20);
      if (marked)
        p->drawPixmap(box,
                      dataTableTinted(icon, box.size(), p->device()->devicePixelRatioF(), text));
      else
        icon.paint(p, box);
    } else if (cell && cell->badge && !cell->text.isEmpty()) {
      const QFontMetrics fm(option.font);
      // Room for the pill's text: a column of 120 leaves 120 - 24 for the cell's padding - 20 for
      // the pill's own ends = 76, and the floor is 10.
      const QString text = fm.elidedText(oneLine(cell->text), Qt::ElideRight,
                                         std::max(10, r.width() - 2 * kTableCellPadding - 20));
      const int pillWidth = fm.horizontalAdvance(text) + 20;
      const QRect pill(cell->centred ? r.center().x() - pillWidth / 2 : r.x() + kTableCellPadding,
                       r.center().y() - fm.height() / 2 - 4, pillWidth, fm.height() + 8);
      QPainterPath path;
      path.addRoundedRect(QRectF(pill), pill.height() / 2.0, pill.height() / 2.0);
      p->fillPath(path, *cell->badge);
      p->setPen(textOn(*cell->badge));
      p->drawText(pill, Qt::AlignCenter, text);
    } else {
      p->setPen(text);
      p->setFont(option.font);
      paintCellLines(p, option.font, r.adjusted(kTableCellPadding, 0, -kTableCellPadding, 0),
                     oneLine(index.data(Qt::DisplayRole).toString()),
                     (cell && cell->centred) || columnCentred(index.column()) ? Qt::AlignHCenter
                                                                              : Qt::AlignLeft,
                     column(index.column()) && column(index.column())->whole);
    }
    p->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    return {s.width() + 2 * kTableCellPadding, kTableRowHeight};
  }

 private:
  const DataColumn* column(int section) const {
    const int c = section - model_->firstDataColumn();
    return c >= 0 && c < static_cast<int>(model_->columns().size()) ? &model_->columns()[c]
                                                                      : nullptr;
  }
  // A centred header stands over centred values.
  bool columnCentred(int section) const {
    const DataColumn* c = column(section);
    return c && c->centred;
  }
  DataTableModel* model_;
};

// One field line of a mobile card; a click runs the cell's own tap.
class DataCardLine : public QWidget {
 public:
  DataCardLine(std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), onTap_(std::move(onTap)) {
    if (onTap_) setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    // An accepted press makes this line receive the release as well. An ignored one goes up to the
    // card, whose own tap leads to rowClicked, so one click runs either the cell's tap or the
    // card's, not both.
    if (onTap_)
      event->accept();
    else
      event->ignore();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (!onTap_) {
      event->ignore();
      return;
    }
    if (rect().contains(event->position().toPoint())) onTap_();
  }

 private:
  std::function<void()> onTap_;
};

// A value on a card by the table's rule: at most two lines cut at a word, the full text in
// the tooltip. It gives way to the card's width instead of widening the card.
class DataCardValue : public QLabel {
 public:
  DataCardValue(const QString& text, bool whole, QWidget* parent)
      : QLabel(parent), full_(oneLine(text)), whole_(whole) {
    setTextFormat(Qt::PlainText);
    setText(full_);
  }
  QSize sizeHint() const override {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(full_) + 2, fm.height() * lines_};
  }
  // The card grows with the lines its width gives (a card's own minimum is only 50).
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    // dataCellLines gives no lines for width 0 or an empty text; one line is then still reserved.
    const int lines =
        std::max<int>(1, static_cast<int>(dataCellLines(font(), full_, width, whole_).size()));
    return QFontMetrics(font()).height() * lines;
  }
  QSize minimumSizeHint() const override {
    // A short single word (a number) keeps its width; longer values give way and wrap.
    const int full = sizeHint().width();
    // Examples: a number 90 wide keeps its 90; a name of several words 200 wide may shrink to 48
    // and wrap; a single word of 150 may shrink as well and is then cut.
    const bool keep = (whole_ || !full_.contains(QLatin1Char(' '))) && full <= 120;
    return {keep ? full : std::min(full, 48), QFontMetrics(font()).height() * lines_};
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    refit();
  }
  void changeEvent(QEvent* event) override {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) refit();
  }

 private:
  void refit() {
    const QStringList lines = dataCellLines(font(), full_, contentsRect().width(), whole_);
    if (lines.isEmpty()) return;
    const QString shown = lines.join(QLatin1Char('\n'));
    const bool whole = QString(shown).replace(QLatin1Char('\n'), QLatin1Char(' ')) == full_;
    setToolTip(whole ? QString() : plainToolTip(full_));
    // The geometry is announced only when the number of lines changes, and the text is set only
    // when it differs. Otherwise each resize would ask for a new layout, which could bring the
    // next resize.
    if (static_cast<int>(lines.size()) != lines_) {
      lines_ = static_cast<int>(lines.size());
      updateGeometry();
    }
    if (text() != shown) setText(shown);
  }
  QString full_;
  bool whole_;
  int lines_ = 1;
};

// A status on a pill of its colour, as the table draws it.
class DataBadgeLabel : public QLabel {
 public:
  DataBadgeLabel(QColor fill, QWidget* parent) : QLabel(parent), fill_(fill) {
    setContentsMargins(10, 2, 10, 2);
    setAlignment(Qt::AlignCenter);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, textOn(fill));
    setPalette(p);
    // The colour is set as a style sheet too, because where a style sheet colours labels it wins
    // over the palette.
    setStyleSheet(QStringLiteral("color: %1;").arg(p.color(QPalette::WindowText).name()));
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.fillPath(path, fill_);
    // QLabel opens a painter of its own on this widget, and two may not be active at once. The
    // pill comes first so that the text lies over it.
    p.end();
    QLabel::paintEvent(event);
  }

 private:
  QColor fill_;
};

QString dataTableNumber(long long v) {
  return QString::number(v);
}

// "Keine <plural>", with the hint in grey under it.
QString dataTableEmptyText(const QString& plural, const QString& hint) {
  // Both texts are escaped because the label shows them as rich text: a "<" in them must not start
  // a tag.
  QString text = (QStringLiteral("Keine ") + plural).toHtmlEscaped();
  if (!hint.isEmpty())
    text += QStringLiteral("<br><span style=\"color:%1\">%2</span>")
                .arg(currentTheme().muted.name(), hint.toHtmlEscaped());
  return text;
}

}  // namespace

CustomDataTable::CustomDataTable(DataTableOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
  mobile_ = options_.mobile.value_or(mobileMode());
  setObjectName(options_.name);
  setKind(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(pageMargins());
  column->setSpacing(16);
  column->addWidget(buildHeader());
  column->addWidget(buildStatistics());
  // Without queryData there is no search field, and setCompact skips the filter and reset part by
  // testing filterRow_.
  if (options_.queryData) column->addWidget(buildSearchBar());
  column->addWidget(buildListCard(), 1);
  compact_ = !mobile_;  // so that the first call places everything
  setCompact(mobile_);
  // Fills count, empty text and pager from the initial view, so the page is complete before the
  // owner sends the first one. It needs the widgets of all the build functions above.
  setView(view_);
  // The window changes its layout while the list stays: typed search, page and focus
  // stay too.
  followMobileMode(this, [this](bool mobile) { setMobile(mobile); });
}

CustomDataTable::~CustomDataTable() {
  logger().t("disposing of datatable");
}

QWidget* CustomDataTable::buildHeader() {
  const QString& n = options_.name;
  header_ = new PageHeader({.name = n,
                            .title = options_.title.isEmpty() ? options_.plural : options_.title,
                            .onBack = options_.onBack,
                            .onMenu = options_.onMenu,
                            .menuShown = mobile_},
                           this);
  PageHeader* header = header_;
  menu_ = header->menuButton();
  if (options_.showCsv && options_.csvExport)
    desktopOnly_.push_back(makeIconButton(n + ".export", Icon::exportFile,
                                          QStringLiteral("Exportieren"), options_.csvExport,
                                          "tool", header));
  if (options_.showCsv && options_.csvImport)
    desktopOnly_.push_back(makeIconButton(n + ".import", Icon::importFile,
                                          QStringLiteral("Importieren"), options_.csvImport,
                                          "tool", header));
  for (QWidget* csv : desktopOnly_) {
    csv->setVisible(!mobile_);
    header->addAction(csv);
  }
  header->addAction(makeIconButton(
      n + ".reload", Icon::reload, QStringLiteral("Neu laden"), [this] { reload(); }, "tool",
      header));
  header->addActionSpacing(space::xs);
  const QString noun = options_.addNoun.isEmpty() ? options_.singular : options_.addNoun;
  add_ = makeActionButton(
      n + ".add", {.text = noun + QStringLiteral(" anlegen"), .saveIcon = false},
      [this] {
        if (options_.addElement) options_.addElement();
      },
      header);
  // Keeps the label for good: setCompact empties the text on a narrow window and reads it back
  // from here. Changing only the text later would be undone by the next switch.
  add_->setAccessibleName(add_->text());
  header->addAction(add_);
  return header;
}

void CustomDataTable::addHeaderButton(QWidget* button, bool desktopOnly) {
  // Before the add button, after the reload button's space.
  header_->insertAction(button, add_);
  if (!desktopOnly) return;
  desktopOnly_.push_back(button);
  button->setVisible(!mobile_);
}

QWidget* CustomDataTable::buildStatistics() {
  // The cards share the page's width on its grid: they start and end where the list's
  // card does, and give way to a narrow window instead of scrolling.
  auto* area = new QWidget(this);
  area->setObjectName(options_.name + ".statistics");
  area->setAutoFillBackground(false);
  statisticsRow_ = new QHBoxLayout(area);
  statisticsRow_->setContentsMargins(0, 0, 0, 0);
  statisticsRow_->setSpacing(16);
  area->setFixedHeight(StatisticsCard::kCardHeight);
  area->hide();
  statistics_ = area;
  return area;
}

void CustomDataTable::updateStatistics() {
  // Each card a share of the row; fewer than three leave the rest of the row empty, so
  // that a lone card does not stretch across the page.
  constexpr int kStatisticsShares = 3;
  std::vector<QWidget*> cards;
  for (int i = 0; i < statisticsRow_->count(); ++i)
    if (QWidget* w = statisticsRow_->itemAt(i)->widget()) cards.push_back(w);
  // Compares the widgets now in the row with those of the last call, in order. The old ones are
  // held as QPointers: a deleted card reads as null and differs from a new one, even at the same
  // address.
  const bool same =
      std::equal(cards.begin(), cards.end(), statisticsCards_.begin(), statisticsCards_.end(),
                 [](QWidget* w, const QPointer<QWidget>& seen) { return w == seen; });
  if (!same) {
    statisticsCards_.assign(cards.begin(), cards.end());
    // Runs from the end because takeAt shifts the items behind it. A taken item belongs to the
    // caller, so the old stretch is deleted here; a new one is added below for the new number of
    // cards.
    for (int i = statisticsRow_->count() - 1; i >= 0; --i) {
      QLayoutItem* item = statisticsRow_->itemAt(i);
      if (item->spacerItem()) {
        delete statisticsRow_->takeAt(i);
        continue;
      }
      QWidget* w = item->widget();
      if (!w) continue;
      if (auto* card = dynamic_cast<StatisticsCard*>(w)) card->setTrailingGap(0);
      w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      w->setMinimumWidth(120);
      statisticsRow_->setStretch(i, 1);
    }
    const int count = static_cast<int>(cards.size());
    // One card gets a stretch of 2 beside it and so about a third of the width; two cards get a
    // stretch of 1. From three on the cards fill the row.
    if (count > 0 && count < kStatisticsShares)
      statisticsRow_->addStretch(kStatisticsShares - count);
  }
  // Cards only outside the mobile layout, once the statistics are there.
  statistics_->setVisible(!mobile_ && view_.showStatistics && !cards.empty());
}

QWidget* CustomDataTable::buildSearchBar() {
  auto* card = new QFrame(this);
  card->setObjectName(options_.name + ".searchBar");
  setKind(card, "card");
  auto* outer = new QHBoxLayout(card);
  outer->setContentsMargins(20, 14, 20, 16);
  outer->setSpacing(16);
  auto* column = new QVBoxLayout;
  column->setSpacing(10);
  auto* label = new QLabel(QStringLiteral("Suchtext eingeben"), card);
  setKind(label, "subheading");
  column->addWidget(label);
  auto* row = new QHBoxLayout;
  row->setSpacing(16);
  search_ = new QLineEdit(card);
  search_->setObjectName(options_.name + ".search");
  search_->setPlaceholderText(!options_.searchHint.isEmpty()
                                  ? options_.searchHint
                                  : QStringLiteral("Suche nach ") + options_.searchArticle +
                                        QStringLiteral(" ") + options_.singular);
  search_->setClearButtonEnabled(false);
  search_->setInputMethodHints(Qt::ImhNoAutoUppercase);
  search_->addAction(makeIcon(Icon::search, currentTheme().accent), QLineEdit::LeadingPosition);
  search_->setMinimumWidth(120);
  search_->setMaximumWidth(440);
  label->setBuddy(search_);
  // Every change searches at once, from the first page.
  connect(search_, &QLineEdit::textEdited, this,
          [this](const QString& text) { options_.queryData(text, false); });
  row->addWidget(search_, 1);
  // Filter switches sit beside the search field, on a narrow window in a line of their
  // own under it.
  searchRow_ = row;
  // Two homes for the filters: setCompact moves filterRow_ between searchRow_ on a wide window and
  // filterLine_ under it on a narrow one. filterRow_ itself stays the same object, so switches put
  // into it move along.
  filterRow_ = new QHBoxLayout;
  filterRow_->setSpacing(15);
  filterLine_ = new QHBoxLayout;
  filterLine_->setSpacing(0);
  reset_ = makeActionButton(
      options_.name + ".reset", {.text = QStringLiteral("Zurücksetzen"), .saveIcon = false},
      [this] {
        // clear() does not emit textEdited, which reports only edits by the user, so the query has
        // to be started here. The true tells queryData that the text was reset and not typed.
        search_->clear();
        options_.queryData(QString(), true);
      },
      card);
  // setCompact places the filters and shows the button.
  row->addLayout(filterRow_);
  row->addWidget(reset_);
  row->addStretch(0);
  column->addLayout(row);
  column->addLayout(filterLine_);
  outer->addLayout(column, 1);
  return card;
}

QWidget* CustomDataTable::buildListCard() {
  const QString& n = options_.name;
  auto* card = new QFrame(this);
  card->setObjectName(n + ".listCard");
  setKind(card, "card");
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(1, 1, 1, mobile_ ? 1 : 8);
  column->setSpacing(0);
  listColumn_ = column;

  auto* top = new QHBoxLayout;
  top->setContentsMargins(18, 12, 12, 12);
  top->setSpacing(8);
  count_ = new QLabel(card);
  count_->setObjectName(n + ".count");
  setKind(count_, "count");
  top->addWidget(count_);
  top->addStretch(1);
  // The pager hands back only an offset; the query of the shown view goes with it, so a page
  // change stays within the same search.
  pager_ = new Pager(
      n,
      [this](long long offset) {
        if (options_.changePage) options_.changePage(offset, view_.query);
      },
      card);
  top->addWidget(pager_);
  pager_->setIndicatorVisible(!mobile_);
  column->addLayout(top);

  model_ = new DataTableModel(options_.columns, options_.selectable, this);
  table_ = new QTableView(card);
  table_->setObjectName(n + ".table");
  // fitColumns casts the header back to DataTableHeader without a check, so this type must stay.
  table_->setHorizontalHeader(new DataTableHeader(table_));
  table_->setModel(model_);
  table_->setItemDelegate(new DataTableRowDelegate(model_, table_));
  table_->setShowGrid(false);
  table_->setWordWrap(false);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Only where even the columns' floors do not fit.
  table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Without tracking, moves arrive only with a button held, and the hovered row would not follow
  // the pointer.
  table_->setMouseTracking(true);
  table_->viewport()->setCursor(Qt::PointingHandCursor);
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setDefaultSectionSize(kTableRowHeight);
  auto* header = table_->horizontalHeader();
  header->setHighlightSections(false);
  header->setSectionsClickable(false);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header->setMinimumSectionSize(40);
  const int first = model_->firstDataColumn();
  if (options_.selectable) {
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->resizeSection(0, 50);
  }
  for (int i = 0; i < static_cast<int>(options_.columns.size()); ++i) {
    const DataColumn& c = options_.columns[i];
    // Widths given here are only starting values: fitColumns sets them from the shares once the
    // table is laid out.
    switch (c.size) {
      case DataColumn::Size::small:
        // Shared out by their content as the large ones (fitColumns), kept whole.
        header->setSectionResizeMode(first + i, QHeaderView::Fixed);
        header->resizeSection(first + i, 120);
        break;
      case DataColumn::Size::large:
        // Shared out by their content (fitColumns), not in equal parts.
        header->setSectionResizeMode(first + i, QHeaderView::Fixed);
        break;
      case DataColumn::Size::fixed:
        header->setSectionResizeMode(first + i, QHeaderView::Fixed);
        header->resizeSection(first + i, c.width);
        break;
    }
  }
  connect(table_, &QTableView::clicked, this, [this](const QModelIndex& index) {
    if (!index.isValid()) return;
    // From the most specific to the least: the check box, a tap of the cell, then the row. Each
    // returns, so a click has one effect.
    if (options_.selectable && index.column() == 0) {
      if (options_.selectElement) options_.selectElement(index.row());
      return;
    }
    if (const DataCell* cell = model_->cell(index.row(), index.column()); cell && cell->onTap) {
      cell->onTap();
      return;
    }
    rowClicked(index.row());
  });
  // Keys go to the table, while mouse and resize events go to its viewport, so the filter sits on
  // both.
  table_->installEventFilter(this);
  table_->viewport()->installEventFilter(this);
  column->addWidget(table_, 1);

  cards_ = new QScrollArea(card);
  cards_->setObjectName(n + ".cards");
  cards_->setFrameShape(QFrame::NoFrame);
  setKind(cards_, "plain");
  cards_->setWidgetResizable(true);
  cards_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  cards_->viewport()->setAutoFillBackground(false);
  cardsBody_ = new QWidget;
  cardsBody_->setAutoFillBackground(false);
  cardsColumn_ = new QVBoxLayout(cardsBody_);
  cardsColumn_->setContentsMargins(15, 4, 15, 15);
  cardsColumn_->setSpacing(10);
  cardsColumn_->addStretch(1);
  cards_->setWidget(cardsBody_);
  column->addWidget(cards_, 1);
  table_->setVisible(!mobile_);
  cards_->setVisible(mobile_);

  // A child of the viewport, so it lies over the rows' area and is placed by placeEmptyText. In
  // the mobile layout it stays hidden but still holds the text that buildCards copies.
  empty_ = new QLabel(table_->viewport());
  empty_->setObjectName(n + ".empty");
  setKind(empty_, "empty");
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setTextFormat(Qt::RichText);  // the grey hint line; both texts escaped
  empty_->setText(dataTableEmptyText(options_.plural, options_.emptyHint));
  empty_->hide();

  loading_ = new LoadingOverlay(n + ".loading", card);
  return card;
}

QString CustomDataTable::emptyText() const {
  // What the table's empty label says (set with each view): "Keine …" or the failed load.
  return empty_ ? empty_->text() : QString();
}

void CustomDataTable::setEmptyHint(const QString& hint) {
  if (options_.emptyHint == hint) return;
  options_.emptyHint = hint;
  setView(view_);
}

void CustomDataTable::rowClicked(int row) {
  // While a selection is active, a click or Enter on a row goes to selectElement instead of
  // opening the record. Table, cards and keyboard all come through here.
  if (options_.selectable && view_.selectionActive && options_.selectElement) {
    options_.selectElement(row);
    return;
  }
  if (options_.openRow) options_.openRow(row);
}

void CustomDataTable::buildCards() {
  const std::vector<DataRow> rows = view_.rows.value_or(std::vector<DataRow>{});
  std::vector<QColor> colors;
  // The colours come from the model, so setMarks must have run for this view before; setView keeps
  // that order.
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) colors.push_back(model_->rowColor(i));
  const QString none = rows.empty() ? emptyText() : QString();
  // Nothing is rebuilt when rows, colours and empty text are as before, which keeps the cards on
  // screen. The text counts only for an empty page, where a new failure must show.
  if (cardsBuilt_ && rows == cardRows_ && colors == cardColors_ && none == cardsEmptyText_) {
    cardRows_ = rows;  // the taps of the new state
    return;
  }
  cardsBuilt_ = true;
  cardsEmptyText_ = empty_->text();
  cardRows_ = rows;
  cardColors_ = colors;
  cardsEmptyText_ = none;
  clearLayoutWidgets(cardsColumn_);
  const Theme& t = currentTheme();
  const int columns = static_cast<int>(options_.columns.size());
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    auto* content = new QWidget(cardsBody_);
    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto* fields = new QVBoxLayout;
    fields->setSpacing(4);
    // The title line: number and name in bold, the status as a pill at its right.
    bool titled = false, pillColumn = false;
    // One title column is enough to give the cards a title line. Without one, each value stands on
    // its own line after its column's name, if it has one.
    for (const DataColumn& dc : options_.columns) {
      titled |= dc.card == DataColumn::Card::title;
      pillColumn |= dc.card == DataColumn::Card::pill;
    }
    QHBoxLayout* titleRow = nullptr;
    QHBoxLayout* pillRow = nullptr;
    if (titled) {
      titleRow = new QHBoxLayout;
      titleRow->setSpacing(8);
      pillRow = new QHBoxLayout;
      pillRow->setSpacing(6);
      auto* top = new QHBoxLayout;
      top->setSpacing(8);
      top->addLayout(titleRow, 1);
      top->addLayout(pillRow, 0);
      fields->addLayout(top);
    }
    // The last column (the screens' edit column) is the pencil at the right instead.
    for (int c = 0; c + 1 < columns && c < static_cast<int>(rows[r].size()); ++c) {
      const DataCell& cell = rows[r][c];
      // Cells with neither text nor icon get no line; that includes those holding only a picture
      // or a swatch.
      if (cell.text.isEmpty() && !cell.icon) continue;
      const DataColumn::Card place = options_.columns[c].card;
      if (place == DataColumn::Card::hidden) continue;
      const bool inTitle = titled && place == DataColumn::Card::title && !cell.badge;
      // A status the table shows as the row's colour is a pill of that colour here.
      std::optional<QColor> pill = cell.badge;
      // A pill column without a badge of its own takes the row's colour, and the outline colour
      // when the row has none.
      if (!pill && place == DataColumn::Card::pill && !cell.text.isEmpty())
        pill = colors[r].isValid() ? colors[r] : t.outline;
      // Where a column is named the pill, other badges (amounts) stay on their own line.
      const bool asPill = titled && (place == DataColumn::Card::pill
                                         ? pill.has_value() || cell.icon.has_value()
                                         : pill.has_value() && !pillColumn);
      // The handler looks the cell up at the time of the click, because buildCards may have
      // replaced cardRows_ without making new cards; a stored tap would belong to the old state.
      // The bounds are tested since the rows may have been cleared by then.
      const std::function<void()> tap =
          cell.onTap ? [this, r, c] {
            if (r < static_cast<int>(cardRows_.size()) && c < static_cast<int>(cardRows_[r].size()) &&
                cardRows_[r][c].onTap)
              cardRows_[r][c].onTap();
          }
                     : std::function<void()>();
      auto* fieldLine = new DataCardLine(tap, content);
      fieldLine->setObjectName(options_.name + QStringLiteral(".card%1.line%2").arg(r).arg(c));
      auto* row = new QHBoxLayout(fieldLine);
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(0);
      const DataColumn& shownColumn = options_.columns[c];
      const QString title =
          shownColumn.cardLabel.isEmpty() ? shownColumn.label : shownColumn.cardLabel;
      // A column without a title (an action icon) shows no lone colon; with a title line
      // the other values take their column's name as a quiet caption instead.
      auto* label = new QLabel(title.isEmpty() ? QString()
                               : titled     ? title + QStringLiteral("  ")
                                            : title + QStringLiteral(":  "),
                               fieldLine);
      setKind(label, titled ? "muted" : "subheading");
      label->setVisible(!title.isEmpty() && !inTitle && !asPill);
      row->addWidget(label);
      QLabel* value = nullptr;
      if (pill) {
        value = new DataBadgeLabel(*pill, fieldLine);
        value->setText(cell.text);
      } else if (cell.icon) {
        value = new QLabel(fieldLine);
        value->setPixmap(makeIcon(*cell.icon, cell.iconColor.value_or(t.accent)).pixmap(20, 20));
      } else {
        value = new DataCardValue(cell.text, options_.columns[c].whole, fieldLine);
      }
      if (inTitle) setKind(value, "subtitle");
      // Clicks fall through both labels to the field line, which takes them for the cell's tap or
      // lets them go to the card.
      value->setAttribute(Qt::WA_TransparentForMouseEvents);
      label->setAttribute(Qt::WA_TransparentForMouseEvents);
      row->addWidget(value, pill ? 0 : 1);
      if (pill && !asPill) row->addStretch(1);
      if (inTitle)
        titleRow->addWidget(fieldLine, 0);
      else if (asPill)
        pillRow->addWidget(fieldLine, 0, Qt::AlignTop);
      else
        fields->addWidget(fieldLine);
    }
    if (titleRow) titleRow->addStretch(1);
    line->addLayout(fields, 1);
    auto* edit = new QLabel(content);
    edit->setPixmap(makeIcon(Icon::edit, t.accent).pixmap(20, 20));
    line->addWidget(edit, 0, Qt::AlignVCenter);
    // A card without the 3 px status border keeps its room: the texts of all cards line up.
    DataCellOptions cellOptions{.flex = 1, .inset = 11, .onTap = [this, r] { rowClicked(r); }};
    if (colors[r].isValid()) {
      cellOptions.borderColor = colors[r];
      cellOptions.inset = 8;
    }
    auto* cardCell = new CustomDataCell(content, cellOptions, cardsBody_);
    cardCell->setObjectName(options_.name + QStringLiteral(".card") + QString::number(r));
    cardsColumn_->addWidget(cardCell);
  }
  if (rows.empty()) {
    // An empty page says so, as the table does; a blank card looks broken.
    auto* label = new QLabel(none, cardsBody_);
    label->setObjectName(options_.name + QStringLiteral(".cardsEmpty"));
    setKind(label, "empty");
    label->setTextFormat(Qt::RichText);
    label->setAlignment(Qt::AlignCenter);
    cardsColumn_->addSpacing(24);
    if (empty_->property("failed").toBool()) {
      label->setWordWrap(true);  // a failure's text wraps in a narrow window
      // Added without an alignment so that it gets the full width; an aligned label would be held
      // to its size hint.
      cardsColumn_->addWidget(label);
    } else {
      cardsColumn_->addWidget(label, 0, Qt::AlignHCenter);
    }
  }
  cardsColumn_->addStretch(1);
}

void CustomDataTable::fitColumns() {
  // The mobile layout shows cards; the hidden table keeps its columns until it is back.
  if (!table_ || mobile_) return;
  // Measuring goes by the page's values, so it is done again only for new rows or another font.
  // setView clears needsMeasured_ when the model took a changed page; a resize or a hidden column
  // works with the kept needs.
  if (!needsMeasured_ || measuredFont_ != table_->font()) {
    needs_ = measureColumnNeeds(options_.columns, model_->rows(), table_->font(),
                                2 * kTableCellPadding + 4);
    measuredFont_ = table_->font();
    needsMeasured_ = true;
  }
  auto* header = table_->horizontalHeader();
  const int first = model_->firstDataColumn();
  int available = table_->viewport()->width();
  if (options_.selectable) available -= header->sectionSize(0);
  for (std::size_t i = 0; i < needs_.size(); ++i) {
    ColumnNeed& need = needs_[i];
    need.hidden = i < hiddenByList_.size() && hiddenByList_[i];
    // The header's own measure: its font, padding and frame as the style draws them.
    need.title =
        options_.columns[i].label.isEmpty()
            ? 40
            : static_cast<DataTableHeader*>(header)->titleWidth(first + static_cast<int>(i)) + 4;
  }
  const ColumnShares shares = shareColumns(needs_, std::max(0, available));
  for (std::size_t i = 0; i < needs_.size(); ++i) {
    const int section = first + static_cast<int>(i);
    // A column is out either because the list hides it or because shareColumns found no room. Both
    // are decided anew on each call, so a column that stepped out can return when the window
    // grows.
    const bool hidden = needs_[i].hidden || shares.steppedOut[i];
    if (header->isSectionHidden(section) != hidden) header->setSectionHidden(section, hidden);
    if (!hidden) header->resizeSection(section, std::max(40, shares.widths[i]));
  }
  model_->setSteppedOut(shares.steppedOut);
}

void CustomDataTable::setColumnShown(int column, bool shown) {
  if (column < 0 || column >= static_cast<int>(options_.columns.size())) return;
  hiddenByList_.resize(options_.columns.size(), false);
  if (hiddenByList_[column] == !shown) return;
  hiddenByList_[column] = !shown;
  // In the mobile layout this returns at once, but the flag is kept and takes effect when
  // setMobile brings the table back.
  fitColumns();
}

void CustomDataTable::setView(const DataTableView& view) {
  // view may be view_ itself: the constructor, setMobile and setEmptyHint pass it to draw the
  // state again.
  view_ = view;
  // Three cases: rows are given and replace the page; no rows and not loading empties it; no rows
  // while loading leaves the old page standing under the overlay. Only a real change makes
  // fitColumns measure again.
  if (view.rows ? model_->setRows(*view.rows) : !view.loading && model_->setRows({}))
    needsMeasured_ = false;
  fitColumns();
  // After setRows, because the marks belong to the new rows and the changed range is taken from
  // them.
  model_->setMarks(view.rowColors, view.selected);
  // A page that could not be read has no count and says why instead of "Keine …".
  const bool failed = view.failure && !view.loading && !view.rows;
  const QString prefix = view.countPrefix.value_or(options_.countPrefix);
  // Reads for example "Offene Aufträge (12)" with a prefix, "Aufträge (12)" without, and only
  // "Aufträge" after a failed load.
  count_->setText((prefix.isEmpty() ? QString() : prefix + " ") + options_.plural +
                  (failed ? QString() : " (" + dataTableNumber(view.total) + ")"));
  QString empty;
  if (failed) {
    // The German sentence the message bar shows, not the backend's report.
    const QString said = view.failure ? userFacingFailure(*view.failure).shown : QString();
    const QString detail = (said.isEmpty() ? QString() : said + " – ") +
                           QStringLiteral("„Neu laden“ versucht es erneut.");
    empty = (options_.plural + QStringLiteral(" konnten nicht geladen werden")).toHtmlEscaped() +
            QStringLiteral("<br><span style=\"color:%1\">%2</span>")
                .arg(currentTheme().muted.name(), detail.toHtmlEscaped());
  } else {
    empty = dataTableEmptyText(options_.plural, view.emptyHint.value_or(options_.emptyHint));
  }
  if (empty_->text() != empty) empty_->setText(empty);
  // Read back by buildCards and placeEmptyText, so it has to be set before either runs.
  empty_->setProperty("failed", failed);
  pager_->setPage(view.offset, view.total);
  if (mobile_) {
    // Cards only once loaded: a spinner instead while loading, nothing for an empty page.
    if (!view.loading) buildCards();
    cards_->setVisible(!view.loading);
    empty_->hide();
  } else {
    // While loading the label stays away even over an empty table, as it is not yet known whether
    // there are rows.
    empty_->setVisible(!view.loading && model_->empty());
    placeEmptyText();
  }
  loading_->setActive(view.loading);
  updateStatistics();
}

void CustomDataTable::setMobile(bool mobile) {
  if (mobile == mobile_) return;
  mobile_ = mobile;
  if (menu_) menu_->setVisible(mobile);
  for (QWidget* w : desktopOnly_) w->setVisible(!mobile);
  pager_->setIndicatorVisible(!mobile);
  listColumn_->setContentsMargins(1, 1, 1, mobile ? 1 : 8);
  table_->setVisible(!mobile);
  cards_->setVisible(mobile);
  // The cards are made afresh from the rows shown.
  cardRows_.clear();
  cardColors_.clear();
  // Brings the newly shown half up to date: setView fills only the layout in use, and fitColumns
  // does nothing while mobile_ is set.
  setView(view_);
  // Compact is not the same as mobile: a desktop window 600 wide keeps its table but gets the
  // compact header and search bar.
  setCompact(mobile || width() < 640);
  updateGeometry();
}

void CustomDataTable::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  setCompact(mobile_ || width() < 640);
}

void CustomDataTable::setCompact(bool compact) {
  // Called on each resize; only a real switch goes on. The code below relies on that: run twice in
  // a row for compact, it would add a second stretch.
  if (compact == compact_) return;
  compact_ = compact;
  if (filterRow_ && searchRow_) {
    // Narrow: no "Zurücksetzen" (the field clears as any other), the filter switches on a
    // line of their own under the search field.
    reset_->setVisible(!compact);
    if (compact) {
      searchRow_->removeItem(filterRow_);
      filterRow_->setParent(nullptr);  // a layout with a parent is not taken by another
      filterLine_->addLayout(filterRow_);
      filterLine_->addStretch(1);
    } else {
      while (filterLine_->count() > 0) {
        // takeAt hands over ownership. The stretch is deleted, while filterRow_, which is its own
        // layout item, must live on with its switches.
        QLayoutItem* item = filterLine_->takeAt(0);
        if (item->layout() != filterRow_) delete item;
      }
      // Needed for the constructor's call on a wide window, where filterRow_ is still in
      // searchRow_; after a compact phase it finds nothing to remove.
      searchRow_->removeItem(filterRow_);
      filterRow_->setParent(nullptr);
      searchRow_->insertLayout(searchRow_->indexOf(search_) + 1, filterRow_);
    }
  }
  const QString label = add_->accessibleName();
  add_->setText(compact ? QString() : label);
  add_->setIcon(compact ? makeIcon(Icon::add, currentTheme().onPrimary) : QIcon());
  add_->setToolTip(compact ? label : QString());
  add_->setProperty("compact", compact);
  // A style sheet rule on a dynamic property is not evaluated again by itself when the property
  // changes; unpolish and polish force it.
  add_->style()->unpolish(add_);
  add_->style()->polish(add_);
  layout()->setContentsMargins(pageMargins(compact));
}

void CustomDataTable::reload() {
  // onReload comes first; then the same page is asked for with the same query, so the user keeps
  // their place.
  if (options_.onReload) options_.onReload();
  if (options_.changePage) options_.changePage(view_.offset, view_.query);
}

void CustomDataTable::placeEmptyText() {
  const QRect area = table_->viewport()->rect();
  // A failure's text may be long: it wraps within the table instead of running past it.
  const bool failed = empty_->property("failed").toBool();
  empty_->setWordWrap(failed);
  if (failed) {
    // A viewport of 800 gives 520, one of 300 gives 268, and one of 100 gives the floor of 120.
    empty_->setFixedWidth(std::max(120, std::min(520, area.width() - 32)));
  } else {
    // Undoes setFixedWidth from an earlier failure, which sets both limits.
    empty_->setMinimumWidth(0);
    empty_->setMaximumWidth(QWIDGETSIZE_MAX);
  }
  empty_->adjustSize();
  empty_->move(area.center() - QPoint(empty_->width() / 2, empty_->height() / 2));
}

bool CustomDataTable::eventFilter(QObject* watched, QEvent* event) {
  if (watched == table_->viewport()) {
    switch (event->type()) {
      case QEvent::MouseMove: {
        // Below the last row indexAt gives an invalid index, whose row is -1, the value for no
        // hover. The whole viewport is repainted because the fill runs across all cells of both
        // the old and the new row.
        const int row =
            table_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).row();
        if (row != model_->hoveredRow) {
          model_->hoveredRow = row;
          table_->viewport()->update();
        }
        break;
      }
      case QEvent::Leave:
        model_->hoveredRow = -1;
        table_->viewport()->update();
        break;
      case QEvent::Resize:
        // The viewport's size also changes with the vertical scroll bar, not just with the window,
        // and both the label and the column widths depend on it.
        placeEmptyText();
        fitColumns();
        break;
      default:
        break;
    }
  } else if (watched == table_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && table_->currentIndex().isValid()) {
      rowClicked(table_->currentIndex().row());
      return true;
    }
    if (key == Qt::Key_Space && options_.selectable && options_.selectElement &&
        table_->currentIndex().isValid()) {
      // Unlike Enter, the space bar selects even when no selection is active yet, so a selection
      // can be started from the keyboard.
      options_.selectElement(table_->currentIndex().row());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace korvanto
