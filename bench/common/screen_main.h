#pragma once
// The main of a benchmark of screens: an offscreen application, server functions answered
// in-process, and what must be there before the first benchmark (a shop made once).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <functional>

#include "functions/server_functions.h"

namespace korvanto::bench {

inline int runScreenBenchmarks(int argc, char** argv,
                               const std::function<void(QApplication&)>& before = {}) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  registerServerFunctions();
  benchmark::Initialize(&argc, argv);
  if (before) before(app);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace korvanto::bench
