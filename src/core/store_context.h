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

}  // namespace korvanto
