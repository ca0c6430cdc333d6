// Start-up time of the program on a shop of 100,000 jobs: from starting the process to
// the sign-in form (no stored session) and to the filled home page (a stored session).
// The program reports both points itself (STARTUP_PROBE); each figure is the median of
// several starts on a fresh copy of the shop. The generated shop is cached in the build
// folder; delete it to generate again.
//
//   startup_timing [RUNS]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "platform/backend/embedded/embedded_backend.h"

#include "../common/full_shop.h"
#include "../common/working_copy.h"

using namespace korvanto;

namespace {

// Milliseconds from starting the program to its report of `until`; -1 when it never came.
double startupTimed(const std::string& folder, const char* until) {
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("KORVANTO_DATA_DIR", QString::fromStdString(folder));
  env.insert("KORVANTO_STARTUP_PROBE", QString::fromLatin1(until));
  env.insert("KORVANTO_DOCUMENTS_DIR", QString::fromStdString(folder));
  if (!env.contains("QT_QPA_PLATFORM")) env.insert("QT_QPA_PLATFORM", "offscreen");
  program.setProcessEnvironment(env);
  program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QElapsedTimer clock;
  clock.start();
  program.start(QStringLiteral(KORVANTO_PROGRAM), {});
  double at = -1;
  while (program.state() != QProcess::NotRunning || program.bytesAvailable() > 0) {
    if (!program.canReadLine() && !program.waitForReadyRead(30000)) break;
    while (program.canReadLine()) {
      const QByteArray line = program.readLine().trimmed();
      if (line == until && at < 0) at = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    }
    if (at >= 0) break;
  }
  if (!program.waitForFinished(30000)) program.kill();
  return at;
}

double startupMedian(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string kFolder = bench::fullShop(KORVANTO_BENCH_CACHE);

  std::vector<double> signIn, home;
  for (int i = 0; i < runs; ++i) {
    const std::string copy = bench::workingCopy(kFolder);
    signIn.push_back(startupTimed(copy, "signIn"));
  }
  for (int i = 0; i < runs; ++i) {
    const std::string copy = bench::workingCopy(kFolder);
    {
      // A stored session, as after an earlier sign-in on this computer.
      auto client = backend::EmbeddedBackend::open(copy);
      client->createEmailPasswordSession(bench::kFullShopEmail, bench::kFullShopPassword);
    }
    home.push_back(startupTimed(copy, "home"));
  }
  std::printf("Start bis Anmeldeformular: %.0f ms (Median aus %d)\n", startupMedian(signIn), runs);
  std::printf("Start bis gefüllte Startseite: %.0f ms (Median aus %d)\n", startupMedian(home),
              runs);
  const bool failed = std::find(signIn.begin(), signIn.end(), -1.0) != signIn.end() ||
                      std::find(home.begin(), home.end(), -1.0) != home.end();
  return failed ? 1 : 0;
}
