#pragma once
// The job list page: the list frame over JobBloc with the branch badge, the worker
// avatar, coloured rows, the three filters, the selection that becomes an invoice and
// the customer quick view. Pages of other features (job editor, invoice editor,
// customer editor, migration, price finder) open through the seams the home screen
// wires; unwired ones say that they are not available yet.
#include <QColor>
#include <QUrl>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/jobs/blocs/job_bloc/job_bloc.h"
#include "features/jobs/dialogs/job_dialogs.h"
#include "packages/worker_repository/models/worker.h"

class QToolButton;

namespace korvanto {

class CustomDataTable;
class StatisticsCard;

// What the list reads of the shop, the signed-in user and the local settings.
struct JobsShop {
  bool useStoragePlaces = true;
  bool showRepeatTime = true;
  bool showIMEI = true;
  std::vector<Worker> workers;
  std::optional<double> projectedSales;  // while the statistics document is loaded
  std::optional<std::string> userId;
  std::optional<std::string> userBranchId;
  bool operator==(const JobsShop&) const = default;
};

// What the job editor opens with: a job of the list, a job by id, or a new job.
struct JobEditorRequest {
  std::optional<Job> job;
  std::optional<std::string> jobId;
  bool quickMode = false;
};

struct JobsScreenOptions {
  JobsShop shop;
  bool showCsv = true;         // administrators outside the mobile layout
  std::optional<bool> mobile;  // default: mobileMode()
  // Seams to other pages; `closed` runs once the page is gone.
  std::function<void(QWidget* from, const JobEditorRequest&, std::function<void()> closed)> openJob;
  std::function<void(QWidget* from, const InvoiceRequest&, std::function<void()> closed)>
      openInvoice;
  std::function<void(QWidget* from, const Customer&, std::function<void()> closed)> openCustomer;
  std::function<void(QWidget* from)> openMigration;
  std::function<void(QWidget* from)> openFindPrice;
  // The menu icon of the mobile layout (the settings); none: no icon.
  std::function<void()> openMenu;
  // mailto: links; default QDesktopServices.
  std::function<void(const QUrl&)> openUrl;
  // Writes an export and returns the file's path; default: the Downloads folder.
  std::function<std::string(const std::string& name, const std::vector<CsvRow>& rows)> saveCsv;
  // The home screen's container: OpenedTarget and ResetIds.
  std::function<void()> openedTarget;
  std::function<void()> resetIds;
};

// The row colour: repeat time first (blue), then the status' own colour, then the
// colour of its estimate type; none (invalid) for no colour.
QColor jobRowColor(const Job& job, bool showRepeatTime, std::int64_t nowMicros);

class JobsScreen : public QWidget {
 public:
  // The container is started by whoever shows the page (startJobBloc).
  JobsScreen(std::shared_ptr<JobBloc> bloc, JobsScreenOptions options, QWidget* parent = nullptr);
  ~JobsScreen() override;

  void render(const JobState& state);
  // The shop's settings, workers or statistics changed.
  void setShop(const JobsShop& shop);
  // The home screen names a job to open (a scanned code).
  void openTarget(const std::string& jobId);

  CustomDataTable* frame() const { return frame_; }
  struct Cells;  // what the table's delegate draws
  const std::shared_ptr<JobBloc>& bloc() const { return bloc_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void react(const JobState& previous, const JobState& next);
  void addElement(std::optional<Job> job, bool quickMode = false);
  void buildFilters();
  void updateFilters(const JobState& state);
  void updateColumns(const JobState& state);
  void unavailable(const QString& what);

  std::shared_ptr<JobBloc> bloc_;
  JobsScreenOptions options_;
  CustomDataTable* frame_ = nullptr;
  std::shared_ptr<Cells> cells_;  // what the delegate draws
  QToolButton* archived_ = nullptr;
  QToolButton* branches_ = nullptr;
  QToolButton* mine_ = nullptr;
  QToolButton* invoiceJobs_ = nullptr;
  QToolButton* invoiceKvas_ = nullptr;
  StatisticsCard* revenue_ = nullptr;
  std::optional<JobState> shown_;
};

}  // namespace korvanto
