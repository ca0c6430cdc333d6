#include "app/repositories.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMetaObject>
#include <QUrl>

#include "core/logger.h"
#include "features/jobs/blocs/job_add_bloc/add_job_repositories.h"
#include "mail_senders/job_mail_senders.h"
#include "packages/branch_repository/appwrite_branch_repository.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "packages/maintenance_repository/appwrite_maintenance_repository.h"
#include "packages/offer_repository/appwrite_offer_repository.h"
#include "packages/partner_repository/appwrite_partner_repository.h"
#include "packages/statistics_repository/appwrite_statistics_repository.h"
#include "packages/store_repository/appwrite_store_repository.h"
#include "packages/user_repository/appwrite_user_repository.h"
#include "packages/worker_repository/appwrite_worker_repository.h"

namespace korvanto {

BrowserOpener systemBrowserOpener() {
  return [](const std::string& url) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    const QUrl address(QString::fromStdString(url));
    QMetaObject::invokeMethod(
        app, [address] { QDesktopServices::openUrl(address); }, Qt::QueuedConnection);
  };
}

Repositories makeRepositories(const std::shared_ptr<backend::BackendClient>& client,
                              BrowserOpener openUrl) {
  if (!openUrl) openUrl = systemBrowserOpener();
  Repositories r;
  // The editor's fourteen kinds come from its factory. The accounting-service
  // connection is not known at start; its operations find none. Job saves send their
  // customer mails through the program's senders, given here: the repository is made
  // before the program installs its standard senders.
  AddJobRepositories given;
  auto store = std::make_shared<AppwriteStoreRepository>(client);
  auto jobs = std::make_shared<AppwriteJobRepository>(client);
  jobs->mail = programJobMailSenders(store);
  given.job = jobs;
  given.store = store;
  const AddJobRepositories editor =
      makeAddJobRepositories(client, std::move(given), std::nullopt, openUrl);
  r.conditions = editor.condition;
  r.customers = editor.customer;
  r.devices = editor.device;
  r.errors = editor.error;
  r.invoices = editor.invoice;
  r.jobs = editor.job;
  r.kvas = editor.kva;
  r.loaners = editor.loaner;
  r.parts = editor.part;
  r.processes = editor.process;
  r.signatures = editor.signature;
  r.statuses = editor.status;
  r.storagePlaces = editor.storagePlace;
  r.store = editor.store;
  r.branches = std::make_shared<AppwriteBranchRepository>(client);
  r.maintenances = std::make_shared<AppwriteMaintenanceRepository>(client);
  r.offers = std::make_shared<AppwriteOfferRepository>(client);
  r.partners = std::make_shared<AppwritePartnerRepository>(client, openUrl);
  auto statistics = std::make_shared<AppwriteStatisticsRepository>(client);
  r.statistics = statistics;
  r.user = std::make_shared<AppwriteUserRepository>(client);
  // A worker added or removed changes the worker statistics; the worker is saved even when
  // the statistics cannot be brought up to date (the next recalculation does it).
  r.workers = std::make_shared<AppwriteWorkerRepository>(client, [statistics] {
    try {
      statistics->recalculateStatistics(StatisticsCategory::workerStatistics);
    } catch (const std::exception& e) {
      logger().e("Mitarbeiterstatistik nicht neu berechnet: ", e);
    }
  });
  return r;
}

}  // namespace korvanto
