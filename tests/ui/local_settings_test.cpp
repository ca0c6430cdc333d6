// The local settings page over the real preferences file and cache.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "components/loading_overlay.h"
#include "components/message_bar.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "core/cache.h"
#include "core/preferences.h"
#include "features/administration/local_settings/local_settings_screen.h"
#include "support/test_env.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

// Drives the local settings page through real clicks and key presses and then checks what reached
// the preferences file, the cache and the theme callback. Each test calls open(), which loads the
// bloc and shows the page, and then waits with settled() after an action, because bloc and page
// catch up with it later. The preferences go to a temporary folder, while the cache is reached
// through a global function and is therefore cleared by key before each test. The callbacks only
// record into themes and backs, so a test can count what the page asked for.
class LocalSettingsPage : public ::testing::Test {
 protected:
  TempDir data;
  std::optional<ScopedEnv> dataDir;
  std::shared_ptr<LocalSettingsBloc> bloc;
  std::unique_ptr<LocalSettingsScreen> page;
  std::vector<bool> themes;  // every theme the page asked for
  int backs = 0;

  void SetUp() override {
    applyTheme(*qApp, Theme::make(ThemeMode::light));
    dataDir.emplace("KORVANTO_DATA_DIR", data.path());
    // The new folder empties the file only. Values an earlier test left in the cache would
    // otherwise pass for this test's defaults.
    for (const std::string& key : preferenceCacheKeys()) cache().remove(key);
  }
  void TearDown() override {
    page.reset();
    // Deletions the page posted run here, while the temporary folder and the environment variable
    // still exist.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }

  void open(bool admin) {
    bloc = std::make_shared<LocalSettingsBloc>();
    bloc->add(LoadLocalSettings{});
    page = std::make_unique<LocalSettingsScreen>(
        bloc, LocalSettingsScreenOptions{.onBack = [this] { ++backs; },
                                         .applyDarkMode = [this](bool dark) { themes.push_back(dark); },
                                         .admin = admin});
    page->resize(800, 700);
    page->show();
    // A failed ASSERT returns from open() only, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test as well.
    ASSERT_TRUE(settled(LocalSettingsStatus::initial));
  }
  // Each round lets the bloc finish, then lets the page draw the new state, and only then
  // compares. A status that already holds passes at once, so a test expecting the same one twice
  // must leave it in between.
  bool settled(LocalSettingsStatus status) {
    return waitFor([&] {
      bloc->waitUntilIdle();
      QApplication::processEvents();
      return bloc->state().status == status &&
             !find<LoadingOverlay>(page.get(), "localSettings.loading")->active();
    });
  }
  QLineEdit* pad() { return find<QLineEdit>(page.get(), "localSettings.pad"); }
  QCheckBox* box(const char* name) { return find<QCheckBox>(page.get(), QString("localSettings.") + name); }
  // Clearing first makes the text replace the old number; an empty text just leaves the field
  // empty.
  void typePad(const QString& text) {
    pad()->selectAll();
    pad()->del();
    QTest::keyClicks(pad(), text);
  }
  void saveNow() { QTest::mouseClick(find<QPushButton>(page.get(), "localSettings.save"), Qt::LeftButton); }
};

TEST_F(LocalSettingsPage, AFirstStartShowsTheDefaultsAndASaveReachesFileCacheAndTheme) {
  ASSERT_NO_FATAL_FAILURE(open(true));
  EXPECT_EQ(pad()->text(), "1");
  EXPECT_FALSE(box("dark")->isChecked());
  EXPECT_TRUE(box("workerStatistics")->isChecked());
  EXPECT_TRUE(box("revenue")->isChecked());

  // A switch alone stores nothing and keeps the typed number.
  typePad("4");
  box("dark")->click();
  ASSERT_TRUE(settled(LocalSettingsStatus::loaded));
  EXPECT_EQ(pad()->text(), "4");
  // nullopt means the key is absent, which is different from a stored false.
  EXPECT_EQ(prefs::getBool("korvantoLight"), std::nullopt);
  EXPECT_TRUE(themes.empty());

  saveNow();
  ASSERT_TRUE(settled(LocalSettingsStatus::saved));
  EXPECT_EQ(prefs::getInt("korvantoSignature"), 4);
  EXPECT_EQ(prefs::getBool("korvantoLight"), false);  // stored as light mode
  EXPECT_EQ(cache().get<long long>("keypadNumber"), 4);
  EXPECT_EQ(themes, std::vector<bool>{true});
}

TEST_F(LocalSettingsPage, PadNumbersAsTyped) {
  ASSERT_NO_FATAL_FAILURE(open(true));
  struct Case {
    const char* typed;
    long long stored;
  };
  // Text without a number falls back to 1, while a typed 0 is kept and not taken for a missing
  // value.
  for (const Case& c : {Case{"abc", 1}, Case{"0", 0}, Case{"12", 12}}) {
    SCOPED_TRACE(c.typed);
    typePad(c.typed);
    saveNow();
    ASSERT_TRUE(settled(LocalSettingsStatus::saved));
    EXPECT_EQ(prefs::getInt("korvantoSignature"), c.stored);
    EXPECT_EQ(pad()->text(), QString::number(c.stored));
    bloc->add(ChangeLocalValue{.darkMode = false});  // leave "saved" for the next round
    ASSERT_TRUE(settled(LocalSettingsStatus::loaded));
  }
  typePad("");
  saveNow();
  // The status is already loaded after the last round, so settled() could not tell whether the
  // click was handled.
  ASSERT_TRUE(waitUntilHandled(bloc));
  EXPECT_EQ(bloc->state().status, LocalSettingsStatus::loaded);
  EXPECT_EQ(find<CustomTextField>(page.get(), "localSettings.padField")->error(),
            "Unterschriftenpad (Nummer) kann nicht leer sein");
  // 12 is the last round's number: the refused save left it alone.
  EXPECT_EQ(prefs::getInt("korvantoSignature"), 12);
}

TEST_F(LocalSettingsPage, WithoutAdminRightsTheStatisticsSwitchIsHiddenAndKept) {
  // Set before open() so that loading picks it up, and to false because the default is true: a
  // save that wrote the default would show.
  prefs::setBool("korvantoShowUserStat", false);
  ASSERT_NO_FATAL_FAILURE(open(false));
  EXPECT_FALSE(box("workerStatistics")->isVisible());
  saveNow();
  ASSERT_TRUE(settled(LocalSettingsStatus::saved));
  EXPECT_EQ(prefs::getBool("korvantoShowUserStat"), false);
  QTest::keyClick(page.get(), Qt::Key_Escape);
  EXPECT_EQ(backs, 1);
}

TEST_F(LocalSettingsPage, AFileThatCannotBeWrittenKeepsTheValuesInUse) {
  ASSERT_NO_FATAL_FAILURE(open(true));
  // The preferences file's place is taken by a folder: no write can succeed.
  QDir().mkpath(QString::fromStdString(prefs::filePath()));
  typePad("7");
  box("revenue")->click();
  saveNow();
  ASSERT_TRUE(settled(LocalSettingsStatus::error));
  // 1 and true are the values loaded at the start, not the 7 and the switched-off box the page now
  // shows.
  EXPECT_EQ(cache().get<long long>("keypadNumber"), 1);
  EXPECT_EQ(cache().get<bool>("showPredictedRevenue"), true);
  EXPECT_TRUE(themes.empty());
  auto* bar = MessageBar::shownIn(page.get());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->kind(), MessageKind::error);
}

}  // namespace
}  // namespace korvanto::test
