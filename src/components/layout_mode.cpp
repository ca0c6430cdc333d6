#include "components/layout_mode.h"

namespace korvanto {
namespace {
bool g_mobileMode = false;
}

bool mobileMode() {
  return g_mobileMode;
}

void setMobileMode(bool mobile) {
  g_mobileMode = mobile;
}

}  // namespace korvanto
