// Display parts: money and statistic texts, the cancelled stamp, choice lists, the
// settings grid and its masonry, the optional positions of an estimate, the overlay.
#include <gtest/gtest.h>
#include <QLineEdit>
#include <QLabel>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/center_badge.h"
#include "components/custom_list_tile.h"
#include "components/loading_overlay.h"
#include "components/masonry_layout.h"
#include "components/option_component.h"
#include "components/payment_type_box.h"
#include "components/price_box.h"
#include "components/settings_grid.h"
#include "components/statistics_card.h"
#include "components/text_field.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

// Each row of the table builds one box and reads back its text, its active state and its colours.
// Amount and switch both decide: 50 with enabled set to false stays quiet, and 0 stays quiet even
// though it brings its own activeColor.
TEST(PriceBoxes, CountOnlyWhenEnabledAndNotZero) {
  applyTheme(*qApp, Theme::make(ThemeMode::light));
  // fromRgba reads the number as alpha, red, green, blue, so the leading FF makes the colour
  // opaque. Green is the fill expected wherever a case names no activeColor.
  const QColor green = QColor::fromRgba(0xFF4CAF50), violet(0x80, 0x40, 0xE0);
  struct Case {
    double price;
    PriceBoxOptions options;
    const char* text;
    bool active;
    QColor fill;  // invalid: the quiet fill
  };
  // The text is rounded to two decimals, so 19.999 reads 20,00, and 1234.5 gets no thousands
  // separator. A negative amount such as -3 counts as active, because only zero is left out.
  // Without the euro option the sign goes together with the space before it.
  const Case cases[] = {
      {0, {.activeColor = violet}, "0,00 €", false, QColor()},
      {19.999, {}, "20,00 €", true, green},
      {1234.5, {.activeColor = violet}, "1234,50 €", true, violet},
      {12.5, {.euro = false}, "12,50", true, green},
      {50, {.enabled = false}, "50,00 €", false, QColor()},
      {-3, {}, "-3,00 €", true, green},
  };
  for (const Case& c : cases) {
    PriceBox box("price", c.price, c.options);
    EXPECT_EQ(box.text().toStdString(), c.text);
    EXPECT_EQ(box.active(), c.active) << c.text;
    // A default-constructed QColor is invalid, which lets the table mark the quiet cases without a
    // flag of their own. For those the text colour comes from the current theme, which is why the
    // theme is applied before any box is built.
    if (c.fill.isValid()) {
      EXPECT_EQ(box.fill(), c.fill) << c.text;
      // The text follows the fill: dark on the light green, white on violet.
      EXPECT_EQ(box.textColor(), textOn(c.fill)) << c.text;
      EXPECT_GE(contrastRatio(box.textColor(), c.fill), 4.5) << c.text;
    } else {
      EXPECT_EQ(box.textColor(), currentTheme().onSurface) << c.text;
    }
  }
}

TEST(StatisticsCards, FigureText) {
  // The integer form rounds a half upwards: 6.5 gives 7, neither cut off to 6 nor rounded to the
  // even neighbour. The money form keeps two decimals and adds the euro sign.
  EXPECT_EQ(statisticsValueText(7, true, false), "7");
  EXPECT_EQ(statisticsValueText(6.5, true, false), "7");
  EXPECT_EQ(statisticsValueText(1234.5, false, true), "1234,50 €");
  StatisticsCard card("jobs.openCard", {.title = "Offene Aufträge",
                                        .value = 12,
                                        .asInteger = true,
                                        .color = QColor(0x40, 0x42, 0xE2),
                                        .tooltip = "Alle offenen"});
  EXPECT_EQ(text(&card, "jobs.openCard.value"), "12");
  EXPECT_EQ(find<QLabel>(&card, "jobs.openCard.help")->toolTip(), "Alle offenen");
  StatisticsCard plain("jobs.plain", {.title = "Nur Titel", .color = Qt::darkGreen});
  // A card without a value builds no value label at all, so the lookup by name has to come back
  // null instead of finding an empty or hidden label.
  EXPECT_EQ(plain.findChild<QLabel*>("jobs.plain.value"), nullptr);
}

TEST(CenterBadges, DateOnlyForTheShopsOwnInvoices) {
  // The badges are stack objects with this widget as parent, so it must be declared before them.
  // They are then destroyed first and leave its child list; the other way round the parent would
  // try to delete objects it does not own.
  QWidget invoice;
  CenterBadge local(DateTime::local(2024, 3, 5, 10, 30), false, &invoice);
  EXPECT_EQ(local.title(), "Storniert");
  EXPECT_EQ(local.dateLine(), "05.03.2024");
  // The date is passed here too; it is the flag alone that empties the line.
  CenterBadge accounting(DateTime::local(2024, 3, 5), true, &invoice);
  EXPECT_EQ(accounting.dateLine(), "");
}

TEST(ListTileLists, MarkTheChosenValueAndAnswerValues) {
  std::vector<int> chosen;
  CustomListTileList list("labels", {.options = {"Etikett-Stil 1", "Etikett-Stil 2"},
                                     .selected = 2,
                                     .firstValue = 1,
                                     .onSelect = [&](int v) { chosen.push_back(v); }});
  list.resize(600, 200);
  // The list must be shown before the marks are checked, since isVisible is false for every child
  // of a hidden window.
  list.show();
  EXPECT_EQ(list.markedLine(), 1);
  EXPECT_FALSE(find<QLabel>(&list, "labels.option0.mark")->isVisible());
  EXPECT_TRUE(find<QLabel>(&list, "labels.option1.mark")->isVisible());
  QTest::mouseClick(find<QWidget>(&list, "labels.option0"), Qt::LeftButton);
  EXPECT_EQ(chosen, std::vector<int>{1});
  list.setSelected(1);
  EXPECT_EQ(list.markedLine(), 0);
  list.setSelected(7);  // a value without a line marks none
  EXPECT_EQ(list.markedLine(), -1);
}

TEST(PaymentTypes, TheChosenBoxIsFramed) {
  // Both boxes write into this one string, and the test plays the part of the owner: it takes the
  // title answered by the click and hands it to both boxes. Each compares it with its own title,
  // so only one ends up framed.
  QString chosen;
  PaymentTypeBox cash("pay.cash", "Bar", Icon::save, [&](const QString& t) { chosen = t; });
  PaymentTypeBox card("pay.card", "Karte", Icon::save, [&](const QString& t) { chosen = t; });
  cash.show();
  QTest::mouseClick(&cash, Qt::LeftButton);
  EXPECT_EQ(chosen, "Bar");
  cash.setSelected(chosen);
  card.setSelected(chosen);
  EXPECT_TRUE(cash.isChosen());
  EXPECT_FALSE(card.isChosen());
}

TEST(SettingsGrids, ColumnsFollowTheWindowWidth) {
  // A fresh window is built for each width, so no column count can carry over from the pass
  // before. The width given is that of the window; the grid gets what the layout leaves of it.
  for (auto [width, columns] : {std::pair{1100, 2}, std::pair{500, 1}, std::pair{1600, 3}}) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    std::vector<SettingsGridTile> tiles;
    for (int i = 0; i < 5; ++i) tiles.push_back({.title = "Kachel", .description = "Text"});
    auto* grid = new SettingsGrid("settings.grid", std::move(tiles), &window);
    column->addWidget(grid);
    window.resize(width, 800);
    window.show();
    EXPECT_EQ(grid->columns(), columns) << width;
  }
  // The handlers below capture this vector by reference, so it is declared before the grid and
  // outlives it.
  std::vector<std::string> calls;
  SettingsGrid grid("settings.grid", {{.title = "Filialen",
                                       .description = "",
                                       .onSelect = [&] { calls.push_back("menu"); },
                                       .openScreen = [&] { calls.push_back("page"); }}});
  grid.resize(600, 300);
  grid.show();
  QTest::mouseClick(find<QWidget>(&grid, "settings.grid.tile0"), Qt::LeftButton);
  // One click runs both handlers, and the order matters: onSelect comes first, openScreen second.
  EXPECT_EQ(calls, (std::vector<std::string>{"menu", "page"}));
}

TEST(Masonry, EachItemGoesToTheShortestColumn) {
  QWidget host;
  auto* layout = new MasonryLayout(&host);
  layout->setFixedColumns(2);
  layout->setSpacings(10, 5);
  // With a vertical gap of 5, 100 goes to column 0 and 50 to column 1. The next 50 goes under the
  // shorter column 1 at 50 + 5 = 55 and ends at 105. Column 0 still ends at 100, so the 30 goes
  // there at 105 and ends at 135, the total height.
  for (int h : {100, 50, 50, 30}) {
    auto* w = new QWidget(&host);
    w->setFixedHeight(h);
    layout->addWidget(w);
  }
  host.resize(410, 400);
  host.show();
  // Setting the geometry directly places the items at a known size, without depending on when the
  // window's own layout pass runs.
  layout->setGeometry(QRect(0, 0, 410, 400));
  using P = std::pair<int, int>;
  // Each pair holds the column and the top edge of an item, in the order the items were added.
  EXPECT_EQ(layout->placement(), (std::vector<P>{{0, 0}, {1, 0}, {1, 55}, {0, 105}}));
  EXPECT_EQ(layout->heightForWidth(410), 135);
  // Never fewer than one column.
  layout->setFixedColumns(0);
  EXPECT_EQ(layout->columnsFor(100), 1);
}

TEST(Options, PricesReadBackAsMoneyAndARemovedRowTakesItsPositionAlong) {
  // Typed text with a decimal point comes back with a comma and two decimals; text that is no
  // number reads as zero.
  EXPECT_EQ(optionPriceText("12.5"), "12,50");
  EXPECT_EQ(optionPriceText("-5"), "-5,00");
  EXPECT_EQ(optionPriceText("abc"), "0,00");
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  auto* list = new OptionList("kva.options", true, &window);
  column->addWidget(list);
  list->setPositions(
      {{.d = "Folie", .p = 10}, {.d = "Hülle", .p = 20, .r = 25}, {.d = "Kabel", .p = 5}});
  window.resize(900, 400);
  window.show();
  auto* price = find<QLineEdit>(list, "kva.options.option0.price");
  // Selecting everything makes the typed keys replace the old price; otherwise they would be
  // inserted into it.
  price->selectAll();
  QTest::keyClicks(price, "-5");
  QTest::keyClick(price, Qt::Key_Return);  // editing over: money text
  EXPECT_EQ(price->text(), "-5,00");
  auto* regular = find<QLineEdit>(list, "kva.options.option0.regularPrice");
  regular->setFocus();
  QTest::keyClick(regular, Qt::Key_Return);
  EXPECT_EQ(regular->text(), "");  // an empty regular price stays empty

  // The middle row goes; the last row is now the second and edits the second position.
  QTest::mouseClick(find<QToolButton>(list, "kva.options.option1.delete"), Qt::LeftButton);
  // Widgets handed to deleteLater live on until this event is delivered. Flushing it here keeps
  // the lookups by name below from meeting a row that is already on its way out.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(list->count(), 2);
  auto* description = find<QTextEdit>(list, "kva.options.option1.description");
  ASSERT_NE(description, nullptr);
  EXPECT_EQ(description->toPlainText(), "Kabel");
  description->setFocus();
  // The cursor is moved to the end so that the typed text follows the existing word.
  description->moveCursor(QTextCursor::End);
  QTest::keyClicks(description, " USB-C");
  const auto positions = list->positions();
  ASSERT_EQ(positions.size(), 2u);
  EXPECT_EQ(positions[0].d, "Folie");
  EXPECT_EQ(positions[0].p, -5);
  EXPECT_EQ(positions[1].d, "Kabel USB-C");
  EXPECT_EQ(positions[1].p, 5);
  // Rows are named by their index, so after the removal the names close up and the third one is
  // gone.
  EXPECT_EQ(list->findChild<QWidget*>("kva.options.option2"), nullptr);
}

TEST(Options, ANarrowRowPutsThePricesUnderTheDescriptionAndKeepsTheirHintsWhole) {
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  auto* list = new OptionList("kva.options", true, &window);
  column->addWidget(list);
  // The second position has no regular price, so its field shows the placeholder that is measured
  // at the end of the loop.
  list->setPositions({{.d = "Panzerglas", .p = 1234.5, .r = 1299}, {.d = "Hülle", .p = 9.9}});
  auto* row = find<OptionComponent>(list, "kva.options.option0");
  auto* description = find<QWidget>(list, "kva.options.option0.descriptionField");
  auto* price = find<QLineEdit>(list, "kva.options.option0.price");
  auto* regular = find<QLineEdit>(list, "kva.options.option0.regularPrice");
  auto* emptyRegular = find<QLineEdit>(list, "kva.options.option1.regularPrice");
  ASSERT_TRUE(row && description && price && regular && emptyRegular);
  ASSERT_EQ(emptyRegular->text(), "");
  struct Case {
    int width;
    OptionRowLayout layout;
  };
  // The widest case is repeated at the end to prove that a row which has been stacked returns to
  // one line.
  const Case cases[] = {{900, OptionRowLayout::oneLine},
                        {380, OptionRowLayout::pricesBelow},
                        {250, OptionRowLayout::stacked},
                        {900, OptionRowLayout::oneLine}};
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    window.resize(c.width, 400);
    EXPECT_EVENTUALLY_EQ(row->rowLayout(), c.layout);
    // Pending layout events are worked off before any position is read, or the checks could
    // measure the previous arrangement.
    QApplication::processEvents();
    // The window is never pushed wider than it is.
    EXPECT_LE(row->width(), c.width);
    // All edges are mapped into the row's coordinates, because the fields may sit in different
    // parents and their own y values would not compare.
    const int descriptionBottom = description->mapTo(row, QPoint(0, description->height())).y();
    const int priceTop = price->mapTo(row, QPoint(0, 0)).y();
    const int regularTop = regular->mapTo(row, QPoint(0, 0)).y();
    // Comparing two conditions checks both directions: the price lies below the description in the
    // narrow layouts and must not in the wide one. The regular price drops below the price only
    // when stacked; with pricesBelow the two share a line.
    EXPECT_EQ(priceTop >= descriptionBottom, c.layout != OptionRowLayout::oneLine);
    EXPECT_EQ(regularTop > priceTop, c.layout == OptionRowLayout::stacked);
    // Narrow, the description keeps at least half the row.
    if (c.layout != OptionRowLayout::oneLine) {
      EXPECT_GE(description->width(), row->width() / 2);
    }
    // The prices keep every digit and an empty price its whole hint.
    EXPECT_GE(price->width(), price->fontMetrics().horizontalAdvance(price->text()));
    EXPECT_GE(regular->width(), regular->fontMetrics().horizontalAdvance(regular->text()));
    EXPECT_GE(emptyRegular->width(),
              emptyRegular->fontMetrics().horizontalAdvance(emptyRegular->placeholderText()) + 4);
  }
}

TEST(Options, ASentEstimateShowsTheCustomersChoiceReadOnly) {
  OptionComponent chosen("o", {.d = "Folie", .p = 10, .s = true}, false, [] {});
  EXPECT_EQ(find<QLabel>(&chosen, "o.chosen")->toolTip(), "Option vom\nKunden ausgewählt");
  EXPECT_TRUE(find<QLineEdit>(&chosen, "o.price")->isReadOnly());
  // A read-only row has no delete button at all, not merely a disabled one.
  EXPECT_EQ(chosen.findChild<QToolButton*>("o.delete"), nullptr);
  // The trailing underscore is needed because "not" is an operator keyword in C++.
  OptionComponent not_("n", {.d = "Folie", .p = 10, .s = false}, false, [] {});
  EXPECT_EQ(find<QLabel>(&not_, "n.chosen")->toolTip(), "Option vom Kunden\nnicht ausgewählt");
  EXPECT_TRUE(not_.position().s == false);
  EXPECT_TRUE(chosen.position().s);
}

TEST(LoadingOverlays, AppearAfterAMomentWithTheirMessage) {
  QWidget page;
  page.resize(800, 600);
  auto* overlay = new LoadingOverlay("page.loading", &page);
  overlay->setMessage("Daten werden geladen …");
  page.show();
  overlay->setActive(true);
  // No events are processed between activating and this check, so the delay cannot have run out
  // yet.
  EXPECT_FALSE(overlay->isVisible());  // a quick load never shows it
  ASSERT_TRUE(waitFor([&] { return overlay->isVisible(); }));
  auto* message = find<QLabel>(overlay, "page.loading.message");
  // The message may take 70 percent of the page width, here 560 pixels, with one pixel allowed for
  // rounding. Its top lies below 300, half the page height.
  EXPECT_LE(message->width(), 800 * 0.7 + 1);
  EXPECT_GT(message->y(), 300);
  overlay->setActive(false);
  EXPECT_FALSE(overlay->isVisible());
}

// Counts the repaints of a widget: the spinner's turns while an overlay shows.
class OverlayPaintCounter : public QObject {
 public:
  // The filter needs no removal by hand: Qt drops a filter object from the watched widget when it
  // is destroyed.
  explicit OverlayPaintCounter(QWidget* watched) { watched->installEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    // Returning false passes the event on; true would swallow the paint and the overlay would not
    // be drawn.
    return false;
  }
};

TEST(LoadingOverlays, PictureWhatLiesUnderThemOncePerShowingAndSize) {
  QWidget window;
  window.resize(1000, 700);
  // The page sits in the window without a layout, so the resize further down keeps exactly the
  // size it is given.
  QWidget page(&window);
  page.setGeometry(0, 0, 800, 600);
  auto* column = new QVBoxLayout(&page);
  column->addWidget(new QLabel("Aufträge"));
  auto* overlay = new LoadingOverlay("page.loading", &page);
  OverlayPaintCounter counter(overlay);
  window.show();
  overlay->setActive(true);
  ASSERT_TRUE(waitFor([&] { return overlay->isVisible(); }));
  EXPECT_EQ(overlay->backdropGrabs(), 1);
  // A long load: the spinner turns many times, the picture under it is not taken again.
  ASSERT_TRUE(waitFor([&] { return counter.paints >= 40; }));
  EXPECT_EQ(overlay->backdropGrabs(), 1);
  // The page changes size: pictured anew, once.
  page.resize(900, 650);
  // No waiting is needed here: a visible widget gets its resize event at once, and the overlay has
  // followed the page and taken the new picture before resize returns.
  EXPECT_EQ(overlay->backdropGrabs(), 2);
  EXPECT_EQ(overlay->geometry(), page.rect());
  // The counter runs on through the whole test, so the next wait is measured from its present
  // value.
  const int before = counter.paints;
  ASSERT_TRUE(waitFor([&] { return counter.paints >= before + 20; }));
  EXPECT_EQ(overlay->backdropGrabs(), 2);
  // The next load shows it again with a fresh picture.
  overlay->setActive(false);
  overlay->setActive(true);
  ASSERT_TRUE(waitFor([&] { return overlay->isVisible(); }));
  // The count adds up over the overlay's life: first showing, new size, second showing.
  EXPECT_EQ(overlay->backdropGrabs(), 3);
  overlay->setActive(false);
}

}  // namespace
}  // namespace korvanto::test
