// The kiosk's screens driven like a customer would, on the real container and shop,
// and the online kiosk in a guest process.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolButton>

#include "app/main_window.h"
#include "app/routes/router.h"
#include "app/pages/front_end_pages.h"
#include "app/repositories.h"
#include "components/message_bar.h"
#include "components/text_field.h"
#include "core/config.h"
#include "features/authentication/blocs/store/store_bloc.h"
#include "features/front_ends/widgets/pattern_lock.h"
#include "features/front_ends/widgets/signature_capture.h"
#include "platform/documents/pdf_tools.h"
#include "packages/store_repository/appwrite_store_repository.h"
#include "support/test_env.h"
#include "ui/kiosk_fixture.h"
#include "ui/look_at.h"

namespace korvanto::test {
namespace {

// Plays the customer at the kiosk: clicks and key presses go to the widgets of a KioskEntry, and
// the checks read the page, the state of its bloc and the documents stored on the test server.
// localKiosk builds the page on the signed-in shop, while type, press and status act on whatever
// it shows at that moment. The bloc handles its events after the click has returned, so a test
// waits for the new state or widget before its next step. Tests that need other shop settings
// write them first and build the page afterwards.
class KioskScreenTest : public KioskUiTest {
 protected:
  // The local kiosk's start page on the signed-in shop.
  std::unique_ptr<KioskEntry> localKiosk(std::function<void()> leave = {}) {
    auto bloc = makeBloc(user);
    // The shop is read once, here, and the callback below keeps its own copy. A test that changes
    // the store has to call setStore before localKiosk, or the page works with the old settings.
    KioskShop current = shop();
    auto entry = std::make_unique<KioskEntry>(
        bloc, KioskEntryOptions{.watchShop =
                                    [current](QObject*, std::function<void(const KioskShop&)> changed) {
                                      // The page gets its shop at once and from this call only. No
                                      // later change of the store reaches it this way.
                                      changed(current);
                                    },
                                .leave = std::move(leave)});
    entry->resize(1200, 900);
    entry->show();
    // EXPECT and not ASSERT: a gtest ASSERT returns without a value, which does not compile in a
    // function that returns the entry.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(entry.get()));
    EXPECT_TRUE(waitFor([&] { return entry->bloc()->state().catalogueShop == storeId; }));
    // The page draws the shop a moment after its container has it.
    EXPECT_TRUE(waitUntilHandled(entry->bloc()));
    return entry;
  }
  static void type(QWidget* root, const QString& name, const QString& text) {
    // Callers pass the plain name and the suffix is added here: "kioskStart.pin" finds
    // "kioskStart.pinField". Nothing is cleared before typing, so a second call adds to the text
    // that is there.
    auto* field = root->findChild<CustomTextField*>(name + QStringLiteral("Field"));
    // A failed ASSERT leaves only this helper; the calling test runs on. The name in the message
    // tells which call it was. The same holds for press.
    ASSERT_NE(field, nullptr) << name.toStdString();
    // input() is null for a field that takes its text through multilineInput(), so it has to be
    // tested before either is used.
    if (field->input()) {
      field->input()->setFocus();
      QTest::keyClicks(field->input(), text);
    } else {
      field->multilineInput()->setFocus();
      QTest::keyClicks(field->multilineInput(), text);
    }
  }
  static void press(QWidget* root, const QString& name) {
    // The name is looked up again on each call, because the steps swap their widgets. The click
    // lands in the middle of the widget found.
    auto* w = shown(root, name);
    ASSERT_NE(w, nullptr) << name.toStdString();
    QTest::mouseClick(w, Qt::LeftButton);
  }
  // A reading of this moment. Where a click has to be handled first, it goes into
  // EXPECT_EVENTUALLY_EQ or waitFor, which ask again until it fits.
  static KioskStatus status(KioskEntry& entry) { return entry.bloc()->state().status; }
};

TEST_F(KioskScreenTest, ACustomerChecksInAndSignsWithTheMouse) {
  // Notices long enough that what the customer signs has to scroll.
  std::vector<StoreNotice> notices;
  for (int i = 1; i <= 6; ++i)
    notices.push_back({{}, "Hinweis " + std::to_string(i) +
                               ": Für Datenverlust übernehmen wir keine Haftung. Bitte sichern "
                               "Sie Ihre Daten vor der Abgabe.", false});
  // Written before localKiosk, which takes its copy of the shop when it is called.
  setStore({{"storeNotices", nested::writeList(std::optional(notices))}});
  auto entry = localKiosk();
  press(entry.get(), QStringLiteral("kioskStart.newDevice"));
  ASSERT_TRUE(entry->host());
  // Each wait for a tile list is a check and also the signal to go on: clickTile needs the new
  // tiles in place, and without the wait the next click could meet the list of the step before.
  EXPECT_EVENTUALLY_EQ(tileTexts(entry.get()), (QStringList{"Smartphone", "Tablet"}));
  ASSERT_TRUE(clickTile(entry.get(), "Smartphone"));
  EXPECT_EVENTUALLY_EQ(tileTexts(entry.get()), (QStringList{"Acme", "Zeta"}));
  ASSERT_TRUE(clickTile(entry.get(), "Acme"));
  EXPECT_EVENTUALLY_EQ(tileTexts(entry.get()), (QStringList{"S-Serie", "Sonstige"}));
  ASSERT_TRUE(clickTile(entry.get(), "S-Serie"));
  EXPECT_EVENTUALLY_EQ(tileTexts(entry.get()), (QStringList{"Plus", "Sonstige"}));
  ASSERT_TRUE(clickTile(entry.get(), "Plus"));
  EXPECT_EVENTUALLY_EQ(tileTexts(entry.get()), (QStringList{"Alpha Plus"}));
  ASSERT_TRUE(clickTile(entry.get(), "Alpha Plus"));
  EXPECT_EVENTUALLY_EQ(tileTexts(entry.get()), (QStringList{"Display", "Akku", "Sonstiges"}));
  // The fault names can be on the tiles while the state is still loading. The prices below are
  // read once and without waiting, so loading has to be over first.
  ASSERT_TRUE(waitFor([&] { return !entry->bloc()->state().loading; }));
  {
    const auto& tiles = shownTiles(entry.get())->tileModel()->tiles();
    EXPECT_EQ(tiles[0].price, 49.5);
    EXPECT_EQ(tiles[1].price, 80.0);
    // The fault without a price has an empty optional, which is not the same as a price of 0.
    EXPECT_FALSE(tiles[2].price);
  }
  // The forward arrow does nothing until a fault is chosen.
  press(entry.get(), QStringLiteral("kioskStep.next"));
  ASSERT_TRUE(clickTile(entry.get(), "Display"));
  // One fault is waited for before the second is clicked, which shows that choosing another adds
  // to the selection and does not replace it.
  EXPECT_EVENTUALLY_EQ(entry->bloc()->state().selectedErrors.size(), 1u);
  ASSERT_TRUE(clickTile(entry.get(), "Akku"));
  EXPECT_EVENTUALLY_EQ(entry->bloc()->state().selectedErrors.size(), 2u);
  // Still the same step: neither the early press on the arrow nor the choice of two faults has
  // moved the check-in on.
  EXPECT_EQ(status(*entry), KioskStatus::selectErrors);
  ASSERT_TRUE(waitFor([&] {
    auto* next = shown(entry.get(), "kioskStep.next");
    return next && !next->property("blocked").toBool();
  }));
  press(entry.get(), QStringLiteral("kioskStep.next"));
  EXPECT_EVENTUALLY_EQ(status(*entry), KioskStatus::enterDetails);
  // Looked up anew at each poll, since the field may not exist until the details step is built.
  // Until then the empty text simply does not match and the wait goes on.
  auto repairCost = [&] {
    auto* field = entry->findChild<CustomTextField*>("kioskStep.repairCostField");
    return field ? field->text() : QString();
  };
  // The sum of the two chosen faults, 49.5 + 80.0 = 129.5, shown with a comma and two decimals.
  // The stored job further down has the same sum with a point.
  EXPECT_EVENTUALLY_EQ(repairCost(), QStringLiteral("129,50"));
  ASSERT_TRUE(waitFor([&] { return shown(entry.get(), "kioskStep.imei") != nullptr; }));
  type(entry.get(), "kioskStep.imei", "351234567890123");

  // The shop forces a lock code: without one the step stays and says why.
  ASSERT_TRUE(waitFor([&] { return shown(entry.get(), "kioskStep.password") != nullptr; }));
  // At a phone's width the form is as wide as its column: nothing under the scroll bar.
  entry->resize(480, 800);
  // The layout settles some time after the resize, so a false here only means another try. No
  // visible scroll area may have content wider than its viewport, and the password button has to
  // lie wholly inside its parent.
  EXPECT_TRUE(waitFor([&] {
    for (auto* area : entry->findChildren<QScrollArea*>())
      if (area->isVisible() && area->widget() &&
          area->widget()->width() > area->viewport()->width())
        return false;
    auto* password = shown(entry.get(), "kioskStep.password");
    return password && password->parentWidget()->rect().contains(password->geometry());
  }));
  entry->resize(1200, 900);
  press(entry.get(), QStringLiteral("kioskStep.next"));
  // shownIn gives null while no bar is up, so each poll asks for the bar before its title. Once
  // the title is there the press has been handled, and the status can be read without another
  // wait.
  EXPECT_EVENTUALLY_EQ(MessageBar::shownIn(entry.get()) ? MessageBar::shownIn(entry.get())->title()
                                                         : QString(),
                       QStringLiteral("Passwort leer"));
  EXPECT_EQ(status(*entry), KioskStatus::enterDetails);
  // Taken away so that the next message this test reads, the one about the signature, cannot be
  // mistaken for this one.
  MessageBar::dismissErrors(entry.get());
  press(entry.get(), QStringLiteral("kioskStep.password"));
  // The press returns while the dialog is open, so the test can go on working in it. The pattern
  // dialog then opens from this one, and saving the pattern has to close both.
  ASSERT_TRUE(waitFor([] { return topDialog("kioskPasswordType") != nullptr; }));
  press(topDialog("kioskPasswordType"), QStringLiteral("kioskPasswordType.pattern"));
  ASSERT_TRUE(waitFor([] { return topDialog("kioskPattern") != nullptr; }));
  {
    auto* grid = topDialog("kioskPattern")->findChild<PatternLock*>("kioskPattern.grid");
    ASSERT_NE(grid, nullptr);
    // The mouse goes from point 1 to 3 and is let go at 9, yet the code is "12369": a point lying
    // on the straight way between two others is taken along, 2 between 1 and 3, then 6 between 3
    // and 9. The release alone is enough to reach 9.
    QTest::mousePress(grid, Qt::LeftButton, {}, grid->pointCentre(1).toPoint());
    QTest::mouseMove(grid, grid->pointCentre(3).toPoint());
    QTest::mouseRelease(grid, Qt::LeftButton, {}, grid->pointCentre(9).toPoint());
    press(topDialog("kioskPattern"), QStringLiteral("kioskPattern.save"));
  }
  EXPECT_EVENTUALLY_EQ(entry->bloc()->state().password, "12369");
  EXPECT_TRUE(waitFor([] { return topDialog("kioskPasswordType") == nullptr; }));
  // The step has the code once its forward arrow is no longer grey.
  ASSERT_TRUE(waitFor([&] {
    auto* next = shown(entry.get(), "kioskStep.next");
    return next && !next->property("blocked").toBool();
  }));
  press(entry.get(), QStringLiteral("kioskStep.next"));
  EXPECT_EVENTUALLY_EQ(status(*entry), KioskStatus::enterCustomerData);

  // Required fields empty: the field messages, no step.
  ASSERT_TRUE(waitFor([&] { return shown(entry.get(), "kioskStep.firstName") != nullptr; }));
  type(entry.get(), "kioskStep.lastName", "Muster");
  press(entry.get(), QStringLiteral("kioskStep.next"));
  // Read straight after the click with no wait: the field's message has to be set while the click
  // is being handled, not by a later event of the bloc.
  EXPECT_EQ(entry->findChild<CustomTextField*>("kioskStep.firstNameField")->error(),
            QStringLiteral("Vorname kann nicht leer sein"));
  EXPECT_EQ(status(*entry), KioskStatus::enterCustomerData);
  type(entry.get(), "kioskStep.firstName", "Erika");
  type(entry.get(), "kioskStep.street", "Hauptstr. 1");
  type(entry.get(), "kioskStep.plz", "12345");
  type(entry.get(), "kioskStep.city", "Musterstadt");
  // An address without "@" is no address: the field says so and the step stays.
  type(entry.get(), "kioskStep.email", "abc");
  press(entry.get(), QStringLiteral("kioskStep.next"));
  EXPECT_EQ(entry->findChild<CustomTextField*>("kioskStep.emailField")->error(),
            QStringLiteral("Bitte gültige E-Mail-Adresse eingeben"));
  EXPECT_EQ(status(*entry), KioskStatus::enterCustomerData);
  type(entry.get(), "kioskStep.email", "@example.de");
  press(entry.get(), QStringLiteral("kioskStep.next"));
  EXPECT_EVENTUALLY_EQ(status(*entry), KioskStatus::summary);
  ASSERT_TRUE(waitFor([&] { return shown(entry.get(), "kioskStep.cardCustomer") != nullptr; }));
  EXPECT_EVENTUALLY_EQ(text(entry.get(), "kioskStep.cardJob.line4"), QStringLiteral("Passwort: 12369"));
  EXPECT_EQ(text(entry.get(), "kioskStep.cardCustomer.line1"), QStringLiteral("Name: Erika Muster"));
  // The number the customer typed is there to check as well.
  EXPECT_TRUE(text(entry.get(), "kioskStep.cardDevice.line4").endsWith(": 351234567890123"))
      << text(entry.get(), "kioskStep.cardDevice.line4").toStdString();
  // Narrow, the cards scroll and the submit button stays whole in view; the start page
  // under them holds the window no wider.
  entry->resize(480, 800);
  EXPECT_EVENTUALLY_EQ(entry->width(), 480);
  ASSERT_TRUE(waitFor([&] {
    auto* submit = shown(entry.get(), "kioskStep.submit");
    // visibleRegion leaves out whatever a parent cuts off, so the two rectangles are equal only
    // when no edge of the button is scrolled or clipped away.
    return submit && submit->visibleRegion().boundingRect() == submit->rect();
  }));
  entry->resize(1200, 900);

  // Cancelled signature: the message, no job.
  press(entry.get(), QStringLiteral("kioskStep.submit"));
  ASSERT_TRUE(waitFor([] { return topDialog("kioskSignature") != nullptr; }));
  press(topDialog("kioskSignature"), QStringLiteral("kioskSignature.confirm"));  // empty field
  EXPECT_EVENTUALLY_EQ(MessageBar::shownIn(entry.get()) ? MessageBar::shownIn(entry.get())->title()
                                                         : QString(),
                       QStringLiteral("Unterschrift"));
  // Checked after the message has appeared, when the empty signature has been dealt with. A
  // confirmed but empty field counts as no signature.
  EXPECT_EQ(count(ids::jobs), 0);

  press(entry.get(), QStringLiteral("kioskStep.submit"));
  ASSERT_TRUE(waitFor([] { return topDialog("kioskSignature") != nullptr; }));
  auto* dialog = topDialog("kioskSignature");
  EXPECT_TRUE(text(dialog, "kioskSignature.consent")
                  .contains(QStringLiteral("- Übergabe des Gerätes (Alpha Plus) zur Reparatur der "
                                           "Fehler „Display, Akku“")));
  // Every line of what the customer signs can be scrolled into view.
  auto* consent = dialog->findChild<QLabel*>("kioskSignature.consent");
  ASSERT_NE(consent, nullptr);
  QScrollArea* consentArea = nullptr;
  // Climbs from the label through its parents and stops at the first scroll area. If there is
  // none, the pointer stays null and the ASSERT below ends the test.
  for (QWidget* w = consent; w && !consentArea; w = w->parentWidget())
    consentArea = qobject_cast<QScrollArea*>(w);
  ASSERT_NE(consentArea, nullptr);
  EXPECT_TRUE(waitFor([&] {
    const QWidget* view = consentArea->viewport();
    // Three things have to hold: the viewport lies inside its area, the scroll bar reaches the
    // last line, and no line is cut at the side. For the second, a text that needs 500 pixels in a
    // viewport of 300 asks for a maximum of at least 200.
    return consentArea->rect().contains(view->geometry()) &&
           consent->heightForWidth(view->width()) - view->height() <=
               consentArea->verticalScrollBar()->maximum() &&
           consent->width() <= view->width();
  })) << consent->width() << "x" << consent->height() << " in "
      << consentArea->viewport()->width() << "x" << consentArea->viewport()->height() << " of "
      << consentArea->width() << "x" << consentArea->height();
  EXPECT_GT(consentArea->verticalScrollBar()->maximum(), 0); // the notices make it scroll
  auto* pad = dialog->findChild<SignatureCapture*>("kioskSignature.pad");
  ASSERT_NE(pad, nullptr);
  QTest::mousePress(pad, Qt::LeftButton, {}, QPoint(20, 150));
  // Draws a saw-tooth: y is 150 at x = 20, climbs to 168 at x = 38, drops to 130 at x = 40 and is
  // back at 150 at x = 220. The stroke is 200 pixels wide, which the check of the stored image
  // relies on.
  for (int x = 20; x <= 220; x += 2) QTest::mouseMove(pad, QPoint(x, 150 + (x % 40) - 20));
  QTest::mouseRelease(pad, Qt::LeftButton, {}, QPoint(220, 150));
  press(dialog, QStringLiteral("kioskSignature.confirm"));
  EXPECT_EVENTUALLY_EQ(status(*entry), KioskStatus::submitted);
  EXPECT_EQ(entry->bloc()->state().job->number, "42");
  // An ASSERT, because the next line takes the first document and needs one to be there.
  ASSERT_EQ(count(ids::jobs), 1);
  const Json job = server->listDocuments(shopDb, ids::jobs, {}).documents.at(0);
  EXPECT_EQ(job["code"], "12369");
  EXPECT_EQ(job["repairCost"], "129.50");  // as the job editor writes it
  QImage signature;
  signature.loadFromData(QByteArray::fromStdString(backend::Storage(user).getFileDownload(
                             ids::signatureImages, job["signatureIDCreated"].get<std::string>())),
                         "PNG");
  // The stroke ran from x = 20 to 220, so the stored image cannot be narrower than 200. An image
  // that failed to load has width 0 and fails here too.
  EXPECT_GE(signature.width(), 200);
  EXPECT_TRUE(signature.hasAlphaChannel());
  ASSERT_TRUE(waitFor([&] { return shown(entry.get(), "kioskStep.doneTitle") != nullptr; }));
  // The confirmation names the job's number, for the customer to ask after it.
  EXPECT_EQ(text(entry.get(), "kioskStep.jobNumber"), QStringLiteral("42"));
  EXPECT_NE(shown(entry.get(), "kioskStep.jobNumber"), nullptr);
  lookAt(entry.get(), "kiosk-submitted");

  press(entry.get(), QStringLiteral("kioskStep.finish"));
  EXPECT_EVENTUALLY_EQ(entry->host(), nullptr);
  EXPECT_EVENTUALLY_EQ(status(*entry), KioskStatus::selectGroup);
  // The status is waited for above; by the time the kiosk is back at its first step, no text of
  // the last customer may be left for the next one.
  for (const auto* t : entry->bloc()->state().texts.all()) EXPECT_EQ(t->text(), "");
  EXPECT_EQ(entry->bloc()->state().password, "");
}

// Leaves a check-in half done, with a group chosen, a name and a lock code entered, then unlocks
// with the PIN and checks that the host page is gone and all of it is reset.
TEST_F(KioskScreenTest, EveryWayOutOfTheHostPageResetsTheCheckIn) {
  auto entry = localKiosk();
  auto& bloc = *entry->bloc();
  press(entry.get(), QStringLiteral("kioskStart.newDevice"));
  ASSERT_TRUE(clickTile(entry.get(), "Smartphone"));
  EXPECT_EVENTUALLY_EQ(status(*entry), KioskStatus::selectManufacturer);
  // Set on the text itself, as the name field belongs to a later step than the one shown.
  bloc.state().texts.lastName->setText(std::string("Vorgänger"));
  bloc.add(KioskEnteredCode{"0000"});
  EXPECT_EVENTUALLY_EQ(bloc.state().password, "0000");
  // The PIN card: an empty or wrong PIN leaves nothing, and the card stays to say so.
  entry->showPinCard();
  auto* pin = entry->findChild<CustomTextField*>(QStringLiteral("kioskStart.pinField"));
  ASSERT_NE(pin, nullptr);
  for (const QString& wrong : {QString(), QStringLiteral("1234")}) {
    type(entry.get(), "kioskStart.pin", wrong);
    press(entry.get(), QStringLiteral("kioskStart.pinConfirm"));
    EXPECT_FALSE(entry->unlocked());
    EXPECT_TRUE(entry->pinCardShown());
    EXPECT_EQ(pin->error(), QStringLiteral("PIN falsch"));
    // The refused PIN is wiped. The next entry depends on it, because type only adds: a leftover
    // "1234" would turn the right PIN into "12344711".
    EXPECT_EQ(pin->text(), QString());
  }
  lookAt(entry.get(), "kiosk-pin-wrong");
  type(entry.get(), "kioskStart.pin", "47");
  EXPECT_EQ(pin->error(), QString());  // typing again takes the message away
  // Added to the "47" already in the field, which makes "4711".
  type(entry.get(), "kioskStart.pin", "11");
  press(entry.get(), QStringLiteral("kioskStart.pinConfirm"));
  EXPECT_TRUE(entry->unlocked());
  EXPECT_EQ(entry->host(), nullptr);
  // The host page is gone as soon as the button is pressed, but the reset passes through the bloc
  // and has to be waited for. The name and the status are read after it.
  EXPECT_EVENTUALLY_EQ(bloc.state().password, "");
  EXPECT_EQ(bloc.state().texts.lastName->text(), "");
  EXPECT_EQ(bloc.state().status, KioskStatus::selectGroup);
}

// The local kiosk's own window: closing it (the window's close, Alt+F4) opens the PIN
// card; only the shop's PIN closes it and brings the program's window back.
TEST_F(KioskScreenTest, TheKioskWindowIsLeftOnlyWithThePin) {
  bool left = false;  // before the main window: the kiosk window goes with it
  QWidget main;
  main.resize(600, 400);
  main.show();
  KioskShop current = shop();
  auto bloc = makeBloc(user);
  openKioskWindow(&main, bloc,
                  {.watchShop = [current](QObject*, std::function<void(const KioskShop&)> changed) {
                    changed(current);
                  }},
                  [&] { left = true; });
  // This test's window: one that an earlier test left open must not stand in for it.
  QPointer<QWidget> window;
  KioskEntry* entry = nullptr;
  // Compares the bloc, which belongs to this test alone, and not the object name, which is the
  // same for each kiosk window.
  for (auto* w : QApplication::topLevelWidgets())
    if (auto* e = w->findChild<KioskEntry*>(); e && e->bloc() == bloc) {
      window = w;
      entry = e;
    }
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->objectName(), QStringLiteral("kioskWindow"));
  ASSERT_TRUE(waitFor([&] { return entry->bloc()->state().catalogueShop == storeId; }))
      << "shop " << (entry->bloc()->state().shop.store ? entry->bloc()->state().shop.store->id : "-")
      << ", catalogue of '" << entry->bloc()->state().catalogueShop << "', loading "
      << entry->bloc()->state().loading << ", message "
      << entry->bloc()->state().message.value_or("-");
  ASSERT_TRUE(waitUntilHandled(entry->bloc()));
  EXPECT_TRUE(window->isFullScreen());
  EXPECT_FALSE(main.isVisible());

  window->close();
  EXPECT_TRUE(entry->pinCardShown());
  type(entry, "kioskStart.pin", "1234");
  // Closing the window tries the PIN in the field by itself, without the confirm button. With a
  // wrong one the window and the card both stay.
  window->close();
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(entry->pinCardShown());
  press(entry, QStringLiteral("kioskStart.pinCancel"));
  EXPECT_FALSE(entry->pinCardShown());

  window->close();
  // Works only if the wrong "1234" from before is gone from the field by now, since the keys are
  // added to what is there.
  type(entry, "kioskStart.pin", "4711");
  window->close();  // the PIN in the field: the close goes through
  // The QPointer turns null when the window is deleted, so this waits for its end and not just for
  // it to be hidden.
  ASSERT_TRUE(waitFor([&] { return window.isNull(); }));
  EXPECT_TRUE(left);
  EXPECT_TRUE(main.isVisible());
}

TEST_F(KioskScreenTest, AShopWithoutPinIsNeverLeftAndItsTileRefuses) {
  setStore({{"addCustomerPin", ""}});
  bool left = false;
  auto entry = localKiosk([&] { left = true; });
  entry->showPinCard();
  EXPECT_TRUE(entry->pinCardShown());
  // Three tries to get out follow: confirming with nothing typed, the system's back and Escape.
  // The leave callback must not run for any of them.
  press(entry.get(), QStringLiteral("kioskStart.pinConfirm"));
  EXPECT_FALSE(entry->systemBack());
  QTest::keyClick(entry.get(), Qt::Key_Escape);
  EXPECT_FALSE(left);
  EXPECT_TRUE(entry->pinCardShown());  // Escape only shows the card

  // The settings tile does not open a kiosk that could never be left.
  auto repositories = makeRepositories(user, [](const std::string&) {});
  auto store = std::make_shared<StoreBloc>(repositories.statistics, repositories.store);
  store->add(GetStoreExternalUser{storeId});
  // The store has to be loaded before the tile is tried, so that the refusal below is about the
  // PIN and not about a shop that is not there yet.
  ASSERT_TRUE(waitFor([&] { return store->state().store.has_value(); }));
  QWidget from;
  from.resize(600, 400);
  from.show();
  EXPECT_FALSE(openLocalKiosk(&from, store, repositories));
  EXPECT_EVENTUALLY_EQ(MessageBar::shownIn(&from) ? MessageBar::shownIn(&from)->title() : QString(),
                       QStringLiteral("Kiosk-PIN fehlt"));
  store->close();
}

TEST_F(KioskScreenTest, TheOnlineKioskFollowsTheShopsSwitchAsAGuest) {
  TempDir downloads;
  ScopedEnv dataDir("KORVANTO_DATA_DIR", dir.path());
  ScopedEnv downloadsDir("KORVANTO_DOWNLOADS_DIR", downloads.path());
  ScopedEnv statusPage("KORVANTO_STATUS_PAGE_URL", std::string("https://status.example.de"));
  ScopedEnv appPage("KORVANTO_APP_URL", std::string("https://example.de/app"));
  // Comes after the overrides above, so that the settings are read with them in place.
  config::reload();
  // A staff sign-in stored in the folder, as on the shop's own computer.
  auto staff = backend::EmbeddedBackend::open(dir.path());
  staff->createEmailPasswordSession("inhaber@example.de", "passwort123");

  // Off: the not-found page, and every kiosk action refused to the guest client.
  setStore({{"enableExternalKiosk", false}});
  auto guest = backend::guestClient();
  for (const char* action : {"loadDevices", "loadErrors", "loadDeviceById", "matchCustomer",
                             "matchRegularCustomer", "uploadSignature"}) {
    // A refusal is not a failed call: the execution succeeds and its response body is a JSON text
    // with an "error" entry, so the body is parsed and compared.
    auto answer = Json::parse(backend::Functions(guest)
                                  .createExecution(ids::shopDataService,
                                                   Json{{"storeID", storeId}, {"action", action}}.dump(),
                                                   false)
                                  .at("responseBody")
                                  .get<std::string>());
    EXPECT_EQ(answer["error"], "Kein Zugriff auf die Daten dieses Shops.") << action;
  }
  // The job upload is asked for with a key of its own and not through "action", so the loop above
  // does not cover it.
  auto refused = Json::parse(
      backend::Functions(guest)
          .createExecution(ids::shopDataService,
                           Json{{"storeID", storeId}, {"uploadJob", true}}.dump(), false)
          .at("responseBody")
          .get<std::string>());
  EXPECT_EQ(refused["error"], "Kein Zugriff auf die Daten dieses Shops.");

  AppDeps deps;
  deps.repositories = makeRepositories(staff, [](const std::string&) {});
  deps.client = staff;
  deps.store = std::make_shared<StoreBloc>(deps.repositories.statistics, deps.repositories.store);
  // The staff client and the guest's repositories are handed over separately. The online kiosk has
  // to work through the guest's, although a staff session is stored in the same folder.
  deps.guestRepositories = [] { return makeRepositories(backend::guestClient()); };
  {
    // Lives in a block of its own, so that this window is gone before the switch is turned on and
    // the second one opens the address afresh.
    MainWindow window(deps, QStringLiteral("/frontend/kiosk/store/") + QString::fromStdString(storeId));
    window.show();
    EXPECT_EVENTUALLY_EQ(window.router().location(), QStringLiteral("/404"));
  }

  // On: a check-in as a guest, the stored customer number on the confirmation and the
  // receipt in the Downloads folder.
  setStore({{"enableExternalKiosk", true}});
  MainWindow window(deps, QStringLiteral("/frontend/kiosk/store/") + QString::fromStdString(storeId));
  window.resize(1200, 900);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  KioskEntry* entry = nullptr;
  ASSERT_TRUE(waitFor([&] {
    // The page appears only once the router has built it. Until then findChild gives null, the
    // cast passes the null on and the wait tries again.
    entry = dynamic_cast<KioskEntry*>(window.findChild<QWidget*>(QStringLiteral("kioskStart")));
    return entry && entry->bloc()->state().catalogueShop == storeId;
  }));
  // The name shows once the page has drawn the shop, a moment after the container has it.
  EXPECT_EVENTUALLY_EQ(text(entry, "kioskStart.storeName"), QStringLiteral("Werkstatt"));
  EXPECT_EQ(shown(entry, "kioskStart.back"), nullptr);  // no way out online
  auto bloc = entry->bloc();
  bloc->add(KioskChangeGroup{"Smartphone"});
  bloc->add(KioskChangeManufacturer{"Zeta"});
  bloc->add(KioskChangeDevice{deviceNamed(bloc->state(), "Z1")});
  // faultNamed searches the state at the moment it is called, so the faults of the chosen device
  // have to be there before the next event is put together.
  ASSERT_TRUE(waitFor([&] { return bloc->state().validErrors.size() == 4; }));
  bloc->add(KioskSelectError{faultNamed(bloc->state(), "Display")});
  // Events are queued in the order of the steps: on from the faults, the lock code for the
  // details, on from the details. The third KioskNextStep, after the customer's texts are set,
  // leads to the summary.
  bloc->add(KioskNextStep{});
  bloc->add(KioskEnteredCode{"1"});
  bloc->add(KioskNextStep{});
  const auto& t = bloc->state().texts;
  t.firstName->setText(std::string("Gast"));
  t.lastName->setText(std::string("Kunde"));
  t.street->setText(std::string("Weg 2"));
  t.plz->setText(std::string("20095"));
  t.city->setText(std::string("Hamburg"));
  bloc->add(KioskNextStep{});
  ASSERT_TRUE(waitFor([&] { return bloc->state().status == KioskStatus::summary; }));
  // Up to here only the bloc was driven. The host page has to be open for the confirmation's texts
  // to be found below.
  entry->openHost();
  QImage image(60, 20, QImage::Format_ARGB32);
  image.fill(Qt::black);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  // Hands the PNG over directly, in place of what the signature dialog would deliver.
  bloc->add(KioskCreateJob{png.toStdString()});
  ASSERT_TRUE(waitFor([&] { return bloc->state().status == KioskStatus::submitted; }));
  // A copy, so that the checks of job, customer and receipt all read the same state.
  const KioskState done = bloc->state();
  EXPECT_EQ(done.job->number, "42");
  EXPECT_EQ(done.customer->number, "101");
  ASSERT_TRUE(waitFor([&] { return shown(entry, "kioskStep.step3") != nullptr; }));
  EXPECT_EQ(text(entry, "kioskStep.jobNumber"), QStringLiteral("42"));
  EXPECT_NE(shown(entry, "kioskStep.jobNumber"), nullptr);
  lookAt(entry, "kiosk-submitted-online");
  EXPECT_TRUE(text(entry, "kioskStep.step3").contains(QStringLiteral("\"https://status.example.de\" oder laden Sie sich die App unter \"https://example.de/app\"")));
  EXPECT_TRUE(
      text(entry, "kioskStep.step3")
          .contains(QStringLiteral("Ihre Kundennummer 101 und die Werkstattnummer 7 ein.")));
  EXPECT_TRUE(text(entry, "kioskStep.step2").contains(QStringLiteral("Werkstatt\nA42\nWerkstr. 1\n10115 Berlin")));
  // The file is named after the job's number and lies in the folder set through the environment
  // above.
  const QString receipt = QString::fromStdString(downloads.path()) + QStringLiteral("/Auftrag_42.pdf");
  EXPECT_EQ(QString::fromStdString(done.receiptPath), receipt);
  QFile file(receipt);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::string pdf = pdfText(file.readAll().toStdString());
  EXPECT_NE(pdf.find("42"), std::string::npos) << pdf;
  EXPECT_NE(pdf.find("Gast Kunde"), std::string::npos) << pdf;
  // Where the customer follows the repair: without a front end, the shop's own page.
  EXPECT_NE(pdf.find("/frontend/customer/store/" + storeId + "/42/"), std::string::npos) << pdf;
  deps.store->close();
  config::reload();
}

}  // namespace
}  // namespace korvanto::test
