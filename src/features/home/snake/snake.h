#pragma once
// The small snake game hidden in the release notes: a 10 x 10 board, one step every
// 250 ms, steered with the arrow keys. Nothing is stored; the page ends the game.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace korvanto {

class UiTimerHandle;

inline constexpr int kSnakeBoard = 10;
inline constexpr int kSnakeTickMs = 250;

// 0 up, 1 right, 2 down, 3 left: also the clockwise quarter turns of the pictures.
struct SnakeSegment {
  int x = 0;
  int y = 0;
  int direction = 1;
  bool isHead = false;
  bool operator==(const SnakeSegment&) const = default;
};

struct Snack {
  int x = 0;
  int y = 0;
  bool operator==(const Snack&) const = default;
};

// The rules, without widgets or timers.
class SnakeGame {
 public:
  // randBetween(bound): a whole number in [0, bound); absent: an unseeded generator.
  explicit SnakeGame(std::function<int(int bound)> randBetween = {});

  // Logical keys (Qt::Key); a held key counts once, until released.
  void keyDown(int key);
  void keyUp(int key);
  // One tick: every 15th places food first, then the snake moves.
  void tick();
  void move();
  void placeSnack();

  const std::vector<SnakeSegment>& snake() const { return snake_; }
  const std::vector<Snack>& snacks() const { return snacks_; }
  const std::vector<int>& queue() const { return queue_; }
  bool gameOver() const { return gameOver_; }
  const std::string& message() const { return message_; }
  int ticks() const { return ticks_; }
  int score() const { return score_; }

  // Tests set up boards.
  void setSnake(std::vector<SnakeSegment> snake) { snake_ = std::move(snake); }
  void setSnacks(std::vector<Snack> snacks) { snacks_ = std::move(snacks); }

 private:
  void end(std::string message);

  std::function<int(int)> rand_;
  std::vector<SnakeSegment> snake_;
  std::vector<Snack> snacks_;
  std::set<int> pressed_;
  std::vector<int> queue_{0};
  bool gameOver_ = false;
  std::string message_;
  int ticks_ = 0;
  int score_ = 0;
};

// The game page. objectNames "snake", "snake.board", "snake.start", "snake.pause",
// "snake.score", "snake.back", "snake.gameOver", "snake.message", "snake.leave".
// The tick runs on uiTimers() (ManualUiTimers in tests).
class SnakePage : public QWidget {
 public:
  // onLeave: the back button and "Zurück an die Arbeit"; absent: the page closes
  // itself through its page host.
  explicit SnakePage(std::function<int(int bound)> randBetween = {},
                     std::function<void()> onLeave = {}, QWidget* parent = nullptr);
  ~SnakePage() override;

  SnakeGame& game() { return game_; }
  void start();
  void pause();
  bool ticking() const { return tick_ != nullptr; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void schedule();
  void onTick();
  void leave();
  void render();

  SnakeGame game_;
  std::function<void()> onLeave_;
  std::unique_ptr<UiTimerHandle> tick_;   // the one running tick, if any
  std::unique_ptr<UiTimerHandle> spent_;  // the one that fired last
  QWidget* board_;
  QWidget* controls_;
  QLabel* score_;
  QPushButton* start_;
  QPushButton* pause_;
  QWidget* overLayer_;
  QLabel* message_;
};

// Opens the game as a full page above from (its page host).
void openSnake(QWidget* from);

}  // namespace korvanto
