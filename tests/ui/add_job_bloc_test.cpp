// The job editor's container through its events, on a provisioned shop, with the
// signature pad played by a second client and mails sent to a local SMTP server.
#include <QFile>
#include <QTest>

#include <algorithm>

#include "core/config.h"
#include "mail_senders/job_mail_senders.h"
#include "mail_senders/mail_senders.h"
#include "platform/documents/smtp_test_server.h"
#include "platform/pdf/document_files.h"
#include "ui/add_job_bloc_fixture.h"

namespace korvanto::test {
namespace {

using namespace std::chrono_literals;

// Counts the history entries whose message begins with start. rfind from position 0 can match only
// at the very beginning, so it is a prefix test. A job without a history counts as one with an
// empty history and gives 0.
long long linesStartingWith(const Job& job, const std::string& start) {
  // value_or returns a temporary; binding it to a const reference keeps it alive until the
  // function ends.
  const auto& h = job.historie.value_or(std::vector<JobHistorie>{});
  return std::count_if(h.begin(), h.end(),
                       [&](const JobHistorie& e) { return e.message.rfind(start, 0) == 0; });
}

// Follows a new job from its preset choices to the stored record. Nothing is written until the pad
// has signed; after that the number, the signature, the history and the storage place must all
// agree with each other.
TEST_F(AddJobEditor, NewJobIsSavedWithTheCustomersSignature) {
  openNewJob();
  AddJobState s = bloc->state();
  EXPECT_EQ(s.status, AddJobStatus::loaded);
  // Stops the test here if a preset is missing, since the lines below read through these
  // optionals.
  ASSERT_TRUE(s.statusElement && s.process && s.storagePlace && s.worker);
  // The presets follow from the fixture: the status with index 0, the process marked as main, the
  // place that allows the phone's group and the worker with the user's id.
  EXPECT_EQ(s.statusElement->id, accepted.id);
  EXPECT_EQ(s.process->id, mainProcess.id);
  EXPECT_EQ(s.storagePlace->id, phonePlace.id);
  EXPECT_EQ(s.worker->id, me.id);
  EXPECT_EQ(s.checklistItems, *store.checklist);

  // a picture taken before the job exists goes up with the first save
  bloc->add(AddHistorie{
      JobHistorie::empty().copyWith({.imageAdder = std::vector<std::string>{"\xff\xd8JPEG-vorher"},
                                     .message = "Vorschaden am Rahmen",
                                     .worker = "Muster"})});
  bloc->add(form());
  ASSERT_TRUE(waitSeen(AddJobStatus::awaitingSignature));
  s = bloc->state();
  ASSERT_TRUE(s.jobToSign);
  // Waiting for the pad holds exactly one subscription, and the job count shows that the request
  // goes out before the job is stored.
  EXPECT_EQ(client->open.load(), 1);
  EXPECT_EQ(jobCount(), 0);

  const JobToSign request = padRequest();
  EXPECT_EQ(request.id, s.jobToSign->id);
  EXPECT_EQ(request.customerName, "Jürgen Größmann");
  EXPECT_EQ(request.keypadNumber, 1);  // no pad number set on this installation
  std::string signatureId;
  padSigns(request, &signatureId);
  ASSERT_TRUE(waitSeen(AddJobStatus::saved));

  s = bloc->state();
  ASSERT_TRUE(s.job);
  EXPECT_FALSE(s.kvaData);
  const Job stored = storedJobById(s.job->id);
  EXPECT_EQ(stored.number, "42");
  EXPECT_TRUE(stored.signedCreated);
  EXPECT_EQ(stored.signatureIDCreated, signatureId);
  // The form sent "12,5"; the stored text has a point and two decimals.
  EXPECT_EQ(stored.repairCost, "12.50");
  EXPECT_EQ(stored.code, "1234");
  EXPECT_EQ(stored.customerId, customer.id);
  // Exactly one line, so the first save records the starting status once and not again when the
  // signature is added.
  EXPECT_EQ(linesStartingWith(stored, "Der Status wurde auf \"Angenommen\" gesetzt"), 1);
  const auto& history = *stored.historie;
  // Found by its message, because its place among the lines the save adds is not what is tested.
  auto picture = std::find_if(history.begin(), history.end(), [](const JobHistorie& h) {
    return h.message == "Vorschaden am Rahmen";
  });
  ASSERT_NE(picture, history.end());
  // The entry held only raw bytes before the save. The upload has turned them into one stored file
  // whose id the entry now carries.
  EXPECT_EQ(picture->imageIDs.size(), 1u);
  // The link is kept on both sides: the storage place records the id of the job that occupies it.
  EXPECT_EQ(repos.storagePlace->getStoragePlaceById(phonePlace.id).jobID, stored.id);
  // Polled, because the pad is another client and may see the request disappear a little after the
  // editor reports the save.
  EXPECT_TRUE(eventually([&] { return requestsOnThePad().empty(); }));
  EXPECT_EQ(client->open.load(), 0);
}

// Covers two ways a wait for a signature ends without one. A refusal leaves the job unsaved and
// the form open for another try, while a skip saves the job unsigned.
TEST_F(AddJobEditor, RefusalOnThePadSavesNothingAndSkippingTakesTheCard) {
  openNewJob();
  bloc->add(form());
  ASSERT_TRUE(waitSeen(AddJobStatus::awaitingSignature));
  padRefuses(padRequest());
  // The refusal arrives from the pad and not as the result of an event added here, so the test
  // polls the state until it shows.
  ASSERT_TRUE(eventually([&] { return bloc->state().status == AddJobStatus::error; }));
  AddJobState s = bloc->state();
  EXPECT_EQ(s.message, kSignatureRefused);
  EXPECT_TRUE(s.messageOverride);
  EXPECT_EQ(jobCount(), 0);
  EXPECT_EQ(client->open.load(), 0);

  // saving again asks again; the card scanned meanwhile goes with the skip
  forgetSeen();
  bloc->add(form());
  ASSERT_TRUE(waitSeen(AddJobStatus::awaitingSignature));
  // Called only for its wait: the skip below has to meet a request that is already on the pad, or
  // the check that the pad is empty would prove nothing.
  padRequest();
  bloc->add(SkipRequestSignature{.returnCard = "4711", .store = store, .userName = "Muster"});
  ASSERT_TRUE(waitSeen(AddJobStatus::saved));
  s = bloc->state();
  ASSERT_TRUE(s.job);
  // The settled request is dropped from the state, which is why the second skip further down finds
  // nothing to act on.
  EXPECT_FALSE(s.jobToSign);
  const Job stored = storedJobById(s.job->id);
  EXPECT_EQ(stored.returnCard, "4711");
  EXPECT_FALSE(stored.signedCreated);
  EXPECT_EQ(stored.signatureIDCreated, "");
  EXPECT_EQ(jobCount(), 1);
  EXPECT_TRUE(eventually([&] { return requestsOnThePad().empty(); }));
  EXPECT_EQ(client->open.load(), 0);

  // a skip with nothing open says so
  bloc->add(SkipRequestSignature{.store = store, .userName = "Muster"});
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().status, AddJobStatus::error);
  // Still 1: the skip that was turned down has not stored the job a second time.
  EXPECT_EQ(jobCount(), 1);
}

// Going back to the form after the pad answered changes nothing: its refusal stays said
// and its signed job stays saved.
TEST_F(AddJobEditor, WithdrawingWhenThePadAnsweredFirstKeepsTheAnswer) {
  // One way the pad can answer: give plays the answer and then is the status the editor has to
  // reach.
  struct Answer {
    const char* name;
    std::function<void(const JobToSign&)> give;
    AddJobStatus then;
  };
  const std::vector<Answer> answers{
      {"refused", [&](const JobToSign& r) { padRefuses(r); }, AddJobStatus::error},
      {"signed", [&](const JobToSign& r) { padSigns(r); }, AddJobStatus::saved},
  };
  // openNewJob closes the editor of the round before, so each answer starts from a new form.
  for (const Answer& a : answers) {
    SCOPED_TRACE(a.name);
    openNewJob();
    bloc->add(form());
    ASSERT_TRUE(waitSeen(AddJobStatus::awaitingSignature));
    a.give(padRequest());
    ASSERT_TRUE(waitSeen(a.then));
    // The state as a whole is kept and compared after the withdrawal, so a change to the message,
    // the job or the request would show as well as one to the status.
    const AddJobState answered = bloc->state();
    forgetSeen();
    bloc->add(WithdrawSignature{});
    bloc->waitUntilIdle();
    EXPECT_EQ(bloc->state(), answered);
    std::lock_guard lock(seenMutex);
    // An event that emitted an equal state again would pass the comparison above, so the list of
    // emitted statuses has to be empty too.
    EXPECT_TRUE(seen.empty());
  }
}

// A signature request and a lock code request are open side by side, each with its own
// subscription. Closing the editor has to end both, without storing the job that was waiting for
// its signature.
TEST_F(AddJobEditor, ClosingTheEditorWithdrawsEveryOpenRequest) {
  // The pad number of this installation. Both requests have to carry it instead of the 1 used when
  // none is set.
  cache().set("keypadNumber", 3LL);
  openNewJob();
  bloc->add(form());
  ASSERT_TRUE(waitSeen(AddJobStatus::awaitingSignature));
  bloc->add(RequestCode{.store = store, .userName = "Muster"});
  bloc->waitUntilIdle();
  // Two kinds of request do not replace each other, so the pad has to list both.
  ASSERT_TRUE(eventually([&] { return requestsOnThePad().size() == 2; }));
  for (const auto& r : requestsOnThePad()) EXPECT_EQ(r.keypadNumber, 3);
  EXPECT_EQ(client->open.load(), 2);

  // No event cancels anything here: closing alone has to withdraw the requests.
  closeEditor();
  EXPECT_TRUE(eventually([&] { return requestsOnThePad().empty(); }));
  EXPECT_EQ(client->open.load(), 0);
  EXPECT_EQ(jobCount(), 0);
}

// Takes the lock code through three outcomes: a request replaced by a newer one, one answered with
// a code and one refused. The manual scheduler makes the delay between the answer and the code
// exact.
TEST_F(AddJobEditor, LockCodeArrivesAfterASecondAndARefusalIsShown) {
  openExisting(storedJob(accepted));
  bloc->add(RequestCode{.store = store, .userName = "Muster"});
  bloc->waitUntilIdle();
  const JobToSign first = padRequest();
  EXPECT_EQ(first.type, SignatureType::codeRequest);
  // The request does not carry the job, although the editor has one open.
  EXPECT_FALSE(first.job);
  ASSERT_TRUE(bloc->state().jobToSign);
  EXPECT_EQ(bloc->state().jobToSign->id, first.id);
  // Unlike a signature request, a code request has no waiting status of its own; the editor stays
  // at loaded and only jobToSign shows that one is open.
  EXPECT_EQ(bloc->state().status, AddJobStatus::loaded);

  // a second request replaces the first on the pad
  bloc->add(RequestCode{.store = store, .userName = "Muster"});
  bloc->waitUntilIdle();
  const JobToSign second = padRequest();
  EXPECT_NE(second.id, first.id);
  // Still 1 and not 2: replacing the request has also closed the subscription of the first.
  EXPECT_EQ(client->open.load(), 1);

  signaturePad().confirmSignature(second.copyWith({.enteredCode = "2580"}));
  // A task waiting in the scheduler shows that the answer has arrived. Only then does the missing
  // gotCode below prove that the editor is holding the code back.
  ASSERT_TRUE(eventually([&] { return scheduler.pending() == 1; }));
  bloc->waitUntilIdle();
  EXPECT_FALSE(wasSeen(AddJobStatus::gotCode));
  EXPECT_EQ(requestsOnThePad().size(), 1u);  // withdrawn only after the second
  // Lets the whole delay pass at once, which releases the code and then the withdrawal of the
  // request.
  scheduler.advance(1000ms);
  ASSERT_TRUE(waitSeen(AddJobStatus::gotCode));
  EXPECT_EQ(bloc->state().code, "2580");
  EXPECT_TRUE(eventually([&] { return requestsOnThePad().empty(); }));
  EXPECT_FALSE(wasSeen(AddJobStatus::error));  // the editor's own deletion is no refusal
  EXPECT_EQ(client->open.load(), 0);

  forgetSeen();
  bloc->add(RequestCode{.store = store, .userName = "Muster"});
  bloc->waitUntilIdle();
  padRefuses(padRequest());
  ASSERT_TRUE(eventually([&] { return bloc->state().status == AddJobStatus::error; }));
  EXPECT_EQ(bloc->state().message, kCodeRefused);
  EXPECT_TRUE(bloc->state().messageOverride);
  // The "2580" from the request before is gone, so an old code cannot be taken for the answer to
  // the refused request.
  EXPECT_FALSE(bloc->state().code);
}

// Adds a local mail server to the editor's fixture. These members are built before SetUp runs, so
// both environment variables are set before the shop and the editor exist.
class AddJobNotify : public AddJobEditor {
 protected:
  ScopedEnv ca_{"KORVANTO_MAIL_CA_FILE", SmtpTestServer::caFile()};
  SmtpTestServer smtp{SmtpTestServer::Mode::ImplicitTls};
  ScopedEnv status_{"KORVANTO_STATUS_PAGE_URL", "https://status.korvanto.example/auftrag/"};
};

// A notification is written to the job's history only if its mail went out. The first attempt adds
// one line; the second finds no server and has to leave the stored history as it was after the
// first.
TEST_F(AddJobNotify, CustomerIsToldTheStatusAndAFailingServerSavesNothing) {
  store.customSMTP =
      CustomSMTP{"werkstatt@handy-klinik.de", "geheim", "localhost", smtp.port(), true};
  const Job job = storedJob(ready);
  openExisting(job);
  bloc->add(NotifyCustomer{.store = store, .userName = "Muster"});
  ASSERT_TRUE(waitSeen(AddJobStatus::emailSuccess));
  const auto messages = smtp.messages(1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]["subject"], "Statusupdate zur Reparatur 42");
  EXPECT_EQ(messages[0]["rcpt_tos"], Json::array({"kunde@example.de"}));
  const Job stored = storedJobById(job.id);
  ASSERT_FALSE(stored.historie->empty());
  // New entries stand at the front, so the line about the mail is the first one.
  EXPECT_EQ(stored.historie->front().message,
            "Der Kunde wurde über den Status \"Abholbereit\" benachrichtigt");
  EXPECT_EQ(stored.historie->front().worker, "Muster");
  EXPECT_TRUE(stored.historie->front().autogenerated);
  // The editor has to take over the history that was written, or its next save would start from
  // one without this line.
  EXPECT_EQ(bloc->state().job->historie, stored.historie);

  // The event carries the store, so the new port takes effect without opening the editor again.
  store.customSMTP->port = 1;  // nothing listens there
  bloc->add(NotifyCustomer{.store = store, .userName = "Muster"});
  ASSERT_TRUE(eventually([&] { return bloc->state().status == AddJobStatus::error; }));
  const AddJobState s = bloc->state();
  ASSERT_TRUE(s.message);
  EXPECT_TRUE(s.message->starts_with("Fehler beim Versenden der Benachrichtigung "));
  EXPECT_TRUE(s.messageOverride);
  EXPECT_EQ(storedJobById(job.id).historie, stored.historie);
}

// The status change is stored first and its mail fails afterwards. The editor then has to go on
// from the stored job, so that the next save finds the status unchanged and neither records it nor
// sends a mail again.
TEST_F(AddJobEditor, ANotificationThatFailsAfterTheSaveIsNotRepeated) {
  store.customSMTP = CustomSMTP{"werkstatt@handy-klinik.de", "geheim", "localhost", 1, true};
  const Job job = storedJob(accepted);
  openExisting(job);
  // Set only after the job was stored. SetUp had emptied the senders, so storing it tried no mail.
  jobs->mail = programJobMailSenders(repos.store);
  bloc->add(ChangeData{.statusElement = ready});
  bloc->add(form());
  ASSERT_TRUE(eventually([&] { return bloc->state().status == AddJobStatus::error; }));
  bloc->waitUntilIdle();
  AddJobState s = bloc->state();
  // It says why: nothing listens on the shop's mail server.
  ASSERT_TRUE(s.message);
  // The reason is added to the fixed text after a colon, so the user learns both that the save
  // worked and why the mail did not go out.
  EXPECT_EQ(*s.message, std::string(kNotificationFailedAfterSave) +
                            ": Keine Verbindung zum Mail-Server möglich.")
      << *s.message;
  EXPECT_TRUE(s.messageOverride);
  ASSERT_TRUE(s.job);
  EXPECT_EQ(s.job->statusId, ready.id);  // the editor goes on from what was written

  forgetSeen();
  bloc->add(form());
  // Reaching saved while the mail server is still unreachable shows that this save tried no mail.
  ASSERT_TRUE(waitSeen(AddJobStatus::saved));
  const Job stored = storedJobById(job.id);
  EXPECT_EQ(linesStartingWith(stored, "Der Status wurde auf \"Abholbereit\" gesetzt"), 1);
  // The failed attempt must not leave a line that says the customer was told.
  EXPECT_EQ(linesStartingWith(stored, "Der Kunde wurde"), 0);
}

// Sends the confirmation of a new job in four situations. Their order matters: the last two are
// the same, and the notice about the missing mail server must appear in the first of them only.
TEST_F(AddJobNotify, ANewJobsConfirmationThatDidNotGoOutIsShownNotOnlyLogged) {
  jobs->mail = programJobMailSenders(repos.store);
  // The notice is given once, and another test may already have used it up. Resetting it makes the
  // third row independent of the order of the tests.
  resetNoMailServerNotice();
  // One situation and what it must show. failure is only the beginning of the expected text, since
  // more detail may follow it, while notice has to match exactly. mails is the number of messages
  // this row adds at the server.
  struct Case {
    const char* what;
    std::optional<long long> port;  // none: the shop has no mail server
    std::optional<std::string> failure;
    std::optional<std::string> notice;
    std::size_t mails;
  };
  const Case cases[] = {
      {"server up", smtp.port(), std::nullopt, std::nullopt, 1},
      {"server down", 1,
       "Die Auftragsbestätigung konnte nicht per E-Mail versendet werden: Keine Verbindung zum "
       "Mail-Server möglich",
       std::nullopt, 0},
      {"no server", std::nullopt, std::nullopt, std::string(kNoMailServerNotice), 0},
      {"no server again: said once", std::nullopt, std::nullopt, std::nullopt, 0},
  };
  // A running total, because the server keeps the messages of earlier rows: it is 1 after the
  // first row and stays 1 through the other three.
  std::size_t mails = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied first, so a row without a port does not inherit the server of the row before.
    store.customSMTP.reset();
    if (c.port)
      store.customSMTP =
          CustomSMTP{"werkstatt@handy-klinik.de", "geheim", "localhost", *c.port, true};
    openNewJob();
    std::mutex m;
    std::optional<std::string> failure, notice;
    // Catches the failure and the notice when they are emitted, because a later state may no
    // longer carry them.
    bloc->listen([&](const AddJobState& s) {
      std::lock_guard lock(m);
      if (s.mailFailure) failure = s.mailFailure;
      if (s.mailNotice) notice = s.mailNotice;
    });
    // Hands over a finished job instead of a form. It reaches saved without a request on the pad,
    // so the pad plays no part in this test.
    bloc->add(AddJob{.job = phoneJob(accepted), .store = store, .userName = "Muster"});
    ASSERT_TRUE(waitSeen(AddJobStatus::saved));
    bloc->waitUntilIdle();
    std::lock_guard lock(m);
    EXPECT_EQ(failure.has_value(), c.failure.has_value()) << failure.value_or("");
    // Compares the texts only if both exist; the line above has already reported the case where
    // just one does.
    if (failure && c.failure) {
      EXPECT_TRUE(failure->starts_with(*c.failure)) << *failure;
    }
    EXPECT_EQ(notice, c.notice);
    mails += c.mails;
    EXPECT_EQ(smtp.messages(mails).size(), mails);
  }
}

// Walks one job through the questions a save can raise: the parcel data for a status of the sent
// type, a loaner still out at the last status and the signature for the hand-back. Each question
// stops the save until it is answered.
TEST_F(AddJobEditor, SavingAnExistingJobAsksForTrackingLoanerAndHandBackSignature) {
  // form() does not carry kvaFrom and internalNotes, so they show whether a save keeps the stored
  // values it does not edit.
  const Job job = storedJob(accepted, [&](Job& j) {
    j.loanerID = loaner.id;
    j.kvaFrom = "Partnerwerkstatt";
    j.internalNotes = "nur intern";
  });
  openExisting(job);
  ASSERT_TRUE(bloc->state().loaner);

  bloc->add(ChangeData{.statusElement = sent});
  bloc->add(form());
  ASSERT_TRUE(waitSeen(AddJobStatus::awaitingTrackingDetails));
  // Says that the question came from a save. The flag is handed back together with the parcel
  // data.
  EXPECT_TRUE(bloc->state().save);
  bloc->add(GotTrackingData{
      .trackingNumber = "00340434", .deliveryService = "DHL", .save = bloc->state().save});
  ASSERT_TRUE(waitSeen(AddJobStatus::gotTrackingDetails));
  // The parcel data alone does not store the job. The form is sent again, and this time the save
  // finds the details and goes through.
  bloc->add(form());
  ASSERT_TRUE(waitSeen(AddJobStatus::saved));
  Job stored = storedJobById(job.id);
  EXPECT_EQ(stored.statusId, sent.id);
  EXPECT_EQ(stored.trackingNumber, "00340434");
  EXPECT_EQ(stored.deliveryService, "DHL");
  EXPECT_EQ(stored.kvaFrom, "Partnerwerkstatt");  // kept though the form does not show it
  EXPECT_EQ(stored.internalNotes, "nur intern");
  EXPECT_EQ(linesStartingWith(stored, "Der Status wurde auf \"Versendet\" gesetzt"), 1);

  // the last status with the loaner still out: asked first, nothing saved
  forgetSeen();
  bloc->add(ChangeData{.statusElement = pickedUp});
  bloc->add(form());
  ASSERT_TRUE(waitSeen(AddJobStatus::loanerNotReturned));
  EXPECT_EQ(storedJobById(job.id).statusId, sent.id);

  // it came back: the hand-back signature, skipped here
  forgetSeen();
  // true sets overrideLoaner, which takes the save past the question about the loaner and on to
  // the signature.
  bloc->add(form(true));
  ASSERT_TRUE(waitSeen(AddJobStatus::awaitingSignature));
  EXPECT_EQ(padRequest().type, SignatureType::jobArchived);
  bloc->add(SkipRequestSignature{.store = store, .userName = "Muster"});
  ASSERT_TRUE(waitSeen(AddJobStatus::saved));
  stored = storedJobById(job.id);
  // Reaching the last status archives the job, even though the signature was skipped.
  EXPECT_TRUE(stored.archived);
  EXPECT_EQ(stored.statusId, pickedUp.id);

  // already at the last status: no second signature
  forgetSeen();
  bloc->add(form(true));
  ASSERT_TRUE(waitSeen(AddJobStatus::saved));
  // Looks through all statuses since forgetSeen, so a signature request that was raised and passed
  // again would be found.
  EXPECT_FALSE(wasSeen(AddJobStatus::awaitingSignature));
}

// A copy keeps the customer and the device and drops what belongs to the one repair: its status,
// parts, parcel data, history and the stored job itself. Saving it must create a second job beside
// the first.
TEST_F(AddJobEditor, CopyStartsANewJobWithoutPartsAndParcel) {
  const Job job = storedJob(ready);
  openExisting(job);
  // Parts and parcel data are put in first, or finding them empty after the copy would prove
  // nothing.
  bloc->add(ChangeData{.individualParts = std::vector<std::string>{"unit-1"}});
  bloc->add(GotTrackingData{.trackingNumber = "00340434", .deliveryService = "DHL", .save = true});
  bloc->add(CopyJob{});
  ASSERT_TRUE(waitSeen(AddJobStatus::copy));
  AddJobState s = bloc->state();
  EXPECT_EQ(s.status, AddJobStatus::copy);
  EXPECT_FALSE(s.job);
  ASSERT_TRUE(s.statusElement);
  // The original stands at ready; the copy starts over at the first status.
  EXPECT_EQ(s.statusElement->id, accepted.id);
  EXPECT_TRUE(s.individualParts.empty());
  EXPECT_FALSE(s.trackingNumber);
  EXPECT_FALSE(s.deliveryService);
  EXPECT_TRUE(s.jobHistorie.empty());
  // The stored job was made without a checklist, so these items come from the store, as for any
  // new job.
  EXPECT_EQ(s.checklistItems, *store.checklist);
  EXPECT_EQ(s.customer, customer);
  EXPECT_EQ(s.device, phone);

  // The copy status lasts 100 ms on the manual scheduler: at 99 ms it still stands, and one more
  // millisecond brings loaded.
  scheduler.advance(99ms);
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().status, AddJobStatus::copy);
  scheduler.advance(1ms);
  ASSERT_TRUE(waitSeen(AddJobStatus::loaded));

  forgetSeen();
  bloc->add(form());
  ASSERT_TRUE(waitSeen(AddJobStatus::awaitingSignature));
  bloc->add(SkipRequestSignature{.store = store, .userName = "Muster"});
  ASSERT_TRUE(waitSeen(AddJobStatus::saved));
  s = bloc->state();
  ASSERT_TRUE(s.job);
  EXPECT_NE(s.job->id, job.id);
  // The original took 42 from the counter, so the copy gets a number of its own when it is saved.
  EXPECT_EQ(s.job->number, "43");
  EXPECT_EQ(jobCount(), 2);
}

// The editor may report deleted only if the job was really removed, so the same deletion is tried
// once with a stored job and once after it has gone.
TEST_F(AddJobEditor, DeletingReportsTheOutcome) {
  const Job job = storedJob(accepted);
  openExisting(job);
  bloc->add(DeleteJob{*bloc->state().job});
  ASSERT_TRUE(waitSeen(AddJobStatus::deleted));
  EXPECT_EQ(jobCount(), 0);

  // deleting what is gone fails, and the editor says so instead of closing
  forgetSeen();
  bloc->add(DeleteJob{job});
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().status, AddJobStatus::error);
  // The final status alone would not show a deleted that was emitted just before the error, so the
  // whole list is checked.
  EXPECT_FALSE(wasSeen(AddJobStatus::deleted));
  ASSERT_TRUE(bloc->state().message);
  EXPECT_FALSE(bloc->state().message->empty());
}

// Choices in the form change the state and are not written until a save. The job count of 0 at the
// end confirms that none of these events stored a job.
TEST_F(AddJobEditor, FormChoicesChangeOnlyTheEditorsState) {
  openNewJob();
  ASSERT_EQ(bloc->state().storagePlace->id, phonePlace.id);
  // Stores a device of the given group; the group decides whether the chosen storage place still
  // fits.
  const auto device = [&](const std::string& group) {
    Device d;
    d.group = group;
    d.manufacturer = "Acme";
    d.modell = group + " 1";
    return repos.device->createDevice(d);
  };
  // place is the id of the storage place expected after the device has changed, or none if no
  // place takes its group.
  struct Case {
    const char* what;
    Device device;
    std::optional<std::string> place;
  };
  const Case cases[] = {
      {"another group moves to a place for it", device("Laptop"), laptopPlace.id},
      {"a group no place takes leaves none", device("Tablet"), std::nullopt},
  };
  for (const Case& c : cases) {
    // Puts the phone's place back before each row, or the second row would start from the result
    // of the first.
    bloc->add(ChangeData{.storagePlace = phonePlace});
    bloc->add(ChangeData{.createdDevice = c.device});
    bloc->waitUntilIdle();
    const auto& place = bloc->state().storagePlace;
    EXPECT_EQ(place ? std::optional(place->id) : std::nullopt, c.place) << c.what;
    EXPECT_EQ(bloc->state().device, c.device) << c.what;
  }
  bloc->add(ChangeData{.storagePlace = phonePlace});
  bloc->add(ChangeData{.createdDevice = phone});  // a group the place allows keeps it
  // Fields left out of the event stay as they are, so emptying the worker needs the explicit
  // clear.
  bloc->add(ChangeData{.worker = clear, .jobSum = 49.9});
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().storagePlace, phonePlace);
  EXPECT_FALSE(bloc->state().worker);
  EXPECT_EQ(bloc->state().jobSum, 49.9);

  Error display, battery;
  display.name = " Display ";
  battery.name = "Akku";
  Error displayAgain;
  displayAgain.name = "Display";
  // Adding a name that is already listed removes it, and blanks around the name do not count. "
  // Display " goes in, then "Akku", and then "Display" takes the first one out, which leaves only
  // the battery.
  for (const Error& e : {display, battery, displayAgain}) bloc->add(AddErrorToList{e});
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().errors, std::vector<Error>{battery});

  JobHistorie newer = JobHistorie::empty().copyWith({.message = "neu"});
  JobHistorie older;
  older.datum = DateTime::local(2020, 1, 1);
  older.message = "alt";
  // Closes the history section first, so that finding it open at the end is the work of the added
  // entries.
  bloc->add(ToggleHistorie{});
  bloc->add(AddHistorie{older});
  bloc->add(AddHistorie{newer});
  bloc->waitUntilIdle();
  const auto& history = bloc->state().jobHistorie;
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].message, "neu");
  EXPECT_TRUE(bloc->state().showHistory);  // adding opens the section again
  EXPECT_EQ(jobCount(), 0);
}

// Both editors are given nothing but an id. With the first, the job and its linked records fill
// the form; with the second, the editor reports the failure and then starts a new job instead.
TEST_F(AddJobEditor, AJobOpenedByIdLoadsAndAnUnreadableOneGivesABlankForm) {
  const Job job = storedJob(ready, [&](Job& j) { j.loanerID = loaner.id; });
  open({.jobId = job.id});
  bloc->add(LoadData{.workers = workers});
  bloc->waitUntilIdle();
  AddJobState s = bloc->state();
  EXPECT_TRUE(wasSeen(AddJobStatus::initial));  // the end of a load by id
  // Only the id was passed, so the status, loaner, device and customer were all found through the
  // job.
  ASSERT_TRUE(s.job && s.statusElement && s.loaner && s.device && s.customer);
  EXPECT_EQ(s.statusElement->id, ready.id);
  EXPECT_EQ(s.loaner->id, loaner.id);
  EXPECT_EQ(s.imei, "351234567890123");
  EXPECT_FALSE(s.askForExternalKva);
  ASSERT_TRUE(s.job->kvaData);  // the estimates come with every load

  open({.jobId = "gibtesnicht000000000"});
  bloc->add(LoadData{.workers = workers});
  bloc->waitUntilIdle();
  // Looked up in the list, because the blank form that follows has already moved the status on to
  // loaded. The message is still in the state and can be read there.
  EXPECT_TRUE(wasSeen(AddJobStatus::error));
  s = bloc->state();
  EXPECT_TRUE(s.message->starts_with("Fehler beim Laden des Auftrags ("));
  EXPECT_EQ(s.status, AddJobStatus::loaded);
  EXPECT_FALSE(s.job);
  ASSERT_TRUE(s.statusElement);
  EXPECT_EQ(s.statusElement->id, accepted.id);
}

// Guards against customers made or used twice. One typed in quick mode is created once even if the
// job's write fails after it, and one left in the cache goes to the first new job only.
TEST_F(AddJobEditor, QuickModeCreatesItsCustomerOnceAndPreselectionIsUsedOnce) {
  openNewJob(true);
  EXPECT_FALSE(bloc->state().customer);
  SaveJobForm f = form();
  f.input.quickModeCustomer =
      QuickModeCustomerInput{"Mira", "Sonnberg", "Weg 1", "80331", "München", "mira@x.de", "089"};
  bool failWrite = true;
  // Fails only writes to the jobs collection while failWrite is set. The customer's write passes,
  // so the save breaks with the customer stored and the job not.
  client->beforeWrite = [&](const std::string& collection, const std::string&) {
    if (failWrite && collection == ids::jobs) throw std::runtime_error("Verbindung verloren");
  };
  const auto customers = [&] { return server->listDocuments(shopDb, ids::customers, {}).total; };
  // Carries the customer built from the same input as the form, since the editor holds no customer
  // yet.
  const SkipRequestSignature skip{.customer = buildQuickModeCustomer(*f.input.quickModeCustomer),
                                  .store = store,
                                  .userName = "Muster"};
  bloc->add(f);
  ASSERT_TRUE(waitSeen(AddJobStatus::awaitingSignature));
  bloc->add(skip);
  ASSERT_TRUE(eventually([&] { return bloc->state().status == AddJobStatus::error; }));
  EXPECT_EQ(jobCount(), 0);
  // The fixture's customer and the one just typed in.
  EXPECT_EQ(customers(), 2);

  failWrite = false;
  forgetSeen();
  // The same form is sent again unchanged, as a user would who simply presses save once more.
  bloc->add(f);
  ASSERT_TRUE(waitSeen(AddJobStatus::awaitingSignature));
  bloc->add(skip);
  ASSERT_TRUE(waitSeen(AddJobStatus::saved));
  EXPECT_EQ(customers(), 2);  // the customer of the failed try, not a second one
  const AddJobState s = bloc->state();
  ASSERT_TRUE(s.customer && s.job);
  EXPECT_EQ(s.customer->lastName, "Sonnberg");
  EXPECT_EQ(s.job->customerId, s.customer->id);
  // With the customer stored and linked to the job, the editor has left quick mode.
  EXPECT_FALSE(s.quickMode);
  EXPECT_FALSE(cache().contains("createdCustomer"));  // not handed to the next editor

  // a customer just made in the customer editor starts the next new job, once
  cache().set("createdCustomer", customer);
  open({});
  bloc->add(LoadData{.workers = workers});
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().customer, customer);
  // Opened exactly like the editor before, which has already taken the customer out of the cache,
  // so this one starts empty.
  open({});
  bloc->add(LoadData{.workers = workers});
  bloc->waitUntilIdle();
  EXPECT_FALSE(bloc->state().customer);
  // an editor opened for a customer keeps it
  cache().set("createdCustomer", s.customer.value());
  // The cached customer is a different one, so the comparison below shows that the argument wins
  // over the cache.
  open({.customer = customer});
  bloc->add(LoadData{.workers = workers});
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().customer, customer);
}

// An entry has two kinds of pictures: stored files listed by id in imageIDs, and unsaved bytes in
// imageAdder, which the viewer addresses by position as unsaved_0, unsaved_1 and so on. A removal
// may touch only the chosen entry, and the position keys have to move up after it.
TEST_F(AddJobEditor, PicturesLeaveOnlyTheirOwnEntryAndKeysFollow) {
  // A file that really exists, so the entry has one id that can be loaded beside one that cannot.
  const std::string real =
      storage()
          .createFile(ids::jobHistoryImages, "unique()", "bild.png", "\xff\xd8\xffJPEG-echt")
          .at("$id")
          .get<std::string>();
  JobHistorie newer;
  newer.datum = DateTime::local(2024, 3, 1, 10);
  newer.message = "Display getauscht";
  newer.imageIDs = {real, "verloren000000000000"};
  newer.imageAdder = std::vector<std::string>{"neu-0", "neu-1", "neu-2"};
  JobHistorie older;
  older.datum = DateTime::local(2024, 2, 1, 10);
  older.message = "Angenommen";
  older.imageIDs = {"anderesbild00000000"};
  Job job;
  job.id = "auftrag000000000000";
  // Number and IMEI are set because the names of the downloaded files are made from them.
  job.number = "42";
  job.imei = "351234567890123";
  job.historie = std::vector<JobHistorie>{newer, older};
  // The job was never stored and no LoadData follows, since this test works on the history in the
  // state alone.
  open({.job = job});

  // Index 1 is the older entry, so newer stays behind as entry 0 for the steps that follow.
  bloc->add(RemoveHistorie{.index = 1});
  bloc->add(ShowHistorieImages{newer});
  ASSERT_TRUE(waitSeen(AddJobStatus::loadedHistorieImages));
  auto images = *bloc->state().jobHistorieImages;
  // One stored file that can be read and three unsaved pictures make 4.
  EXPECT_EQ(images.size(), 4u);  // the lost file is left out
  EXPECT_EQ(images[real], "\xff\xd8\xffJPEG-echt");

  // The same removal runs twice, and the second run must change nothing: each id stands in the
  // trash once.
  for (int twice = 0; twice < 2; ++twice) {
    bloc->add(AddImagesToTrash{.index = 0, .imageIds = {real, "anderesbild00000000"}});
    bloc->waitUntilIdle();
  }
  AddJobState s = bloc->state();
  EXPECT_EQ(s.imageTrash, (std::vector<std::string>{"anderesbild00000000", real}));
  // Of the two ids named in the removal only this one belonged to entry 0, so only this one moves
  // from imageIDs to trashIDs.
  EXPECT_EQ(s.jobHistorie[0].trashIDs, std::vector<std::string>{real});
  EXPECT_EQ(s.jobHistorie[0].imageIDs, std::vector<std::string>{"verloren000000000000"});
  EXPECT_FALSE(s.jobHistorieImages->contains(real));

  // two unsaved pictures removed one after the other in one viewer
  bloc->add(AddImagesToTrash{.index = 0, .unsavedImages = {"unsaved_0"}});
  bloc->waitUntilIdle();
  images = *bloc->state().jobHistorieImages;
  // With "neu-0" gone the others move up by one: unsaved_0 now shows "neu-1", unsaved_1 shows
  // "neu-2", and the last key is dropped.
  EXPECT_EQ(images["unsaved_0"], "neu-1");
  EXPECT_EQ(images["unsaved_1"], "neu-2");
  EXPECT_FALSE(images.contains("unsaved_2"));
  // The key is read against the shortened list, where unsaved_1 is "neu-2", so "neu-1" is the
  // picture that stays.
  bloc->add(AddImagesToTrash{.index = 0, .unsavedImages = {"unsaved_1"}});
  bloc->waitUntilIdle();
  s = bloc->state();
  EXPECT_EQ(s.jobHistorie[0].imageAdder, std::vector<std::string>{"neu-1"});
  // The viewer works on its own copy of the entry, which has to follow the one in the history.
  EXPECT_EQ(s.jobHistorieToShow, s.jobHistorie[0]);
  EXPECT_EQ(s.imageTrash->size(), 2u);  // unsaved pictures never reach the trash

  // One event names an unsaved picture past the end of the list, the other an entry past the end
  // of the history. Both must end in an error and leave the history as it was.
  for (const auto& bad : std::vector<AddImagesToTrash>{{.index = 0, .unsavedImages = {"unsaved_7"}},
                                                       {.index = 5, .imageIds = {real}}}) {
    forgetSeen();
    bloc->add(bad);
    bloc->waitUntilIdle();
    EXPECT_EQ(bloc->state().status, AddJobStatus::error);
    EXPECT_EQ(bloc->state().jobHistorie, s.jobHistorie);
  }

  // downloading says how many pictures could not be saved
  JobHistorie both;
  both.imageIDs = {real, "verloren000000000000"};
  both.imageAdder = std::vector<std::string>{"neu"};
  bloc->add(DownloadImages{both});
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().status, AddJobStatus::error);
  // The entry has three pictures, two of them stored. The message counts the lost file against the
  // stored ones, while the other pictures are saved all the same.
  EXPECT_EQ(bloc->state().message, "Es konnten 1 von 2 Bildern nicht heruntergeladen werden");
  // The photo stored as "bild.png" is saved as what it is.
  for (const char* name : {"0.png", "1.jpg"})
    EXPECT_TRUE(QFile::exists(QString::fromStdString(
        config::downloadsDir() + "/historie_42_351234567890123_" + name)));
  // An entry without pictures has nothing that can fail, so it ends as a completed download.
  bloc->add(DownloadImages{JobHistorie{}});
  ASSERT_TRUE(waitSeen(AddJobStatus::downloadedImages));
}

// Covers what the editor hands on to others: a delayed save request to the form, labels to the
// printer and documents to the file opener. The printer and the opener are replaced, so no dialog
// or viewer appears.
TEST_F(AddJobEditor, RequestsAndDocumentsReachTheScreenAndItsSeams) {
  std::vector<std::string> opened;
  std::mutex openedMutex;
  setOpenFileHandler([&](const std::string& path) {
    std::lock_guard lock(openedMutex);
    opened.push_back(path);
  });
  const Job job = storedJob(accepted);
  openExisting(job);

  // a save asked for by a dialog waits half a second; asked twice, it reaches the form twice
  for (int i = 0; i < 2; ++i) {
    // Without this the second round would still find the requestSave of the first, and its check
    // before the delay ends would fail.
    forgetSeen();
    bloc->add(RequestSave{});
    bloc->waitUntilIdle();
    // One millisecond short of the delay, so nothing may have been requested yet.
    scheduler.advance(499ms);
    bloc->waitUntilIdle();
    EXPECT_FALSE(wasSeen(AddJobStatus::requestSave));
    scheduler.advance(1ms);
    EXPECT_TRUE(waitSeen(AddJobStatus::requestSave));
  }

  bloc->add(GenerateJobLables{.withPickupSlip = true});
  bloc->waitUntilIdle();
  // One print call, although the pickup slip was asked for along with the labels.
  EXPECT_EQ(printer->count(), 1u);
  EXPECT_EQ(bloc->state().status, AddJobStatus::loaded);
  bloc->add(GenerateJobPdf{.withLetterPaper = false});
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().status, AddJobStatus::loaded);
  // The page is told where the file went.
  ASSERT_TRUE(bloc->state().savedDocument);
  EXPECT_TRUE(bloc->state().savedDocument->ends_with("Auftrag_42.pdf"));
  ASSERT_TRUE(waitUntilHandled(bloc));  // the opener is posted to the GUI thread
  {
    std::lock_guard lock(openedMutex);
    ASSERT_EQ(opened.size(), 1u);  // labels are printed, never opened
    EXPECT_TRUE(opened[0].ends_with("Auftrag_42.pdf"));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(opened[0])));
  }
  // the delivery note needs one
  bloc->add(GenerateDeliveryNotePdf{me});
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().status, AddJobStatus::error);
  EXPECT_TRUE(bloc->state().message->starts_with("Fehler beim Erstellen der PDF ("));

  // Without the portal's address the note is made without its link, said once; a note
  // whose document failed is not kept for the next save to record.
  ScopedEnv noPortal("KORVANTO_PARTNER_PORTAL_URL", std::nullopt);
  // Reads the configuration again, so that the removed variable takes effect.
  config::reload();
  DeliveryNote note;
  note.target.firm = "Partnerwerkstatt";
  note.goal = "Reparatur";
  bloc->add(ChangeData{.deliveryNote = note, .pin = 1234});
  // The same event that failed above; this time the state holds a delivery note and a PIN.
  bloc->add(GenerateDeliveryNotePdf{me});
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().status, AddJobStatus::loaded);
  ASSERT_TRUE(bloc->state().savedDocument);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(*bloc->state().savedDocument)));
  ASSERT_TRUE(bloc->state().documentNotice);
  EXPECT_NE(bloc->state().documentNotice->find("Partnerportal"), std::string::npos);
  // The user is told about the portal in words and must not be shown the name of the setting.
  EXPECT_EQ(bloc->state().documentNotice->find("PARTNER_PORTAL_URL"), std::string::npos);
  // The document was made, so the note stays in the state for the next save to record.
  EXPECT_TRUE(bloc->state().deliveryNote);
  // Takes the handler out again, because it refers to opened and openedMutex, which end with this
  // test.
  setOpenFileHandler({});
}

}  // namespace
}  // namespace korvanto::test

namespace korvanto::test {
namespace {

// The editor's job was saved elsewhere meanwhile. A field the editor changed as well is
// not overwritten unasked: the save is refused with the fields named, and the user's
// choice saves onto the stored job. A field changed only elsewhere stays. A customer
// saved from the editor rewrites only the customer's copy in the job: the editor goes
// on from that write.
TEST_F(AddJobEditor, ASaveOverAJobChangedElsewhereAsksAndKeepsTheOtherChanges) {
  const Job job = storedJob(accepted);
  openExisting(job);
  // Starts from the same job the editor has loaded. notes is also set by form() and will collide,
  // while internalNotes is a field form() does not carry.
  Job elsewhere = job;
  elsewhere.notes = "von nebenan";
  elsewhere.internalNotes = "Teil bestellt";
  // Written past the editor, which keeps its older copy and learns of the change only when it
  // saves.
  jobs->updateJob(elsewhere, "Kollege", job, customer, store, std::nullopt, {}, std::nullopt);

  forgetSeen();
  bloc->add(form());
  ASSERT_TRUE(waitSeen(AddJobStatus::error));
  bloc->waitUntilIdle();
  AddJobState s = bloc->state();
  EXPECT_EQ(s.message,
            std::string("Der Auftrag wurde an anderer Stelle geändert und deshalb nicht "
                        "gespeichert."));
  ASSERT_TRUE(s.saveConflict);
  // Only notes was changed on both sides. internalNotes differs from the editor's copy too, but
  // the editor never touched it, so it is not listed.
  EXPECT_EQ(s.saveConflict->attributes, std::vector<std::string>{"notes"});
  EXPECT_EQ(storedJobById(job.id).notes, "von nebenan");

  // "Meine Eingabe speichern": the form's notes, the other place's internal notes.
  forgetSeen();
  // No form is sent again: the editor has kept the refused input and saves it with this choice.
  bloc->add(ResolveJobConflict{.keepMine = true});
  ASSERT_TRUE(waitSeen(AddJobStatus::saved));
  EXPECT_EQ(storedJobById(job.id).notes, "Kunde wartet");
  EXPECT_EQ(storedJobById(job.id).internalNotes, "Teil bestellt");
  bloc->waitUntilIdle();

  Customer renamed = *bloc->state().customer;
  renamed.city = "Leipzig";
  repos.customer->updateCustomer(renamed);
  // Not waited for: the test relies on events being handled in the order they are added, so the
  // customer is reloaded before the form below is saved.
  bloc->add(ReloadCustomer{renamed.id});
  // Drops the saved of the step before, so the wait below can end only with the new save.
  forgetSeen();
  bloc->add(form());
  ASSERT_TRUE(waitSeen(AddJobStatus::saved));
  // An error here would mean that the editor took the customer's own update for a change made
  // elsewhere.
  EXPECT_FALSE(wasSeen(AddJobStatus::error)) << bloc->state().message.value_or("");
}

}  // namespace
}  // namespace korvanto::test
