/*
 * A snake game and the page that plays it. SnakeGame holds the rules and knows no widgets: key
 * presses queue turns, and each tick may place food and then moves the snake by one cell.
 * SnakePage owns the game, feeds it keys and drives it with single-shot timers, where each tick
 * schedules the next until the game is over. After a tick it refreshes the score, the game-over
 * layer and the board, which reads the game through a reference.
 */
#include "features/home/snake/snake.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtMath>
#include <algorithm>
#include <random>

#include "components/buttons.h"
#include "components/contrast_audit.h"
#include "components/icons.h"
#include "components/page_host.h"
#include "components/theme.h"
#include "components/ui_timers.h"
#include "features/home/dialogs/note_symbols.h"

namespace korvanto {
namespace {

// Counted in ticks: food appears on ticks 15, 30, 45 and so on.
constexpr int kSnackEvery = 15;
constexpr int kSnackRange = 9;  // food lies in columns and rows 0 to 8

// Directions count clockwise from up, so the painting can use them directly as a number of quarter
// turns. Any other key gives -1, which keyDown does not queue.
int snakeArrowDirection(int key) {
  switch (key) {
    case Qt::Key_Up:
      return 0;
    case Qt::Key_Right:
      return 1;
    case Qt::Key_Down:
      return 2;
    case Qt::Key_Left:
      return 3;
    default:
      return -1;
  }
}

// A std::function can be copied, so the engine sits behind a shared pointer and all copies
// continue one random sequence. The distribution includes both ends: a bound of 9 gives 0 to 8.
// The bound must be at least 1.
std::function<int(int)> snakeDefaultRandom() {
  auto engine = std::make_shared<std::mt19937>(std::random_device{}());
  return [engine](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(*engine); };
}

}  // namespace

// The snake starts with its head at (5,5) and one segment behind it at (4,5), both heading right.
// A given randBetween must return values from 0 to bound - 1.
SnakeGame::SnakeGame(std::function<int(int bound)> randBetween)
    : rand_(randBetween ? std::move(randBetween) : snakeDefaultRandom()),
      snake_{{5, 5, 1, true}, {4, 5, 1, false}} {}

// Turns are queued, not applied at once: Up and Left pressed within one tick are taken on the next
// two moves, so a quick double turn is not lost. Presses before the start or during a pause are
// queued as well.
void SnakeGame::keyDown(int key) {
  if (!pressed_.insert(key).second) return;  // held: counted once
  const int direction = snakeArrowDirection(key);
  if (direction >= 0) queue_.push_back(direction);
}

// Only after the release does the same key count as a new press.
void SnakeGame::keyUp(int key) {
  pressed_.erase(key);
}

// Food comes before the move, so the snake can eat a piece on the very tick it appears. If placing
// it ended the game, the snake no longer moves.
void SnakeGame::tick() {
  if (gameOver_) return;
  ++ticks_;
  if (ticks_ % kSnackEvery == 0) {
    placeSnack();
    if (gameOver_) return;
  }
  move();
}

void SnakeGame::end(std::string message) {
  gameOver_ = true;
  message_ = std::move(message);
}

// Only the snake blocks a cell. Food may land on a cell that already has some; move() then removes
// both pieces at once for a single point.
void SnakeGame::placeSnack() {
  auto covered = [&](int x, int y) {
    return std::any_of(snake_.begin(), snake_.end(),
                       [&](const SnakeSegment& s) { return s.x == x && s.y == y; });
  };
  // The drawing below only ends when a free cell exists: a board the snake fills
  // completely ends the game instead.
  bool free = false;
  // Both loops stop at the first free cell, since one is enough to go on.
  for (int x = 0; x < kSnackRange && !free; ++x)
    for (int y = 0; y < kSnackRange && !free; ++y) free = !covered(x, y);
  if (!free) {
    end("Das Spielfeld ist voll – hier passt kein Futter mehr hin!");
    return;
  }
  int x = 0;
  int y = 0;
  // Draws column and row anew until the pair misses the snake. A generator passed to the
  // constructor must therefore reach a free cell at some point.
  do {
    x = rand_(kSnackRange);
    y = rand_(kSnackRange);
  } while (covered(x, y));
  snacks_.push_back({x, y});
}

// Order matters here: the body follows, the head turns and steps, food is eaten and the snake
// grows, and only then are the collisions checked, with the new segment included.
void SnakeGame::move() {
  // Runs from the tail forward, so each segment takes its predecessor's place before that one is
  // overwritten; the other way round, the whole snake would collapse onto the head. isHead is not
  // copied, because the head stays at index 0.
  for (std::size_t i = snake_.size() - 1; i > 0; --i) {
    snake_[i].x = snake_[i - 1].x;
    snake_[i].y = snake_[i - 1].y;
    snake_[i].direction = snake_[i - 1].direction;
  }
  SnakeSegment& head = snake_.front();
  // At most one turn is used per move. With an empty queue the head keeps its direction.
  if (!queue_.empty()) {
    head.direction = queue_.front();
    queue_.erase(queue_.begin());
  }
  switch (head.direction) {
    case 0:
      --head.y;
      break;
    case 1:
      ++head.x;
      break;
    case 2:
      ++head.y;
      break;
    case 3:
      --head.x;
      break;
    default:
      break;
  }
  const int hx = head.x;
  const int hy = head.y;
  const auto eaten = std::remove_if(snacks_.begin(), snacks_.end(),
                                    [&](const Snack& s) { return s.x == hx && s.y == hy; });
  // However many pieces lie on this cell, the score and the length grow by one.
  if (eaten != snacks_.end()) {
    snacks_.erase(eaten, snacks_.end());
    ++score_;
    // The new segment goes one step behind the tail, against its direction, which is the cell the
    // tail has just left. With the head moving from (5,5) to (6,5), the second segment is now at
    // (5,5) heading right, and the new one is put at (4,5).
    const SnakeSegment last = snake_.back();
    SnakeSegment grown{last.x, last.y, last.direction, false};
    if (last.direction == 1) --grown.x;
    if (last.direction == 3) ++grown.x;
    if (last.direction == 0) ++grown.y;
    if (last.direction == 2) --grown.y;
    snake_.push_back(grown);
  }
  const SnakeSegment& h = snake_.front();
  if (h.x < 0 || h.x >= kSnakeBoard || h.y < 0 || h.y >= kSnakeBoard)
    end("Da war wohl eine Wand im Weg...");
  // Each segment counts itself, so two matches mean a shared cell. A snake of two can turn
  // straight back, as both segments swap cells. With three at (5,5), (4,5) and (3,5), turning left
  // puts head and tail on (4,5), and the game ends.
  for (const SnakeSegment& s : snake_) {
    const auto same = std::count_if(snake_.begin(), snake_.end(), [&](const SnakeSegment& o) {
      return o.x == s.x && o.y == s.y;
    });
    if (same >= 2) {
      end("Man kann sich nicht selber essen!");
      break;
    }
  }
}

namespace {

// The pictures of the game, drawn: grass, the snake's head and body, the apple.
void paintSnakeGrass(QPainter& p, const QRectF& board) {
  // The board is taken as square: the width alone gives the size of a cell.
  const double cell = board.width() / kSnakeBoard;
  for (int y = 0; y < kSnakeBoard; ++y)
    for (int x = 0; x < kSnakeBoard; ++x)
      p.fillRect(QRectF(board.x() + x * cell, board.y() + y * cell, cell, cell),
                 (x + y) % 2 ? QColor(0xFF7CB342) : QColor(0xFF8BC34A));
}

// Draws around the middle of the cell, so the rotation turns the piece in place. save and restore
// keep the shifted and turned painter from affecting the next cell.
void paintSnakePiece(QPainter& p, const QRectF& cell, bool head, int direction) {
  p.save();
  p.translate(cell.center());
  // Drawn facing up, turned clockwise by quarter turns of this pi.
  p.rotate(qRadiansToDegrees(direction * 90 * 3.14159 / 180));
  // All measures are fractions of the cell, so the piece scales with the board.
  const double s = cell.width();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xFF2E7D32));
  if (head) {
    QPainterPath path;
    path.addRoundedRect(QRectF(-s * 0.42, -s * 0.45, s * 0.84, s * 0.9), s * 0.35, s * 0.35);
    p.drawPath(path);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(-s * 0.17, -s * 0.18), s * 0.1, s * 0.1);
    p.drawEllipse(QPointF(s * 0.17, -s * 0.18), s * 0.1, s * 0.1);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(-s * 0.17, -s * 0.21), s * 0.05, s * 0.05);
    p.drawEllipse(QPointF(s * 0.17, -s * 0.21), s * 0.05, s * 0.05);
  } else {
    // A body piece fills the cell's full length along its direction but only 76 percent across, so
    // pieces in a straight line touch.
    p.drawRoundedRect(QRectF(-s * 0.38, -s * 0.5, s * 0.76, s), s * 0.2, s * 0.2);
    p.setBrush(QColor(0xFF43A047));
    p.drawEllipse(QPointF(0, 0), s * 0.16, s * 0.16);
  }
  p.restore();
}

void paintSnakeApple(QPainter& p, const QRectF& cell) {
  const double s = cell.width();
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xFFD32F2F));
  p.drawEllipse(QPointF(cell.center().x(), cell.center().y() + s * 0.06), s * 0.32, s * 0.3);
  p.setBrush(QColor(0xFF33691E));
  p.drawEllipse(QPointF(cell.center().x() + s * 0.1, cell.center().y() - s * 0.28), s * 0.1,
                s * 0.05);
  p.restore();
}

// Keeps no state of its own. The page owns both board and game; the board is a child widget and is
// deleted after the page's members, so its destruction must not touch the game.
class SnakeBoard : public QWidget {
 public:
  SnakeBoard(const SnakeGame& game, QWidget* parent) : QWidget(parent), game_(game) {
    setObjectName(QStringLiteral("snake.board"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The largest square that fits, placed at the top left of the widget.
    const double side = std::min(width(), height());
    const QRectF board(0, 0, side, side);
    const double cell = side / kSnakeBoard;
    paintSnakeGrass(p, board);
    // Walks the cells row by row: index kSnakeBoard is column 0 of row 1. Segments outside the
    // board match no cell, so after hitting a wall the head is not drawn.
    for (int i = 0; i < kSnakeBoard * kSnakeBoard; ++i) {
      const int x = i % kSnakeBoard;
      const int y = i / kSnakeBoard;
      const QRectF r(x * cell, y * cell, cell, cell);
      const auto& snake = game_.snake();
      // The search starts at the head, so where two segments share a cell after a collision the
      // head is the one shown.
      auto segment = std::find_if(snake.begin(), snake.end(),
                                  [&](const SnakeSegment& s) { return s.x == x && s.y == y; });
      if (segment != snake.end()) {
        paintSnakePiece(p, r, segment->isHead, segment->direction);
      } else if (std::any_of(game_.snacks().begin(), game_.snacks().end(),
                             [&](const Snack& s) { return s.x == x && s.y == y; })) {
        paintSnakeApple(p, r);
      }
      // Set again for each cell after the pieces are drawn, so the grid line lies on top of them.
      p.setPen(QPen(QColor(255, 255, 255, 128), 1));
      p.setBrush(Qt::NoBrush);
      p.drawRect(r);
    }
  }

 private:
  const SnakeGame& game_;
};

// The button takes no focus: a click leaves it on the page, and the arrow keys keep reaching
// keyPressEvent. The radius of 32 is half the fixed size of 64, which makes it a circle.
QPushButton* snakeRoundButton(const QString& name, NoteSymbol symbol, const QColor& fill,
                              const QString& tooltip, QWidget* parent) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  b->setToolTip(tooltip);
  b->setFocusPolicy(Qt::NoFocus);
  b->setFixedSize(64, 64);
  b->setIcon(QIcon(noteSymbolPixmap({symbol, textOn(fill), {}}, 32)));
  b->setIconSize(QSize(32, 32));
  b->setStyleSheet(
      QStringLiteral("QPushButton { background: %1; border: none; border-radius: 32px; }"
                     "QPushButton:pressed { background: %2; }")
          .arg(fill.name(), fill.darker(120).name()));
  return b;
}

}  // namespace

SnakePage::SnakePage(std::function<int(int bound)> randBetween, std::function<void()> onLeave,
                     QWidget* parent)
    : QWidget(parent), game_(std::move(randBetween)), onLeave_(std::move(onLeave)) {
  setObjectName(QStringLiteral("snake"));
  setFocusPolicy(Qt::StrongFocus);

  // The board keeps a reference to game_, so the game must stay the same object for as long as the
  // page lives.
  board_ = new SnakeBoard(game_, this);
  controls_ = new QWidget(this);
  auto* row = new QHBoxLayout(controls_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(40);
  start_ = snakeRoundButton(QStringLiteral("snake.start"), NoteSymbol::play, QColor(0xFF4CAF50),
                            QStringLiteral("Start"), controls_);
  pause_ = snakeRoundButton(QStringLiteral("snake.pause"), NoteSymbol::pause, QColor(0xFFF44336),
                            QStringLiteral("Pause"), controls_);
  score_ = new QLabel(QStringLiteral("0"), controls_);
  score_->setObjectName(QStringLiteral("snake.score"));
  QFont big = score_->font();
  big.setBold(true);
  big.setPixelSize(98);
  score_->setFont(big);
  score_->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 128);"));
  markContrastExempt(score_, QStringLiteral("Spielstand als Wasserzeichen hinter dem Spielfeld"));
  score_->setAlignment(Qt::AlignCenter);
  row->addStretch(1);
  row->addWidget(start_);
  row->addWidget(score_);
  row->addWidget(pause_);
  row->addStretch(1);
  QObject::connect(start_, &QPushButton::clicked, this, [this] { start(); });
  QObject::connect(pause_, &QPushButton::clicked, this, [this] { pause(); });

  overLayer_ = new QWidget(this);
  overLayer_->setObjectName(QStringLiteral("snake.gameOver"));
  overLayer_->setAttribute(Qt::WA_StyledBackground);
  // The dot in the object name is escaped, or the style sheet would read what follows as a class
  // name. Selecting by name keeps the dark background off the labels inside the layer.
  overLayer_->setStyleSheet(
      QStringLiteral("#snake\\.gameOver { background: rgba(0, 0, 0, 153); }"));
  auto* over = new QVBoxLayout(overLayer_);
  over->addStretch(1);
  auto* title = new QLabel(QStringLiteral("Game Over"), overLayer_);
  QFont huge = title->font();
  huge.setBold(true);
  huge.setPixelSize(56);
  title->setFont(huge);
  title->setStyleSheet(QStringLiteral("color: white;"));
  title->setAlignment(Qt::AlignCenter);
  over->addWidget(title);
  message_ = new QLabel(overLayer_);
  message_->setObjectName(QStringLiteral("snake.message"));
  message_->setStyleSheet(QStringLiteral("color: white;"));
  message_->setAlignment(Qt::AlignCenter);
  over->addWidget(message_);
  over->addSpacing(20);
  auto* leaveButton = new QPushButton(QStringLiteral("Zurück an die Arbeit"), overLayer_);
  leaveButton->setObjectName(QStringLiteral("snake.leave"));
  leaveButton->setFocusPolicy(Qt::NoFocus);
  leaveButton->setStyleSheet(
      QStringLiteral("QPushButton { background: #9E9E9E; color: %1; "
                     "border: none; border-radius: 8px; padding: 10px 24px; }")
          .arg(textOn(QColor(0xFF9E9E9E)).name()));
  QObject::connect(leaveButton, &QPushButton::clicked, this, [this] { leave(); });
  over->addWidget(leaveButton, 0, Qt::AlignHCenter);
  over->addStretch(1);
  overLayer_->hide();

  auto* back = makeIconButton(
      QStringLiteral("snake.back"), Icon::back, QStringLiteral("Zurück"), [this] { leave(); },
      "flat", this);
  // On a light plate of its own: it reads over the sky and over the game-over veil.
  const QColor plate(0xFF, 0xFF, 0xFF, 0xD9);
  back->setStyleSheet(QStringLiteral("QToolButton { background: rgba(255, 255, 255, 217); "
                                     "border: none; border-radius: 8px; }"));
  back->setIcon(makeIcon(Icon::back, textOn(plate, QColor(0xFF2E7D32))));
  back->setFocusPolicy(Qt::NoFocus);
  back->move(10, 10);
  back->raise();
  render();
}

// Drops the pending tick before the members it works on are destroyed.
SnakePage::~SnakePage() {
  tick_.reset();
}

void SnakePage::start() {
  // One tick at a time: a start while it runs keeps the running one.
  if (tick_ || game_.gameOver()) return;
  schedule();
}

// Only the pending tick is dropped. Snake, food, score and queued turns stay, so start() continues
// where the game stood.
void SnakePage::pause() {
  tick_.reset();
}

// Sets one tick only; onTick() calls this again, which keeps the game running.
void SnakePage::schedule() {
  tick_ =
      uiTimers().singleShot(std::chrono::milliseconds(kSnakeTickMs), this, [this] { onTick(); });
}

void SnakePage::onTick() {
  // The handle that fired goes once this call is over; a new one takes its place.
  spent_ = std::move(tick_);
  game_.tick();
  // Once the game is over no tick follows, and start() refuses as well: this page plays one game.
  if (!game_.gameOver()) schedule();
  render();
}

// The clock stops first, so the game stands still whatever happens next. A given onLeave_ takes
// over the closing completely; without one the page host closes the page.
void SnakePage::leave() {
  tick_.reset();
  if (onLeave_) {
    onLeave_();
    return;
  }
  pageHostFor(this).closePage(this);
}

void SnakePage::render() {
  score_->setText(QString::number(game_.score()));
  overLayer_->setVisible(game_.gameOver());
  message_->setText(QString::fromStdString(game_.message()));
  // Raising the layer also covers the back button, so that button is raised after it and stays
  // usable when the game is over.
  if (game_.gameOver()) overLayer_->raise();
  if (auto* back = findChild<QToolButton*>(QStringLiteral("snake.back"))) back->raise();
  board_->update();
}

// Repeats from a held key are dropped here. Every other key press is accepted, arrow or not, so it
// does not travel on to the parent widgets.
void SnakePage::keyPressEvent(QKeyEvent* event) {
  if (event->isAutoRepeat()) return;
  game_.keyDown(event->key());
  event->accept();
}

void SnakePage::keyReleaseEvent(QKeyEvent* event) {
  if (event->isAutoRepeat()) return;
  game_.keyUp(event->key());
  event->accept();
}

// Without the focus the page would get no key events, so it takes it each time it is shown.
void SnakePage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  setFocus(Qt::OtherFocusReason);
}

void SnakePage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QLinearGradient sky(0, 0, width(), height());
  sky.setColorAt(0, QColor(0xFFA5D6A7));
  sky.setColorAt(1, QColor(0xFF43A047));
  // The second fill darkens the gradient by about a tenth (26 of 255).
  p.fillRect(rect(), sky);
  p.fillRect(rect(), QColor(0, 0, 0, 26));
}

// Board and controls are centred as one block, at least 50 from the top. At 800 by 900 the board
// is 500 wide, the block 620 high and its top at 140; at a height of 700 the middle would give 40,
// so 50 is used. The game-over layer covers the whole page.
void SnakePage::resizeEvent(QResizeEvent*) {
  const int side = std::min(500, width());
  const int controlsHeight = 110;
  const int total = side + 10 + controlsHeight;
  const int top = std::max(50, (height() - total) / 2);
  board_->setGeometry((width() - side) / 2, top, side, side);
  controls_->setGeometry((width() - side) / 2, top + side + 10, side, controlsHeight);
  overLayer_->setGeometry(rect());
}

// Passes no onLeave, so leaving goes through the page host that opens the page here.
void openSnake(QWidget* from) {
  auto* page = new SnakePage;
  pageHostFor(from).openPage(page);
}

}  // namespace korvanto
