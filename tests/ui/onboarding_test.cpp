// The first-run wizard on a new shop with the shipped template packages in its template
// database, over the real import function.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <thread>

#include "components/app_bar.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "features/administration/onboarding/onboarding_screen.h"
#include "functions/schema.h"
#include "functions/shop_fixture.h"
#include "functions/shop_provisioning.h"
#include "functions/shop_templates.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/error_repository/appwrite_error_repository.h"
#include "packages/file_handling_repository/appwrite_file_handling_repository.h"
#include "packages/repository_frame/repository_frame.h"
#include "packages/store_repository/appwrite_store_repository.h"
#include "packages/store_repository/entities/store_entity.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

// Each test drives the real wizard page against a test server and checks three places: the bloc's
// state, the page's widgets and the stored documents. SetUp() installs the templates and fills the
// shop's document, and open() then reads that document and builds bloc and page, so whatever a
// test needs on the server beforehand goes in before open(). Input goes in as mouse clicks through
// next(), back() and tapCard(), or as events added straight to the bloc. Both may be handled
// later, so a test waits with at() or another wait before it reads state or looks up a step's
// widgets.
class OnboardingPage : public ShopTest {
 protected:
  std::shared_ptr<OnboardingBloc> bloc;
  std::unique_ptr<OnboardingScreen> page;
  // Kept so that expected totals can be worked out from each package's own count instead of being
  // fixed numbers.
  std::vector<provisioning::TemplatePackage> packages;
  // Raised by each onClose call of the page: it must still be 0 after a failed final save and be 1
  // once the wizard has finished.
  int closes = 0;

  void SetUp() override {
    ShopTest::SetUp();
    applyTheme(*qApp, Theme::make(ThemeMode::light));
    // The database and its two collections must exist before installTemplates() can write into
    // them. Their read right for all signed-in users lets the shop's user list the packages.
    server->createDatabase(ids::templateDatabase, "templates", "");
    for (const char* c : {ids::deviceCategories, ids::faultCategories})
      server->createCollection(ids::templateDatabase, c, c, {"read(\"users\")"});
    provisioning::makeStrict(*server);
    // 19 is the 9 device packages plus the 10 fault packages the wizard offers later.
    ASSERT_EQ(provisioning::installTemplates(*server), 19);
    EXPECT_EQ(provisioning::installTemplates(*server), 0);  // once only
    packages = provisioning::shippedTemplates();
    // The tests rely on these values: the form must start with "Werkstatt", a refused step must
    // leave "Hauptstr. 1" stored, and FirstTime has to begin as true so that its change to false
    // shows the setup was completed.
    server->updateDocument(ids::globalDatabase, ids::stores, storeId,
                           {{"storeName", "Werkstatt"},
                            {"street", "Hauptstr. 1"},
                            {"plz", "10115"},
                            {"city", "Berlin"},
                            {"telephoneNumber", "030 123"},
                            {"email", "laden@example.de"},
                            {"appColor", "Color.fromARGB(255, 64, 66, 226)"},
                            {"secondaryColor", "Color.fromARGB(255, 231, 58, 96)"},
                            {"storeNumber", 1},
                            {"addCustomerPin", ""},
                            {"userProfilePics", Json::array()},
                            {"FirstTime", true}},
                           std::nullopt);
  }
  void TearDown() override {
    // The page goes first, then whatever it handed to deleteLater(). Those deletions are sent
    // explicitly because processEvents() alone does not reliably run them, and they must be done
    // before the base class takes its own setup down.
    page.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    ShopTest::TearDown();
  }

  void open() {
    // The bloc starts from a copy of the document as it is stored now; a later change on the
    // server does not reach this object.
    const Store store = Store::fromEntity(StoreEntity::fromJson(storeDocument()));
    bloc = std::make_shared<OnboardingBloc>(
        std::make_shared<AppwriteFileHandlingRepository>(
            user, [](std::chrono::milliseconds) {
              // The requested wait is ignored and replaced by 5 ms, so that waiting on the import
              // does not slow the tests down.
              std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }),
        std::make_shared<AppwriteStoreRepository>(user), store);
    page = std::make_unique<OnboardingScreen>(bloc, OnboardingScreenOptions{.onClose = [this] {
                                                ++closes;
                                              }});
    page->resize(1200, 900);
    page->show();
  }
  bool at(OnboardingStatus status) {
    // The bloc can be ahead of the page, so the status alone is not enough: loading must be over,
    // which makes lists such as deviceCategories readable, and the step's widget must exist.
    // Events are processed inside the condition because the page is built on this same thread.
    return waitFor([&] {
      QApplication::processEvents();
      return bloc->state().status == status && !bloc->state().loading &&
             page->findChild<QWidget*>(step(status));
    });
  }
  static QString step(OnboardingStatus status) {
    // Indexed by the enum's numeric value, so the order must match the declaration of
    // OnboardingStatus. Index 2 gives "onboarding.step.store"; a status inserted in the middle
    // without a name here would shift all names after it.
    static const char* names[] = {"welcome",          "generalLayout",      "store",
                                  "moreSettings",     "selectDevicesToLoad", "selectErrorsToLoad",
                                  "uploading",        "finished",           "close"};
    return QStringLiteral("onboarding.step.") + names[static_cast<int>(status)];
  }
  // The scroll area a step's content is shown in.
  QScrollArea* scrollOf(OnboardingStatus status) {
    // Goes up from the step's widget through its parents, so the innermost scroll area around it
    // is returned, or null when none encloses it.
    for (QWidget* w = find<QWidget>(page.get(), step(status)); w; w = w->parentWidget())
      if (auto* area = qobject_cast<QScrollArea*>(w)) return area;
    return nullptr;
  }
  void next() { QTest::mouseClick(find<QPushButton>(page.get(), "onboarding.next"), Qt::LeftButton); }
  void back() { QTest::mouseClick(find<QWidget>(page.get(), "onboarding.back"), Qt::LeftButton); }
  // Cards count from 0 in the order of the bloc's category list, and device and fault steps use
  // the same names, so the index means whichever step is showing.
  void tapCard(int i) {
    QTest::mouseClick(find<QWidget>(page.get(), QStringLiteral("onboarding.card%1").arg(i)),
                      Qt::LeftButton);
  }
  // "city" becomes "onboarding.cityField".
  CustomTextField* field(const char* name) {
    return find<CustomTextField>(page.get(), QStringLiteral("onboarding.") + name + "Field");
  }
  // Asks the server directly, not the repositories under test. The total covers all documents in
  // the collection, not just the page of results returned.
  long long count(const char* collection) {
    return server->listDocuments(shopDb, collection, {}).total;
  }
  // An unknown name marks the test as failed but lets it run on with 0, since the fatal assertions
  // cannot be used in a function that returns a value.
  long long packageCount(const std::string& name) {
    for (const auto& p : packages)
      if (p.categoryName == name) return p.count;
    ADD_FAILURE() << name;
    return 0;
  }
  // Empty text when no message bar exists yet, so a wait can keep asking until the message
  // appears.
  QString barText() {
    auto* bar = page->window()->findChild<QLabel*>("messageBar.text");
    return bar ? bar->text() : QString();
  }
};

TEST_F(OnboardingPage, ANewShopIsSetUpWithTheShippedTemplates) {
  open();
  ASSERT_TRUE(at(OnboardingStatus::welcome));
  EXPECT_FALSE(find<QWidget>(page.get(), "onboarding.back")->isVisible());
  next();
  ASSERT_TRUE(at(OnboardingStatus::generalLayout));
  next();
  ASSERT_TRUE(at(OnboardingStatus::store));
  EXPECT_EQ(field("storeName")->text(), "Werkstatt");

  // An empty town stops the step; the website may stay empty.
  field("city")->setText("");
  field("storeName")->setText("Handy-Klinik");
  next();
  // The status is already store before the click, so at(store) could succeed before the refusal
  // was handled. Waiting for the bloc to finish its events makes the check below meaningful.
  ASSERT_TRUE(waitUntilHandled(bloc));
  EXPECT_EQ(bloc->state().status, OnboardingStatus::store);
  field("city")->setText("Leipzig");
  // The tax number an invoice without letter paper carries is asked here too.
  EXPECT_EQ(field("taxNumber")->text(), "");
  // The blanks on both sides are deliberate: the stored value is compared without them at the end.
  field("taxNumber")->setText(" DE123456789 ");
  next();
  ASSERT_TRUE(at(OnboardingStatus::moreSettings));
  // Back to the shop data: what was typed is there again.
  back();
  ASSERT_TRUE(at(OnboardingStatus::store));
  EXPECT_EQ(field("storeName")->text(), "Handy-Klinik");
  next();
  ASSERT_TRUE(at(OnboardingStatus::moreSettings));
  next();
  ASSERT_TRUE(at(OnboardingStatus::selectDevicesToLoad));
  ASSERT_TRUE(bloc->state().deviceCategories);
  ASSERT_EQ(bloc->state().deviceCategories->size(), 9u);
  // A copy, so that the indexes used below keep their meaning while taps change the bloc's state.
  const auto devices = *bloc->state().deviceCategories;
  // Three device packages, one of them chosen twice (off again) and once more.
  for (int i : {0, 5, 5, 6, 8}) tapCard(i);
  ASSERT_TRUE(waitFor([&] { return bloc->state().selectedDeviceCategories.size() == 3; }));
  // Taps on 0, 5, 5, 6, 8 leave 0, 6, 8 in the order chosen, so index 1 must be package 6.
  EXPECT_EQ(bloc->state().selectedDeviceCategories[1], devices[6]);
  next();
  ASSERT_TRUE(at(OnboardingStatus::selectErrorsToLoad));
  ASSERT_EQ(bloc->state().errorCategories->size(), 10u);
  const auto faults = *bloc->state().errorCategories;
  tapCard(0);
  tapCard(9);
  ASSERT_TRUE(waitFor([&] { return bloc->state().selectedErrorCategories.size() == 2; }));
  EXPECT_EVENTUALLY_EQ(find<QPushButton>(page.get(), "onboarding.next")->text(),
                       QStringLiteral("Importieren"));
  next();
  // No click is needed between the import button and this step: the uploading step moves on by
  // itself once the packages are in.
  ASSERT_TRUE(at(OnboardingStatus::finished));
  EXPECT_TRUE(find<QWidget>(page.get(), "onboarding.back")->isVisible());

  // Exact equality also shows that package 5, switched off again, brought nothing in and that no
  // package was imported twice.
  long long expectedDevices = 0;
  for (int i : {0, 6, 8}) expectedDevices += packageCount(devices[i].categoryName);
  EXPECT_EQ(count(ids::devices), expectedDevices);
  EXPECT_EQ(count(ids::faults), packageCount(faults[0].categoryName) +
                                    packageCount(faults[9].categoryName));
  // The job editor's suggestions find what came in.
  AppwriteDeviceRepository deviceSearch(user);
  const auto iphones = deviceSearch.queryDevices("iPhone 15 Pro");
  ASSERT_FALSE(iphones.items.empty());
  EXPECT_EQ(iphones.items.front().manufacturer, "Apple");
  AppwriteErrorRepository faultSearch(user);
  EXPECT_FALSE(faultSearch.queryErrors("Display gebrochen").items.empty());
  // The templates bring no prices, and the last step says so and where they go.
  for (const auto& d : deviceSearch.listAllDevices())
    for (const auto& price : d.errorPrices.value_or(std::vector<ErrorPrice>{}))
      EXPECT_FALSE(price.repairPrice && *price.repairPrice != 0) << d.modell;
  auto* prices = find<QLabel>(page.get(), "onboarding.prices");
  ASSERT_NE(prices, nullptr);
  EXPECT_TRUE(waitFor([&] { return prices->isVisible(); }));
  EXPECT_TRUE(prices->text().contains(QStringLiteral("keine Reparaturpreise")));
  EXPECT_TRUE(prices->text().contains(QStringLiteral("Gerätedatenbank → Gerät → Reparaturpreise")));

  // Back from the end runs the import again, which finds nothing left to do.
  back();
  ASSERT_TRUE(at(OnboardingStatus::finished));
  EXPECT_EQ(count(ids::devices), expectedDevices);

  next();  // "Einrichtung abschließen"
  // The document is read right after this without further waiting, which relies on the wizard
  // closing only after its final write.
  EXPECT_EVENTUALLY_EQ(closes, 1);
  const Json stored = storeDocument();
  EXPECT_EQ(stored.value("storeName", ""), "Handy-Klinik");
  EXPECT_EQ(stored.value("city", ""), "Leipzig");
  EXPECT_EQ(stored.value("taxNumber", ""), "DE123456789");
  // The fallback is the opposite of the expected value, so a missing field fails the check instead
  // of passing it.
  EXPECT_EQ(stored.value("FirstTime", true), false);
}

// A step scrolled down hands over to the next one at its top.
TEST_F(OnboardingPage, ANewStepStartsAtItsTop) {
  open();
  // Small enough that the shop form is taller than its viewport; at the size open() sets, there
  // might be nothing to scroll.
  page->resize(480, 420);
  QApplication::processEvents();
  next();
  ASSERT_TRUE(at(OnboardingStatus::generalLayout));
  next();
  ASSERT_TRUE(at(OnboardingStatus::store));
  QScrollArea* scroll = scrollOf(OnboardingStatus::store);
  ASSERT_NE(scroll, nullptr);
  QScrollBar* bar = scroll->verticalScrollBar();
  // The scroll range is known only after layout has run, so it is waited for. Without a real range
  // the final check for 0 would prove nothing.
  ASSERT_TRUE(waitFor([&] { return bar->maximum() > 100; })) << bar->maximum();
  bar->setValue(bar->maximum());
  ASSERT_GT(bar->value(), 0);
  next();
  ASSERT_TRUE(at(OnboardingStatus::moreSettings));
  QApplication::processEvents();
  // The bar was fetched on the store step and is read on the next one, so this depends on the
  // steps sharing one scroll area.
  EXPECT_EQ(bar->value(), 0);
}

// A step refused from its bottom button shows the field that took the focus with its
// message, even when it was scrolled out of sight; the typing stays.
TEST_F(OnboardingPage, ARefusedStepLeadsToItsFirstFieldOutOfSight) {
  open();
  page->resize(480, 420);
  QApplication::processEvents();
  next();
  ASSERT_TRUE(at(OnboardingStatus::generalLayout));
  next();
  ASSERT_TRUE(at(OnboardingStatus::store));
  QScrollArea* scroll = scrollOf(OnboardingStatus::store);
  ASSERT_NE(scroll, nullptr);
  // 20 characters times 13 is 260, and still 259 without the trailing blank, so it is over the
  // limit of 255 either way. The town below has 256, the shortest length that is refused.
  const QString street = QStringLiteral("Industriestraße 45a ").repeated(13);  // 260 letters
  field("street")->setText(street);
  field("city")->setText(QString(256, QLatin1Char('x')));
  QScrollBar* bar = scroll->verticalScrollBar();
  ASSERT_TRUE(waitFor([&] { return bar->maximum() > 100; })) << bar->maximum();
  bar->setValue(bar->maximum());
  // Moves the widget's rectangle into viewport coordinates and asks for all of it to fit; a field
  // that is partly cut off counts as out of sight.
  const auto inSight = [&](QWidget* w) {
    const QRect shown(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
    return scroll->viewport()->rect().contains(shown);
  };
  // Both fields must start hidden, otherwise the later check could pass without the page having
  // scrolled.
  ASSERT_FALSE(inSight(field("street")));
  ASSERT_FALSE(inSight(field("city")));
  next();
  ASSERT_TRUE(waitUntilHandled(bloc));
  EXPECT_EQ(bloc->state().status, OnboardingStatus::store);
  EXPECT_EQ(field("street")->error(), QStringLiteral("Straße und Hausnummer: höchstens 255 Zeichen"));
  // One attempt marks both fields; checking does not stop at the first error.
  EXPECT_EQ(field("city")->error(), QStringLiteral("Ort: höchstens 255 Zeichen"));
  // The last failing field holds the focus, as in every form.
  EXPECT_TRUE(waitFor([&] { return inSight(field("city")); }));
  // The focus sits on the inner editor, not on the field around it. focusWidget() also answers
  // when the window is not the active one, so the check does not depend on the desktop.
  EXPECT_EQ(page->focusWidget(), field("city")->editor());
  EXPECT_EQ(field("street")->text(), street);
  EXPECT_EQ(storeDocument().value("street", ""), "Hauptstr. 1");
}

TEST_F(OnboardingPage, AFailedTemplateIsSkippedOrTriedAgain) {
  // A package whose file is gone: the import function refuses it.
  server->createDocument(ids::templateDatabase, ids::deviceCategories, "unique()",
                         Json{{"categoryName", "Kaputt"},
                              {"deviceCount", 1},
                              {"kvxId", "template_gone"},
                              {"description", "fehlt"}},
                         std::nullopt);
  open();
  // Jumps to the step by event instead of clicking through the earlier ones; at() still waits
  // until the packages are loaded.
  bloc->add(MoveToScreen{OnboardingStatus::selectDevicesToLoad});
  ASSERT_TRUE(at(OnboardingStatus::selectDevicesToLoad));
  const auto devices = *bloc->state().deviceCategories;
  ASSERT_EQ(devices.size(), 10u);
  // Looked up by name, so the test does not depend on where the list puts the added package.
  int broken = -1;
  for (int i = 0; i < 10; ++i)
    if (devices[i].categoryName == "Kaputt") broken = i;
  ASSERT_GE(broken, 0);
  // Picks two intact packages beside the broken one: with broken at 4 they are 0 and 9, at 0 they
  // are 1 and 9, at 9 they are 0 and 8. They are selected as first, broken, third, which puts the
  // failure in the middle of the import.
  const int first = broken == 0 ? 1 : 0, third = broken == 9 ? 8 : 9;
  for (int i : {first, broken, third}) bloc->add(SelectDeviceCategory{devices[i]});
  bloc->add(MoveToScreen{OnboardingStatus::uploading});
  // The status stays uploading after a failure, so the retry button is the sign that the import
  // has stopped.
  ASSERT_TRUE(waitFor([&] {
    QApplication::processEvents();
    return page->findChild<QWidget*>("onboarding.retry") != nullptr;
  }));
  const long long afterFirst = packageCount(devices[first].categoryName);
  EXPECT_EQ(count(ids::devices), afterFirst);  // the first is in, the third untouched
  // Only the finished package is recorded as successful; the unchanged device count after the next
  // attempt shows that it is not imported again.
  EXPECT_EQ(bloc->state().successfulDeviceCategories, std::vector{devices[first]});
  EXPECT_EQ(bloc->state().status, OnboardingStatus::uploading);
  EXPECT_TRUE(text(page.get(), "onboarding.failure").contains("Kaputt"));
  EXPECT_TRUE(barText().contains("Fehler beim Hochladen der Gerätedatenbank für Kaputt"));

  // Skipped: the end; back from there tries again and stops at the same package.
  QTest::mouseClick(find<QPushButton>(page.get(), "onboarding.skip"), Qt::LeftButton);
  ASSERT_TRUE(at(OnboardingStatus::finished));
  back();
  ASSERT_TRUE(waitFor([&] {
    QApplication::processEvents();
    return bloc->state().uploadFailure && page->findChild<QWidget*>("onboarding.retry");
  }));
  EXPECT_EQ(count(ids::devices), afterFirst);

  // The file is there now: retry imports the rest, the first not again.
  server->createFile(ids::transferFiles, "template_gone", "gone.kvx",
                     R"({"devices":[{"group":"Tablet","manufacturer":"Acme","modell":"T1"}]})",
                     std::nullopt);
  // The new file has the id named in the broken package's kvxId, so the very package that failed
  // can now be read.
  QTest::mouseClick(find<QPushButton>(page.get(), "onboarding.retry"), Qt::LeftButton);
  ASSERT_TRUE(at(OnboardingStatus::finished));
  // The 1 is the single tablet in the new file; the third package follows because the import
  // carries on after the one that had stopped it.
  EXPECT_EQ(count(ids::devices), afterFirst + 1 + packageCount(devices[third].categoryName));
  EXPECT_FALSE(bloc->state().error);  // the failure was shown once
}

TEST_F(OnboardingPage, AFailedFinalWriteKeepsTheWizardAndItsData) {
  open();
  // Sets the shop data without the form. No packages are selected, so the wizard can move to its
  // end without importing anything.
  bloc->add(ChangeOnboardingShopData{{.storeName = "Neu",
                                      .street = "Weg 2",
                                      .plz = "04109",
                                      .city = "Leipzig",
                                      .telephoneNumber = "0341 1",
                                      .email = "neu@example.de"}});
  bloc->add(MoveToScreen{OnboardingStatus::finished});
  ASSERT_TRUE(at(OnboardingStatus::finished));
  // The shop's document cannot be written for the moment.
  const Json kept = storeDocument();
  // With the document gone the final write has nothing to update. Its content was read just
  // before, because it is needed to put the document back.
  server->deleteDocument(ids::globalDatabase, ids::stores, storeId);
  next();
  ASSERT_TRUE(waitFor([&] {
    QApplication::processEvents();
    return barText().contains("Die Daten des Shops konnten nicht gespeichert werden");
  }));
  EXPECT_EQ(closes, 0);
  EXPECT_EQ(bloc->state().status, OnboardingStatus::finished);
  // The entered data must survive in the state, because the second attempt sends it without
  // anything being typed again.
  EXPECT_EQ(bloc->state().shop.storeName, "Neu");

  // Names starting with "$", such as "$id", belong to the server and are left out when the
  // document is created anew. The loop walks over kept and erases from data, since erasing from
  // the object being walked would invalidate the iterator.
  Json data = kept;
  for (auto it = kept.begin(); it != kept.end(); ++it)
    if (!it.key().empty() && it.key()[0] == '$') data.erase(it.key());
  // The new document needs its rights set again: read for loading it and update for the wizard's
  // second save.
  const std::string team = "team:" + teamId;
  server->createDocument(ids::globalDatabase, ids::stores, storeId, data,
                         std::vector<std::string>{"read(\"" + team + "\")",
                                                  "update(\"" + team + "\")"});
  next();
  EXPECT_EVENTUALLY_EQ(closes, 1);
  EXPECT_EQ(storeDocument().value("storeName", ""), "Neu");
  // Compared as text, so the leading zero has to survive.
  EXPECT_EQ(storeDocument().value("plz", ""), "04109");
  EXPECT_EQ(storeDocument().value("FirstTime", true), false);
}

}  // namespace
}  // namespace korvanto::test
