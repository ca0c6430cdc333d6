#include "core/store_context.h"

#include <mutex>

namespace korvanto {
namespace {
std::mutex g_storeMutex;
StoreContextValue g_storeContext;
thread_local const StoreContextValue* t_scopedStoreContext = nullptr;
}  // namespace

StoreContextValue StoreContext::get() {
  if (t_scopedStoreContext) return *t_scopedStoreContext;
  std::lock_guard lock(g_storeMutex);
  return g_storeContext;
}

void StoreContext::set(std::string databaseId, std::string storeId) {
  std::lock_guard lock(g_storeMutex);
  g_storeContext = {std::move(databaseId), std::move(storeId)};
}

ScopedStoreContext::ScopedStoreContext(std::string databaseId, std::string storeId)
    : previous_(t_scopedStoreContext), value_{std::move(databaseId), std::move(storeId)} {
  t_scopedStoreContext = &value_;
}

ScopedStoreContext::~ScopedStoreContext() {
  t_scopedStoreContext = previous_;
}

}  // namespace korvanto
