// The general settings driven like a user drives them: the list and its pages on the real
// containers and repositories of a provisioned shop, with the app-wide shop state
// subscribed to the store document, a loopback mail server and the picker and
// clipboard seams.
#include <QTest>
#include <QAbstractButton>
#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QRadioButton>
#include <QTextEdit>

#include "components/custom_dialog.h"
#include "components/message_bar.h"
#include "components/page_host.h"
#include "components/text_field.h"
#include "components/unsaved_changes.h"
#include "components/theme.h"
#include "core/cache.h"
#include "features/authentication/blocs/store/store_bloc.h"
#include "features/general_settings/blocs/letter_logo_bloc.h"
#include "features/general_settings/dialogs/edit_groups_dialog.h"
#include "features/general_settings/dialogs/numbers_error_dialog.h"
#include "features/general_settings/screens/general_settings_pages.h"
#include "features/general_settings/screens/general_settings_screen.h"
#include "features/jobs/blocs/job_add_bloc/add_job_state.h"
#include "functions/shop_fixture.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/error_repository/appwrite_error_repository.h"
#include "packages/part_repository/appwrite_part_repository.h"
#include "packages/statistics_repository/appwrite_statistics_repository.h"
#include "packages/store_repository/appwrite_store_repository.h"
#include "platform/documents/smtp_test_server.h"
#include "support/test_env.h"
#include "ui/ui_fixture.h"
#include "ui/look_at.h"

namespace korvanto::test {
namespace {

// Builds a one-page PDF in memory whose page has the given size in points. At a resolution of 72
// one painter unit is one point, so the blue box is 100 by 40 points. The painter must end before
// the bytes are read, since the end of the document is written only then. The copy goes by length
// because a PDF may hold zero bytes.
std::string settingsPdf(QSizeF points) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setPageSize(QPageSize(points, QPageSize::Point));
  writer.setResolution(72);
  QPainter p(&writer);
  p.fillRect(QRectF(0, 0, 100, 40), Qt::blue);
  p.end();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// A plain red 60 x 20 picture as PNG bytes, copied by length because a PNG holds zero bytes that
// would cut a C string short.
std::string settingsPng() {
  QImage image(60, 20, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Runs the pages against a real store document. SetUp fills the document, starts the StoreBloc on
// it and fills context, whose functions replace the file picker, the clipboard and the way to the
// migration. A test then calls open() for a page, works its fields and buttons by object name, and
// checks the result in two places: storeDoc() for what is stored and updatedStore() for what came
// back to the app.
class GeneralSettings : public ShopTest {
 protected:
  std::shared_ptr<StoreBloc> shop;
  std::unique_ptr<StackedPageHost> host;
  GeneralSettingsScreen* list = nullptr;
  GeneralSettingsContext context;
  int backs = 0, migrations = 0;
  QString copied;
  std::optional<PickedFile> nextPick;

  void SetUp() override {
    ShopTest::SetUp();
    applyTheme(*qApp, Theme::make(ThemeMode::light));
    // The values later tests compare with: the city "Berlin", the mail address that test mails go
    // to, the colours and the PIN. Counters, tax number, mail server and footers are not set here,
    // so pages meet them as missing.
    server->updateDocument(ids::globalDatabase, ids::stores, storeId,
                           Json{{"street", "Hauptstr. 1"},
                                {"plz", "10115"},
                                {"city", "Berlin"},
                                {"telephoneNumber", "030 123"},
                                {"email", "laden@example.de"},
                                {"appColor", "Color.fromARGB(255, 64, 66, 226)"},
                                {"secondaryColor", "Color.fromARGB(255, 231, 58, 96)"},
                                {"storeNumber", 1},
                                {"userProfilePics", Json::array()},
                                {"addCustomerPin", "4711"}},
                           std::nullopt);
    shop = std::make_shared<StoreBloc>(std::make_shared<AppwriteStatisticsRepository>(user),
                                       std::make_shared<AppwriteStoreRepository>(user));
    shop->add(GetStoreExternalUser{storeId});
    shop->add(StoreSubscribe{});
    // The store must be there before context is used, as currentStore and updatedStore()
    // dereference it without asking.
    ASSERT_TRUE(waitFor([&] { return shop->state().store.has_value(); }))
        << shop->state().message.value_or("");
    // The watch is on once a change comes back through it.
    ASSERT_TRUE(waitFor([&] {
      // Writes again in each round and gives the change 300 ms to arrive. A single write could
      // fall before the subscription is up and never be reported, and the test would then wait in
      // vain.
      server->updateDocument(ids::globalDatabase, ids::stores, storeId,
                             Json{{"url", "https://werkstatt.example.de"}}, std::nullopt);
      return waitFor([&] { return shop->state().store->url.has_value(); }, 300);
    }));
    context.store = shop->storeRepository();
    context.devices = std::make_shared<AppwriteDeviceRepository>(user);
    context.errors = std::make_shared<AppwriteErrorRepository>(user);
    context.parts = std::make_shared<AppwritePartRepository>(user);
    context.statistics = std::make_shared<AppwriteStatisticsRepository>(user);
    // Reads the state at the moment of the call, so a page opened after a save starts from the
    // store as the subscription last delivered it. Holding the shared pointer keeps the bloc alive
    // for as long as the function exists.
    context.currentStore = [s = shop] { return *s->state().store; };
    context.workers = [] { return std::vector<Worker>{}; };
    context.mobile = [] { return false; };
    context.onBack = [this] { ++backs; };
    context.openMigration = [this](QWidget*) { ++migrations; };
    context.copyText = [this](const QString& t) { copied = t; };
    // Answers at once, inside the click, with whatever nextPick holds. A test therefore sets
    // nextPick before it clicks; the value stays for later clicks until it is replaced.
    context.pickFile = [this](QWidget*, const QStringList&,
                              std::function<void(std::optional<PickedFile>)> done) {
      done(nextPick);
    };
    context.frontendUrl = QStringLiteral("https://web.example.de/");
  }
  // Takes things down from the outside in: open dialogs, then the pages above the list, then the
  // host, then the shop state, and the server side of the base class last. The cache entries for
  // logo and letter are removed so that they do not reach a later test in the same process.
  void TearDown() override {
    for (const char* key : {"logoID", "logoBytes", "letterId", "letterBytes"}) cache().remove(key);
    for (auto* d : CustomDialog::openDialogs()) d->reject();
    // Closes from the top down and stops at one, which is the list itself.
    if (host)
      while (host->count() > 1) host->closePage(host->widget(host->count() - 1));
    host.reset();
    shop->close();
    // Qt holds back deleteLater() until control returns to an event loop, and processEvents()
    // alone need not deliver it. Sending these events by hand destroys the widgets before the base
    // class clears away what they work on.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    ShopTest::TearDown();
  }

  // The list is built from context as it stands now, so a test that needs other settings changes
  // context before the first open() or starts over with a new host.
  void showList() {
    host = std::make_unique<StackedPageHost>();
    list = new GeneralSettingsScreen(context);
    host->addWidget(list);
    host->resize(1100, 800);
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
  }
  // Shows the list on first use, so a test can start with open(). The result is null for a tile
  // that brings no page of its own, as "migration" does.
  QWidget* open(const char* tile) {
    if (!host) showList();
    return list->open(QString::fromUtf8(tile));
  }
  QWidget* top() const { return host->currentWidget(); }
  // Text fields carry the name with "Field" appended: "shopData.city" is found as
  // "shopData.cityField". A missing one is reported by its name.
  static CustomTextField* field(QWidget* page, const QString& name) {
    auto* f = page->findChild<CustomTextField*>(name + "Field");
    EXPECT_NE(f, nullptr) << name.toStdString();
    return f;
  }
  // Sends a real mouse click to the middle of the button instead of calling its slot, so the click
  // takes the way a user's does.
  static void click(QWidget* root, const QString& name) {
    auto* b = find<QAbstractButton>(root, name);
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // Waits for a message bar with the text, taking earlier ones away.
  QStringList barsSeen;
  // Each bar met is noted and dismissed, the matching one included. So a second call with the same
  // text needs a new bar and cannot be satisfied by the old one. The notes add up over the whole
  // test, and a failure lists every bar seen so far.
  bool bar(const QString& text) {
    const bool seen = waitFor([&] {
      auto* shown = MessageBar::shownIn(host.get());
      if (!shown) return false;
      barsSeen << shown->text();
      shown->dismiss();
      return barsSeen.last() == text;
    });
    EXPECT_TRUE(seen) << barsSeen.join(" | ").toStdString();
    return seen;
  }
  // What the server holds, read afresh at each call. It can be ahead of updatedStore(), which
  // changes only when the subscription delivers, so tests wait for the latter before they reopen a
  // page.
  Json storeDoc() { return storeDocument(); }
  Store updatedStore() { return *shop->state().store; }
};

TEST_F(GeneralSettings, ListOpensEachPageAndTheFrameSavesOnlyOnTheButton) {
  showList();
  click(list, "generalSettings.back");
  EXPECT_EQ(backs, 1);
  // This tile goes to the openMigration function of context and leaves the list without a new
  // page, hence the null and the count of one.
  EXPECT_EQ(open("migration"), nullptr);
  EXPECT_EQ(migrations, 1);
  const std::pair<const char*, const char*> pages[] = {{"shopData", "Shop-Daten"},
                                                       {"smtp", "E-Mail-Server"},
                                                       {"letterLogo", "Briefpapier / Logo"},
                                                       {"styles", "Anzeige / Stile"},
                                                       {"numbers", "Nummernkreise"},
                                                       {"emailSettings", "E-Mail-Einstellungen"},
                                                       {"kva", "Kostenvoranschlag-Einstellungen"},
                                                       {"invoices", "Rechnungs-Einstellungen"},
                                                       {"maintenance", "Wartungs-Einstellungen"},
                                                       {"footer", "Fußzeilen"},
                                                       {"checklist", "Checklisten-Vorlage"},
                                                       {"tax", "Steuersätze"},
                                                       {"kiosk", "Kiosk-Einstellungen"},
                                                       {"statistics", "Statistiken"}};
  for (const auto& [tile, title] : pages) {
    QWidget* page = open(tile);
    ASSERT_NE(page, nullptr) << tile;
    EXPECT_EQ(top(), page);
    // The title reads whole once the page is laid out.
    EXPECT_TRUE(waitFor([&] {
      const QList<QLabel*> labels = page->findChildren<QLabel*>();
      return std::any_of(labels.begin(), labels.end(),
                         [&](QLabel* l) { return l->text() == QString::fromUtf8(title); });
    })) << tile;
    const QList<QAbstractButton*> buttons = page->findChildren<QAbstractButton*>();
    // The button has to match in both name and text: for the tile "tax" it ends in ".save" and
    // reads "Steuersätze speichern". The statistics page only shows values and is the one without
    // such a button.
    const bool saves = std::any_of(buttons.begin(), buttons.end(), [&](QAbstractButton* b) {
      return b->objectName().endsWith(".save") &&
             b->text() == QString::fromUtf8(title) + " speichern";
    });
    EXPECT_EQ(saves, std::string(tile) != "statistics") << tile;
    host->closePage(page);
    EXPECT_EQ(top(), list);
  }

  // Typed but not saved: leaving drops it.
  QWidget* page = open("shopData");
  field(page, "shopData.storeName")->setText("Nicht gespeichert");
  host->closePage(page);
  // Nothing signals that a write did not happen, so a stray one gets 50 ms to arrive before the
  // document is read. The same pause stands before the other checks that nothing was stored.
  QTest::qWait(50);
  EXPECT_EQ(storeDoc()["storeName"], "Werkstatt");
}

TEST_F(GeneralSettings, ShopDataFillsFromTheInitialStateAndReopensWithTheUpdatedStore) {
  QWidget* page = open("shopData");
  EXPECT_EQ(field(page, "shopData.city")->text(), "Berlin");
  EXPECT_EQ(field(page, "shopData.taxNumber")->text(), "");  // none yet: optional
  field(page, "shopData.storeName")->setText("Handy-Klinik");
  // The blanks around the number are there on purpose: the document must hold "DE123456789"
  // without them.
  field(page, "shopData.taxNumber")->setText(" DE123456789 ");
  field(page, "shopData.plz")->setText("01067");
  field(page, "shopData.jobOffset")->setText("");
  // One bad field holds back the whole save. The new shop name is valid, yet the document must
  // still read "Werkstatt" after the click.
  field(page, "shopData.email")->setText("kein-at");
  click(page, "shopData.save");
  EXPECT_EQ(field(page, "shopData.email")->error(), "Bitte gültige E-Mail-Adresse eingeben");
  QTest::qWait(50);
  EXPECT_EQ(storeDoc()["storeName"], "Werkstatt");  // refused: nothing sent

  field(page, "shopData.email")->setText("info@handy-klinik.de");
  // After the reset the document must still hold the colour that SetUp stored.
  click(page, "shopData.primaryReset");
  click(page, "shopData.save");
  ASSERT_TRUE(bar("Die Shop-Daten wurden erfolgreich gespeichert"));
  // The typed values stay after the save.
  EXPECT_EQ(field(page, "shopData.storeName")->text(), "Handy-Klinik");
  Json d = storeDoc();
  EXPECT_EQ(d["storeName"], "Handy-Klinik");
  EXPECT_EQ(d["plz"], "01067");  // text: the leading zero stays
  // Empty counts as none; none as read is not a change, so it is left as stored.
  EXPECT_TRUE(d["jobOffset"].is_null() || d["jobOffset"] == 0) << d["jobOffset"];
  EXPECT_EQ(d["taxNumber"], "DE123456789");
  EXPECT_EQ(d["appColor"], "Color.fromARGB(255, 64, 66, 226)");
  host->closePage(page);

  // The page fills from the shop state, not from the server. Opened before the change has come
  // back, it would show the old name.
  ASSERT_TRUE(waitFor([&] { return updatedStore().storeName == "Handy-Klinik"; }));
  page = open("shopData");
  EXPECT_EQ(field(page, "shopData.storeName")->text(), "Handy-Klinik");
  EXPECT_EQ(field(page, "shopData.plz")->text(), "01067");
  EXPECT_EQ(field(page, "shopData.taxNumber")->text(), "DE123456789");
}

// Another counter saves the shop's data while this page is open: its other keys stay;
// the name both changed is refused, asked for, and the choice stored.
TEST_F(GeneralSettings, ShopDataSavedAtTwoPlacesKeepsBothAndAsksForTheSameKey) {
  // choice is the object name of the button pressed in the dialog. elsewhere is written by the
  // other place, typed is entered here, and kept is the name that must be stored afterwards: typed
  // for "mine", elsewhere for "theirs".
  struct Round {
    const char* choice;
    std::string elsewhere, typed, kept;
  };
  for (const Round& r : {Round{"changedElsewhere.mine", "Werkstatt Nord", "Werkstatt Sued",
                               "Werkstatt Sued"},
                         Round{"changedElsewhere.theirs", "Werkstatt Ost", "Werkstatt West",
                               "Werkstatt Ost"}}) {
    SCOPED_TRACE(r.choice);
    QWidget* page = open("shopData");
    // Written while the page is open, so the page still starts from the older values. The name
    // will collide with the one typed below; the telephone number is a key this page leaves alone,
    // and must survive.
    server->updateDocument(ids::globalDatabase, ids::stores, storeId,
                           Json{{"storeName", r.elsewhere}, {"telephoneNumber", r.elsewhere}},
                           std::nullopt);
    field(page, "shopData.storeName")->setText(QString::fromStdString(r.typed));
    // Changed only here, so it is no conflict and has no row in the dialog, yet it must wait for
    // the answer along with the name.
    field(page, "shopData.city")->setText(QString::fromStdString("Stadt " + r.typed));
    click(page, "shopData.save");
    CustomDialog* dialog = nullptr;
    ASSERT_TRUE(waitFor([&] {
      // Other dialogs could be open, so the last one is taken and its name checked. The pointer is
      // set within the condition and is valid once the wait succeeds.
      const auto shown = CustomDialog::openDialogs();
      return !shown.isEmpty() && (dialog = shown.last())->objectName() == "changedElsewhere";
    }));
    EXPECT_EQ(find<QLabel>(dialog, "changedElsewhere.label.0")->text(), "Shop-Name");
    EXPECT_EQ(find<QLabel>(dialog, "changedElsewhere.mine.0")->text().toStdString(), r.typed);
    EXPECT_EQ(find<QLabel>(dialog, "changedElsewhere.theirs.0")->text().toStdString(),
              r.elsewhere);
    EXPECT_EQ(storeDoc()["storeName"], r.elsewhere);  // nothing written yet
    EXPECT_EQ(storeDoc()["city"], "Berlin");
    click(dialog, r.choice);
    ASSERT_TRUE(bar("Die Shop-Daten wurden erfolgreich gespeichert"));
    const Json d = storeDoc();
    EXPECT_EQ(d["storeName"], r.kept);
    EXPECT_EQ(d["city"], "Stadt " + r.typed);         // the page's other change
    EXPECT_EQ(d["telephoneNumber"], r.elsewhere);     // and the other place's
    // The page shows what was stored, and leaving it asks nothing.
    EXPECT_EQ(field(page, "shopData.storeName")->text().toStdString(), r.kept);
    EXPECT_EQ(field(page, "shopData.city")->text().toStdString(), "Stadt " + r.typed);
    ASSERT_NE(LeaveGuard::of(page), nullptr);
    // After the merge the stored values are the page's new starting point. Were it still compared
    // with the values from opening, it would count as changed and ask on leaving.
    EXPECT_FALSE(LeaveGuard::of(page)->dirty());
    host->closePage(page);
    ASSERT_TRUE(waitFor([&] { return updatedStore().storeName == r.kept; }));
    // Sets the city back, because the next round again expects "Berlin" before the answer. Waiting
    // for the shop state matters as well: the next page would otherwise open with the city of this
    // round.
    server->updateDocument(ids::globalDatabase, ids::stores, storeId, Json{{"city", "Berlin"}},
                           std::nullopt);
    ASSERT_TRUE(waitFor([&] { return updatedStore().city == "Berlin"; }));
  }
}

// Another counter saves a key while the page is open; the page saves another one: it
// shows the other counter's value from then on, and its next save keeps it.
TEST_F(GeneralSettings, ShopDataShowsAChangeMadeElsewhereAfterItsSaveAndKeepsIt) {
  QWidget* page = open("shopData");
  // The page was opened with "030 123" and is not told of this write by the test. Its save sends
  // the city and must bring the new number into the field.
  server->updateDocument(ids::globalDatabase, ids::stores, storeId,
                         Json{{"telephoneNumber", "0351 999"}}, std::nullopt);
  field(page, "shopData.city")->setText("Dresden");
  click(page, "shopData.save");
  ASSERT_TRUE(bar("Die Shop-Daten wurden erfolgreich gespeichert"));
  EXPECT_EVENTUALLY_EQ(field(page, "shopData.telephone")->text(), QString("0351 999"));
  EXPECT_EQ(field(page, "shopData.city")->text(), "Dresden");
  EXPECT_FALSE(LeaveGuard::of(page)->dirty());
  // The second save shows what the page now starts from. If it still held "030 123", it could
  // write that back over "0351 999".
  field(page, "shopData.city")->setText("Leipzig");
  click(page, "shopData.save");
  ASSERT_TRUE(waitFor([&] { return storeDoc()["city"] == "Leipzig"; }));
  EXPECT_EQ(storeDoc()["telephoneNumber"], "0351 999");
  host->closePage(page);
}

TEST_F(GeneralSettings, NumberRangesConflictsAdjustForceAndCancel) {
  QWidget* page = open("numbers");
  // A store without counters: each default plus one.
  EXPECT_EVENTUALLY_EQ(field(page, "numbers.customer")->text(), QString("23002"));
  EXPECT_EQ(field(page, "numbers.job")->text(), "120002");
  // Numbers are stored as text, where "99999" sorts after "100000". The highest in use must be
  // found by value, which is 100000; a comparison as text would take 99999 and miss the conflict
  // below.
  server->createDocument(shopDb, ids::jobs, "unique()", Json{{"number", "99999"}}, std::nullopt);
  server->createDocument(shopDb, ids::jobs, "unique()", Json{{"number", "100000"}}, std::nullopt);
  server->createDocument(shopDb, ids::invoices, "unique()", Json{{"number", "1200500"}},
                         std::nullopt);

  field(page, "numbers.job")->setText("100000");  // equal to the highest in use
  // Below the 1200500 in use, so this is a conflict as well, while the customer number left at its
  // default is none.
  field(page, "numbers.invoice")->setText("1200100");
  click(page, "numbers.save");
  ASSERT_TRUE(waitFor([] { return CustomDialog::openDialogs().size() == 1; }));
  auto* dialog = CustomDialog::openDialogs().first();
  // Job and invoice conflict and the customer number does not. The cards count from 0, so card1 is
  // the second and card2 must be missing.
  EXPECT_NE(dialog->findChild<QWidget*>("numbersError.card1"), nullptr);
  EXPECT_EQ(dialog->findChild<QWidget*>("numbersError.card2"), nullptr);
  dialog->reject();  // cancel: nothing saved, the fields keep what was typed
  QTest::qWait(50);
  EXPECT_EQ(storeDoc()["jobNumber"], nullptr);
  EXPECT_EQ(field(page, "numbers.job")->text(), "100000");

  click(page, "numbers.save");
  ASSERT_TRUE(waitFor([] { return CustomDialog::openDialogs().size() == 1; }));
  click(CustomDialog::openDialogs().first(), "numbersError.adjust");
  ASSERT_TRUE(bar("Die Nummernkreise wurden erfolgreich gespeichert"));
  // The field holds the next number and the document the last one used, one less. Adjusting moves
  // the job to 100001, stored as 100000; the invoice goes to 1200501, stored as 1200500; the
  // customer field's 23002 is stored as 23001.
  EXPECT_EQ(storeDoc()["jobNumber"], 100000);
  EXPECT_EQ(storeDoc()["invoiceNumber"], 1200500);
  EXPECT_EQ(storeDoc()["customerNumber"], 23001);  // as entered
  EXPECT_EQ(field(page, "numbers.job")->text(), "100001");

  // Far below the numbers in use, but forcing keeps it as typed: the next job is to be 5, so 4 is
  // stored.
  field(page, "numbers.job")->setText("5");
  click(page, "numbers.save");
  ASSERT_TRUE(waitFor([] { return CustomDialog::openDialogs().size() == 1; }));
  click(CustomDialog::openDialogs().first(), "numbersError.force");
  ASSERT_TRUE(bar("Die Nummernkreise wurden erfolgreich gespeichert"));
  EXPECT_EQ(storeDoc()["jobNumber"], 4);
}

TEST_F(GeneralSettings, TaxRowsAddEditRemoveAndUnreadableEntries) {
  AppwritePartRepository parts(user);
  // Stores one rate before the page opens, so row 0 is a stored entry while the rows added below
  // exist only on the page.
  parts.updateTaxRates({}, {Tax{19.0, ""}}, {});
  QWidget* page = open("tax");
  ASSERT_TRUE(waitFor([&] { return page->findChild<CustomTextField*>("tax.row0Field"); }));
  EXPECT_EQ(field(page, "tax.row0")->text(), "19,00");

  click(page, "tax.add");
  ASSERT_TRUE(waitFor([&] { return page->findChild<CustomTextField*>("tax.row1Field"); }));
  click(page, "tax.add");
  ASSERT_TRUE(waitFor([&] { return page->findChild<CustomTextField*>("tax.row2Field"); }));
  field(page, "tax.row1")->setText("7");
  // The field's own save() finishes the edit of this row. It does not reach the repository, where
  // there is still one rate until the page's save button succeeds.
  field(page, "tax.row1")->save();
  click(page, "tax.remove2");  // never stored: no delete is asked for
  ASSERT_TRUE(waitFor([&] { return !page->findChild<CustomTextField*>("tax.row2Field"); }));

  // A dot with two digits before the comma is neither grouping nor a decimal point. Reading it as
  // 100.50 or as zero would store a wrong rate, so the page has to refuse it and leave the text
  // for correction.
  field(page, "tax.row1")->setText("1.00,50");
  field(page, "tax.row1")->save();
  click(page, "tax.save");
  EXPECT_EQ(field(page, "tax.row1")->error(), "Bitte eine gültige Dezimalzahl eingeben");
  EXPECT_EQ(field(page, "tax.row1")->text(), "1.00,50");  // kept, never "0,00"
  QTest::qWait(50);
  EXPECT_EQ(parts.listTaxRates().total, 1);

  field(page, "tax.row1")->setText("7");
  field(page, "tax.row1")->save();
  // Removes the stored 19 while 7 is new. The total is 1 before and after the save, so the count
  // alone proves nothing and the value is checked too.
  click(page, "tax.remove0");
  click(page, "tax.save");
  ASSERT_TRUE(bar("Die Steuersätze wurden erfolgreich gespeichert"));
  ASSERT_TRUE(waitFor([&] { return parts.listTaxRates().total == 1; }));
  EXPECT_DOUBLE_EQ(parts.listTaxRates().items.at(0).tax, 7.0);
  // The remaining rate has moved up from row 1 to row 0 and is shown with two decimals, as rates
  // read from the store are.
  EXPECT_EVENTUALLY_EQ(field(page, "tax.row0")->text(), QString("7,00"));
}

TEST_F(GeneralSettings, CostEstimateFeeAndInvoiceText) {
  QWidget* page = open("kva");
  // SetUp stores no fee, so this is the default the page shows for a store without one.
  EXPECT_EQ(field(page, "kva.cost")->text(), "29,95");
  field(page, "kva.footer")->setText("Gültig 14 Tage");
  field(page, "kva.cost")->setText("1.00,50");
  click(page, "kva.save");
  EXPECT_EQ(field(page, "kva.cost")->error(), "Bitte eine gültige Dezimalzahl eingeben");
  // Typed without decimals and stored as the number 15, not as text.
  field(page, "kva.cost")->setText("15");
  click(page, "kva.save");
  ASSERT_TRUE(bar("Die Kostenvoranschlag-Einstellungen wurden erfolgreich gespeichert"));
  EXPECT_EQ(storeDoc()["kvaCost"], 15.0);
  EXPECT_EQ(storeDoc()["kvaFooter"], "Gültig 14 Tage");
  host->closePage(page);

  page = open("invoices");
  field(page, "invoiceSettings.text")->setText("Danke {vorname}!");
  click(page, "invoiceSettings.save");
  ASSERT_TRUE(bar("Die Rechnungs-Einstellungen wurden erfolgreich gespeichert"));
  EXPECT_EQ(storeDoc()["invoiceText"], "Danke {vorname}!");
  // The invoice page writes its own keys; the fee saved on the page before must still be there.
  EXPECT_EQ(storeDoc()["kvaCost"], 15.0);
}

// The members are built with the fixture, before SetUp runs, so both variables are set when the
// pages and the mail code read them. The certificate file lets the client accept the test server's
// TLS. The server takes a single login, the one the tests type or store.
class GeneralSettingsMail : public GeneralSettings {
 protected:
  ScopedEnv ca_{"KORVANTO_MAIL_CA_FILE", SmtpTestServer::caFile()};
  ScopedEnv status_{"KORVANTO_STATUS_PAGE_URL", "https://status.example.de/auftrag/"};
  SmtpTestServer smtp{SmtpTestServer::Mode::ImplicitTls,
                      "werkstatt@example.de:richtiges-passwort"};
};

TEST_F(GeneralSettingsMail, SmtpTestSaveAndDeleteKeepThePasswordOutOfSight) {
  QWidget* page = open("smtp");
  EXPECT_FALSE(find<QAbstractButton>(page, "smtp.delete")->isVisible());
  EXPECT_TRUE(find<QCheckBox>(page, "smtp.ssl")->isChecked());
  field(page, "smtp.user")->setText("werkstatt@example.de");
  field(page, "smtp.password")->setText("richtiges-passwort");
  field(page, "smtp.host")->setText("localhost");
  // Above the highest port, 65535. The field is refused before a connection is tried.
  field(page, "smtp.port")->setText("70000");
  click(page, "smtp.test");
  EXPECT_EQ(field(page, "smtp.port")->error(), "Bitte einen Port zwischen 1 und 65535 eingeben");

  field(page, "smtp.port")->setText(QString::number(smtp.port()));
  // The server's actual port is asked for and not written down, so the test does not depend on a
  // fixed one being free.
  click(page, "smtp.test");
  ASSERT_TRUE(bar("Die Testmail wurde an die E-Mail-Adresse laden@example.de versendet"));
  auto messages = smtp.messages(1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]["subject"], "SMTP-Server-Test");
  EXPECT_EQ(messages[0]["rcpt_tos"], Json::array({"laden@example.de"}));
  EXPECT_EQ(messages[0]["body"].get<std::string>().find("richtiges-passwort"), std::string::npos);
  EXPECT_EQ(storeDoc()["customSMTP"], nullptr);  // a test saves nothing

  // The server knows another password and turns the login down. The user gets one general message,
  // which does not repeat what was typed.
  field(page, "smtp.password")->setText("falsches-passwort");
  click(page, "smtp.test");
  ASSERT_TRUE(bar("Beim Senden der E-Mail ist ein Fehler aufgetreten. Überprüfen Sie die Daten."));

  field(page, "smtp.password")->setText("richtiges-passwort");
  click(page, "smtp.save");
  ASSERT_TRUE(bar("Der E-Mail-Server wurde erfolgreich gespeichert"));
  ASSERT_TRUE(waitFor([&] { return updatedStore().customSMTP.has_value(); }))
      << storeDoc()["customSMTP"].dump();
  EXPECT_TRUE(find<QAbstractButton>(page, "smtp.delete")->isVisible());
  host->closePage(page);

  // Reopened: the password field stays empty and an empty one keeps the stored password
  // for the same server and user only.
  page = open("smtp");
  EXPECT_EQ(field(page, "smtp.password")->text(), "");
  EXPECT_EQ(field(page, "smtp.host")->text(), "localhost");
  // Sent with the password field empty, so the second mail can arrive only if the stored password
  // was used.
  click(page, "smtp.test");
  ASSERT_TRUE(bar("Die Testmail wurde an die E-Mail-Adresse laden@example.de versendet"));
  EXPECT_EQ(smtp.messages(2).size(), 2u);
  // The same machine under another name still counts as a different server. The stored password
  // must not go to a host that was merely typed in, so the page asks for it again.
  field(page, "smtp.host")->setText("127.0.0.1");
  click(page, "smtp.test");
  EXPECT_EQ(field(page, "smtp.password")->error(),
            "Bitte ein gültiges Passwort mit mind. 8 Zeichen eingeben");
  // Gathers the texts of labels and input lines on the page, hidden ones too, to show that the
  // stored password was not loaded into one of them.
  QStringList texts;
  for (auto* l : page->findChildren<QLabel*>()) texts << l->text();
  for (auto* e : page->findChildren<QLineEdit*>()) texts << e->text();
  EXPECT_FALSE(texts.join('\n').contains("richtiges-passwort"));
  // Writes out what the logger still holds, as the file is read directly afterwards and would
  // otherwise lack the latest lines.
  logger().flush();
  QFile log(QString::fromStdString(logger().filePath()));
  if (log.open(QIODevice::ReadOnly)) {
    EXPECT_FALSE(log.readAll().contains("richtiges-passwort"));
  }

  click(page, "smtp.delete");
  ASSERT_TRUE(waitFor([&] { return top() == list; }));
  EXPECT_EQ(storeDoc()["customSMTP"], nullptr);
}

TEST_F(GeneralSettingsMail, TemplateTestMailsUseTheFieldTextAndTheStoredBlindCopy) {
  // The mail server is stored as JSON text within the document, hence toJson() and then dump().
  // Blind copy and mail server come in one write, so waiting for the first also covers the second.
  server->updateDocument(
      ids::globalDatabase, ids::stores, storeId,
      Json{{"bccEmail", "archiv@example.de"},
           {"customSMTP", CustomSMTP{"werkstatt@example.de", "richtiges-passwort", "localhost",
                                     smtp.port(), true}
                              .toJson()
                              .dump()}},
      std::nullopt);
  ASSERT_TRUE(waitFor([&] { return updatedStore().bccEmail.has_value(); }));
  QWidget* page = open("emailSettings");
  // Not saved before the test mail is sent, so the mail shows whether the text comes from the
  // field. The placeholders are filled with sample values: number 120001 and first name "Max".
  field(page, "emailSettings.jobEmail")->setText("Auftrag {auftragsnummer} für {vorname}");
  click(page, "emailSettings.jobEmailTest");
  ASSERT_TRUE(bar("Die Test-E-Mail wurde erfolgreich versendet"));
  click(page, "emailSettings.invoiceEmailTest");
  ASSERT_TRUE(bar("Die Test-E-Mail wurde erfolgreich versendet"));
  auto messages = smtp.messages(2);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0]["subject"], "Auftragsbestätigung zu 120001");
  EXPECT_NE(messages[0]["body"].get<std::string>().find("Auftrag 120001 für Max"),
            std::string::npos);
  // The blind copy is a second envelope recipient next to the shop's own address.
  EXPECT_EQ(messages[0]["rcpt_tos"], Json::array({"laden@example.de", "archiv@example.de"}));
  EXPECT_EQ(messages[1]["subject"], "Rechnung 1200001");

  // An emptied address is stored as null, not as an empty text. The template is saved with its
  // placeholders in place, not with the sample values of the mail.
  field(page, "emailSettings.bcc")->setText("");
  click(page, "emailSettings.save");
  ASSERT_TRUE(bar("Die E-Mail-Einstellungen wurden erfolgreich gespeichert"));
  EXPECT_EQ(storeDoc()["bccEmail"], nullptr);
  EXPECT_EQ(storeDoc()["jobEmail"], "Auftrag {auftragsnummer} für {vorname}");
}

TEST_F(GeneralSettings, LetterPaperAndLogoAreCheckedPreviewedAndReplaced) {
  QWidget* page = open("letterLogo");
  ASSERT_TRUE(waitFor([&] { return top() == page; }));
  // The name ends in .pdf but the content is no PDF, so the check has to look at the bytes.
  nextPick = PickedFile{"kaputt.pdf", "kein pdf"};
  find<QWidget>(page, "letterLogo.letter");
  QTest::mouseClick(find<QWidget>(page, "letterLogo.letter"), Qt::LeftButton, {}, QPoint(20, 200));
  ASSERT_TRUE(bar("Die Datei ist kein lesbares PDF-Dokument."));
  // A readable PDF, but its sides of 5000 points go far beyond A3, which measures about 842 x 1191
  // points. This reaches the second check, which the broken file did not.
  nextPick = PickedFile{"riesig.pdf", settingsPdf(QSizeF(5000, 5000))};
  QTest::mouseClick(find<QWidget>(page, "letterLogo.letter"), Qt::LeftButton, {}, QPoint(20, 200));
  ASSERT_TRUE(bar("Die erste Seite des Briefpapiers hat kein gültiges Seitenformat (höchstens A3)."));

  // A4 in points, within the limit. Neither pick is stored yet; the save below uploads letter and
  // logo together.
  nextPick = PickedFile{"brief.pdf", settingsPdf(QSizeF(595, 842))};
  QTest::mouseClick(find<QWidget>(page, "letterLogo.letter"), Qt::LeftButton, {}, QPoint(20, 200));
  nextPick = PickedFile{"logo.png", settingsPng()};
  QTest::mouseClick(find<QWidget>(page, "letterLogo.logo"), Qt::LeftButton, {}, QPoint(20, 40));
  click(page, "letterLogo.save");
  ASSERT_TRUE(bar("Das Logo / Briefpapier wurde erfolgreich gespeichert"));
  const std::string letterId = storeDoc()["pdfLetter"];
  const std::string logoId = storeDoc()["logo"];
  EXPECT_FALSE(letterId.empty());
  EXPECT_FALSE(logoId.empty());

  // Only a mark until the save: then the logo becomes an empty text, and the letter keeps the id
  // it had, so it was not uploaded anew.
  click(page, "letterLogo.logo.delete");  // marks the stored logo
  click(page, "letterLogo.save");
  ASSERT_TRUE(bar("Das Logo / Briefpapier wurde erfolgreich gespeichert"));
  EXPECT_EQ(storeDoc()["logo"], "");
  EXPECT_EQ(storeDoc()["pdfLetter"], letterId);
}

TEST_F(GeneralSettings, StylesRefuseSwitchingOffAStoragePlaceThatHoldsAJob) {
  // A storage place with a job in it, which is what forbids switching the feature off.
  server->createDocument(shopDb, ids::storagePlaces, "unique()",
                         Json{{"name", "Fach A1"}, {"jobID", "job1"}, {"connectedJob", "job1"}},
                         std::nullopt);
  QWidget* page = open("styles");
  find<QCheckBox>(page, "styles.storagePlaces")->click();
  // A valid change in the same save. It must be held back together with the refused one, so the
  // document still has no value for showIMEI afterwards.
  find<QCheckBox>(page, "styles.imei")->click();
  click(page, "styles.save");
  ASSERT_TRUE(bar("Beim Speichern der Anzeige-Einstellungen ist ein Fehler aufgetreten "
                  "(das Lagerfach \"Fach A1\" muss leer sein, damit Sie das Lagerfachfeature "
                  "deaktivieren können)"));
  EXPECT_EQ(storeDoc()["showIMEI"], nullptr);  // nothing written
  // A second click switches the storage places on again, which removes the reason for the refusal;
  // the IMEI change is still on the page and is now stored.
  find<QCheckBox>(page, "styles.storagePlaces")->click();
  click(page, "styles.save");
  ASSERT_TRUE(bar("Die Anzeige-Einstellungen wurden erfolgreich gespeichert"));
  EXPECT_EQ(storeDoc()["showIMEI"], false);
}

TEST_F(GeneralSettings, KioskLinkIsTheWebAddressOrTheCallOnThisComputer) {
  QWidget* page = open("kiosk");
  EXPECT_EQ(find<QLabel>(page, "kioskSettings.storeId")->text(),
            QString::fromStdString("Shop-ID: " + storeId));
  EXPECT_EQ(page->findChild<QLabel*>("kioskSettings.localKiosk"), nullptr);
  click(page, "kioskSettings.copyLink");
  ASSERT_TRUE(bar("Der Link wurde kopiert."));
  // The configured address ends in a slash and the path follows it with a single one.
  EXPECT_EQ(copied, QString::fromStdString("https://web.example.de/frontend/kiosk/store/" + storeId));
  host->closePage(page);
  // The present list was built with the web address. Dropping the host makes the next open() build
  // a new list from context, now without an address.
  context.frontendUrl.clear();
  copied.clear();
  list->deleteLater();
  host.reset();
  page = open("kiosk");
  // No web server: the call that opens the kiosk on this computer, said in plain words.
  EXPECT_TRUE(find<QLabel>(page, "kioskSettings.localKiosk")->isVisibleTo(page));
  lookAt(page, "kiosk-settings-local");
  click(page, "kioskSettings.copyLink");
  ASSERT_TRUE(bar("Der Link wurde kopiert."));
  EXPECT_EQ(copied, QString::fromStdString("korvanto --route /frontend/kiosk/store/" + storeId));
  // An empty PIN has its own message, apart from the one for too few digits.
  field(page, "kioskSettings.pin")->setText("");
  click(page, "kioskSettings.save");
  EXPECT_EQ(field(page, "kioskSettings.pin")->error(), "Kiosk-PIN kann nicht leer sein");
}

// The page stores only a PIN every exit can type (digits, at least four): letters are
// left out as typed with a word, too few digits are refused, and a stored PIN of
// letters must be replaced before the page saves.
TEST_F(GeneralSettings, KioskPinIsDigitsOfAtLeastFour) {
  // Written past the page, as the page itself would not take letters. The save below is tried
  // without touching the field, so the stored value alone causes the refusal.
  server->updateDocument(ids::globalDatabase, ids::stores, storeId,
                         Json{{"addCustomerPin", "Werkstatt1"}}, std::nullopt);
  ASSERT_TRUE(waitFor([&] { return updatedStore().addCustomerPin == "Werkstatt1"; }));
  QWidget* page = open("kiosk");
  CustomTextField* pin = field(page, "kioskSettings.pin");
  click(page, "kioskSettings.save");
  EXPECT_FALSE(pin->error().isEmpty());  // refused: the exits could not take it
  EXPECT_EQ(updatedStore().addCustomerPin, "Werkstatt1");
  // The note on a character left out stands until a key is taken again.
  const struct {
    const char* typed;
    // What the field holds after typing. Characters are dropped one by one and the digits around
    // them stay: "W1x2y" leaves "12".
    const char* kept;
    // The last key decides. "W1x2y" ends with a letter, so the note remains; in "0815 2026" the
    // blank is dropped, but the digits after it clear the note again.
    bool noted;         // "Nur Ziffern möglich" after typing
    const char* error;  // after the save; "" when it is stored
  } cases[] = {{"12", "12", false, "Die PIN muss mindestens 4 Ziffern haben"},
               {"W1x2y", "12", true, "Die PIN muss mindestens 4 Ziffern haben"},
               {"4711", "4711", false, ""},
               {"0815 2026", "08152026", false, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    pin->setText(QString());
    // The keys go to the inner input, key by key, because the filter works on typing; setText()
    // would put the whole value in at once.
    pin->input()->setFocus();
    QTest::keyClicks(pin->input(), QString::fromUtf8(c.typed));
    EXPECT_EQ(pin->text(), QString::fromUtf8(c.kept));
    if (c.noted) {
      EXPECT_EVENTUALLY_EQ(pin->error(), QStringLiteral("Nur Ziffern möglich"));
    } else {
      QCoreApplication::processEvents();
      EXPECT_EQ(pin->error(), "");
    }
    click(page, "kioskSettings.save");
    EXPECT_EQ(pin->error(), QString::fromUtf8(c.error));
    // An empty expected error means the PIN was stored, so the shop state must receive it. A
    // refused one has nothing to wait for.
    if (!*c.error) {
      EXPECT_EVENTUALLY_EQ(updatedStore().addCustomerPin, std::string(c.kept));
    }
  }
}

TEST_F(GeneralSettings, FooterRulesSaveTheWholeWorkingList) {
  AppwriteErrorRepository faults(user);
  Error water;
  water.name = "Wasserschaden";
  // The returned object replaces the local one because it carries the id, which the rules refer
  // to.
  water = faults.createError(water);
  Error pump;
  pump.name = "Wasserpumpe defekt";
  faults.createError(pump);
  // Each footer is stored as JSON text within the list. The second names a fault that exists and
  // an id that belongs to none, as is left behind when a fault is deleted.
  server->updateDocument(ids::globalDatabase, ids::stores, storeId,
                         Json{{"storeNotices", Json::array({StoreNotice{{}, "Erster", false}.toJson().dump(),
                                                            StoreNotice{{water.id, "geloescht"}, "Zweiter", true}.toJson().dump()})}},
                         std::nullopt);
  ASSERT_TRUE(waitFor([&] { return updatedStore().storeNotices.has_value(); }));
  QWidget* page = open("footer");
  // Changed on the page and not saved there. The dialog opened next belongs to the other footer,
  // yet its save must store this text too.
  field(page, "footer.text0")->setText("Erster, geändert");
  field(page, "footer.text0")->save();
  click(page, "footer.rules1");
  ASSERT_TRUE(waitFor([] { return CustomDialog::openDialogs().size() == 1; }));
  auto* dialog = dynamic_cast<EditGroupsDialog*>(CustomDialog::openDialogs().first());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->chosenIds(), std::vector<std::string>{water.id});  // the deleted one left out
  // The search marks the faults already among the rules.
  auto* search = field(dialog, "editGroups.errorSearch");
  search->editor()->setFocus();
  QTest::keyClicks(search->input(), "Wasser");
  // Both faults begin with "Wasser", so at least two rows must come. Waiting for the pending
  // search as well avoids reading rows that are about to be replaced.
  ASSERT_TRUE(waitFor([&] { return !search->suggestionsPending() && search->rowCount() >= 2; }));
  int marked = 0;
  for (int i = 0; i < search->rowCount(); ++i) {
    QWidget* row = nullptr;
    // The rows are looked up by name among all widgets of the application, so the search does not
    // depend on where the suggestion list hangs.
    for (QWidget* w : QApplication::allWidgets())
      if (w->objectName() == QStringLiteral("editGroups.errorSearch.suggestion%1").arg(i)) row = w;
    ASSERT_NE(row, nullptr) << i;
    const QString name = row->findChild<QLabel*>()->property("fullText").toString();
    const bool chosen = row->findChild<QWidget*>("editGroups.chosen") != nullptr;
    // Checked in both directions: the fault already in the rules has the mark and the other one
    // has none.
    EXPECT_EQ(chosen, name == QStringLiteral("Wasserschaden")) << name.toStdString();
    marked += chosen ? 1 : 0;
  }
  EXPECT_EQ(marked, 1);
  search->setText({});
  click(dialog, "editGroups.save");
  ASSERT_TRUE(bar("Die Fußzeilen wurden erfolgreich gespeichert"));
  const Json notices = storeDoc()["storeNotices"];
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(StoreNotice::fromJson(Json::parse(notices[0].get<std::string>())).message,
            "Erster, geändert");
  // The saved rules hold the living fault alone; the id without a fault is gone from the document
  // too.
  EXPECT_EQ(StoreNotice::fromJson(Json::parse(notices[1].get<std::string>())).groups,
            std::vector<std::string>{water.id});
}

// A footer's rules: a search alone is no change and Escape closes at once; a rule changed
// asks, "Weiter bearbeiten" keeps it and "Verwerfen" leaves the stored rules alone.
TEST_F(GeneralSettings, FooterRulesAskBeforeEscapeDropsAChangedRule) {
  server->updateDocument(ids::globalDatabase, ids::stores, storeId,
                         Json{{"storeNotices",
                               Json::array({StoreNotice{{}, "Erster", false}.toJson().dump()})}},
                         std::nullopt);
  ASSERT_TRUE(waitFor([&] { return updatedStore().storeNotices.has_value(); }));
  const Json before = storeDoc()["storeNotices"];
  QWidget* page = open("footer");
  // Opens the rules of the first footer and returns the dialog. The wait for exactly one open
  // dialog also shows that the one before it has closed.
  auto rules = [&] {
    click(page, "footer.rules0");
    EXPECT_TRUE(waitFor([] { return CustomDialog::openDialogs().size() == 1; }));
    return dynamic_cast<EditGroupsDialog*>(CustomDialog::openDialogs().first());
  };
  auto* dialog = rules();
  ASSERT_NE(dialog, nullptr);
  QTest::keyClicks(field(dialog, "editGroups.deviceSearch")->input(), "Pho");
  QTest::keyClick(dialog, Qt::Key_Escape);
  ASSERT_TRUE(waitFor([] { return CustomDialog::openDialogs().isEmpty(); }));

  dialog = rules();
  ASSERT_NE(dialog, nullptr);
  // The dialog may be destroyed on closing. The guarded pointer turns null then, so its survival
  // can be checked before it is used again.
  QPointer<EditGroupsDialog> guard(dialog);
  auto* faults = dialog->findChild<QRadioButton*>("editGroups.errorBased");
  // Clicks near the left edge, on the round mark. A radio button may be wider than its mark and
  // text, and a click beyond them does not count.
  QTest::mouseClick(faults, Qt::LeftButton, {}, QPoint(8, 8));
  ASSERT_TRUE(dialog->errorBased());
  QTest::keyClick(dialog, Qt::Key_Escape);
  // The first answer keeps editing: the dialog must still be there with the switched rule. The
  // second discards, and the document must equal the copy taken at the start.
  ASSERT_TRUE(answerDiscard(false));
  ASSERT_TRUE(guard && guard->isVisible());
  EXPECT_TRUE(dialog->errorBased());
  QTest::keyClick(dialog, Qt::Key_Escape);
  ASSERT_TRUE(answerDiscard(true));
  ASSERT_TRUE(waitFor([] { return CustomDialog::openDialogs().isEmpty(); }));
  EXPECT_EQ(storeDoc()["storeNotices"], before);
}

TEST_F(GeneralSettings, ChecklistNewCriterionIsNotTestedAndRenameKeepsMarks) {
  ChecklistItem display;
  display.name = "Display";
  // Marks other than "not tested", and a note, so that the rename below can show whether they
  // survive.
  display.startValue = 1;
  display.endValue = 0;
  display.notes = "Kratzer";
  server->updateDocument(ids::globalDatabase, ids::stores, storeId,
                         Json{{"checklist", Json::array({display.toJson().dump()})}}, std::nullopt);
  ASSERT_TRUE(waitFor([&] { return updatedStore().checklist.has_value(); }));
  QWidget* page = open("checklist");
  click(page, "checklist.add");
  ASSERT_TRUE(waitFor([&] { return page->findChild<CustomTextField*>("checklist.row1Field"); }));
  EXPECT_EQ(field(page, "checklist.row1")->text(), "Neues Kriterium");
  field(page, "checklist.row0")->setText("Touchscreen");
  field(page, "checklist.row0")->save();
  click(page, "checklist.save");
  ASSERT_TRUE(bar("Die Checklisten-Vorlage wurde erfolgreich gespeichert"));
  ASSERT_TRUE(waitFor([&] { return updatedStore().checklist->size() == 2; }));
  // A copy, since updatedStore() returns a new Store with each call and a reference into it would
  // not outlast the line.
  const auto items = *updatedStore().checklist;
  EXPECT_EQ(items[0].name, "Touchscreen");
  EXPECT_EQ(items[0].startValue, 1);
  EXPECT_EQ(items[0].notes, "Kratzer");
  EXPECT_EQ(items[1].name, "Neues Kriterium");
  // Nobody has tested the new criterion: both marks "not tested", as stored; the stored
  // one keeps its marks.
  const Json stored = storeDoc()["checklist"];
  ASSERT_EQ(stored.size(), 2u);
  const Json kept = Json::parse(stored[0].get<std::string>());
  const Json added = Json::parse(stored[1].get<std::string>());
  EXPECT_EQ(kept["startValue"], 1);
  EXPECT_EQ(kept["endValue"], 0);
  // The same 2 that the app side knows as kChecklistNotTested, here checked as the plain number in
  // the stored text.
  EXPECT_EQ(added["startValue"], 2);
  EXPECT_EQ(added["endValue"], 2);
  // and a new job starts from the template with both marks "not tested"
  const AddJobState job =
      initialAddJobState(MyUser{}, std::nullopt, std::nullopt, std::nullopt, false,
                         updatedStore());
  ASSERT_EQ(job.checklistItems.size(), 2u);
  EXPECT_EQ(job.checklistItems[1].startValue, kChecklistNotTested);
  EXPECT_EQ(job.checklistItems[1].endValue, kChecklistNotTested);
  EXPECT_EQ(job.checklistItems[0].startValue, 1);
}

TEST_F(GeneralSettings, MaintenanceSwitchReachesTheShopState) {
  QWidget* page = open("maintenance");
  find<QCheckBox>(page, "maintenanceSettings.enabled")->click();
  click(page, "maintenanceSettings.save");
  ASSERT_TRUE(bar("Die Wartungs-Einstellungen wurden erfolgreich gespeichert"));
  // The document calls the switch coffeeMode, the Store object enableMaintenance. Checking both
  // covers the writing and the reading of that key.
  EXPECT_EQ(storeDoc()["coffeeMode"], true);
  EXPECT_TRUE(waitFor([&] { return updatedStore().enableMaintenance; }));
}

// Checks the formatting alone, with a state made by hand and no server.
TEST(GeneralSettingsStatistics, ValueLinesFollowTheirFormats) {
  StatisticsState s;
  StatisticDocument d;
  d.openInvoices = 3;
  d.openSum = 1234.5;
  d.sales = {12.5, 0};
  d.newJobs = {4, 0, 2};
  d.mostCommonPlz = "01067";
  // "gone" has no worker in the team and gets no line. "w2" is in the team with no values and
  // keeps its line, with nothing after the name.
  d.workerStatistics = {{"w1", {1, 2}}, {"gone", {5}}, {"w2", {}}};
  s.statisticDocument = d;
  Worker anna;
  anna.id = "w1";
  anna.firstName = "Anna";
  anna.lastName = "Berg";
  Worker ben;
  ben.id = "w2";
  ben.firstName = "Ben";
  ben.lastName = "Kurz";
  const std::vector<Worker> team{anna, ben};
  // Sums take a comma and two decimals but no dot for thousands, counts stay whole, and the
  // entries of a list are three blanks apart. The two categories not set above give an empty text,
  // without even the "Wert:" in front.
  const std::pair<StatisticsCategory, QString> lines[] = {
      {StatisticsCategory::openInvoices, "Wert:  3"},
      {StatisticsCategory::openSum, "Wert:  1234,50"},
      {StatisticsCategory::sales, "Wert:  12,50   0,00"},
      {StatisticsCategory::newJobs, "Wert:  4   0   2"},
      {StatisticsCategory::mostCommonPlz, "Wert:  01067"},
      {StatisticsCategory::mostCommonError, ""},
      {StatisticsCategory::customerCount, ""},
      {StatisticsCategory::workerStatistics, "Anna Berg: 1, 2 \nBen Kurz:  \n"}};
  for (const auto& [category, text] : lines)
    EXPECT_EQ(statisticsValueText(category, s, team), text) << categoryName(category);
}

}  // namespace
}  // namespace korvanto::test
