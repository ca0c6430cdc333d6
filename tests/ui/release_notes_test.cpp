// The release notes: the version table, paging through it, the panel's sizes, and the
// five quick taps that open the game.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <map>
#include <set>

#include "components/page_host.h"
#include "components/theme.h"
#include "core/clock.h"
#include "core/version.h"
#include "features/home/dialogs/release_notes_dialog.h"
#include "features/home/dialogs/version_history.h"
#include "features/home/snake/snake.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

// The map below has 39 keys. With 39 rows in the table, no version repeated and each one found in
// the map, the table holds exactly those versions. A new release therefore needs three edits here:
// the size, a map entry with its number of notes, and the checks on the newest entries further
// down.
TEST(VersionTable, ThirtyNineVersionsOldestFirstEndingWithTheProgramsOwn) {
  const auto& table = versionInfos();
  ASSERT_EQ(table.size(), 39u);
  EXPECT_EQ(table.front().version, "1.0.0");
  EXPECT_EQ(table.back().version, kAppVersion);
  const std::map<std::string, std::size_t> counts{
      {"1.0.0", 9}, {"1.1.0", 10}, {"1.1.1", 2}, {"1.1.2", 6},  {"1.2.0", 11}, {"1.2.1", 5},
      {"1.2.2", 9}, {"1.2.3", 3},  {"1.3.0", 9}, {"1.4.0", 12}, {"1.4.1", 7},  {"1.5.0", 2},
      {"1.6.0", 7}, {"1.6.1", 5},  {"1.6.2", 4}, {"1.6.3", 7},  {"1.7.0", 12}, {"1.7.1", 7},
      {"1.7.2", 2}, {"1.7.3", 5},  {"1.7.4", 1}, {"1.7.5", 4},  {"1.8.0", 4},  {"1.8.1", 5},
      {"1.8.2", 3}, {"1.8.3", 1},  {"1.8.4", 1}, {"1.8.5", 1},  {"2.0.0", 12}, {"2.0.1", 2},
      {"2.0.2", 1}, {"2.0.3", 1},  {"2.0.4", 1}, {"2.0.5", 1},  {"2.0.6", 2},  {"2.0.7", 1},
      {"2.0.8", 2}, {"2.0.9", 1},  {"2.0.10", 4}};
  std::set<std::string> seen;
  for (const Version& v : table) {
    EXPECT_TRUE(seen.insert(v.version).second) << v.version;
    ASSERT_TRUE(counts.count(v.version)) << v.version;
    EXPECT_EQ(v.entries.size(), counts.at(v.version)) << v.version;
    // The comparison is by characters, not by number: "2.0.10" sorts after "2.0.1" and before
    // "2.0.2", so the range from "2.0.0" to "2.0.5" would take it in. That is why it is excluded
    // by name.
    const bool warned = v.version >= "2.0.0" && v.version <= "2.0.5" && v.version != "2.0.10";
    EXPECT_EQ(v.warning.has_value(), warned) << v.version;
    for (const VersionInfo& e : v.entries) {
      EXPECT_FALSE(e.text.empty()) << v.version << " " << e.title;
      // A fix is recognised by its title: "Bugfix:" in whichever version, or a title starting with
      // "Fehler" in a 2.0.x after 2.0.0. rfind(text, 0) == 0 is true just when the string starts
      // with text.
      const bool fault =
          e.title == "Bugfix:" || (v.version.rfind("2.0.", 0) == 0 && v.version != "2.0.0" &&
                                   e.title.rfind("Fehler", 0) == 0);
      if (fault) {
        EXPECT_EQ(e.icon.symbol, NoteSymbol::bug) << v.version << " " << e.title;
        EXPECT_EQ(e.icon.colour, noteColour::cyan());
      }
    }
  }
  int highlighted = 0;
  // The bool counts as 0 or 1, so the sum is the number of highlighted notes in the whole table.
  for (const Version& v : table)
    for (const VersionInfo& e : v.entries) highlighted += e.highlighted;
  EXPECT_EQ(highlighted, 2);
  const auto& own = table.back().entries;
  EXPECT_EQ(own[0].title, "Negative Optionskosten:");
  EXPECT_EQ(own[1].text,
            "Unter Allgemeine Einstellungen > E-Mail-Einstellungen kann jetzt eine E-Mail-Adresse "
            "festgelegt werden, an die eine Kopie jeder E-Mail gesendet wird.");
  const std::string lastA = "Updaten Sie also am besten all Ihre Geräte auf die Version 2.x.x";
  const std::string lastB = "Updaten Sie also am besten all Ihre Geräte auf eine Version 2.x.x";
  // Both versions lie in the warned range checked above, so the optional holds a text when it is
  // dereferenced.
  const std::string& a = *table[static_cast<std::size_t>(versionIndex("2.0.0"))].warning;
  const std::string& b = *table[static_cast<std::size_t>(versionIndex("2.0.3"))].warning;
  // Four line breaks, so the 2.0.0 warning has five lines.
  EXPECT_EQ(std::count(a.begin(), a.end(), '\n'), 4);
  EXPECT_EQ(a.substr(a.size() - lastA.size()), lastA);
  EXPECT_EQ(b.substr(b.size() - lastB.size()), lastB);
  // The two warnings may differ just in their last line ("die Version" against "eine Version").
  // Each is cut by the length of its own ending before the rest is compared.
  EXPECT_EQ(a.substr(0, a.size() - lastA.size()), b.substr(0, b.size() - lastB.size()));
}

class ReleaseNotes : public ::testing::Test {
 protected:
  // Counts in microseconds and moves only when a test advances it, so the pause between two taps
  // is exact and needs no real waiting.
  std::unique_ptr<ManualClock> clock = std::make_unique<ManualClock>(1'700'000'000'000'000);
  std::unique_ptr<QWidget> window;
  // Does not own the overlay. It turns null once the overlay is deleted, which is how the closing
  // tests see that it is gone.
  QPointer<VersionOverlay> overlay;
  int closed = 0;
  int games = 0;

  void SetUp() override { applyTheme(*qApp, Theme::make(ThemeMode::light)); }
  // The window goes first, while the counters its callbacks write to still exist. Delivering the
  // deferred deletes afterwards keeps widgets of this test from being destroyed during the next
  // one.
  void TearDown() override {
    window.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Can be called again within a test: the assignment destroys the window before. The counters
  // closed and games run on across such calls. A failed ASSERT leaves this method, not the test
  // that called it.
  void open(int width = 1280, int height = 800, bool reduced = false) {
    window = std::make_unique<QWidget>();
    window->resize(width, height);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    overlay = openReleaseNotes(window.get(), {.reducedColor = reduced,
                                              .onClose = [this] { ++closed; },
                                              .openGame = [this](QWidget*) { ++games; }});
    QApplication::processEvents();
  }
  QString title() { return text(overlay, "releaseNotes.title"); }
  QString subtitle() { return text(overlay, "releaseNotes.subtitle"); }
  void press(const char* name) {
    QTest::mouseClick(find<QAbstractButton>(overlay, QString::fromUtf8(name)), Qt::LeftButton);
  }
  void tap() { QTest::mouseClick(find<QLabel>(overlay, "releaseNotes.title"), Qt::LeftButton); }
  // Gives null when the version shown has no warning. Widgets of the page before can still be
  // found until their deferred deletes are delivered, so tests that page deliver those first.
  QWidget* warning() { return overlay->findChild<QWidget*>("releaseNotes.warning"); }
  QList<QLabel*> entryTexts() { return overlay->findChildren<QLabel*>("releaseNotes.entryText"); }
};

TEST_F(ReleaseNotes, OpensOnTheNewestAndPagesToBothEnds) {
  open();
  EXPECT_EQ(title(), "Version: 2.0.10");
  EXPECT_EQ(subtitle(), "Was ist neu?");
  EXPECT_EQ(warning(), nullptr);
  EXPECT_EQ(entryTexts().size(), 4);
  press("releaseNotes.newer");  // the newest: nothing further
  EXPECT_EQ(title(), "Version: 2.0.10");
  press("releaseNotes.older");
  EXPECT_EQ(title(), "Version: 2.0.9");
  EXPECT_EQ(subtitle(), "Was war neu?");
  // From 2.0.9, 37 presses reach the first of the 39 versions. The other 13 must change nothing.
  for (int i = 0; i < 50; ++i) press("releaseNotes.older");
  EXPECT_EQ(title(), "Version: 1.0.0");
  EXPECT_EQ(subtitle(), "Was war neu?");
  press("releaseNotes.newer");
  EXPECT_EQ(title(), "Version: 1.1.0");
  // Removes the labels of the page before, which would otherwise be counted along with the ten of
  // 1.1.0.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(entryTexts().size(), 10);
}

TEST_F(ReleaseNotes, WarningsOnlyOnTwoZeroZeroToTwoZeroFive) {
  open();
  for (int i = static_cast<int>(versionInfos().size()) - 1; i >= 0; --i) {
    // Without this the warning of 2.0.0 could still be found when 1.8.5 is already shown.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const std::string v = versionInfos()[static_cast<std::size_t>(i)].version;
    EXPECT_EQ(overlay->shownVersion().toStdString(), v);
    // Written out one by one, since a comparison of strings would put "2.0.10" inside the range.
    const bool warned = v == "2.0.0" || v == "2.0.1" || v == "2.0.2" || v == "2.0.3" ||
                        v == "2.0.4" || v == "2.0.5";
    EXPECT_EQ(warning() != nullptr, warned) << v;
    overlay->showOlder();
  }
}

TEST_F(ReleaseNotes, PanelAndBoxesFollowTheWindowWidth) {
  struct Case {
    int width, panel, box;
  };
  // The panel is 500 wide down to a window of 550. At 420 it is 370, the window less 50, which at
  // 550 gives the same 500. The text boxes are 110 narrower than the panel: 390 and 260.
  for (const Case& c :
       {Case{1280, 500, 390}, Case{551, 500, 390}, Case{550, 500, 390}, Case{420, 370, 260}}) {
    open(c.width, 700);
    EXPECT_EQ(overlay->panel()->width(), c.panel) << c.width;
    EXPECT_EQ(overlay->panel()->height(), 560) << c.width;
    EXPECT_EQ(entryTexts().first()->width(), c.box) << c.width;
    while (overlay->shownVersion() != "2.0.0") overlay->showOlder();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(warning(), nullptr);
    EXPECT_EQ(overlay->findChild<QLabel*>("releaseNotes.warningText")->width(), c.box) << c.width;
  }
}

TEST_F(ReleaseNotes, ReducedColourGreysEveryIconButKeepsTheStarBadges) {
  open(1280, 800, true);
  while (overlay->shownVersion() != "1.2.2") overlay->showOlder();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  int badges = 0;
  const auto icons = overlay->findChildren<QWidget*>("releaseNotes.icon");
  ASSERT_EQ(icons.size(), 9);
  for (QWidget* icon : icons) {
    // The theme's quiet grey, which still reads on the panel.
    EXPECT_EQ(icon->property("colour").toString(), currentTheme().muted.name());
    // The property reads as false where it is not set, so the sum counts the icons with a star.
    badges += icon->property("badge").toBool();
  }
  EXPECT_EQ(badges, 2);
}

TEST_F(ReleaseNotes, FiveQuickTapsOpenTheGameAPauseStartsOver) {
  open();
  // Four quick taps, then a full second: the fifth counts as the first again.
  for (int i = 0; i < 4; ++i) {
    clock->advanceMicros(300'000);
    tap();
  }
  EXPECT_EQ(overlay->tapCount(), 4);
  // Exactly one second is already a pause: the count falls back to 1. The loop below stays one
  // microsecond under that limit, and its four taps bring the count to 5.
  clock->advanceSeconds(1);
  tap();
  EXPECT_EQ(overlay->tapCount(), 1);
  EXPECT_EQ(games, 0);

  // Four more, each just under a second after the one before: the game opens.
  for (int i = 0; i < 4; ++i) {
    clock->advanceMicros(999'999);
    tap();
  }
  EXPECT_EQ(games, 1);
  clock->advanceMicros(500'000);
  tap();  // the counter stays: a sixth quick tap opens it again
  EXPECT_EQ(games, 2);
  // The subtitle is no tap target.
  QTest::mouseClick(find<QLabel>(overlay, "releaseNotes.subtitle"), Qt::LeftButton);
  // Five taps plus the sixth. The click on the subtitle has added none.
  EXPECT_EQ(overlay->tapCount(), 6);
}

TEST_F(ReleaseNotes, ClosingAndShowingAgainStartsAfresh) {
  open();
  overlay->showOlder();
  tap();
  press("releaseNotes.close");
  // The callback has run by the time the click returns. The overlay itself is deleted later, so
  // the pointer is checked after the deferred deletes are delivered.
  EXPECT_EQ(closed, 1);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(overlay.isNull());
  overlay = openReleaseNotes(window.get(), {});
  EXPECT_EQ(overlay->shownVersion(), "2.0.10");
  EXPECT_EQ(overlay->tapCount(), 0);
}

// Escape closes the notes as the close button does: they hold the keyboard when they open.
TEST_F(ReleaseNotes, EscapeClosesThem) {
  open();
  window->activateWindow();
  // Qt reports a focus widget only for an active window, so the check below needs this wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QApplication::processEvents();
  QWidget* focused = QApplication::focusWidget();
  ASSERT_NE(focused, nullptr);
  EXPECT_TRUE(focused == overlay || overlay->isAncestorOf(focused));
  QTest::keyClick(focused, Qt::Key_Escape);
  EXPECT_EQ(closed, 1);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(overlay.isNull());
}

TEST_F(ReleaseNotes, TheGameOpensAboveAndLeavesTheOverlayAsItWas) {
  window = std::make_unique<QWidget>();
  // No openGame callback is given in this test, so the overlay opens the game itself, as a page in
  // the host that holds its parent.
  auto* host = new StackedPageHost(window.get());
  auto* home = new QWidget;
  host->addWidget(home);
  window->resize(1100, 800);
  host->resize(1100, 800);
  window->show();
  overlay = openReleaseNotes(home, {});
  overlay->showOlder();
  // The manual clock stands still here, so the taps are no time apart and count as quick.
  for (int i = 0; i < 5; ++i) tap();
  auto* game = dynamic_cast<SnakePage*>(host->currentWidget());
  ASSERT_NE(game, nullptr);
  QTest::mouseClick(find<QAbstractButton>(game, "snake.back"), Qt::LeftButton);
  EXPECT_EVENTUALLY_EQ(host->currentWidget(), home);
  ASSERT_FALSE(overlay.isNull());
  EXPECT_EQ(overlay->shownVersion(), "2.0.9");
}

}  // namespace
}  // namespace korvanto::test
