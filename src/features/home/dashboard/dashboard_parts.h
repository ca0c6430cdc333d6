#pragma once
// The pieces of the dashboard: a wrapping row, the monthly chart card and the worker
// ranking card.
#include <QFrame>
#include <QLabel>
#include <optional>
#include <string>
#include <vector>

#include "features/home/dashboard/dashboard.h"
#include "packages/statistics_repository/models/statistic_document.h"
#include "packages/worker_repository/models/worker.h"

QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
class QLineSeries;
class QAreaSeries;
class QValueAxis;
QT_END_NAMESPACE

namespace korvanto {

class ElidedLabel;

// Children in rows, wrapped at the width, `gap` apart both ways.
class WrapBox : public QWidget {
 public:
  WrapBox(QWidget* parent, int gap, int sidePadding = 0);
  // Each child on a line of its own, as wide as the line (the phone layout).
  void setFillLines(bool fill);
  bool fillsLines() const;
  void add(QWidget* child);
  void clear();
  int count() const;
  QWidget* at(int index) const;
};

struct WorkerRank {
  Worker worker;
  int rank = 0;
  long long count = 0;  // repairs this month
  bool operator==(const WorkerRank&) const = default;
};

// The document's ranked worker ids that belong to a current worker, ranked from 1,
// with their count of month (1-12).
std::vector<WorkerRank> rankWorkers(const StatisticDocument& document,
                                    const std::vector<Worker>& workers, int month);

// The month label under x: every second month from January, "" elsewhere.
QString monthLabel(int x);

class MonthlyGraph : public QFrame {
 public:
  MonthlyGraph(const QString& objectName, const QString& title, QWidget* parent = nullptr);

  // Twelve monthly values, January first.
  void setSeries(const std::vector<long long>& series);
  MonthlyScale scale() const { return scale_; }
  std::vector<QPointF> points() const;
  // The y labels drawn at the left (what a reader sees).
  QStringList yLabels() const;
  QChart* chart() const { return chart_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void colourSeries();

  QString title_;
  MonthlyScale scale_;
  QChartView* view_;
  QChart* chart_;
  QLineSeries* line_ = nullptr;
  QLineSeries* upper_ = nullptr;
  QAreaSeries* area_ = nullptr;
  QValueAxis* x_;
  QValueAxis* y_;
};

class WorkerStatsCard : public QFrame {
 public:
  // picture: the bytes of the worker's profile picture, if any.
  WorkerStatsCard(const Worker& worker, int rank, long long count,
                  const std::optional<std::string>& picture, QWidget* parent = nullptr);

  QString avatarText() const;  // the initials when there is no picture
  bool hasPicture() const { return hasPicture_; }
  QSize sizeHint() const override { return {350 + 6, 135}; }
  // Where the rank's figure ("#1") is drawn; the name lines end before it.
  QRect rankRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString rankText() const;
  int rankPixels() const;

  int rank_;
  bool hasPicture_ = false;
  QLabel* avatar_;
  ElidedLabel* names_ = nullptr;
};

}  // namespace korvanto
