/*
 * Completes a set of repositories for the job editor. Each slot of the set goes through one
 * helper, which leaves a filled slot alone and otherwise builds the Appwrite implementation on the
 * shared client. A caller can thus replace single repositories and still get a full set, and no
 * Appwrite object is built for a slot it filled.
 */
#include "features/jobs/blocs/job_add_bloc/add_job_repositories.h"

#include <utility>

#include "packages/condition_repository/appwrite_condition_repository.h"
#include "packages/customer_repository/appwrite_customer_repository.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/error_repository/appwrite_error_repository.h"
#include "packages/invoice_repository/appwrite_invoice_repository.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "packages/kva_repository/appwrite_kva_repository.h"
#include "packages/loaner_repository/appwrite_loaner_repository.h"
#include "packages/part_repository/appwrite_part_repository.h"
#include "packages/process_repository/appwrite_process_repository.h"
#include "packages/signature_repository/appwrite_signature_repository.h"
#include "packages/status_repository/appwrite_status_repository.h"
#include "packages/storage_place_repository/appwrite_storage_place_repository.h"
#include "packages/store_repository/appwrite_store_repository.h"

namespace korvanto {
namespace {

// Makes `Made` into slot unless the caller gave one.
template <typename Made, typename Slot, typename... Args>
void addJobRepoFill(std::shared_ptr<Slot>& slot, Args&&... args) {
  // The slot holds the interface type, so Made must convert to Slot. The arguments are used only
  // when the slot is empty.
  if (!slot) slot = std::make_shared<Made>(std::forward<Args>(args)...);
}

}  // namespace

// The set is taken by value: the caller's own copy keeps its empty slots, while repositories it
// filled are shared with the result.
AddJobRepositories makeAddJobRepositories(const std::shared_ptr<backend::BackendClient>& client,
                                          AddJobRepositories r,
                                          std::optional<PartnerConnection> accounting,
                                          UrlOpener openUrl) {
  addJobRepoFill<AppwriteJobRepository>(r.job, client);
  // accounting and openUrl are passed as named values and not moved, because the invoice
  // repository below needs them again.
  addJobRepoFill<AppwriteCustomerRepository>(r.customer, client, accounting, openUrl);
  addJobRepoFill<AppwriteStatusRepository>(r.status, client);
  addJobRepoFill<AppwriteStoragePlaceRepository>(r.storagePlace, client);
  addJobRepoFill<AppwriteDeviceRepository>(r.device, client);
  addJobRepoFill<AppwriteConditionRepository>(r.condition, client);
  addJobRepoFill<AppwriteErrorRepository>(r.error, client);
  addJobRepoFill<AppwriteLoanerRepository>(r.loaner, client);
  addJobRepoFill<AppwriteProcessRepository>(r.process, client);
  addJobRepoFill<AppwriteSignatureRepository>(r.signature, client);
  addJobRepoFill<AppwritePartRepository>(r.part, client);
  addJobRepoFill<AppwriteKvaRepository>(r.kva, client);
  addJobRepoFill<AppwriteInvoiceRepository>(r.invoice, client, accounting, openUrl);
  addJobRepoFill<AppwriteStoreRepository>(r.store, client);
  return r;
}

}  // namespace korvanto
