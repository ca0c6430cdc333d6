// The full-screen window of the kiosk, the signature pad and the television.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <memory>

#include "features/front_ends/window/front_end_window.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

// As a window manager does: a window shown again is placed anew, at the screen's corner.
class PlacesShownWindowsAtTheCorner : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show && widget) widget->move(1, 20);
    return false;
  }
};

// With one screen the program's window steps aside and comes back where it stood however
// the front end ends; a window that refuses closing hands every way of closing to the
// front end.
TEST(FrontEndWindowTest, ClosingIsRefusedOrAllowedAndTheMainWindowComesBack) {
  ASSERT_EQ(QGuiApplication::screens().size(), 1);
  struct Case {
    bool refuseClose;
    bool mainShown;
  };
  for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(testing::Message() << c.refuseClose << c.mainShown);
    QWidget main;
    main.setGeometry(137, 91, 400, 300);
    if (c.mainShown) main.show();
    const QRect placed = main.geometry();
    PlacesShownWindowsAtTheCorner windowManager;
    main.installEventFilter(&windowManager);
    int asked = 0;
    auto* content = new QWidget;
    QPointer<FrontEndWindow> window =
        new FrontEndWindow(content, QGuiApplication::primaryScreen(), &main,
                           {.refuseClose = c.refuseClose, .closeAsked = [&] { ++asked; }});
    EXPECT_TRUE(window->isFullScreen());
    EXPECT_EQ(content->window(), window.data());
    EXPECT_FALSE(main.isVisible());
    EXPECT_EQ(window->hidesMainWindow(), c.mainShown);

    // Escape, where the content holds the focus, closes as the window's close does.
    if (c.refuseClose)
      window->close();
    else
      QTest::keyClick(content, Qt::Key_Escape);
    if (c.refuseClose) {
      QTest::keyClick(window, Qt::Key_Escape);
      EXPECT_EQ(asked, 2);  // the close and Escape
      EXPECT_TRUE(window->isVisible());
      window->leave();
    }
    ASSERT_TRUE(waitFor([&] { return window.isNull(); }));  // deleted once closed
    EXPECT_EQ(main.isVisible(), c.mainShown);
    // Back where it was, not at the screen's corner.
    if (c.mainShown) {
      EXPECT_EQ(main.geometry(), placed);
    }
    if (!c.refuseClose) {
      EXPECT_EQ(asked, 0);
    }
  }
}

// A front end that refuses closing would otherwise stay on screen for good (and in the
// process) after the program's window has gone.
TEST(FrontEndWindowTest, TheProgramsWindowTakesItsFrontEndAlong) {
  auto main = std::make_unique<QWidget>();
  main->show();
  QPointer<FrontEndWindow> window = new FrontEndWindow(
      new QWidget, QGuiApplication::primaryScreen(), main.get(), {.refuseClose = true});
  main.reset();
  EXPECT_TRUE(window.isNull());
}

TEST(FrontEndWindowTest, OneScreenIsChosenWithoutAsking) {
  QWidget from;
  from.show();
  QScreen* chosen = nullptr;
  chooseFrontEndScreen(&from, QStringLiteral("TV-Modus"), [&](QScreen* s) { chosen = s; });
  EXPECT_EQ(chosen, from.screen());
  chooseFrontEndScreen(nullptr, QStringLiteral("TV-Modus"), [&](QScreen* s) { chosen = s; });
  EXPECT_EQ(chosen, QGuiApplication::primaryScreen());
}

}  // namespace
}  // namespace korvanto::test
