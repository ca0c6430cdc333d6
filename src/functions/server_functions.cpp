/*
 * Fills the process-wide function registry by calling each feature's own register function in one
 * pass.
 */
#include "functions/server_functions.h"

#include <mutex>

#include "functions/customer_tracking.h"
#include "functions/import_function.h"
#include "functions/kiosk_customer_actions.h"
#include "functions/kiosk_upload.h"
#include "functions/migration_function.h"
#include "functions/number_ranges.h"
#include "functions/partner_portal.h"
#include "functions/public_store.h"
#include "functions/serial_steps.h"
#include "functions/shop_data_service.h"
#include "functions/token_function.h"
#include "functions/user_management.h"

namespace korvanto {

void registerServerFunctions() {
  static std::once_flag once;
  // Concurrent callers wait here until the first pass is through; if it throws, the flag stays
  // unset and the next call starts again from the top.
  std::call_once(once, [] {
    // One line per server function.
    registerUserManagementFunction();
    registerPublicStoreFunction();
    // Looks its actions up by name at each request, so actions added after this line are found
    // too.
    registerShopDataServiceFunction();
    registerSerialStepsFunction();
    registerImportFunction();
    registerKioskUploadAction();
    registerPartnerPortalFunction();
    registerTokenFunction();
    registerKioskCustomerActions();
    registerCustomerTrackingAction();
    registerMigrationFunction();
    registerNumberRangesFunction();
  });
}

}  // namespace korvanto
