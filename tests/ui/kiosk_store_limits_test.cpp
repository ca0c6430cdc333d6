// The front ends take no text the shop cannot keep. The kiosk: each step stops at its
// over-long texts with the reason at the field, and a submission the store refuses anyway
// names the field in German, leads back to it and keeps the signature the customer gave.
// The offer editor and the partner portal's forms: every field past its limit is marked
// at once and nothing is written.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>

#include "components/custom_dialog.h"
#include "components/message_bar.h"
#include "components/page_host.h"
#include "components/text_field.h"
#include "core/utils/store_limits.h"
#include "features/front_ends/offers/screens/add_offer_screen.h"
#include "features/front_ends/portal/dialogs/portal_dialogs.h"
#include "features/front_ends/portal/screens/third_party_job.h"
#include "features/front_ends/widgets/signature_capture.h"
#include "functions/external/external_fixture.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "ui/front_end_fixture.h"
#include "ui/kiosk_fixture.h"

namespace korvanto::test {
namespace {

// Drives the real widgets against a test server and checks the error at the field, the state of
// the bloc and the documents in the store. The kiosk fixture holds one KioskEntry, which
// openOnDetails must create before the other helpers are used, since they reach fields, texts and
// status through it. Its tests walk from the details over the customer data to the summary and the
// submission. The offer and portal fixtures further down drive their own screens: over-long input
// comes first, then, for the offer and the history entry, a text that just fits and is read back
// from the store.
class KioskStoreLimitsTest : public KioskUiTest {
 protected:
  std::unique_ptr<KioskEntry> entry;

  // The online kiosk on the details step, the Z1 with its display broken.
  void openOnDetails() {
    // The helpers that use ASSERT macros return void because a failed ASSERT leaves the function
    // with a plain return.
    KioskShop current = shop();
    // Set before the shop is captured by loadShop below. The third test leaves the details step
    // without ever giving a code.
    current.store->forcePin = false;
    auto bloc = makeBloc(user, true,
                         {.storeId = storeId,
                          .loadShop = [current](const std::string&) { return current; },
                          .saveReceipt = [](const Job&, const Customer&, const Device&,
                                            const Store&, const std::string&) {
                            // Only a file name is returned, so no receipt is written to disk when
                            // a job is submitted.
                            return std::string("Auftrag.pdf");
                          }});
    entry = std::make_unique<KioskEntry>(bloc, KioskEntryOptions{});
    entry->resize(1200, 900);
    entry->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(entry.get()));
    // The choices below are looked up in the state, so the shop's catalogue has to be there first.
    ASSERT_TRUE(waitFor([&] { return bloc->state().catalogueShop == storeId; }));
    entry->openHost();
    bloc->add(KioskChangeGroup{"Smartphone"});
    bloc->add(KioskChangeManufacturer{"Zeta"});
    bloc->add(KioskChangeDevice{deviceNamed(bloc->state(), "Z1")});
    // faultNamed reads the state at the moment it is called, so the faults for the Z1 must have
    // arrived before one is picked.
    ASSERT_TRUE(waitFor([&] { return bloc->state().validErrors.size() == 4; }));
    bloc->add(KioskSelectError{faultNamed(bloc->state(), "Display")});
    bloc->add(KioskNextStep{});
    ASSERT_TRUE(waitFor([&] { return shown(entry.get(), "kioskStep.notes") != nullptr; }));
  }
  // The members are pointers to the texts the kiosk works with: what a test sets through them
  // turns up in the fields, and what is typed can be read back from them.
  KioskTexts texts() { return entry->bloc()->state().texts; }
  // The step's name plus "Field" is the object name of the text field. The result is null while no
  // such field exists, which is why waits test the pointer first.
  CustomTextField* field(const QString& name) {
    return entry->findChild<CustomTextField*>(name + QStringLiteral("Field"));
  }
  KioskStatus status() { return entry->bloc()->state().status; }
  void pressNext() {
    auto* next = shown(entry.get(), "kioskStep.next");
    ASSERT_NE(next, nullptr);
    QTest::mouseClick(next, Qt::LeftButton);
  }
  // Sets the text and types one more letter at its end, as the customer's last key.
  void typeOnto(const QString& name, KioskText* text, const QString& before, const QString& key) {
    // The text is set on the model and the helper waits until the field shows it; otherwise the
    // update could arrive after the typed key and overwrite it.
    text->setText(before);
    ASSERT_TRUE(waitFor([&] { return field(name) && field(name)->text() == before; }));
    QWidget* editor = field(name)->editor();
    editor->setFocus();
    // Both key presses put the cursor behind the last letter, so that the key is appended and not
    // inserted somewhere in the text.
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClicks(editor, key);
  }
  void fillPerson() {
    // The salutation, telephone and e-mail are left alone: the third test reaches the summary with
    // those three empty. The city is set last, so a test that waits for it in its field knows the
    // others were set before.
    const auto& t = texts();
    t.firstName->setText(std::string("Erika"));
    t.lastName->setText(std::string("Muster"));
    t.street->setText(std::string("Hauptstraße 12a"));
    t.plz->setText(std::string("20095"));
    t.city->setText(std::string("Hamburg"));
  }
  // Signs on the pad of the dialog that "Auftrag abschicken" opens.
  void signAndConfirm() {
    ASSERT_TRUE(waitFor([] { return topDialog("kioskSignature") != nullptr; }));
    auto* pad = topDialog("kioskSignature")->findChild<SignatureCapture*>("kioskSignature.pad");
    ASSERT_NE(pad, nullptr);
    // The stroke is one press, moves in steps of 4 pixels and one release. The height follows x %
    // 30, so it zigzags: x = 20 gives y = 160, x = 32 gives y = 142.
    QTest::mousePress(pad, Qt::LeftButton, {}, QPoint(20, 150));
    for (int x = 20; x <= 200; x += 4) QTest::mouseMove(pad, QPoint(x, 140 + (x % 30)));
    QTest::mouseRelease(pad, Qt::LeftButton, {}, QPoint(200, 150));
    QTest::mouseClick(shown(topDialog("kioskSignature"), "kioskSignature.confirm"), Qt::LeftButton);
    // The dialog must be gone before the caller goes on, since a test later takes an open
    // signature dialog as a sign that a new signature is wanted.
    ASSERT_TRUE(waitFor([] { return topDialog("kioskSignature") == nullptr; }));
  }
  void pressSubmit() {
    // The button belongs to the summary and may appear a little after the status has changed,
    // hence the wait.
    ASSERT_TRUE(waitFor([&] { return shown(entry.get(), "kioskStep.submit") != nullptr; }));
    QTest::mouseClick(shown(entry.get(), "kioskStep.submit"), Qt::LeftButton);
  }
  QString barText() {
    // Without a bar the text is empty, so a check for a missing phrase passes then too. The third
    // test therefore waits for the expected text first.
    auto* bar = MessageBar::shownIn(entry.get());
    return bar ? bar->text() : QString();
  }
};

TEST_F(KioskStoreLimitsTest, EachStepStopsAtTheStoresLimitAndTheTextsArriveWholeAtIt) {
  openOnDetails();
  // Binding the returned copy to a reference keeps it alive to the end of the test, and with it
  // the texts that the raw pointers in the table point to.
  const auto& t = texts();
  struct Capped {
    KioskStatus step;
    const char* name;
    KioskText* text;
    int limit;
    QString message;
  };
  const QString shortCap = QStringLiteral(": höchstens 255 Zeichen");
  // The order matters twice: the rows follow the order of the steps, because the loop below only
  // moves forward, and rows 3 and 6, the last name and the city, are picked by index after it.
  const std::vector<Capped> capped{
      {KioskStatus::enterDetails, "kioskStep.imei", t.imeiSn.get(), 255,
       QStringLiteral("IMEI / Seriennummer") + shortCap},
      {KioskStatus::enterCustomerData, "kioskStep.anrede", t.anrede.get(), 255,
       QStringLiteral("Anrede") + shortCap},
      {KioskStatus::enterCustomerData, "kioskStep.firstName", t.firstName.get(), 255,
       QStringLiteral("Vorname") + shortCap},
      {KioskStatus::enterCustomerData, "kioskStep.lastName", t.lastName.get(), 255,
       QStringLiteral("Nachname") + shortCap},
      {KioskStatus::enterCustomerData, "kioskStep.street", t.street.get(), 255,
       QStringLiteral("Straße und Hausnummer") + shortCap},
      {KioskStatus::enterCustomerData, "kioskStep.plz", t.plz.get(), 255,
       QStringLiteral("PLZ") + shortCap},
      {KioskStatus::enterCustomerData, "kioskStep.city", t.city.get(), 255,
       QStringLiteral("Ort") + shortCap},
      {KioskStatus::enterCustomerData, "kioskStep.telephone", t.telephone.get(), 255,
       QStringLiteral("Telefon") + shortCap},
      {KioskStatus::enterCustomerData, "kioskStep.email", t.email.get(), 255,
       QStringLiteral("E-Mail") + shortCap},
  };
  // The e-mail address stays one: its letters go before the "@", the letter past the limit
  // after the domain.
  auto fill = [](const Capped& c, int length) {
    // The domain counts towards the length: for 255 it is 11 characters, so 244 letters are put
    // before it.
    const QString domain = QStringLiteral("@example.de");
    if (QString::fromLatin1(c.name) == QStringLiteral("kioskStep.email"))
      return QString(length - domain.size(), QLatin1Char('a')) + domain;
    return QString(length, QLatin1Char('a'));
  };
  for (const auto& c : capped) {
    SCOPED_TRACE(c.name);
    // True only for the first customer row. The person's texts are filled before the step opens,
    // so an empty required field does not get in the way of the length under test.
    if (status() != c.step) {
      // Every text of the step before is at its limit now: the step goes on.
      if (c.step == KioskStatus::enterCustomerData) fillPerson();
      pressNext();
      ASSERT_TRUE(waitFor([&] { return status() == c.step; }));
      ASSERT_TRUE(waitFor([&] { return field(QString::fromLatin1(c.name)) != nullptr; }));
    }
    const QString name = QString::fromLatin1(c.name);
    // Exactly at the limit, 255 characters; only the typed x makes it 256.
    const QString over = fill(c, c.limit);
    typeOnto(name, c.text, over, QStringLiteral("x"));
    // Shows that the field does not silently cut the last letter. If it did, there would be no
    // over-long text and the error below would not be tested.
    ASSERT_EQ(storeLength(field(name)->text()), c.limit + 1);
    const QString typed = field(name)->text();
    pressNext();
    // Read without waiting: the error has to be there as soon as the click returns.
    EXPECT_EQ(field(name)->error(), c.message);
    // An unchanged status proves something only once the bloc has worked through its events;
    // checked earlier, it would pass even if the step were about to change.
    ASSERT_TRUE(waitUntilHandled(entry->bloc()));
    EXPECT_EQ(status(), c.step);
    EXPECT_EQ(c.text->qtext(), typed);  // kept for the customer to shorten
    // At the limit the text goes.
    c.text->setText(over);
    // The field must show the shorter text again before the next row presses the button, or this
    // row's error would still hold the step.
    ASSERT_TRUE(waitFor([&] { return field(name)->text() == over; }));
  }
  // Two texts past the limit at once: both fields say so.
  typeOnto(QStringLiteral("kioskStep.lastName"), t.lastName.get(), fill(capped[3], 255),
           QStringLiteral("x"));
  typeOnto(QStringLiteral("kioskStep.city"), t.city.get(), fill(capped[6], 255),
           QStringLiteral("x"));
  pressNext();
  EXPECT_EQ(field(QStringLiteral("kioskStep.lastName"))->error(), QStringLiteral("Nachname") + shortCap);
  EXPECT_EQ(field(QStringLiteral("kioskStep.city"))->error(), QStringLiteral("Ort") + shortCap);
  ASSERT_TRUE(waitUntilHandled(entry->bloc()));
  EXPECT_EQ(status(), KioskStatus::enterCustomerData);
  t.lastName->setText(fill(capped[3], 255));
  t.city->setText(fill(capped[6], 255));
  // The city was set after the last name. Its length drops from 256 to 255 here, so the size alone
  // tells the new text from the old.
  ASSERT_TRUE(waitFor([&] { return field(QStringLiteral("kioskStep.city"))->text().size() == 255; }));
  pressNext();
  ASSERT_TRUE(waitFor([&] { return status() == KioskStatus::summary; }));

  pressSubmit();
  signAndConfirm();
  // If the submission does not go through, the bloc's message is printed with the failure.
  ASSERT_TRUE(waitFor([&] { return status() == KioskStatus::submitted; }))
      << entry->bloc()->state().message.value_or("-");
  const Json job = server->listDocuments(shopDb, ids::jobs, {}).documents.at(0);
  const Json customer = server->listDocuments(shopDb, ids::customers, {}).documents.at(0);
  // Every text was left at 255 by the loop, which also replaced the values of fillPerson, so the
  // store must hold them uncut. The postcode is 255 letters as well: only the length counts here.
  EXPECT_EQ(job.value("imei", ""), t.imeiSn->text());
  for (const char* key : {"anrede", "firstName", "lastName", "street", "plz", "city", "telephone",
                          "email"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(storeLength(customer.value(key, std::string())), 255);
  }
}

TEST_F(KioskStoreLimitsTest, TheLockCodeAndTheApprovalStopTooAtWhatTheJobKeeps) {
  openOnDetails();
  // The code is typed in its dialog, which keeps it until it fits.
  QTest::mouseClick(shown(entry.get(), "kioskStep.password"), Qt::LeftButton);
  ASSERT_TRUE(waitFor([] { return topDialog("kioskPasswordType") != nullptr; }));
  QTest::mouseClick(shown(topDialog("kioskPasswordType"), "kioskPasswordType.text"), Qt::LeftButton);
  ASSERT_TRUE(waitFor([] { return topDialog("kioskCode") != nullptr; }));
  // The field is named kioskCode.field, and the usual ending gives the doubled word.
  auto* code = topDialog("kioskCode")->findChild<CustomTextField*>("kioskCode.fieldField");
  ASSERT_NE(code, nullptr);
  // 255 sevens and one typed 8 make 256, one more than fits.
  code->setText(QString(255, QLatin1Char('7')));
  QTest::keyClick(code->editor(), Qt::Key_End);
  QTest::keyClicks(code->editor(), QStringLiteral("8"));
  QTest::mouseClick(shown(topDialog("kioskCode"), "kioskCode.save"), Qt::LeftButton);
  EXPECT_EQ(code->error(), QStringLiteral("Passwort: höchstens 255 Zeichen"));
  EXPECT_NE(topDialog("kioskCode"), nullptr);
  // The refused code must not reach the state while the dialog stays open.
  EXPECT_EQ(entry->bloc()->state().password, "");

  // A code that slipped past the dialog stops the step, said under the code's button; an
  // approval whose amount the job cannot keep stops it at its field.
  topDialog("kioskCode")->reject();
  ASSERT_TRUE(waitFor([] { return topDialog("kioskCode") == nullptr; }));
  // The dialog for the kind of code may still be open beneath the one just closed, or already be
  // gone; either way none may cover the step for the next click.
  if (auto* type = topDialog("kioskPasswordType")) type->reject();
  // Written straight into the text, so the check in the dialog is passed by and the step has to
  // find the 256 characters itself.
  texts().code->setText(QString(256, QLatin1Char('7')));
  texts().repairCost->setText(QString(300, QLatin1Char('9')));
  // The code has a button on this step and no field to wait for, so the wait is on the amount,
  // which was set after it.
  ASSERT_TRUE(waitFor([&] { return field(QStringLiteral("kioskStep.repairCost"))->text().size() == 300; }));
  pressNext();
  EXPECT_EQ(field(QStringLiteral("kioskStep.repairCost"))->error(),
            QStringLiteral("Freigabe bis (in €): höchstens 255 Zeichen"));
  EXPECT_EQ(text(entry.get(), "kioskStep.codeError"), QStringLiteral("Passwort: höchstens 255 Zeichen"));
  // Sent to the bloc directly and not through the button, so the bloc has to hold the step by
  // itself as well.
  entry->bloc()->add(KioskNextStep{});
  ASSERT_TRUE(waitUntilHandled(entry->bloc()));
  EXPECT_EQ(status(), KioskStatus::enterDetails);
  texts().code->setText(QString(255, QLatin1Char('7')));
  texts().repairCost->setText(std::string("129,5"));
  // Five characters instead of 300: the field has taken the new amount.
  ASSERT_TRUE(waitFor([&] { return field(QStringLiteral("kioskStep.repairCost"))->text().size() == 5; }));
  pressNext();
  EXPECT_EVENTUALLY_EQ(status(), KioskStatus::enterCustomerData);
}

TEST_F(KioskStoreLimitsTest, ARefusedSubmissionNamesTheFieldLeadsBackAndKeepsTheSignature) {
  // The shop keeps shorter streets than the kiosk knows of: the store refuses the value.
  auto attributes = server->collectionAttributes(shopDb, ids::customers);
  for (auto& a : attributes)
    if (a.key == "street") a.size = 10;
  server->setCollectionAttributes(shopDb, ids::customers, attributes);

  openOnDetails();
  pressNext();
  ASSERT_TRUE(waitFor([&] { return status() == KioskStatus::enterCustomerData; }));
  fillPerson();  // "Hauptstraße 12a": 15 letters
  ASSERT_TRUE(waitFor([&] { return field(QStringLiteral("kioskStep.city")) &&
                                   field(QStringLiteral("kioskStep.city"))->text() == "Hamburg"; }));
  // The kiosk lets the 15 letters through, as its own limit is still the higher one; the store
  // refuses them only on submission.
  pressNext();
  ASSERT_TRUE(waitFor([&] { return status() == KioskStatus::summary; }));
  pressSubmit();
  signAndConfirm();

  // Back on the step with the street, which says why; the cause in German, nothing filed.
  const QString why = QStringLiteral("Straße und Hausnummer: höchstens 10 Zeichen");
  ASSERT_TRUE(waitFor([&] { return status() == KioskStatus::enterCustomerData; }))
      << entry->bloc()->state().message.value_or("-");
  // The field is looked up anew on each try, since the step has just come back and its widgets may
  // not be there yet.
  ASSERT_TRUE(waitFor([&] {
    auto* street = field(QStringLiteral("kioskStep.street"));
    return street && street->error() == why;
  }));
  EXPECT_EVENTUALLY_EQ(barText().contains(why), true);
  // The bar must name the field and not fall back on a general text about the shop's data.
  EXPECT_FALSE(barText().contains(QStringLiteral("Die Daten des Shops")));
  EXPECT_EQ(texts().street->text(), "Hauptstraße 12a");
  // The refused customer must leave neither a customer nor a job behind.
  EXPECT_EQ(count(ids::jobs), 0);
  EXPECT_EQ(count(ids::customers), 0);
  // Unchanged, the street still does not go.
  pressNext();
  // The step now stops at 10 by itself, before anything is sent again: the limit named by the
  // refusal has taken the place of the 255 used before.
  EXPECT_EQ(field(QStringLiteral("kioskStep.street"))->error(), why);
  ASSERT_TRUE(waitUntilHandled(entry->bloc()));
  EXPECT_EQ(status(), KioskStatus::enterCustomerData);

  // The first name is part of what was signed: changed, a new signature is asked for.
  texts().street->setText(std::string("Hauptstr."));
  texts().firstName->setText(std::string("Erik"));
  ASSERT_TRUE(waitFor([&] { return field(QStringLiteral("kioskStep.firstName"))->text() == "Erik"; }));
  pressNext();
  ASSERT_TRUE(waitFor([&] { return status() == KioskStatus::summary; }));
  pressSubmit();
  // The dialog opening again is the proof that the first signature was not used for the changed
  // name. Cancelling it must file nothing.
  ASSERT_TRUE(waitFor([] { return topDialog("kioskSignature") != nullptr; }));
  QTest::mouseClick(shown(topDialog("kioskSignature"), "kioskSignature.cancel"), Qt::LeftButton);
  ASSERT_TRUE(waitFor([] { return topDialog("kioskSignature") == nullptr; }));
  EXPECT_EQ(count(ids::jobs), 0);

  // As signed again, the street alone shorter: the signature given goes with the job.
  texts().firstName->setText(std::string("Erika"));
  pressSubmit();
  ASSERT_TRUE(waitFor([&] { return status() == KioskStatus::submitted; }))
      << entry->bloc()->state().message.value_or("-");
  EXPECT_EQ(topDialog("kioskSignature"), nullptr);
  const Json job = server->listDocuments(shopDb, ids::jobs, {}).documents.at(0);
  // The job keeps the id of the signature file. Loading that file as an image shows that a real
  // picture was stored and not just an id.
  const std::string signature = job.value("signatureIDCreated", "");
  ASSERT_FALSE(signature.empty());
  QImage signed_;
  ASSERT_TRUE(signed_.loadFromData(QByteArray::fromStdString(
      backend::Storage(user).getFileDownload(ids::signatureImages, signature))));
  EXPECT_EQ(server->listDocuments(shopDb, ids::customers, {}).documents.at(0).value("street", ""),
            "Hauptstr.");
}

// The visible control of that name under root.
QWidget* frontEndShown(QWidget* root, const char* name) {
  // Several widgets can carry the same name, for instance on hidden pages, so the first visible
  // one is taken; null if none is visible.
  for (auto* w : root->findChildren<QWidget*>(QString::fromLatin1(name)))
    if (w->isVisible()) return w;
  return nullptr;
}

// TEST_F takes the suite's name from the fixture, so the empty class gives the offer test a suite
// of its own on the shared set-up.
class OfferStoreLimitsTest : public FrontEndTest {};

TEST_F(OfferStoreLimitsTest, TheEditorMarksEveryTextPastItsLimitAndSavesThemWholeAtIt) {
  auto repo = std::make_shared<AppwriteOfferRepository>(user);
  auto bloc = std::make_shared<AddOfferBloc>(0xFF4042E2u, 0xFF00897Bu, repo, std::nullopt,
                                             std::nullopt);
  StackedPageHost host;
  host.addWidget(new QWidget);
  host.resize(1100, 800);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  // A QPointer turns null when the page is deleted. Saving may close the page, and the end of the
  // test checks for that.
  QPointer<AddOfferScreen> page(new AddOfferScreen(bloc));
  host.openPage(page);
  auto input = [&](const char* name) {
    return page->findChild<CustomTextField*>(QString::fromLatin1(name) + QStringLiteral("Field"));
  };
  const QString over(256, QLatin1Char('a')), fits(255, QLatin1Char('a'));
  const std::vector<std::pair<const char*, QString>> capped{
      {"offer.name", QStringLiteral("Angebotsname")},
      {"offer.line1", QStringLiteral("Zeile 1")},
      {"offer.line2", QStringLiteral("Zeile 2")},
      {"offer.line3", QStringLiteral("Zeile 3")}};
  for (const auto& [name, label] : capped) {
    ASSERT_NE(input(name), nullptr) << name;
    // The first round types key by key, so a field that cut off input at 255 would show up in the
    // text comparison below.
    input(name)->input()->setFocus();
    QTest::keyClicks(input(name)->input(), over);
  }
  QTest::mouseClick(frontEndShown(page.data(), "offer.save"), Qt::LeftButton);
  // One click must mark all four fields; stopping at the first would leave the others without an
  // error.
  for (const auto& [name, label] : capped) {
    EXPECT_EQ(input(name)->error(), label + QStringLiteral(": höchstens 255 Zeichen")) << name;
    EXPECT_EQ(input(name)->text(), over) << name;
  }
  // The count of zero is meaningful only after the bloc has finished; before that a save could
  // still be on its way.
  ASSERT_TRUE(waitUntilHandled(bloc));
  EXPECT_EQ(server->listDocuments(shopDb, ids::offers, {}).total, 0);

  for (const auto& [name, label] : capped) input(name)->setText(fits);
  QTest::mouseClick(frontEndShown(page.data(), "offer.save"), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return server->listDocuments(shopDb, ids::offers, {}).total == 1; }));
  const Json offer = server->listDocuments(shopDb, ids::offers, {}).documents.at(0);
  // The store's keys differ from the names of the fields: offer.name is kept as offerName.
  for (const char* key : {"offerName", "line1", "line2", "line3"})
    EXPECT_EQ(offer.value(key, ""), fits.toStdString()) << key;
  // The page is closed before the bloc, because it works with the bloc as long as it lives.
  if (page) host.closePage(page);
  bloc->close();
}

class PortalStoreLimitsTest : public ExternalTest {
 protected:
  // Id of the stored job, used to read it back from the server and see what the page really wrote.
  std::string jobId;
  std::shared_ptr<ThirdPartyBloc> bloc;
  std::unique_ptr<ThirdPartyJob> page;

  void SetUp() override {
    ExternalTest::SetUp();
    applyTheme(*qApp, Theme::make(ThemeMode::light));
    Job job;
    // The number and the pin must match those in LoadThirdPartyJob below, since the partner's page
    // finds the job by them.
    job.number = "42";
    job.statusId = statusNew;
    job.statusName = "Neu";
    job.modell = "One";
    job.pin = 123456;
    job.deliveryNote = DeliveryNote{{"Partner GmbH", std::nullopt, "Weg 1", "10115 Berlin", "t1"},
                                    "Display tauschen", "Bitte bis Freitag"};
    jobId = add(ids::jobs, job.toEntity().toJson(Customer::empty()));
    // The page works with the guest's access, while the job itself was put into the store
    // directly.
    bloc = std::make_shared<ThirdPartyBloc>(std::make_shared<AppwriteJobRepository>(guest()), "7");
    bloc->add(LoadThirdPartyJob{"42", "123456"});
    page = std::make_unique<ThirdPartyJob>(bloc, ThirdPartyJobOptions{});
    page->resize(1000, 800);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    // The tests open their dialogs at once, so the job has to be loaded by the end of the set-up.
    ASSERT_EVENTUALLY_EQ(bloc->state().status, ThirdPartyStatus::loaded);
  }
  void TearDown() override {
    // Runs even when SetUp stopped at a failed ASSERT, so page and bloc may be null. The page goes
    // first, because it uses the bloc.
    page.reset();
    if (bloc) bloc->close();
    // Objects marked with deleteLater are destroyed here, before the base fixture takes down what
    // they may still use.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    ExternalTest::TearDown();
  }
  static CustomTextField* input(QWidget* dialog, const char* name) {
    return dialog->findChild<CustomTextField*>(QString::fromLatin1(name) + QStringLiteral("Field"));
  }
};

TEST_F(PortalStoreLimitsTest, EntryAndEstimateMarkEveryTextPastWhatTheJobKeeps) {
  // The entry is kept as one text with the partner's name: the message takes what is left,
  // and the number it names is exactly that.
  CustomDialog* entry = showHistoryEntryDialog(page.get(), bloc, std::nullopt);
  // Both texts are too long: the name by one character, the message because 65,535 leaves no room
  // for the name kept beside it.
  input(entry, "portal.entry.name")->setText(QString(256, QLatin1Char('p')));
  input(entry, "portal.entry.message")->setText(QString(65'535, QLatin1Char('m')));
  QTest::mouseClick(frontEndShown(entry, "portal.entry.confirm"), Qt::LeftButton);
  EXPECT_EQ(input(entry, "portal.entry.name")->error(), QStringLiteral("Ihr Name: höchstens 255 Zeichen"));
  // Only the beginning is compared, since the number depends on the name, which is itself still
  // too long at this point.
  EXPECT_TRUE(input(entry, "portal.entry.message")->error().startsWith(QStringLiteral("Nachricht: höchstens ")));
  input(entry, "portal.entry.name")->setText(QStringLiteral("Partner"));
  QTest::mouseClick(frontEndShown(entry, "portal.entry.confirm"), Qt::LeftButton);
  static const QRegularExpression room(QStringLiteral("^Nachricht: höchstens (\\d+) Zeichen$"));
  // With the short name in place the message's limit is final, and its number is read from the
  // error instead of being worked out here.
  const auto said = room.match(input(entry, "portal.entry.message")->error());
  ASSERT_TRUE(said.hasMatch()) << input(entry, "portal.entry.message")->error().toStdString();
  const int fits = said.captured(1).toInt();
  ASSERT_TRUE(waitUntilHandled(bloc));
  EXPECT_TRUE(bloc->state().jobHistory.value_or(std::vector<JobHistorie>{}).empty());
  // One character over the named number gives the very same message, so the number does not shift
  // with the length of the message. Exactly that number then closes the dialog.
  input(entry, "portal.entry.message")->setText(QString(fits + 1, QLatin1Char('m')));
  QTest::mouseClick(frontEndShown(entry, "portal.entry.confirm"), Qt::LeftButton);
  EXPECT_EQ(input(entry, "portal.entry.message")->error(), said.captured(0));
  input(entry, "portal.entry.message")->setText(QString(fits, QLatin1Char('m')));
  QTest::mouseClick(frontEndShown(entry, "portal.entry.confirm"), Qt::LeftButton);
  ASSERT_TRUE(waitFor([] { return CustomDialog::openDialogs().isEmpty(); }));
  // The entry is looked for in the store only after the page's own save.
  QTest::mouseClick(frontEndShown(page.get(), "portal.save"), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] {
    const Json job = server->getDocument(shopDb, ids::jobs, jobId, {});
    // Each line of the history is a JSON text of its own and has to be parsed before its worker
    // can be compared. A job without a history counts as an empty list.
    for (const auto& line : job.value("historie", Json::array()))
      if (Json::parse(line.get<std::string>()).value("worker", "") == "Partner") return true;
    return false;
  })) << bloc->state().message.value_or("-");
  const Json job = server->getDocument(shopDb, ids::jobs, jobId, {});
  bool whole = false;
  // size() counts bytes, which equals the number of characters because the message consists of
  // plain m letters.
  for (const auto& line : job["historie"])
    whole = whole || Json::parse(line.get<std::string>()).value("message", "").size() ==
                         static_cast<std::size_t>(fits);
  EXPECT_TRUE(whole);
  // Pending deletions are carried out now, so nothing of the first dialog is left waiting when the
  // second opens on the same page.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // The estimate: its texts past their limits, all marked at once; nothing sent.
  CustomDialog* kva = showThirdPartyKvaDialog(page.get(), bloc);
  // A valid price, so that only the three texts below can hold the estimate back.
  input(kva, "portal.kva.price")->setText(QStringLiteral("49,90"));
  input(kva, "portal.kva.description")->setText(QString(65'536, QLatin1Char('d')));
  // 245 letters and the 11 characters of the domain make 256, one too many, while the address
  // keeps its form.
  input(kva, "portal.kva.email")->setText(QString(245, QLatin1Char('e')) + QStringLiteral("@partner.de"));
  input(kva, "portal.kva.phone")->setText(QString(256, QLatin1Char('1')));
  QTest::mouseClick(frontEndShown(kva, "portal.kva.send"), Qt::LeftButton);
  EXPECT_EQ(input(kva, "portal.kva.description")->error(),
            QStringLiteral("Beschreibung: höchstens 65535 Zeichen"));
  EXPECT_EQ(input(kva, "portal.kva.email")->error(), QStringLiteral("E-Mail-Adresse: höchstens 255 Zeichen"));
  EXPECT_EQ(input(kva, "portal.kva.phone")->error(), QStringLiteral("Telefon: höchstens 255 Zeichen"));
  // As above, the bloc must be done before an empty list of estimates means that nothing was sent.
  ASSERT_TRUE(waitUntilHandled(bloc));
  EXPECT_EQ(server->listDocuments(shopDb, ids::partnerEstimates, {}).total, 0);
}

}  // namespace
}  // namespace korvanto::test
