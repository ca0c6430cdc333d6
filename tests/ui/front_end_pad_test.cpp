// The signature pad driven by a scripted requester on another installation of the
// shop: the pad's real container, screen and repository over the embedded backend.
#include <QApplication>
#include <QPushButton>
#include <QStackedWidget>

#include "components/custom_dialog.h"
#include "components/message_bar.h"
#include "components/text_field.h"
#include "features/front_ends/pad/screens/pad_texts.h"
#include "features/front_ends/pad/screens/signature_screen.h"
#include "features/front_ends/widgets/pattern_lock.h"
#include "ui/front_end_fixture.h"
#include "../../tools/korvanto-screens/dialog_fit.h"

namespace korvanto::test {
namespace {

// Two clients of one shop: the requester writes through counter, the pad listens and answers
// through user, and they meet only on the embedded server. Tests put requests in with ask(),
// follow the pad by its bloc's queue and the page shown, and read the answer from the stored
// document.
class PadTest : public FrontEndTest {
 protected:
  std::shared_ptr<AppwriteSignatureRepository> requester;
  std::shared_ptr<SignatureBloc> bloc;
  std::unique_ptr<SignatureScreen> screen;
  int left = 0;

  void SetUp() override {
    FrontEndTest::SetUp();
    requester = std::make_shared<AppwriteSignatureRepository>(counter);
  }
  // Open dialogs go first, then the screen, then the bloc both work with, and the server of the
  // base fixture last. The bloc is checked because a test may run without ever opening a pad.
  void TearDown() override {
    for (auto* d : CustomDialog::openDialogs()) delete d;
    screen.reset();
    if (bloc) bloc->close();
    bloc.reset();
    FrontEndTest::TearDown();
  }

  // Files a request as a job editor would. The name is split at its first blank, "Mira Sonnberg"
  // into Mira and Sonnberg; a name without a blank lands whole in both fields, and an empty one
  // means a job without customer. A code request carries neither job nor customer.
  JobToSign ask(long long pad, SignatureType type, const std::string& name = "Mira Sonnberg") {
    Job job;
    job.modell = "One";
    job.imei = "352099001761481";
    job.repairCost = "120 EUR";
    std::optional<Customer> customer;
    if (!name.empty()) {
      Customer c = Customer::empty();
      c.firstName = name.substr(0, name.find(' '));
      c.lastName = name.substr(name.find(' ') + 1);
      customer = c;
    }
    if (type == SignatureType::codeRequest) {
      JobToSign code;
      code.keypadNumber = pad;
      code.type = SignatureType::codeRequest;
      return requester->createRequest(code);
    }
    return requester->createRequest(packageJobForSigning(job, customer, pad, type));
  }

  // Replaces bloc and screen, so a test that opens several pads first drops the screen and closes
  // the bloc of the round before. Leaving the pad only raises the counter left, which the tests
  // read.
  void openPad(long long pad, const std::string& pin = "4711") {
    bloc = startSignatureBloc(std::make_shared<AppwriteOfferRepository>(user),
                              std::make_shared<AppwriteSignatureRepository>(user), pad);
    screen = std::make_unique<SignatureScreen>(
        bloc, SignatureScreenOptions{.shop = {.addCustomerPin = pin}, .leave = [this] { ++left; }});
    screen->resize(1200, 800);
    screen->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
  }

  // Keeps the order of the queue, so comparing with a list of ids also checks which request is
  // first in line.
  std::vector<std::string> queuedIds() {
    std::vector<std::string> out;
    for (const auto& r : bloc->state().jobsToSign) out.push_back(r.id);
    return out;
  }
  QWidget* shown() { return screen->findChild<QStackedWidget*>()->currentWidget(); }
  // Looks in the open modal dialog first and falls back to the screen, so one helper serves the
  // buttons of both.
  void click(const QString& name) {
    auto* w = find<QWidget>(QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                               : screen.get(),
                            name);
    if (!w) w = find<QWidget>(screen.get(), name);
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  }
  Json stored(const std::string& id) {
    return server->getDocument(shopDb, ids::signatureRequests, id, {});
  }
  // The backend answers a read of a missing document with an exception; turning that into true
  // lets a test poll for the deletion.
  bool gone(const std::string& id) {
    try {
      stored(id);
      return false;
    } catch (const backend::BackendException&) {
      return true;
    }
  }
};

TEST_F(PadTest, AnsweringSignatureAndCodeRequestsOfThisPadOnly) {
  // The request for pad 1 is filed before the one for pad 2, so a pad that took every request of
  // the shop would have it in its queue and fail the next check.
  const auto other = ask(1, SignatureType::jobCreated, "Ole Nachbar");
  const auto intake = ask(2, SignatureType::jobCreated);
  openPad(2);

  ASSERT_EVENTUALLY_EQ(queuedIds(), std::vector<std::string>{intake.id});
  ASSERT_EVENTUALLY_EQ(shown()->objectName(), QStringLiteral("pad.signature"));
  EXPECT_EQ(text(screen.get(), "pad.signature.intro"),
            QStringLiteral("Sie (Mira Sonnberg) unterschreiben für:"));
  // The job was filed with "120 EUR"; the page shows the amount read from it in German form with
  // two decimals.
  EXPECT_NE(text(screen.get(), "pad.signature.points")
                .indexOf(QStringLiteral("Freigabe der Reparatur bis zu einem Betrag von: 120,00 €")),
            -1);
  // A phone-wide pad: the texts above the field, the buttons one under the other, all of
  // it in the window.
  screen->resize(480, 800);
  QApplication::processEvents();
  EXPECT_EQ(screen->width(), 480);
  // A layout that needs more than 480 pixels would not fit a window of that width, so the smallest
  // size the page asks for is checked as well as the width it got.
  EXPECT_LE(screen->minimumSizeHint().width(), 480);
  // Both positions are mapped to the screen, since y() of a nested widget counts from its own
  // parent.
  EXPECT_LT(find<QWidget>(screen.get(), "pad.signature.intro")->mapTo(screen.get(), QPoint()).y(),
            find<QWidget>(screen.get(), "pad.signature.field")->mapTo(screen.get(), QPoint()).y());
  for (const char* name : {"pad.signature.cancel", "pad.signature.clear", "pad.signature.confirm"}) {
    auto* b = find<QWidget>(screen.get(), name);
    EXPECT_TRUE(screen->rect().contains(QRect(b->mapTo(screen.get(), QPoint()), b->size()))) << name;
  }
  screen->resize(1200, 800);
  QApplication::processEvents();

  // Confirmed without drawing: "na", no file, the confirmation shows.
  click("pad.signature.confirm");
  // value() gives null for a field that is not there, so the check can be polled before the answer
  // has been written.
  EXPECT_EVENTUALLY_EQ(stored(intake.id).value("signatureID", Json()), Json("na"));
  EXPECT_EVENTUALLY_EQ(shown()->objectName(), QStringLiteral("pad.confirmed"));
  click("pad.confirmed.okay");
  EXPECT_EVENTUALLY_EQ(bloc->state().status, SignatureStatus::loaded);

  // A pattern for a code request: the top row, then down the right side.
  const auto code = ask(2, SignatureType::codeRequest);
  // The answered request's echo came first on the channel and was not queued again.
  ASSERT_EVENTUALLY_EQ(queuedIds(), std::vector<std::string>{code.id});
  ASSERT_EVENTUALLY_EQ(shown()->objectName(), QStringLiteral("pad.code"));
  click("pad.code.pattern");
  ASSERT_TRUE(waitFor([] { return !CustomDialog::openDialogs().isEmpty(); }));
  auto* lock = find<PatternLock>(CustomDialog::openDialogs().back(), "pad.gesture.pattern");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(lock->window()));
  // The points count row by row from 1: pressed on 1, drawn over 2 and 3 along the top and down
  // through 6 to 9. The order of the points is the code, "12369".
  QTest::mousePress(lock, Qt::LeftButton, {}, lock->pointCentre(1).toPoint());
  for (int digit : {2, 3, 6, 9}) QTest::mouseMove(lock, lock->pointCentre(digit).toPoint());
  QTest::mouseRelease(lock, Qt::LeftButton, {}, lock->pointCentre(9).toPoint());
  auto* confirm = find<QWidget>(CustomDialog::openDialogs().back(), "pad.code.confirm");
  QTest::mouseClick(confirm, Qt::LeftButton, {}, confirm->rect().center());
  EXPECT_EVENTUALLY_EQ(stored(code.id).value("enteredCode", Json()), Json("12369"));
  ASSERT_EVENTUALLY_EQ(shown()->objectName(), QStringLiteral("pad.idle"));

  // A refused code deletes the request; the other pad's request was never touched.
  const auto refused = ask(2, SignatureType::codeRequest);
  ASSERT_EVENTUALLY_EQ(queuedIds(), std::vector<std::string>{refused.id});
  ASSERT_EVENTUALLY_EQ(shown()->objectName(), QStringLiteral("pad.code"));
  click("pad.code.refuse");
  EXPECT_EVENTUALLY_EQ(gone(refused.id), true);
  // Still null after two answers and a refusal on pad 2, so none of them touched pad 1's request.
  EXPECT_EQ(stored(other.id).value("signatureID", Json()), Json());
  EXPECT_EVENTUALLY_EQ(shown()->objectName(), QStringLiteral("pad.idle"));
}

TEST_F(PadTest, ThePadsButtonsKeepTheirWords) {
  // Customers read this page: the refusal's two lines stay whole, wide and narrow.
  openPad(2);
  ask(2, SignatureType::codeRequest);
  ASSERT_EVENTUALLY_EQ(shown()->objectName(), QStringLiteral("pad.code"));
  for (const QSize size : {QSize(1280, 800), QSize(480, 800)}) {
    SCOPED_TRACE(size.width());
    screen->resize(size);
    auto* refuse = find<QPushButton>(screen.get(), "pad.code.refuse");
    ASSERT_NE(refuse, nullptr);
    // Once laid out at the new size (a loaded machine gets there later).
    EXPECT_EVENTUALLY_EQ(screens::textFitProblems(shown()).toStdString(), std::string());
    // Two lines of text plus 14 pixels: with a font 17 pixels high the button must be at least 48.
    // A button squeezed to one line fails here.
    EXPECT_GE(refuse->height(), 2 * refuse->fontMetrics().height() + 14);
  }
}

TEST_F(PadTest, AWithdrawnRequestClosesItsDialogAndNothingIsWritten) {
  openPad(2);
  const auto first = ask(2, SignatureType::codeRequest);
  const auto second = ask(2, SignatureType::codeRequest);
  // The first request must be at the front before the dialog opens, since the dialog belongs to
  // whichever request is first in line then.
  ASSERT_EVENTUALLY_EQ(queuedIds(), (std::vector<std::string>{first.id, second.id}));
  click("pad.code.pin");
  ASSERT_TRUE(waitFor([] { return !CustomDialog::openDialogs().isEmpty(); }));
  auto* dialog = CustomDialog::openDialogs().back();
  // The code is typed but not confirmed, so the withdrawal meets a dialog that still holds an
  // unsent answer.
  find<CustomTextField>(dialog, "pad.password.fieldField")->setText(QStringLiteral("1234"));

  // The requester withdraws the request the dialog was opened for.
  requester->cancelRequest(first);
  ASSERT_TRUE(waitFor([] { return CustomDialog::openDialogs().isEmpty(); }));
  ASSERT_TRUE(waitFor([&] { return MessageBar::shownIn(screen.get()) != nullptr; }));
  EXPECT_EQ(MessageBar::shownIn(screen.get())->text(),
            QStringLiteral("Diese Anfrage wurde zurückgezogen"));
  // The code went nowhere, also not to the request now first in line.
  EXPECT_EQ(queuedIds(), std::vector<std::string>{second.id});
  EXPECT_EQ(stored(second.id).value("enteredCode", Json()), Json());

  // An answer naming a request that is gone writes nothing either.
  bloc->add(ProcessCodeRequest{first.id, "0000"});
  bloc->add(ProcessSignatureRequest{second.id, std::nullopt});  // a code request: no signature
  // Checking that nothing was written only means something once the bloc has worked through both
  // events.
  bloc->waitUntilIdle();
  EXPECT_EQ(stored(second.id).value("enteredCode", Json()), Json());
  EXPECT_EQ(stored(second.id).value("signatureID", Json()), Json());
}

TEST_F(PadTest, EveryRequestOfThePadIsListedAndUntrustedOnesAreLeftOut) {
  // An Appwrite list call returns 25 documents unless told otherwise, so 120 requests are only
  // complete if the listing goes on beyond the first page.
  for (int i = 0; i < 120; ++i) ask(2, SignatureType::jobArchived);
  for (int i = 0; i < 3; ++i) ask(1, SignatureType::jobCreated);
  // Written by something else than a job editor: unreadable, oversized, without job.
  auto raw = [&](const Json& extra) {
    // Starts from the fields of an ordinary signature request for pad 2, and extra adds to them or
    // replaces them. Each broken document is thus wrong in its jobJson alone.
    Json doc{{"signaturePad", 2}, {"created", true}, {"code", false}, {"storeID", "store1"}};
    for (auto& [k, v] : extra.items()) doc[k] = v;
    server->createDocument(shopDb, ids::signatureRequests, "unique()", doc, std::nullopt);
  };
  raw({{"jobJson", "{kaputt"}});
  // Well-formed JSON with 307200 characters in one field, so its size is the only reason to leave
  // it out.
  raw({{"jobJson", "{\"modell\":\"" + std::string(300 * 1024, 'x') + "\"}"}});
  raw({{"jobJson", nullptr}});
  openPad(2);
  ASSERT_EVENTUALLY_EQ(bloc->state().jobsToSign.size(), 120u);
  for (const auto& r : bloc->state().jobsToSign) EXPECT_EQ(r.type, SignatureType::jobArchived);

  // A pad without number in the document is pad 1.
  server->createDocument(shopDb, ids::signatureRequests, "unique()",
                         Json{{"code", true}, {"storeID", "store1"}}, std::nullopt);
  // The three requests filed for pad 1 above and this one make four. The repository is asked
  // directly, without opening a second pad.
  EXPECT_EQ(AppwriteSignatureRepository(user).listJobsToSign(1).size(), 4u);
}

TEST_F(PadTest, OnlyTheShopsPinLeavesThePadAndAnEmptyOneNever) {
  struct Case {
    std::string shopPin, typed;
    int leaves;
  };
  // The last case is the reason for the table: with no PIN set, an empty entry equals the shop's
  // PIN and still must not let anyone leave.
  for (const Case& c : {Case{"4711", "", 0}, Case{"4711", "1234", 0}, Case{"4711", "4711", 1},
                        Case{"", "", 0}}) {
    // The counter belongs to the fixture and outlives a round, so it starts from zero for each
    // case.
    left = 0;
    openPad(3, c.shopPin);
    QTest::keyClick(screen.get(), Qt::Key_Escape);
    ASSERT_TRUE(screen->exitPromptOpen());
    find<CustomTextField>(screen.get(), "pad.exit.pinField")->setText(QString::fromStdString(c.typed));
    click("pad.exit.confirm");
    EXPECT_EQ(left, c.leaves) << c.shopPin << " / " << c.typed;
    // The prompt closes after a wrong PIN as well, so every further attempt begins with Escape
    // again.
    EXPECT_FALSE(screen->exitPromptOpen());
    screen.reset();
    bloc->close();
  }
}

TEST_F(PadTest, TheConfirmationFollowsHalfASecondAfterTheAnswerAndEndsAfterFive) {
  // Time moves only when the test advances this clock, so both limits are checked to the
  // millisecond without any real waiting.
  ManualScheduler clock;
  auto pad = std::make_shared<SignatureBloc>(
      std::make_shared<AppwriteOfferRepository>(user),
      std::make_shared<AppwriteSignatureRepository>(user), 2,
      BlocOptions{.inlineMode = true, .scheduler = &clock});
  const auto intake = ask(2, SignatureType::jobArchived);
  pad->add(LoadJobsToSign{});
  ASSERT_EQ(pad->state().jobsToSign.size(), 1u);
  pad->add(ProcessSignatureRequest{intake.id, std::nullopt});
  // The answer is on the server at once; only the confirmation page waits for the half second.
  EXPECT_EQ(stored(intake.id)["signatureID"], "na");
  EXPECT_EQ(pad->state().status, SignatureStatus::loading);
  // 499 ms change nothing and the request is still queued; one more makes 500, which shows the
  // confirmation and empties the queue. Likewise the confirmation holds for 4999 ms and ends at
  // 5000.
  clock.advance(std::chrono::milliseconds(499));
  EXPECT_EQ(pad->state().jobsToSign.size(), 1u);
  clock.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(pad->state().status, SignatureStatus::confirmed);
  EXPECT_TRUE(pad->state().jobsToSign.empty());
  clock.advance(std::chrono::milliseconds(4999));
  EXPECT_EQ(pad->state().status, SignatureStatus::confirmed);
  clock.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(pad->state().status, SignatureStatus::loaded);
  pad->close();
}

TEST(PadTexts, RepairAmountsAndIntroduction) {
  // The currency may follow with or without a blank, and a comma separates the decimals, so
  // "1234,5" is 1234.5. Text without a number and an empty entry give no amount, which is not the
  // same as 0.
  for (const auto& [typed, amount] :
       std::vector<std::pair<std::string, std::optional<double>>>{{"120 €", 120},
                                                                  {"120 EUR", 120},
                                                                  {"120euro", 120},
                                                                  {"1234,5", 1234.5},
                                                                  {"zu teuer", std::nullopt},
                                                                  {"", std::nullopt}})
    EXPECT_EQ(padRepairAmount(typed), amount) << typed;
  // A request without a customer: the introduction leaves out the name together with its brackets.
  JobToSign request;
  EXPECT_EQ(padIntroduction(request), QStringLiteral("Sie unterschreiben für:"));
}

}  // namespace
}  // namespace korvanto::test
