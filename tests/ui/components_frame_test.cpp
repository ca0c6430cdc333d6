// The list frame: paging controls, search, CSV buttons, selection, row colours, the
// statistic cards and the mobile layout's cards.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "components/data_table.h"
#include "components/layout_mode.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

struct PageCall {
  long long offset;
  std::optional<std::string> query;
  bool operator==(const PageCall&) const = default;
};

class Frame : public ::testing::Test {
 protected:
  std::vector<PageCall> pages;
  std::vector<std::pair<QString, bool>> searches;
  std::vector<std::string> events;
  std::unique_ptr<CustomDataTable> frame;

  void SetUp() override { applyTheme(*qApp, Theme::make(ThemeMode::light)); }

  DataTableOptions options(bool mobile = false) {
    DataTableOptions o;
    o.name = "customers";
    o.singular = "Kunde";
    o.plural = "Kunden";
    o.countPrefix = "Alle";
    o.columns = {{.label = "Nummer", .size = DataColumn::Size::small},
                 {.label = "Name"},
                 {.label = "Ort"},
                 {.label = "Status"},
                 {.size = DataColumn::Size::fixed, .width = 50}};
    o.addElement = [this] { events.push_back("add"); };
    o.openRow = [this](int row) { events.push_back("open " + std::to_string(row)); };
    o.queryData = [this](const QString& t, bool reset) { searches.emplace_back(t, reset); };
    o.changePage = [this](long long offset, const std::optional<std::string>& q) {
      pages.push_back({offset, q});
    };
    o.onReload = [this] { events.push_back("reload"); };
    o.csvExport = [this] { events.push_back("export"); };
    o.csvImport = [this] { events.push_back("import"); };
    o.mobile = mobile;
    return o;
  }
  void make(DataTableOptions o) {
    frame = std::make_unique<CustomDataTable>(std::move(o));
    frame->resize(1100, 700);
    frame->show();
  }
  static DataRow row(const QString& number, const QString& name = "Anna",
                     const QString& city = "Köln") {
    return {{.text = number},
            {.text = name},
            {.text = city},
            {.icon = Icon::checkBox},
            {.icon = Icon::edit}};
  }
  void view(long long offset, long long total, std::optional<std::string> query = std::nullopt,
            int rows = 2) {
    DataTableView v;
    v.rows.emplace();
    for (int i = 0; i < rows; ++i) v.rows->push_back(row(QString::number(offset + i + 1)));
    v.offset = offset;
    v.total = total;
    v.query = std::move(query);
    frame->setView(v);
  }
  template <class W>
  W* get(const char* name) {
    return find<W>(frame.get(), name);
  }
  void click(const char* name) { QTest::mouseClick(get<QAbstractButton>(name), Qt::LeftButton); }
  QString indicator() { return get<QPushButton>("customers.pageIndicator")->text(); }
};

TEST_F(Frame, PagingFollowsOffsetAndTotal) {
  make(options());
  struct Case {
    long long offset, total;
    const char* count;
    const char* indicator;
    std::optional<long long> previous, next;  // the page asked for, none when grey
  };
  const Case cases[] = {
      {0, 26, "Alle Kunden (26)", "1 / 2", std::nullopt, 25},
      {25, 50, "Alle Kunden (50)", "2 / 2", 0, std::nullopt},
      {0, 0, "Alle Kunden (0)", "", std::nullopt, std::nullopt},  // no pager at all
      {50, 51, "Alle Kunden (51)", "3 / 3", 25, std::nullopt},
  };
  for (const Case& c : cases) {
    view(c.offset, c.total, "abc", c.total ? 1 : 0);
    EXPECT_EQ(text(frame.get(), "customers.count").toStdString(), c.count);
    const bool paged = *c.indicator != '\0';
    EXPECT_EQ(get<QPushButton>("customers.pageIndicator")->isVisible(), paged);
    EXPECT_EQ(get<QToolButton>("customers.previousPage")->isVisible(), paged);
    EXPECT_EQ(get<QToolButton>("customers.nextPage")->isVisible(), paged);
    if (paged) {
      EXPECT_EQ(indicator().toStdString(), c.indicator);
    }
    pages.clear();
    click("customers.previousPage");
    click("customers.nextPage");
    std::vector<PageCall> expected;
    if (c.previous) expected.push_back({*c.previous, "abc"});
    if (c.next) expected.push_back({*c.next, "abc"});
    EXPECT_EQ(pages, expected) << c.indicator;
    EXPECT_EQ(get<QToolButton>("customers.previousPage")->property("active").toBool(),
              c.previous.has_value());
    EXPECT_EQ(get<QToolButton>("customers.nextPage")->property("active").toBool(),
              c.next.has_value());
  }
  // Page 3: the indicator goes back to the first page with the search.
  view(50, 60, "abc");
  pages.clear();
  click("customers.pageIndicator");
  EXPECT_EQ(pages, std::vector<PageCall>({{0, "abc"}}));
  // Reload: the extra work first, then the same page with the same search.
  view(25, 60, "abc");
  pages.clear();
  events.clear();
  click("customers.reload");
  EXPECT_EQ(events, std::vector<std::string>{"reload"});
  EXPECT_EQ(pages, std::vector<PageCall>({{25, "abc"}}));
}

TEST_F(Frame, EveryKeystrokeSearchesAndResetClears) {
  DataTableOptions o = options();
  o.searchHint = "Suche nach einem Kunden";  // the built one would read "einem Kunde"
  make(o);
  auto* search = get<QLineEdit>("customers.search");
  EXPECT_EQ(search->placeholderText(), "Suche nach einem Kunden");
  QTest::keyClicks(search, "abc");
  EXPECT_EQ(searches,
            (std::vector<std::pair<QString, bool>>{{"a", false}, {"ab", false}, {"abc", false}}));
  click("customers.reset");
  EXPECT_EQ(search->text(), "");
  EXPECT_EQ(searches.back(), (std::pair<QString, bool>{"", true}));
  // A new state keeps what is typed.
  QTest::keyClicks(search, "x");
  view(0, 3, "x");
  EXPECT_EQ(search->text(), "x");
}

TEST_F(Frame, CsvButtonsOnlyForAdminsOutsideTheMobileLayout) {
  struct Case {
    bool admin, mobile, exportGiven, importGiven;
    bool exportShown, importShown;
  };
  const Case cases[] = {
      {true, false, true, true, true, true},     {false, false, true, true, false, false},
      {true, true, true, true, false, false},    {true, false, true, false, true, false},
      {true, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    auto o = options(c.mobile);
    o.showCsv = c.admin;
    if (!c.exportGiven) o.csvExport = nullptr;
    if (!c.importGiven) o.csvImport = nullptr;
    make(std::move(o));
    for (auto [name, shown] : {std::pair{"customers.export", c.exportShown},
                               std::pair{"customers.import", c.importShown}}) {
      auto* b = frame->findChild<QToolButton*>(QString::fromLatin1(name));
      EXPECT_EQ(b && !b->isHidden(), shown) << name;
    }
  }
  events.clear();
  make(options());
  click("customers.export");
  click("customers.import");
  EXPECT_EQ(events, (std::vector<std::string>{"export", "import"}));
}

TEST_F(Frame, SelectionDecidesWhatARowClickDoes) {
  auto o = options();
  o.selectable = true;
  o.selectElement = [this](int row) { events.push_back("select " + std::to_string(row)); };
  make(std::move(o));
  auto* table = get<QTableView>("customers.table");
  auto clickCell = [&](int row, int column) {
    const QRect r = table->visualRect(table->model()->index(row, column));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, r.center());
  };
  for (bool active : {false, true}) {
    DataTableView v;
    v.rows = std::vector<DataRow>{row("1"), row("2")};
    v.total = 2;
    v.selectionActive = active;
    v.selected = {false, true};
    frame->setView(v);
    events.clear();
    clickCell(1, 2);
    clickCell(0, 0);  // the checkbox always selects
    EXPECT_EQ(events, (std::vector<std::string>{active ? "select 1" : "open 1", "select 0"}));
  }
  EXPECT_EQ(table->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_EQ(table->horizontalHeader()->sectionSize(0), 50);
}

TEST_F(Frame, RowColoursAndCellTaps) {
  make(options());
  DataTableView v;
  DataRow tapped = row("2");
  tapped[1].onTap = [this] { events.push_back("cell"); };
  v.rows = std::vector<DataRow>{row("1"), tapped, row("3")};
  v.total = 3;
  v.rowColors = {QColor(255, 0, 0, 0), QColor(0xFF, 0xCD, 0xD2)};
  frame->setView(v);
  auto* table = get<QTableView>("customers.table");
  settleLayout(frame.get());
  const QImage shot = table->viewport()->grab().toImage();
  auto fillOf = [&](int row) {
    const QRect r = table->visualRect(table->model()->index(row, 2));
    return QColor(shot.pixel(r.right() - 3, r.top() + 4));
  };
  EXPECT_EQ(fillOf(0), currentTheme().surface);  // alpha 0: no colour of its own
  EXPECT_EQ(fillOf(1), QColor(0xFF, 0xCD, 0xD2));
  EXPECT_EQ(fillOf(2), currentTheme().surface);
  const QRect r = table->visualRect(table->model()->index(1, 1));
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, r.center());
  EXPECT_EQ(events, std::vector<std::string>{"cell"});
}

TEST_F(Frame, StatisticCardsOnlyOnceLoadedAndNotOnMobile) {
  for (bool mobile : {false, true}) {
    make(options(mobile));
    auto* card = new QLabel("Umsatz");
    frame->statisticsRow()->insertWidget(0, card);
    view(0, 2);
    EXPECT_FALSE(get<QWidget>("customers.statistics")->isVisible());
    DataTableView v = frame->view();
    v.showStatistics = true;
    frame->setView(v);
    EXPECT_EQ(get<QWidget>("customers.statistics")->isVisible(), !mobile);
  }
}

TEST_F(Frame, MobileCardsShowOneLinePerFilledColumnButTheLast) {
  make(options(true));
  DataTableView v;
  DataRow r = {{.text = "1007"},
               {.text = ""},
               {.icon = Icon::checkBox},
               {.text = "offen"},
               {.icon = Icon::edit}};
  r[3].onTap = [this] { events.push_back("status"); };
  v.rows = std::vector<DataRow>{r, row("1008")};
  v.total = 40;
  frame->setView(v);
  settleLayout(frame.get());
  auto* card = get<QWidget>("customers.card0");
  ASSERT_NE(card, nullptr);
  QStringList lines;
  for (int c = 0; c < 5; ++c)
    if (card->findChild<QWidget*>(QString("customers.card0.line%1").arg(c)))
      lines << QString::number(c);
  // "" gives no line, an icon alone does, the edit column is the pencil.
  EXPECT_EQ(lines, QStringList({"0", "2", "3"}));
  // The desktop-only parts are gone; the add button is a plus sign.
  EXPECT_FALSE(get<QWidget>("customers.pageIndicator")->isVisible());
  EXPECT_TRUE(find<QWidget>(frame.get(), "customers.reset")->isHidden());
  EXPECT_EQ(get<QPushButton>("customers.add")->text(), "");
  EXPECT_EQ(get<QPushButton>("customers.add")->toolTip(), "Kunde anlegen");
  EXPECT_FALSE(get<QWidget>("customers.table")->isVisible());
  // A click on a line with its own tap runs that; elsewhere the card opens the record.
  QTest::mouseClick(card->findChild<QWidget*>("customers.card0.line3"), Qt::LeftButton);
  QTest::mouseClick(get<QWidget>("customers.card1"), Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_EQ(events, (std::vector<std::string>{"status", "open 1"}));
  EXPECT_EQ(frame->findChild<QLabel*>("customers.cardsEmpty"), nullptr);
  // Loading: a spinner instead of the cards.
  v.loading = true;
  v.rows.reset();
  frame->setView(v);
  EXPECT_FALSE(get<QWidget>("customers.cards")->isVisible());
  // An empty page says so, as the table does, and the text goes with the first card.
  v.loading = false;
  v.rows.emplace();
  v.total = 0;
  frame->setView(v);
  settleLayout(frame.get());
  auto* none = frame->findChild<QLabel*>("customers.cardsEmpty");
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(none->isVisible());
  EXPECT_EQ(none->text(), "Keine Kunden");
  v.rows = std::vector<DataRow>{row("1009")};
  v.total = 1;
  frame->setView(v);
  settleLayout(frame.get());
  EXPECT_EQ(frame->findChild<QLabel*>("customers.cardsEmpty"), nullptr);
}

TEST_F(Frame, PhoneCardsShowATitleLineWithAStatusPillAndCutValuesAtAWord) {
  auto o = options(true);
  o.columns[0].card = DataColumn::Card::title;
  o.columns[1].card = DataColumn::Card::title;
  o.columns[3].card = DataColumn::Card::pill;
  make(std::move(o));
  frame->resize(480, 700);
  DataTableView v;
  v.rows = std::vector<DataRow>{
      row("120011", "Maximilian Schneider-Hoffmann von Mustermannsdorf-Hohenlinden", "Köln"),
      row("120012", "Anna", "Autohausberatungsgesellschaftsniederlassung")};
  (*v.rows)[0][3].text = "In Reparatur";
  (*v.rows)[1][3].text = "Angenommen";
  // More cards than the window holds: they scroll, none is squeezed.
  for (int i = 0; i < 12; ++i) v.rows->push_back(row(QString::number(120020 + i)));
  v.rowColors = {QColor(0xFF1565C0)};
  v.total = 14;
  frame->setView(v);
  // The cards' layout takes some turns (a value's lines follow the width it gets, the
  // card its values' lines): it has settled once no value is squeezed and the long name
  // is cut to the card.
  QWidget* card = nullptr;
  const auto settled = [&] {
    card = frame->findChild<QWidget*>("customers.card0");
    if (!card) return false;
    for (auto* value : card->findChildren<QLabel*>())
      if (value->isVisible() && !value->text().isEmpty() &&
          value->height() < value->fontMetrics().height())
        return false;
    auto* line = card->findChild<QWidget*>("customers.card0.line1");
    return line && !line->findChildren<QLabel*>().isEmpty() &&
           !line->findChildren<QLabel*>().last()->toolTip().isEmpty();
  };
  EXPECT_TRUE(waitFor(settled));
  ASSERT_NE(card, nullptr);
  // Every part of the card lies inside it: nothing runs off its right edge.
  for (QWidget* part : card->findChildren<QWidget*>()) {
    if (part->isVisible()) {
      EXPECT_LE(part->mapTo(card, QPoint(part->width(), 0)).x(), card->width())
          << part->objectName().toStdString();
    }
  }
  auto label = [](QWidget* line) {
    QStringList texts;
    for (auto* l : line->findChildren<QLabel*>())
      if (!l->text().isEmpty() && l->isVisibleTo(line)) texts << l->text();
    return texts.join("|");
  };
  for (auto* value : card->findChildren<QLabel*>()) {
    if (value->isVisible() && !value->text().isEmpty()) {
      EXPECT_GE(value->height(), value->fontMetrics().height()) << value->text().toStdString();
    }
  }
  // The status is the pill in the title line, in the row's colour or a quiet one.
  EXPECT_EQ(label(card->findChild<QWidget*>("customers.card0.line3")), "In Reparatur");
  EXPECT_EQ(label(get<QWidget>("customers.card1")->findChild<QWidget*>("customers.card1.line3")),
            "Angenommen");
  // The number stays whole; the long name wraps and is cut at a word with its full value
  // as the tooltip.
  EXPECT_EQ(label(card->findChild<QWidget*>("customers.card0.line0")), "120011");
  auto* name = card->findChild<QWidget*>("customers.card0.line1")->findChildren<QLabel*>().last();
  EXPECT_TRUE(name->text().endsWith(QStringLiteral("…"))) << name->text().toStdString();
  for (const QString& part : name->text().split(QRegularExpression("[\\s\\n]+"))) {
    if (part != QStringLiteral("…")) {
      EXPECT_TRUE(QStringLiteral("Maximilian Schneider-Hoffmann von Mustermannsdorf-Hohenlinden")
                      .contains(part))
          << part.toStdString();
    }
  }
  EXPECT_EQ(name->toolTip(),
            QStringLiteral("Maximilian Schneider-Hoffmann von Mustermannsdorf-Hohenlinden"));
  // A single word longer than the line ends in "…" rather than breaking inside.
  auto* city = get<QWidget>("customers.card1")
                   ->findChild<QWidget*>("customers.card1.line2")
                   ->findChildren<QLabel*>()
                   .last();
  EXPECT_FALSE(city->text().contains(QLatin1Char('\n')));
}

// A phone number is one unit: its column gets the room for it on one line, where the
// other columns share out the width; on a phone's card it is not wrapped either.
TEST_F(Frame, AWholeColumnKeepsEachValueOnOneLine) {
  auto o = options();
  using Size = DataColumn::Size;
  o.columns = {{.label = "Nummer", .size = Size::small},
               {.label = "Vorname"},
               {.label = "Nachname"},
               {.label = "Firma"},
               {.label = "Straße"},
               {.label = "Plz", .size = Size::small},
               {.label = "Stadt"},
               {.label = "Email"},
               {.label = "Telefon", .whole = true},
               {.size = Size::fixed, .width = 50},
               {.size = Size::fixed, .width = 50}};
  make(std::move(o));
  frame->resize(1280, 700);
  const QStringList phones = {"0170 / 551029", "0170 551031", "030 987628"};
  DataTableView v;
  v.rows.emplace();
  for (const QString& phone : phones)
    v.rows->push_back({{.text = "23030"},
                       {.text = "Paul"},
                       {.text = "Wagner"},
                       {.text = "Reparatur Richter GmbH"},
                       {.text = "Hauptstraße 5"},
                       {.text = "20109"},
                       {.text = "Hamburg"},
                       {.text = "paul.wagner@example.de"},
                       {.text = phone},
                       {.icon = Icon::copy},
                       {.icon = Icon::edit}});
  v.total = 3;
  frame->setView(v);
  settleLayout(frame.get());
  QTableView* table = frame->table();
  const QFontMetrics fm(table->font());
  int longest = 0;
  for (const QString& phone : phones) longest = std::max(longest, fm.horizontalAdvance(phone));
  // The cell draws inside 12 of padding on each side.
  EXPECT_GE(table->horizontalHeader()->sectionSize(8), longest + 24);
  EXPECT_EQ(table->model()->index(0, 8).data(Qt::ToolTipRole).toString(), "0170 / 551029");

  frame->setMobile(true);
  frame->resize(480, 700);
  frame->setView(v);
  settleLayout(frame.get());
  auto* line = get<QWidget>("customers.card0")->findChild<QWidget*>("customers.card0.line8");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->findChildren<QLabel*>().last()->text(), "0170 / 551029");
}

// Records with long values never make the table ask for more width than it gets: the
// columns share what there is, each at least its title, a number and the phones whole, long
// values cut with "…" and whole in the tooltip; where not even the titles fit, the last
// columns step out into the row's tooltip, so the table never scrolls sideways.
TEST_F(Frame, ATableFitsItsColumnsIntoTheWidthItGets) {
  auto o = options();
  using Size = DataColumn::Size;
  o.columns = {{.label = "Nummer", .size = Size::small},
               {.label = "Vorname"},
               {.label = "Nachname"},
               {.label = "Firma"},
               {.label = "Straße"},
               {.label = "PLZ", .size = Size::small},
               {.label = "Stadt"},
               {.label = "E-Mail"},
               {.label = "Telefon", .whole = true},
               {.size = Size::fixed, .width = 50},
               {.size = Size::fixed, .width = 50}};
  make(std::move(o));
  DataTableView v;
  v.rows.emplace();
  for (const char* phone : {"0331 70412345", "+49 331 7041234", "030 12345678"})
    v.rows->push_back({{.text = "23001"},
                       {.text = "Annemarie"},
                       {.text = "Krause-Hoffmann"},
                       {.text = "Bäckerei Schulz GmbH & Co. KG"},
                       {.text = "Karl-Liebknecht-Straße 128"},
                       {.text = "14482"},
                       {.text = "Potsdam-Babelsberg"},
                       {.text = "annemarie.krause-hoffmann@baeckerei-schulz.de"},
                       {.text = phone},
                       {.icon = Icon::copy},
                       {.icon = Icon::edit}});
  v.total = 3;
  QTableView* table = frame->table();
  auto* header = table->horizontalHeader();
  const QFontMetrics fm(table->font());
  const int cases[] = {1440, 1050, 760, 480};
  for (const int width : cases) {
    SCOPED_TRACE(width);
    frame->resize(width, 700);
    frame->setView({.rows = std::vector<DataRow>{}, .total = 0});
    settleLayout(frame.get());
    const int emptyNeed = frame->minimumSizeHint().width();
    frame->setView(v);
    settleLayout(frame.get());
    // What the records hold does not widen the frame.
    EXPECT_LE(frame->minimumSizeHint().width(), emptyNeed);
    EXPECT_LE(emptyNeed, width);
    int sum = 0;
    for (int i = 0; i < header->count(); ++i) {
      if (header->isSectionHidden(i)) {
        // Out of view: the row's tooltip carries it.
        const QString value = table->model()->index(1, i).data().toString();
        if (!value.isEmpty()) {
          EXPECT_TRUE(table->model()->index(1, 0).data(Qt::ToolTipRole).toString().contains(
              header->model()->headerData(i, Qt::Horizontal).toString() + ": " + value))
              << "column " << i;
        }
        continue;
      }
      sum += header->sectionSize(i);
      // Every title whole.
      EXPECT_GE(header->sectionSize(i), header->sectionSizeHint(i)) << "column " << i;
    }
    // The number and, where shown, the phone numbers whole.
    EXPECT_GE(header->sectionSize(0), fm.horizontalAdvance("23001") + 24);
    if (!header->isSectionHidden(8)) {
      EXPECT_GE(header->sectionSize(8), fm.horizontalAdvance("+49 331 7041234") + 24);
    }
    EXPECT_EQ(sum, table->viewport()->width());
    EXPECT_FALSE(table->horizontalScrollBar()->isVisible());
    // Only where the titles do not fit does a column step out.
    EXPECT_EQ(header->isSectionHidden(8), width < 1050);
    // A value cut short is whole in its tooltip.
    if (width == 1050) {
      EXPECT_TRUE(table->model()->index(0, 7).data(Qt::ToolTipRole).toString().startsWith(
          "annemarie.krause-hoffmann@baeckerei-schulz.de"));
    }
  }
}

TEST_F(Frame, ACompactListHoldsOnlyItsCards) {
  // The empty page first, then the records: what stood there before is gone at once, not
  // only once the event loop has deleted it.
  make(options(true));
  DataTableView v;
  v.rows.emplace();
  frame->setView(v);
  settleLayout(frame.get());
  v.rows = std::vector<DataRow>{row("1"), row("2")};
  v.total = 2;
  frame->setView(v);
  QWidget* body = get<QScrollArea>("customers.cards")->widget();
  auto shown = [body] {
    QStringList names;
    for (QWidget* w : body->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (w->isVisibleTo(body)) names << w->objectName();
    return names;
  };
  // At once, before the event loop runs: the old empty text is no longer shown.
  EXPECT_FALSE(shown().contains("customers.cardsEmpty"));
  settleLayout(frame.get());
  EXPECT_EQ(shown(), QStringList({"customers.card0", "customers.card1"}));
  // The desktop table and its empty text are nowhere to be seen in the compact list.
  EXPECT_FALSE(get<QWidget>("customers.empty")->isVisible());
  EXPECT_FALSE(get<QWidget>("customers.table")->isVisible());
}

TEST_F(Frame, AFailedLoadIsNotAnEmptyList) {
  for (const bool mobile : {false, true}) {
    SCOPED_TRACE(mobile ? "mobile" : "table");
    make(options(mobile));
    DataTableView v;
    v.failure = QString();  // no reason given
    frame->setView(v);
    settleLayout(frame.get());
    auto* said = mobile ? frame->findChild<QLabel*>("customers.cardsEmpty")
                        : get<QLabel>("customers.empty");
    ASSERT_NE(said, nullptr);
    EXPECT_TRUE(said->isVisible());
    EXPECT_TRUE(said->text().startsWith("Kunden konnten nicht geladen werden"));
    EXPECT_FALSE(get<QWidget>("customers.nextPage")->isVisible());
    // Loaded and empty: "Keine", and still no "1 / 0".
    v.failure.reset();
    v.rows.emplace();
    frame->setView(v);
    settleLayout(frame.get());
    said = mobile ? frame->findChild<QLabel*>("customers.cardsEmpty")
                  : get<QLabel>("customers.empty");
    ASSERT_NE(said, nullptr);
    EXPECT_EQ(said->text(), "Keine Kunden");
    EXPECT_FALSE(get<QWidget>("customers.pageIndicator")->isVisible());
    EXPECT_FALSE(get<QWidget>("customers.previousPage")->isVisible());
  }
}

TEST_F(Frame, TheMobileMenuIconWhereThereIsNoBackArrow) {
  auto o = options(true);
  o.onMenu = [this] { events.push_back("menu"); };
  make(std::move(o));
  click("customers.menu");
  EXPECT_EQ(events, std::vector<std::string>{"menu"});
  auto withBack = options(true);
  withBack.onMenu = [] {};
  withBack.onBack = [] {};
  make(std::move(withBack));
  EXPECT_EQ(frame->findChild<QWidget*>("customers.menu"), nullptr);
  EXPECT_NE(frame->findChild<QWidget*>("customers.back"), nullptr);
  // The global flag is what frames read when not told.
  setMobileMode(true);
  DataTableOptions plain = options();
  plain.mobile.reset();
  make(std::move(plain));
  EXPECT_TRUE(frame->mobile());
  setMobileMode(false);
}

TEST_F(Frame, TheLayoutChangesInPlaceWithTheWindowAndKeepsWhatIsTyped) {
  auto o = options(false);
  o.onMenu = [] {};
  make(std::move(o));
  frame->setView({.rows = std::vector<DataRow>{row("1"), row("2")}, .total = 2});
  auto* search = get<QLineEdit>("customers.search");
  QTest::keyClicks(search, "Ann");
  auto* add = get<QPushButton>("customers.add");
  for (const bool mobile : {true, false, true, false}) {
    SCOPED_TRACE(mobile);
    setMobileMode(mobile);
    QApplication::processEvents();
    EXPECT_EQ(frame->mobile(), mobile);
    EXPECT_EQ(find<QWidget>(frame.get(), "customers.table")->isVisible(), !mobile);
    EXPECT_EQ(find<QWidget>(frame.get(), "customers.cards")->isVisible(), mobile);
    EXPECT_EQ(find<QWidget>(frame.get(), "customers.menu")->isVisible(), mobile);
    EXPECT_EQ(find<QWidget>(frame.get(), "customers.export")->isVisible(), !mobile);
    EXPECT_EQ(find<QWidget>(frame.get(), "customers.reset")->isVisible(), !mobile);
    if (mobile) {
      EXPECT_NE(frame->findChild<QWidget*>("customers.card1"), nullptr);
    }
    EXPECT_EQ(add->text().isEmpty(), mobile);
    EXPECT_EQ(search->text(), "Ann");
    EXPECT_EQ(get<QLineEdit>("customers.search"), search);
  }
  // A narrow frame in the desktop layout is compact too: the add button an icon, no reset.
  frame->resize(520, 700);
  QApplication::processEvents();
  EXPECT_TRUE(add->text().isEmpty());
  EXPECT_FALSE(find<QWidget>(frame.get(), "customers.reset")->isVisible());
  EXPECT_LE(frame->minimumSizeHint().width(), 520);
  frame->resize(1100, 700);
  QApplication::processEvents();
  EXPECT_EQ(add->text(), "Kunde anlegen");
}

}  // namespace
}  // namespace korvanto::test
