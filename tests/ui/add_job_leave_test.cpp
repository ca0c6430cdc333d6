// Leaving the job editor: a typed job is never dropped without a word (back arrow and
// window close ask "Speichern / Verwerfen / Abbrechen"), a close during a save waits for
// it, and a save that asks for tracking details goes on when they are left empty.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <mutex>

#include "components/historie_row.h"
#include "components/image_dialog.h"
#include "components/image_sources.h"
#include "components/message_bar.h"
#include "components/unsaved_changes.h"
#include "features/jobs/screens/job_editor/checklist_page.h"
#include "platform/documents/pdf_tools.h"
#include "platform/pdf/document_files.h"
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

// What the editor holds beside its inputs: a stored job with a pictured entry and a plain
// one, changed one way at a time and left by the back arrow.
class AddJobHistoryLeaveTest : public AddJobLeaveTest {
 protected:
  QTemporaryDir dir;
  QString photo;

  void SetUp() override {
    AddJobLeaveTest::SetUp();
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    photo = dir.filePath(QStringLiteral("rueckseite.png"));
    ASSERT_TRUE(image.save(photo, "PNG"));
    setImageFilePicker([this](QWidget*, std::function<void(QStringList)> done) { done({photo}); });
  }
  void TearDown() override {
    setImageFilePicker({});
    AddJobLeaveTest::TearDown();
  }

  Job jobWithHistory() {
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG");
    return storedJob(accepted, [&](Job& j) {
      j.error = {display};
      JobHistorie pictured =
          JobHistorie::empty().copyWith({.imageAdder = std::vector<std::string>{jpeg.toStdString()},
                                         .message = "Display getauscht",
                                         .isPublic = false,
                                         .worker = "Becker"});
      pictured.datum = DateTime::local(2026, 3, 2, 10, 0, 0);
      JobHistorie plain = JobHistorie::empty().copyWith(
          {.message = "Kunde angerufen", .isPublic = false, .worker = "Becker"});
      plain.datum = DateTime::local(2026, 3, 1, 9, 0, 0);
      j.historie = std::vector<JobHistorie>{pictured, plain};
    });
  }
  // The row of the entry with this message in the shown history.
  HistorieRow* row(const std::string& message) {
    const auto& entries = bloc->state().jobHistorie;
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (entries[i].message == message)
        return find<HistorieRow>(QStringLiteral("job.history%1").arg(i));
    return nullptr;
  }
  // The history as the page shows it: the entries with the texts in their rows.
  std::vector<JobHistorie> shownHistory() {
    std::vector<JobHistorie> entries = bloc->state().jobHistorie;
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (auto* r = find<HistorieRow>(QStringLiteral("job.history%1").arg(i)))
        entries[i].message = r->messageField()->text().toStdString();
    return entries;
  }
  static std::optional<JobHistorie> entry(const std::vector<JobHistorie>& entries,
                                          const std::string& message) {
    for (const JobHistorie& e : entries)
      if (e.message == message) return e;
    return std::nullopt;
  }
  void clickIn(QWidget* parent, const QString& name) {
    ASSERT_TRUE(parent);
    auto* w = parent->findChild<QWidget*>(name);
    ASSERT_TRUE(w) << name.toStdString();
    ASSERT_TRUE(waitFor([&] { return w->isVisible() && w->isEnabled(); }));
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  }
  // "+" under the history and a text typed into the new entry, not yet left.
  void addEntry(const char* text) {
    click("job.historyAdd");
    settle();
    HistorieRow* added = row("");
    ASSERT_TRUE(added);
    QWidget* input = added->messageField()->editor();
    input->setFocus();
    QTest::keyClicks(input, text);
  }
  // A picture from a file added to the entry through its upload button.
  void addPicture(const std::string& message) {
    HistorieRow* r = row(message);
    ASSERT_TRUE(r);
    clickIn(r, r->objectName() + QStringLiteral(".upload"));
    ImageDialog* dialog = nullptr;
    ASSERT_TRUE(waitFor([&] {
      for (CustomDialog* d : CustomDialog::openDialogs())
        if ((dialog = dynamic_cast<ImageDialog*>(d))) return true;
      return false;
    }));
    clickIn(dialog, QStringLiteral("imageDialog.files"));
    ASSERT_TRUE(waitFor([&] { return !dialog->reading() && dialog->images().size() == 1u; }));
    clickIn(dialog, QStringLiteral("imageDialog.add"));
    settle();
    // The picture button says so.
    ASSERT_TRUE(waitFor([&] {
      const auto e = entry(bloc->state().jobHistorie, message);
      return e && e->imageAdder && e->imageAdder->size() == 1u;
    }));
  }
};

TEST_F(AddJobHistoryLeaveTest, EverythingTheEditorHoldsAsksAndIsStoredOrDroppedAsAnswered) {
  struct Case {
    const char* name;
    std::function<void()> change;
    // The stored job after "Speichern", and the editor reopened on it.
    std::function<void(const Job&)> stored;
  };
  const Case cases[] = {
      {"entry with text", [&] { addEntry("Rueckseite fotografiert"); },
       [&](const Job& j) {
         const auto e = entry(*j.historie, "Rueckseite fotografiert");
         ASSERT_TRUE(e);
         EXPECT_EQ(e->worker, "Muster");
       }},
      {"entry with a picture",
       [&] {
         addEntry("Rueckseite");
         // Leaving the text hands it over; then the picture.
         click("job.title");
         settle();
         addPicture("Rueckseite");
       },
       [&](const Job& j) {
         const auto e = entry(*j.historie, "Rueckseite");
         ASSERT_TRUE(e);
         EXPECT_EQ(e->imageIDs.size(), 1u);
       }},
      {"entry removed",
       [&] {
         HistorieRow* r = row("Kunde angerufen");
         ASSERT_TRUE(r);
         clickIn(r, r->objectName() + QStringLiteral(".delete"));
       },
       [&](const Job& j) { EXPECT_FALSE(entry(*j.historie, "Kunde angerufen")); }},
      {"picture marked for removal",
       [&] {
         HistorieRow* r = row("Display getauscht");
         ASSERT_TRUE(r);
         clickIn(r, r->objectName() + QStringLiteral(".images"));
         QWidget* viewer = nullptr;
         ASSERT_TRUE(waitFor([&] {
           viewer = host->window()->findChild<QWidget*>(QStringLiteral("imageViewer"));
           return viewer && viewer->isVisible();
         }));
         clickIn(viewer, QStringLiteral("imageViewer.delete"));
       },
       [&](const Job& j) {
         const auto e = entry(*j.historie, "Display getauscht");
         ASSERT_TRUE(e);
         EXPECT_TRUE(e->imageIDs.empty());
       }},
      {"public switch",
       [&] {
         HistorieRow* r = row("Kunde angerufen");
         ASSERT_TRUE(r);
         auto* box = r->findChild<QCheckBox*>(r->objectName() + QStringLiteral(".public"));
         ASSERT_TRUE(box);
         box->click();
       },
       [&](const Job& j) {
         const auto e = entry(*j.historie, "Kunde angerufen");
         ASSERT_TRUE(e);
         EXPECT_TRUE(e->isPublic);
       }},
      {"checklist tick",
       [&] {
         click("job.tile.checklist");
         ChecklistPage* page = nullptr;
         ASSERT_TRUE(
             waitFor([&] { return (page = dynamic_cast<ChecklistPage*>(host->currentWidget())); }));
         clickIn(page, QStringLiteral("checklist.start0.0"));
         clickIn(page, QStringLiteral("checklist.back"));
         ASSERT_TRUE(waitFor([&] { return host->currentWidget() == screen.data(); }));
       },
       [&](const Job& j) {
         ASSERT_TRUE(j.checklist && !j.checklist->empty());
         EXPECT_EQ(j.checklist->front().startValue, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Job job = jobWithHistory();
    ASSERT_EQ(job.historie->size(), 3u);  // the two and the status line
    auto changed = [&] {
      openPage({.jobId = job.id}, true);
      ASSERT_FALSE(screen->hasUnsavedChanges());
      ASSERT_NO_FATAL_FAILURE(c.change());
      settle();
      EXPECT_TRUE(screen->hasUnsavedChanges());
    };

    // Closing the window asks as well (a text being typed counts before it is handed
    // over); Abbrechen stays with the change. Verwerfen leaves the stored job as it was.
    ASSERT_NO_FATAL_FAILURE(changed());
    const AddJobState held = bloc->state();
    const std::vector<JobHistorie> heldHistory = shownHistory();
    host->close();
    QPushButton* cancel = answer("unsavedDialog.cancel");
    ASSERT_TRUE(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return !asking(); }));
    ASSERT_FALSE(screen.isNull());
    EXPECT_TRUE(host->isVisible());
    settle();
    EXPECT_EQ(shownHistory(), heldHistory);
    EXPECT_EQ(bloc->state().checklistItems, held.checklistItems);
    EXPECT_TRUE(screen->hasUnsavedChanges());
    click("job.back");
    QPushButton* discard = answer("unsavedDialog.discard");
    ASSERT_TRUE(discard);
    QTest::mouseClick(discard, Qt::LeftButton);
    EXPECT_TRUE(pageGone());
    const Job after = storedJobById(job.id);
    EXPECT_EQ(after.updatedAt, job.updatedAt);
    EXPECT_EQ(after.historie, job.historie);
    EXPECT_EQ(after.checklist, job.checklist);

    // Speichern stores it, and the reopened editor shows it.
    ASSERT_NO_FATAL_FAILURE(changed());
    click("job.back");
    QPushButton* save = answer("unsavedDialog.save");
    ASSERT_TRUE(save);
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(waitSeen(AddJobStatus::saved)) << bloc->state().message.value_or("");
    EXPECT_TRUE(pageGone());
    const Job stored = storedJobById(job.id);
    ASSERT_TRUE(stored.historie);
    c.stored(stored);
    openPage({.jobId = job.id}, true);
    Job shown = stored;
    shown.historie = bloc->state().jobHistorie;
    shown.checklist = bloc->state().checklistItems;
    c.stored(shown);
    EXPECT_FALSE(screen->hasUnsavedChanges());
  }
}

// Pictures without text would be dropped by the save: it says so and keeps them.
TEST_F(AddJobHistoryLeaveTest, AnEntryWithAPictureAndNoTextIsNotSavedSilently) {
  const Job job = jobWithHistory();
  openPage({.jobId = job.id}, true);
  click("job.historyAdd");
  settle();
  ASSERT_NO_FATAL_FAILURE(addPicture(""));
  EXPECT_TRUE(screen->hasUnsavedChanges());
  dismissBar(screen);
  click("job.save");
  ASSERT_TRUE(waitForBar(screen, QStringLiteral("Fehler")));
  EXPECT_NE(MessageBar::shownIn(screen)->text().indexOf(QStringLiteral("keinen Text")), -1);
  settle();
  EXPECT_EQ(storedJobById(job.id).updatedAt, job.updatedAt);
  const auto e = entry(bloc->state().jobHistorie, "");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->imageAdder->size(), 1u);
  EXPECT_TRUE(screen->hasUnsavedChanges());
}

// The history prints as stored; unsaved entries are named, not silently missing.
TEST_F(AddJobHistoryLeaveTest, PrintingTheHistoryWithUnsavedEntriesSaysTheyPrintOnceSaved) {
  std::mutex openedMutex;
  std::vector<std::string> opened;
  setOpenFileHandler([&](const std::string& path) {
    std::lock_guard lock(openedMutex);
    opened.push_back(path);
  });
  struct OpenerReset {
    ~OpenerReset() { setOpenFileHandler({}); }
  } openerReset;
  const Job job = jobWithHistory();
  openPage({.jobId = job.id}, true);
  auto print = [&] {
    dismissBar(screen);
    {
      std::lock_guard lock(openedMutex);
      opened.clear();
    }
    forgetSeen();
    click("job.historyPrint");
    EXPECT_TRUE(waitFor([&] {
      std::lock_guard lock(openedMutex);
      return opened.size() == 1;
    }));
    settle();
    std::lock_guard lock(openedMutex);
    return opened.empty() ? std::string() : opened[0];
  };

  // Nothing unsaved: the paper alone.
  print();
  EXPECT_FALSE(bloc->state().documentNotice);

  addEntry("Rueckseite fotografiert");
  click("job.title");  // the text is handed over
  settle();
  const std::string file = print();
  EXPECT_EQ(bloc->state().documentNotice, std::string(kHistoryPrintedAsStored));
  const std::string text = run("pdftotext", {"-enc", "UTF-8", file, "-"});
  // The stored public entry is there; the new one (public as well) is not.
  EXPECT_NE(text.find("Angenommen"), std::string::npos);
  EXPECT_EQ(text.find("Rueckseite"), std::string::npos);
  // The remark follows the bar of the written file.
  ASSERT_TRUE(waitFor([&] {
    MessageBar* bar = MessageBar::shownIn(screen);
    if (bar && bar->title() != QStringLiteral("Hinweis")) bar->dismiss();
    return bar && bar->title() == QStringLiteral("Hinweis");
  }));
  EXPECT_EQ(MessageBar::shownIn(screen)->text(), QString::fromUtf8(kHistoryPrintedAsStored));
  // Still there to be saved.
  EXPECT_TRUE(screen->hasUnsavedChanges());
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
