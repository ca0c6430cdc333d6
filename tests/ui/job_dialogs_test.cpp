// The editor's tracking, loaner, partner-estimate, hand-over and repair-price dialogs,
// offscreen over a real editor container on a provisioned shop.
#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QThreadPool>
#include <QToolButton>

#include "add_job_bloc_fixture.h"
#include "components/message_bar.h"
#include "components/price_box.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "core/config.h"
#include "features/jobs/dialogs/external_kva_dialog.h"
#include "features/jobs/dialogs/job_sum_dialog.h"
#include "features/jobs/dialogs/loaner_dialog.h"
#include "features/jobs/dialogs/third_party_dialog.h"
#include "features/jobs/dialogs/tracking_dialog.h"
#include "platform/pdf/document_files.h"
#include "ui_fixture.h"

namespace korvanto::test {
namespace {

// Opens the dialogs over a visible host widget, operates them with simulated mouse and keyboard
// input, and checks what they report, what reaches the bloc and what is stored on the server. A
// test passes context() and, for most dialogs, recordResult() to a show function, fetches the
// dialog with shown() and presses buttons with click(), which waits until the bloc is idle.
// Results and requested URLs collect in shared vectors, so tests that repeat a dialog clear them
// or count on. Suggestion lists load in the background and have to be awaited before their rows
// are read or a key picks one.
class JobDialogs : public AddJobEditor {
 protected:
  // Parent of the dialogs and the widget in which their message bars are looked up.
  std::unique_ptr<QWidget> host;
  // Links the dialogs ask to open, recorded here instead of being handed to the desktop.
  std::vector<QUrl> opened;
  std::vector<std::optional<bool>> results;  // one per finished dialog

  void SetUp() override {
    AddJobEditor::SetUp();
    applyTheme(*qApp, Theme::make(ThemeMode::light));
    host = std::make_unique<QWidget>();
    host->resize(1000, 800);
    host->show();
    host->activateWindow();
    // Simulated input needs a window that is really exposed; without one the test ends here.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
  }
  // The order matters: dialogs close while their host still exists, then background work finishes,
  // then pending deletions run. The base tear-down comes last because the dialogs work with the
  // bloc and store it provides.
  void TearDown() override {
    for (CustomDialog* d : CustomDialog::openDialogs()) d->reject();
    host.reset();
    CustomTextField::waitForSuggestions();
    QThreadPool::globalInstance()->waitForDone();
    // Qt runs deleteLater() from an event loop, and none follows here, so the deferred deletions
    // are sent by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AddJobEditor::TearDown();
  }

  // openUrl captures this, so a context must not be used after the fixture is gone.
  JobEditorContext context() {
    return {.bloc = bloc,
            .store = store,
            .user = me,
            .workers = workers,
            .openUrl = [this](const QUrl& url) { opened.push_back(url); }};
  }
  // Adds one entry per finished dialog, so the size of results also tells how many have ended.
  DialogDone recordResult() {
    return [this](bool ok) { results.push_back(ok); };
  }
  // The dialog of that class the last show function opened, active for the keyboard.
  template <class D>
  D* shown() {
    D* dialog = nullptr;
    // Without a break the last match wins, so an earlier dialog of the same class still in the
    // list is passed over.
    for (CustomDialog* d : CustomDialog::openDialogs())
      if (auto* mine = dynamic_cast<D*>(d)) dialog = mine;
    // ASSERT_NE needs a function returning void, so this one reports the failure and returns null;
    // callers that go on using the dialog check it themselves.
    EXPECT_NE(dialog, nullptr);
    if (dialog) {
      dialog->activateWindow();
      // Key events and focus changes depend on the dialog's window being active.
      EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
    }
    return dialog;
  }
  // Waits for the bloc after the click, so the state can be read on the next line. A missing
  // button ends only this helper, not the calling test.
  void click(QWidget* root, const QString& name) {
    auto* button = find<QAbstractButton>(root, name);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    bloc->waitUntilIdle();
  }
  // The text field's object name carries the suffix "Field": "loanerDialog.loaner" looks up
  // "loanerDialog.loanerField", while the plain name is used for the line edit.
  CustomTextField* field(QWidget* root, const QString& name) {
    return find<CustomTextField>(root, name + "Field");
  }
  // Gives the field the focus and waits for its list.
  void focusList(CustomTextField* f) {
    f->editor()->setFocus(Qt::MouseFocusReason);
    // An open list may still be loading, so both conditions are needed before its rows can be
    // compared.
    ASSERT_TRUE(waitFor([&] { return f->suggestionsShown() && !f->suggestionsPending(); }));
  }
  // Rows are found by object name, as in "loanerDialog.loaner.suggestion0". A row without widget
  // or label is left out, so the comparison then fails on a shorter list. The text comes from the
  // fullText property, not from what the label displays.
  QStringList rows(QWidget* root, const QString& name, CustomTextField* f) {
    QStringList out;
    for (int i = 0; i < f->rowCount(); ++i)
      if (auto* row = root->findChild<QWidget*>(name + ".suggestion" + QString::number(i)))
        if (auto* label = row->findChild<QLabel*>()) out << label->property("fullText").toString();
    return out;
  }
  static QString qs(const std::string& s) { return QString::fromStdString(s); }

  // lentTo sets job id, connected job and issued flag together, so a loaner is either wholly free
  // or wholly lent.
  Loaner makeLoaner(const std::string& name, const std::string& modell,
                    const std::optional<std::string>& lentTo = std::nullopt) {
    Loaner l;
    l.name = name;
    l.modell = modell;
    // The last digits are the byte length of the name, so names of equal length share a number;
    // tests compare loaners by id or text.
    l.imei = "35000000000" + std::to_string(name.size());
    l.jobID = lentTo;
    l.connectedJob = lentTo ? std::optional<std::string>("17") : std::nullopt;
    l.issued = lentTo.has_value();
    return repos.loaner->createLoaner(l);
  }
  DeliveryTarget makeTarget(const std::string& firm, const std::string& plzCity) {
    DeliveryTarget t;
    t.firm = firm;
    t.street = "Werkstraße 1";
    t.plzCity = plzCity;
    // The server's id is written back, so the target can later be compared as a whole or deleted
    // by its id.
    t.id =
        server
            ->createDocument(shopDb, ids::deliveryTargets, "unique()", t.toJson(true), std::nullopt)
            .at("$id")
            .get<std::string>();
    return t;
  }
};

TEST_F(JobDialogs, TrackingDialogIsPrefilledAndConfirmHandsOnTheSaveFlag) {
  // The number and carrier are stored with the job but not entered in the editor. The dialog has
  // to prefill from the former while the state's tracking number stays empty.
  const Job job = storedJob(accepted, [](Job& j) {
    j.trackingNumber = "0034";
    j.deliveryService = "DHL";
  });
  openExisting(job);
  // A save with a "sent" status and no tracking number in the editor asks for it.
  bloc->add(ChangeData{.statusElement = sent});
  bloc->add(form());
  ASSERT_TRUE(waitSeen(AddJobStatus::awaitingTrackingDetails));
  // The pending save has to be flagged before the dialog opens, since confirming continues it.
  ASSERT_TRUE(bloc->state().save);

  // Escape and the close icon send nothing.
  showTrackingDialog(host.get(), context(), recordResult());
  auto* dialog = shown<TrackingDialog>();
  ASSERT_NE(dialog, nullptr);
  QTest::keyClick(dialog, Qt::Key_Escape);
  showTrackingDialog(host.get(), context(), recordResult());
  click(shown<TrackingDialog>(), "trackingDialog.close");
  // Both ways out report false, one entry each.
  EXPECT_EQ(results, (std::vector<std::optional<bool>>{false, false}));
  EXPECT_FALSE(bloc->state().trackingNumber);

  // Clears the recorded statuses, so the wait at the end can only be met by this confirmation.
  forgetSeen();
  showTrackingDialog(host.get(), context(), recordResult());
  dialog = shown<TrackingDialog>();
  auto* number = find<QLineEdit>(dialog, "trackingDialog.trackingNumber");
  auto* carrier = find<QLineEdit>(dialog, "trackingDialog.deliveryService");
  EXPECT_EQ(number->text(), "0034");
  EXPECT_EQ(carrier->text(), "DHL");
  // Selected text is replaced by typing; otherwise the new number would be mixed with the
  // prefilled "0034".
  number->selectAll();
  QTest::keyClicks(number, "00340434");
  QTest::keyClick(carrier, Qt::Key_Return);  // Enter confirms as "Bestätigen" does
  bloc->waitUntilIdle();
  // Guards the index below: two cancelled dialogs and this one make three.
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[2], true);
  EXPECT_EQ(bloc->state().trackingNumber, "00340434");
  EXPECT_EQ(bloc->state().deliveryService, "DHL");
  EXPECT_TRUE(waitSeen(AddJobStatus::gotTrackingDetails));  // the editor saves again
}

TEST_F(JobDialogs, LoanerListOffersFreeLoanersTheChosenFirstAndNoneLast) {
  const Loaner second = makeLoaner("Leihgerät 2", "Pixel 7");
  makeLoaner("Leihgerät 3", "Pixel 8", "anderer-auftrag");  // lent to another job
  // The fixture's own loaner is stored with the job, which is why the dialog offers to take it
  // back.
  const Job job = storedJob(accepted, [&](Job& j) { j.loanerID = loaner.id; });
  openExisting(job);
  ASSERT_EQ(bloc->state().loaner->id, loaner.id);

  showLoanerDialog(host.get(), context(), recordResult());
  auto* dialog = shown<LoanerDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_NE(dialog->findChild<QWidget*>("loanerDialog.giveBack"), nullptr);
  auto* f = field(dialog, "loanerDialog.loaner");
  EXPECT_EQ(f->text(), qs(loaner.toString()));
  EXPECT_TRUE(find<QWidget>(dialog, "loanerDialog.chosenMark")->isVisibleTo(dialog));
  focusList(f);
  // The chosen loaner leads, the free one follows and the entry for none closes the list; the
  // loaner lent to another job is missing.
  EXPECT_EQ(rows(dialog, "loanerDialog.loaner", f),
            QStringList({qs(loaner.toString()), qs(second.toString()), "Kein Leihgerät"}));

  // The highlighted loaner is taken when the field is left (the list opened with none).
  QTest::keyClick(f->editor(), Qt::Key_Down);
  // The first Down reaches row 0, the loaner already chosen; this one moves to row 1, "Leihgerät
  // 2".
  QTest::keyClick(f->editor(), Qt::Key_Down);
  QTest::keyClick(f->editor(), Qt::Key_Tab);
  EXPECT_EQ(f->text(), qs(second.toString()));
  ASSERT_TRUE(dialog->chosen());
  // Leaving the field changes only the dialog's choice; the bloc gets it with the save below.
  EXPECT_EQ(dialog->chosen()->id, second.id);
  click(dialog, "loanerDialog.save");
  EXPECT_EQ(results, (std::vector<std::optional<bool>>{true}));
  ASSERT_TRUE(bloc->state().loaner);
  EXPECT_EQ(bloc->state().loaner->id, second.id);

  // "Zurückgeben" takes the loaner away.
  showLoanerDialog(host.get(), context(), recordResult());
  click(shown<LoanerDialog>(), "loanerDialog.giveBack");
  EXPECT_EQ(results.back(), true);
  EXPECT_FALSE(bloc->state().loaner);
}

TEST_F(JobDialogs, GiveBackOnlyForALoanerStoredWithTheJobAndNoneEmptiesTheChoice) {
  const Job job = storedJob(accepted);
  openExisting(job);
  // The state now has a loaner while the stored job has none. The missing give-back button shows
  // that the stored job decides.
  bloc->add(ChangeData{.loaner = loaner});  // chosen in the editor, not saved
  bloc->waitUntilIdle();

  showLoanerDialog(host.get(), context(), recordResult());
  auto* dialog = shown<LoanerDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->findChild<QWidget*>("loanerDialog.giveBack"), nullptr);
  auto* f = field(dialog, "loanerDialog.loaner");
  focusList(f);
  // Typing drops the choice.
  QTest::keyClicks(f->editor(), "x");
  EXPECT_FALSE(dialog->chosen());
  EXPECT_FALSE(find<QWidget>(dialog, "loanerDialog.chosenMark")->isVisibleTo(dialog));
  // The old rows may still be on show right after typing, so the search has to finish first.
  ASSERT_TRUE(waitFor([&] { return !f->suggestionsPending(); }));
  // Nothing matches "x": the only row is "Kein Leihgerät"; moved to, Enter takes it.
  EXPECT_EQ(rows(dialog, "loanerDialog.loaner", f), QStringList({"Kein Leihgerät"}));
  QTest::keyClick(f->editor(), Qt::Key_Down);
  QTest::keyClick(f->editor(), Qt::Key_Return);
  // The entry for none is an action, not a value: it empties the field instead of writing its own
  // label there.
  EXPECT_EQ(f->text(), "");
  // Saving without a choice removes the loaner the editor had.
  click(dialog, "loanerDialog.save");
  EXPECT_EQ(results, (std::vector<std::optional<bool>>{true}));
  EXPECT_FALSE(bloc->state().loaner);

  // Passing through the field lends nothing, though its list offers a free loaner.
  showLoanerDialog(host.get(), context(), recordResult());
  dialog = shown<LoanerDialog>();
  f = field(dialog, "loanerDialog.loaner");
  focusList(f);
  EXPECT_EQ(rows(dialog, "loanerDialog.loaner", f).size(), 2);
  // No row is highlighted when the list opens, so Tab has nothing to take.
  QTest::keyClick(f->editor(), Qt::Key_Tab);
  EXPECT_FALSE(dialog->chosen());
  EXPECT_EQ(f->text(), "");
}

TEST_F(JobDialogs, LoanerReturnedAnswersAndSendsNothing) {
  openExisting(storedJob(accepted, [&](Job& j) { j.loanerID = loaner.id; }));
  // A full copy of the state, compared after the loop to show that no answer changed anything in
  // the bloc.
  const AddJobState before = bloc->state();
  // Closing the dialog counts as "not returned", the same as the explicit button.
  const std::pair<const char*, bool> answers[] = {{"loanerReturnedDialog.returned", true},
                                                  {"loanerReturnedDialog.notReturned", false},
                                                  {"loanerReturnedDialog.close", false}};
  for (const auto& [button, expected] : answers) {
    results.clear();
    showLoanerNotReturnedDialog(host.get(), context(), recordResult());
    auto* dialog = shown<LoanerReturnedDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(text(dialog, "loanerReturnedDialog.text"),
              "Dem Kunden wurde ein Leihgerät ausgegeben (Leihgerät 1).\nWurde dieses Gerät "
              "zurückgegeben?");
    click(dialog, button);
    EXPECT_EQ(results, (std::vector<std::optional<bool>>{expected})) << button;
  }
  EXPECT_EQ(bloc->state(), before);
}

TEST_F(JobDialogs, PartnerEstimateShowsContactsCopiesAndAnswers) {
  std::vector<ExternalKVA> mailed;
  // Replaces the sending of mail with a recorder. It holds a reference to the local vector, so it
  // must not be called once this test has ended.
  jobs->mail.sendThirdPartyKVAEmail = [&](const ExternalKVA& kva, const Job&, const std::string&,
                                          const Store&, const std::optional<CustomSMTP>&) {
    mailed.push_back(kva);
  };
  struct Case {
    Json extra;  // beside price, description, email, jobID
    QString priceKind;
    bool phoneLine;
  };
  // The first estimate has no "netto" entry and is shown as a net price; only an explicit false,
  // as in the second, makes it gross. An empty phone number hides the phone line.
  const Case cases[] = {{Json{{"phonenNumber", "+49 30 123456"}, {"version", 2}},
                         "(Der Preis ist als Nettopreis zu verstehen)", true},
                        {Json{{"phonenNumber", ""}, {"netto", false}},
                         "(Der Preis ist als Bruttopreis zu verstehen)", false}};
  for (const Case& c : cases) {
    opened.clear();
    results.clear();
    Job job = storedJob(accepted);
    Json doc{{"price", 149.5},
             {"description", "Display und Akku tauschen"},
             {"email", "partner@example.de"},
             {"jobID", job.id}};
    // Merges the case's own fields into the common ones.
    doc.update(c.extra);
    const std::string kvaId =
        server->createDocument(shopDb, ids::partnerEstimates, "unique()", doc, std::nullopt)
            .at("$id")
            .get<std::string>();
    // Estimate and job refer to each other, so the job's side can be filled in only once the
    // estimate has its id.
    server->updateDocument(shopDb, ids::jobs, job.id, Json{{"externalKvaID", kvaId}}, std::nullopt);
    // The link was written past the editor, so the job is read again before it is opened.
    openExisting(storedJobById(job.id));
    ASSERT_TRUE(bloc->state().externalKva);

    // Later: nothing stored.
    showExternalKVADialog(host.get(), context(), recordResult());
    auto* dialog = shown<ExternalKVADialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(text(dialog, "externalKvaDialog.priceKind"), c.priceKind);
    EXPECT_EQ(find<PriceBox>(dialog, "externalKvaDialog.price")->text(), "149,50 €");
    EXPECT_EQ(dialog->findChild<QWidget*>("externalKvaDialog.phone") != nullptr, c.phoneLine);
    click(dialog, "externalKvaDialog.email");
    if (c.phoneLine) click(dialog, "externalKvaDialog.phone");
    click(dialog, "externalKvaDialog.copy");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Display und Akku tauschen");
    MessageBar* bar = nullptr;
    EXPECT_TRUE(waitFor([&] { return (bar = MessageBar::shownIn(host.get())) != nullptr; }));
    if (bar) {
      EXPECT_EQ(bar->title(), "Kopiert");
    }
    click(dialog, "externalKvaDialog.later");
    // Asserted before the entries are indexed: the mail link comes first and the phone link only
    // where there is a number.
    ASSERT_EQ(opened.size(), c.phoneLine ? 2u : 1u);
    EXPECT_EQ(opened[0].toString(), "mailto:partner@example.de");
    if (c.phoneLine) {
      // Scheme and path are compared separately, which avoids depending on how the number's spaces
      // appear in the full link.
      EXPECT_EQ(opened[1].scheme(), "tel");
      EXPECT_EQ(opened[1].path(), "+49 30 123456");
    }
    // "Later" must leave the estimate unanswered; a missing field and a null one both count as
    // that.
    const Json unanswered = server->getDocument(shopDb, ids::partnerEstimates, kvaId, {});
    EXPECT_TRUE(!unanswered.contains("accepted") || unanswered["accepted"].is_null());

    // Accept (first case) or decline (second): stored on the estimate, the job lets go.
    const bool accept = c.phoneLine;
    // Starts from an empty list, so the single mail expected below belongs to this answer.
    mailed.clear();
    showExternalKVADialog(host.get(), context(), recordResult());
    click(shown<ExternalKVADialog>(),
          accept ? "externalKvaDialog.accept" : "externalKvaDialog.decline");
    // The second false does not mean declined: accepting also reports false. The answer itself is
    // read from the stored estimate.
    EXPECT_EQ(results, (std::vector<std::optional<bool>>{false, false}));
    EXPECT_EQ(bloc->state().status, AddJobStatus::saved);
    EXPECT_EQ(server->getDocument(shopDb, ids::partnerEstimates, kvaId, {})["accepted"], accept);
    // Once answered, the estimate is no longer linked to the job, though its document still
    // exists.
    EXPECT_FALSE(storedJobById(job.id).externalKvaId);
    ASSERT_EQ(mailed.size(), 1u);
    EXPECT_EQ(mailed[0].accepted, accept);
  }
}

TEST_F(JobDialogs, HandOverToANewWorkshopThenReopenedKeepsThePin) {
  std::vector<std::string> documents;
  // Records the paths of documents that would otherwise be opened.
  setOpenFileHandler([&](const std::string& path) { documents.push_back(path); });
  // The delivery note prints the partner portal's address.
  setenv("KORVANTO_PARTNER_PORTAL_URL", "https://portal.example.de/", 1);
  // The variable is set after start-up, so the configuration has to be read again.
  config::reload();
  // A failed ASSERT leaves the test early, so the clean-up sits in a destructor. Being declared
  // after documents, this object is destroyed first and removes the handler before the vector it
  // refers to disappears.
  struct PortalReset {
    ~PortalReset() {
      unsetenv("KORVANTO_PARTNER_PORTAL_URL");
      config::reload();
      setOpenFileHandler({});
    }
  } portalReset;
  const Job job = storedJob(accepted);
  openExisting(job);

  showThirdPartyDialog(host.get(), context(), recordResult());
  auto* dialog = shown<ThirdPartyDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(find<QWidget>(dialog, "thirdPartyDialog.address")->isVisibleTo(dialog));
  // Nothing has been handed over yet, so there is nothing to delete.
  EXPECT_EQ(dialog->findChild<QWidget*>("thirdPartyDialog.delete"), nullptr);
  EXPECT_EQ(find<QLineEdit>(dialog, "thirdPartyDialog.goal")->text(), "Reparatur");

  // Required address inputs: nothing is sent.
  click(dialog, "thirdPartyDialog.create");
  // A refused attempt keeps the dialog open, so no result has arrived.
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(find<QLabel>(dialog, "thirdPartyDialog.firmError")->text(),
            "Firma kann nicht leer sein");
  EXPECT_EQ(find<QLabel>(dialog, "thirdPartyDialog.plzCityError")->text(),
            "PLZ / Ort kann nicht leer sein");
  EXPECT_FALSE(bloc->state().deliveryNote);

  QTest::keyClicks(find<QLineEdit>(dialog, "thirdPartyDialog.firm"), "Reparatur Nord GmbH");
  QTest::keyClicks(find<QLineEdit>(dialog, "thirdPartyDialog.street"), "Hafenweg 3");
  QTest::keyClicks(find<QLineEdit>(dialog, "thirdPartyDialog.plzCity"), "20457 Hamburg");
  // Typed over, the goal is chosen from the list on the way out: the highlighted one, the
  // goal the letters begin.
  auto* goal = field(dialog, "thirdPartyDialog.goal");
  focusList(goal);
  EXPECT_EQ(rows(dialog, "thirdPartyDialog.goal", goal),
            QStringList({"Reparatur", "Diagnose / Kostenschätzung", "Begutachtung"}));
  QTest::keyClicks(goal->editor(), "d");
  // The first typed letter drops the preset goal; until a row is taken the dialog has none.
  EXPECT_FALSE(dialog->goal());
  ASSERT_TRUE(waitFor([&] { return !goal->suggestionsPending(); }));
  // After typing, the matching row is highlighted without an arrow key, which is why Tab alone
  // takes it.
  EXPECT_EQ(goal->highlightedRow(), 0);
  QTest::keyClick(goal->editor(), Qt::Key_Tab);
  EXPECT_EQ(dialog->goal(), "Diagnose / Kostenschätzung");
  EXPECT_EQ(goal->text(), "Diagnose / Kostenschätzung");
  QTest::keyClicks(find<QTextEdit>(dialog, "thirdPartyDialog.freeText"), "Bitte vorher anrufen");

  click(dialog, "thirdPartyDialog.create");
  ASSERT_EQ(results, (std::vector<std::optional<bool>>{true}));
  // A copy of the state, kept for comparing the PIN after the job has been saved and reopened.
  AddJobState s = bloc->state();
  ASSERT_TRUE(s.deliveryNote);
  EXPECT_EQ(s.deliveryNote->target.firm, "Reparatur Nord GmbH");
  EXPECT_EQ(s.deliveryNote->target.toString(), "Reparatur Nord GmbH   Hafenweg 3 20457 Hamburg");
  // The address was typed in and is not stored yet, so it has no id; saving the job gives it one.
  EXPECT_EQ(s.deliveryNote->target.id, "");
  EXPECT_EQ(s.deliveryNote->goal, "Diagnose / Kostenschätzung");
  EXPECT_EQ(s.deliveryNote->deliveryNoteFreetext, "Bitte vorher anrufen");
  ASSERT_TRUE(s.pin);
  const std::string pin = std::to_string(*s.pin);
  EXPECT_EQ(pin.size(), 6u);
  // The digits run from 1 to 8, so neither 0 nor 9 may appear; npos means no other character was
  // found.
  EXPECT_EQ(pin.find_first_not_of("12345678"), std::string::npos) << pin;
  EXPECT_EQ(s.status, AddJobStatus::loaded) << s.message.value_or("");  // built after ChangeData
  // The document may be finished later than the click, hence the wait.
  EXPECT_TRUE(waitFor([&] { return documents.size() == 1; }));

  // Saved with the job: the address is stored and offered; reopening shows the note.
  bloc->add(form());
  ASSERT_TRUE(waitSeen(AddJobStatus::saved));
  openExisting(storedJobById(job.id));
  // The job read back from the server must carry the same PIN before the dialog is tested on it.
  ASSERT_EQ(bloc->state().job->pin, *s.pin);
  showThirdPartyDialog(host.get(), context(), recordResult());
  dialog = shown<ThirdPartyDialog>();
  auto* workshop = field(dialog, "thirdPartyDialog.workshop");
  EXPECT_EQ(workshop->text(), "Reparatur Nord GmbH   Hafenweg 3 20457 Hamburg");
  EXPECT_TRUE(find<QWidget>(dialog, "thirdPartyDialog.workshopMark")->isVisibleTo(dialog));
  // A stored workshop is chosen, so its address needs no input.
  EXPECT_FALSE(find<QWidget>(dialog, "thirdPartyDialog.address")->isVisibleTo(dialog));
  goal = field(dialog, "thirdPartyDialog.goal");
  EXPECT_EQ(goal->text(), "Diagnose / Kostenschätzung");
  EXPECT_EQ(field(dialog, "thirdPartyDialog.freeText")->text(), "Bitte vorher anrufen");
  focusList(goal);  // the chosen goal first, each goal once
  EXPECT_EQ(rows(dialog, "thirdPartyDialog.goal", goal),
            QStringList({"Diagnose / Kostenschätzung", "Reparatur", "Begutachtung"}));
  click(dialog, "thirdPartyDialog.create");
  EXPECT_EQ(bloc->state().pin, *s.pin);  // one PIN per hand-over
  // Now the target is the stored one, with the id it lacked before the save.
  EXPECT_FALSE(bloc->state().deliveryNote->target.id.empty());

  showThirdPartyDialog(host.get(), context(), recordResult());
  // Deleting the hand-over removes the note and its PIN together.
  click(shown<ThirdPartyDialog>(), "thirdPartyDialog.delete");
  EXPECT_EQ(results.back(), true);
  EXPECT_FALSE(bloc->state().deliveryNote);
  EXPECT_FALSE(bloc->state().pin);
}

TEST_F(JobDialogs, StoredWorkshopsAreChosenTypedOverAndDeleted) {
  const DeliveryTarget north = makeTarget("Nord Reparatur", "20457 Hamburg");
  const DeliveryTarget south = makeTarget("Süd Service", "80331 München");
  // The job has a PIN but no delivery note, so the dialog opens without a chosen workshop.
  openExisting(storedJob(accepted, [](Job& j) { j.pin = 123456; }));

  // Tab through the list on the way to a new address: nothing is picked.
  showThirdPartyDialog(host.get(), context(), recordResult());
  auto* dialog = shown<ThirdPartyDialog>();
  ASSERT_NE(dialog, nullptr);
  auto* workshop = field(dialog, "thirdPartyDialog.workshop");
  focusList(workshop);
  EXPECT_EQ(rows(dialog, "thirdPartyDialog.workshop", workshop),
            QStringList({qs(north.toString()), qs(south.toString()), "Keine Werkstatt"}));
  // The list is open but no row is highlighted, so Tab moves on to the firm input and chooses
  // nothing.
  QTest::keyClick(workshop->editor(), Qt::Key_Tab);
  EXPECT_FALSE(dialog->chosenTarget());
  EXPECT_TRUE(find<QLineEdit>(dialog, "thirdPartyDialog.firm")->hasFocus());
  click(dialog, "thirdPartyDialog.close");
  ASSERT_EQ(results, (std::vector<std::optional<bool>>{false}));
  // Emptied so that the later checks concern the second dialog alone.
  results.clear();

  // With a delivery note in the state its workshop is the chosen one and moves to the front: south
  // now precedes north.
  bloc->add(ChangeData{.deliveryNote = DeliveryNote{.target = south, .goal = "Begutachtung"}});
  bloc->waitUntilIdle();
  showThirdPartyDialog(host.get(), context(), recordResult());
  dialog = shown<ThirdPartyDialog>();
  ASSERT_NE(dialog, nullptr);
  workshop = field(dialog, "thirdPartyDialog.workshop");
  focusList(workshop);
  EXPECT_EQ(rows(dialog, "thirdPartyDialog.workshop", workshop),
            QStringList({qs(south.toString()), qs(north.toString()), "Keine Werkstatt"}));

  // Typing drops the stored address: the address inputs come back.
  QTest::keyClicks(workshop->editor(), "Nord");
  EXPECT_FALSE(dialog->chosenTarget());
  EXPECT_TRUE(find<QWidget>(dialog, "thirdPartyDialog.address")->isVisibleTo(dialog));
  // The search may not have started right after the keys, so the wait also asks for the filtered
  // rows and not just for an idle list.
  ASSERT_TRUE(waitFor([&] {
    return !workshop->suggestionsPending() &&
           rows(dialog, "thirdPartyDialog.workshop", workshop) ==
               QStringList({qs(north.toString()), "Keine Werkstatt"});
  }));
  // Enter takes the highlighted address, writes it and moves on to the goal; it does not
  // also confirm the dialog.
  QTest::keyClick(workshop->editor(), Qt::Key_Return);
  EXPECT_TRUE(results.empty());
  // Enter must pick the row without also confirming, so the dialog is still open at this point.
  ASSERT_TRUE(dialog->isVisible());
  ASSERT_TRUE(dialog->chosenTarget());
  EXPECT_EQ(dialog->chosenTarget()->id, north.id);
  EXPECT_EQ(workshop->text(), qs(north.toString()));
  EXPECT_FALSE(find<QWidget>(dialog, "thirdPartyDialog.address")->isVisibleTo(dialog));
  EXPECT_TRUE(
      waitFor([&] { return field(dialog, "thirdPartyDialog.goal")->editor()->hasFocus(); }));

  // The stored PIN is kept.
  ASSERT_TRUE(dialog->chosenTarget());
  click(dialog, "thirdPartyDialog.create");
  EXPECT_EQ(results, (std::vector<std::optional<bool>>{true}));
  // The hand-over takes over the PIN stored with the job and creates no new one.
  EXPECT_EQ(bloc->state().pin, 123456);
  // Compares the whole address including its id, so a retyped copy without an id would not pass.
  EXPECT_EQ(bloc->state().deliveryNote->target, north);
  // The goal came from the earlier note and survives the change of workshop.
  EXPECT_EQ(bloc->state().deliveryNote->goal, "Begutachtung");
}

TEST_F(JobDialogs, AFailedWorkshopDeletionIsReportedAndKeepsTheChoice) {
  const DeliveryTarget gone = makeTarget("Ost Reparatur", "04109 Leipzig");
  openExisting(storedJob(accepted));
  // Makes the workshop the current choice, which also puts it in row 0 of the list.
  bloc->add(ChangeData{.deliveryNote = DeliveryNote{.target = gone, .goal = "Reparatur"}});
  bloc->waitUntilIdle();
  showThirdPartyDialog(host.get(), context(), recordResult());
  auto* dialog = shown<ThirdPartyDialog>();
  ASSERT_NE(dialog, nullptr);
  auto* workshop = field(dialog, "thirdPartyDialog.workshop");
  focusList(workshop);
  // Deleted after the list has loaded, so its row is still offered and the deletion from the
  // dialog meets a document that is gone.
  server->deleteDocument(shopDb, ids::deliveryTargets, gone.id);  // another window was first
  auto* row = dialog->findChild<QWidget*>("thirdPartyDialog.workshop.suggestion0");
  ASSERT_NE(row, nullptr);
  // The delete button is looked up inside the row, since its name carries no row number.
  QTest::mouseClick(row->findChild<QToolButton*>("thirdPartyDialog.workshop.delete"),
                    Qt::LeftButton);
  MessageBar* bar = nullptr;
  ASSERT_TRUE(waitFor([&] { return (bar = MessageBar::shownIn(host.get())) != nullptr; }));
  EXPECT_EQ(bar->title(), "Fehler");
  EXPECT_EQ(bar->kind(), MessageKind::error);
  // Only the beginning is fixed; the text in the brackets is the detail of the failure.
  EXPECT_TRUE(bar->text().startsWith("Beim Löschen der Firma ist ein Fehler aufgetreten ("))
      << bar->text().toStdString();
  // The failed deletion must clear neither the choice nor close the dialog.
  ASSERT_TRUE(dialog->chosenTarget());
  EXPECT_EQ(dialog->chosenTarget()->id, gone.id);
  EXPECT_TRUE(results.empty());
}

TEST_F(JobDialogs, RepairPriceReadsCommaPointAndGroupsAndRefusesWhatIsNoNumber) {
  struct Case {
    QString typed;
    std::optional<double> stored;  // after "Anpassen"
    bool refused;
  };
  // Comma and single point both work as decimal separator, and "1.234,56" reads as 1234.56 with
  // the point grouping thousands. "1.23,4" is refused because its group has two digits, "1,2,3"
  // has two commas and "." has no digit. Empty input is valid and removes the price. Refused rows
  // expect the old 89.9.
  const Case cases[] = {{"89,90", 89.9, false},    {"12,5", 12.5, false}, {"12.5", 12.5, false},
                        {"", std::nullopt, false}, {"1,2,3", 89.9, true}, {"1.234,56", 1234.56, false},
                        {"1.23,4", 89.9, true},    {".", 89.9, true}};
  openExisting(storedJob(accepted));
  for (const Case& c : cases) {
    // Puts the price back for each case, as an accepted one has changed or removed it.
    bloc->add(ChangeData{.jobSum = 89.9});
    bloc->waitUntilIdle();
    // This dialog's callback carries no result, so the calls are counted. It refers to a local of
    // the loop body, so the dialog has to be closed before the round ends, which the refused cases
    // do below.
    int closed = 0;
    showJobSumDialog(host.get(), context(), [&] { ++closed; });
    auto* dialog = shown<JobSumDialog>();
    ASSERT_NE(dialog, nullptr);
    auto* input = find<QLineEdit>(dialog, "jobSumDialog.jobSum");
    // The stored 89.9 is displayed with a comma and two decimals.
    EXPECT_EQ(input->text(), "89,90");
    input->clear();
    QTest::keyClicks(input, c.typed);
    click(dialog, "jobSumDialog.adjust");
    EXPECT_EQ(bloc->state().jobSum, c.stored) << c.typed.toStdString();
    // An accepted input closes the dialog at once; a refused one leaves it open with its error.
    EXPECT_EQ(closed, c.refused ? 0 : 1) << c.typed.toStdString();
    if (c.refused) {
      EXPECT_EQ(text(dialog, "jobSumDialog.jobSumError"),
                "Bitte eine gültige Dezimalzahl eingeben");
      // Closing what was typed asks first; discarded, it sends nothing but reports it closed.
      click(dialog, "jobSumDialog.close");
      ASSERT_TRUE(answerDiscard(true));
      // The close follows the answer to the question with some delay, so it is awaited.
      EXPECT_EVENTUALLY_EQ(closed, 1);
      EXPECT_EQ(bloc->state().jobSum, 89.9);
    }
  }
  // Only digits and separators can be typed.
  showJobSumDialog(host.get(), context(), {});
  auto* input = find<QLineEdit>(shown<JobSumDialog>(), "jobSumDialog.jobSum");
  // Removes the prefilled price, so the final text consists only of the typed keys that were let
  // through.
  input->clear();
  QTest::keyClicks(input, "-7a,5");
  // The minus sign and the letter are dropped as they are typed, so "-7a,5" arrives as "7,5".
  EXPECT_EQ(input->text(), "7,5");
}

}  // namespace
}  // namespace korvanto::test
