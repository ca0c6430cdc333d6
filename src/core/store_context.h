#pragma once
// The current shop: its database id and store id. Set when the shop is loaded,
// emptied at sign-out; every per-shop read and write uses it at the time of the call.
#include <string>

namespace korvanto {

struct StoreContextValue {
  std::string databaseId;
  std::string storeId;
};

class StoreContext {
 public:
  static StoreContextValue get();
  static std::string databaseId() { return get().databaseId; }
  static std::string storeId() { return get().storeId; }
  static void set(std::string databaseId, std::string storeId);
  static void clear() { set("", ""); }
};

// For the length of a server function's run: the shop it works on, seen by this
// thread alone, so that the records it writes carry that shop's ids and the rest of
// the program keeps its own shop.
class ScopedStoreContext {
 public:
  ScopedStoreContext(std::string databaseId, std::string storeId);
  ~ScopedStoreContext();
  ScopedStoreContext(const ScopedStoreContext&) = delete;
  ScopedStoreContext& operator=(const ScopedStoreContext&) = delete;

 private:
  const StoreContextValue* previous_;
  StoreContextValue value_;
};

}  // namespace korvanto
