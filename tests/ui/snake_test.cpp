// The hidden game: its rules on the bare game, and the page's one 250 ms tick on
// manual timers.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <deque>

#include "components/page_host.h"
#include "components/theme.h"
#include "components/ui_timers.h"
#include "features/home/snake/snake.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

// Draws the given numbers in turn (then zeros), and remembers each bound asked for.
struct ScriptedRandom {
  // The script and the log sit behind shared pointers, so every function made by fn() works on the
  // same two containers as the test. A test can therefore refill the numbers after the game has
  // been built and still read the bounds afterwards.
  std::shared_ptr<std::deque<int>> values = std::make_shared<std::deque<int>>();
  std::shared_ptr<std::vector<int>> bounds = std::make_shared<std::vector<int>>();
  std::function<int(int)> fn() const {
    // The lambda holds its own references to both containers, so it stays usable after the struct
    // is gone; the screen fixture below passes the function of a temporary.
    return [values = values, bounds = bounds](int bound) {
      bounds->push_back(bound);
      if (values->empty()) return 0;
      const int v = values->front();
      values->pop_front();
      return v;
    };
  }
};

// Directions run clockwise: 0 is up, 1 right, 2 down, 3 left. Rows count downwards, so a step up
// lowers y.
SnakeSegment seg(int x, int y, int direction, bool head = false) {
  return {x, y, direction, head};
}

TEST(SnakeRules, TheFirstStepGoesUpAndKeysApplyOnePerStep) {
  SnakeGame game;
  // A new game has its head at (5, 5), facing right, although the first step goes up: the queue
  // already holds an "up".
  EXPECT_EQ(game.snake(), (std::vector{seg(5, 5, 1, true), seg(4, 5, 1)}));
  game.keyDown(Qt::Key_Left);  // before the first start: applied on the second step
  game.keyUp(Qt::Key_Left);
  game.move();
  // The body follows by taking over the cell and direction the segment before it had, so the
  // second segment is now (5, 5) and still points right.
  EXPECT_EQ(game.snake(), (std::vector{seg(5, 4, 0, true), seg(5, 5, 1)}));
  game.move();
  EXPECT_EQ(game.snake().front(), seg(4, 4, 3, true));

  game.keyDown(Qt::Key_Up);
  game.keyDown(Qt::Key_Right);  // two quick keys: two successive steps
  game.move();
  EXPECT_EQ(game.snake().front(), seg(4, 3, 0, true));
  game.move();
  EXPECT_EQ(game.snake().front(), seg(5, 3, 1, true));
  // The queue is empty now, so the head keeps going right, from (5, 3) to (6, 3).
  game.move();
  EXPECT_EQ(game.snake().front(), seg(6, 3, 1, true));
  EXPECT_FALSE(game.gameOver());
}

TEST(SnakeRules, AHeldKeyCountsOnceUntilReleased) {
  SnakeGame game;
  game.keyDown(Qt::Key_Down);
  game.keyDown(Qt::Key_Down);   // held
  game.keyDown(Qt::Key_Space);  // not an arrow: no direction
  // The queue starts with the opening 0; the first Down adds 2, and neither the repeat nor the
  // space bar adds anything.
  EXPECT_EQ(game.queue(), (std::vector<int>{0, 2}));
  game.keyUp(Qt::Key_Down);
  game.keyDown(Qt::Key_Down);
  EXPECT_EQ(game.queue(), (std::vector<int>{0, 2, 2}));
}

TEST(SnakeRules, ReversingSwapsTwoSegmentsButEndsALongerSnake) {
  SnakeGame two;
  two.move();  // up
  two.keyDown(Qt::Key_Down);
  // The head moves from (5, 4) down to (5, 5), the cell the second segment leaves in the same
  // step. The collision check must look at the body after it has moved, otherwise this turn would
  // end the game.
  two.move();
  EXPECT_FALSE(two.gameOver());
  EXPECT_EQ(two.snake(), (std::vector{seg(5, 5, 2, true), seg(5, 4, 0)}));

  SnakeGame three;
  // Traced: up gives (5, 4), (5, 5), (4, 5); right gives (6, 4), (5, 4), (5, 5). Left then puts
  // the head on (5, 4), where the third segment has just arrived, so the game ends.
  three.setSnake({seg(5, 5, 1, true), seg(4, 5, 1), seg(3, 5, 1)});
  three.setSnacks({});
  three.keyDown(Qt::Key_Right);  // queue: up, right
  three.move();
  three.move();
  three.keyDown(Qt::Key_Left);
  three.move();
  EXPECT_TRUE(three.gameOver());
  EXPECT_EQ(three.message(), "Man kann sich nicht selber essen!");
}

// Ticks with the snake put back each time, so it never reaches a wall.
void ticksInPlace(SnakeGame& game, int n) {
  for (int i = 0; i < n; ++i) {
    // Resetting before the tick keeps the head within one cell of (5, 5), whatever n is, while the
    // game's tick count keeps running.
    game.setSnake({seg(5, 5, 1, true), seg(4, 5, 1)});
    game.tick();
  }
}

// The position in the table is the direction number used by seg(), so the order of the keys must
// not change. The argument has to be 0 to 3.
int arrowKey(int direction) {
  const int keys[] = {Qt::Key_Up, Qt::Key_Right, Qt::Key_Down, Qt::Key_Left};
  return keys[direction];
}

TEST(SnakeRules, FoodComesEveryFifteenTicksOutsideTheLastColumnAndRow) {
  ScriptedRandom random;
  *random.values = {8, 0};
  SnakeGame game(random.fn());
  ticksInPlace(game, 14);
  EXPECT_TRUE(game.snacks().empty());
  ticksInPlace(game, 1);  // the 15th tick
  ASSERT_EQ(game.snacks().size(), 1u);
  // The first number drawn is the column and the second the row.
  EXPECT_EQ(game.snacks()[0], (Snack{8, 0}));
  // A bound of 9 yields 0 to 8, so column 9 gets no food although the snake may enter it.
  EXPECT_EQ(*random.bounds, (std::vector<int>{9, 9}));  // column and row from 0 to 8
  EXPECT_EQ(game.ticks(), 15);
  ticksInPlace(game, 14);
  EXPECT_EQ(game.snacks().size(), 1u);
  ticksInPlace(game, 1);  // the 30th
  // The script is used up, so this piece is drawn as (0, 0). The uneaten first one stays on the
  // board.
  EXPECT_EQ(game.snacks().size(), 2u);
}

TEST(SnakeRules, FoodUnderTheSnakeIsDrawnAgainAndEatenInTheSameTick) {
  ScriptedRandom random;
  // The first pick lies under the body; the second where the head goes next.
  *random.values = {4, 5, 5, 4};
  SnakeGame game(random.fn());
  ticksInPlace(game, 14);
  game.setSnake({seg(5, 5, 1, true), seg(4, 5, 1)});
  game.keyDown(Qt::Key_Up);
  // On this 15th tick food is placed before the snake moves: (4, 5) is still covered by the body
  // and is rejected, then (5, 4) is accepted. The queued "up" takes the head there, and the piece
  // is eaten at once.
  game.tick();
  // Two bounds per attempt, so four entries mean two attempts.
  EXPECT_EQ(*random.bounds, (std::vector<int>{9, 9, 9, 9}));
  EXPECT_EQ(game.score(), 1);
  EXPECT_TRUE(game.snacks().empty());
  // Grown behind the last segment, which points right: one column to its left.
  EXPECT_EQ(game.snake(), (std::vector{seg(5, 4, 0, true), seg(5, 5, 1), seg(4, 5, 1)}));
}

// Each row is one single step from a prepared position, checked for score, body and end of game.
TEST(SnakeRules, EatingAndCollisionTable) {
  struct Case {
    const char* name;
    std::vector<SnakeSegment> snake;
    std::vector<Snack> snacks;
    int direction;
    int score;
    std::vector<SnakeSegment> after;  // empty: not checked
    std::string message;              // "" while the game goes on
  };
  // Third row traced: the head goes left to (4, 2) and eats, and the tail moves to (4, 4),
  // pointing down. The new segment belongs behind it, one row up at (4, 3), which the fourth
  // segment occupies. The point still counts, so the score is 1 although the game is over.
  const Case cases[] = {
      {"two pieces on one cell count once and grow once",
       {seg(2, 2, 1, true), seg(1, 2, 1)},
       {{3, 2}, {3, 2}},
       1,
       1,
       {seg(3, 2, 1, true), seg(2, 2, 1), seg(1, 2, 1)},
       ""},
      {"a grown segment may lie off the board",
       {seg(1, 5, 1, true), seg(0, 5, 1), seg(0, 6, 0)},
       {{2, 5}},
       1,
       1,
       {seg(2, 5, 1, true), seg(1, 5, 1), seg(0, 5, 1), seg(-1, 5, 1)},
       ""},
      {"growing onto a segment ends the game",
       {seg(5, 2, 0, true), seg(5, 3, 0), seg(4, 3, 1), seg(4, 4, 2), seg(4, 5, 0)},
       {{4, 2}},
       3,
       1,
       {},
       "Man kann sich nicht selber essen!"},
      {"moving off the board ends the game",
       {seg(9, 4, 1, true), seg(8, 4, 1)},
       {},
       1,
       0,
       {seg(10, 4, 1, true), seg(9, 4, 1)},
       "Da war wohl eine Wand im Weg..."},
      {"up from the top row hits the wall",
       {seg(3, 0, 0, true), seg(3, 1, 0)},
       {},
       0,
       0,
       {},
       "Da war wohl eine Wand im Weg..."},
  };
  for (const Case& c : cases) {
    SnakeGame game;
    game.move();  // takes the opening "up" from the queue
    game.setSnake(c.snake);
    game.setSnacks(c.snacks);
    // The opening "up" is gone by now, so this key is the next direction the step takes from the
    // queue.
    game.keyDown(arrowKey(c.direction));
    game.move();
    EXPECT_EQ(game.score(), c.score) << c.name;
    if (!c.after.empty()) {
      EXPECT_EQ(game.snake(), c.after) << c.name;
    }
    EXPECT_EQ(game.gameOver(), !c.message.empty()) << c.name;
    EXPECT_EQ(game.message(), c.message) << c.name;
  }
}

TEST(SnakeRules, AFullBoardEndsTheGameInsteadOfDrawingForever) {
  ScriptedRandom random;
  SnakeGame game(random.fn());
  std::vector<SnakeSegment> snake;
  // Fills the 81 cells food can lie on, row by row in alternating direction, so that neighbours in
  // the list are neighbours on the board. Only the first segment, at (0, 0), is the head.
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) snake.push_back(seg(y % 2 ? 8 - x : x, y, 1, snake.empty()));
  game.setSnake(snake);
  game.placeSnack();
  EXPECT_TRUE(game.gameOver());
  EXPECT_FALSE(game.message().empty());
  EXPECT_TRUE(game.snacks().empty());
  EXPECT_TRUE(random.bounds->empty());  // nothing drawn

  // One free cell left: drawn until it is hit.
  snake.pop_back();  // frees (8, 8)
  // The game is built before the numbers are set, which works because both share one list. The
  // pairs (0, 0) and (3, 3) are covered, so the third pair, (8, 8), is taken.
  SnakeGame nearlyFull(random.fn());
  *random.values = {0, 0, 3, 3, 8, 8};
  nearlyFull.setSnake(snake);
  nearlyFull.placeSnack();
  EXPECT_FALSE(nearlyFull.gameOver());
  EXPECT_EQ(nearlyFull.snacks(), (std::vector<Snack>{{8, 8}}));
}

class SnakeScreen : public ::testing::Test {
 protected:
  // Declared before the page, so it is destroyed after it and the page can still cancel its tick.
  ManualUiTimers timers;
  std::unique_ptr<SnakePage> page;
  int left = 0;

  void SetUp() override {
    applyTheme(*qApp, Theme::make(ThemeMode::light));
    // The callback only counts and leaves the page open, so a test can press both ways out one
    // after the other.
    page = std::make_unique<SnakePage>(ScriptedRandom{}.fn(), [this] { ++left; });
    page->resize(800, 800);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
  }
  void click(const char* name) {
    auto* b = find<QAbstractButton>(page.get(), QString::fromUtf8(name));
    // A failed assertion here only leaves this helper, which is enough to avoid clicking a null
    // button; the test itself goes on.
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, Qt::LeftButton);
  }
  SnakeSegment head() { return page->game().snake().front(); }
};

TEST_F(SnakeScreen, OneTickEvery250MillisecondsAlsoAfterASecondStart) {
  timers.advance(std::chrono::milliseconds(1000));
  EXPECT_EQ(head(), seg(5, 5, 1, true));  // nothing moves before start
  click("snake.start");
  click("snake.start");  // a second start keeps the one tick
  EXPECT_EQ(timers.pending(), 1);
  timers.advance(std::chrono::milliseconds(249));
  EXPECT_EQ(head(), seg(5, 5, 1, true));
  timers.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(head(), seg(5, 4, 0, true));
  timers.advance(std::chrono::milliseconds(250));
  // Two ticks running side by side would have put the head in row 1 by now, after four steps.
  EXPECT_EQ(head(), seg(5, 3, 0, true));  // one step per tick, not two
  EXPECT_EQ(page->game().ticks(), 2);

  click("snake.pause");
  EXPECT_EQ(timers.pending(), 0);
  timers.advance(std::chrono::milliseconds(1000));
  EXPECT_EQ(page->game().ticks(), 2);
  click("snake.pause");                        // no tick: nothing happens
  QTest::keyPress(page.get(), Qt::Key_Right);  // queued while paused
  QTest::keyRelease(page.get(), Qt::Key_Right);
  click("snake.start");
  timers.advance(std::chrono::milliseconds(250));
  // Starting again continues the paused game: the head goes from (5, 3) to the right, and the key
  // pressed during the pause was kept.
  EXPECT_EQ(head(), seg(6, 3, 1, true));
}

TEST_F(SnakeScreen, TheWallEndsTheGameAndOnlyTheWayBackIsLeft) {
  click("snake.start");
  timers.advance(std::chrono::milliseconds(250 * 5));  // rows 4, 3, 2, 1, 0
  EXPECT_FALSE(page->game().gameOver());
  EXPECT_FALSE(find<QWidget>(page.get(), "snake.gameOver")->isVisible());
  // The sixth step leads from row 0 off the board.
  timers.advance(std::chrono::milliseconds(250));
  EXPECT_TRUE(page->game().gameOver());
  EXPECT_EQ(timers.pending(), 0);  // the tick stopped
  EXPECT_TRUE(find<QWidget>(page.get(), "snake.gameOver")->isVisible());
  EXPECT_EQ(text(page.get(), "snake.message"), "Da war wohl eine Wand im Weg...");

  // A copy of the final position, to show that neither a key, nor start(), nor a further second
  // changes it.
  const auto board = page->game().snake();
  QTest::keyPress(page.get(), Qt::Key_Left);
  page->start();  // no restart
  timers.advance(std::chrono::milliseconds(1000));
  EXPECT_EQ(page->game().snake(), board);

  click("snake.leave");
  EXPECT_EQ(left, 1);
  click("snake.back");
  EXPECT_EQ(left, 2);
}

TEST_F(SnakeScreen, LeavingEndsTheTick) {
  click("snake.start");
  EXPECT_EQ(timers.pending(), 1);
  page.reset();
  EXPECT_EQ(timers.pending(), 0);
  // No expectation follows: a tick still registered would run here on the destroyed page.
  timers.advance(std::chrono::milliseconds(1000));
}

TEST(SnakePageHost, OpensAboveAndClosesThroughItsHost) {
  applyTheme(*qApp, Theme::make(ThemeMode::light));
  // Must outlive the host and its pages, hence declared first.
  ManualUiTimers timers;
  StackedPageHost host;
  auto* home = new QWidget;
  host.addWidget(home);
  host.resize(900, 700);
  host.show();
  openSnake(home);
  auto* game = dynamic_cast<SnakePage*>(host.currentWidget());
  ASSERT_NE(game, nullptr);
  game->start();
  QTest::mouseClick(find<QAbstractButton>(game, "snake.back"), Qt::LeftButton);
  EXPECT_EVENTUALLY_EQ(host.currentWidget(), home);
  // Runs pending deleteLater() calls now, so that a page closed that way is really destroyed
  // before the timers are counted.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(timers.pending(), 0);
}

}  // namespace
}  // namespace korvanto::test
