#pragma once
// The main of a benchmark of screens: an offscreen application, server functions answered
// in-process, what must be there before the first benchmark (a shop made once) and what must
// be gone before the application ends (its pages, their containers, the shop's backend).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <functional>

#include "functions/server_functions.h"

namespace korvanto::bench {

inline int runScreenBenchmarks(int argc, char** argv,
                               const std::function<void(QApplication&)>& before = {},
                               const std::function<void()>& after = {}) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  registerServerFunctions();
  benchmark::Initialize(&argc, argv);
  if (before) before(app);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Widgets, containers and backends kept past this point would end after the application,
  // while their threads may still deliver to it.
  if (after) after();
  return 0;
}

}  // namespace korvanto::bench
