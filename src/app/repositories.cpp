#include "app/repositories.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMetaObject>
#include <QUrl>

#include "packages/branch_repository/appwrite_branch_repository.h"
#include "packages/condition_repository/appwrite_condition_repository.h"
#include "packages/customer_repository/appwrite_customer_repository.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/error_repository/appwrite_error_repository.h"
#include "packages/invoice_repository/appwrite_invoice_repository.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "packages/kva_repository/appwrite_kva_repository.h"
#include "packages/loaner_repository/appwrite_loaner_repository.h"
#include "packages/maintenance_repository/appwrite_maintenance_repository.h"
#include "packages/offer_repository/appwrite_offer_repository.h"
#include "packages/part_repository/appwrite_part_repository.h"
#include "packages/partner_repository/appwrite_partner_repository.h"
#include "packages/process_repository/appwrite_process_repository.h"
#include "packages/signature_repository/appwrite_signature_repository.h"
#include "packages/statistics_repository/appwrite_statistics_repository.h"
#include "packages/status_repository/appwrite_status_repository.h"
#include "packages/storage_place_repository/appwrite_storage_place_repository.h"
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
  r.branches = std::make_shared<AppwriteBranchRepository>(client);
  r.conditions = std::make_shared<AppwriteConditionRepository>(client);
  // The accounting-service connection is not known at start; its operations find none.
  r.customers = std::make_shared<AppwriteCustomerRepository>(client, std::nullopt, openUrl);
  r.devices = std::make_shared<AppwriteDeviceRepository>(client);
  r.errors = std::make_shared<AppwriteErrorRepository>(client);
  r.invoices = std::make_shared<AppwriteInvoiceRepository>(client, std::nullopt, openUrl);
  r.jobs = std::make_shared<AppwriteJobRepository>(client);
  r.kvas = std::make_shared<AppwriteKvaRepository>(client);
  r.loaners = std::make_shared<AppwriteLoanerRepository>(client);
  r.maintenances = std::make_shared<AppwriteMaintenanceRepository>(client);
  r.offers = std::make_shared<AppwriteOfferRepository>(client);
  r.parts = std::make_shared<AppwritePartRepository>(client);
  r.partners = std::make_shared<AppwritePartnerRepository>(client, openUrl);
  r.processes = std::make_shared<AppwriteProcessRepository>(client);
  r.signatures = std::make_shared<AppwriteSignatureRepository>(client);
  r.statistics = std::make_shared<AppwriteStatisticsRepository>(client);
  r.statuses = std::make_shared<AppwriteStatusRepository>(client);
  r.storagePlaces = std::make_shared<AppwriteStoragePlaceRepository>(client);
  r.store = std::make_shared<AppwriteStoreRepository>(client);
  r.user = std::make_shared<AppwriteUserRepository>(client);
  r.workers = std::make_shared<AppwriteWorkerRepository>(client);
  return r;
}

}  // namespace korvanto
