#include "functions/server_functions.h"

#include <mutex>

namespace korvanto {

void registerServerFunctions() {
  static std::once_flag once;
  std::call_once(once, [] {
    // One line per server function.
  });
}

}  // namespace korvanto
