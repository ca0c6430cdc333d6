/*
 * Shows the job list as a table inside a reusable table frame and turns what the user does there
 * into events for the bloc. States come back through render, which rebuilds the rows, fills the
 * shared Cells store and then lets react carry out one-time effects such as opening an editor, a
 * dialog or a message. A delegate draws avatars and missing statuses from Cells and hands the
 * other cells to the frame's own delegate. The constructor's order counts: frame first, then proxy
 * and delegate, filters, shop data, and the bloc binding last, because render uses all of them.
 */
#include "features/jobs/screens/jobs_screen.h"

#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <map>

#include "components/branch_badge.h"
#include "components/buttons.h"
#include "components/csv_export.h"
#include "components/customer_dialog.h"
#include "components/data_table.h"
#include "components/icons.h"
#include "components/layout_mode.h"
#include "components/message_bar.h"
#include "components/statistics_card.h"
#include "components/theme.h"
#include "core/cache.h"
#include "core/clock.h"
#include "core/logger.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "packages/store_repository/store_repo.h"

namespace korvanto {

// Table columns after the check-box column.
namespace jobs_columns {
// These are view columns, where 0 is the check box. The frame's column settings and the row
// vectors built in render start after it, so they use the value minus one: storage is view column
// 5 but row[4]. count is 9, which gives 8 cells per row.
enum : int { branch = 1, avatar, number, modell, storage, customer, status, edit, count };
}

// Shared by the screen, which writes it in setShop, render and eventFilter, and the delegate,
// which reads it while painting. jobs, colors and selected are indexed by table row, so they must
// follow the order of the rows given to the frame.
struct JobsScreen::Cells {
  std::vector<Job> jobs;
  std::vector<QColor> colors;
  std::vector<bool> selected;
  // The row under the pointer, or -1 when there is none.
  int hovered = -1;
  std::vector<Branch> branches;
  std::optional<std::string> userBranchId;
  // The pointers go stale when the worker list they point into is replaced, so setShop rebuilds
  // this map each time it takes new shop data.
  std::map<std::string, const Worker*> workers;  // into shop.workers
  JobsShop shop;
  std::map<std::string, QPixmap> pictures;  // decoded profile pictures by worker id

  // Answers null for a row outside the list, including the -1 of an invalid index. The pointer
  // holds until render next replaces jobs, so callers use it at once or copy the job.
  const Job* job(int row) const {
    return row >= 0 && row < static_cast<int>(jobs.size()) ? &jobs[row] : nullptr;
  }
  // Null both for a job without a worker and for a worker id the shop data does not contain;
  // callers then leave the cell blank.
  const Worker* worker(const Job& j) const {
    if (!j.worker) return nullptr;
    auto it = workers.find(*j.worker);
    return it == workers.end() ? nullptr : it->second;
  }
};

namespace {

constexpr std::uint32_t kJobsRepeatBlue = 0xFF2196F3;
constexpr std::uint32_t kJobsGreen = 0xFF4CAF50;
constexpr std::uint32_t kJobsAmber = 0xFFFFC107;
constexpr std::uint32_t kJobsRed = 0xFFF44336;
// 24 * 60 * 60 seconds times 1,000,000 microseconds.
constexpr std::int64_t kJobsMicrosPerDay = 86'400'000'000LL;

QString jobsText(const std::string& s) {
  return QString::fromStdString(s);
}

QString jobsWorkerName(const Worker& w) {
  return jobsText(w.firstName + " " + w.lastName);
}

// Converts to QString before cutting, so a leading umlaut is not split into its UTF-8 bytes.
// "Anna" and "Berg" give "AB"; with one name empty a single letter remains, with both empty
// nothing.
QString jobsInitials(const Worker& w) {
  QString out;
  if (!w.firstName.empty()) out += jobsText(w.firstName).left(1);
  if (!w.lastName.empty()) out += jobsText(w.lastName).left(1);
  return out.toUpper();
}

// Headers: centred where the cells are, the person icon over the avatars.
class JobsHeaderProxy : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  // Overrides single roles of the horizontal header and passes the rest on to the frame's model,
  // so labels and alignments not named here stay as the frame sets them.
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation == Qt::Horizontal) {
      const bool centred = section == jobs_columns::branch || section == jobs_columns::number ||
                           section == jobs_columns::storage;
      if (role == Qt::TextAlignmentRole && centred) return QVariant(Qt::AlignCenter);
      if (section == jobs_columns::avatar) {
        // The empty text leaves the narrow header to the icon; the tooltip still names the column.
        if (role == Qt::DisplayRole) return QString();
        if (role == Qt::DecorationRole) return makeIcon(Icon::person, currentTheme().onSurface);
        if (role == Qt::ToolTipRole) return QStringLiteral("Mitarbeiter");
      }
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
  }
};

// The cells the frame cannot draw: avatar, centred texts, the missing
// status and the badge on the edit button. Everything else goes to the frame.
class JobsCellDelegate : public QStyledItemDelegate {
 public:
  JobsCellDelegate(std::shared_ptr<JobsScreen::Cells> cells, QAbstractItemDelegate* frame,
                   QObject* parent)
      : QStyledItemDelegate(parent), cells_(std::move(cells)), frame_(frame) {}

  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const Job* job = cells_->job(index.row());
    const int column = index.column();
    // A row without a job goes to the frame, which keeps the drawing code below free of null
    // checks. The status column is drawn here just for jobs that have no status.
    const bool own =
        job && (column == jobs_columns::avatar || (column == jobs_columns::status && !job->status));
    if (!own) {
      // The frame paints first and the badge goes on top; in the other order the cell's background
      // could cover it.
      frame_->paint(p, option, index);
      if (job && column == jobs_columns::edit && job->externalKvaId && !job->externalKvaId->empty())
        paintEditBadge(p, option.rect);
      return;
    }
    // The branches below change pen, font, render hints and clipping. The painter is shared with
    // the cells drawn next, so all of that is undone by the restore at the end.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QColor text = paintBackground(p, option, index.row());
    const QRect r = option.rect;
    switch (column) {
      case jobs_columns::avatar:
        paintAvatar(p, r, *job);
        break;
      case jobs_columns::status: {
        // The 20 pixel sign starts 12 pixels in and ends at 32; the text begins at 40, leaving a
        // gap of 8.
        const QRect sign(r.x() + 12, r.center().y() - 10, 20, 20);
        makeIcon(Icon::warning, QColor::fromRgba(kJobsAmber)).paint(p, sign);
        p->setPen(text);
        paintCellLines(p, option.font, r.adjusted(40, 0, -12, 0), QStringLiteral("Unbekannt"),
                       Qt::AlignLeft);
        break;
      }
      default:
        break;
    }
    p->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return frame_->sizeHint(option, index);
  }

 private:
  // Fills the row's cell and answers the colour its text reads in.
  QColor paintBackground(QPainter* p, const QStyleOptionViewItem& option, int row) const {
    // Hover and selection win over the row's status colour. A row with neither, and with an
    // invalid or fully transparent colour, gets no fill and keeps the theme's text colour.
    const Theme& t = currentTheme();
    QColor text = t.onSurface;
    // The size is checked because render empties selected and colors when a state carries no data,
    // while cells_->jobs may still hold the previous rows during loading.
    const bool selected = row < static_cast<int>(cells_->selected.size()) && cells_->selected[row];
    if (row == cells_->hovered || selected || (option.state & QStyle::State_Selected)) {
      p->fillRect(option.rect, t.hover);
    } else if (row < static_cast<int>(cells_->colors.size()) && cells_->colors[row].isValid() &&
               cells_->colors[row].alpha() != 0) {
      p->fillRect(option.rect, cells_->colors[row]);
      // A see-through status colour reads on what shows through it, as the frame's cells do.
      text = textOn(cells_->colors[row]);
    }
    // Drawn after the fill, which would otherwise cover the separator line.
    p->setPen(t.outline);
    p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    return text;
  }

  void paintAvatar(QPainter* p, const QRect& r, const Job& job) const {
    // With no known worker the cell keeps just the background painted before.
    const Worker* worker = cells_->worker(job);
    if (!worker) return;
    const Theme& t = currentTheme();
    const QRectF circle(r.center().x() - 15, r.center().y() - 15, 30, 30);
    QPainterPath path;
    path.addEllipse(circle);
    auto picture = cells_->pictures.find(worker->id);
    // The clip cuts the square picture to the circle. Switching clipping off also drops a clip the
    // view had set; paint's restore brings that one back.
    if (picture != cells_->pictures.end()) {
      p->setClipPath(path);
      p->drawPixmap(circle.toRect(), picture->second);
      p->setClipping(false);
      return;
    }
    // Without a decoded picture the circle is filled and carries the initials instead.
    p->fillPath(path, t.primary);
    QFont bold = p->font();
    bold.setBold(true);
    p->setFont(bold);
    p->setPen(t.onPrimary);
    p->drawText(circle, Qt::AlignCenter, jobsInitials(*worker));
  }

  // Saves and restores the painter itself, because paint calls it on the path that returns before
  // its own save.
  static void paintEditBadge(QPainter* p, const QRect& r) {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // Puts the dot up and to the right of the middle: for a centre at (22, 20) it covers x 26 to
    // 40 and y 4 to 18. The sign inside is one pixel smaller on each side.
    const QRectF dot(r.center().x() + 4, r.center().y() - 16, 14, 14);
    QPainterPath path;
    path.addEllipse(dot);
    p->fillPath(path, QColor::fromRgba(kJobsAmber));
    makeIcon(Icon::warning, Qt::white).paint(p, dot.adjusted(1, 1, -1, -1).toRect());
    p->restore();
  }

  std::shared_ptr<JobsScreen::Cells> cells_;
  // The view's general delegate, borrowed and not deleted here; it must live as long as this one
  // paints.
  QAbstractItemDelegate* frame_;
};

}  // namespace

// The first match wins: repeat time, then the status' own colour, then a colour by status type. An
// invalid colour as the result means the row is not tinted. Without a status there is neither a
// repeat time nor a colour to go by.
QColor jobRowColor(const Job& job, bool showRepeatTime, std::int64_t nowMicros) {
  if (job.status && showRepeatTime && job.historie && !job.historie->empty()) {
    // Time is counted from the front entry of the history. If that entry lies in the future, the
    // elapsed time is negative and the rule is skipped.
    const std::int64_t elapsed = nowMicros - job.historie->front().datum.microsecondsSinceEpoch();
    // The division drops started days. With a repeatTime of 7, an entry 6 days and 23 hours old
    // gives 6 and stays as it is, while one exactly 7 days old turns blue, even if the status has
    // a colour of its own.
    if (elapsed >= 0 && elapsed / kJobsMicrosPerDay >= job.status->repeatTime)
      return QColor::fromRgba(kJobsRepeatBlue);
  }
  if (!job.status) return {};
  // A stored colour of 0 counts as not set and falls through to the colour by type.
  if (job.status->color && *job.status->color != 0x00000000u)
    return QColor::fromRgba(*job.status->color);
  switch (job.status->type) {
    case StatusType::kvaAccepted:
      return QColor::fromRgba(kJobsGreen);
    case StatusType::kvaDeclinedReturn:
      return QColor::fromRgba(kJobsAmber);
    case StatusType::kvaDeclinedTrash:
      return QColor::fromRgba(kJobsRed);
    default:
      return {};
  }
}

JobsScreen::JobsScreen(std::shared_ptr<JobBloc> bloc, JobsScreenOptions options, QWidget* parent)
    : QWidget(parent),
      bloc_(std::move(bloc)),
      options_(std::move(options)),
      cells_(std::make_shared<Cells>()) {
  setObjectName(QStringLiteral("jobsScreen"));
  // These two get a working default, so later code calls them unchecked. The other handlers may
  // stay empty and are tested before use.
  if (!options_.saveCsv) options_.saveCsv = saveCsvFile;
  if (!options_.openUrl) options_.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  const bool mobile = options_.mobile.value_or(mobileMode());

  // The column entries below must keep the order of jobs_columns, since headers, delegates and the
  // cells in render are matched by position.
  DataTableOptions table;
  table.name = QStringLiteral("jobs");
  table.singular = QStringLiteral("Auftrag");
  table.plural = QStringLiteral("Aufträge");
  table.countPrefix = QStringLiteral("Offene");
  // Number, customer, model and status carry a job; the storage place, the branch and the
  // worker step out, in this order, where the width does not hold them.
  table.columns = {
      {.label = QStringLiteral("#"),
       .size = DataColumn::Size::fixed,
       .width = 60,
       .cardLabel = QStringLiteral("Filiale"),
       .stepOut = 2},
      {.label = QStringLiteral("Mitarbeiter"),
       .size = DataColumn::Size::fixed,
       .width = 60,
       .stepOut = 3},
      {.label = QStringLiteral("Nummer"),
       .size = DataColumn::Size::small,
       .whole = true,
       .card = DataColumn::Card::title},
      {.label = QStringLiteral("Modell"), .size = DataColumn::Size::small},
      {.label = QStringLiteral("Lager"), .size = DataColumn::Size::small, .stepOut = 1},
      {.label = QStringLiteral("Kunde"),
       .size = DataColumn::Size::large,
       .card = DataColumn::Card::title},
      {.label = QStringLiteral("Status"),
       .size = DataColumn::Size::small,
       .card = DataColumn::Card::pill},
      {.size = DataColumn::Size::fixed, .width = 44}};
  table.showCsv = options_.showCsv;
  table.mobile = mobile;
  table.selectable = true;
  table.addElement = [this] { addElement(std::nullopt); };
  // The row is looked up when it is opened, so it refers to the jobs of the latest render; a row
  // that no longer exists does nothing.
  table.openRow = [this](int row) {
    if (const Job* job = cells_->job(row)) addElement(*job);
  };
  table.selectElement = [this](int row) {
    if (const Job* job = cells_->job(row)) bloc_->add(SelectJob{*job});
  };
  // A reset also switches the archived jobs off, while a plain search does not touch that field.
  table.queryData = [this](const QString& text, bool reset) {
    LoadJob load{.query = text.toStdString(), .reset = reset};
    if (reset) load.showArchived = false;
    bloc_->add(load);
  };
  table.changePage = [this](long long offset, const std::optional<std::string>& query) {
    bloc_->add(LoadJob{.offset = offset, .query = query.value_or("")});
  };
  // The next page reads every status afresh.
  table.onReload = [] { cache().remove(kStatusCacheKey); };
  // Just asks for the data. The file is written in react when the csvSuccess state arrives.
  table.csvExport = [this] { bloc_->add(ExportCsvJob{}); };
  table.onMenu = options_.openMenu;

  frame_ = new CustomDataTable(std::move(table), this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(frame_);

  QTableView* view = frame_->table();
  auto* proxy = new JobsHeaderProxy(view);
  // The frame's model has to be read before setModel puts the proxy in its place; the frame's
  // model stays the source behind it.
  proxy->setSourceModel(view->model());
  view->setModel(proxy);
  // itemDelegate() answers the view's general delegate, which the per-column delegates set below
  // do not replace, so forwarding to it cannot loop back here. The view does not own delegates,
  // hence the parent.
  auto* delegate = new JobsCellDelegate(cells_, view->itemDelegate(), view);
  // Starts at 1, so the check-box column keeps the frame's delegate.
  for (int c = jobs_columns::branch; c < jobs_columns::count; ++c)
    view->setItemDelegateForColumn(c, delegate);
  // In a scroll area the mouse events arrive at the viewport, not at the table itself.
  view->viewport()->installEventFilter(this);

  {
    const Theme& t = currentTheme();
    auto* findPrice = makeIconButton(
        QStringLiteral("jobs.findPrice"), Icon::search, QStringLiteral("Preis finden"),
        [this] {
          if (options_.openFindPrice)
            options_.openFindPrice(this);
          else
            unavailable(QStringLiteral("Preis finden"));
        },
        "tool", frame_);
    findPrice->setIcon(makeIcon(Icon::euro, t.accent));
    frame_->addHeaderButton(findPrice);
    auto* quick = makeIconButton(
        QStringLiteral("jobs.quickMode"), Icon::next, QStringLiteral("Quick Mode"),
        [this] { addElement(std::nullopt, true); }, "tool", frame_);
    quick->setIcon(makeIcon(Icon::speed, t.accent));
    frame_->addHeaderButton(quick);
    // Desktop tools; the list changes its layout with the window.
    auto desktopTools = [findPrice, quick](bool mobileNow) {
      findPrice->setVisible(!mobileNow);
      quick->setVisible(!mobileNow);
    };
    // Sets the visibility for the starting layout; followMobileMode takes the same function for
    // later changes.
    desktopTools(mobile);
    followMobileMode(this, desktopTools);
  }
  buildFilters();
  setShop(options_.shop);
  bloc_->bind(this, [this](const JobState& state) { render(state); });
}

JobsScreen::~JobsScreen() = default;

// The filter buttons keep no state of their own. A click sends the opposite of the flag in the
// bloc's current state, and the icon changes colour when the resulting state is rendered.
void JobsScreen::buildFilters() {
  auto filter = [this](const char* name, const QString& tip, std::function<void()> fn) {
    // The check icon is provisional: updateFilters sets the real one for the three filters, the
    // end of this method for the two invoice buttons.
    auto* b =
        makeIconButton(QString::fromUtf8(name), Icon::check, tip, std::move(fn), "tool", frame_);
    frame_->filterRow()->addWidget(b);
    return b;
  };
  archived_ = filter("jobs.filterArchived", QStringLiteral("Abgeschlossene\nanzeigen"),
                     [this] { bloc_->add(LoadJob{.showArchived = !bloc_->state().showArchived}); });
  branches_ = filter("jobs.filterBranches", QStringLiteral("Alle Filialen\nanzeigen"), [this] {
    // The shop data is read at the click, so a branch set later through setShop is the one sent.
    bloc_->add(LoadJob{.showAllBranches = !bloc_->state().showAllBranches,
                       .branchId = options_.shop.userBranchId});
  });
  mine_ = filter("jobs.filterMine", QStringLiteral("Nur meine\nAufträge anzeigen"), [this] {
    bloc_->add(
        LoadJob{.showOnlyMyJobs = !bloc_->state().showOnlyMyJobs, .worker = options_.shop.userId});
  });
  // Both invoice buttons send the same event and differ in fromJobs. The invoice opens in react,
  // on the openInvoice status.
  invoiceJobs_ = filter("jobs.invoiceFromJobs", QString(), [this] {
    bloc_->add(RouteToInvoice{.fromJobs = true, .showIMEI = options_.shop.showIMEI});
  });
  invoiceKvas_ = filter("jobs.invoiceFromKvas", QString(), [this] {
    bloc_->add(RouteToInvoice{.fromJobs = false, .showIMEI = options_.shop.showIMEI});
  });
  const Theme& t = currentTheme();
  for (QToolButton* b : {invoiceJobs_, invoiceKvas_}) {
    b->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; border: none; border-radius: 8px; }")
            .arg(t.primary.name()));
    // Hidden until updateFilters sees at least one selected job.
    b->hide();
  }
  invoiceJobs_->setIcon(makeIcon(Icon::receipt, t.onPrimary));
  invoiceKvas_->setIcon(makeIcon(Icon::receiptLong, t.onPrimary));
}

void JobsScreen::updateFilters(const JobState& state) {
  const Theme& t = currentTheme();
  const QColor off = t.muted;
  archived_->setIcon(makeIcon(Icon::archive, state.showArchived ? t.accent : off));
  branches_->setIcon(makeIcon(Icon::pin, state.showAllBranches ? t.accent : off));
  mine_->setIcon(makeIcon(Icon::person, state.showOnlyMyJobs ? t.accent : off));
  const bool any = !state.selectedJobs.empty();
  const QString n = QString::number(state.selectedJobs.size());
  invoiceJobs_->setVisible(any);
  invoiceKvas_->setVisible(any);
  // With 3 jobs selected this reads "Rechnung aus 3", then "Aufträgen erstellen" on the next line.
  invoiceJobs_->setToolTip(QStringLiteral("Rechnung aus ") + n +
                           QStringLiteral("\nAufträgen erstellen"));
  invoiceKvas_->setToolTip(QStringLiteral("Rechnung aus ") + n +
                           QStringLiteral("\nKostenvoranschlägen erstellen"));
}

// May be called again at any time to swap the shop data; it rebuilds what was derived from the old
// data and then renders the last state anew.
void JobsScreen::setShop(const JobsShop& shop) {
  options_.shop = shop;
  cells_->shop = shop;
  cells_->userBranchId = shop.userBranchId;
  // The assignment to options_.shop may have freed the workers these pointers referred to, so they
  // go before anything reads them.
  cells_->workers.clear();
  // Takes addresses from the member's list, not from the argument, which may be gone after the
  // call. If an id occurs twice, the later worker wins.
  for (const Worker& w : options_.shop.workers) cells_->workers[w.id] = &w;
  cells_->pictures.clear();
  // Pictures are decoded once here rather than at each paint. One that cannot be decoded is left
  // out, and the avatar then shows initials.
  if (auto pictures = cache().get<ProfilePictures>("profilePictures")) {
    for (const auto& [id, bytes] : *pictures) {
      QPixmap pixmap;
      if (pixmap.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                              static_cast<uint>(bytes.size())))
        cells_->pictures[id] = pixmap;
    }
  }
  // The revenue card: only with the local setting, shown by the frame once loaded.
  delete revenue_;
  // Reset because the card is not made again when the setting is off, and the next call would
  // otherwise delete it twice. A missing setting counts as off.
  revenue_ = nullptr;
  if (cache().get<bool>("showPredictedRevenue").value_or(false)) {
    revenue_ = new StatisticsCard(
        QStringLiteral("jobs.revenue"),
        {.title = QStringLiteral("Voraussichtlicher Umsatz"),
         .value = shop.projectedSales.value_or(0),
         .euro = true,
         .color = currentTheme().primary,
         .icon = Icon::euro,
         .tooltip = QStringLiteral(
             "Voraussichtlicher Umsatz durch Kostenvoranschläge\n(Kostenvoranschlag erzeugt oder "
             "Kostenvoranschlag angenommen)\n(Kann in den lokalen Einstellungen ausgeblendet "
             "werden)")},
        frame_);
    frame_->statisticsRow()->insertWidget(0, revenue_);
  }
  // Nothing has been rendered yet when the constructor calls this. Later the same state is
  // rendered again, and since its status equals the previous one, react does not repeat its
  // dialogs or messages.
  if (shown_) render(*shown_);
}

void JobsScreen::updateColumns(const JobState& state) {
  // The frame's columns count from the one after the check boxes.
  frame_->setColumnShown(jobs_columns::branch - 1, state.branches && !state.branches->empty());
  // Follows the shop setting, as does the cell text in render. The branch column above needs a
  // non-empty branch list.
  frame_->setColumnShown(jobs_columns::storage - 1, options_.shop.useStoragePlaces);
}

// Just notes the hovered row for the delegate and passes the event on, so the table still handles
// it.
bool JobsScreen::eventFilter(QObject* watched, QEvent* event) {
  QTableView* view = frame_ ? frame_->table() : nullptr;
  if (view && watched == view->viewport()) {
    if (event->type() == QEvent::MouseMove) {
      // Below the last row indexAt gives an invalid index whose row is -1, the same value as for
      // no hover.
      cells_->hovered = view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).row();
    } else if (event->type() == QEvent::Leave) {
      cells_->hovered = -1;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Fills Cells and the frame's view from one state, then updates filters and columns, and reacts
// last. A state without data leaves the old jobs in Cells while loading; in any other status they
// are cleared.
void JobsScreen::render(const JobState& state) {
  // Read once, so that all rows are measured against the same moment.
  const std::int64_t now = nowMicros();
  cells_->branches = state.branches.value_or(std::vector<Branch>{});
  if (state.data) cells_->jobs = *state.data;
  DataTableView view;
  view.loading = state.status == JobStatus::loading;
  view.offset = state.offset;
  view.total = state.totalDocumentCount;
  view.query = state.query;
  view.selectionActive = !state.selectedJobs.empty();
  view.showStatistics = options_.shop.projectedSales.has_value();
  cells_->colors.clear();
  cells_->selected.clear();
  if (state.data) {
    // Marks the list as loaded even if it has no jobs; without data, rows stays unset.
    view.rows.emplace();
    for (const Job& job : *state.data) {
      // Eight cells, from row[0] for the branch to row[7] for the edit button, each one below its
      // jobs_columns value.
      DataRow row(jobs_columns::count - 1);
      if (!cells_->branches.empty())
        row[0] = branchBadge(job.branchID, cells_->branches, cells_->userBranchId,
                             QStringLiteral("Auftrag"));
      if (const Worker* w = cells_->worker(job)) {
        row[1].text = jobsWorkerName(*w);
        row[1].tooltip = jobsWorkerName(*w);
      }
      row[2].text = jobsText(job.number);
      row[2].centred = true;
      row[3].text = jobsText(job.modell);
      if (options_.shop.useStoragePlaces) row[4].text = jobsText(job.storage);
      row[4].centred = true;
      row[5].text = jobsText(job.customer);
      if (job.customerId && !job.customerId->empty()) {
        // The id is copied into the callback, which runs long after the loop's job reference has
        // ended.
        row[5].onTap = [this, id = *job.customerId] { bloc_->add(LoadCustomerDialog{id}); };
      }
      if (job.status) {
        row[6].text = jobsText(job.status->name);
      } else {
        // The delegate draws this cell itself, but the row still carries its text, tooltip and tap
        // action.
        row[6].text = QStringLiteral("Unbekannt");
        row[6].tooltip = QStringLiteral("Versuchen Sie Ihre\nDaten zu migrieren");
        row[6].onTap = [this] {
          if (options_.openMigration)
            options_.openMigration(this);
          else
            unavailable(QStringLiteral("Daten migrieren"));
        };
      }
      row[7].icon = Icon::edit;
      const bool partnerKva = job.externalKvaId && !job.externalKvaId->empty();
      row[7].tooltip = partnerKva ? QStringLiteral("Kostenvoranschlag\nder Partnerwerkstatt")
                                  : QStringLiteral("Auftrag bearbeiten");
      // Holds a copy of the job, so the tap opens the job this row was built from.
      row[7].onTap = [this, job] { addElement(job); };
      view.rows->push_back(std::move(row));
      view.rowColors.push_back(jobRowColor(job, options_.shop.showRepeatTime, now));
      // Compared by id, because the selection holds job objects of its own and not references into
      // the list.
      const bool selected = std::any_of(state.selectedJobs.begin(), state.selectedJobs.end(),
                                        [&](const Job& s) { return s.id == job.id; });
      view.selected.push_back(selected);
    }
  } else if (state.status != JobStatus::loading) {
    cells_->jobs.clear();
  }
  // The delegate's copies must be in place before setView hands over the new rows, or a paint
  // could pair them with old colours.
  cells_->colors = view.rowColors;
  cells_->selected = view.selected;
  view.failure = listFailure(state.status == JobStatus::error, state.data.has_value(), state.message);
  // The count line and the empty text follow the filters.
  view.countPrefix = state.showArchived ? QStringLiteral("Alle") : QStringLiteral("Offene");
  // When all branches are already shown, the job cannot be hidden in another one, so the hint is
  // dropped.
  view.emptyHint = state.showAllBranches
                       ? QString()
                       : QStringLiteral("(u.U. ist der Auftrag in einer anderen Filiale)");
  frame_->setView(view);

  updateFilters(state);
  updateColumns(state);
  frame_->table()->viewport()->update();

  // Must run before shown_ is overwritten, since it compares the two. The first render compares
  // against a default JobState.
  react(shown_.value_or(JobState{}), state);
  shown_ = state;
}

void JobsScreen::react(const JobState& previous, const JobState& next) {
  // Effects belong to a change of status. A state that differs just in its filters or selection
  // must not open the same dialog or message again.
  if (previous.status == next.status) return;
  switch (next.status) {
    case JobStatus::openJob:
      if (next.jobId) {
        if (options_.openJob)
          options_.openJob(this, {.jobId = next.jobId}, [self = QPointer<JobsScreen>(this)] {
            // The editor can close after this screen is gone; the guarded pointer is then null and
            // no reload is sent.
            if (self) self->bloc_->add(LoadJob{});
          });
        else
          unavailable(QStringLiteral("Auftrag bearbeiten"));
      }
      // Sent even without a job id or an openJob handler, so the bloc hears in each case that the
      // request was taken up.
      bloc_->add(ReceivedStatus{});
      if (options_.resetIds) options_.resetIds();
      break;
    case JobStatus::openCustomerDialog:
      if (next.customerDialogData)
        showCustomerDialog(this, *next.customerDialogData,
                           {.openUrl = options_.openUrl, .openCustomer = options_.openCustomer});
      break;
    case JobStatus::openInvoice:
      // A missing customer or missing positions are passed on as empty values, so the handler
      // receives a full set of arguments.
      if (options_.openInvoice)
        options_.openInvoice(this,
                             {.jobs = next.selectedJobs,
                              .customer = next.invoiceCustomer.value_or(Customer{}),
                              .positions = next.positions.value_or(std::vector<InvoicePosition>{})},
                             {});
      else
        unavailable(QStringLiteral("Rechnung erstellen"));
      break;
    case JobStatus::error:
      MessageBar::show(this, QStringLiteral("Fehler"),
                       next.message ? jobsText(*next.message)
                                    : QStringLiteral("Es ist ein unbekannter Fehler aufgetreten"),
                       MessageKind::error);
      break;
    case JobStatus::csvSuccess:
      // The lambda adapts openUrl, which returns nothing, to a callback that expects a bool, and
      // reports true in every case. It holds a copy of the handler rather than the screen.
      exportCsv(this, "Aufträge", next.csvData.value_or(std::vector<CsvRow>{}), options_.saveCsv,
                [open = options_.openUrl](const QUrl& url) {
                  open(url);
                  return true;
                });
      break;
    default:
      break;
  }
}

// Opens the editor for a new job when none is given, otherwise for the given one. Without an
// openJob handler it shows a message naming the mode that was asked for.
void JobsScreen::addElement(std::optional<Job> job, bool quickMode) {
  if (!options_.openJob) {
    unavailable(quickMode ? QStringLiteral("Quick Mode") : QStringLiteral("Auftrag bearbeiten"));
    return;
  }
  QPointer<JobsScreen> self(this);
  // Back on the list: the first page with the current search and filters.
  options_.openJob(this, {.job = std::move(job), .quickMode = quickMode}, [self] {
    if (self) self->bloc_->add(LoadJob{});
  });
}

// Tells the owner first that the target is taken, then asks the bloc for the job. The editor
// itself opens in react, when a state with the openJob status and a job id arrives.
void JobsScreen::openTarget(const std::string& jobId) {
  if (options_.openedTarget) options_.openedTarget();
  bloc_->add(OpenJob{jobId});
}

// Stands in for handlers the options leave empty; what fills the quoted name, as in „Preis finden“
// ist noch nicht verfügbar.
void JobsScreen::unavailable(const QString& what) {
  MessageBar::show(this, QStringLiteral("Nicht verfügbar"),
                   QStringLiteral("„%1“ ist noch nicht verfügbar.").arg(what));
}

}  // namespace korvanto
