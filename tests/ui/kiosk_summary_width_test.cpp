// What the customer reads, in the folded panel of the steps and before signing, stands
// whole at a phone's width as on a desk: long real values wrap, nothing is cut.
#include <gtest/gtest.h>

#include <QScrollArea>

#include "components/wrapped_label.h"
#include "ui/kiosk_fixture.h"

namespace korvanto::test {
namespace {

// Walks one customer through the kiosk with long values, from the device tiles to the summary, and
// measures the summary cards at two widths. summaryFaults does the measuring: it compares the text
// of each visible label with the lines drawn, and its size and place with its card and the scroll
// view, and returns what it finds as text. It runs first on the opened panel of the customer data
// step and then on the summary itself. Both have cards of the same names, so the panel is folded
// again before the step changes.
class KioskSummaryWidth : public KioskUiTest {
 protected:
  // Where a summary line is not shown whole, one line per fault.
  static std::string summaryFaults(QWidget* root) {
    // Stays empty when all is well. The tests compare it with "", so a failure prints the findings
    // themselves.
    std::string out;
    int lines = 0;
    for (const char* card : {"kioskStep.cardDevice", "kioskStep.cardJob", "kioskStep.cardCustomer"}) {
      auto* frame = shown(root, QString::fromLatin1(card));
      if (!frame) return std::string("no card ") + card + "\n";
      QScrollArea* area = nullptr;
      // Climbs from the card through its parents to the scroll area around it, whose viewport is
      // the part the customer sees.
      for (QWidget* w = frame; w && !area; w = w->parentWidget()) area = qobject_cast<QScrollArea*>(w);
      if (!area) return "no scroll area\n";
      for (auto* label : frame->findChildren<WrappedLabel*>()) {
        if (!label->isVisible()) continue;
        ++lines;
        const QString text = label->text();
        const std::string name = label->objectName().toStdString() + " " + text.toStdString();
        const QStringList drawn = label->shownLines();
        // Wrapping drops the blank at a line break, so blanks are left out on both sides:
        // "Display" and "gebrochen" on two lines equal "Display gebrochen" on one.
        QString all = drawn.join(QString());
        all.remove(QLatin1Char(' '));
        if (all != QString(text).remove(QLatin1Char(' '))) out += "not all drawn: " + name + "\n";
        // Looked for in the text itself, because a value shortened before it was given to the
        // label would be drawn completely and pass the comparison above.
        if (text.contains(u'…')) out += "cut: " + name + "\n";
        for (const QString& line : drawn)
          if (label->fontMetrics().horizontalAdvance(line) > label->contentsRect().width())
            out += "wider than its label: " + name + "\n";
        // A label lower than its wrapped text needs would hide the lower lines, even though they
        // are all reported as drawn.
        if (label->height() < label->heightForWidth(label->width()))
          out += "lines below its label: " + name + "\n";
        const QRect in(label->mapTo(frame, QPoint(0, 0)), label->size());
        if (!frame->rect().contains(in)) out += "outside its card: " + name + "\n";
        // Only left and right are checked, as what lies below can be scrolled to. QRect::right()
        // is the last pixel inside: in a viewport 480 wide 479 still fits and 480 does not.
        const QRect onView(label->mapTo(area->viewport(), QPoint(0, 0)), label->size());
        if (onView.left() < 0 || onView.right() >= area->viewport()->width())
          out += "outside the view: " + name + "\n";
      }
    }
    // Cards without a single visible label would otherwise count as flawless.
    if (lines == 0) out += "no lines\n";
    return out;
  }
};

TEST_F(KioskSummaryWidth, EveryValueStandsWholeAtAPhonesWidthAndOnADesk) {
  // Stored before the kiosk opens, so both faults are there when it loads what can be chosen.
  add(ids::faults, {{"index", 5}, {"name", "Display gebrochen"}, {"timesUsed", 0}});
  add(ids::faults,
      {{"index", 6}, {"name", "Wasserschaden nach Sturz ins Waschbecken"}, {"timesUsed", 0}});
  auto bloc = makeBloc(user);
  KioskShop current = shop();
  // Reports the shop once, at the moment of the call, and never a change after that.
  KioskEntry entry(bloc, KioskEntryOptions{.watchShop = [current](QObject*,
                                                                  std::function<void(const KioskShop&)>
                                                                      changed) { changed(current); }});
  entry.resize(480, 800);
  entry.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&entry));
  ASSERT_TRUE(waitFor([&] { return bloc->state().catalogueShop == storeId; }));
  entry.openHost();
  // The customer's way to the summary, tile by tile.
  for (const char* tile : {"Smartphone", "Acme", "S-Serie", "Plus", "Alpha Plus"}) {
    SCOPED_TRACE(tile);
    ASSERT_TRUE(waitFor([&] { return tileTexts(&entry).contains(QString::fromUtf8(tile)); }));
    ASSERT_TRUE(clickTile(&entry, QString::fromUtf8(tile)));
  }
  for (const char* tile : {"Display gebrochen", "Wasserschaden nach Sturz ins Waschbecken"}) {
    SCOPED_TRACE(tile);
    ASSERT_TRUE(waitFor([&] {
      return !bloc->state().loading && tileTexts(&entry).contains(QString::fromUtf8(tile));
    }));
    // The number of chosen faults must grow by one before the next click, so that the second
    // choice is not made while the first is still being taken in.
    const std::size_t before = bloc->state().selectedErrors.size();
    ASSERT_TRUE(clickTile(&entry, QString::fromUtf8(tile)));
    ASSERT_TRUE(waitFor([&] { return bloc->state().selectedErrors.size() == before + 1; }));
  }
  bloc->add(KioskNextStep{});
  ASSERT_TRUE(waitFor([&] { return bloc->state().status == KioskStatus::enterDetails; }));
  const auto& t = bloc->state().texts;
  t.imeiSn->setText(std::string("352099001761481"));
  // Typed in two lines: the summary reads the line break as a blank.
  t.errorNotes->setText(std::string(
      "Seit dem Sturz flackert das Display,\nder Touchscreen reagiert im unteren Drittel nicht"));
  t.additions->setText(std::string("Hülle, Ladekabel, SIM-Karten-Werkzeug"));
  t.reference->setText(std::string("Versicherungsfall VS-2026-0042-118"));
  t.code->setText(std::string("1234"));
  // The code is given as text and as an event, without opening its dialog.
  bloc->add(KioskEnteredCode{"1234"});
  bloc->add(KioskNextStep{});
  ASSERT_TRUE(waitFor([&] { return bloc->state().status == KioskStatus::enterCustomerData; }));
  t.anrede->setText(std::string("Frau"));
  t.firstName->setText(std::string("Annemarie"));
  t.lastName->setText(std::string("Yıldız-Łukasik"));
  t.street->setText(std::string("Industriestraße 45a, Hinterhaus 2. OG"));
  t.plz->setText(std::string("06667"));
  t.city->setText(std::string("Weißenfels"));
  // A long value without a blank, so it cannot be wrapped between words.
  t.email->setText(std::string("verwaltung.praxis-am-marktplatz@schulz-bln.de"));
  t.telephone->setText(std::string("+49 171 98765432"));
  // The folded panel of the steps before the summary, opened: the same, whole.
  ASSERT_TRUE(waitFor([&] { return shown(&entry, "kioskStep.panelToggle") != nullptr; }));
  auto* toggle = shown(&entry, "kioskStep.panelToggle");
  QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
  ASSERT_TRUE(waitFor([&] { return shown(&entry, "kioskStep.cardJob") != nullptr; }));
  EXPECT_EVENTUALLY_EQ(text(&entry, "kioskStep.cardJob.line1"),
                       QStringLiteral("Fehler: Display gebrochen, Wasserschaden nach Sturz ins "
                                      "Waschbecken"));
  // Back to 480 at the end: the labels must also wrap again after the window was wide, not only
  // when it opens narrow.
  for (const int width : {480, 1280, 480}) {
    SCOPED_TRACE(width);
    entry.resize(width, 800);
    ASSERT_TRUE(waitFor([&] { return entry.width() == width; }));
    EXPECT_EVENTUALLY_EQ(summaryFaults(&entry), "");
  }
  // With the panel folded, a visible card further down can only be the one on the summary.
  QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
  ASSERT_TRUE(waitFor([&] { return shown(&entry, "kioskStep.cardJob") == nullptr; }));
  bloc->add(KioskNextStep{});
  ASSERT_TRUE(waitFor([&] { return bloc->state().status == KioskStatus::summary; }));
  ASSERT_TRUE(waitFor([&] { return shown(&entry, "kioskStep.cardCustomer") != nullptr; }));

  // The values as typed, each on its line of the summary (the folded panel, hidden now,
  // has lines of the same names).
  auto shownText = [&](const char* name) {
    auto* label = shown<QLabel>(&entry, QString::fromLatin1(name));
    return label ? label->text() : QString();
  };
  // Only the first line is waited for; the others are read directly once the summary is filled.
  EXPECT_EVENTUALLY_EQ(shownText("kioskStep.cardDevice.line4"),
                       QStringLiteral("IMEI / Seriennummer: 352099001761481"));
  EXPECT_EQ(shownText("kioskStep.cardJob.line1"),
            QStringLiteral("Fehler: Display gebrochen, Wasserschaden nach Sturz ins Waschbecken"));
  EXPECT_EQ(shownText("kioskStep.cardJob.line2"),
            QStringLiteral("Fehlerergänzung: Seit dem Sturz flackert das Display, der Touchscreen "
                           "reagiert im unteren Drittel nicht"));
  // Salutation, first name and last name are joined into one line, which must keep the letters
  // outside Latin-1.
  EXPECT_EQ(shownText("kioskStep.cardCustomer.line1"),
            QStringLiteral("Name: Frau Annemarie Yıldız-Łukasik"));
  EXPECT_EQ(shownText("kioskStep.cardCustomer.line3"),
            QStringLiteral("E-Mail: verwaltung.praxis-am-marktplatz@schulz-bln.de"));
  for (const int width : {480, 1280, 480}) {
    SCOPED_TRACE(width);
    entry.resize(width, 800);
    ASSERT_TRUE(waitFor([&] { return entry.width() == width; }));
    EXPECT_EVENTUALLY_EQ(summaryFaults(&entry), "");
  }
  // At a phone's width the cards scroll; the last line can be brought into view.
  auto* last = shown(&entry, "kioskStep.cardCustomer.line4");
  ASSERT_NE(last, nullptr);
  QScrollArea* area = nullptr;
  for (QWidget* w = last; w && !area; w = w->parentWidget()) area = qobject_cast<QScrollArea*>(w);
  ASSERT_NE(area, nullptr);
  area->ensureWidgetVisible(last);
  // The visible region leaves out whatever the viewport clips, so it equals the whole rectangle
  // only when the line is completely in view.
  EXPECT_EVENTUALLY_EQ(last->visibleRegion().boundingRect(), last->rect());
  bloc->close();
}

}  // namespace
}  // namespace korvanto::test
