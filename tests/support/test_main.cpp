// Shared main of the test executables: a QApplication (offscreen) so that widgets and
// queued deliveries work, and private data, documents and Downloads folders.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include "support/test_env.h"

namespace {

// The offscreen platform warns about every raise() and size hint; those lines buried
// the one failure that mattered in CI logs.
QtMessageHandler previousHandler = nullptr;
void quietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtWarningMsg && text.startsWith(QLatin1String("This plugin does not support")))
    return;
  if (previousHandler != nullptr)
    previousHandler(type, context, text);
  else
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

// Which tests a sharded ctest entry runs is settled before the environments are set up;
// from then on the shard is forgotten, so that a peer program a test starts from this
// executable runs the test it is asked for, not a shard of it.
class ForgetTheShard : public testing::Environment {
 public:
  void SetUp() override {
    unsetenv("GTEST_TOTAL_SHARDS");
    unsetenv("GTEST_SHARD_INDEX");
  }
};

}  // namespace

int main(int argc, char** argv) {
  previousHandler = qInstallMessageHandler(quietOffscreen);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("TZ", "Europe/Berlin", 0);
  setenv("KORVANTO_SOURCE_DIR", KORVANTO_SOURCE_DIR_DEFAULT, 0);
  korvanto::test::TempDir home;
  setenv("KORVANTO_DATA_DIR", home.file("data").c_str(), 1);
  setenv("KORVANTO_DOCUMENTS_DIR", home.file("documents").c_str(), 1);
  setenv("KORVANTO_DOWNLOADS_DIR", home.file("downloads").c_str(), 1);
  setenv("KORVANTO_CONFIG", home.file("korvanto.ini").c_str(), 1);
  // There from the start, as a started program finds them: a test that writes into one
  // does not depend on an earlier test of its shard having asked for it.
  for (const char* folder : {"data", "documents", "downloads"})
    mkdir(home.file(folder).c_str(), 0700);
  const std::string runtime = home.file("runtime");
  mkdir(runtime.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  // Programs run side by side (ctest -j, sharded entries): nothing written to a shared
  // configuration or data folder.
  setenv("XDG_CONFIG_HOME", home.file("config").c_str(), 1);
  setenv("XDG_DATA_HOME", home.file("share").c_str(), 1);
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new ForgetTheShard);
  return RUN_ALL_TESTS();
}
