#include "core/store_context.h"

#include <mutex>

namespace korvanto {
namespace {
std::mutex g_mutex;
StoreContextValue g_value;
}  // namespace

StoreContextValue StoreContext::get() {
  std::lock_guard lock(g_mutex);
  return g_value;
}

void StoreContext::set(std::string databaseId, std::string storeId) {
  std::lock_guard lock(g_mutex);
  g_value = {std::move(databaseId), std::move(storeId)};
}

}  // namespace korvanto
