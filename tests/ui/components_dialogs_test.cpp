// Message bars (time, queue), the dialog frame (every way of closing it), the delete
// confirmation, the colour picker and the action button.
#include <gtest/gtest.h>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/changed_elsewhere_dialog.h"
#include "components/color_picker.h"
#include "components/custom_dialog.h"
#include "components/customer_dialog.h"
#include "components/delete_dialog.h"
#include "components/message_bar.h"
#include "components/ui_timers.h"
#include "ui/markup_check.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// A themed, active window with one input, which serves as the anchor for the bars and dialogs.
// Tests open dialogs from `input`, act on them with real mouse and key events, and leave the
// clearing up to TearDown.
class Window : public ::testing::Test {
 protected:
  // Lives in the fixture and owns the widgets put on it, so tests create children with plain `new`
  // and don't delete them.
  QWidget window;
  QLineEdit* input = nullptr;

  void SetUp() override {
    // The theme is applied before the widgets exist, so they are styled from the start.
    applyTheme(*qApp, Theme::make(ThemeMode::light));
    auto* column = new QVBoxLayout(&window);
    input = new QLineEdit(&window);
    input->setObjectName("page.input");
    column->addWidget(input);
    // Pushes the input to the top and leaves the lower part of the window empty, which is where
    // clickBeside presses.
    column->addStretch(1);
    window.resize(900, 700);
    window.show();
    window.activateWindow();
    // Keyboard focus and shortcuts depend on the active window, and activation may take a moment,
    // so no test starts before it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  void TearDown() override {
    // Closes what a test left open, for example after a failed ASSERT, so that no dialog reaches
    // into the next test.
    for (CustomDialog* d : CustomDialog::openDialogs()) d->reject();
    // A dialog closed with WA_DeleteOnClose is deleted by a posted event. Sending it now removes
    // the dialog while its window still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // A press on the window beside the dialog.
  void clickBeside() { QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(5, 650)); }
};

using MessageBars = Window;

// Checks both edges of the display time: a bar is still up at 4999 ms and gone at 5000, and for
// failures at 14999 and 15000.
TEST_F(MessageBars, FailuresStayFifteenSecondsOthersFive) {
  // The time of the bars moves only by advance(), so fifteen seconds pass here without waiting.
  ManualUiTimers timers;
  for (MessageKind kind : {MessageKind::info, MessageKind::error}) {
    const auto shown = kind == MessageKind::error ? seconds(15) : seconds(5);
    EXPECT_EQ(MessageBar::displayTime(kind), shown);
    // Raised from the input, yet the bar must attach itself to the window the input is in.
    auto* bar = MessageBar::show(input, "Titel", "Text", kind);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->parentWidget(), &window);  // floats over the whole window
    timers.advance(shown - milliseconds(1));
    EXPECT_EQ(MessageBar::shownIn(&window), bar);
    timers.advance(milliseconds(1));
    EXPECT_EQ(MessageBar::shownIn(&window), nullptr);
    // The bar is no longer "shown" but exists until it has slid away. The next round needs it
    // gone, or its own bar would have to queue.
    ASSERT_TRUE(waitFor([&] { return window.findChildren<MessageBar*>().isEmpty(); }));
  }
}

// One bar is shown per window. A second message waits, and a message that is already shown or
// waiting isn't added again.
TEST_F(MessageBars, BarsWaitInLineAndRepeatsOnlyRestartTheTime) {
  ManualUiTimers timers;
  auto* first = MessageBar::show(input, "Gespeichert", "der Kunde wurde gespeichert");
  ASSERT_NE(first, nullptr);
  // Null means that the message was not shown now; here it went into the queue.
  EXPECT_EQ(MessageBar::show(input, "Fehler", "kaputt", MessageKind::error), nullptr);
  EXPECT_EQ(MessageBar::show(input, "Fehler", "kaputt", MessageKind::error), nullptr);
  // Two calls but one entry, because the second call repeated a waiting message.
  EXPECT_EQ(MessageBar::queuedIn(&window), 1);
  // The same message again: the shown bar's time starts over.
  timers.advance(seconds(4));
  EXPECT_EQ(MessageBar::show(input, "Gespeichert", "der Kunde wurde gespeichert"), first);
  // Eight seconds after the first show and four after the repeat: without the restart the bar
  // would have gone at five.
  timers.advance(seconds(4));
  EXPECT_EQ(MessageBar::shownIn(&window), first);
  // The fifth second since the repeat ends it.
  timers.advance(seconds(1));
  EXPECT_EQ(MessageBar::shownIn(&window), nullptr);
  // Once the first has slid away the waiting one takes its place.
  ASSERT_TRUE(waitFor([&] { return MessageBar::shownIn(&window) != nullptr; }));
  auto* second = MessageBar::shownIn(&window);
  EXPECT_EQ(second->title(), "Fehler");
  EXPECT_EQ(second->kind(), MessageKind::error);
  // Moving up takes the message out of the queue, so it can't come a second time.
  EXPECT_EQ(MessageBar::queuedIn(&window), 0);
  // A click takes it away before its time.
  QTest::mouseClick(second, Qt::LeftButton);
  EXPECT_EQ(MessageBar::shownIn(&window), nullptr);
}

// A failure belongs to the page that raised it: once the user moves on (the page hidden
// behind another, or gone) its bar leaves, shown or waiting, instead of following him.
// Other bars, and a failure of the window itself, keep their time.
TEST_F(MessageBars, AFailureLeavesWithItsPage) {
  // The clock is moved only at the very end, so until then a bar that disappears did so because of
  // its page and not because its time was up.
  ManualUiTimers timers;
  // A bar sliding away is still a child until its slide ends.
  const auto barsGone = [&] {
    // Searches by object name under the window, so this also waits for bars that no longer count
    // as shown.
    return waitFor([&] { return window.findChildren<QWidget*>("messageBar").isEmpty(); });
  };
  auto* stack = new QStackedWidget(&window);
  window.layout()->addWidget(stack);
  auto* first = new QWidget(stack);
  auto* second = new QWidget(stack);
  auto* third = new QWidget(stack);
  // Changing the current page of the stack hides the one before, which is how moving on looks to
  // the bar.
  for (QWidget* page : {first, second, third}) stack->addWidget(page);
  stack->setCurrentWidget(first);
  stack->show();
  ASSERT_TRUE(waitFor([&] { return first->isVisible(); }));

  auto* bar = MessageBar::show(first, "Kiosk-PIN fehlt", "Legen Sie zuerst eine Kiosk-PIN fest",
                               MessageKind::error);
  ASSERT_NE(bar, nullptr);
  // A second failure from the same page, so that both the shown and the waiting one are tested.
  EXPECT_EQ(MessageBar::show(first, "Fehler", "auch kaputt", MessageKind::error), nullptr);
  EXPECT_EQ(MessageBar::queuedIn(&window), 1);
  // Hides the page that raised both messages.
  stack->setCurrentWidget(second);
  EXPECT_EQ(MessageBar::shownIn(&window), nullptr);  // leaves at once, not after 15 s
  // The waiting one of that page never comes up.
  ASSERT_TRUE(waitFor([&] { return MessageBar::queuedIn(&window) == 0; }));
  // The slide must be over before the next bar is raised, or that one would be queued and show()
  // would answer null.
  ASSERT_TRUE(barsGone());
  EXPECT_EQ(MessageBar::shownIn(&window), nullptr);

  // A page that is deleted takes its failure along.
  ASSERT_NE(MessageBar::show(second, "Fehler", "weg damit", MessageKind::error), nullptr);
  // Deletes the page while it is the current one, so the bar must not hold on to it as a live
  // widget.
  delete second;
  EXPECT_EQ(MessageBar::shownIn(&window), nullptr);
  ASSERT_TRUE(barsGone());

  // A notice and a failure of the window itself stay when the page changes.
  stack->setCurrentWidget(third);
  auto* saved = MessageBar::show(third, "Gespeichert", "der Kunde wurde gespeichert");
  ASSERT_NE(saved, nullptr);
  // Hides the page that raised the notice; being no failure, it stays.
  stack->setCurrentWidget(first);
  EXPECT_EQ(MessageBar::shownIn(&window), saved);
  // Taken away by hand, since the clock stands still and the next bar needs the place.
  saved->dismiss();
  ASSERT_TRUE(barsGone());
  // Raised from the window itself, so no page of the stack is its origin and a change of page
  // can't remove it.
  auto* windowWide = MessageBar::show(&window, "Fehler", "überall", MessageKind::error);
  ASSERT_NE(windowWide, nullptr);
  stack->setCurrentWidget(third);
  EXPECT_EQ(MessageBar::shownIn(&window), windowWide);
  // It still has a normal end: the fifteen seconds of a failure.
  timers.advance(seconds(15));
  EXPECT_EQ(MessageBar::shownIn(&window), nullptr);
}

// Whichever way the dialog closes, the caller gets exactly one answer, and it is yes only for the
// confirm button and Enter.
TEST_F(Window, DialogsAnswerNoForEveryWayButTheirOwnButton) {
  struct Case {
    const char* how;
    std::function<void(CustomDialog*)> act;
    bool confirmed;
  };
  // Enter belongs to the confirming side because it acts like the dialog's own button.
  const Case cases[] = {
      {"Löschen",
       [](CustomDialog* d) {
         QTest::mouseClick(d->findChild<QPushButton*>("deleteDialog.confirm"), Qt::LeftButton);
       },
       true},
      {"Enter", [](CustomDialog* d) { QTest::keyClick(d, Qt::Key_Return); }, true},
      {"Abbrechen",
       [](CustomDialog* d) {
         QTest::mouseClick(d->findChild<QPushButton*>("deleteDialog.cancel"), Qt::LeftButton);
       },
       false},
      {"close icon",
       [](CustomDialog* d) {
         QTest::mouseClick(d->findChild<QToolButton*>("deleteDialog.close"), Qt::LeftButton);
       },
       false},
      {"Escape", [](CustomDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, false},
      {"click beside", [this](CustomDialog*) { clickBeside(); }, false},
  };
  for (const Case& c : cases) {
    // A list and not a single flag, so a callback that comes twice or not at all fails the
    // comparison.
    std::vector<bool> answers;
    auto* dialog = showDeleteDialog(input, "Kunde", "der",
                                    [&](bool confirmed) { answers.push_back(confirmed); });
    ASSERT_TRUE(dialog->isVisible()) << c.how;
    EXPECT_EQ(text(dialog, "deleteDialog.heading"), "Kunde wirklich löschen?");
    c.act(dialog);
    EXPECT_EVENTUALLY_EQ(answers, std::vector<bool>{c.confirmed});
    EXPECT_TRUE(CustomDialog::openDialogs().isEmpty()) << c.how;
    // Removes the closed dialog before the next round, which opens one with the same object names.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The window under it has its veil again removed and takes input.
  EXPECT_EQ(window.findChild<QWidget*>("dialogVeil"), nullptr);
}

// Stacks two dialogs and takes them away again one by one, checking at each level who receives
// input.
TEST_F(Window, TheWindowUnderADialogTakesNoInputAndOnlyTheTopDialogCloses) {
  auto* first = new CustomDialog("first", input);
  first->setAttribute(Qt::WA_DeleteOnClose);
  auto* inner = new QLineEdit(first);
  inner->setObjectName("first.input");
  first->content()->addWidget(inner);
  int firstDone = 0, secondDone = 0;
  QObject::connect(first, &QDialog::finished, [&] { ++firstDone; });
  first->open();
  // The veil is the cover laid over the window while a dialog is open.
  ASSERT_NE(window.findChild<QWidget*>("dialogVeil"), nullptr);
  // The keys are sent straight to the input, so the dialog has to block them even without relying
  // on focus.
  QTest::keyClicks(input, "abc");
  EXPECT_EQ(input->text(), "");

  // Its anchor lies inside the first dialog, which makes this one the top of the stack.
  auto* second = new CustomDialog("second", inner);
  second->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(second, &QDialog::finished, [&] { ++secondDone; });
  second->open();
  EXPECT_EQ(CustomDialog::openDialogs().size(), 2);
  // A press on the first dialog is beside the second one.
  QTest::mouseClick(inner, Qt::LeftButton);
  EXPECT_EVENTUALLY_EQ(secondDone, 1);
  // The press may close one level only; the first dialog has to survive it.
  EXPECT_EQ(firstDone, 0);
  // With the second dialog gone, the first takes input again although the window below is still
  // blocked.
  QTest::keyClicks(inner, "ok");
  EXPECT_EQ(inner->text(), "ok");
  clickBeside();
  EXPECT_EVENTUALLY_EQ(firstDone, 1);
  // With the last dialog gone, the window is usable again.
  QTest::keyClicks(input, "frei");
  EXPECT_EQ(input->text(), "frei");
}

// Save, print and back are the window's own acts: none of them runs under an open
// dialog, typed in the dialog or in the window under it brought to the front.
TEST_F(Window, TheWindowUnderADialogTakesNoShortcut) {
  // Counters and not flags, so that the end of the test can also rule out a shortcut that fires
  // twice.
  int saved = 0, back = 0;
  auto* save = new QShortcut(QKeySequence::Save, &window);
  // Valid for the whole window, while the other shortcut below applies only with the focus in its
  // widget or a child; both kinds have to be held back.
  save->setContext(Qt::WindowShortcut);
  QObject::connect(save, &QShortcut::activated, [&] { ++saved; });
  auto* escape = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), input);
  escape->setContext(Qt::WidgetWithChildrenShortcut);
  QObject::connect(escape, &QShortcut::activated, [&] { ++back; });
  auto* dialog = new CustomDialog("first", input);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto* field = new QLineEdit(dialog);
  dialog->content()->addWidget(field);
  dialog->open();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
  field->setFocus();
  // First the case of keys typed inside the dialog.
  QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(saved, 0);
  // The window under it brought to the front (its title bar clicked).
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  input->setFocus();
  // Now the keys go to the window itself, with its input focused, so both shortcuts would normally
  // fire.
  QTest::keyClick(input, Qt::Key_S, Qt::ControlModifier);
  QTest::keyClick(input, Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(saved, 0);
  EXPECT_EQ(back, 0);
  dialog->reject();
  ASSERT_TRUE(waitFor([] { return CustomDialog::openDialogs().isEmpty(); }));
  // The same keys now work once each. This shows that the zeros above came from the open dialog
  // and not from shortcuts that were set up wrongly.
  QTest::keyClick(input, Qt::Key_S, Qt::ControlModifier);
  QTest::keyClick(input, Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(saved, 1);
  EXPECT_EQ(back, 1);
}

// Guards against a click being swallowed by the remains of a closing dialog, such as a veil that
// goes only on the next event loop turn.
TEST_F(Window, TheFirstClickAfterADialogClosesReachesItsButton) {
  auto* save = new QPushButton("Speichern", &window);
  save->setObjectName("page.save");
  // Index 1 puts the button between the input and the stretch, away from the spot that clickBeside
  // presses.
  static_cast<QVBoxLayout*>(window.layout())->insertWidget(1, save);
  int saves = 0;
  QObject::connect(save, &QPushButton::clicked, [&] { ++saves; });
  // Lets the layout place the new button, so the click later hits it where it is drawn.
  QApplication::processEvents();
  struct Case {
    const char* how;
    std::function<void(CustomDialog*)> close;
  };
  const Case cases[] = {
      {"own button",
       [](CustomDialog* d) {
         QTest::mouseClick(d->findChild<QPushButton*>("deleteDialog.confirm"), Qt::LeftButton);
       }},
      {"close icon",
       [](CustomDialog* d) {
         QTest::mouseClick(d->findChild<QToolButton*>("deleteDialog.close"), Qt::LeftButton);
       }},
      {"Escape", [](CustomDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }},
      {"click beside", [this](CustomDialog*) { clickBeside(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // Gives each round the same starting focus, whatever the round before left behind.
    input->setFocus();
    auto* dialog = showDeleteDialog(input, "Kunde", "der", [](bool) {});
    ASSERT_TRUE(dialog->isVisible());
    c.close(dialog);
    // At once: no event loop turn between the close and the click.
    saves = 0;
    QTest::mouseClick(save, Qt::LeftButton);
    // Exactly one: the click neither got lost nor arrived twice.
    EXPECT_EQ(saves, 1);
    // Only after the check may the events run; waiting any earlier would hide the fault this test
    // looks for.
    EXPECT_TRUE(waitFor([] { return CustomDialog::openDialogs().isEmpty(); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The opening geometry is a floor: less content leaves it alone, more content may extend it
// downwards, and what was gained is kept.
TEST_F(Window, AnOpenDialogKeepsItsSizeAndPlaceWhenItsContentChanges) {
  auto* dialog = new CustomDialog("hold", input);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->content()->addWidget(new QLineEdit(dialog));
  // A section that goes when a choice is made (the free-text fields of an invoice line).
  auto* section = new QWidget(dialog);
  auto* rows = new QVBoxLayout(section);
  // Four inputs make the section tall enough that a dialog following its content would clearly
  // shrink when it goes.
  for (int i = 0; i < 4; ++i) rows->addWidget(new QLineEdit(section));
  dialog->content()->addWidget(section);
  auto* message = new QLabel(QString("Dieses Feld muss ausgefüllt werden. ").repeated(12), dialog);
  message->setWordWrap(true);
  // Hidden before the dialog opens, so the space it needs isn't part of the opening size.
  message->hide();
  dialog->content()->addWidget(message);
  dialog->open();
  // A function and not a value, so that the geometry is read again each time while waiting for it
  // to settle.
  const auto geometry = [&] { return dialog->geometry(); };
  const QRect opened = settled(geometry);

  // Shorter content: no shrinking, no new centre, in any number of event loop turns.
  section->hide();
  EXPECT_EQ(settled(geometry), opened);
  section->show();
  EXPECT_EQ(settled(geometry), opened);

  // A message that no longer fits makes it taller downwards: its top stays where it was.
  message->show();
  // The 40 pixels make sure that real growth is seen and not a rounding of a pixel or two.
  EXPECT_TRUE(waitFor([&] { return dialog->height() > opened.height() + 40; }));
  EXPECT_EQ(dialog->geometry().top(), opened.top());
  // From here on this is the size to keep, no longer the one at opening.
  const QRect grown = dialog->geometry();
  // Gone again: the dialog stays as it is.
  message->hide();
  EXPECT_EQ(settled(geometry), grown);
}

// A window made narrower, wider or moved while a dialog is open takes the dialog along:
// it lies whole inside the window, centred, as wide as its content asks within the room.
TEST_F(Window, AnOpenDialogFollowsItsWindowWhenItIsResizedOrMoved) {
  // A fixed size and place, so the steps below start from known numbers.
  window.resize(1280, 800);
  window.move(100, 80);
  QApplication::processEvents();
  auto* dialog = new CustomDialog("follow", input);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Twenty sentences that wrap, so the dialog wants more width than the narrow window can give.
  auto* wide = new QLabel(QString("Fügen Sie der Bestellung ein Produkt hinzu. ").repeated(20),
                          dialog);
  wide->setWordWrap(true);
  dialog->content()->addWidget(wide);
  // A form as wide as the window has room for (the product form).
  auto* form = new QLineEdit(dialog);
  dialog->setLeastWidthInRoom(form, 560, 60);
  dialog->content()->addWidget(form);
  dialog->open();
  QApplication::processEvents();
  // Kept as the reference: after the window has been narrow and wide again, the dialog must return
  // to this width.
  const int full = dialog->width();  // as its content asks at 1280
  // If the dialog were no wider than 448 at the start, the narrow step would prove nothing.
  ASSERT_GT(full, 448);
  // In a 480 wide window the dialog gets 480 - 32 = 448, the same margin of 32 that
  // dialogConstraints leaves in height. Moving must not change the width, and a lower window must
  // not either.
  const struct {
    const char* what;
    QSize size;
    QPoint at;
    int width;  // the dialog's
  } steps[] = {{"1280 -> 480", {480, 800}, {100, 80}, 448},
               {"moved", {480, 800}, {300, 150}, 448},
               {"480 -> 1280", {1280, 800}, {300, 150}, full},
               {"lower", {1280, 400}, {300, 150}, full}};
  for (const auto& step : steps) {
    window.resize(step.size);
    window.move(step.at);
    QApplication::processEvents();
    // The dialog is a window of its own with a geometry in screen coordinates, so the area of the
    // parent window has to be converted to them first.
    const QRect area(window.mapToGlobal(QPoint(0, 0)), window.size());
    EXPECT_TRUE(waitFor([&] { return area.contains(dialog->geometry()); }))
        << step.what << " " << dialog->geometry().x() << "," << dialog->geometry().y() << " "
        << dialog->width() << "x" << dialog->height();
    EXPECT_EQ(dialog->width(), step.width) << step.what;
    // Nothing of the form cut at the dialog's right edge.
    EXPECT_TRUE(waitFor(
        [&] { return dialog->rect().contains(QRect(form->mapTo(dialog, QPoint()), form->size())); },
        2000))
        << step.what << " form " << form->width();
    // One pixel of tolerance, because halving an odd width in whole numbers can't hit the centre
    // exactly.
    EXPECT_LE(std::abs(dialog->geometry().center().x() - area.center().x()), 1) << step.what;
  }
}

// Every label shows text as typed unless it draws markup on purpose; the customer quick
// view shows a name and number typed like markup as they are.
TEST_F(Window, LabelsShowRecordTextAsTyped) {
  // Sets no format of its own. QLabel by itself would guess from the text and draw the tags as
  // markup.
  auto* plain = new QLabel(kTypedBold, &window);
  auto* meant = new QLabel(QStringLiteral("<b>Bezahlt am:</b> 01.02.2026"), &window);
  meant->setTextFormat(Qt::RichText);
  window.layout()->addWidget(plain);
  window.layout()->addWidget(meant);
  QApplication::processEvents();
  // The plain format wasn't set in this test, so it has to come from the application for labels in
  // general.
  EXPECT_EQ(plain->textFormat(), Qt::PlainText);
  EXPECT_EQ(meant->textFormat(), Qt::RichText);  // a label that says so keeps its markup

  Customer customer = Customer::empty();
  // Number and last name are fields a user can type into, so they stand for record text that looks
  // like markup.
  customer.number = kTypedLink.toStdString();
  customer.firstName = "Max";
  customer.lastName = "<b>Mustermann</b>";
  auto* quick = showCustomerDialog(&window, customer);
  ASSERT_TRUE(waitFor([&] { return quick->isVisible(); }));
  EXPECT_EQ(text(quick, "customerDialog.name"), kTypedBold);
  // One label for each text: it is shown, it is shown unchanged, and it isn't repeated elsewhere
  // in the dialog.
  EXPECT_EQ(labelsShowingAsTyped(quick, kTypedBold), 1);
  EXPECT_EQ(labelsShowingAsTyped(quick, kTypedLink), 1);
  quick->reject();
}

// Needs no theme and no input, hence a plain TEST with its own window. The width is capped at 800
// of the 1200, while the height follows the window: 1000 - 32 = 968 and 600 - 32 = 568.
TEST(DialogConstraints, AtMost800WideAndAMarginInsideTheWindow) {
  for (auto [height, maxHeight] : {std::pair{1000, 968}, std::pair{600, 568}}) {
    QWidget window;
    window.resize(1200, height);
    window.show();
    EXPECT_EQ(dialogConstraints(&window), QSize(800, maxHeight)) << height;
  }
}

// The callback comes once for each way of closing. A picked colour is handed over only by saving;
// otherwise the answer is the starting value, which may also be "no colour".
TEST_F(Window, ColourPickerAnswersTheOriginalUnlessSaved) {
  const QColor red(0xE7, 0x3A, 0x60), blue(0x40, 0x42, 0xE2);
  struct Case {
    const char* how;
    std::optional<QColor> start;
    // Empty means that the user touches nothing before closing.
    std::optional<QColor> pick;
    const char* button;  // "" for Escape
    std::optional<QColor> answer;
  };
  // The last two rows start without a colour: neither cancelling nor saving untouched may turn
  // that into a real one.
  const Case cases[] = {
      {"Abbrechen after a pick", red, blue, "colorPicker.cancel", red},
      {"close icon after a pick", red, blue, "colorPicker.close", red},
      {"Escape after a pick", red, blue, "", red},
      {"Speichern after a pick", red, blue, "colorPicker.save", blue},
      {"Speichern without a pick", red, std::nullopt, "colorPicker.save", red},
      {"no colour, Abbrechen", std::nullopt, blue, "colorPicker.cancel", std::nullopt},
      {"no colour, Speichern", std::nullopt, std::nullopt, "colorPicker.save", std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<std::optional<QColor>> answers;
    auto* dialog = showColorPickerDialog(input, "Primärfarbe", c.start,
                                         [&](std::optional<QColor> a) { answers.push_back(a); });
    auto* hex = dialog->findChild<QLineEdit*>("colorPicker.hex");
    ASSERT_NE(hex, nullptr);
    // Without a starting colour no particular text is expected in the field.
    if (c.start) {
      EXPECT_EQ(hex->text(), colorHexText(*c.start));
    }
    if (c.pick) {
      // Selected first, so the typed digits replace the old value instead of being appended to it.
      hex->selectAll();
      QTest::keyClicks(hex, colorHexText(*c.pick));
    }
    if (std::string(c.button).empty())
      QTest::keyClick(dialog, Qt::Key_Escape);
    else
      QTest::mouseClick(dialog->findChild<QAbstractButton*>(c.button), Qt::LeftButton);
    // Waits for the answer, since `answers.at(0)` below throws if none has come.
    EXPECT_EVENTUALLY_EQ(answers.size(), 1u);
    EXPECT_EQ(answers.at(0), c.answer) << c.how;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Lower case and a leading # are accepted, and so is the form without it in the next check.
  EXPECT_EQ(parseColorHex("#4042e2"), blue);
  // With eight digits the first two are the alpha value: 80 is the opacity, then 40, 42 and E2
  // follow as red, green and blue.
  EXPECT_EQ(parseColorHex("804042E2"), QColor(0x40, 0x42, 0xE2, 0x80));
  // Four digits are refused rather than filled up or read as a short form.
  EXPECT_EQ(parseColorHex("#40E2"), std::nullopt);
  EXPECT_EQ(parseColorHex("blau"), std::nullopt);
}

// A form dialog with an input of every kind, rows that come and go, a colour swatch that
// says its value as "formValue", and a day picked into a value the widgets do not show.
struct FormDialog {
  // The dialog owns the widgets and deletes itself when closed, so these pointers are valid only
  // until then. The handlers below capture `this`, so the object must stay where it is while the
  // dialog is open.
  CustomDialog* dialog = nullptr;
  QLineEdit* line = nullptr;
  QPlainTextEdit* text = nullptr;
  QComboBox* combo = nullptr;
  QCheckBox* check = nullptr;
  QDateEdit* date = nullptr;
  QCalendarWidget* calendar = nullptr;
  QPushButton* swatch = nullptr;
  QVBoxLayout* rows = nullptr;
  // Shared, because the button that changes the day and the guard that reads it each keep a copy
  // of the pointer, independent of this object.
  std::shared_ptr<QDate> picked = std::make_shared<QDate>(2026, 3, 1);
  // Collects each finished signal, so a test can tell "still open" (empty) from "closed once" and
  // "closed twice".
  std::vector<int> results;
  int confirmed = 0;

  explicit FormDialog(QWidget* parent) {
    dialog = new CustomDialog("form", parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The object name is what press() searches for, so the names given here are the ones the tests
    // use.
    auto add = [this](QWidget* w, const char* name) {
      w->setObjectName(name);
      dialog->content()->addWidget(w);
    };
    add(line = new QLineEdit("Anfang", dialog), "form.line");
    add(text = new QPlainTextEdit("Notiz", dialog), "form.text");
    add(combo = new QComboBox(dialog), "form.combo");
    combo->addItems({"eins", "zwei"});
    add(check = new QCheckBox("Schalter", dialog), "form.check");
    add(date = new QDateEdit(QDate(2026, 3, 1), dialog), "form.date");
    add(calendar = new QCalendarWidget(dialog), "form.calendar");
    calendar->setSelectedDate(QDate(2026, 3, 1));
    add(swatch = new QPushButton("Farbe", dialog), "form.swatch");
    // The button's own text doesn't change with the colour, so the guard can notice a new one only
    // through this property.
    swatch->setProperty("formValue", "#112233");
    QObject::connect(swatch, &QPushButton::clicked, swatch,
                     [s = swatch] { s->setProperty("formValue", "#E73A60"); });
    auto* rowBox = new QWidget(dialog);
    // The rows get a box of their own, so that rowTexts can find their inputs without picking up
    // "form.line".
    rows = new QVBoxLayout(rowBox);
    rows->addWidget(new QLineEdit("Zeile 1", rowBox));
    add(rowBox, "form.rows");
    auto* addRow = new QPushButton("Zeile hinzufügen", dialog);
    // With rowBox as the context the connection ends together with the box.
    QObject::connect(addRow, &QPushButton::clicked, rowBox,
                     [this, rowBox] { rows->addWidget(new QLineEdit(rowBox)); });
    add(addRow, "form.addRow");
    auto* removeRow = new QPushButton("Zeile entfernen", dialog);
    // Deleting the widget at once also takes it out of the layout, so the form really has one
    // input fewer when the click returns. There must be a row left to remove.
    QObject::connect(removeRow, &QPushButton::clicked, rowBox,
                     [this] { delete rows->itemAt(rows->count() - 1)->widget(); });
    add(removeRow, "form.removeRow");
    auto* pick = new QPushButton("Tag wählen", dialog);
    // Changes a value that no widget displays, which the guard on the inputs can't see; guardValue
    // below is for this case.
    QObject::connect(pick, &QPushButton::clicked, pick, [p = picked] { *p = p->addDays(1); });
    add(pick, "form.pick");
    add(makeActionButton("form.confirm", {.text = "Übernehmen", .saveIcon = false},
                         [this] {
                           ++confirmed;
                           dialog->accept();
                         },
                         dialog),
        "form.confirm");
    add(makeActionButton("form.cancel", {.text = "Abbrechen", .saveIcon = false},
                         [this] { dialog->reject(); }, dialog),
        "form.cancel");
    // Called after the fields have been filled and before the dialog opens, so the starting values
    // count as unchanged and only what the user does later counts as a change.
    dialog->guardInputs();
    // Passed as a function because the value has to be read again at the moment of closing.
    dialog->guardValue([p = picked] { return *p; });
    QObject::connect(dialog, &QDialog::finished, [this](int r) { results.push_back(r); });
    dialog->open();
    // EXPECT and not ASSERT, since ASSERT returns from the function and can't be used in a
    // constructor.
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
  }
  void press(const char* name) {
    // Also reaches buttons the dialog brings along itself, such as "form.close".
    QTest::mouseClick(dialog->findChild<QWidget*>(name), Qt::LeftButton);
  }
  // Searches the box and not the layout, so it reports the inputs that exist at this moment.
  QStringList rowTexts() const {
    QStringList out;
    for (auto* l : rows->parentWidget()->findChildren<QLineEdit*>()) out << l->text();
    return out;
  }
};

// One way of closing against ten kinds of change. For each, keeping the form must lose nothing and
// dropping it must close without a confirmed value.
TEST_F(Window, AFormDialogAsksBeforeItDropsAnyKindOfInput) {
  struct Case {
    const char* what;
    std::function<void(FormDialog&)> change;
    std::function<bool(FormDialog&)> kept;
  };
  // `change` acts as a user would where possible, and `kept` reads the result back from the widget
  // or value itself.
  const Case cases[] = {
      {"text",
       [](FormDialog& f) { QTest::keyClicks(f.line, "X"); },
       [](FormDialog& f) { return f.line->text() == "AnfangX"; }},
      {"multiline text",
       [](FormDialog& f) { QTest::keyClicks(f.text, "Y"); },
       [](FormDialog& f) { return f.text->toPlainText().contains("Y"); }},
      {"combo box",
       [](FormDialog& f) { QTest::keyClick(f.combo, Qt::Key_Down); },
       [](FormDialog& f) { return f.combo->currentText() == "zwei"; }},
      {"check box",
       [](FormDialog& f) { QTest::mouseClick(f.check, Qt::LeftButton, {}, QPoint(8, 8)); },
       [](FormDialog& f) { return f.check->isChecked(); }},
      {"date input",
       [](FormDialog& f) {
         // Key Up steps the section the cursor is in, which depends on the date format, so the
         // check only asks for a different day and not for a certain one.
         f.date->setFocus();
         QTest::keyClick(f.date, Qt::Key_Up);
       },
       [](FormDialog& f) { return f.date->date() != QDate(2026, 3, 1); }},
      {"calendar",
       [](FormDialog& f) {
         QTest::mouseClick(f.calendar, Qt::LeftButton);
         // The click gives the calendar the focus; the day is then set in code, since its place in
         // the grid depends on the month and the locale.
         f.calendar->setSelectedDate(QDate(2026, 3, 9));
       },
       [](FormDialog& f) { return f.calendar->selectedDate() == QDate(2026, 3, 9); }},
      {"colour", [](FormDialog& f) { f.press("form.swatch"); },
       [](FormDialog& f) { return f.swatch->property("formValue").toString() == "#E73A60"; }},
      {"row added", [](FormDialog& f) { f.press("form.addRow"); },
       [](FormDialog& f) { return f.rowTexts().size() == 2; }},
      {"row removed", [](FormDialog& f) { f.press("form.removeRow"); },
       [](FormDialog& f) { return f.rowTexts().isEmpty(); }},
      {"picked value", [](FormDialog& f) { f.press("form.pick"); },
       [](FormDialog& f) { return *f.picked == QDate(2026, 3, 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FormDialog f(input);
    // Allows asking later whether the dialog still exists, which the plain pointer in the form
    // can't tell.
    QPointer<CustomDialog> dialog(f.dialog);
    c.change(f);
    // Makes sure that the change took effect; otherwise a missing question would be blamed on the
    // guard.
    ASSERT_TRUE(c.kept(f));
    // Escape where the user is: in the input just changed.
    QWidget* focus = QApplication::focusWidget();
    // The focused input gets the key first, as with a real user, so an input that kept Escape for
    // itself would be noticed. Without a focus inside the form the key goes to the dialog.
    QTest::keyClick(focus && f.dialog->isAncestorOf(focus) ? focus : f.dialog, Qt::Key_Escape);
    // "Weiter bearbeiten": the form stays as it was.
    ASSERT_TRUE(answerDiscard(false));
    ASSERT_TRUE(dialog && dialog->isVisible());
    EXPECT_TRUE(c.kept(f));
    // No result yet, so refusing to discard didn't finish the dialog behind the question.
    EXPECT_TRUE(f.results.empty());
    // "Verwerfen": closed without a value.
    QTest::keyClick(f.dialog, Qt::Key_Escape);
    ASSERT_TRUE(answerDiscard(true));
    // Exactly one result: the first, refused attempt left nothing behind.
    EXPECT_EVENTUALLY_EQ(f.results, std::vector<int>{QDialog::Rejected});
    EXPECT_EQ(f.confirmed, 0);
    EXPECT_TRUE(CustomDialog::openDialogs().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The counterpart of the test above: three ways of closing, each with an untouched form, a form
// changed back and a changed form, then the dialog's own buttons.
TEST_F(Window, EveryWayBesideItsButtonsAsksOnlyWhileAFormHoldsChanges) {
  struct Way {
    const char* how;
    std::function<void(FormDialog&)> close;
  };
  const Way ways[] = {
      {"Escape", [](FormDialog& f) { QTest::keyClick(f.dialog, Qt::Key_Escape); }},
      {"close icon", [](FormDialog& f) { f.press("form.close"); }},
      {"click beside", [this](FormDialog&) { clickBeside(); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.how);
    {
      // Untouched, or only looked at: closes at once.
      FormDialog f(input);
      // A click moves the focus but changes no value, so it must not count as an edit.
      QTest::mouseClick(f.line, Qt::LeftButton);
      way.close(f);
      EXPECT_EVENTUALLY_EQ(f.results, std::vector<int>{QDialog::Rejected});
      EXPECT_TRUE(CustomDialog::openDialogs().isEmpty());
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    {
      // Typed and typed back: nothing to lose.
      FormDialog f(input);
      // The text ends up as "Anfang" again. What counts is the difference from the start, not that
      // something was typed.
      QTest::keyClicks(f.line, "X");
      QTest::keyClick(f.line, Qt::Key_Backspace);
      way.close(f);
      EXPECT_EVENTUALLY_EQ(f.results, std::vector<int>{QDialog::Rejected});
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    FormDialog f(input);
    QTest::keyClicks(f.line, "X");
    way.close(f);
    CustomDialog* question = discardQuestion();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(text(question, "discardDialog.heading"), "Eingaben verwerfen?");
    // The question itself closes as any question: Escape keeps editing.
    QTest::keyClick(question, Qt::Key_Escape);
    // One dialog left means that the question is gone and the form is still open.
    ASSERT_TRUE(waitFor([&] { return CustomDialog::openDialogs().size() == 1; }));
    EXPECT_TRUE(f.dialog->isVisible());
    EXPECT_EQ(f.line->text(), "AnfangX");
    // The page under the dialog still takes nothing.
    QTest::keyClicks(input, "abc");
    EXPECT_EQ(input->text(), "");
    // A second attempt has to ask again: having chosen to keep editing doesn't switch the guard
    // off.
    way.close(f);
    ASSERT_TRUE(answerDiscard(true));
    EXPECT_EVENTUALLY_EQ(f.results, std::vector<int>{QDialog::Rejected});
    // Two dialogs were stacked here, and after both have closed no cover may be left on the
    // window.
    EXPECT_EQ(window.findChild<QWidget*>("dialogVeil"), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Its own buttons close a changed form as they always did.
  for (const char* button : {"form.confirm", "form.cancel"}) {
    SCOPED_TRACE(button);
    FormDialog f(input);
    QTest::keyClicks(f.line, "X");
    f.press(button);
    EXPECT_EVENTUALLY_EQ(f.results.size(), 1u);
    // Cancel closes a changed form without the question too, but doesn't run the confirming
    // handler.
    EXPECT_EQ(f.confirmed, std::string(button) == "form.confirm" ? 1 : 0);
    EXPECT_TRUE(CustomDialog::openDialogs().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Covers how the label and icon follow from the options, and a button that is inactive without
// being disabled in Qt's sense.
TEST_F(Window, ActionButtonLabelsAndInactiveClicks) {
  int pressed = 0;
  // The suffix option adds the verb, so callers pass just the name of the record.
  auto* save = makeActionButton(
      "f.save", {.text = "Kunde", .saveSuffix = true}, [&] { ++pressed; }, &window);
  EXPECT_EQ(save->text(), "Kunde speichern");
  // No icon option was given, so the save icon is the default; the button further down switches it
  // off.
  EXPECT_FALSE(save->icon().isNull());
  auto* iconOnly = makeActionButton(
      "f.icon", {.text = "", .tooltip = "Speichern"}, [] {}, &window);
  EXPECT_EQ(iconOnly->text(), "");
  EXPECT_FALSE(iconOnly->icon().isNull());
  save->show();
  QTest::mouseClick(save, Qt::LeftButton);
  EXPECT_EQ(pressed, 1);
  auto* inactive = makeActionButton(
      "f.inactive",
      {.text = "Drucken", .saveIcon = false, .tooltip = "Erst speichern", .enabled = false},
      [&] { ++pressed; }, &window);
  inactive->show();
  EXPECT_TRUE(inactive->isEnabled());  // hover and tooltip stay
  EXPECT_EQ(inactive->toolTip(), "Erst speichern");
  EXPECT_TRUE(inactive->icon().isNull());
  // The button receives the click but must not run its handler while inactive, so the count stays
  // at 1.
  QTest::mouseClick(inactive, Qt::LeftButton);
  EXPECT_EQ(pressed, 1);
  // The handler given at creation is still connected, so making the button active is enough.
  inactive->setActive(true);
  QTest::mouseClick(inactive, Qt::LeftButton);
  EXPECT_EQ(pressed, 2);
}

// The question shows both values per field as the page shows them: a date as its day,
// a choice by its name, money with a comma, a long text shortened and whole in its
// tooltip.
TEST_F(Window, ChangedElsewhereShowsBothValuesOfEachField) {
  // 150 characters plus "Ende" make 154, far above the 80 allowed in the label. The ending lets
  // the tooltip check tell whole text from shortened.
  const std::string note(150, 'x');
  // Values as they are stored: money as text with a point, a date with its time, a choice as an
  // id. The dialog has to turn these into what a page shows.
  const Json mine = {{"notes", note + "Ende"},
                     {"dueDate", "2026-03-14T09:30:00.000+00:00"},
                     {"statusID", "s1"},
                     {"repairCost", "89.5"},
                     {"vatFree", true}};
  const Json theirs = {{"notes", "Akku tauschen"},
                       {"dueDate", nullptr},
                       {"statusID", "s2"},
                       {"repairCost", "120"},
                       {"vatFree", false}};
  // Only the choice and the money bring a format of their own; the text, the date, the empty value
  // and the yes/no are shown without one.
  const ConflictTexts texts{
      .labels = {{"notes", QStringLiteral("Hinweise")},
                 {"dueDate", QStringLiteral("Abholtermin")},
                 {"statusID", QStringLiteral("Status")},
                 {"repairCost", QStringLiteral("Reparaturfreigabe")},
                 {"vatFree", QStringLiteral("Umsatzsteuerbefreit")}},
      .formats = {{"statusID",
                   [](const Json& id) {
                     return id == "s1" ? QStringLiteral("In Arbeit") : QStringLiteral("Fertig");
                   }},
                  {"repairCost", conflictMoneyText}}};
  auto* dialog = showChangedElsewhereDialog(
      &window,
      conflictFields({"notes", "dueDate", "statusID", "repairCost", "vatFree"}, texts, mine,
                     theirs),
      {});
  // A label that isn't there yields "<fehlt>", so the comparison fails with a readable text
  // instead of following a null pointer. Within this test it hides the helper of the same name.
  auto text = [&](const char* name) {
    auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<fehlt>");
  };
  // Each field is named once, over its values.
  const QStringList names = {"Hinweise", "Abholtermin", "Status", "Reparaturfreigabe",
                             "Umsatzsteuerbefreit"};
  // The number in the object names is the place in the list given to conflictFields: 0 is "notes"
  // and 4 is "vatFree".
  for (int n = 0; n < names.size(); ++n) {
    EXPECT_EQ(text(QStringLiteral("changedElsewhere.label.%1").arg(n).toLatin1().constData()),
              names[n]);
    // Counts every label that contains the name, so one repeated beside the two values would be
    // found as well.
    int shown = 0;
    for (const QLabel* label : dialog->findChildren<QLabel*>())
      if (label->text().contains(names[n])) ++shown;
    EXPECT_EQ(shown, 1) << names[n].toStdString();
  }
  EXPECT_TRUE(text("changedElsewhere.mine.0").endsWith(QStringLiteral("…")));
  EXPECT_LE(text("changedElsewhere.mine.0").size(), 80);
  EXPECT_TRUE(dialog->findChild<QLabel*>("changedElsewhere.mine.0")
                  ->toolTip()
                  .contains(QString::fromStdString(note + "Ende")));
  EXPECT_EQ(text("changedElsewhere.theirs.0"), "Akku tauschen");
  // A text that fits has no tooltip, since it would only repeat the label.
  EXPECT_TRUE(dialog->findChild<QLabel*>("changedElsewhere.theirs.0")->toolTip().isEmpty());
  EXPECT_EQ(text("changedElsewhere.mine.1"), "14.03.2026");
  // A null value gets a visible placeholder, so the user can tell an emptied field from a display
  // error.
  EXPECT_EQ(text("changedElsewhere.theirs.1"), "(leer)");
  EXPECT_EQ(text("changedElsewhere.mine.2"), "In Arbeit");
  EXPECT_EQ(text("changedElsewhere.theirs.2"), "Fertig");
  // "89.5" is filled up to two decimals, and "120" on the other side becomes "120,00".
  EXPECT_EQ(text("changedElsewhere.mine.3"), "89,50 €");
  EXPECT_EQ(text("changedElsewhere.theirs.3"), "120,00 €");
  EXPECT_EQ(text("changedElsewhere.mine.4"), "Ja");
  EXPECT_EQ(text("changedElsewhere.theirs.4"), "Nein");
  dialog->reject();
}

}  // namespace
}  // namespace korvanto::test
