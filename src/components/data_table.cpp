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
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <map>

#include "components/buttons.h"
#include "components/list_paging.h"
#include "components/loading_overlay.h"
#include "components/theme.h"

namespace korvanto {

class DataTableModel : public QAbstractTableModel {
 public:
  DataTableModel(std::vector<DataColumn> columns, QObject* parent)
      : QAbstractTableModel(parent), columns_(std::move(columns)) {}

  // Resets the view only when the page really changed.
  void setRows(std::vector<DataRow> rows) {
    if (rows == rows_) return;
    beginResetModel();
    rows_ = std::move(rows);
    hoveredRow = -1;
    endResetModel();
  }
  bool empty() const { return rows_.empty(); }

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rowCount() ||
        index.column() >= static_cast<int>(rows_[index.row()].size()))
      return {};
    const DataCell& cell = rows_[index.row()][index.column()];
    switch (role) {
      case Qt::DisplayRole:
        return cell.text;
      case Qt::ToolTipRole:
        return cell.tooltip.isEmpty() ? QVariant() : QVariant(cell.tooltip);
      case Qt::DecorationRole:
        return cell.icon ? QVariant(icon(*cell.icon)) : QVariant();
      default:
        return {};
    }
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || section >= static_cast<int>(columns_.size())) return {};
    if (role == Qt::DisplayRole) return columns_[section].label;
    if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
  }

  int hoveredRow = -1;

 private:
  QIcon icon(Icon which) const {
    auto it = icons_.find(which);
    if (it == icons_.end())
      it = icons_.emplace(which, makeIcon(which, currentTheme().accent)).first;
    return it->second;
  }

  std::vector<DataColumn> columns_;
  std::vector<DataRow> rows_;
  mutable std::map<Icon, QIcon> icons_;
};

namespace {

constexpr int kRowHeight = 48;
constexpr int kCellPadding = 12;

// Rows as the lists show them: the hovered or current row filled, a thin line under
// each row, texts on at most two lines, icons centred.
class RowDelegate : public QStyledItemDelegate {
 public:
  RowDelegate(DataTableModel* model, QObject* parent)
      : QStyledItemDelegate(parent), model_(model) {}

  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const Theme& t = currentTheme();
    p->save();
    const QRect r = option.rect;
    if (index.row() == model_->hoveredRow || (option.state & QStyle::State_Selected))
      p->fillRect(r, t.hover);
    p->setPen(t.outline);
    p->drawLine(r.bottomLeft(), r.bottomRight());
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    if (!icon.isNull()) {
      const QRect box(r.center().x() - 10, r.center().y() - 10, 20, 20);
      icon.paint(p, box);
    } else {
      p->setPen(t.onSurface);
      p->setFont(option.font);
      drawTwoLines(p, option.font, r.adjusted(kCellPadding, 0, -kCellPadding, 0),
                   index.data(Qt::DisplayRole).toString().simplified());
    }
    p->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    return {s.width() + 2 * kCellPadding, kRowHeight};
  }

 private:
  static void drawTwoLines(QPainter* p, const QFont& font, const QRect& r, const QString& text) {
    if (text.isEmpty() || r.width() <= 0) return;
    const QFontMetrics fm(font);
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrap);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (first.isValid()) first.setLineWidth(r.width());
    QTextLine second = layout.createLine();
    if (second.isValid()) second.setLineWidth(r.width());
    layout.endLayout();
    if (!first.isValid()) return;
    lines << text.mid(first.textStart(), first.textLength()).trimmed();
    if (second.isValid())
      lines << fm.elidedText(text.mid(second.textStart()).trimmed(), Qt::ElideRight, r.width());
    const int h = fm.height();
    int y = r.center().y() - (h * static_cast<int>(lines.size())) / 2 + 1;
    for (const QString& line : lines) {
      p->drawText(QRect(r.x(), y, r.width(), h), Qt::AlignLeft | Qt::AlignVCenter, line);
      y += h;
    }
  }

  DataTableModel* model_;
};

QString number(long long v) {
  return QString::number(v);
}

}  // namespace

CustomDataTable::CustomDataTable(DataTableOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
  setObjectName(options_.name);
  setKind(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 16, 24, 24);
  column->setSpacing(16);
  column->addWidget(buildHeader());
  if (options_.queryData) column->addWidget(buildSearchBar());
  column->addWidget(buildListCard(), 1);
  setView(view_);
}

QWidget* CustomDataTable::buildHeader() {
  const QString& n = options_.name;
  auto* header = new QWidget(this);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  if (options_.onBack)
    row->addWidget(makeIconButton(n + ".back", Icon::back, QStringLiteral("Zurück"),
                                  options_.onBack, "flat", header));
  auto* title = new QLabel(options_.title.isEmpty() ? options_.plural : options_.title, header);
  title->setObjectName(n + ".title");
  setKind(title, "heading");
  row->addWidget(title);
  row->addStretch(1);
  if (options_.showCsv && options_.csvExport)
    row->addWidget(makeIconButton(n + ".export", Icon::exportFile, QStringLiteral("Exportieren"),
                                  options_.csvExport, "tool", header));
  if (options_.showCsv && options_.csvImport)
    row->addWidget(makeIconButton(n + ".import", Icon::importFile, QStringLiteral("Importieren"),
                                  options_.csvImport, "tool", header));
  row->addWidget(makeIconButton(
      n + ".reload", Icon::reload, QStringLiteral("Neu laden"), [this] { reload(); }, "tool",
      header));
  row->addSpacing(6);
  const QString noun = options_.addNoun.isEmpty() ? options_.singular : options_.addNoun;
  add_ = makeActionButton(
      n + ".add", {.text = noun + QStringLiteral(" anlegen"), .saveIcon = false},
      [this] {
        if (options_.addElement) options_.addElement();
      },
      header);
  add_->setAccessibleName(add_->text());
  row->addWidget(add_);
  return header;
}

QWidget* CustomDataTable::buildSearchBar() {
  auto* card = new QFrame(this);
  card->setObjectName(options_.name + ".searchBar");
  setKind(card, "card");
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(20, 14, 20, 16);
  column->setSpacing(10);
  auto* label = new QLabel(QStringLiteral("Suchtext eingeben"), card);
  setKind(label, "subheading");
  column->addWidget(label);
  auto* row = new QHBoxLayout;
  row->setSpacing(16);
  search_ = new QLineEdit(card);
  search_->setObjectName(options_.name + ".search");
  search_->setPlaceholderText(QStringLiteral("Suche nach ") + options_.searchArticle +
                              QStringLiteral(" ") + options_.singular);
  search_->setClearButtonEnabled(false);
  search_->addAction(makeIcon(Icon::search, currentTheme().accent), QLineEdit::LeadingPosition);
  search_->setMinimumWidth(200);
  search_->setMaximumWidth(440);
  label->setBuddy(search_);
  // Every change searches at once, from the first page.
  connect(search_, &QLineEdit::textEdited, this,
          [this](const QString& text) { options_.queryData(text, false); });
  row->addWidget(search_, 1);
  row->addWidget(makeActionButton(
      options_.name + ".reset", {.text = QStringLiteral("Zurücksetzen"), .saveIcon = false},
      [this] {
        search_->clear();
        options_.queryData(QString(), true);
      },
      card));
  row->addStretch(0);
  column->addLayout(row);
  return card;
}

QWidget* CustomDataTable::buildListCard() {
  const QString& n = options_.name;
  const Theme& t = currentTheme();
  auto* card = new QFrame(this);
  card->setObjectName(n + ".listCard");
  setKind(card, "card");
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(1, 1, 1, 8);
  column->setSpacing(0);

  auto* top = new QHBoxLayout;
  top->setContentsMargins(18, 12, 12, 12);
  top->setSpacing(8);
  count_ = new QLabel(card);
  count_->setObjectName(n + ".count");
  setKind(count_, "count");
  top->addWidget(count_);
  top->addStretch(1);
  previous_ = makeIconButton(
      n + ".previousPage", Icon::previous, QStringLiteral("Vorherige Seite"),
      [this] {
        if (view_.offset - kListPageSize >= 0 && options_.changePage)
          options_.changePage(view_.offset - kListPageSize, view_.query);
      },
      "flat", card);
  indicator_ = new QPushButton(card);
  indicator_->setObjectName(n + ".pageIndicator");
  setKind(indicator_, "pager");
  indicator_->setCursor(Qt::PointingHandCursor);
  connect(indicator_, &QPushButton::clicked, this, [this] {
    if (options_.changePage) options_.changePage(0, view_.query);
  });
  next_ = makeIconButton(
      n + ".nextPage", Icon::next, QStringLiteral("Nächste Seite"),
      [this] {
        if (view_.offset + kListPageSize < view_.total && options_.changePage)
          options_.changePage(view_.offset + kListPageSize, view_.query);
      },
      "flat", card);
  top->addWidget(previous_);
  top->addWidget(indicator_);
  top->addWidget(next_);
  column->addLayout(top);

  model_ = new DataTableModel(options_.columns, this);
  table_ = new QTableView(card);
  table_->setObjectName(n + ".table");
  table_->setModel(model_);
  table_->setItemDelegate(new RowDelegate(model_, table_));
  table_->setShowGrid(false);
  table_->setWordWrap(false);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  table_->setMouseTracking(true);
  table_->viewport()->setCursor(Qt::PointingHandCursor);
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setDefaultSectionSize(kRowHeight);
  auto* header = table_->horizontalHeader();
  header->setHighlightSections(false);
  header->setSectionsClickable(false);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header->setMinimumSectionSize(40);
  for (int i = 0; i < static_cast<int>(options_.columns.size()); ++i) {
    const DataColumn& c = options_.columns[i];
    switch (c.size) {
      case DataColumn::Size::small:
        header->setSectionResizeMode(i, QHeaderView::Fixed);
        header->resizeSection(i, 120);
        break;
      case DataColumn::Size::large:
        header->setSectionResizeMode(i, QHeaderView::Stretch);
        break;
      case DataColumn::Size::fixed:
        header->setSectionResizeMode(i, QHeaderView::Fixed);
        header->resizeSection(i, c.width);
        break;
    }
  }
  connect(table_, &QTableView::clicked, this, [this](const QModelIndex& index) {
    if (index.isValid() && options_.openRow) options_.openRow(index.row());
  });
  table_->installEventFilter(this);
  table_->viewport()->installEventFilter(this);
  column->addWidget(table_, 1);

  empty_ = new QLabel(table_->viewport());
  empty_->setObjectName(n + ".empty");
  setKind(empty_, "empty");
  empty_->setAlignment(Qt::AlignCenter);
  QString emptyText = QStringLiteral("Keine ") + options_.plural;
  if (!options_.emptyHint.isEmpty())
    emptyText =
        emptyText.toHtmlEscaped() + QStringLiteral("<br><span style=\"color:%1\">%2</span>")
                                        .arg(t.muted.name(), options_.emptyHint.toHtmlEscaped());
  empty_->setText(emptyText);
  empty_->hide();

  loading_ = new LoadingOverlay(n + ".loading", card);
  return card;
}

void CustomDataTable::setView(const DataTableView& view) {
  view_ = view;
  if (view.rows)
    model_->setRows(*view.rows);
  else if (!view.loading)
    model_->setRows({});
  count_->setText((options_.countPrefix.isEmpty() ? QString() : options_.countPrefix + " ") +
                  options_.plural + " (" + number(view.total) + ")");
  const long long pages = (view.total + kListPageSize - 1) / kListPageSize;
  const long long page = (view.offset + kListPageSize - 1) / kListPageSize + 1;
  indicator_->setText(number(page) + " / " + number(pages));
  const long long first = std::min(view.total, view.offset + 1);
  const long long last = std::min(view.total, view.offset + kListPageSize);
  indicator_->setToolTip(view.total > 0 ? number(first) + QStringLiteral("–") + number(last) +
                                              QStringLiteral(" von ") + number(view.total) +
                                              QStringLiteral(" · zur ersten Seite")
                                        : QString());
  // Grey arrows do nothing; they stay enabled so the keyboard focus never jumps.
  const Theme& t = currentTheme();
  const bool canBack = view.offset - kListPageSize >= 0;
  const bool canForward = view.offset + kListPageSize < view.total;
  const QColor grey = t.dark() ? t.muted.darker(170) : t.muted.lighter(160);
  previous_->setIcon(makeIcon(Icon::previous, canBack ? t.onSurface : grey));
  next_->setIcon(makeIcon(Icon::next, canForward ? t.onSurface : grey));
  previous_->setCursor(canBack ? Qt::PointingHandCursor : Qt::ArrowCursor);
  next_->setCursor(canForward ? Qt::PointingHandCursor : Qt::ArrowCursor);
  empty_->setVisible(!view.loading && model_->empty());
  placeEmptyText();
  loading_->setActive(view.loading);
}

void CustomDataTable::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  setCompact(width() < 640);
}

void CustomDataTable::setCompact(bool compact) {
  if (compact == compact_) return;
  compact_ = compact;
  const QString label = add_->accessibleName();
  add_->setText(compact ? QString() : label);
  add_->setIcon(compact ? makeIcon(Icon::add, currentTheme().onPrimary) : QIcon());
  add_->setToolTip(compact ? label : QString());
  add_->setProperty("compact", compact);
  add_->style()->unpolish(add_);
  add_->style()->polish(add_);
  const int side = compact ? 16 : 24;
  layout()->setContentsMargins(side, 16, side, side);
}

void CustomDataTable::reload() {
  if (options_.onReload) options_.onReload();
  if (options_.changePage) options_.changePage(view_.offset, view_.query);
}

void CustomDataTable::placeEmptyText() {
  empty_->adjustSize();
  const QRect area = table_->viewport()->rect();
  empty_->move(area.center() - QPoint(empty_->width() / 2, empty_->height() / 2));
}

bool CustomDataTable::eventFilter(QObject* watched, QEvent* event) {
  if (watched == table_->viewport()) {
    switch (event->type()) {
      case QEvent::MouseMove: {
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
        placeEmptyText();
        break;
      default:
        break;
    }
  } else if (watched == table_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && table_->currentIndex().isValid() &&
        options_.openRow) {
      options_.openRow(table_->currentIndex().row());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace korvanto
