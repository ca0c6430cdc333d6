// Shared screen components on their own.
#include <gtest/gtest.h>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "components/app_bar.h"
#include "components/delete_dialog.h"
#include "components/elided_label.h"
#include "components/list_paging.h"
#include "components/page_header.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

// Runs each way of leaving the dialog against a freshly opened one and checks that the callback
// gets true for the delete button and false for the other three.
TEST(DeleteDialog, OnlyTheDeleteButtonConfirms) {
  struct Case {
    const char* how;
    std::function<void(QDialog*)> act;
    bool confirmed;
  };
  // Looks the button up by object name as QAbstractButton, so push buttons and tool buttons both
  // match. The returned lambda keeps only the pointer, which is fine for string literals.
  const auto click = [](const char* name) {
    return [name](QDialog* d) {
      QTest::mouseClick(d->findChild<QAbstractButton*>(name), Qt::LeftButton);
    };
  };
  const Case cases[] = {
      {"Löschen", click("deleteDialog.confirm"), true},
      {"Abbrechen", click("deleteDialog.cancel"), false},
      {"close icon", click("deleteDialog.close"), false},
      {"Escape", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, false},
  };
  QWidget parent;
  parent.show();
  for (const Case& c : cases) {
    // Collects every call instead of keeping the last one: a callback that never runs, or runs
    // twice, fails the comparison as well as a wrong answer does.
    std::vector<bool> answers;
    auto* dialog = showDeleteDialog(&parent, "Kunde", "der",
                                    [&](bool confirmed) { answers.push_back(confirmed); });
    ASSERT_TRUE(dialog->isVisible()) << c.how;
    EXPECT_EQ(dialog->findChild<QLabel*>("deleteDialog.heading")->text(),
              "Kunde wirklich löschen?");
    EXPECT_EQ(dialog->findChild<QLabel*>("deleteDialog.text")->text(),
              "Der Kunde wird gelöscht. Diese Aktion kann nicht mehr rückgängig gemacht werden!");
    c.act(dialog);
    EXPECT_EQ(answers, std::vector<bool>{c.confirmed}) << c.how;
    // No event loop runs between cases, so deletions posted with deleteLater would pile up under
    // the shared parent. This carries them out before the next dialog opens.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST(TextField, IntegerFieldChecksEmptinessAndRange) {
  struct Case {
    const char* typed;
    std::optional<long long> value;
    const char* error;
  };
  // The limit is the value, not the number of digits: the largest signed 64-bit number passes even
  // behind a row of leading zeros, while one more is refused.
  const Case cases[] = {
      {"", std::nullopt, "Index kann nicht leer sein"},
      {"0042", 42, ""},
      {"9223372036854775807", 9223372036854775807LL, ""},
      {"000000000000000000000009223372036854775807", 9223372036854775807LL, ""},
      {"9223372036854775808", std::nullopt, "Index ist zu groß"},
  };
  for (const Case& c : cases) {
    CustomTextField field("f.index",
                          {.label = "Index", .kind = FieldKind::integer, .required = true});
    field.input()->setText(c.typed);
    EXPECT_EQ(field.validate(), std::string(c.error).empty()) << c.typed;
    EXPECT_EQ(field.error().toStdString(), c.error) << c.typed;
    // Empty and too large both give no value; only the error text tells them apart.
    EXPECT_EQ(field.integerValue(), c.value) << c.typed;
  }
}

TEST(Theme, RowTextReadsOnEveryStatusColour) {
  const QColor dark(0x21, 0x21, 0x21), white(Qt::white);
  // Contrast decides, not hue. On the red, white reaches about 3.7 : 1 and 0x212121 about 4.4 : 1,
  // both short of 4.5, while black gets about 5.7.
  const std::pair<QRgb, QColor> cases[] = {
      {0xFFFFC107, dark},   // amber: white text could hardly be read in dark mode
      {0xFF2196F3, dark},   // the repeat blue
      {0xFFF44336, QColor(Qt::black)},  // red: a mid-tone, only pure black reads 4.5 : 1
      {0xFF4CAF50, dark},   // green
      {0xFF4042E2, white},  // the shop's primary
      {0xFF000000, white},
      {0xFFFFFFFF, dark},
  };
  for (const auto& [background, expected] : cases)
    EXPECT_EQ(readableTextOn(QColor::fromRgba(background)), expected)
        << QColor::fromRgba(background).name().toStdString();
}

TEST(TextField, KeepsWhatTheUserIsTyping) {
  QWidget window;
  CustomTextField field("f.name", {.label = "Bezeichnung"}, &window);
  window.show();
  window.activateWindow();
  // Only an active window gives its children keyboard focus. Without this wait the field might not
  // count as being edited, and the second half would prove nothing.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // Activating the window may hand the focus to its only input, which would block the first
  // update.
  field.input()->clearFocus();
  field.setTextUnlessEditing("aus dem Zustand");
  EXPECT_EQ(field.text(), "aus dem Zustand");
  EXPECT_EQ(field.input()->cursorPosition(), 0);  // shown from its start
  field.input()->setFocus();
  // Keys go in at the cursor, which was just at 0, so the expected text also requires that taking
  // the focus moves it to the end.
  QTest::keyClicks(field.input(), " getippt");
  field.setTextUnlessEditing("neuer Zustand");
  EXPECT_EQ(field.text(), "aus dem Zustand getippt");
}

// A page's title short of room ends in "…" before its actions, with the whole title in the
// tooltip, in both kinds of header; with room it shows whole and has no tooltip.
TEST(PageTitles, ALongTitleEndsInAnEllipsisBeforeTheActions) {
  applyTheme(*qApp, Theme::make(ThemeMode::light));
  const QString title = QStringLiteral("Auftrag 120006 bearbeiten");
  struct Case {
    const char* what;
    std::function<QWidget*(QPushButton*)> make;
  };
  const std::vector<Case> cases{
      {"app bar",
       [&](QPushButton* save) {
         auto* bar = new CustomAppBar(QStringLiteral("t"), [] {});
         bar->setTitle(title);
         bar->setButton(save);
         return bar;
       }},
      {"page header",
       [&](QPushButton* save) {
         auto* header = new PageHeader({.name = QStringLiteral("t"), .title = title});
         header->addAction(save);
         return header;
       }},
  };
  for (const auto& c : cases)
    for (const int width : {260, 1000}) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(width));
      auto* save = new QPushButton(QStringLiteral("Speichern"));
      // The factories return a parentless widget, so this pointer owns it for one pass.
      std::unique_ptr<QWidget> bar(c.make(save));
      bar->resize(width, 56);
      bar->show();
      // The label's width and shortened text are settled only after layout, so nothing is measured
      // before the window is exposed.
      ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.get()));
      auto* label = bar->findChild<ElidedLabel*>(QStringLiteral("t.title"));
      ASSERT_NE(label, nullptr);
      const QString shown = label->text();
      EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
      // Both positions are relative to a parent widget, so the comparison relies on label and
      // button sharing one.
      EXPECT_LE(label->geometry().right(), save->geometry().left());
      if (width == 1000) {
        EXPECT_EQ(shown, title);
        EXPECT_TRUE(label->toolTip().isEmpty());
      } else {
        EXPECT_TRUE(shown.endsWith(QStringLiteral("…"))) << shown.toStdString();
        // Checks for containment, so the tooltip may hold more than the title.
        EXPECT_TRUE(label->toolTip().contains(title));
      }
    }
}

TEST(ListPaging, ClampsOnlyBeyondThePreviousTotal) {
  struct Case {
    std::optional<long long> requested;
    long long total, expected;
    bool pulled;
  };
  // With pages of 25, 50 of 30 goes back one page to 25, and 25 of 0 to 0. An offset equal to the
  // total stays, as does 20 of 10, which is less than a page. A negative or absent offset becomes
  // 0 without counting as pulled.
  const Case cases[] = {{std::nullopt, 0, 0, false}, {-25, 30, 0, false}, {50, 30, 25, true},
                        {30, 30, 30, false},         {20, 10, 20, false}, {25, 0, 0, true}};
  for (const Case& c : cases) {
    bool pulled = false;
    // In the failure message -1 stands for no offset.
    EXPECT_EQ(clampPageOffset(c.requested, c.total, &pulled), c.expected)
        << c.requested.value_or(-1) << " of " << c.total;
    EXPECT_EQ(pulled, c.pulled);
  }
}

}  // namespace
}  // namespace korvanto::test
