// The first synchronisation with the accounting service: the service's fake at the
// edge, the shop's real import function and statistics behind it.
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <thread>

#include "components/loading_overlay.h"
#include "components/message_bar.h"
#include "components/theme.h"
#include "features/administration/first_sync/first_sync_screen.h"
#include "functions/partner/lexoffice_fake.h"
#include "functions/shop_fixture.h"
#include "packages/customer_repository/appwrite_customer_repository.h"
#include "packages/file_handling_repository/appwrite_file_handling_repository.h"
#include "packages/invoice_repository/appwrite_invoice_repository.h"
#include "packages/statistics_repository/appwrite_statistics_repository.h"
#include "ui/drawn_text.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

// Everything not passed in stays as Customer::empty() gives it, so two calls with the same
// arguments build records that match. The id is not a parameter: the pairing test sets it only on
// the shop's copies and recognises by it which record was paired.
Customer syncPerson(const std::string& number, const std::string& last,
                    std::optional<std::string> contact = std::nullopt,
                    std::optional<long long> version = std::nullopt) {
  Customer c = Customer::empty();
  c.number = number;
  c.firstName = "Eva";
  c.lastName = last;
  c.lexContactId = std::move(contact);
  c.version = version;
  return c;
}

TEST(FirstSyncPairing, EachServiceRecordMeetsTheFirstShopRecordOfItsNumber) {
  Customer same = syncPerson("100", "Gleich", "c-1", 2);
  Customer shopSame = same;
  shopSame.id = "k1";
  Customer shopOtherVersion = syncPerson("101", "Version", "c-2", 1);
  shopOtherVersion.id = "k2";
  Customer firstOfTwo = syncPerson("102", "Erste");
  firstOfTwo.id = "k3";
  Customer secondOfTwo = syncPerson("102", "Zweite");
  secondOfTwo.id = "k4";
  // The service's records go in first, the shop's second. Number 100 matches on both sides, 101
  // differs in its version (2 against 1), 102 stands twice in the shop, and 103 is unknown there.
  const auto rows = pairSyncCustomers(
      {same, syncPerson("101", "Version", "c-2", 2), syncPerson("102", "Erste"),
       syncPerson("103", "Neu")},
      {shopSame, shopOtherVersion, firstOfTwo, secondOfTwo});
  ASSERT_EQ(rows.size(), 4u);
  struct Expect {
    std::optional<std::string> existing;
    bool equal;
  };
  // In the order of the service's records: k1 is equal although only the shop's copy had its id
  // set, k2 is found but differs, and 102 takes k3 and not k4. A record without a partner has no
  // existing one and counts as not equal.
  const std::vector<Expect> expected = {{"k1", true}, {"k2", false}, {"k3", true}, {{}, false}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].index, static_cast<int>(i));
    // Every row starts ticked, the equal ones too, so leaving a record out takes an explicit
    // untick.
    EXPECT_TRUE(rows.selected(i));
    EXPECT_EQ(rows[i].existing ? std::optional(rows[i].existing->id) : std::nullopt,
              expected[i].existing);
    EXPECT_EQ(rows[i].equal, expected[i].equal);
  }
  // A tick shares the paired rows and leaves the earlier state's ticks as they were.
  const auto ticked = rows.withSelected(1, false);
  EXPECT_TRUE(ticked.sameRows(rows));
  EXPECT_FALSE(ticked.selected(1));
  EXPECT_TRUE(rows.selected(1));
  // Comparing two selections covers the ticks as well as the rows: one changed tick makes them
  // unequal, and setting it back makes them equal again.
  EXPECT_NE(ticked, rows);
  EXPECT_EQ(ticked.withSelected(1, true), rows);
  // Invoices pair by voucher number; an empty service id on the shop's side differs.
  InvoiceOverview service{.voucherNumber = "RE1", .contactName = "Muster, Eva", .sumBrutto = 1234.5,
                          .id = "inv-1"};
  InvoiceOverview shop = service;
  shop.id = std::nullopt;
  shop.localInvoiceId = "r1";
  const auto invoices = pairSyncInvoices({service}, {shop});
  ASSERT_EQ(invoices.size(), 1u);
  // RE1 still finds its partner, so existing is set although the two differ. The localInvoiceId
  // was given only to the shop's copy and shows that existing points at the shop's record, not at
  // the service's.
  EXPECT_FALSE(invoices[0].equal);
  EXPECT_EQ(invoices[0].existing->localInvoiceId, "r1");
}

// Drives the real page: a press reaches the bloc, which reads contacts and vouchers from the
// LexofficeFake and writes to the embedded server through the repositories. The bloc is shared by
// page and test, so a test can wait on its state and then compare what the widgets show with what
// the server holds.
class FirstSyncPage : public ShopTest {
 protected:
  LexofficeFake lex;
  std::shared_ptr<LexofficeInitialSyncBloc> bloc;
  std::unique_ptr<LexofficeInitialSyncScreen> page;

  void SetUp() override {
    ShopTest::SetUp();
    applyTheme(*qApp, Theme::make(ThemeMode::light));
    // Whatever pause the file repository asks for, it gets 20 ms. Long waits therefore do not
    // stretch the test, while other threads still get time to work.
    auto wait = [](std::chrono::milliseconds) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    bloc = std::make_shared<LexofficeInitialSyncBloc>(LexofficeInitialSyncRepositories{
        .customers = std::make_shared<AppwriteCustomerRepository>(user, lex.connection()),
        .files = std::make_shared<AppwriteFileHandlingRepository>(user, wait),
        .invoices = std::make_shared<AppwriteInvoiceRepository>(user, lex.connection()),
        .statistics = std::make_shared<AppwriteStatisticsRepository>(user)});
    page = std::make_unique<LexofficeInitialSyncScreen>(bloc, [] {});
    page->resize(1100, 900);
    page->show();
  }
  // The page goes before its bloc is closed, and the base fixture last. No event loop is running
  // at this point, so widgets waiting on deleteLater() are only destroyed because the deferred
  // deletes are sent by hand.
  void TearDown() override {
    page.reset();
    bloc->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    ShopTest::TearDown();
  }
  // Each round lets the bloc finish its queued work, then lets the widgets take over the new
  // state, and only then looks. The status alone is not enough: the loading overlay must be gone
  // too, since the tests go on to press buttons and read rows of the page beneath it.
  bool settled(LexofficeInitialSyncStatus status) {
    return waitFor([&] {
      bloc->waitUntilIdle();
      QApplication::processEvents();
      return bloc->state().status == status &&
             !find<LoadingOverlay>(page.get(), "firstSync.loading")->active();
    });
  }
  // The assertion ends only this helper, not the test that called it, so a hidden or disabled
  // button is reported here and the test runs on without the click.
  void press(const QString& name) {
    auto* b = find<QPushButton>(page.get(), name);
    ASSERT_TRUE(b->isVisible() && b->isEnabled()) << name.toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
  }
  QListView* customerList() { return find<QListView>(page.get(), "firstSync.customers.list"); }
  // A tap on the tick of a shown row.
  void tick(int row) {
    QListView* list = customerList();
    // A row that is scrolled out has a rectangle outside the viewport, where a click would miss
    // it, so the row is brought into view before its place is read.
    list->scrollTo(list->model()->index(row, 0));
    QApplication::processEvents();
    const QRect r = list->visualRect(list->model()->index(row, 0));
    // The tick is hit by position: 18 pixels in from the right edge, and halfway down the row
    // after 8 pixels are taken off its height. In a row 60 pixels high that is 26 below its top.
    // If the delegate draws the tick elsewhere, this point has to move with it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(r.right() - 18, r.top() + (r.height() - 8) / 2));
  }
  // Gives an empty text while no bar is shown, so a caller can poll it until the message arrives.
  // The text is taken from the last label found in the bar.
  QString barText() {
    auto* bar = MessageBar::shownIn(page.get());
    return bar ? bar->findChildren<QLabel*>().back()->text() : QString();
  }
  // Reads the total and not the length of the returned list, because a list call may deliver only
  // one page of the documents.
  long long shopCustomers() { return server->listDocuments(shopDb, ids::customers, {}).total; }
};

TEST_F(FirstSyncPage, SixHundredContactsArriveOnceAndAnUntickedOneStaysBehind) {
  lex.addCustomers(600);
  EXPECT_EQ(text(page.get(), "firstSync.customers.heading"), "Kunden (0)");
  EXPECT_FALSE(find<QWidget>(page.get(), "firstSync.customers.toggle")->isVisible());
  press("firstSync.customers.load");
  ASSERT_TRUE(settled(LexofficeInitialSyncStatus::loaded));
  // Every page of the service is read, not only the first two.
  EXPECT_EQ(text(page.get(), "firstSync.customers.heading"), "Kunden (600)");
  QListView* list = customerList();
  ASSERT_EQ(list->model()->rowCount(), 600);
  const QModelIndex first = list->model()->index(0, 0);
  // The number stands on the first line of the row's text behind 14 leading characters: section()
  // takes that line and mid(14) drops what comes before the number.
  const QString number = first.data().toString().section('\n', 0, 0).mid(14);
  EXPECT_EQ(first.data(Qt::UserRole).toString(),
            "In Korvanto ist kein Kunde mit der Nummer " + number + " gespeichert");
  EXPECT_EQ(first.data(Qt::UserRole + 1).toString(), "rrggggg");
  EXPECT_FALSE(first.data(Qt::ToolTipRole).isValid());

  // Rows start ticked, so this one tap takes the second contact out of the import.
  tick(1);
  EXPECT_EVENTUALLY_EQ(list->model()->index(1, 0).data(Qt::CheckStateRole).toInt(),
                       static_cast<int>(Qt::Unchecked));
  // Remembered by number and not by row, since loading again rebuilds the list and the contact
  // then stands in a different place.
  const QString leftOut = list->model()->index(1, 0).data().toString().section('\n', 0, 0).mid(14);
  press("firstSync.customers.sync");
  ASSERT_TRUE(settled(LexofficeInitialSyncStatus::successCustomer));
  EXPECT_EQ(shopCustomers(), 599);
  EXPECT_EVENTUALLY_EQ(barText(), "Die Kunden wurden erfolgreich synchronisiert");
  EXPECT_TRUE(find<QWidget>(page.get(), "firstSync.customers.load")->isVisible());

  // Loaded again, only the contact left out differs; the equal rows are hidden but counted.
  press("firstSync.customers.load");
  ASSERT_TRUE(settled(LexofficeInitialSyncStatus::loaded));
  EXPECT_EQ(text(page.get(), "firstSync.customers.heading"), "Kunden (600)");
  ASSERT_EQ(list->model()->rowCount(), 1);
  EXPECT_EQ(list->model()->index(0, 0).data().toString().section('\n', 0, 0).mid(14), leftOut);
  press("firstSync.customers.toggle");
  EXPECT_EVENTUALLY_EQ(list->model()->rowCount(), 600);
  EXPECT_EQ(find<QPushButton>(page.get(), "firstSync.customers.toggle")->text(),
            "Konfliktlose ausblenden");
  // An equal row's tick does not change.
  const int equalRow = list->model()->index(0, 0).data().toString().contains(leftOut) ? 1 : 0;
  tick(equalRow);
  // No change is expected, so there is nothing to poll for. Without draining the bloc and the
  // events first, the check could pass merely because the click had not been handled yet.
  bloc->waitUntilIdle();
  QApplication::processEvents();
  EXPECT_EQ(list->model()->index(equalRow, 0).data(Qt::CheckStateRole).toInt(),
            static_cast<int>(Qt::Checked));
  press("firstSync.customers.sync");
  ASSERT_TRUE(settled(LexofficeInitialSyncStatus::successCustomer));
  // The 599 equal rows are still ticked during this run, yet only the missing contact is added:
  // 599 + 1 = 600. Creating the equal ones again would give 1199.
  EXPECT_EQ(shopCustomers(), 600);
}

// At a phone's width every value the owner compares stands whole, wrapped on lines of its
// own inside its cell; the sentence for a record the shop lacks flows as one text.
TEST_F(FirstSyncPage, AtAPhonesWidthEveryComparedValueStandsWhole) {
  // A contact in the service's own nested form. Only number and street vary, so the two rows carry
  // the same long name, mail address and phone numbers that have to wrap on a narrow page.
  const auto contact = [](int number, const char* street) {
    return Json{
        {"roles", {{"customer", {{"number", number}}}}},
        {"person",
         {{"salutation", "Frau"}, {"firstName", "Annemarie"}, {"lastName", "Yıldız-Łukasik"}}},
        {"addresses",
         {{"billing", Json::array({Json{{"street", street}, {"zip", "06667"}, {"city", "Weißenfels"}}})}}},
        {"emailAddresses",
         {{"business", Json::array({"verwaltung.praxis-am-marktplatz@schulz-bln.de"})}}},
        {"phoneNumbers",
         {{"business", Json::array({"+49 3443 2851790"})}, {"mobile", Json::array({"+49 171 98765432"})}}}};
  };
  lex.addContact(contact(23007, "Industriestraße 45a, Hinterhaus 2. OG"));
  lex.addContact(contact(23008, "Karl-Liebknecht-Straße 128, Aufgang B"));
  // The shop knows the second customer at his old street.
  Customer known = Customer::empty();
  // Of the fields set here only the street differs from contact 23008. That row therefore compares
  // two records, while 23007 has no partner and shows the sentence instead.
  known.number = "23008";
  known.anrede = "Frau";
  known.firstName = "Annemarie";
  known.lastName = "Yıldız-Łukasik";
  known.street = "Industriestraße 45a, Hinterhaus 2. OG";
  known.plz = "06667";
  known.city = "Weißenfels";
  known.email = "verwaltung.praxis-am-marktplatz@schulz-bln.de";
  known.telephone = "+49 3443 2851790";
  known.mobile = "+49 171 98765432";
  server->createDocument(shopDb, ids::customers, "unique()", known.toEntity().toJson(), std::nullopt);
  press("firstSync.customers.load");
  ASSERT_TRUE(settled(LexofficeInitialSyncStatus::loaded));
  QListView* list = customerList();
  ASSERT_EQ(list->model()->rowCount(), 2);
  // The order of the two rows is not taken for granted; the row without a partner is found by its
  // number.
  const int missing = list->model()->index(0, 0).data().toString().contains("23007") ? 0 : 1;
  EXPECT_EQ(list->model()->index(missing, 0).data(Qt::UserRole).toString(),
            "In Korvanto ist kein Kunde mit der Nummer 23007 gespeichert");

  // What a row draws at the list's width now, and where it is not whole.
  const auto rowFaults = [&](int row) {
    const QModelIndex index = list->model()->index(row, 0);
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.rect = list->visualRect(index);
    option.font = list->font();
    option.fontMetrics = QFontMetrics(list->font());
    DrawnTextDevice device(list->viewport()->size());
    {
      QPainter painter(&device);
      list->itemDelegate()->paint(&painter, option, index);
    }
    std::string out;
    QString drawn;
    const auto& texts = device.texts();
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const DrawnText& t = texts[i];
      drawn += t.text;
      // An ellipsis in a drawn text means that the delegate shortened a value to make it fit.
      if (t.text.contains(u'…')) out += "cut: " + t.text.toStdString() + "\n";
      // QRect::right() and bottom() name the last pixel inside, one less than the edge. For a row
      // from 0 with width 480, right() is 479, and a text may reach 480.
      if (t.box.left() < option.rect.left() || t.box.right() > option.rect.right() + 1 ||
          t.box.top() < option.rect.top() || t.box.bottom() > option.rect.bottom() + 1)
        out += "outside its row: " + t.text.toStdString() + "\n";
      if (t.box.right() > list->viewport()->width())
        out += "outside the list: " + t.text.toStdString() + "\n";
      // Each text is compared with those drawn before it, so every pair is looked at once. The box
      // is shrunk by a pixel on each side, because neighbouring lines may touch.
      for (std::size_t j = 0; j < i; ++j)
        if (texts[j].box.intersects(t.box.adjusted(1, 1, -1, -1)))
          out += "over another line: " + t.text.toStdString() + "\n";
    }
    // Wrapping can swallow the blank at a line's end, so blanks are removed from both sides before
    // comparing. The pieces are joined in the order they were drawn, so the parts of one value
    // have to be drawn one after the other.
    drawn.remove(QLatin1Char(' '));
    const QString both = index.data().toString() + "\n" + index.data(Qt::UserRole).toString();
    for (QString value : both.split(QLatin1Char('\n')))
      if (!drawn.contains(value.remove(QLatin1Char(' '))))
        out += "not drawn whole: " + value.toStdString() + "\n";
    if (!list->viewport()->rect().contains(option.rect))
      out += "row not in view: " + std::to_string(row) + "\n";
    return out;
  };
  // The narrow width comes a second time after the wide one, so row heights left over from 1100
  // would show up as faults.
  for (const int width : {480, 1100, 480}) {
    SCOPED_TRACE(width);
    page->resize(width, 900);
    ASSERT_TRUE(waitFor([&] { return page->width() == width; }));
    for (int row = 0; row < 2; ++row) {
      SCOPED_TRACE(row);
      // Polled, because the list may lay out its rows some time after the window has its new
      // width.
      EXPECT_EVENTUALLY_EQ(rowFaults(row), "");
    }
  }
}

TEST_F(FirstSyncPage, AnInvoiceTheServiceDoesNotDeliverFailsTheImportAndKeepsTheRows) {
  lex.addVouchers("open", 2);
  press("firstSync.invoices.load");
  ASSERT_TRUE(settled(LexofficeInitialSyncStatus::loaded));
  EXPECT_EQ(text(page.get(), "firstSync.invoices.heading"), "Rechnungen (2)");
  auto* list = find<QListView>(page.get(), "firstSync.invoices.list");
  ASSERT_EQ(list->model()->rowCount(), 2);
  EXPECT_TRUE(list->model()->index(0, 0).data().toString().contains("Summe: 119,00 €"));
  // The fake knows the vouchers only as list entries: their details are not found.
  press("firstSync.invoices.sync");
  ASSERT_TRUE(settled(LexofficeInitialSyncStatus::failure));
  // Only the beginning is compared; what follows the bracket is the detail of the particular
  // failure.
  EXPECT_TRUE(bloc->state().message->starts_with("Rechnungsdetails konnten nicht geladen werden ("));
  EXPECT_TRUE(
      waitFor([&] { return barText().startsWith("Rechnungsdetails konnten nicht geladen werden ("); }));
  EXPECT_EQ(list->model()->rowCount(), 2);
  // Nothing of the import may remain in the shop after the failure, while the two rows stay in the
  // list for another try.
  EXPECT_EQ(server->listDocuments(shopDb, ids::invoices, {}).total, 0);
}

}  // namespace
}  // namespace korvanto::test
