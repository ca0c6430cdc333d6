/*
 * Builds the visible pieces of the dashboard: a box that wraps its children into rows, the monthly
 * line chart and the worker cards with their rank. The chart's setSeries computes one scale that
 * sets the y axis and is read again through a pointer when the view draws its labels, so labels
 * and grid lines agree. A card derives the rank's font size and rectangle from its current width,
 * and both the name's margin and the painting use that result. rankWorkers turns the statistics
 * document into the rows such cards can show. Colours come from currentTheme() at the time of
 * drawing or colouring.
 */
#include "features/home/dashboard/dashboard_parts.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QEasingCurve>
#include <QLayout>
#include <QLineSeries>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "components/elided_label.h"
#include "components/theme.h"

namespace korvanto {
namespace {

// Children left to right, wrapped into rows.
class DashFlowLayout : public QLayout {
 public:
  DashFlowLayout(QWidget* parent, int gap, int side) : QLayout(parent), gap_(gap), side_(side) {
    setContentsMargins(0, 0, 0, 0);
  }
  // The layout owns its items, not the widgets in them. takeAt returns null once the list is
  // empty, which ends the loop.
  ~DashFlowLayout() override {
    while (QLayoutItem* item = takeAt(0)) delete item;
  }
  void addItem(QLayoutItem* item) override { items_.push_back(item); }
  int count() const override { return static_cast<int>(items_.size()); }
  // Out of range must give null, not fail: Qt and the loops here walk a layout until they get
  // null.
  QLayoutItem* itemAt(int i) const override {
    return i >= 0 && i < count() ? items_[static_cast<std::size_t>(i)] : nullptr;
  }
  QLayoutItem* takeAt(int i) override {
    if (i < 0 || i >= count()) return nullptr;
    QLayoutItem* item = items_[static_cast<std::size_t>(i)];
    items_.erase(items_.begin() + i);
    return item;
  }
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  // A dry run of the same arrangement, so the height asked for matches what setGeometry later
  // uses.
  int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
  QSize sizeHint() const override { return minimumSize(); }
  // Wide enough for the widest child plus the padding on both sides; the height for several rows
  // comes from heightForWidth.
  QSize minimumSize() const override {
    QSize s;
    for (auto* item : items_) s = s.expandedTo(item->minimumSize());
    return s + QSize(2 * side_, 0);
  }
  void setFill(bool fill) {
    if (fill_ == fill) return;
    fill_ = fill;
    invalidate();
  }
  bool fill() const { return fill_; }
  void setGeometry(const QRect& rect) override {
    QLayout::setGeometry(rect);
    arrange(rect, true);
  }

 private:
  // Places the children row by row and returns the height used; with apply false it only measures.
  // With width 400, gap 10, no padding and children 180 wide, the first two start at 0 and 190;
  // the third would start at 380 and end at 559, past 399, so it opens a new row.
  int arrange(const QRect& rect, bool apply) const {
    int x = rect.x() + side_;
    int y = rect.y();
    int rowHeight = 0;
    // QRect::right() is the last pixel inside, x + width - 1, hence the + 1 and - 1 below. Width
    // 400 with padding 10 gives 389, and a filled line is 389 - 10 + 1 = 380 wide.
    const int right = rect.right() - side_;
    for (auto* item : items_) {
      // Hidden children take neither room nor a gap.
      if (item->isEmpty()) continue;
      QSize size = item->sizeHint();
      // Filling, a child takes the line, as far as it can grow.
      if (fill_)
        size.setWidth(
            std::clamp(right - (rect.x() + side_) + 1, item->minimumSize().width(),
                       std::max(item->maximumSize().width(), item->minimumSize().width())));
      // The first child of a row is never wrapped, so one wider than the line stays there instead
      // of leaving an empty row above it.
      if (x > rect.x() + side_ && (fill_ || x + size.width() - 1 > right)) {
        x = rect.x() + side_;
        y += rowHeight + gap_;
        rowHeight = 0;
      }
      if (apply) item->setGeometry(QRect(QPoint(x, y), size));
      x += size.width() + gap_;
      rowHeight = std::max(rowHeight, size.height());
    }
    // y is the top of the last row, so that row's height is still to be added.
    return y + rowHeight - rect.y();
  }

  std::vector<QLayoutItem*> items_;
  int gap_;
  int side_;
  bool fill_ = false;
};

// Room in pixels for the y labels at the left and the month names below. The chart's margins and
// the label rectangles both use these values and must stay in step.
constexpr int kLeftReserve = 42;
constexpr int kBottomReserve = 30;

QColor dashFaded(QColor c, double opacity) {
  c.setAlphaF(static_cast<float>(opacity));
  return c;
}

// The chart with its axis labels drawn by hand: only the months and the steps carry one.
class MonthlyChartView : public QChartView {
 public:
  // The scale is borrowed from the MonthlyGraph that owns this view and read at each paint, so a
  // new series needs no call here.
  MonthlyChartView(QChart* chart, const MonthlyScale* scale, QWidget* parent)
      : QChartView(chart, parent), scale_(scale) {
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    setBackgroundBrush(Qt::NoBrush);
    setStyleSheet(QStringLiteral("background: transparent"));
  }

 protected:
  void drawForeground(QPainter* p, const QRectF& rect) override {
    QChartView::drawForeground(p, rect);
    const QRectF plot = chart()->plotArea();
    // Without a laid out plot or a series there is nothing to map positions with.
    if (plot.width() <= 0 || chart()->series().isEmpty()) return;
    // Either series would do for the mapping, since both are attached to the same two axes.
    auto* series = chart()->series().first();
    p->save();
    p->setPen(QPen(QColor::fromRgba(0xFF37434D), 1));
    p->setBrush(Qt::NoBrush);
    p->drawRect(plot);
    p->setPen(currentTheme().onSurface);
    QFont font = p->font();
    font.setBold(true);
    font.setPixelSize(16);
    p->setFont(font);
    for (int x = 0; x <= 11; ++x) {
      const QString label = monthLabel(x);
      if (label.isEmpty()) continue;
      // The label's box is 60 wide and centred on the month's position, so the text stands under
      // its grid line.
      const QPointF at = chart()->mapToPosition(QPointF(x, 0), series);
      p->drawText(QRectF(at.x() - 30, plot.bottom() + 4, 60, kBottomReserve - 4),
                  Qt::AlignHCenter | Qt::AlignTop, label);
    }
    font.setPixelSize(15);
    p->setFont(font);
    const long long labelStep = monthlyLabelStep(*scale_);
    // Starts at 0 and uses the same step as the y axis ticks, so each number sits on a grid line.
    // With a largest value of 200 the scale is maxY 220 and step 40, which gives 0, 40, 80, 120,
    // 160 and 200. The step must be positive or the loop would not end.
    for (long long y = 0; y <= scale_->maxY; y += labelStep) {
      const QPointF at = chart()->mapToPosition(QPointF(0, static_cast<double>(y)), series);
      p->drawText(QRectF(plot.left() - kLeftReserve, at.y() - 10, kLeftReserve - 4, 20),
                  Qt::AlignLeft | Qt::AlignVCenter, QString::number(y));
    }
    p->restore();
  }

 private:
  const MonthlyScale* scale_;
};

}  // namespace

WrapBox::WrapBox(QWidget* parent, int gap, int sidePadding) : QWidget(parent) {
  // Passing the widget as parent installs the layout. The other methods cast layout() back to this
  // type unchecked, so it must not be replaced.
  new DashFlowLayout(this, gap, sidePadding);
}

void WrapBox::setFillLines(bool fill) {
  static_cast<DashFlowLayout*>(layout())->setFill(fill);
}

bool WrapBox::fillsLines() const {
  return static_cast<DashFlowLayout*>(layout())->fill();
}

void WrapBox::add(QWidget* child) {
  child->setParent(this);
  layout()->addWidget(child);
  // setParent hides a widget that changes its parent, and the layout skips hidden children, so it
  // has to be shown again.
  child->show();
}

void WrapBox::clear() {
  while (QLayoutItem* item = layout()->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // The widget is deleted only once control returns to the event loop, so clear may run from a
      // child's own signal; hiding it first takes it off the screen at once.
      w->hide();
      w->deleteLater();
    }
    // Frees only the layout's wrapper, not the widget.
    delete item;
  }
}

int WrapBox::count() const {
  return layout()->count();
}

QWidget* WrapBox::at(int index) const {
  QLayoutItem* item = layout()->itemAt(index);
  return item ? item->widget() : nullptr;
}

// The rank follows the order of document.workers; nothing is sorted by count here. Skipped ids use
// up no rank: if the second of three is missing, the others get 1 and 2. A worker without figures
// for the month stays in the list with 0.
std::vector<WorkerRank> rankWorkers(const StatisticDocument& document,
                                    const std::vector<Worker>& workers, int month) {
  std::vector<WorkerRank> out;
  for (const std::string& id : document.workers) {
    auto worker =
        std::find_if(workers.begin(), workers.end(), [&](const Worker& w) { return w.id == id; });
    if (worker == workers.end()) continue;  // a deleted worker
    long long count = 0;
    for (const auto& [key, months] : document.workerStatistics) {
      if (key != id) continue;
      // month counts from 1 and the list from 0, so March (3) reads index 2. A month outside the
      // list leaves the count at 0.
      if (month >= 1 && static_cast<std::size_t>(month) <= months.size())
        count = months[static_cast<std::size_t>(month - 1)];
      break;
    }
    out.push_back({*worker, static_cast<int>(out.size()) + 1, count});
  }
  return out;
}

// Takes the month's index from 0 and names every second month; the others give an empty string,
// which the chart view skips.
QString monthLabel(int x) {
  switch (x) {
    case 0:
      return QStringLiteral("Jan");
    case 2:
      return QStringLiteral("Mär");
    case 4:
      return QStringLiteral("Mai");
    case 6:
      return QStringLiteral("Jul");
    case 8:
      return QStringLiteral("Sep");
    case 10:
      return QStringLiteral("Nov");
    default:
      return {};
  }
}

namespace {
// Room beside the first and last month, in months, so their dots are not cut off.
constexpr double kDotRoom = 0.3;
}  // namespace

void MonthlyGraph::colourSeries() {
  // changeEvent can call this too, so it has to cope with series that are not there yet.
  if (!line_ || !area_) return;
  const QColor primary = currentTheme().primary;
  area_->setBrush(dashFaded(primary, 0.3));
  line_->setPen(QPen(primary, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

void MonthlyGraph::changeEvent(QEvent* event) {
  // The shop's colour may arrive after the graph was built (a dark start loads white).
  if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
    colourSeries();
  QFrame::changeEvent(event);
}

MonthlyGraph::MonthlyGraph(const QString& objectName, const QString& title, QWidget* parent)
    : QFrame(parent), title_(title) {
  setObjectName(objectName);
  setFixedHeight(320);
  setAutoFillBackground(false);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(0);
  auto* heading = new QLabel(title, this);
  heading->setObjectName(objectName + QStringLiteral(".title"));
  QFont f = heading->font();
  f.setBold(true);
  f.setPixelSize(17);
  heading->setFont(f);
  column->addWidget(heading);
  auto* sub = new QLabel(QStringLiteral("(Im aktuellen Jahr)"), this);
  column->addWidget(sub);
  column->addSpacing(20);

  chart_ = new QChart;
  chart_->legend()->hide();
  chart_->setBackgroundVisible(false);
  // Room for the labels drawn by hand at the left and below.
  chart_->setMargins(QMargins(kLeftReserve, 8, 12, kBottomReserve));
  chart_->setBackgroundRoundness(0);
  chart_->setPlotAreaBackgroundVisible(false);  // the border is drawn with the labels
  chart_->setAnimationOptions(QChart::SeriesAnimations);
  chart_->setAnimationDuration(150);
  chart_->setAnimationEasingCurve(QEasingCurve(QEasingCurve::Linear));

  // upper_ is only the edge of the area and is never added to the chart itself, so the chart is
  // made its parent to own it. addSeries passes ownership of the other two.
  upper_ = new QLineSeries(chart_);
  area_ = new QAreaSeries(upper_);
  area_->setPen(Qt::NoPen);
  line_ = new QLineSeries;
  colourSeries();
  line_->setPointsVisible(true);
  line_->setMarkerSize(9);
  // The area goes in first so that the line and its dots are drawn over it.
  chart_->addSeries(area_);
  chart_->addSeries(line_);

  const QPen grid(dashFaded(Qt::gray, 0.3), 1);
  x_ = new QValueAxis;
  // Half a dot of room at every edge: the plot clips what crosses it.
  x_->setRange(-kDotRoom, 11 + kDotRoom);
  x_->setTickType(QValueAxis::TicksDynamic);
  // Ticks are counted from 0, not from the start of the range at -0.3, so the vertical lines fall
  // on the months 0 to 11. The y axis is anchored the same way.
  x_->setTickAnchor(0);
  x_->setTickInterval(1);
  y_ = new QValueAxis;
  y_->setTickType(QValueAxis::TicksDynamic);
  y_->setTickAnchor(0);
  for (QValueAxis* axis : {x_, y_}) {
    // The axes draw only the grid; MonthlyChartView writes the labels.
    axis->setLabelsVisible(false);
    axis->setLineVisible(false);
    axis->setGridLinePen(grid);
    axis->setMinorGridLineVisible(false);
  }
  chart_->addAxis(x_, Qt::AlignBottom);
  chart_->addAxis(y_, Qt::AlignLeft);
  // An axis can be attached only when it and the series are already in the same chart, so this
  // follows addSeries and addAxis.
  for (auto* s : std::initializer_list<QAbstractSeries*>{area_, line_}) {
    s->attachAxis(x_);
    s->attachAxis(y_);
  }

  view_ = new MonthlyChartView(chart_, &scale_, this);
  view_->setObjectName(objectName + QStringLiteral(".chart"));
  // Redrawn whole: partial updates left dots behind after a resize or a side-bar toggle.
  view_->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
  view_->setMouseTracking(true);
  column->addWidget(view_, 1);

  QObject::connect(line_, &QLineSeries::hovered, this, [this](const QPointF& point, bool state) {
    if (!state) {
      QToolTip::hideText();
      return;
    }
    // The pointer is rarely exactly on a month, so its x is rounded to the nearest: 3.4 shows
    // index 3, 3.6 shows index 4. The value is then read from the series, not from the pointer.
    // For an empty line the clamp yields 0 and the next check returns.
    const int index = std::clamp(static_cast<int>(std::lround(point.x())), 0,
                                 std::max(0, static_cast<int>(line_->count()) - 1));
    if (index >= line_->count()) return;
    const QPointF value = line_->at(index);
    QToolTip::showText(QCursor::pos(),
                       QString::number(static_cast<long long>(value.y())) + "\n" + title_, view_);
  });
  // A flat zero line until figures arrive; it also gives the y axis its first range and step.
  setSeries(std::vector<long long>(12, 0));
}

// Index 0 is January; entries past index 11 would lie outside the x axis. Since max starts at 0,
// an empty series gets the smallest scale.
void MonthlyGraph::setSeries(const std::vector<long long>& series) {
  long long max = 0;
  for (long long v : series) max = std::max(max, v);
  scale_ = monthlyScale(max);
  // The axis begins a little below 0 so that dots on the zero line are not cut in half: for maxY
  // 220 it starts at -220 * 0.3 / 6 = -11.
  y_->setRange(-scale_.maxY * kDotRoom / 6, scale_.maxY);
  y_->setTickInterval(static_cast<double>(monthlyLabelStep(scale_)));
  QList<QPointF> points;
  for (std::size_t i = 0; i < series.size(); ++i)
    points.append(QPointF(static_cast<double>(i), static_cast<double>(series[i])));
  // Both series need the same points, or the filled area would part from the line.
  upper_->replace(points);
  line_->replace(points);
  // The hand-drawn labels depend on scale_, which the chart knows nothing of, so the repaint is
  // requested here.
  view_->viewport()->update();
}

void MonthlyGraph::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // Inset by half a pixel so that the smoothed edge stays inside the widget.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  p.fillPath(path, currentTheme().container);
}

std::vector<QPointF> MonthlyGraph::points() const {
  const auto list = line_->points();
  return {list.begin(), list.end()};
}

// Repeats the loop of MonthlyChartView::drawForeground; a change to one must be made in the other.
QStringList MonthlyGraph::yLabels() const {
  QStringList out;
  const long long labelStep = monthlyLabelStep(scale_);
  for (long long y = 0; y <= scale_.maxY; y += labelStep) out << QString::number(y);
  return out;
}

namespace {

// The rank's large figure, drawn in the card's top right corner.
QFont workerRankFont(QFont base, int pixels) {
  base.setBold(true);
  base.setPixelSize(pixels);
  return base;
}
constexpr int kWorkerRankInset = 16;     // from the card's right edge to the figure's
// 3 + 20 margin, 60 photo and 20 spacing, as set in the WorkerStatsCard constructor; change them
// together.
constexpr int kWorkerNamesStart = 103;   // the name lines' left edge: margin, photo, gap
constexpr int kWorkerNameRoom = 96;      // what the name lines keep before the figure shrinks

}  // namespace

WorkerStatsCard::WorkerStatsCard(const Worker& worker, int rank, long long count,
                                 const std::optional<std::string>& picture, QWidget* parent)
    : QFrame(parent), rank_(rank) {
  setObjectName(QStringLiteral("dashboard.worker.") + QString::fromStdString(worker.id));
  // 350 wide with 3 of space left and right; on a phone as wide as the page.
  setFixedHeight(135);
  setMinimumWidth(260);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  const Theme& theme = currentTheme();
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(3 + 20, 20, 3 + 20, 20);
  row->setSpacing(20);
  avatar_ = new QLabel(this);
  avatar_->setObjectName(QStringLiteral("worker.avatar"));
  avatar_->setFixedSize(60, 60);
  avatar_->setAlignment(Qt::AlignCenter);
  QPixmap image;
  if (picture && image.loadFromData(reinterpret_cast<const uchar*>(picture->data()),
                                    static_cast<uint>(picture->size()))) {
    hasPicture_ = true;
    // The pixmap holds 120 by 120 pixels for a 60 by 60 label, to stay sharp on dense screens; the
    // painter still works in 60 by 60 coordinates.
    const qreal ratio = 2.0;
    QPixmap round(static_cast<int>(60 * ratio), static_cast<int>(60 * ratio));
    round.setDevicePixelRatio(ratio);
    round.fill(Qt::transparent);
    QPainter p(&round);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addEllipse(QRectF(0, 0, 60, 60));
    p.setClipPath(clip);
    p.drawPixmap(QRectF(0, 0, 60, 60),
                 image.scaled(120, 120, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation),
                 QRectF());
    // The painter must let go of the pixmap before it is handed on.
    p.end();
    avatar_->setPixmap(round);
  } else {
    // Used when there is no picture or its bytes cannot be decoded. An empty name adds no letter,
    // and the radius of 30, half the label's side, makes the background a circle.
    QString initials;
    if (!worker.firstName.empty()) initials += QString::fromStdString(worker.firstName).left(1);
    if (!worker.lastName.empty()) initials += QString::fromStdString(worker.lastName).left(1);
    avatar_->setText(initials);
    avatar_->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 30px; "
                                          "font-size: 20px;")
                               .arg(theme.primary.name(), theme.onPrimary.name()));
  }
  row->addWidget(avatar_, 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(5);
  auto* names = new ElidedLabel(
      QString::fromStdString(worker.firstName) + "\n" + QString::fromStdString(worker.lastName),
      this);
  names->setObjectName(QStringLiteral("worker.name"));
  QFont bold = names->font();
  bold.setBold(true);
  bold.setPixelSize(20);
  names->setFont(bold);
  // The name lines end before the rank's figure (with a gap) and end in "…" when longer.
  names_ = names;
  column->addWidget(names);
  auto* repairs =
      new QLabel(QStringLiteral("Reparaturen diesen Monat: ") + QString::number(count), this);
  repairs->setObjectName(QStringLiteral("worker.count"));
  column->addWidget(repairs);
  column->addStretch(1);
  row->addLayout(column, 1);
}

QString WorkerStatsCard::rankText() const {
  return QStringLiteral("#") + QString::number(rank_);
}

int WorkerStatsCard::rankPixels() const {
  // Large where the card has room; a narrow card (or a rank of two digits) gets a smaller
  // figure, so that the name keeps a few letters beside it.
  for (const int pixels : {63, 48, 36}) {
    // Of a card 350 wide, 350 - 103 - 16 - 96 = 135 pixels remain for the figure and the gap; at
    // the minimum width of 260 only 45 remain.
    const int figure = QFontMetrics(workerRankFont(font(), pixels)).horizontalAdvance(rankText());
    if (width() - kWorkerNamesStart - kWorkerRankInset - figure - space::s >= kWorkerNameRoom)
      return pixels;
  }
  // The smallest size is taken even if the name then gets less than its room.
  return 28;
}

void WorkerStatsCard::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  const int rankStart = width() - rankRect().left() + space::s;
  const int margin = layout()->contentsMargins().right();
  // The layout already keeps its right margin of 23 free, so only the part of the figure and gap
  // reaching beyond it is added.
  names_->setContentsMargins(0, 0, std::max(0, rankStart - margin), 0);
}

// Depends on the current width through rankPixels, so it is computed afresh for each use.
// resizeEvent and paintEvent share it, which keeps the name clear of the figure as drawn.
QRect WorkerStatsCard::rankRect() const {
  const QFontMetrics fm(workerRankFont(font(), rankPixels()));
  const int w = fm.horizontalAdvance(rankText());
  // Top right, where the short name lines leave room; at the bottom the count line ran
  // into it.
  return {width() - kWorkerRankInset - w, -8, w, fm.height()};
}

QString WorkerStatsCard::avatarText() const {
  return avatar_->text();
}

void WorkerStatsCard::paintEvent(QPaintEvent*) {
  const Theme& theme = currentTheme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Leaves 3 pixels free at each side and fits the fixed height of 135; a change to that height
  // must be made here too.
  const QRectF card(3.5, 0.5, width() - 7, 134);
  QPainterPath path;
  path.addRoundedRect(card, 12, 12);
  p.fillPath(path, theme.container);
  // Keeps the figure, whose box starts 8 pixels above the widget, within the rounded card.
  p.setClipPath(path);
  p.setFont(workerRankFont(font(), rankPixels()));
  // Quiet, but still read as the rank it is: the faintest grey large text reads in.
  QColor rankInk = theme.muted;
  // Raises the opacity from 0.3 in steps of 0.05 and stops at the first shade with a contrast of
  // at least 3.2 against the card. If none reaches it, the last and strongest shade tried is used.
  for (float a = 0.3f; a < 1.0f; a += 0.05f) {
    QColor faded = theme.muted;
    faded.setAlphaF(a);
    rankInk = compositeOver(faded, theme.container);
    if (contrastRatio(rankInk, theme.container) >= 3.2) break;
  }
  p.setPen(rankInk);
  p.drawText(rankRect(), Qt::AlignRight | Qt::AlignTop, rankText());
}

}  // namespace korvanto
