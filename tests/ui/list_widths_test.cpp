// The record lists read whole at every desktop width: walked in the real window on a shop
// whose records are as long as real ones, at the common widths and back again.
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <map>
#include <utility>

#include "app/main_window.h"
#include "components/data_table.h"
#include "components/layout_mode.h"
#include "features/home/blocs/home_bloc.h"
#include "features/home/screens/home_content.h"
#include "features/home/screens/home_frame.h"
#include "features/home/screens/home_page.h"
#include "features/home/screens/home_screen.h"
#include "packages/customer_repository/models/customer.h"
#include "packages/invoice_repository/models/invoice.h"
#include "packages/invoice_repository/utils/calculate_invoice_sum_and_taxes.h"
#include "packages/job_repository/models/job.h"
#include "packages/part_repository/models/part.h"
#include "packages/repository_frame/repository_frame.h"
#include "ui/program_fixture.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

constexpr const char* kListsPassword = "passwort123";
constexpr int kListWidths[] = {1920, 1440, 1280, 1024, 800, 640, 600};

// A list of the side bar: the sections (model columns) that carry a record, those whose
// values are never cut from 1280 px up, and how many records it shows.
struct ListStop {
  const char* name;
  HomeStatus entry;
  std::vector<int> keys;
  std::vector<int> uncut;
  std::size_t rows;
};

// A value is whole in a cell of this width: on one line, or on two broken at a blank.
bool listValueWhole(const QFontMetrics& fm, const QString& text, int width) {
  if (fm.horizontalAdvance(text) <= width) return true;
  for (qsizetype at = text.indexOf(' '); at > 0; at = text.indexOf(' ', at + 1))
    if (fm.horizontalAdvance(text.left(at)) <= width &&
        fm.horizontalAdvance(text.mid(at + 1)) <= width)
      return true;
  return false;
}

// How many of a value's characters (blanks aside) a cell of this width shows; a column out
// of view shows none.
qsizetype listShownChars(const QFont& font, const QString& text, int room, bool whole) {
  qsizetype n = 0;
  for (const QString& line : dataCellLines(font, text, room, whole))
    for (const QChar c : line)
      if (!c.isSpace() && c != u'…') ++n;
  return n;
}

qsizetype listChars(const QString& text) {
  return std::count_if(text.begin(), text.end(), [](QChar c) { return !c.isSpace(); });
}

class ListWidths : public ProgramTest {
 protected:
  HomeScreen* home = nullptr;

  void TearDown() override {
    ProgramTest::TearDown();
    setMobileMode(false);
  }

  // Customers, jobs, products and invoices with the longest values a shop's lists hold.
  void openLongShop() {
    const Json shop = provisionShop({"Handy Klinik", "chef@example.de", "Inhaber", kListsPassword},
                                    Json{{"FirstTime", false}, {"coffeeMode", true}});
    const std::string db = shop.value("storeSpecificDatabase", std::string());
    const auto create = [&](const char* collection, const Json& data) {
      return server->createDocument(db, collection, "unique()", data, std::nullopt)
          .at("$id")
          .get<std::string>();
    };
    std::vector<std::string> statusIds;
    long long index = 0;
    for (const char* name : {"Angenommen", "Kostenvoranschlag angenommen", "Warten auf Teile"}) {
      Status s;
      s.name = name;
      s.index = index++;
      s.type = StatusType::defaultStatus;
      s.repeatTime = 14;
      statusIds.push_back(create(ids::statuses, s.toEntity().toJson()));
    }
    struct Person {
      const char *first, *last, *firm, *street, *plz, *city, *email, *phone;
    };
    const Person people[] = {
        {"Annemarie", "Krause-Hoffmann", "Elektro-Installationen Weißenfels GmbH & Co. KG",
         "Industriestraße 45a, Hinterhaus 2. OG", "06667", "Weißenfels",
         "annemarie.krause-hoffmann@elektro-weissenfels.de", "03443 2851790"},
        {"Maximilian", "Schwarzenberger", "Autohaus Berger & Söhne GmbH",
         "Karl-Liebknecht-Straße 128", "14482", "Potsdam-Babelsberg",
         "m.schwarzenberger@autohaus-berger-soehne.de", "+49 331 7041234"},
        // Addresses of 45 characters, the first with a long part before its "@".
        {"Max", "Schneider", "", "Lindenstraße 21", "10117", "Berlin",
         "verwaltung.praxis-am-marktplatz@schulz-bln.de", ""},
        {"Sophie", "Wagner", "", "Torstraße 7", "10119", "Berlin",
         "sophie.wagner-hohenstein@praxis-wagner-bln.de", ""},
        {"Jürgen", "Müller-Lüdenscheidt", "Bäckerei Schulz GmbH & Co. KG",
         "Friedrich-Ebert-Straße 7", "10117", "Berlin", "juergen.mueller-luedenscheidt@example.de",
         "030 12345678"},
    };
    const char* models[] = {"Samsung Galaxy S23 Ultra", "iPhone 13 Pro Max",
                            "MacBook Pro 14\" mit defektem Display und Tastatur"};
    int n = 0;
    for (const Person& p : people) {
      Customer c = Customer::empty();
      c.number = std::to_string(23001 + n);
      c.firstName = p.first;
      c.lastName = p.last;
      c.firm = *p.firm ? std::optional<std::string>(p.firm) : std::nullopt;
      c.category = *p.firm ? "Company" : "Person";
      c.street = p.street;
      c.plz = p.plz;
      c.city = p.city;
      c.email = p.email;
      if (*p.phone) c.telephone = p.phone;
      c.id = create(ids::customers, c.toEntity().toJson());
      Job job;
      job.number = std::to_string(124001 + n);
      job.modell = models[n % 3];
      job.customer = *p.firm ? std::string(p.firm) + ", " + p.city
                             : std::string(p.first) + " " + p.last + ", " + p.city;
      job.customerId = c.id;
      job.statusId = statusIds[n % statusIds.size()];
      create(ids::jobs, job.toEntity().toJson());
      Part part;
      part.partNumber = "DSP-IP13PM-OLED-" + std::to_string(n);
      part.name = "Displayeinheit OLED komplett mit Rahmen iPhone 13 Pro Max";
      part.storage = "Regal 12, Fach 3";
      part.priceNettoB2B = 159.66;
      part.priceBruttoB2C = 229.0;
      create(ids::parts, part.toEntity().toJson());
      InvoicePosition line;
      line.number = 10;
      line.name = "Displaytausch";
      line.count = 1;
      line.b2c = 1289.9;
      line.b2b = 1289.9 / 1.19;
      line.tax = 19.0;
      Invoice invoice;
      invoice.invoiceNumber = std::to_string(1200301 + n);
      invoice.date = DateTime::local(2025, 6, 3);
      invoice.customer = c;
      invoice.customerId = c.id;
      invoice.positions = {line};
      invoice.sumBrutto = calculateInvoiceSumBrutto(false, invoice.positions);
      invoice.sumNetto = calculateInvoiceSumNetto(false, invoice.positions);
      create(ids::invoices, invoice.toEntity().toJson());
      ++n;
    }
    showShop();
  }

  // A new shop's lists: nothing in them yet.
  void openNewShop() {
    provisionShop({"Handy Klinik", "chef@example.de", "Inhaber", kListsPassword},
                  Json{{"FirstTime", false}, {"coffeeMode", true}});
    showShop();
  }

  // The real window with its side bar at 1280 px, on the home page.
  void showShop() {
    keepSession("chef@example.de", kListsPassword);
    setMobileMode(false);
    AppDeps deps = programDeps();
    deps.makeHome = [](const HomeDeps& d, QWidget* parent) { return makeHomePage(d, parent); };
    showWindow(std::move(deps), 1280, 800);
    ASSERT_TRUE(waitFor([&] { return (home = shownHome()) != nullptr; }));
  }

  // The home page the window shows: the root builds a new one each time it comes back to
  // it, and the one before goes later.
  HomeScreen* shownHome() const {
    for (auto* h : window->findChildren<HomeScreen*>("home"))
      if (h->isVisible()) return h;
    return nullptr;
  }

  // The window at this width, once the side bar and the list beside it are laid out for
  // it (the bar narrows below its roomy width; the page follows on the next layout pass).
  void resizeTo(int width, const CustomDataTable* frame) {
    window->resize(width, 800);
    std::string seen;
    ASSERT_TRUE(waitFor([&] {
      // The home page that holds the list, and its own side bar.
      const HomeScreen* home = nullptr;
      for (const QWidget* w = frame; w && !home; w = w->parentWidget())
        home = dynamic_cast<const HomeScreen*>(w);
      if (!home) return false;
      const HomeSideBar* bar = home->sideBar();
      if (window->width() != width || !bar || !frame->isVisible()) return false;
      const int barEnd = bar->isVisible() ? bar->mapTo(home, QPoint(bar->width(), 0)).x() : 0;
      const int start = frame->mapTo(home, QPoint(0, 0)).x();
      const int end = frame->mapTo(home, QPoint(frame->width(), 0)).x();
      seen = std::to_string(barEnd) + " " + std::to_string(start) + " " + std::to_string(end);
      return start >= barEnd && start - barEnd < 60 && end <= home->width();
    })) << seen;
  }

  // Shows the list's page and waits for its records.
  CustomDataTable* open(const ListStop& stop) {
    if (HomeScreen* shown = shownHome()) home = shown;
    home->homeBloc()->add(HomeChangeMenu{.status = stop.entry});
    CustomDataTable* frame = nullptr;
    const bool loaded = waitFor([&] {
      for (auto* f : window->findChildren<CustomDataTable*>(QString::fromLatin1(stop.name)))
        if (f->isVisible()) frame = f;
      return frame && frame->view().rows && frame->view().rows->size() == stop.rows;
    });
    return loaded ? frame : nullptr;
  }

  // The sections shown and their widths: what the width alone decides.
  static std::vector<int> sections(const QTableView* table) {
    std::vector<int> out;
    const QHeaderView* header = table->horizontalHeader();
    for (int s = 0; s < header->count(); ++s)
      out.push_back(header->isSectionHidden(s) ? -1 : header->sectionSize(s));
    return out;
  }

  // The sections once the layout has settled (the page's margins follow its width a pass
  // later).
  static std::vector<int> settledSections(const QTableView* table) {
    return settled([&] { return sections(table); });
  }

  // Where an empty list's titles do not reach across its header.
  static std::string spreadFaults(const CustomDataTable* frame, int main) {
    const QTableView* table = frame->table();
    const QHeaderView* header = table->horizontalHeader();
    const QAbstractItemModel* model = table->model();
    const auto name = [&](int s) {
      return model->headerData(s, Qt::Horizontal).toString().toStdString() + "(" +
             std::to_string(s) + ")";
    };
    std::string out;
    if (!frame->view().rows || model->rowCount() != 0) return "not empty\n";
    if (table->horizontalScrollBar()->maximum() > 0) out += "scrolls sideways\n";
    int lastTitled = -1, widest = -1, end = 0;
    for (int s = 0; s < header->count(); ++s) {
      if (header->isSectionHidden(s)) continue;  // a one-branch shop hides the branch
      end = header->sectionViewportPosition(s) + header->sectionSize(s);
      if (!model->headerData(s, Qt::Horizontal).toString().isEmpty()) lastTitled = s;
      if (widest < 0 || header->sectionSize(s) > header->sectionSize(widest)) widest = s;
    }
    const int width = table->viewport()->width();
    if (end != width)
      out += "sections end at " + std::to_string(end) + " of " + std::to_string(width) + "\n";
    if (lastTitled < 0 || header->sectionViewportPosition(lastTitled) < width / 2)
      out += "last title at " +
             std::to_string(lastTitled < 0 ? 0 : header->sectionViewportPosition(lastTitled)) +
             " of " + std::to_string(width) + "\n";
    if (main >= 0 && widest != main) out += "widest: " + name(widest) + "\n";
    return out;
  }

  // How much of each key value the list shows, by (row, section).
  static std::map<std::pair<int, int>, qsizetype> shownKeys(const ListStop& stop,
                                                            const std::vector<int>& wholeValues,
                                                            const CustomDataTable* frame) {
    std::map<std::pair<int, int>, qsizetype> out;
    const QTableView* table = frame->table();
    const QHeaderView* header = table->horizontalHeader();
    const QAbstractItemModel* model = table->model();
    const int pad = 24;  // the cell's padding on both sides
    for (int s : stop.keys) {
      const bool whole = std::count(wholeValues.begin(), wholeValues.end(), s) > 0;
      for (int r = 0; r < model->rowCount(); ++r) {
        const QString text = model->index(r, s).data(Qt::DisplayRole).toString().simplified();
        out[{r, s}] = header->isSectionHidden(s) ? 0
                                                 : listShownChars(table->font(), text,
                                                                  header->sectionSize(s) - pad,
                                                                  whole);
      }
    }
    return out;
  }

  // Key values cut where they should be whole, or showing less than at the width before.
  static std::string keyFaults(const ListStop& stop, const std::vector<int>& wholeValues,
                               const CustomDataTable* frame, bool whole,
                               const std::map<std::pair<int, int>, qsizetype>& before) {
    std::string out;
    const QAbstractItemModel* model = frame->table()->model();
    for (const auto& [at, shown] : shownKeys(stop, wholeValues, frame)) {
      const QString text = model->index(at.first, at.second).data(Qt::DisplayRole).toString();
      const std::string value = text.simplified().toStdString() + " (" +
                                std::to_string(at.second) + "): " + std::to_string(shown);
      if (whole && shown < listChars(text)) out += "cut " + value + "\n";
      if (const auto it = before.find(at); it != before.end() && shown < it->second)
        out += "less than " + std::to_string(it->second) + ": " + value + "\n";
    }
    return out;
  }

  // Where the list does not read whole at this width, one line per fault.
  static std::string faults(const ListStop& stop, const CustomDataTable* frame, int width) {
    std::string out;
    const QTableView* table = frame->table();
    const QHeaderView* header = table->horizontalHeader();
    const QAbstractItemModel* model = table->model();
    const QFontMetrics fm(table->font());
    const int pad = 24;  // the cell's padding on both sides
    if (table->horizontalScrollBar()->maximum() > 0) out += "scrolls sideways\n";
    const auto name = [&](int s) {
      return model->headerData(s, Qt::Horizontal).toString().toStdString() + "(" +
             std::to_string(s) + ")";
    };
    for (int s : stop.keys) {
      // Below 800 px the last key column may step out, into the row's tooltip.
      const bool outOfView =
          header->isSectionHidden(s)
              ? width >= 800 || s != stop.keys.back()
              : header->sectionViewportPosition(s) + header->sectionSize(s) >
                    table->viewport()->width();
      if (outOfView) out += "key column out of view: " + name(s) + "\n";
    }
    for (int s = 0; s < header->count(); ++s) {
      if (header->isSectionHidden(s)) continue;
      const int room = header->sectionSize(s) - pad;
      const bool uncut = width >= 1280 && std::count(stop.uncut.begin(), stop.uncut.end(), s);
      for (int r = 0; r < model->rowCount(); ++r) {
        const QString text = model->index(r, s).data(Qt::DisplayRole).toString().simplified();
        if (text.isEmpty()) continue;
        if (uncut && !listValueWhole(fm, text, room))
          out += "cut: " + name(s) + " " + text.toStdString() + "\n";
        // What the cell draws: one line, or a whole first line above the second.
        const QStringList lines = dataCellLines(table->font(), text, room);
        if (lines.size() == 2 && (!text.startsWith(lines[0]) || lines[0].endsWith(u'…')))
          out += "cut first line: " + name(s) + " " + lines.join(" / ").toStdString() + "\n";
      }
    }
    // The statistics cards stand on the page's grid: from the list card's left edge to its
    // right one, each card whole inside.
    const QString prefix = QString::fromLatin1(stop.name);
    const auto* statistics = frame->findChild<QWidget*>(prefix + ".statistics");
    const auto* card = frame->findChild<QWidget*>(prefix + ".listCard");
    if (statistics && statistics->isVisible()) {
      const QRect row(statistics->mapTo(frame, QPoint(0, 0)), statistics->size());
      const QRect list(card->mapTo(frame, QPoint(0, 0)), card->size());
      if (row.left() != list.left() || row.right() != list.right())
        out += "statistics " + std::to_string(row.left()) + ".." + std::to_string(row.right()) +
               " over the list " + std::to_string(list.left()) + ".." +
               std::to_string(list.right()) + "\n";
      for (const auto* c : statistics->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (c->isVisible() && !statistics->rect().contains(c->geometry()))
          out += "statistics card cut: " + c->objectName().toStdString() + "\n";
    }
    // A column out of view keeps its values in the row's tooltip.
    const int key = stop.keys.front();
    for (int s = 0; s < header->count(); ++s) {
      if (!header->isSectionHidden(s)) continue;
      for (int r = 0; r < model->rowCount(); ++r) {
        const QString text = model->index(r, s).data(Qt::DisplayRole).toString().simplified();
        if (!text.isEmpty() &&
            !model->index(r, key).data(Qt::ToolTipRole).toString().contains(text))
          out += "not in the tooltip: " + name(s) + " " + text.toStdString() + "\n";
      }
    }
    return out;
  }
};

const ListStop kListStops[] = {
    // check box, branch, worker, number, model, storage, customer, status, edit
    {"jobs", HomeStatus::jobs, {3, 4, 6, 7}, {3, 7}, 5},
    // number, first and last name, firm, street, postcode, town, e-mail, phone, job, edit
    {"customers", HomeStatus::customers, {1, 2, 3, 7, 8}, {0, 5, 8}, 5},
    // stock mark, number, name, prices, available, storage, edit
    {"parts", HomeStatus::inventory, {2, 4, 5}, {1}, 5},
    // state, date, number, customer, B2B, sum, open, edit
    {"invoices", HomeStatus::invoices, {0, 2, 3, 5}, {2}, 5},
};

// Every list at the common desktop widths: the columns that carry a record in view without
// scrolling sideways, no cell with a cut first line, numbers, postcodes, phones and states
// whole from 1280 px up, the statistics cards on the page's grid; and the same columns at a
// width whatever widths came before.
TEST_F(ListWidths, EveryListReadsWholeAtEveryDesktopWidth) {
  openLongShop();
  for (const ListStop& stop : kListStops) {
    SCOPED_TRACE(stop.name);
    CustomDataTable* frame = open(stop);
    ASSERT_NE(frame, nullptr);
    std::map<int, std::vector<int>> first;
    for (const int width : kListWidths) {
      SCOPED_TRACE(width);
      resizeTo(width, frame);
      EXPECT_EVENTUALLY_EQ(faults(stop, frame, width), "");
      first[width] = settledSections(frame->table());
    }
    // Back through the widths the other way: each gives what it gave the first time.
    for (auto it = std::rbegin(kListWidths); it != std::rend(kListWidths); ++it) {
      SCOPED_TRACE(*it);
      resizeTo(*it, frame);
      EXPECT_EVENTUALLY_EQ(sections(frame->table()), first[*it]);
    }
  }
}

// A new shop's empty lists stand their titles across the header as a filled list does:
// the short columns at about what their values take, the main text column taking the rest
// up to the table's right edge.
TEST_F(ListWidths, AnEmptyListSpreadsItsTitlesAcrossTheHeader) {
  const struct {
    const char* name;
    HomeStatus entry;
    int main;  // the main text column's section; -1: several share the rest
  } cases[] = {
      {"jobs", HomeStatus::jobs, 6},
      {"parts", HomeStatus::inventory, 2},
      {"devices", HomeStatus::devices, -1},
      {"loaners", HomeStatus::loaners, -1},
      {"maintenances", HomeStatus::maintenance, -1},
      {"storagePlaces", HomeStatus::storagePlaces, 2},
  };
  openNewShop();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CustomDataTable* frame = open({c.name, c.entry, {}, {}, 0});
    ASSERT_NE(frame, nullptr);
    for (const int width : {1280, 1920}) {
      SCOPED_TRACE(width);
      resizeTo(width, frame);
      EXPECT_EVENTUALLY_EQ(spreadFaults(frame, c.main), "");
    }
    window->resize(1280, 800);
  }
  // Without rows too, a customer's firm and e-mail (key columns) are no narrower than the
  // number and the postcode (minor ones), which step out before them.
  CustomDataTable* customers = open({"customers", HomeStatus::customers, {}, {}, 0});
  ASSERT_NE(customers, nullptr);
  const QHeaderView* header = customers->table()->horizontalHeader();
  for (const int width : {1024, 1280, 1920}) {
    SCOPED_TRACE(width);
    resizeTo(width, customers);
    // Checked together, on one layout: each may hold on a pass on the way there.
    const auto narrowKeys = [&] {
      std::string out;
      for (const int key : {3, 7})
        for (const int minor : {0, 5})
          if (!header->isSectionHidden(minor) &&
              header->sectionSize(key) < header->sectionSize(minor))
            out += std::to_string(key) + " narrower than " + std::to_string(minor) + "\n";
      return out;
    };
    EXPECT_EVENTUALLY_EQ(spreadFaults(customers, -1) + narrowKeys(), "");
  }
  window->resize(1280, 800);
}

// A key column (a customer's name, firm, e-mail and phone; a product's name, sale price and
// stock; a job's customer, device and status) is shown whole, on one or two lines, before a
// minor one comes in, and a wider window never shows less of it: from the narrowest width up,
// each key value keeps at least what the width before showed.
TEST_F(ListWidths, KeyColumnsShowWholeBeforeMinorOnesAndNeverLessWhenWider) {
  const struct {
    ListStop stop;
    std::vector<int> wholeValues;  // columns whose values stay on one line
    int wholeFrom;                 // the window width from which the keys are whole
  } cases[] = {
      {{"customers", HomeStatus::customers, {1, 2, 3, 7, 8}, {}, 5}, {8}, 1280},
      {{"parts", HomeStatus::inventory, {2, 4, 5}, {}, 5}, {}, 800},
      {{"jobs", HomeStatus::jobs, {4, 6, 7}, {}, 5}, {}, 1280},
  };
  openLongShop();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stop.name);
    CustomDataTable* frame = open(c.stop);
    ASSERT_NE(frame, nullptr);
    std::map<std::pair<int, int>, qsizetype> before;  // (row, section): characters shown
    for (const int width : {800, 1024, 1280, 1360, 1440, 1600, 1920}) {
      SCOPED_TRACE(width);
      resizeTo(width, frame);
      EXPECT_EVENTUALLY_EQ(keyFaults(c.stop, c.wholeValues, frame, width >= c.wholeFrom, before),
                           "");
      // What this width shows once its layout has settled, not a pass on the way there.
      before = settled([&] { return shownKeys(c.stop, c.wholeValues, frame); });
    }
    window->resize(1280, 800);
  }
}

// Among a customer's key columns the width goes by what the values need: first names and
// phone numbers take theirs, the e-mail addresses and firms share the rest (from 800 px no
// narrower than a first name), and a 45-letter address stands whole from 1280 px. From 600
// px up nothing scrolls sideways: below 800 px the phone steps out into the row's tooltip.
TEST_F(ListWidths, TheCustomerListGivesItsLongKeyValuesTheRoom) {
  const ListStop customers{"customers", HomeStatus::customers, {1, 2, 3, 7, 8}, {}, 5};
  constexpr int first = 1, firm = 3, email = 7, phone = 8;
  openLongShop();
  CustomDataTable* frame = open(customers);
  ASSERT_NE(frame, nullptr);
  const QTableView* table = frame->table();
  const QHeaderView* header = table->horizontalHeader();
  const QAbstractItemModel* model = table->model();
  const int pad = 24;  // the cell's padding on both sides
  // Where the short values are not whole, or the long ones get less than a first name.
  const auto roomFaults = [&](int width) {
    std::string out;
    if (table->horizontalScrollBar()->maximum() > 0) out += "scrolls sideways\n";
    if (width >= 800 && header->isSectionHidden(phone)) out += "no phone column\n";
    for (int r = 0; r < model->rowCount(); ++r) {
      for (const int s : {first, phone, email}) {
        if ((s == email && width < 1280) || header->isSectionHidden(s)) continue;
        const QString text = model->index(r, s).data().toString().simplified();
        const qsizetype shown =
            listShownChars(table->font(), text, header->sectionSize(s) - pad, s == phone);
        if (shown < listChars(text))
          out += "cut: " + text.toStdString() + " " + std::to_string(shown) + "\n";
      }
    }
    for (const int longer : {firm, email})
      if (width >= 800 && header->sectionSize(longer) < header->sectionSize(first))
        out += std::to_string(longer) + " narrower than the first name: " +
               std::to_string(header->sectionSize(longer)) + "\n";
    return out;
  };
  for (const int width : {600, 640, 800, 1024, 1280}) {
    SCOPED_TRACE(width);
    resizeTo(width, frame);
    EXPECT_EVENTUALLY_EQ(roomFaults(width), "");
  }
  window->resize(1280, 800);
}

// Key columns that do not all fit whole: the short ones take what they need, the long ones
// share the rest alike, none below its title; minor columns are out before that.
TEST(ListColumnShares, ShortKeysTakeTheirNeedLongOnesShareTheRest) {
  const auto text = [](int two, int one) {
    return ColumnNeed{.title = 60, .one = one, .two = two, .cut = std::min(two, 120), .text = true};
  };
  ColumnNeed phone{.title = 60, .one = 110, .two = 110, .cut = 110, .keep = true};
  ColumnNeed street = text(150, 240);
  street.stepOut = 1;
  const ColumnNeed fixed{.fixed = 44};
  // first name, e-mail, firm, phone, street (minor), edit
  const std::vector<ColumnNeed> needs = {text(80, 80), text(200, 330), text(180, 300), phone,
                                         street, fixed};
  const struct {
    int available;
    std::vector<int> widths;
    std::vector<bool> out;
  } cases[] = {
      // The street steps out first; first name and phone whole, the rest shared alike.
      {474, {80, 120, 120, 110, 0, 44}, {false, false, false, false, true, false}},
      // Narrower: the short ones are held before the long ones pass their titles.
      {300, {68, 60, 60, 68, 0, 44}, {false, false, false, false, true, false}},
      // Not even the titles fit: the last key column steps out as well.
      {250, {80, 63, 63, 0, 0, 44}, {false, false, false, true, true, false}},
      // The firm whole, the e-mail takes what is left.
      {600, {80, 186, 180, 110, 0, 44}, {false, false, false, false, true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.available);
    const ColumnShares shares = shareColumns(needs, c.available);
    EXPECT_EQ(shares.steppedOut, c.out);
    EXPECT_EQ(shares.widths, c.widths);
  }
  // Wider never shows less of a key value: each key column, up to its values whole, is at
  // least as wide as at any narrower width.
  const int whole[] = {80, 200, 180, 110};
  std::vector<int> before(4, 0);
  for (int available = 300; available <= 1400; available += 7) {
    const ColumnShares shares = shareColumns(needs, available);
    for (std::size_t i = 0; i < 4; ++i) {
      const int shown = std::min(shares.widths[i], whole[i]);
      EXPECT_GE(shown, before[i]) << available << " " << i;
      before[i] = shown;
    }
  }
}

// A cell shows one line, or two whole lines with "…" only at the end of the second; an
// address breaks after its "@" only where both parts then fit.
TEST(ListCellLines, OneLineOrAWholeFirstLine) {
  const QFont font = QApplication::font();
  const QFontMetrics fm(font);
  const auto w = [&](const char* text) { return fm.horizontalAdvance(QString::fromUtf8(text)); };
  const struct {
    const char* value;
    int width;
    QStringList lines;  // a last line ending in "…" stands for its start
  } cases[] = {
      {"Torstraße 7", w("Torstraße 7"), {"Torstraße 7"}},
      // The first word does not fit: one line cut at its end, no "Lindenstr… / 21".
      {"Lindenstraße 21", w("Lindenstr"), {"Linden…"}},
      {"Industriestraße 45a, Hinterhaus 2. OG",
       w("Industriestraße 45a, H"),
       {"Industriestraße 45a,", "Hinterhaus 2. OG"}},
      {"Elektro-Installationen Weißenfels GmbH & Co. KG",
       w("Elektro-Installationen W"),
       {"Elektro-Installationen", "Weißenfels …"}},
      {"max.schneider@example.de", w("max.schneider@"), {"max.schneider@", "example.de"}},
      // The address's second part would be cut: one line instead of "max@ / elektro-inst…".
      {"max@elektro-installationen-weissenfels.de", w("max@elektro-inst"), {"max@elektro…"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const QStringList lines = dataCellLines(font, QString::fromUtf8(c.value), c.width);
    ASSERT_EQ(lines.size(), c.lines.size()) << lines.join(" / ").toStdString();
    for (qsizetype i = 0; i < lines.size(); ++i) {
      const QString& want = c.lines[i];
      if (want.endsWith(u'…'))
        EXPECT_TRUE(lines[i].startsWith(want.chopped(1)) && lines[i].endsWith(u'…'))
            << lines[i].toStdString();
      else
        EXPECT_EQ(lines[i], want);
      EXPECT_LE(fm.horizontalAdvance(lines[i]), c.width);
    }
  }
}

}  // namespace
}  // namespace korvanto::test
