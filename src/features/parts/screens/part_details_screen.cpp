/*
 * Shows one product or one delivery as a page: tiles with its data on top, below them a paged
 * table of the units, or cards in its place on a mobile layout. The bloc owns the state; render
 * turns it into widgets, lets react compare it with the previous state for messages, and only then
 * stores it in shown_. Clicks in the table and on the cards meet in clickCell, which looks up the
 * unit in shown_ and the meaning of the column in columns_, so both must belong to the last
 * render. What the user asks for goes back to the bloc as events or loadUnits calls.
 */
#include "features/parts/screens/part_details_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <map>

#include "components/app_bar.h"
#include "components/buttons.h"
#include "components/changed_elsewhere_dialog.h"
#include "components/clipboard.h"
#include "components/data_cell.h"
#include "components/delete_dialog.h"
#include "components/icon_container.h"
#include "components/loading_overlay.h"
#include "components/masonry_layout.h"
#include "components/message_bar.h"
#include "components/page_host.h"
#include "components/pager.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "components/title_and_value.h"
#include "core/utils/messages.h"
#include "features/parts/dialogs/edit_part_dialog.h"
#include "features/parts/parts_format.h"

namespace korvanto {
namespace {

// The tile alone gets 185 - 20 = 165 as its minimum height; the 20 matches the masonry's spacing,
// so a change of one needs the other.
constexpr int kDetailsTileRow = 185;  // a tile and the gap below it

// One line in a tile. The tooltip carries the long form where the value is shortened, as for the
// devices, and is empty otherwise.
struct DetailsTileRow {
  QString title, value, tooltip;
};

// With reduced colours the given colour gives way to one grey. QColor drops the alpha of a QRgb,
// so the leading FF in the callers' values has no effect.
QColor detailsTileColor(const PartsContext& context, QRgb colour) {
  return context.reducedColor ? QColor(0x9E, 0x9E, 0x9E) : QColor(colour);
}

QString detailsText(const std::string& s) {
  return QString::fromStdString(s);
}

}  // namespace

// The parameters bloc and context are moved from here, so the body has to use bloc_ and context_.
// The widgets are built first and the bloc is bound in the last statement, because render works on
// them without null checks.
PartDetailsScreen::PartDetailsScreen(std::shared_ptr<PartDetailsBloc> bloc, PartsContext context,
                                     PageHost& pages, QWidget* parent)
    : QWidget(parent), bloc_(std::move(bloc)), context_(std::move(context)), pages_(pages) {
  setObjectName(QStringLiteral("partDetailsScreen"));
  setKind(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  // Product or delivery is decided once, here. The edit button, the archive switch and the search
  // are hidden for a delivery, and render does not show them again.
  const bool delivery = bloc_->state().delivery;

  bar_ = new CustomAppBar(QStringLiteral("partDetails"), [this] { leave(); }, this);
  bar_->setTitle(delivery ? QStringLiteral("Lieferungsdetails") : QStringLiteral("Produktdetails"));
  // Becomes null when the page is destroyed, so a callback that is run later does nothing instead
  // of reaching into a freed page.
  QPointer<PartDetailsScreen> self(this);
  edit_ = makeActionButton(
      QStringLiteral("partDetails.edit"),
      {.text = QStringLiteral("Bearbeiten"), .saveIcon = false, .icon = Icon::edit,
       .expanded = false},
      [self] {
        if (self) showEditPartDialog(self, self->bloc_, self->context_, {});
      },
      bar_);
  // The button is made in both cases, so edit_ is not null for a delivery either; there it stays a
  // hidden child of the bar.
  edit_->setVisible(!delivery);
  if (!delivery) bar_->setButton(edit_);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scroll);
  body->setObjectName(QStringLiteral("partDetails.body"));
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(20);

  tiles_ = new QWidget(body);
  tiles_->setObjectName(QStringLiteral("partDetails.tiles"));
  // A window 1400 wide gives 1400 / 500 = 2 columns; one 480 wide gives 0, which max lifts to 1.
  // The lambda ignores the width it is handed and asks the window.
  auto* masonry = new MasonryLayout(tiles_);
  masonry->setContentsMargins(0, 0, 0, 0);
  masonry->setSpacings(20, 20);
  // As many columns as 500 go into the window's width; one at least.
  masonry->setColumns([this](int) { return std::max(1, window()->width() / 500); });
  column->addWidget(tiles_);

  unitSection_ = new QFrame(body);
  unitSection_->setObjectName(QStringLiteral("partDetails.units"));
  setKind(unitSection_, "card");
  auto* section = new QVBoxLayout(unitSection_);
  section->setContentsMargins(16, 12, 16, 16);
  section->setSpacing(10);
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  // The tooltip set here fits the start with the available units; render swaps it, and the icon's
  // colour, whenever the archive is switched.
  archive_ = makeIconButton(
      QStringLiteral("partDetails.archive"), Icon::archive,
      QStringLiteral("Verwendete Produkte\nanzeigen"),
      [self] {
        if (self) self->bloc_->add(SwitchArchive{});
      },
      "tool", unitSection_);
  search_ = new CustomTextField(QStringLiteral("partDetails.search"),
                                {.hint = QStringLiteral("Suchtext eingeben"),
                                 .width = 200,
                                 .showLabel = false,
                                 .finishOnTapOutside = false,
                                 .storeLimit = 0},  // a search, not stored
                                unitSection_);
  search_->setMaximumWidth(200);
  search_->setMinimumWidth(110);
  // A change of the text asks for units with the new text and names no offset; the pager below
  // does the reverse and passes an offset alone.
  search_->setOnChanged([self] {
    if (self) self->bloc_->loadUnits(std::nullopt, self->search_->text().toStdString());
  });
  archive_->setVisible(!delivery);
  search_->setVisible(!delivery);
  heading_ = new QLabel(unitSection_);
  heading_->setObjectName(QStringLiteral("partDetails.heading"));
  setKind(heading_, "subheading");
  // On a narrow window the heading gives way before the controls do.
  heading_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  heading_->setMinimumWidth(0);
  pager_ = new Pager(
      QStringLiteral("partDetails"), [this](long long offset) { bloc_->loadUnits(offset); },
      unitSection_);
  // The order counts: archive 0, search 1, heading 2, pager 3. placeHeading takes the heading out
  // of place 2 and puts it back there by number, so a new widget before it must shift those
  // numbers.
  row->addWidget(archive_, 0, Qt::AlignVCenter);
  row->addWidget(search_, 0, Qt::AlignVCenter);
  row->addWidget(heading_, 1, Qt::AlignVCenter);
  row->addWidget(pager_);
  section->addLayout(row);
  // Kept because placeHeading moves the heading between this row and the section's own layout.
  unitRow_ = row;
  // The section's width decides where the heading goes, so its resizes are watched rather than
  // those of the page.
  unitSection_->installEventFilter(this);

  // The table serves as a list of click targets: no editing, no selection, no focus. What a click
  // does depends on the column and is settled in clickCell.
  table_ = new QTableWidget(unitSection_);
  table_->setObjectName(QStringLiteral("partDetails.table"));
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionMode(QAbstractItemView::NoSelection);
  table_->setFocusPolicy(Qt::NoFocus);
  table_->verticalHeader()->hide();
  table_->setShowGrid(false);
  table_->setMouseTracking(true);
  table_->setMinimumHeight(320);
  table_->setMinimumWidth(0);
  table_->horizontalHeader()->setMinimumSectionSize(40);
  table_->horizontalHeader()->setHighlightSections(false);
  // Titles stand where their left-aligned values start.
  table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Row and column arrive as positions in the current page of units and in columns_; neither table
  // nor header is sorted or reordered here, so the numbers can be used directly.
  connect(table_, &QTableWidget::cellClicked, this,
          [this](int r, int c) { clickCell(r, c); });
  section->addWidget(table_, 1);
  // Stands below the table in the same section. rebuildCards shows one of the two and hides the
  // other.
  cards_ = new QWidget(unitSection_);
  cards_->setObjectName(QStringLiteral("partDetails.cards"));
  auto* cardColumn = new QVBoxLayout(cards_);
  cardColumn->setContentsMargins(0, 0, 0, 0);
  cardColumn->setSpacing(8);
  section->addWidget(cards_);
  cards_->hide();
  // A child of the table outside any layout: rebuildTable gives it its place, and it disappears
  // together with the table when cards are shown.
  empty_ = new QLabel(QStringLiteral("Keine Produkte"), table_);
  empty_->setObjectName(QStringLiteral("partDetails.empty"));
  setKind(empty_, "muted");
  empty_->setAlignment(Qt::AlignCenter);
  tableLoading_ = new LoadingOverlay(QStringLiteral("partDetails.tableLoading"), table_);
  column->addWidget(unitSection_, 1);
  scroll->setWidget(body);

  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  page->addWidget(bar_);
  page->addWidget(scroll, 1);
  // Created after the bar and the scroll area, so it lies above them in the stacking order of the
  // page's children.
  loading_ = new LoadingOverlay(QStringLiteral("partDetails.loading"), this);

  // Comes last because render needs the widgets and layouts made above.
  bloc_->bind(this, [this](const PartDetailsState& state) { render(state); });
}

// The bloc ends with its page even though it is held by a shared pointer, so one bloc cannot serve
// a second page that lives longer.
PartDetailsScreen::~PartDetailsScreen() {
  bloc_->close();
}

// The resize is only observed; the base class's answer is passed on, so the section still handles
// the event itself.
bool PartDetailsScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == unitSection_ && event->type() == QEvent::Resize) placeHeading();
  return QWidget::eventFilter(watched, event);
}

// Adds up the width the row needs with the whole heading in it and moves the heading if the
// section offers less. render calls it after setting the heading and the pager, since both change
// that sum.
void PartDetailsScreen::placeHeading() {
  // The heading stays in the row only when it fits there whole; squeezed, it showed a
  // stray first letter beside the search field. Otherwise it takes the line above.
  auto* section = static_cast<QVBoxLayout*>(unitSection_->layout());
  const QMargins margins = section->contentsMargins();
  // Say the heading wants 180, the archive button 36, the search 200 and the pager 150, with a
  // spacing of 10 for each control: 180 + 46 + 210 + 160 = 596. A section 600 wide has 600 - 16 -
  // 16 = 568 left, so the heading moves up. isHidden is asked because isVisible is also false
  // while the page is not yet on screen, which would leave the controls out of the sum.
  int need = heading_->sizeHint().width();
  for (QWidget* w : {static_cast<QWidget*>(archive_), static_cast<QWidget*>(search_),
                     static_cast<QWidget*>(pager_)})
    if (!w->isHidden()) need += std::min(w->sizeHint().width(), w->maximumWidth()) +
                                unitRow_->spacing();
  const bool above =
      unitSection_->width() - margins.left() - margins.right() < need;
  // The layouts are touched only on a change. headingAbove_ must tell where the heading really is:
  // the branches below work by position, and a wrong flag would remove some other item from place
  // 2.
  if (above == headingAbove_) return;
  headingAbove_ = above;
  if (above) {
    // A stretch takes the heading's place with the same factor 1, so the pager stays at the right
    // edge. Index 0 of the section is the line above the row.
    unitRow_->removeWidget(heading_);
    unitRow_->insertStretch(2, 1);
    section->insertWidget(0, heading_);
  } else {
    section->removeWidget(heading_);
    // takeAt hands the item over to the caller, so it has to be deleted here.
    delete unitRow_->takeAt(2);  // the stretch that held its place
    unitRow_->insertWidget(2, heading_, 1, Qt::AlignVCenter);
  }
}

// The back button and a failed load can both lead here; the flag lets just the first call close
// the page. With the page as context object, the queued call is dropped if the page is destroyed
// before it runs.
void PartDetailsScreen::leave() {
  if (closing_) return;
  closing_ = true;
  // From the event loop: a failure may arrive while the page is still being opened.
  QMetaObject::invokeMethod(this, [this] { pages_.closePage(this); }, Qt::QueuedConnection);
}

// The order built here is the order of the table's columns, and its indexes are what clickCell
// receives. A product with serial numbers outside the archive gets state, productId, supplier,
// noteNumber, ordered, delivered, label and remove, which makes 8; without serial numbers
// productId is missing and supplier moves from index 2 to 1.
std::vector<PartDetailsScreen::Column> PartDetailsScreen::columnsFor(
    const PartDetailsState& s) const {
  std::vector<Column> c{Column::state};
  // Left out only for a loaded product that uses no serial numbers; while the product is not there
  // yet, the column is shown.
  if (s.delivery || !s.part || s.part->useSerial) c.push_back(Column::productId);
  if (s.delivery) {
    c.push_back(Column::partNumber);
    c.push_back(Column::partName);
  } else {
    c.insert(c.end(), {Column::supplier, Column::noteNumber, Column::ordered, Column::delivered});
  }
  if (s.archive || s.delivery) c.push_back(Column::usedIn);
  c.push_back(Column::label);
  c.push_back(Column::remove);
  return c;
}

// The icon columns yield empty strings rather than being skipped, so a title's position in the
// list is its column index.
QStringList PartDetailsScreen::columnTitles() const {
  QStringList out;
  for (int i = 0; i < table_->columnCount(); ++i) {
    auto* item = table_->horizontalHeaderItem(i);
    out << (item ? item->text() : QString());
  }
  return out;
}

// Runs for each state the bloc hands over. shown_ keeps the previous state until the last
// statement, because react needs both; on the first run a default state stands in for the missing
// one.
void PartDetailsScreen::render(const PartDetailsState& state) {
  // Covers the whole page. When just the units are being fetched, the smaller overlay on the table
  // is used instead, and the tiles stay readable.
  loading_->setActive(state.status == PartDetailsStatus::loading);
  // Services have no units to list, so the whole section goes, including its search and pager.
  const bool service = state.part && state.part->service;
  unitSection_->setVisible(!service);
  // The tooltip names what a click would bring, the heading further down what is shown now, so
  // their texts are opposite.
  if (!state.delivery) {
    archive_->setToolTip(state.archive ? QStringLiteral("Verfügbare Produkte\nanzeigen")
                                       : QStringLiteral("Verwendete Produkte\nanzeigen"));
    archive_->setIcon(
        makeIcon(Icon::archive, state.archive ? currentTheme().accent : currentTheme().muted));
  }
  heading_->setText(state.delivery  ? QStringLiteral("Produkte in der Lieferung")
                    : state.archive ? QStringLiteral("Verwendete Produkte")
                                    : QStringLiteral("Verfügbare Produkte"));
  // Must come before placeHeading, which measures the pager's size hint.
  pager_->setPage(state.offset, state.documentCount);
  placeHeading();

  rebuildTiles(state);
  rebuildTable(state);
  react(shown_.value_or(PartDetailsState{}), state);
  shown_ = state;
}

// First collects the tiles as plain data, then compares them with what is on screen, and builds
// widgets only if something differs. This spares the page a rebuild when, for example, only the
// list of units is paged.
void PartDetailsScreen::rebuildTiles(const PartDetailsState& s) {
  std::vector<std::tuple<QString, QColor, Icon, std::vector<DetailsTileRow>>> tiles;
  QWidget* download = nullptr;
  if (s.delivery) {
    std::vector<DetailsTileRow> data, note;
    // A delivery's data is read from its first unit on the current page. While no units are there,
    // the tile appears with its title and no lines.
    const IndividualPart* first =
        s.individualParts && !s.individualParts->empty() ? &s.individualParts->front() : nullptr;
    if (first) {
      data = {{QStringLiteral("Lieferant"), detailsText(first->supplier), {}},
              {QStringLiteral("Lieferscheinnummer"), detailsText(first->deliveryNoteNumber), {}},
              {QStringLiteral("Bestellt am"), parts_format::day(first->orderedOn), {}},
              {QStringLiteral("Geliefert am"), parts_format::day(first->deliveredOn), {}}};
    }
    tiles.emplace_back(QStringLiteral("Lieferdaten"), detailsTileColor(context_, 0xFF673AB7),
                       Icon::send, data);
    tiles.emplace_back(QStringLiteral("Lieferschein"), currentTheme().primary, Icon::document,
                       note);
    if (first && first->deliveryNoteId && !first->deliveryNoteId->empty()) {
      QPointer<PartDetailsScreen> self(this);
      // Made without a parent, so this method must dispose of it: either it is deleted because the
      // tiles are unchanged, or the delivery note's tile adopts it further down.
      download = makeActionButton(
          QStringLiteral("partDetails.download"),
          {.text = QStringLiteral("Herunterladen"), .saveIcon = false, .icon = Icon::importFile},
          [self] {
            if (self) self->bloc_->add(DownloadDeliveryNote{});
          });
      download->setFixedWidth(180);
    }
  } else if (s.part) {
    const Part& p = *s.part;
    // The tile shows the short model names and its tooltip the full devices, one to a line. The
    // order is that of the product's own list, and an id with no loaded device is passed over.
    QStringList models, full;
    for (const auto& id : p.devices)
      for (const auto& d : s.devices.value_or(std::vector<Device>{}))
        if (d.id == id) {
          models << detailsText(d.modell);
          full << parts_format::device(d);
        }
    // Stock figures mean nothing for a service, so they become a dash there instead of a
    // misleading 0.
    auto stock = [&](const QString& v) { return p.service ? QStringLiteral("-") : v; };
    tiles.emplace_back(
        QStringLiteral("Produktdetails"), detailsTileColor(context_, 0xFFFFC107), Icon::dataSet,
        std::vector<DetailsTileRow>{
            {QStringLiteral("Produktnummer"), detailsText(p.partNumber), {}},
            {QStringLiteral("Produktbezeichnung"), detailsText(p.name), {}},
            {QStringLiteral("Geräte"), models.join(QStringLiteral(", ")),
             full.join(QStringLiteral(",\n"))},
            {QStringLiteral("Qualität"), detailsText(p.quality), {}},
            {QStringLiteral("Typ"),
             p.service ? QStringLiteral("Dienstleistung") : QStringLiteral("Teil"), {}}});
    // The available count comes with the product itself, the total from the page's state.
    tiles.emplace_back(
        QStringLiteral("Lagerinformationen"), detailsTileColor(context_, 0xFFE91E63), Icon::storage,
        std::vector<DetailsTileRow>{
            {QStringLiteral("Lager"), stock(detailsText(p.storage)), {}},
            {QStringLiteral("Warnen bei"), stock(QString::number(p.warnAt)), {}},
            {QStringLiteral("Verfügbar"), stock(QString::number(p.availableCount)), {}},
            {QStringLiteral("Insgesamt"), stock(QString::number(s.totalCount)), {}}});
    tiles.emplace_back(QStringLiteral("Preisinformationen"), detailsTileColor(context_, 0xFF4CAF50),
                       Icon::euro,
                       std::vector<DetailsTileRow>{
                           {QStringLiteral("B2B (Netto)"), parts_format::amount(p.priceNettoB2B), {}},
                           {QStringLiteral("B2C (Brutto)"), parts_format::amount(p.priceBruttoB2C), {}},
                           {QStringLiteral("Steuersatz"), parts_format::rate(p), {}}});
  }
  // Rebuilt only when what they show changed.
  QString key = QString::number(context_.reducedColor) + (download ? "d" : "");
  // What a tile shows has to go into this key. Content added to the tiles but not here would stay
  // stale until something else in the key changes. The icon can be left out because it is fixed by
  // the title.
  for (const auto& [title, colour, icon, rows] : tiles) {
    key += title + colour.name();
    for (const auto& r : rows) key += r.title + r.value + r.tooltip;
  }
  if (key == tilesKey_) {
    // The button has no parent yet and no tile will take it, so it would leak without this.
    delete download;
    return;
  }
  tilesKey_ = key;
  auto* masonry = static_cast<MasonryLayout*>(tiles_->layout());
  // takeAt gives up the item, which is then deleted directly. Its widget waits for the event loop,
  // because the click that led to this render may have come from a button inside that very tile.
  while (QLayoutItem* item = masonry->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  int index = 0;
  for (const auto& [title, colour, icon, rows] : tiles) {
    const QString name = QStringLiteral("partDetails.tile%1").arg(index++);
    auto* tile = new IconContainer(name, colour, icon, title, tiles_);
    tile->setMinimumHeight(kDetailsTileRow - 20);
    int r = 0;
    for (const auto& line : rows)
      tile->content()->addWidget(new TitleAndValue(name + QStringLiteral(".row%1").arg(r++),
                                                   line.title, line.value, line.tooltip, tile));
    // The tile is found by its title, so the text here has to match the one used when the tiles
    // were collected.
    if (title == QStringLiteral("Lieferschein") && download) {
      auto* hint = new QLabel(QStringLiteral("Es wurde ein hochgeladener Lieferschein gefunden"), tile);
      setKind(hint, "muted");
      hint->setWordWrap(true);
      tile->content()->addWidget(hint);
      download->setParent(tile);
      tile->content()->addWidget(download, 0, Qt::AlignLeft);
    }
    tile->content()->addStretch(1);
    masonry->addWidget(tile);
  }
  // Before a product is loaded there are no tiles; hiding the empty widget also removes its share
  // of the column's spacing.
  tiles_->setVisible(!tiles.empty());
}

// Rebuilds columns, headers and cells from scratch on each render, since the set of columns can
// change with the archive or with the arrival of the product.
void PartDetailsScreen::rebuildTable(const PartDetailsState& s) {
  const bool loading = s.status == PartDetailsStatus::loading ||
                       s.status == PartDetailsStatus::loadingIndividualParts;
  // Set before the cells and cards are built, as both loops and the later clicks read it.
  columns_ = columnsFor(s);
  // Takes the header items along with the cells, so the titles are set again below.
  table_->clear();
  table_->setColumnCount(static_cast<int>(columns_.size()));
  const auto& theme = currentTheme();
  QStringList titles;
  auto* header = table_->horizontalHeader();
  for (int i = 0; i < static_cast<int>(columns_.size()); ++i) {
    QString title;
    // Narrow windows: the columns keep their texts and the table scrolls sideways.
    QHeaderView::ResizeMode mode =
        context_.mobile ? QHeaderView::ResizeToContents : QHeaderView::Stretch;
    // 0 leaves the width to the resize mode; just the fixed icon columns state one.
    int width = 0;
    switch (columns_[i]) {
      case Column::state:
      case Column::label:
      case Column::remove:
        mode = QHeaderView::Fixed;
        width = 50;
        break;
      case Column::productId: title = QStringLiteral("Produkt-ID"); break;
      case Column::partNumber: title = QStringLiteral("Produktnummer"); break;
      case Column::partName: title = QStringLiteral("Produktbezeichnung"); break;
      case Column::supplier: title = QStringLiteral("Lieferant"); break;
      case Column::noteNumber: title = QStringLiteral("Lieferscheinnummer"); break;
      case Column::ordered: title = QStringLiteral("Bestellt am"); break;
      case Column::delivered: title = QStringLiteral("Geliefert am"); break;
      case Column::usedIn: title = QStringLiteral("Genutzt in"); break;
    }
    titles << title;
    // A section must exist before its mode can be set, so the column count above has to come
    // first.
    header->setSectionResizeMode(i, mode);
    if (width) table_->setColumnWidth(i, width);
  }
  table_->setHorizontalHeaderLabels(titles);
  // During loading the old units are withheld. As an empty list also makes rebuildCards show the
  // table, the overlay lying on it is visible on a mobile layout too.
  const std::vector<IndividualPart> units =
      loading ? std::vector<IndividualPart>{}
              : s.individualParts.value_or(std::vector<IndividualPart>{});
  table_->setRowCount(static_cast<int>(units.size()));
  for (int r = 0; r < static_cast<int>(units.size()); ++r) {
    const IndividualPart& u = units[r];
    // Needed for the number and name columns of a delivery, whose units can belong to different
    // products. Without a match those cells stay empty.
    const Part* product = nullptr;
    for (const auto& p : s.parts)
      if (p.id == u.partInfoId) product = &p;
    for (int c = 0; c < static_cast<int>(columns_.size()); ++c) {
      auto* item = new QTableWidgetItem;
      switch (columns_[c]) {
        case Column::state:
          item->setIcon(u.used ? makeIcon(Icon::cancel, parts_format::notAvailableColor())
                               : makeIcon(Icon::check, parts_format::availableColor()));
          break;
        case Column::productId:
          item->setText(detailsText(u.shortCode));
          item->setIcon(makeIcon(Icon::copy, theme.muted));
          item->setToolTip(QStringLiteral("Produkt-ID kopieren"));
          break;
        case Column::partNumber: item->setText(product ? detailsText(product->partNumber) : ""); break;
        case Column::partName: item->setText(product ? detailsText(product->name) : ""); break;
        case Column::supplier: item->setText(detailsText(u.supplier)); break;
        case Column::noteNumber:
          item->setText(detailsText(u.deliveryNoteNumber));
          // The accent colour marks a cell that reacts to a click, so this condition mirrors the
          // one in clickCell: no supplier, no way to the delivery note.
          if (!u.supplier.empty()) item->setForeground(theme.accent);
          break;
        case Column::ordered: item->setText(parts_format::day(u.orderedOn)); break;
        case Column::delivered: item->setText(parts_format::day(u.deliveredOn)); break;
        case Column::usedIn:
          item->setText(u.targetNumber ? detailsText(*u.targetNumber) : QStringLiteral("-"));
          // Again the counterpart of clickCell: with a number but no id, the text is shown without
          // the look of a link.
          if (u.targetId) item->setForeground(theme.accent);
          break;
        case Column::label:
          item->setIcon(makeIcon(Icon::label, theme.accent));
          item->setToolTip(QStringLiteral("Etikett ausdrucken"));
          break;
        case Column::remove:
          item->setIcon(makeIcon(Icon::remove, theme.error));
          item->setToolTip(QStringLiteral("Exemplar löschen"));
          break;
      }
      // The table takes ownership of the item.
      table_->setItem(r, c, item);
    }
  }
  rebuildCards(s, units);
  tableLoading_->setActive(s.status == PartDetailsStatus::loadingIndividualParts);
  // The text would be premature while units are still being fetched, so it waits for the answer.
  empty_->setVisible(units.empty() && s.status != PartDetailsStatus::loadingIndividualParts);
  // The upper 30 are left to the header, and the text is centred in the rest. No layout keeps this
  // in step, so it is set anew with each render.
  empty_->setGeometry(table_->rect().adjusted(0, 30, 0, 0));
}

void PartDetailsScreen::rebuildCards(const PartDetailsState& s,
                                     const std::vector<IndividualPart>& units) {
  // A narrow window lists the units as cards; the table stays for "Keine Produkte".
  const bool cards = context_.mobile && !units.empty();
  // Hiding the table also hides the label and the overlay that lie on it.
  table_->setVisible(!cards);
  cards_->setVisible(cards);
  auto* column = static_cast<QVBoxLayout*>(cards_->layout());
  while (QLayoutItem* item = column->takeAt(0)) {
    // Deleted later, because the render may have been set off by a button in one of these cards
    // whose click is still being handled.
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  // Stands after the clearing, so cards of an earlier page do not remain when the list becomes
  // empty.
  if (!cards) return;
  const Theme& theme = currentTheme();
  // Finds the table index of a column, so that the card's buttons can call clickCell as a table
  // cell would; -1 means the column is not part of this view.
  auto at = [this](Column c) {
    for (int i = 0; i < static_cast<int>(columns_.size()); ++i)
      if (columns_[i] == c) return i;
    return -1;
  };
  for (int r = 0; r < static_cast<int>(units.size()); ++r) {
    const IndividualPart& u = units[r];
    const Part* product = nullptr;
    for (const auto& p : s.parts)
      if (p.id == u.partInfoId) product = &p;
    const QString name = QStringLiteral("partDetails.card%1").arg(r);
    auto* content = new QWidget;
    auto* lines = new QVBoxLayout(content);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);
    // The title line: the unit's number and name, its state as a pill at the right.
    QStringList title;
    if (at(Column::productId) >= 0) title << detailsText(u.shortCode);
    // On a product's page the unit falls back to the page's own product if it is not in the list
    // of parts.
    const Part* named = product ? product : (s.part ? &*s.part : nullptr);
    if (named) {
      if (s.delivery) title << detailsText(named->partNumber);
      title << detailsText(named->name);
    }
    // Drops empty pieces so that join leaves no wide gaps: "K7", "" and "Display" become "K7
    // Display".
    title.removeAll(QString());
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    auto* heading = new QLabel(title.join(QStringLiteral("  ")), content);
    heading->setObjectName(name + QStringLiteral(".title"));
    setKind(heading, "subtitle");
    heading->setWordWrap(true);
    top->addWidget(heading, 1);
    const QColor fill = u.used ? parts_format::notAvailableColor() : parts_format::availableColor();
    auto* pill = new QLabel(u.used ? QStringLiteral("Verwendet") : QStringLiteral("Verfügbar"),
                            content);
    pill->setObjectName(name + QStringLiteral(".status"));
    pill->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px; "
                                       "padding: 2px 10px;")
                            .arg(fill.name(), textOn(fill).name()));
    top->addWidget(pill, 0, Qt::AlignTop);
    lines->addLayout(top);
    // Walks the same columns as the table, so a card shows no field the table would not, and c
    // stays valid as the index for clickCell.
    for (int c = 0; c < static_cast<int>(columns_.size()); ++c) {
      QString caption, value;
      bool tap = false;
      switch (columns_[c]) {
        case Column::supplier:
          caption = QStringLiteral("Lieferant");
          value = detailsText(u.supplier);
          break;
        case Column::noteNumber:
          caption = QStringLiteral("Lieferschein");
          value = detailsText(u.deliveryNoteNumber);
          tap = !u.supplier.empty();
          break;
        case Column::ordered:
          caption = QStringLiteral("Bestellt am");
          value = parts_format::day(u.orderedOn);
          break;
        case Column::delivered:
          caption = QStringLiteral("Geliefert am");
          value = parts_format::day(u.deliveredOn);
          break;
        case Column::usedIn:
          caption = QStringLiteral("Genutzt in");
          value = u.targetNumber ? detailsText(*u.targetNumber) : QStringLiteral("-");
          tap = u.targetId.has_value();
          break;
        default:
          // Leaves the switch and goes on with the next column: the id, number and name are in the
          // title, the state in the pill, and the actions in the row of buttons.
          continue;
      }
      if (value.isEmpty()) continue;
      auto* line = new QHBoxLayout;
      line->setSpacing(8);
      auto* label = new QLabel(caption, content);
      setKind(label, "muted");
      line->addWidget(label);
      if (tap) {
        // A value that leads somewhere becomes a flat button drawn like a link; it bears the same
        // object name as the plain label would.
        auto* link = new QPushButton(value, content);
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        link->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 0; "
                                           "text-align: left; background: transparent; }")
                                .arg(theme.accent.name()));
        connect(link, &QPushButton::clicked, this, [this, r, c] { clickCell(r, c); });
        link->setObjectName(name + QStringLiteral(".line%1").arg(c));
        line->addWidget(link);
      } else {
        auto* text = new QLabel(value, content);
        text->setObjectName(name + QStringLiteral(".line%1").arg(c));
        line->addWidget(text);
      }
      line->addStretch(1);
      lines->addLayout(line);
    }
    auto* actions = new QHBoxLayout;
    actions->setSpacing(4);
    // A product without serial numbers has no id column, and its cards no copy button. Label and
    // remove need no such test, as columnsFor adds them in each case.
    if (const int c = at(Column::productId); c >= 0) {
      auto* copy = makeIconButton(name + QStringLiteral(".copy"), Icon::copy,
                                  QStringLiteral("Produkt-ID kopieren"),
                                  [this, r, c] { clickCell(r, c); }, "flat", content);
      actions->addWidget(copy);
    }
    actions->addStretch(1);
    actions->addWidget(makeIconButton(name + QStringLiteral(".label"), Icon::label,
                                      QStringLiteral("Etikett ausdrucken"),
                                      [this, r, c = at(Column::label)] { clickCell(r, c); },
                                      "flat", content));
    auto* remove = makeIconButton(name + QStringLiteral(".remove"), Icon::remove,
                                  QStringLiteral("Exemplar löschen"),
                                  [this, r, c = at(Column::remove)] { clickCell(r, c); }, "flat",
                                  content);
    // Replaces the icon set by makeIconButton, to give it the same warning colour as in the table.
    remove->setIcon(makeIcon(Icon::remove, theme.error));
    actions->addWidget(remove);
    lines->addLayout(actions);
    auto* card = new CustomDataCell(content, {.inset = 10}, cards_);
    card->setObjectName(name);
    column->addWidget(card);
  }
}

// Shared by table and cards. The bounds are checked against shown_ and columns_, as a click can
// come without units, and at() can yield -1.
void PartDetailsScreen::clickCell(int row, int column) {
  if (!shown_ || !shown_->individualParts || column < 0 ||
      column >= static_cast<int>(columns_.size()) || row < 0 ||
      row >= static_cast<int>(shown_->individualParts->size()))
    return;
  // Copies, not references: opening another page or reloading the units may lead to a new render,
  // which assigns shown_ and would pull the unit away from under the code below. The delete
  // dialog's callback also keeps its own copy.
  const PartDetailsState s = *shown_;
  const IndividualPart unit = (*s.individualParts)[row];
  QPointer<PartDetailsScreen> self(this);
  switch (columns_[column]) {
    case Column::productId:
      copyToClipboard(detailsText(unit.shortCode));
      MessageBar::show(this, QStringLiteral("Kopiert"),
                       QStringLiteral("Die Produkt-ID wurde in die Zwischenablage kopiert."));
      break;
    case Column::noteNumber: {
      if (unit.supplier.empty()) break;
      DeliveryNoteRequest request{.deliveryNoteNumber = unit.deliveryNoteNumber,
                                  .taxes = s.taxes,
                                  .devices = bloc_->deviceRepository(),
                                  .parts = bloc_->partRepository()};
      // A route set in the context takes precedence; without one the page opens itself for the
      // delivery.
      if (context_.routeToDeliveryNote)
        context_.routeToDeliveryNote(this, request, {});
      else
        openDeliveryNotePage(this, context_, request, {});
      bloc_->loadUnits();
      break;
    }
    case Column::usedIn: {
      if (!unit.targetId) break;
      // A unit that does not say what it was used for counts as used in a job; the delete question
      // below reads it the same way.
      const bool job = unit.jobTarget.value_or(true);
      const auto& route = job ? context_.routeToJob : context_.routeToInvoice;
      // The route may be empty, and calling an empty std::function throws, so a message takes its
      // place.
      if (route)
        route(this, *unit.targetId, {});
      else
        MessageBar::show(this, QStringLiteral("Noch nicht verfügbar"),
                         job ? QStringLiteral("Der Auftrag ist noch nicht verfügbar.")
                             : QStringLiteral("Die Rechnung ist noch nicht verfügbar."));
      break;
    }
    case Column::label:
      // The event takes a list of units; here it holds just this one.
      bloc_->add(GeneratePartLabelPdf{{unit}});
      break;
    case Column::remove: {
      // A unit used in a job or sold on an invoice is named there; the question says so.
      DeleteUses uses;
      // For a unit built into job 4711 the line reads "1 Auftrag: eingebaut in Auftrag 4711". An
      // unused unit leaves uses empty, so the dialog gets no extra text.
      if (unit.used && unit.targetId && !unit.targetId->empty()) {
        const QString number = QString::fromStdString(unit.targetNumber.value_or(""));
        uses.lines << (unit.jobTarget.value_or(true)
                           ? QStringLiteral("1 Auftrag: eingebaut in Auftrag ") + number
                           : QStringLiteral("1 Rechnung: verkauft auf Rechnung ") + number);
        uses.consequence = QStringLiteral(
            "Dort bleibt die Position stehen; das Exemplar wird als nicht mehr gefunden "
            "gemeldet.");
      }
      showDeleteDialog(
          this, QStringLiteral("Exemplar"), QStringLiteral("das"),
          [self, unit](bool confirmed) {
            // Sent only after the user agreed, and only if the page still exists when the answer
            // comes.
            if (confirmed && self) self->bloc_->add(DeleteIndividualPart{unit});
          },
          uses);
      break;
    }
    default:
      break;
  }
}

// Speaks up on changes, not on states: render runs often with the same status, and a message must
// not be repeated each time. The saved document is compared first, since a new one can arrive
// without a change of status.
void PartDetailsScreen::react(const PartDetailsState& previous, const PartDetailsState& next) {
  MessageBar::showNewDocument(this, previous.savedDocument, next.savedDocument);
  if (previous.status == next.status) return;
  if (next.status == PartDetailsStatus::error) {
    // A delivery note that could not be found: the page goes without a word.
    if (next.delivery && !next.individualParts && next.deliveryNoteNumber.value_or("").empty()) {
      // With no units and no note number there is nothing to show, so the page closes instead of
      // standing empty.
      leave();
      return;
    }
    // Asked before the general message, because a conflict also arrives with the error status but
    // needs a decision, not a notice.
    if (next.conflict) {
      askConflict(*next.conflict);
      return;
    }
    MessageBar::show(this, QStringLiteral("Fehler"),
                     QString::fromStdString(
                         generateErrorMessage("Produktes", next.message, next.messageOverride)),
                     MessageKind::error);
  } else if (next.status == PartDetailsStatus::saved) {
    MessageBar::show(this, QStringLiteral("Gespeichert"),
                     QStringLiteral("das Produkt wurde erfolgreich gespeichert"));
  }
}

// Lets the user choose between their own values and those saved elsewhere in the meantime. Both
// products are turned into JSON, so the fields can be compared by attribute name.
void PartDetailsScreen::askConflict(const frame::SaveConflict<Part>& conflict) {
  // Built once, on the first conflict. The keys are attribute names, not captions, and have to
  // match exactly: priiceNettoB2B is written the same way in labels and formats, or the price
  // would lose its caption or its money format.
  static const std::map<std::string, QString> labels{
      {"devices", QStringLiteral("Geräte")},
      {"partNumber", QStringLiteral("Produktnummer")},
      {"name", QStringLiteral("Produktbezeichnung")},
      {"description", QStringLiteral("Produktbeschreibung")},
      {"storage", QStringLiteral("Lager")},
      {"quality", QStringLiteral("Qualität")},
      {"priceBruttoB2C", QStringLiteral("Preis B2C (Brutto)")},
      {"priiceNettoB2B", QStringLiteral("Preis B2B (Netto)")},
      {"tax", QStringLiteral("Steuersatz")},
      {"warnAt", QStringLiteral("Warnen bei")},
      {"service", QStringLiteral("Dienstleistung")},
      {"enableTime", QStringLiteral("Anteilige Stückzahlen")},
      {"useSerial", QStringLiteral("Seriennummer nutzen")}};
  QPointer<PartDetailsScreen> self(this);
  const ConflictTexts texts{
      .labels = labels,
      .formats = {{"priceBruttoB2C", conflictMoneyText}, {"priiceNettoB2B", conflictMoneyText}}};
  showChangedElsewhereDialog(this,
                             conflictFields(conflict.attributes, texts,
                                            conflict.mine.toEntity().toJson(),
                                            conflict.theirs.toEntity().toJson()),
                             [self](ConflictChoice choice) {
                               // Closed without a choice: nothing is saved.
                               if (!self || choice == ConflictChoice::undecided) return;
                               // Past the check above the choice is one of the two sides, so
                               // anything but mine means that the other version is kept.
                               self->bloc_->add(ResolvePartConflict{
                                   .keepMine = choice == ConflictChoice::mine});
                             });
}

// Opens the same screen for a delivery, with a bloc of its own. Without both repositories nothing
// opens, and closed is not called.
void openDeliveryNotePage(QWidget* from, const PartsContext& context, DeliveryNoteRequest request,
                          std::function<void()> closed) {
  if (!request.parts || !request.devices) return;
  // The delivery flag goes in with the arguments, because the screen reads it from the bloc's
  // state in its constructor and keeps that form.
  auto bloc = std::make_shared<PartDetailsBloc>(
      request.devices, request.parts,
      PartDetailsArgs{.taxes = request.taxes,
                      .delivery = true,
                      .deliveryNoteNumber = request.deliveryNoteNumber,
                      .individualPartId = request.individualPartId});
  // Starts the loading before the screen exists. A quick failure can therefore reach the screen
  // while it is being opened, which is why leave closes it from the event loop.
  bloc->add(InitializedDeliveryNote{});
  PageHost& host = pageHostFor(from);
  auto* page = new PartDetailsScreen(bloc, context, host);
  // Callers such as clickCell pass an empty function, so it is tested before the call.
  host.openPage(page, [closed = std::move(closed)] {
    if (closed) closed();
  });
}

}  // namespace korvanto
