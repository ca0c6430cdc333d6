/*
 * Runs the invoices page and its bloc on stored invoices and checks what the user gets: cells,
 * cards, dialogs, search results and a printed PDF. Tests that need the page store their invoices
 * first and then call showList, which starts the bloc and builds the screen on it. Loading runs in
 * the background, so they wait for the expected row count before reading cells or clicking. The
 * search test works without a screen, on a bloc whose invoice reads it can hold back.
 */
#include <QLabel>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <QTableView>

#include "components/custom_dialog.h"
#include "components/data_table.h"
#include "components/message_bar.h"
#include "features/invoices/dialogs/print_multiple_invoices.h"
#include "features/invoices/screens/invoices_screen.h"
#include "platform/documents/pdf_tools.h"
#include "ui/add_invoice_fixture.h"
#include "ui/markup_check.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

// The real backend; while held, a read of the invoices waits until it is let go, so a
// test can queue loads behind one that runs.
class HeldInvoiceReadsClient : public RecordingClient {
 public:
  using RecordingClient::RecordingClient;
  // Clearing entered_ makes waitUntilEntered answer for a read that arrives after this call, not
  // for an earlier one.
  void hold() {
    std::lock_guard lock(gateMutex_);
    held_ = true;
    entered_ = false;
  }
  // Returns false if no read arrives within 30 seconds. A read that arrived before this call
  // counts too, because the flag is tested before waiting.
  bool waitUntilEntered() {
    std::unique_lock lock(gateMutex_);
    return gate_.wait_for(lock, std::chrono::seconds(30), [this] { return entered_; });
  }
  // The gate stays open afterwards, so later reads pass without stopping until hold is called
  // again.
  void letGo() {
    std::lock_guard lock(gateMutex_);
    held_ = false;
    gate_.notify_all();
  }
  backend::DocumentList listDocuments(const std::string& db, const std::string& coll,
                                      const std::vector<std::string>& queries) override {
    if (coll == ids::invoices) {
      // The lock ends with this block, so the request itself runs without it. While a read waits,
      // the condition variable releases the mutex, which lets letGo take it.
      std::unique_lock lock(gateMutex_);
      entered_ = true;
      // One condition variable serves both directions: it wakes the test waiting for a read and
      // the read waiting to be let go. Each side therefore waits on its own flag.
      gate_.notify_all();
      gate_.wait(lock, [this] { return !held_; });
    }
    return RecordingClient::listDocuments(db, coll, queries);
  }

 private:
  // Guards held_ and entered_, which the test and the reading side both use.
  std::mutex gateMutex_;
  std::condition_variable gate_;
  bool held_ = false;
  bool entered_ = false;
};

class InvoicesScreenTest : public AddInvoiceTest {
 protected:
  std::shared_ptr<InvoiceBloc> list;
  std::unique_ptr<InvoicesScreen> screen;
  // What the page handed to the editor on each opening, in order; showList puts a recorder in the
  // editor's place.
  std::vector<std::optional<Invoice>> editorsOpened;

  // Open dialogs go first, then the screen, and only then is the bloc closed, since the screen was
  // built on it. Either may be missing: the search test has no screen.
  void TearDown() override {
    for (auto* d : CustomDialog::openDialogs()) d->reject();
    screen.reset();
    if (list) list->close();
    AddInvoiceTest::TearDown();
  }
  // The customers are copies of one record and differ only in last name. Without the customer id
  // the invoice still carries the name but points to no customer record.
  Invoice stored(const std::string& lastName, DateTime date, double sum,
                 bool withCustomerId = true) {
    Customer c = mailed;
    c.lastName = lastName;
    return storedInvoice(c, sum, date, withCustomerId);
  }
  // Tests that depend on the date pass a fixed clock; the others leave it empty.
  void showList(std::function<DateTime()> now = {}) {
    list = startInvoiceBloc(repos, store);
    InvoicesScreenOptions options;
    options.mobile = false;
    options.now = std::move(now);
    options.openInvoice = [this](QWidget*, std::optional<Invoice> i, std::function<void()> closed) {
      editorsOpened.push_back(std::move(i));
      // Reports the editor as closed at once, so the page carries on as if the user had opened it
      // and gone straight back.
      if (closed) closed();
    };
    screen = std::make_unique<InvoicesScreen>(list, std::move(options));
    screen->resize(1280, 800);
    screen->show();
  }
  QTableView* table() { return find<QTableView>(screen.get(), "invoices.table"); }
  QString cellText(int row, int column) {
    return table()->model()->index(row, column).data(Qt::DisplayRole).toString();
  }
  // -1 stands for a table that does not exist yet, so a wait for a row count cannot mistake it for
  // an empty list.
  int rows() { return table() ? table()->model()->rowCount() : -1; }
  void clickCell(int row, int column) {
    const QRect r = table()->visualRect(table()->model()->index(row, column));
    // visualRect answers in viewport coordinates, so the click has to go to the viewport and not
    // to the table.
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, r.center());
  }
};

// A customer typed like markup shows as typed in the cell's tooltip.
TEST_F(InvoicesScreenTest, TheCustomerShowsAsTypedWhenPointedAt) {
  stored(kTypedFett.toStdString(), DateTime::local(2025, 5, 1), 100);
  showList();
  ASSERT_EVENTUALLY_EQ(rows(), 1);
  EXPECT_EQ(cellToolTipsShowingAsTyped(*table()->model(), kTypedFett), 1);
}

// The newest invoice stands first: "Neu" from June is row 0 and the cancelled "Alt" from May is
// row 1.
TEST_F(InvoicesScreenTest, ThePageShowsStateSumsAndFollowsAPaymentOfAnotherProcess) {
  const auto a = stored("Alt", DateTime::local(2025, 5, 1), 100);
  const auto b = stored("Neu", DateTime::local(2025, 6, 1), 50);
  repos.invoice->stornoInvoice(a);
  showList();
  ASSERT_EVENTUALLY_EQ(rows(), 2);
  EXPECT_FALSE(list->state().taxes.empty());  // the rates came first
  EXPECT_EQ(cellText(0, 0), QStringLiteral("Offen"));
  EXPECT_EQ(cellText(0, 2), QStringLiteral("43"));
  EXPECT_EQ(cellText(0, 6), QStringLiteral("50,00 €"));
  EXPECT_EQ(cellText(1, 0), QStringLiteral("Storniert"));

  // Another program books a closing payment: the page follows.
  AppwriteInvoiceRepository other(server);
  // The payment of 50 covers the whole sum of b. It goes through a separate repository, so the
  // page's own bloc is not told of it by the call.
  other.addInvoicePayment(InvoicePayment{DateTime::now(), 50, b.id, "Bar"}, true);
  EXPECT_EVENTUALLY_EQ(cellText(0, 0), QStringLiteral("Bezahlt"));
  // Read without another wait, so the open sum has to change together with the state.
  EXPECT_EQ(cellText(0, 6), QStringLiteral("0,00 €"));

  clickCell(0, 7);
  ASSERT_EQ(editorsOpened.size(), 1u);
  ASSERT_TRUE(editorsOpened[0]);
  EXPECT_EQ(editorsOpened[0]->id, b.id);
}

// The cards stand flush with the right edge of the search and list cards below them.
TEST_F(InvoicesScreenTest, TheStatisticsCardsEndAtTheRightEdgeOfTheList) {
  stored("Alt", DateTime::local(2025, 5, 1), 100);
  showList();
  ASSERT_EVENTUALLY_EQ(rows(), 1);
  StatisticDocument statistics;
  statistics.openInvoices = 1;
  statistics.openSum = 100;
  screen->setStatistics(statistics);
  // Positions are measured below, so the layout must have taken in the new cards first.
  settleLayout(screen.get());
  auto* listCard = find<QWidget>(screen.get(), "invoices.listCard");
  auto* lastCard = find<QWidget>(screen.get(), "invoices.sales");
  ASSERT_TRUE(listCard && lastCard);
  // Both points are mapped to the screen widget, the same origin the grabbed image has.
  const int right = listCard->mapTo(screen.get(), listCard->rect().topRight()).x();
  const QPoint middle = lastCard->mapTo(screen.get(), lastCard->rect().center());
  const QImage shot = screen->grab().toImage();
  // The image counts device pixels while widgets use logical ones; at a ratio of 2, x = 600 is
  // found at pixel 1200.
  const double scale = shot.devicePixelRatio();
  // The card's own colour reaches the column where the list's border stands.
  const QColor edge = shot.pixelColor(static_cast<int>((right - 2) * scale),
                                      static_cast<int>(middle.y() * scale));
  EXPECT_EQ(edge.rgb(), QColor(0x2E, 0x7D, 0x32).rgb()) << edge.name().toStdString();
  // Two pixels inside the edge the card's colour must show and two pixels outside it must not, so
  // the card neither stops short nor runs over.
  EXPECT_NE(shot.pixelColor(static_cast<int>((right + 2) * scale),
                            static_cast<int>(middle.y() * scale)).rgb(),
            QColor(0x2E, 0x7D, 0x32).rgb());
}

TEST_F(InvoicesScreenTest, TheCustomerCellOpensTheQuickViewOnlyWithACustomerRecord) {
  stored("Ohne", DateTime::local(2025, 5, 1), 10, false);
  stored("Mit", DateTime::local(2025, 6, 1), 10);
  showList();
  ASSERT_EVENTUALLY_EQ(rows(), 2);
  clickCell(1, 3);  // without customerId
  // Whatever the click set off must be finished first; otherwise the check for no dialog could
  // pass just because it came too early.
  ASSERT_TRUE(waitUntilHandled(list));
  EXPECT_TRUE(CustomDialog::openDialogs().isEmpty());
  clickCell(0, 3);
  ASSERT_TRUE(waitFor([] { return !CustomDialog::openDialogs().isEmpty(); }));
  auto* quick = CustomDialog::openDialogs().back();
  EXPECT_EQ(quick->objectName(), QStringLiteral("customerDialog"));
}

// Typing while a search runs: the searches queued behind it are not asked, the one that
// ran is not shown, and a reload naming no search (back from the editor, a change) keeps
// the newest search typed.
TEST_F(InvoicesScreenTest, SearchesOvertakenByNewerOnesAreDropped) {
  stored("Altmann", DateTime::local(2025, 5, 1), 10);
  stored("Neumann", DateTime::local(2025, 6, 1), 20);
  auto held = std::make_shared<HeldInvoiceReadsClient>(user);
  AddInvoiceRepositories heldRepos = repos;
  // Only the invoice repository uses the held client; the others stay as the fixture made them.
  heldRepos.invoice = std::make_shared<AppwriteInvoiceRepository>(held);
  list = std::make_shared<InvoiceBloc>(heldRepos, store);
  std::mutex shownMutex;
  std::vector<std::string> loadedQueries;
  list->listen([&](const InvoiceState& s) {
    std::lock_guard lock(shownMutex);
    if (s.status == InvoiceStatus::loaded) loadedQueries.push_back(s.query.value_or(""));
  });

  held->hold();
  list->add(LoadInvoice{.query = "Altmann"});
  // The first search must be inside its read before more are queued, otherwise it could be dropped
  // as well and just one read would be counted.
  ASSERT_TRUE(held->waitUntilEntered());
  list->add(LoadInvoice{.query = "Ne"});
  list->add(LoadInvoice{.query = "Neumann"});
  // This load names no search and overtakes "Neumann", yet it has to ask for "Neumann", the newest
  // text typed.
  list->add(LoadInvoice{});
  held->letGo();
  list->waitUntilIdle();

  const auto asked = held->lists(ids::invoices);
  ASSERT_EQ(asked.size(), 2u);  // the running search and the last load, nothing between
  {
    std::lock_guard lock(shownMutex);
    // A single loaded state proves that the result of "Altmann" was thrown away although its read
    // had finished.
    EXPECT_EQ(loadedQueries, std::vector<std::string>{"Neumann"});
  }
  const InvoiceState last = list->state();
  ASSERT_TRUE(last.data);
  ASSERT_EQ(last.data->size(), 1u);
  EXPECT_EQ(last.data->front().customer.lastName, "Neumann");
}

// The clock stands at 8:00 on 15 March, so the invoice of 18:00 that day is later than now but
// still within the range. The one of 2 April lies outside.
TEST_F(InvoicesScreenTest, TheRangePrintCountsTheWholeEndDay) {
  stored("Morgens", DateTime::local(2025, 3, 3, 9), 10);
  stored("Abends", DateTime::local(2025, 3, 15, 18), 20);
  stored("April", DateTime::local(2025, 4, 2, 9), 30);
  showList([] { return DateTime::local(2025, 3, 15, 8); });
  ASSERT_EVENTUALLY_EQ(rows(), 3);

  showPrintMultipleInvoicesDialog(screen.get(), list, [] { return DateTime::local(2025, 3, 15, 8); });
  auto* d = CustomDialog::openDialogs().back();
  // The dialog proposes the first of the month up to today, both taken from the fixed clock.
  EXPECT_EQ(text(d, "invoiceRange.start"), QStringLiteral("01.03.2025"));
  EXPECT_EQ(text(d, "invoiceRange.end"), QStringLiteral("15.03.2025"));
  QTest::mouseClick(find<QWidget>(d, "invoiceRange.print"), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] {
    // The list of opened files is shared with the side that opens them, so it is read under its
    // mutex.
    std::lock_guard lock(openedMutex);
    return !opened.empty();
  }));
  // The file is named on a bar with the ways to open it.
  ASSERT_TRUE(waitFor([&] {
    auto* bar = MessageBar::shownIn(screen.get());
    return bar && bar->title() == QStringLiteral("PDF erstellt");
  }));
  EXPECT_TRUE(MessageBar::shownIn(screen.get())->text().endsWith(
      QString::fromStdString(std::filesystem::path(opened.back()).filename().string())));
  std::ifstream in(opened.back(), std::ios::binary);
  // The sums serve as marks for the invoices in the extracted text. From here on this variable
  // hides the text() helper used above.
  const std::string text = pdfText(std::string(std::istreambuf_iterator<char>(in), {}));
  EXPECT_NE(text.find("20,00"), std::string::npos);  // the evening of the end day
  EXPECT_EQ(text.find("30,00"), std::string::npos);

  // A range without invoices says so.
  list->add(PrintInvoices{DateTime::local(2024, 1, 1), invoiceRangeDayEnd(DateTime::local(2024, 1, 2)),
                          false, false});
  // This request goes straight to the bloc without the dialog, so the outcome is read from the
  // bloc's state.
  ASSERT_TRUE(waitFor([&] { return list->state().status == InvoiceStatus::error; }));
  EXPECT_EQ(list->state().message,
            "Fehler beim Erstellen der PDF (Keine Rechnungen in dem angeforderten Zeitraum)");
}

}  // namespace
}  // namespace korvanto::test
