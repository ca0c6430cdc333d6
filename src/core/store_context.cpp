#include "core/store_context.h"

#include <mutex>

namespace korvanto {
namespace {
std::mutex g_storeMutex;
StoreContextValue g_storeContext;
}  // namespace

StoreContextValue StoreContext::get() {
  std::lock_guard lock(g_storeMutex);
  return g_storeContext;
}

void StoreContext::set(std::string databaseId, std::string storeId) {
  std::lock_guard lock(g_storeMutex);
  g_storeContext = {std::move(databaseId), std::move(storeId)};
}

}  // namespace korvanto
