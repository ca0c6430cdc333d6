// Leaving the job editor: a typed job is never dropped without a word (back arrow and
// window close ask "Speichern / Verwerfen / Abbrechen"), a close during a save waits for
// it, and a save that asks for tracking details goes on when they are left empty.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

#include "components/message_bar.h"
#include "components/unsaved_changes.h"
#include "ui/add_job_screen_fixture.h"

namespace korvanto::test {
namespace {

class AddJobLeaveTest : public AddJobPage {
 protected:
  Error display;

  void SetUp() override {
    AddJobPage::SetUp();
    Error e;
    e.name = "Display gebrochen";
    display = repos.error->createError(e);
  }
  // A stored job the form can save again (it names a fault).
  Job savableJob() {
    return storedJob(accepted, [&](Job& j) { j.error = {display}; });
  }
  // The button of the open unsaved-changes question, once it shows.
  QPushButton* answer(const char* name) {
    QPushButton* button = nullptr;
    waitFor(
        [&] {
          for (auto* d : CustomDialog::openDialogs())
            if ((button = d->findChild<QPushButton*>(QString::fromLatin1(name)))) return true;
          return false;
        },
        5000);
    return button;
  }
  bool asking() {
    for (auto* d : CustomDialog::openDialogs())
      if (d->objectName() == QStringLiteral("unsavedDialog")) return true;
    return false;
  }
  bool pageGone() {
    return waitFor(
        [&] {
          QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
          return screen.isNull() || !screen->isVisible();
        },
        5000);
  }
};

TEST_F(AddJobLeaveTest, BackArrowAsksOnlyWithChangesAndEachAnswerDoesWhatItSays) {
  const Job job = savableJob();

  // Nothing changed: the page goes at once.
  openExistingPage(job);
  click("job.back");
  EXPECT_TRUE(pageGone());
  EXPECT_FALSE(asking());

  // Abbrechen keeps the page and the typed text.
  openExistingPage(job);
  type("job.notizen", "Akku tauschen");
  EXPECT_TRUE(screen->hasUnsavedChanges());
  click("job.back");
  QPushButton* cancel = answer("unsavedDialog.cancel");
  ASSERT_TRUE(cancel);
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_TRUE(waitFor([&] { return !asking(); }));
  ASSERT_FALSE(screen.isNull());
  EXPECT_TRUE(screen->isVisible());
  EXPECT_EQ(text("job.notizen"), QStringLiteral("Akku tauschen"));

  // Verwerfen closes without writing.
  click("job.back");
  QPushButton* discard = answer("unsavedDialog.discard");
  ASSERT_TRUE(discard);
  QTest::mouseClick(discard, Qt::LeftButton);
  EXPECT_TRUE(pageGone());
  EXPECT_EQ(storedJobById(job.id).notes, job.notes);

  // Speichern writes, and the page goes once the save is done.
  openExistingPage(job);
  type("job.notizen", "Akku tauschen");
  click("job.back");
  QPushButton* save = answer("unsavedDialog.save");
  ASSERT_TRUE(save);
  QTest::mouseClick(save, Qt::LeftButton);
  ASSERT_TRUE(waitSeen(AddJobStatus::saved));
  EXPECT_TRUE(pageGone());
  EXPECT_EQ(storedJobById(job.id).notes, "Akku tauschen");
}

TEST_F(AddJobLeaveTest, AChangedChoiceCountsAndASavedFormIsLeftWithoutAQuestion) {
  const Job job = savableJob();
  openExistingPage(job);
  EXPECT_FALSE(screen->hasUnsavedChanges());
  // The worker is chosen like any other choice of the form.
  auto* worker = find<QComboBox>(QStringLiteral("job.mitarbeiter"));
  ASSERT_TRUE(worker);
  ASSERT_GT(worker->count(), 1);
  worker->setCurrentIndex(1);
  Q_EMIT worker->activated(1);
  settle();
  EXPECT_TRUE(screen->hasUnsavedChanges());
  click("job.save");
  ASSERT_TRUE(waitSeen(AddJobStatus::saved));
  settle();
  EXPECT_FALSE(screen->hasUnsavedChanges());
  click("job.back");
  EXPECT_TRUE(pageGone());
  EXPECT_FALSE(asking());
}

TEST_F(AddJobLeaveTest, ClosingTheWindowAsksAndACloseDuringASaveWaitsForIt) {
  const Job job = savableJob();
  openExistingPage(job);
  type("job.notizen", "Rueckruf");
  host->close();
  QPushButton* cancel = answer("unsavedDialog.cancel");
  ASSERT_TRUE(cancel);
  EXPECT_TRUE(host->isVisible());
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_TRUE(waitFor([&] { return !asking(); }));
  EXPECT_TRUE(host->isVisible());

  // Saving, then closing before the save is done: the window waits and closes after.
  click("job.save");
  host->close();
  EXPECT_FALSE(asking());
  ASSERT_TRUE(waitSeen(AddJobStatus::saved));
  EXPECT_TRUE(waitFor([&] { return !host->isVisible(); }));
  EXPECT_EQ(storedJobById(job.id).notes, "Rueckruf");
}

TEST_F(AddJobLeaveTest, TheSignaturePromptLeadsBackToTheFormAndWithdrawsTheRequest) {
  openNewPage();
  bloc->add(AddErrorToList{display});
  settle();
  type("job.imei", "351234567890123");
  type("job.notizen", "Kunde wartet");
  auto waitForSignature = [&] {
    forgetSeen();
    click("job.saveTop");
    ASSERT_TRUE(waitSeen(AddJobStatus::awaitingSignature));
    padRequest();
    ASSERT_TRUE(waitFor([&] {
      QWidget* back = find("job.signatureBack");
      return back && back->isVisible();
    }));
    // The skip button's words fit beside the way back.
    QWidget* skip = find("job.skipSignature");
    EXPECT_GE(skip->width(), skip->sizeHint().width());
  };
  auto backInTheForm = [&] {
    EXPECT_TRUE(waitFor([&] { return requestsOnThePad().empty(); }));
    EXPECT_TRUE(waitFor([&] { return !find("job.signatureBack")->isVisible(); }));
    EXPECT_EQ(jobCount(), 0);
    EXPECT_FALSE(asking());
    // The form takes keys again, with what was typed.
    QTest::keyClick(field("job.notizen")->editor(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(field("job.notizen")->editor(), "!");
    EXPECT_EQ(text("job.notizen"), QStringLiteral("Kunde wartet!"));
    field("job.notizen")->setText(QStringLiteral("Kunde wartet"));
  };

  // "Zurück", Escape in the focused card input, and the title bar's back arrow.
  const std::pair<const char*, std::function<void()>> ways[] = {
      {"Zurück", [&] { click("job.signatureBack"); }},
      {"Escape", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }},
      {"back arrow", [&] { click("job.back"); }},
  };
  for (const auto& [name, leave] : ways) {
    SCOPED_TRACE(name);
    ASSERT_NO_FATAL_FAILURE(waitForSignature());
    leave();
    backInTheForm();
    ASSERT_FALSE(screen.isNull());
    EXPECT_TRUE(screen->isVisible());
  }

  // Closing the window asks: Abbrechen keeps waiting, Verwerfen withdraws and closes.
  ASSERT_NO_FATAL_FAILURE(waitForSignature());
  EXPECT_FALSE(host->close());
  QPushButton* cancel = answer("unsavedDialog.cancel");
  ASSERT_TRUE(cancel);
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_TRUE(waitFor([&] { return !asking(); }));
  EXPECT_TRUE(host->isVisible());
  EXPECT_EQ(requestsOnThePad().size(), 1u);
  host->close();
  QPushButton* discard = answer("unsavedDialog.discard");
  ASSERT_TRUE(discard);
  QTest::mouseClick(discard, Qt::LeftButton);
  EXPECT_TRUE(waitFor([&] { return !host->isVisible(); }));
  EXPECT_TRUE(waitFor([&] { return requestsOnThePad().empty(); }));
  EXPECT_EQ(jobCount(), 0);
}

TEST_F(AddJobLeaveTest, EmptyTrackingDetailsLetTheDeviceSendStatusBeSaved) {
  const Job job = savableJob();
  openExistingPage(job);
  bloc->add(ChangeData{.statusElement = sent});
  settle();
  click("job.save");
  ASSERT_TRUE(waitSeen(AddJobStatus::awaitingTrackingDetails));
  QPushButton* confirm = answer("trackingDialog.confirm");
  ASSERT_TRUE(confirm);
  forgetSeen();
  QTest::mouseClick(confirm, Qt::LeftButton);
  // The page saves again once the details are in: the events have to reach it.
  ASSERT_TRUE(waitFor([&] { return wasSeen(AddJobStatus::saved); }));
  settle();
  // Asked once: the dialog did not come back.
  EXPECT_TRUE(CustomDialog::openDialogs().isEmpty());
  const Job stored = storedJobById(job.id);
  EXPECT_EQ(stored.statusId, sent.id);
  EXPECT_FALSE(stored.trackingNumber && !stored.trackingNumber->empty());
}

}  // namespace
}  // namespace korvanto::test
