// The first window fits the screen it opens on: a laptop's 1366 x 768, a 1280 x 800 screen
// and a large one, with and without a remembered size.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <cstdlib>
#include <iostream>

#include "app/main_window.h"
#include "app/repositories.h"
#include "core/config.h"
#include "core/preferences.h"
#include "core/store_context.h"
#include "features/authentication/blocs/store/store_bloc.h"
#include "platform/backend/backend_fixture.h"
#include "support/test_env.h"
#include "ui_fixture.h"

namespace korvanto::test {
namespace {

// Checks window placement twice: as plain arithmetic on rectangles, and with a real window on
// simulated screens. For the second, the parent test writes a screen description, starts this same
// executable with a filter for the peer test, and reads the sizes the peer prints. This variable
// carries the remembered size to the peer, such as "1500x900", or an empty text for a first start.
// Its mere presence tells the peer to run; in an ordinary test run it is absent and the peer skips
// itself.
constexpr const char* kWindowPeerVariable = "KORVANTO_WINDOW_PEER";

// One call of fitWindowFrame and its answer. wanted and least are sizes without the frame, whereas
// expected includes it; at is the frame's present position, or empty when the window has not been
// placed yet.
struct FitCase {
  const char* what;
  QRect available;
  QMargins frame;
  QSize wanted;
  QSize least;
  std::optional<QPoint> at;
  QRect expected;  // the frame's rectangle
};

TEST(MainWindowFit, TheFrameLiesInsideTheScreensFreeArea) {
  // Left, top, right and bottom: the frame adds 2 to the width and 23 to the height, so 1280 x 800
  // becomes 1282 x 823.
  const QMargins openbox(1, 22, 1, 1);
  const QSize least(480, 300);
  // In the first case 823 is cut to the free 738 and x is centred: (1366 - 1282) / 2 = 42. On the
  // large screen nothing is cut, and the frame lands at (1920 - 1282) / 2 = 319 and (1050 - 823) /
  // 2 = 113, rounded down. A second screen adds its own origin: 1920 + 42 = 1962.
  const std::vector<FitCase> cases = {
      {"laptop with a bottom panel", QRect(0, 0, 1366, 738), openbox, {1280, 800}, least, {},
       QRect(42, 0, 1282, 738)},
      {"1280 x 800 with a top bar", QRect(0, 28, 1280, 772), openbox, {1280, 800}, least, {},
       QRect(0, 28, 1280, 772)},
      {"large screen: the size stays", QRect(0, 0, 1920, 1050), openbox, {1280, 800}, least, {},
       QRect(319, 113, 1282, 823)},
      {"remembered larger than the screen", QRect(0, 0, 1920, 1050), openbox, {2400, 1600},
       least, {}, QRect(0, 0, 1920, 1050)},
      {"shown where it fits: it stays", QRect(0, 0, 1920, 1050), openbox, {1280, 800}, least,
       QPoint(100, 60), QRect(100, 60, 1282, 823)},
      {"shown at y = 40, its bottom below the screen", QRect(0, 0, 1280, 800), openbox,
       {1280, 800}, least, QPoint(0, 40), QRect(0, 0, 1280, 800)},
      {"a page taller than the screen keeps its title bar on it", QRect(0, 24, 1366, 744),
       openbox, {1280, 800}, QSize(480, 900), {}, QRect(42, 24, 1282, 923)},
      {"second screen to the right", QRect(1920, 0, 1366, 768), openbox, {1280, 800}, least, {},
       QRect(1962, 0, 1282, 768)},
  };
  for (const auto& c : cases) {
    const QRect got = fitWindowFrame(c.available, c.frame, c.wanted, c.least, c.at);
    EXPECT_EQ(got, c.expected) << c.what;
    // The page with a least height of 900 needs 923 with its frame, more than the free 744, so it
    // cannot lie inside and is held to its expected rectangle alone.
    if (c.least.height() + c.frame.top() + c.frame.bottom() <= c.available.height()) {
      EXPECT_TRUE(c.available.contains(got)) << c.what;
    }
  }
}

// Run as a program of its own on the screen the parent configured: opens the window as the
// program does and prints where its frame went.
TEST(MainWindowScreenPeer, OpensInsideTheScreen) {
  const char* remembered = std::getenv(kWindowPeerVariable);
  if (!remembered) GTEST_SKIP() << "only run as a program on a configured screen";
  TempDir dir;
  ScopedEnv dataDir{"KORVANTO_DATA_DIR", dir.path()};
  config::reload();
  const QStringList size = QString::fromLatin1(remembered).split('x');
  // An empty text splits into one part, so no size is stored and the window starts as on a first
  // start. "2400x1600" gives two parts, stored before the window is built.
  if (size.size() == 2) {
    prefs::setInt("windowWidth", size[0].toInt());
    prefs::setInt("windowHeight", size[1].toInt());
  }
  auto client = backend::EmbeddedBackend::open(dir.path(), {false});
  AppDeps deps;
  deps.repositories = makeRepositories(client, [](const std::string&) {});
  deps.client = client;
  deps.store = std::make_shared<StoreBloc>(deps.repositories.statistics, deps.repositories.store);
  {
    // The inner block destroys the window before the store it was given is closed.
    MainWindow window(deps, QStringLiteral("/404"));
    window.showOnScreen();
    ASSERT_TRUE(waitFor([&] { return window.isVisible(); }));
    const QRect area = window.screen()->availableGeometry();
    // The check with the real frame comes once the frame is known.
    EXPECT_TRUE(waitFor([&] { return area.contains(window.frameGeometry()); }))
        << "frame " << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
        << window.frameGeometry().width() << "x" << window.frameGeometry().height();
    // The parent reads this line with a regular expression, so its wording must change in both
    // places together.
    std::cout << "client=" << window.width() << "x" << window.height() << " area=" << area.width()
              << "x" << area.height() << std::endl;
  }
  deps.store->close();
  StoreContext::clear();
  config::reload();
}

// A screen to simulate and the client size expected on it. With clientWidth 0 the parent compares
// no size and relies on the peer's own check that the frame fits.
struct ScreenCase {
  int width, height;
  const char* remembered;  // "" for a first start
  int clientWidth, clientHeight;  // 0: anything that fits
};

TEST(MainWindowScreen, FirstAndRememberedSizesFitEveryScreen) {
  TempDir dir;
  const std::vector<ScreenCase> cases = {
      {1366, 768, "", 0, 0},         {1280, 800, "", 0, 0},
      {1920, 1080, "", 1280, 800},   {1366, 768, "2400x1600", 0, 0},
      {1920, 1080, "1500x900", 1500, 900},
  };
  for (const auto& c : cases) {
    const QString config = QString::fromStdString(dir.file("screen.json"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QStringLiteral(R"({"screens": [{"name": "bildschirm", "x": 0, "y": 0,
                                  "width": %1, "height": %2, "logicalDpi": 96,
                                  "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(c.width)
                   .arg(c.height)
                   .toUtf8());
    // Closing writes out the buffered text; the peer must find the complete file when it starts.
    file.close();
    QProcess peer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Inserted even when empty, since a missing variable would make the peer skip.
    env.insert(kWindowPeerVariable, QString::fromLatin1(c.remembered));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    peer.setProcessEnvironment(env);
    // Error output joins the normal output, so a failure in the peer appears in the parent's
    // message.
    peer.setProcessChannelMode(QProcess::MergedChannels);
    peer.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=MainWindowScreenPeer.OpensInsideTheScreen")});
    ASSERT_TRUE(peer.waitForStarted(30000));
    ASSERT_TRUE(peer.waitForFinished(120000));
    const QString said = QString::fromUtf8(peer.readAll());
    const std::string where = std::to_string(c.width) + "x" + std::to_string(c.height) + " " +
                              c.remembered + "\n" + said.toStdString();
    ASSERT_EQ(peer.exitCode(), 0) << where;
    // The exit code is also 0 when the test was skipped or the filter matched nothing; only this
    // line proves that it ran.
    ASSERT_TRUE(said.contains(QStringLiteral("[  PASSED  ] 1 test"))) << where;
    const auto m = QRegularExpression(QStringLiteral("client=(\\d+)x(\\d+) area=(\\d+)x(\\d+)"))
                       .match(said);
    ASSERT_TRUE(m.hasMatch()) << where;
    // The free width equals the configured width only if the peer really used the simulated
    // screen.
    EXPECT_EQ(m.captured(3).toInt(), c.width) << where;
    if (c.clientWidth) {
      EXPECT_EQ(m.captured(1).toInt(), c.clientWidth) << where;
      EXPECT_EQ(m.captured(2).toInt(), c.clientHeight) << where;
    }
  }
}

}  // namespace
}  // namespace korvanto::test
