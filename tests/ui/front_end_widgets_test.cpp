// The capture and animation widgets of the customer front ends, driven by QTest input.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <vector>

#include "features/front_ends/widgets/lottie_view.h"
#include "features/front_ends/widgets/pattern_lock.h"
#include "features/front_ends/widgets/signature_capture.h"
#include "ui/ui_fixture.h"

namespace korvanto {
namespace {

QImage frontWidgetPng(const QByteArray& bytes) {
  QImage image;
  image.loadFromData(bytes, "PNG");
  return image;
}

int frontWidgetInkPixels(const QImage& image) {
  int ink = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0) ++ink;
  return ink;
}

TEST(SignatureCaptureTest, MouseStrokesBecomeACroppedTransparentPng) {
  SignatureCapture pad;
  pad.resize(600, 300);
  pad.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pad));
  EXPECT_TRUE(pad.isEmpty());
  EXPECT_FALSE(pad.toPng().has_value());
  EXPECT_EQ(pad.penColor(), QColor(Qt::black));
  EXPECT_EQ(pad.penWidth(), 3);

  QSignalSpy changed(&pad, &SignatureCapture::changed);
  // A stroke from (100,100) to (300,150) in 400 moves, as fast as QTest sends them.
  QTest::mousePress(&pad, Qt::LeftButton, {}, QPoint(100, 100));
  for (int i = 1; i <= 400; ++i) QTest::mouseMove(&pad, QPoint(100 + i / 2, 100 + i / 8));
  QTest::mouseRelease(&pad, Qt::LeftButton, {}, QPoint(300, 150));
  EXPECT_FALSE(pad.isEmpty());
  EXPECT_EQ(pad.strokeCount(), 1);
  EXPECT_GE(changed.count(), 2);

  auto png = pad.toPng();
  ASSERT_TRUE(png.has_value());
  const QImage image = frontWidgetPng(*png);
  ASSERT_FALSE(image.isNull());
  EXPECT_TRUE(image.hasAlphaChannel());
  // Cropped to the stroke (200 x 50) with a small margin, not the 600 x 300 field.
  EXPECT_GE(image.width(), 200);
  EXPECT_LE(image.width(), 230);
  EXPECT_GE(image.height(), 50);
  EXPECT_LE(image.height(), 80);
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
  EXPECT_GT(frontWidgetInkPixels(image), 200);
  const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
  EXPECT_LT(middle.red(), 60);

  pad.clear();
  EXPECT_TRUE(pad.isEmpty());
  EXPECT_FALSE(pad.toPng().has_value());

  // A tap is a dot and still counts as ink.
  QTest::mouseClick(&pad, Qt::LeftButton, {}, QPoint(50, 50));
  EXPECT_FALSE(pad.isEmpty());
  ASSERT_TRUE(pad.toPng().has_value());
  EXPECT_GT(frontWidgetInkPixels(frontWidgetPng(*pad.toPng())), 0);
}

struct PatternCase {
  std::vector<int> through;  // points the pointer goes to, in order
  QString digits;
};

TEST(PatternLockTest, StrokesReportTheTouchedPointsInOrder) {
  const std::vector<PatternCase> cases{
      {{1, 2, 3}, "123"},
      {{1, 4, 7}, "147"},
      {{1, 3}, "123"},     // point 2 lies between and is picked up
      {{1, 9}, "159"},
      {{7, 3, 1}, "75321"},  // 5 on the diagonal, 2 between 3 and 1
      {{1, 2, 1, 4}, "124"},  // a point passed twice counts once
      {{5}, "5"},
  };
  PatternLock lock;
  lock.resize(300, 300);
  lock.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lock));
  QSignalSpy completed(&lock, &PatternLock::completed);
  for (const auto& c : cases) {
    const QPoint start = lock.pointCentre(c.through.front()).toPoint();
    QTest::mousePress(&lock, Qt::LeftButton, {}, start);
    for (std::size_t i = 1; i < c.through.size(); ++i)
      QTest::mouseMove(&lock, lock.pointCentre(c.through[i]).toPoint());
    QTest::mouseRelease(&lock, Qt::LeftButton, {}, lock.pointCentre(c.through.back()).toPoint());
    EXPECT_EQ(lock.digits(), c.digits);
    ASSERT_FALSE(completed.isEmpty());
    EXPECT_EQ(completed.takeLast().at(0).toString(), c.digits);
  }
  // A press outside every point starts an empty stroke: the last pattern is gone.
  QTest::mousePress(&lock, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_EQ(lock.digits(), "");
  QTest::mouseRelease(&lock, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_EQ(completed.takeLast().at(0).toString(), "");
}

TEST(LottieViewTest, EveryShippedAnimationLoadsAndDraws) {
  for (const char* path :
       {":/assets/check_animation.json", ":/assets/confetti.json", ":/assets/document.json"}) {
    LottieView view;
    view.resize(200, 200);
    ASSERT_TRUE(view.load(path)) << path;
    EXPECT_GT(view.totalFrames(), 10) << path;
    EXPECT_GT(view.duration(), 0) << path;
    // A frame in the middle shows something.
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.showFrame(view.totalFrames() / 2);
    EXPECT_EQ(view.currentFrame(), view.totalFrames() / 2);
    EXPECT_GT(frontWidgetInkPixels(view.frameImage()), 50) << path;
  }
  LottieView missing;
  EXPECT_FALSE(missing.load(":/assets/nothing.json"));
  missing.play();  // nothing loaded: nothing runs
  EXPECT_FALSE(missing.isPlaying());
}

TEST(LottieViewTest, PlaysOnceStopsWhenHiddenAndLoopsOnRequest) {
  LottieView view;
  view.resize(150, 150);
  ASSERT_TRUE(view.load(":/assets/check_animation.json"));
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  view.setDuration(150);
  QSignalSpy finished(&view, &LottieView::finished);
  view.play();
  EXPECT_TRUE(view.isTimerActive());
  EXPECT_TRUE(test::waitFor([&] { return finished.count() == 1; }));
  EXPECT_FALSE(view.isPlaying());
  EXPECT_FALSE(view.isTimerActive());
  EXPECT_EQ(view.currentFrame(), view.totalFrames() - 1);

  // Hidden, nothing ticks; shown again, it goes on.
  view.setLoop(true);
  view.play();
  view.hide();
  EXPECT_FALSE(view.isTimerActive());
  EXPECT_TRUE(view.isPlaying());
  view.show();
  EXPECT_TRUE(view.isTimerActive());
  view.stop();
  EXPECT_FALSE(view.isTimerActive());
  EXPECT_EQ(view.currentFrame(), 0);
  EXPECT_EQ(finished.count(), 1);
}

}  // namespace
}  // namespace korvanto
