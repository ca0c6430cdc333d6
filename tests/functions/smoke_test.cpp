#include <gtest/gtest.h>

#include "functions/server_functions.h"

TEST(ServerFunctions, RegisteringTwiceIsHarmless) {
  korvanto::registerServerFunctions();
  korvanto::registerServerFunctions();
  SUCCEED();
}
