// The job editor's page: its form, save, prompts, reactions and history, driven by
// objectName over a real container on a provisioned shop.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <functional>
#include <optional>
#include <tuple>

#include "components/app_bar.h"
#include "components/historie_row.h"
#include "components/layout_mode.h"
#include "components/loading_overlay.h"
#include "components/message_bar.h"
#include "features/front_ends/pad/screens/pad_texts.h"
#include "features/jobs/dialogs/third_party_dialog.h"
#include "features/jobs/screens/job_editor/add_job_prompt.h"
#include "features/jobs/screens/job_editor/address_label.h"
#include "platform/pdf/document_files.h"
#include "ui/add_job_screen_fixture.h"
#include "ui/markup_check.h"

namespace korvanto::test {
namespace {

using namespace std::chrono_literals;

class AddJobScreenTest : public AddJobPage {
 protected:
  Error display;

  void SetUp() override {
    AddJobPage::SetUp();
    Error e;
    e.name = "Display gebrochen";
    display = repos.error->createError(e);
  }

  QString messageBarText() {
    MessageBar* bar = nullptr;
    waitFor([&] { return (bar = MessageBar::shownIn(screen)) != nullptr; });
    return bar ? bar->text() : QString();
  }
  bool promptShown() {
    auto* overlay = find<LoadingOverlay>(QStringLiteral("job.promptOverlay"));
    return overlay && overlay->active();
  }
  CustomTextField* cardInput() { return screen->prompt()->cardInput(); }
  // No save reached the container (a choice being committed may have).
  bool noSaveSent() {
    return !wasSeen(AddJobStatus::loading) && !wasSeen(AddJobStatus::awaitingSignature);
  }
};

// The history's names as typed, however they look: "<b>" and links are text.
TEST_F(AddJobScreenTest, RecordTextsShowAsTyped) {
  const Job job = storedJob(accepted, [](Job& j) {
    JobHistorie bold = JobHistorie::empty();
    bold.datum = DateTime::local(2026, 3, 1, 9);
    bold.worker = kTypedBold.toStdString();  // the names are labels, the messages fields
    bold.message = "Angenommen";
    JobHistorie link = bold;
    link.worker = kTypedLink.toStdString();
    j.historie = std::vector<JobHistorie>{bold, link};
  });
  openExistingPage(job);
  ASSERT_TRUE(waitFor([&] { return labelsShowingAsTyped(host.get(), kTypedBold) >= 1; }));
  EXPECT_GE(labelsShowingAsTyped(host.get(), kTypedLink), 1);
}

TEST_F(AddJobScreenTest, EmptyFormNamesEveryMissingInputAndSendsNothing) {
  openPage({}, false);
  field("job.reparaturfreigabe")->setText(QStringLiteral("1,2,3"));
  forgetSeen();
  click("job.save");
  settle();
  const std::pair<const char*, const char*> cases[] = {
      {"job.kunde", "Es muss ein Kunde ausgewählt werden"},
      {"job.geraet", "Es muss ein Gerät ausgewählt werden"},
      {"job.fehler", "Es muss mindestens ein Fehler ausgewählt werden"},
      {"job.imei", "IMEI / Seriennummer kann nicht leer sein"},
      {"job.reparaturfreigabe", "Bitte eine gültige Dezimalzahl eingeben"},
      {"job.status", ""},
      {"job.notizen", ""},
  };
  for (const auto& [name, message] : cases)
    EXPECT_EQ(field(name)->error(), QString::fromUtf8(message)) << name;
  EXPECT_TRUE(noSaveSent());

  // quick mode: the typed customer needs a last name, the serial number is optional
  openPage({.quickMode = true}, false);
  forgetSeen();
  click("job.save");
  settle();
  EXPECT_EQ(field("job.nachname")->error(), QStringLiteral("Nachname kann nicht leer sein"));
  EXPECT_EQ(field("job.imei")->error(), QString());
  EXPECT_TRUE(noSaveSent());
}

TEST_F(AddJobScreenTest, NewJobWaitsForTheSignatureWithTheFormBlockedAndIsSavedWhenSigned) {
  openNewPage();
  bloc->add(AddErrorToList{display});
  settle();
  EXPECT_EQ(find<CustomAppBar>("job.appBar")->title(), QStringLiteral("Auftrag anlegen"));
  EXPECT_TRUE(shown("job.tile.checklist"));
  EXPECT_FALSE(shown("job.tile.kva"));
  type("job.imei", "351234567890123");
  type("job.notizen", "Kunde wartet");
  click("job.save");
  ASSERT_TRUE(waitSeen(AddJobStatus::awaitingSignature));
  settle();
  EXPECT_EQ(jobCount(), 0);
  ASSERT_TRUE(waitFor([&] { return promptShown() && cardInput()->editor()->hasFocus(); }));
  EXPECT_TRUE(find("job.skipSignature")->isVisible());
  EXPECT_FALSE(find("job.promptSave")->isVisible());
  EXPECT_TRUE(screen->prompt()->animation()->running());

  // the pointer does not reach the form while the customer signs
  forgetSeen();
  QWidget* hit = clickOnTop("job.notizen");
  ASSERT_TRUE(hit);
  EXPECT_FALSE(find("job.form")->isAncestorOf(hit));
  EXPECT_TRUE(cardInput()->editor()->hasFocus());
  click("job.save");  // even sent to the button itself
  settle();
  EXPECT_TRUE(noSaveSent());

  padSigns(padRequest());
  ASSERT_TRUE(waitSeen(AddJobStatus::saved));
  settle();
  EXPECT_EQ(messageBarText(), QStringLiteral("Der Auftrag wurde gespeichert."));
  EXPECT_FALSE(promptShown());
  const Job stored = storedJobById(bloc->state().job->id);
  EXPECT_EQ(stored.notes, "Kunde wartet");
  EXPECT_EQ(stored.imei, "351234567890123");
  EXPECT_EQ(stored.repairCost, "");
  EXPECT_FALSE(stored.returnCard);
  EXPECT_EQ(find<CustomAppBar>("job.appBar")->title(),
            QStringLiteral("Auftrag %1 bearbeiten").arg(QString::fromStdString(stored.number)));
  EXPECT_TRUE(shown("job.delete"));
  EXPECT_TRUE(shown("job.returnCard"));
  // The stored job's tiles.
  EXPECT_TRUE(shown("job.tile.kva"));
  EXPECT_TRUE(shown("job.tile.copy"));
}

TEST_F(AddJobScreenTest, KeysDoNotReachTheFormWhileTheCustomerSignsAndTheFocusComesBack) {
  openNewPage();
  bloc->add(AddErrorToList{display});
  settle();
  type("job.imei", "351234567890123");
  type("job.notizen", "Kunde wartet");
  QWidget* notes = field("job.notizen")->editor();
  click("job.saveTop");  // takes no focus: the notes keep it
  ASSERT_TRUE(waitSeen(AddJobStatus::awaitingSignature));
  settle();
  QWidget* form = find("job.form");
  auto focusInForm = [&] {
    QWidget* focus = QApplication::focusWidget();
    return focus && form->isAncestorOf(focus);
  };
  // at once, before the prompt shows and takes the focus
  EXPECT_FALSE(focusInForm());
  QTest::keyClicks(notes, " seit 10 Uhr");
  QTest::keyClicks(field("job.imei")->editor(), "9");
  EXPECT_EQ(text("job.notizen"), QStringLiteral("Kunde wartet"));
  EXPECT_EQ(text("job.imei"), QStringLiteral("351234567890123"));

  ASSERT_TRUE(waitFor([&] { return promptShown() && cardInput()->editor()->hasFocus(); }));
  for (const Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::ShiftModifier}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
    EXPECT_FALSE(focusInForm()) << int(modifiers);
  }

  // refused: the user goes on where they were
  padRefuses(padRequest());
  ASSERT_TRUE(waitSeen(AddJobStatus::error));
  settle();
  EXPECT_FALSE(promptShown());
  EXPECT_TRUE(notes->hasFocus());
  QTest::keyClicks(notes, " seit 10 Uhr");
  EXPECT_EQ(text("job.notizen"), QStringLiteral("Kunde wartet seit 10 Uhr"));
  EXPECT_EQ(jobCount(), 0);
}

TEST_F(AddJobScreenTest, NoSignatureTakesTheScannedCard) {
  openNewPage();
  bloc->add(AddErrorToList{display});
  settle();
  type("job.imei", "351234567890123");
  click("job.saveTop");
  ASSERT_TRUE(waitSeen(AddJobStatus::awaitingSignature));
  padRequest();
  ASSERT_TRUE(waitFor([&] { return cardInput()->editor()->hasFocus(); }));
  QTest::keyClicks(cardInput()->editor(), "4711");
  click("job.skipSignature");
  ASSERT_TRUE(waitSeen(AddJobStatus::saved));
  EXPECT_EQ(storedJobById(bloc->state().job->id).returnCard, "4711");
  EXPECT_TRUE(eventually([&] { return requestsOnThePad().empty(); }));
}

TEST_F(AddJobScreenTest, TitleAndActionsFollowLayoutAndLetterPaper) {
  const Job job = storedJob(accepted);
  struct Case {
    bool mobile, letterPaper, existing;
    QString title;
    bool saveTop, print, printLetter, label, labelSlip, remove;
  };
  const QString number = QString::fromStdString(job.number);
  const Case cases[] = {
      {false, false, false, "Auftrag anlegen", true, false, false, false, false, false},
      {false, false, true, "Auftrag " + number + " bearbeiten", true, true, false, true, true,
       true},
      {false, true, true, "Auftrag " + number + " bearbeiten", true, true, true, true, true, true},
      {true, false, false, "Auftrag anlegen", false, false, false, false, false, false},
      {true, false, true, "Auftrag " + number, false, true, false, false, false, true},
      {true, true, true, "Auftrag " + number, false, false, true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title.toStdString() + (c.mobile ? " mobil" : "") +
                 (c.letterPaper ? " Briefpapier" : ""));
    mobile = c.mobile;
    store.pdfLetter = c.letterPaper ? std::optional<std::string>("briefpapier") : std::nullopt;
    if (c.existing)
      openExistingPage(job);
    else
      openNewPage();
    EXPECT_EQ(find<CustomAppBar>("job.appBar")->title(), c.title);
    EXPECT_EQ(shown("job.saveTop"), c.saveTop);
    EXPECT_EQ(shown("job.print"), c.print);
    EXPECT_EQ(shown("job.printLetter"), c.printLetter);
    EXPECT_EQ(shown("job.label"), c.label);
    EXPECT_EQ(shown("job.labelSlip"), c.labelSlip);
    EXPECT_EQ(shown("job.delete"), c.remove);
    EXPECT_EQ(shown("job.returnCard"), c.existing);
  }
}

// The customer's status address stands whole at a phone's width, and the copy button
// hands on the address itself, without the marks that let it wrap.
TEST_F(AddJobScreenTest, TheStatusAddressWrapsWholeAndIsCopiedAsItIs) {
  const Job job = storedJob(accepted);
  mobile = true;
  setMobileMode(true);
  openPage({.job = job}, true, 480);
  auto* address = find<QLabel>("job.tracking");
  ASSERT_TRUE(waitFor([&] { return address->isVisible() && !address->text().isEmpty(); }));
  ASSERT_TRUE(waitFor([&] {
    return address->parentWidget()->rect().contains(address->geometry()) &&
           address->height() >= address->heightForWidth(address->width());
  }));
  // No line of it is wider than the label.
  const QFontMetrics metrics(address->font());
  for (const QString& part : address->text().split(QChar(0x200B)))
    EXPECT_LE(metrics.horizontalAdvance(part), address->width()) << part.toStdString();
  QTest::mouseClick(find<QWidget>("job.trackingCopy"), Qt::LeftButton);
  const QString copied = QGuiApplication::clipboard()->text();
  EXPECT_FALSE(copied.contains(QChar(0x200B)));
  EXPECT_TRUE(copied.contains(QString::fromStdString("/" + job.number + "/"))) << copied.toStdString();
  setMobileMode(false);
}

// The address's height for a width follows its text and font as a plain label's does.
TEST(AddressLabelTest, HeightForWidthFollowsTextAndFont) {
  AddressLabel address;
  QLabel plain;
  plain.setTextFormat(Qt::PlainText);
  plain.setWordWrap(true);
  plain.setTextInteractionFlags(Qt::TextSelectableByMouse);
  QFont large = address.font();
  large.setPointSizeF(large.pointSizeF() * 2);
  const QString longer = QStringLiteral("https://status.example.test/werkstatt-7/100234/20261216");
  const std::tuple<const char*, QString, std::optional<QFont>> steps[] = {
      {"short", QStringLiteral("https://k.example/a/1"), std::nullopt},
      {"long", longer, std::nullopt},
      {"larger font", longer, large},
      {"command line", QStringLiteral("korvanto --route /tracking/shop/100234"), std::nullopt},
  };
  for (const auto& [what, text, font] : steps) {
    address.setAddress(text);
    plain.setText(address.text());
    if (font) {
      address.setFont(*font);
      plain.setFont(*font);
    }
    EXPECT_EQ(address.address(), text) << what;
    for (int width : {60, 140, 400, 140, 60})
      EXPECT_EQ(address.heightForWidth(width), plain.heightForWidth(width)) << what << " " << width;
  }
}

TEST_F(AddJobScreenTest, OpenedNarrowAndWidenedTakesTheWideFormAndBack) {
  const Job job = storedJob(accepted);
  const QString number = QString::fromStdString(job.number);
  mobile = true;
  setMobileMode(true);
  openExistingPage(job);
  EXPECT_EQ(find<CustomAppBar>("job.appBar")->title(), "Auftrag " + number);
  EXPECT_FALSE(shown("job.saveTop"));
  EXPECT_FALSE(shown("job.label"));
  setMobileMode(false);
  EXPECT_EQ(find<CustomAppBar>("job.appBar")->title(), "Auftrag " + number + " bearbeiten");
  EXPECT_TRUE(shown("job.saveTop"));
  EXPECT_TRUE(shown("job.print"));
  EXPECT_TRUE(shown("job.label"));
  EXPECT_TRUE(shown("job.labelSlip"));
  setMobileMode(true);
  EXPECT_EQ(find<CustomAppBar>("job.appBar")->title(), "Auftrag " + number);
  EXPECT_FALSE(shown("job.saveTop"));
  setMobileMode(false);
}

TEST_F(AddJobScreenTest, FieldsShownByModeShopAndRights) {
  const char* quickFields[] = {"job.vorname", "job.nachname", "job.strasse", "job.plz",
                               "job.ort",     "job.telefon",  "job.email"};
  const char* fullFields[] = {"job.kunde",
                              "job.status",
                              "job.lagerfach",
                              "job.notizen",
                              "job.referenz",
                              "job.farbe",
                              "job.zubehoer",
                              "job.zustand",
                              "job.zustandErgaenzung",
                              "job.auftragsabwicklung"};
  const char* always[] = {"job.geraet",           "job.imei",
                          "job.sperrcode",        "job.fehler",
                          "job.fehlerErgaenzung", "job.reparaturfreigabe"};
  for (bool quick : {false, true}) {
    SCOPED_TRACE(quick ? "Schnellerfassung" : "Formular");
    openPage({.quickMode = quick}, false);
    for (const char* f : quickFields) EXPECT_EQ(shown(f), quick) << f;
    for (const char* f : fullFields) EXPECT_EQ(shown(f), !quick) << f;
    for (const char* f : always) EXPECT_TRUE(shown(f)) << f;
  }

  // no storage places: no "Lagerfach" even though the container picked one
  store.useStoragePlaces = false;
  openNewPage();
  EXPECT_TRUE(bloc->state().storagePlace);
  EXPECT_FALSE(shown("job.lagerfach"));

  // the worker choice is for admins; it shows the state's worker and sets another one
  EXPECT_TRUE(shown("job.mitarbeiter"));
  auto* worker = find<QComboBox>("job.mitarbeiter");
  EXPECT_EQ(worker->currentText(), QStringLiteral("Erika Muster"));
  worker->activated(0);
  settle();
  EXPECT_FALSE(bloc->state().worker);
  EXPECT_EQ(worker->currentIndex(), -1);  // "Mitarbeiter zuteilen"
  me.admin = false;
  openNewPage();
  EXPECT_FALSE(shown("job.mitarbeiter"));
  EXPECT_TRUE(bloc->state().worker);
}

TEST_F(AddJobScreenTest, ApprovalLimitIsWrittenOutOnEnterButNotOnTab) {
  openExistingPage(storedJob(accepted, [](Job& j) { j.repairCost = "80"; }));
  EXPECT_EQ(text("job.reparaturfreigabe"), QStringLiteral("80,00"));
  QLineEdit* limit = field("job.reparaturfreigabe")->input();
  limit->setFocus();
  limit->selectAll();
  QTest::keyClick(limit, Qt::Key_Backspace);
  QTest::keyClick(limit, Qt::Key_Tab);
  EXPECT_FALSE(limit->hasFocus());
  EXPECT_EQ(text("job.reparaturfreigabe"), QString());
  // No limit is no limit: Enter in the empty field leaves it empty.
  limit->setFocus();
  QTest::keyClick(limit, Qt::Key_Return);
  EXPECT_EQ(text("job.reparaturfreigabe"), QString());
  QTest::keyClicks(limit, "7.5");
  QTest::keyClick(limit, Qt::Key_Return);
  EXPECT_EQ(text("job.reparaturfreigabe"), QStringLiteral("7,50"));
}

// An approval left empty names no limit anywhere: not on the pad, not in the stored job,
// not in the reopened form, and the price has nothing to be over.
TEST_F(AddJobScreenTest, AnEmptyApprovalStaysEmptyOnThePadTheRecordAndTheForm) {
  openNewPage();
  bloc->add(AddErrorToList{display});
  bloc->add(ChangeData{.jobSum = 120.0});
  settle();
  type("job.imei", "351234567890123");
  QLineEdit* limit = field("job.reparaturfreigabe")->input();
  limit->setFocus();
  QTest::keyClick(limit, Qt::Key_Return);
  EXPECT_EQ(text("job.reparaturfreigabe"), QString());
  EXPECT_FALSE(find("job.reparaturpreis")->property("fill").isValid());
  click("job.save");
  ASSERT_TRUE(waitSeen(AddJobStatus::awaitingSignature));
  const JobToSign request = padRequest();
  ASSERT_TRUE(request.job);
  for (const QString& point : padSigningPoints(request, false))
    EXPECT_FALSE(point.contains(QStringLiteral("Freigabe"))) << point.toStdString();
  padSigns(request);
  ASSERT_TRUE(waitSeen(AddJobStatus::saved));
  const Job stored = storedJobById(bloc->state().job->id);
  EXPECT_EQ(stored.repairCost, "");

  openExistingPage(stored);
  EXPECT_EQ(text("job.reparaturfreigabe"), QString());
  EXPECT_FALSE(find("job.reparaturpreis")->property("fill").isValid());

  // With a limit the price is measured against it.
  openExistingPage(storedJob(accepted, [](Job& j) {
    j.repairCost = "100.00";
    j.jobSum = 120.0;
  }));
  EXPECT_EQ(text("job.reparaturfreigabe"), QStringLiteral("100,00"));
  EXPECT_EQ(find("job.reparaturpreis")->property("fill").value<QColor>(), currentTheme().danger);
}

TEST_F(AddJobScreenTest, CopyKeepsSerialNumberAndColourAndTakesTheCopysTexts) {
  const Job job = storedJob(accepted, [](Job& j) {
    j.color = "Schwarz";
    j.notes = "Display tauschen";
    j.code = "0000";
  });
  openExistingPage(job);
  EXPECT_EQ(text("job.imei"), QStringLiteral("351234567890123"));
  EXPECT_EQ(text("job.farbe"), QStringLiteral("Schwarz"));
  EXPECT_EQ(text("job.notizen"), QStringLiteral("Display tauschen"));
  field("job.farbe")->setText(QStringLiteral("Blau"));
  bloc->add(CopyJob{});
  ASSERT_TRUE(waitSeen(AddJobStatus::copy));
  settle();
  EXPECT_EQ(text("job.imei"), QStringLiteral("351234567890123"));
  EXPECT_EQ(text("job.farbe"), QStringLiteral("Blau"));
  EXPECT_EQ(text("job.notizen"), QString());
  EXPECT_EQ(text("job.sperrcode"), QString());
  EXPECT_EQ(find<CustomAppBar>("job.appBar")->title(), QStringLiteral("Auftrag anlegen"));
  // A new job's tiles: nothing stored to estimate or copy yet.
  EXPECT_FALSE(shown("job.tile.kva"));
  EXPECT_FALSE(shown("job.tile.copy"));
}

TEST_F(AddJobScreenTest, TypingIsNeverOverwrittenByLaterStates) {
  openExistingPage(storedJob(accepted, [](Job& j) { j.notes = "alt"; }));
  type("job.notizen", " und neu");
  bloc->add(LoadData{.workers = workers, .reload = true});  // ends in initial again
  settle();
  EXPECT_EQ(text("job.notizen"), QStringLiteral("alt und neu"));
}

TEST_F(AddJobScreenTest, PadCodeAndPickupCardReachTheirInputs) {
  const Job job = storedJob(accepted, [](Job& j) { j.returnCard = "4711"; });
  openExistingPage(job);

  // the lock code typed on the pad lands in "Sperrcode"
  click("job.sperrcodeRequest");
  bloc->waitUntilIdle();
  signaturePad().confirmSignature(padRequest().copyWith({.enteredCode = "2580"}));
  ASSERT_TRUE(eventually([&] { return scheduler.pending() == 1; }));
  scheduler.advance(1000ms);
  ASSERT_TRUE(waitSeen(AddJobStatus::gotCode));
  settle();
  EXPECT_EQ(text("job.sperrcode"), QStringLiteral("2580"));
  EXPECT_EQ(messageBarText(), QStringLiteral("Der vom Kunden eingegebene Code wurde vermerkt."));
  EXPECT_EQ(field("job.sperrcode")->input()->echoMode(), QLineEdit::Password);
  click("job.sperrcodeEye");
  EXPECT_EQ(field("job.sperrcode")->input()->echoMode(), QLineEdit::Normal);

  // the card button asks for the stored card; the cross goes back without saving
  click("job.returnCard");
  ASSERT_TRUE(waitSeen(AddJobStatus::awaitingCard));
  settle();
  ASSERT_TRUE(waitFor([&] { return promptShown() && cardInput()->editor()->hasFocus(); }));
  EXPECT_EQ(cardInput()->text(), QStringLiteral("4711"));
  EXPECT_TRUE(find("job.promptSave")->isVisible());
  EXPECT_FALSE(find("job.skipSignature")->isVisible());
  QTest::keyClicks(cardInput()->editor(), "2");
  click("job.promptClose");
  settle();
  EXPECT_EQ(bloc->state().status, AddJobStatus::loaded);
  EXPECT_FALSE(promptShown());
  EXPECT_EQ(cardInput()->text(), QStringLiteral("47112"));
  EXPECT_EQ(storedJobById(job.id).returnCard, "4711");

  // Escape closes the card as the cross does; the page stays open
  click("job.returnCard");
  ASSERT_TRUE(waitSeen(AddJobStatus::awaitingCard));
  settle();
  ASSERT_TRUE(waitFor([&] { return promptShown() && cardInput()->editor()->hasFocus(); }));
  EXPECT_TRUE(find("job.promptClose")->isVisible());
  QTest::keyClick(cardInput()->editor(), Qt::Key_Escape);
  settle();
  EXPECT_EQ(bloc->state().status, AddJobStatus::loaded);
  EXPECT_FALSE(promptShown());
  EXPECT_TRUE(find("job.save")->isVisible());
  EXPECT_EQ(storedJobById(job.id).returnCard, "4711");
}

TEST_F(AddJobScreenTest, LoanerStillOutIsAskedAndYesSavesWithOverride) {
  const Job job = storedJob(ready, [&](Job& j) {
    j.loanerID = loaner.id;
    j.error = {display};
  });
  openExistingPage(job);
  bloc->add(ChangeData{.statusElement = pickedUp});
  settle();
  click("job.save");
  ASSERT_TRUE(waitSeen(AddJobStatus::loanerNotReturned));
  QPushButton* returned = nullptr;
  ASSERT_TRUE(waitFor([&] {
    for (auto* d : CustomDialog::openDialogs())
      if ((returned = d->findChild<QPushButton*>("loanerReturnedDialog.returned"))) return true;
    return false;
  }));
  EXPECT_EQ(storedJobById(job.id).statusId, ready.id);
  forgetSeen();
  QTest::mouseClick(returned, Qt::LeftButton);
  // past the loaner check: the hand-back signature is asked for
  ASSERT_TRUE(waitSeen(AddJobStatus::awaitingSignature));
  EXPECT_EQ(padRequest().type, SignatureType::jobArchived);
}

// A device picked by a click: its list closes and the focus goes on, so the click on
// the field under where the list lay reaches that field.
TEST_F(AddJobScreenTest, APickedDeviceLeavesTheNextClickToTheFieldUnderItsList) {
  openPage({}, false);
  bloc->add(ChangeData{.createdCustomer = customer});
  settle();
  CustomTextField* device = field("job.geraet");
  ASSERT_TRUE(device);
  userClick(device->editor());
  QTest::keyClicks(device->editor(), "acme");
  ASSERT_TRUE(waitFor([&] { return device->suggestionsShown() && !device->suggestionsPending(); }));
  QWidget* color = field("job.farbe")->editor();
  EXPECT_NE(onTop(color), color);  // the open list lies over it
  userClick(screen->window()->findChild<QWidget*>("job.geraet.suggestion0"));
  settle();
  ASSERT_TRUE(bloc->state().device);
  EXPECT_EQ(bloc->state().device->id, phone.id);
  EXPECT_FALSE(device->suggestionsShown());
  EXPECT_TRUE(color->hasFocus());
  EXPECT_EQ(clickOnTop("job.farbe"), color);
  QTest::keyClicks(color, "Blau");
  settle();
  EXPECT_EQ(text("job.farbe"), QStringLiteral("Blau"));
  EXPECT_EQ(device->text(), QString::fromStdString(phone.toString()));
  EXPECT_EQ(bloc->state().device->id, phone.id);
}

// As a user would: the device text selected and deleted, the list of all devices closed
// with Escape (or left open), a click into another field. No device is chosen, least of
// all the first of the catalogue, and the choice made before is gone.
TEST_F(AddJobScreenTest, AnEmptiedDeviceLeftByAClickStaysEmpty) {
  Device first;
  first.group = "Smartphone";
  first.manufacturer = "Apple";
  first.modell = "iPhone 12";
  repos.device->createDevice(first);
  for (const bool escape : {true, false}) {
    SCOPED_TRACE(escape);
    openNewPage();
    CustomTextField* device = field("job.geraet");
    ASSERT_TRUE(device);
    ASSERT_TRUE(bloc->state().device);
    userClick(device->editor());
    device->input()->selectAll();
    QTest::keyClick(device->editor(), Qt::Key_Delete);
    ASSERT_TRUE(waitFor([&] { return device->suggestionsShown() && !device->suggestionsPending(); }));
    if (escape) QTest::keyClick(device->editor(), Qt::Key_Escape);
    EXPECT_EQ(device->suggestionsShown(), !escape);
    QWidget* color = field("job.farbe")->editor();
    if (escape) {
      EXPECT_EQ(clickOnTop("job.farbe"), color);
    } else {
      QWidget* customer = field("job.kunde")->editor();
      EXPECT_EQ(userClick(customer), customer);  // not covered by the open list
    }
    settle();
    EXPECT_FALSE(bloc->state().device);
    EXPECT_EQ(device->text(), "");
    EXPECT_FALSE(device->suggestionsShown());
  }
}

TEST_F(AddJobScreenTest, ErrorsAreShownAndADeleteClosesOnlyWhenDone) {
  // a complete text is shown as it is
  openPage({.jobId = std::string("gibtEsNicht")}, true);
  EXPECT_TRUE(messageBarText().startsWith(QStringLiteral("Fehler beim Laden des Auftrags (")));

  const Job job = storedJob(accepted);
  openExistingPage(job);
  click("job.delete");
  QPushButton* confirm = nullptr;
  ASSERT_TRUE(waitFor([&] {
    for (auto* d : CustomDialog::openDialogs())
      if ((confirm = d->findChild<QPushButton*>("deleteDialog.confirm"))) return true;
    return false;
  }));
  QTest::mouseClick(confirm, Qt::LeftButton);
  ASSERT_TRUE(waitSeen(AddJobStatus::deleted));
  EXPECT_TRUE(waitFor([&] {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return screen.isNull();
  }));
  EXPECT_EQ(jobCount(), 0);
}

TEST_F(AddJobScreenTest, HistorySectionListsTogglesAndAddsEntries) {
  const Job job = storedJob(accepted, [](Job& j) {
    std::vector<JobHistorie> h;
    for (const char* m : {"Teil bestellt", "Kunde angerufen", "Display getauscht"})
      h.push_back(JobHistorie::empty().copyWith({.message = m, .worker = "Becker"}));
    j.historie = h;
  });
  openExistingPage(job);
  const auto& entries = bloc->state().jobHistorie;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto* row = find<HistorieRow>(QStringLiteral("job.history%1").arg(i));
    ASSERT_TRUE(row) << i;
    EXPECT_EQ(row->entry(), entries[i]);
  }
  EXPECT_FALSE(find<HistorieRow>(QStringLiteral("job.history%1").arg(entries.size())));
  EXPECT_TRUE(shown("job.historyAdd"));
  // Narrowed and widened again, the rows take the form of the width: cards when narrow,
  // where a row's columns would squeeze the text to a word a line.
  const auto card = [&] { return shown(QStringLiteral("job.history0.card")); };
  EXPECT_FALSE(card());
  setMobileMode(true);
  settle();
  EXPECT_TRUE(card());
  EXPECT_EQ(find<HistorieRow>(QStringLiteral("job.history2"))->entry(), entries[2]);
  setMobileMode(false);
  settle();
  EXPECT_FALSE(card());

  click("job.historyToggle");
  settle();
  EXPECT_FALSE(bloc->state().showHistory);
  EXPECT_FALSE(shown("job.historyAdd"));
  EXPECT_FALSE(shown("job.historyPrint"));
  click("job.historyToggle");
  settle();

  const std::size_t before = bloc->state().jobHistorie.size();
  click("job.historyAdd");
  settle();
  ASSERT_EQ(bloc->state().jobHistorie.size(), before + 1);
  EXPECT_EQ(bloc->state().jobHistorie.front().worker, "Muster");
  EXPECT_TRUE(find<HistorieRow>(QStringLiteral("job.history%1").arg(before)));
}

// A new entry is drawn with its own text at once, not with the text of the entry that
// stood first before it.
TEST_F(AddJobScreenTest, ANewHistoryEntryShowsItsOwnTextAtOnce) {
  setOpenFileHandler([](const std::string&) {});  // the delivery note is not shown
  struct OpenerReset {
    ~OpenerReset() { setOpenFileHandler({}); }
  } openerReset;
  const Job stored = storedJob(accepted, [&](Job& j) { j.error = {display}; });
  openPage({.jobId = stored.id}, true);
  auto message = [&](int i) {
    auto* row = find<HistorieRow>(QStringLiteral("job.history%1").arg(i));
    return row ? row->messageField()->text() : QStringLiteral("<fehlt>");
  };
  ASSERT_EQ(message(0), "Der Status wurde auf \"Angenommen\" gesetzt");

  // The user reads the first entry (the cursor in its text), then sends the device off
  // with a tile that keeps the focus where it was, as buttons do on some systems.
  auto* first = find<HistorieRow>(QStringLiteral("job.history0"))->messageField()->editor();
  QTest::mouseClick(first, Qt::LeftButton, {}, first->rect().center());
  ASSERT_TRUE(first->hasFocus());
  find<QAbstractButton>(QStringLiteral("job.tile.thirdParty"))->click();
  ThirdPartyDialog* dialog = nullptr;
  ASSERT_TRUE(waitFor([&] {
    for (CustomDialog* d : CustomDialog::openDialogs())
      if (auto* mine = dynamic_cast<ThirdPartyDialog*>(d)) dialog = mine;
    return dialog != nullptr;
  }));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  QTest::keyClicks(dialog->findChild<QLineEdit*>("thirdPartyDialog.firm"), "Reparatur Nord GmbH");
  QTest::keyClicks(dialog->findChild<QLineEdit*>("thirdPartyDialog.street"), "Hafenweg 3");
  QTest::keyClicks(dialog->findChild<QLineEdit*>("thirdPartyDialog.plzCity"), "20457 Hamburg");
  auto* create = dialog->findChild<QAbstractButton*>("thirdPartyDialog.create");
  ASSERT_TRUE(create);
  create->click();
  // Back in the editor's window, as a window manager hands it back.
  host->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
  // The save follows the dialog half a second later.
  ASSERT_TRUE(eventually([&] { return scheduler.pending() == 1; }));
  scheduler.advance(500ms);
  ASSERT_TRUE(waitFor([&] { return wasSeen(AddJobStatus::saved); }))
      << bloc->state().message.value_or("");
  settle();

  const std::vector<QString> expected = {
      "Es wurde ein Lieferschein an Reparatur Nord GmbH generiert",
      "Der Status wurde auf \"Angenommen\" gesetzt"};
  ASSERT_EQ(bloc->state().jobHistorie.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(QString::fromStdString(bloc->state().jobHistorie[i].message), expected[i]) << i;
    EXPECT_EQ(message(static_cast<int>(i)), expected[i]) << i;
  }
  // The cursor stays in the entry it was in, now the second.
  EXPECT_TRUE(
      find<HistorieRow>(QStringLiteral("job.history1"))->messageField()->editor()->hasFocus());
}

TEST_F(AddJobScreenTest, SecondaryActionsGridColumns) {
  const std::tuple<int, int, int> cases[] = {{1000, 6, 2}, {300, 6, 1}, {5000, 3, 3}, {900, 0, 1}};
  for (const auto& [width, tiles, columns] : cases)
    EXPECT_EQ(secondaryActionColumns(width, tiles), columns) << width << " " << tiles;
}

// The choice fields and one-line inputs as a user meets them, with a shop's long
// records: typed text that names no record stays with a message and holds the save, a
// click on a shortened value puts the caret where it landed, and a list opened by the
// focus alone chooses nothing.
class ChoiceFieldsTest : public AddJobScreenTest {
 protected:
  // A new job that saves as it stands: customer, device, fault and serial number.
  void openSavableJob() {
    openNewPage();
    bloc->add(AddErrorToList{display});
    settle();
    field("job.imei")->setText(QStringLiteral("351234567890123"));
  }
  bool saveSent() {
    return wasSeen(AddJobStatus::loading) || wasSeen(AddJobStatus::awaitingSignature);
  }
  void waitForList(CustomTextField* f) {
    ASSERT_TRUE(waitFor([&] { return f->suggestionsShown() && !f->suggestionsPending(); }));
  }
  // The answer for the text in the field is in (a list without rows stays closed).
  void waitForAnswer(CustomTextField* f) {
    ASSERT_TRUE(waitFor([&] { return !f->suggestionsPending() && f->shownResult(); }));
  }
  bool rowHighlighted(CustomTextField* f, int i) {
    auto* row = screen->window()->findChild<QWidget*>(f->input()->objectName() + ".suggestion" +
                                                      QString::number(i));
    return row && row->property("highlighted").toBool();
  }
};

// Text typed into a choice whose records are made in the settings, matching none of
// them: it stays in the field, the field says why and where such records are made, and
// the save waits until a record is chosen or the field is emptied.
TEST_F(ChoiceFieldsTest, UnmatchedTextStaysSaysWhyAndHoldsTheSave) {
  struct Case {
    const char* field;
    QString typed;
    QString message;
    // What resolves it: empty the field (optional ones) or pick a record by its letters.
    QString pick;
  };
  const Case cases[] = {
      {"job.zustand", "Displayglas gesprungen, Rahmen leicht verkratzt",
       "Kein Zustand „Displayglas gesprungen…“ gefunden. Anlegen unter Einstellungen → "
       "Zustandsdatenbank.",
       ""},
      {"job.lagerfach", "Regal hinten links, oberstes Fach neben der Kasse",
       "Kein freies Lagerfach „Regal hinten links…“ gefunden. Anlegen unter Einstellungen → "
       "Lagerfachverwaltung.",
       ""},
      {"job.status", "Wartet auf Ersatzteil vom Hersteller (Garantiefall)",
       "Kein Status „Wartet auf Ersatzteil…“ gefunden. Anlegen unter Einstellungen → "
       "Statusverwaltung.",
       "abhol"},
      {"job.auftragsabwicklung", "Vor-Ort-Service beim Kunden mit Abholung und Versand",
       "Keine Auftragsabwicklung „Vor-Ort-Service beim…“ gefunden. Anlegen unter "
       "Einstellungen → Auftragsabwicklung.",
       "repa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    openSavableJob();
    CustomTextField* f = field(c.field);
    ASSERT_TRUE(f);
    f->editor()->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(f->editor(), c.typed);  // over the whole text, selected on the way in
    waitForAnswer(f);
    EXPECT_EQ(f->highlightedRow(), -1);  // not the "Kein …" row nobody moved to
    QTest::keyClick(f->editor(), Qt::Key_Tab);
    settle();
    EXPECT_EQ(f->text(), c.typed);
    EXPECT_EQ(f->error(), c.message);
    EXPECT_TRUE(find<QLabel>(QString(c.field) + "Error")->isVisible());

    // A later state of the editor leaves the text where it is.
    field("job.farbe")->editor()->setFocus();
    QTest::keyClicks(field("job.farbe")->editor(), "Schwarz");
    bloc->add(AddErrorToList{display});
    bloc->add(AddErrorToList{display});
    settle();
    EXPECT_EQ(f->text(), c.typed);

    forgetSeen();
    click("job.save");
    settle();
    EXPECT_FALSE(saveSent());
    EXPECT_EQ(f->text(), c.typed);
    EXPECT_EQ(f->error(), c.message);
    EXPECT_TRUE(f->editor()->hasFocus());

    if (c.pick.isEmpty()) {
      f->input()->selectAll();
      QTest::keyClick(f->editor(), Qt::Key_Delete);
      QTest::keyClick(f->editor(), Qt::Key_Tab);
    } else {
      f->input()->selectAll();
      QTest::keyClicks(f->editor(), c.pick);
      waitForAnswer(f);
      QTest::keyClick(f->editor(), Qt::Key_Return);
    }
    settle();
    EXPECT_EQ(f->error(), QString());
    EXPECT_EQ(f->text().isEmpty(), c.pick.isEmpty());
    click("job.save");
    EXPECT_TRUE(eventually([&] { return saveSent(); }));
  }
}

// A list opened by the focus alone highlights no row: Enter and Tab choose nothing; a
// row the user moved to with the arrow keys is taken.
TEST_F(ChoiceFieldsTest, AListOpenedByTheFocusChoosesNothingUntilTheUserMoves) {
  Customer c = Customer::empty();
  c.firstName = "Hans-Peter";
  c.lastName = "Schulz-Wendelstein";
  c.firm = "Schulz-Wendelstein Gebäudetechnik und Hausverwaltung GmbH & Co. KG";
  c.email = "hans-peter.schulz-wendelstein@hausverwaltung-potsdam.example";
  repos.customer->createCustomer(c);
  cache().remove("createdCustomer");  // a new job would take the customer made last
  struct Case {
    const char* way;
    std::function<void(QWidget*)> keys;
    bool chosen;
  };
  const Case cases[] = {
      {"Enter", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }, false},
      {"Tab", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Tab); }, false},
      {"Down, Enter",
       [](QWidget* w) {
         QTest::keyClick(w, Qt::Key_Down);
         QTest::keyClick(w, Qt::Key_Return);
       },
       true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.way);
    openPage({}, false);  // a new job without a customer
    CustomTextField* f = field("job.kunde");
    f->editor()->setFocus(Qt::TabFocusReason);
    waitForList(f);
    ASSERT_GE(f->rowCount(), 2);
    EXPECT_EQ(f->highlightedRow(), -1);
    for (int i = 0; i < f->rowCount(); ++i) EXPECT_FALSE(rowHighlighted(f, i)) << i;
    k.keys(f->editor());
    settle();
    EXPECT_EQ(bloc->state().customer.has_value(), k.chosen);
    EXPECT_EQ(f->text().isEmpty(), !k.chosen);
  }
}

// A click into a one-line value shortened with "…" puts the caret at the character under
// the pointer in the text as it was drawn; on the "…" or right of the text at the end,
// which scrolls into view.
TEST_F(ChoiceFieldsTest, AClickOnAShortenedValuePutsTheCaretWhereItLanded) {
  const QString value = QStringLiteral(
      "Ladekabel und Originalverpackung beigelegt sowie Schutzhülle aus Silikon, "
      "Displayschutzfolie, SIM-Werkzeug, Kopfhörer mit Adapter und die Rechnung vom Kauf");
  openNewPage();
  CustomTextField* f = field("job.zubehoer");
  QLineEdit* input = f->input();
  f->setText(value);
  // Where the text starts: the caret at its start while the field has the focus.
  input->setFocus(Qt::TabFocusReason);
  input->setCursorPosition(0);
  const qreal start = input->inputMethodQuery(Qt::ImCursorRectangle).toRectF().center().x();
  field("job.farbe")->editor()->setFocus();
  ASSERT_TRUE(waitFor([&] { return f->shownText().endsWith(QChar(0x2026)); }))
      << f->shownText().toStdString();
  const QString drawn = f->shownText();
  const QString shown = drawn.chopped(1);
  const QFontMetricsF metrics(input->font());
  const qreal ellipsis = start + metrics.horizontalAdvance(shown);

  struct Case {
    const char* where;
    qreal x;
    int caret;
  };
  const int k = 20;  // "…verpackung": inside the part drawn
  const Case cases[] = {
      {"on the …", ellipsis + metrics.horizontalAdvance(QChar(0x2026)) / 2, int(value.size())},
      {"right of the text", input->width() - 3.0, int(value.size())},
      {"on a character", start + metrics.horizontalAdvance(value.left(k)) + 1, k},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    field("job.farbe")->editor()->setFocus();
    ASSERT_TRUE(waitFor([&] { return f->shownText() == drawn; }));
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(int(c.x), input->height() / 2));
    ASSERT_TRUE(input->hasFocus());
    EXPECT_EQ(input->cursorPosition(), c.caret);
    EXPECT_FALSE(input->hasSelectedText());
    // The caret and what is typed there are in view.
    QTest::keyClicks(input, "#");
    EXPECT_EQ(input->text(), value.left(c.caret) + "#" + value.mid(c.caret));
    EXPECT_TRUE(waitFor([&] {
      input->repaint();  // the box scrolls to its caret as it draws
      const QRect caret = input->inputMethodQuery(Qt::ImCursorRectangle).toRect();
      return caret.left() >= 0 && caret.center().x() < input->width();
    }));
    QTest::keyClick(input, Qt::Key_Backspace);
  }
}

// Another computer saves a note into the open job; the editor saves a new IMEI: it shows
// the note from then on, holds nothing unsaved, and its next save keeps the note.
TEST_F(AddJobScreenTest, AfterASaveTheEditorShowsAChangeMadeElsewhereAndKeepsIt) {
  const Job job = storedJob(accepted, [&](Job& j) { j.error = {display}; });
  openExistingPage(job);
  server->updateDocument(shopDb, ids::jobs, job.id, Json{{"notes", "Rückruf vor Reparatur"}},
                         std::nullopt);
  for (const QString& imei :
       {QStringLiteral("356938035643809"), QStringLiteral("490154203237518")}) {
    field("job.imei")->setText(imei);
    click("job.save");
    settle();
    EXPECT_EVENTUALLY_EQ(field("job.notizen")->text(), QStringLiteral("Rückruf vor Reparatur"));
    EXPECT_EQ(field("job.imei")->text(), imei);
    EXPECT_FALSE(screen->hasUnsavedChanges());
    const Json stored = server->getDocument(shopDb, ids::jobs, job.id, {});
    EXPECT_EQ(stored["notes"], "Rückruf vor Reparatur");
    EXPECT_EQ(stored["imei"], imei.toStdString());
  }
}

// The question names the worker as the page shows it, not by its id.
TEST_F(AddJobScreenTest, TheChangedElsewhereQuestionNamesTheWorker) {
  Worker other;
  other.id = "w-yildiz";
  other.firstName = "Yıldız";
  other.lastName = "Łukasik";
  workers.push_back(other);
  const Job job = storedJob(accepted, [&](Job& j) { j.error = {display}; });
  openExistingPage(job);
  server->updateDocument(shopDb, ids::jobs, job.id, Json{{"worker", other.id}}, std::nullopt);
  auto* worker = find<QComboBox>("job.mitarbeiter");
  worker->setCurrentIndex(1);
  worker->activated(1);  // Erika Muster
  settle();
  click("job.save");
  CustomDialog* dialog = shownDialog(QStringLiteral("changedElsewhere"));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->findChild<QLabel*>("changedElsewhere.label.0")->text(), "Mitarbeiter");
  EXPECT_EQ(dialog->findChild<QLabel*>("changedElsewhere.mine.0")->text(), "Erika Muster");
  EXPECT_EQ(dialog->findChild<QLabel*>("changedElsewhere.theirs.0")->text(),
            QStringLiteral("Yıldız Łukasik"));
}

}  // namespace
}  // namespace korvanto::test
