#include "functions/server_functions.h"

#include <mutex>

#include "functions/public_store.h"
#include "functions/shop_data_service.h"
#include "functions/user_management.h"

namespace korvanto {

void registerServerFunctions() {
  static std::once_flag once;
  std::call_once(once, [] {
    // One line per server function.
    registerUserManagementFunction();
    registerPublicStoreFunction();
    registerShopDataServiceFunction();
  });
}

}  // namespace korvanto
