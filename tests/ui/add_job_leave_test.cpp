// Leaving the job editor: a typed job is never dropped without a word (back arrow and
// window close ask "Speichern / Verwerfen / Abbrechen"), a close during a save waits for
// it, and a save that asks for tracking details goes on when they are left empty.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <mutex>

#include "components/historie_row.h"
#include "components/image_dialog.h"
#include "components/image_sources.h"
#include "components/message_bar.h"
#include "components/unsaved_changes.h"
#include "features/jobs/dialogs/kva_dialog.h"
#include "features/jobs/dialogs/third_party_dialog.h"
#include "features/jobs/screens/job_editor/checklist_page.h"
#include "mail_senders/job_mail_senders.h"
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
    ASSERT_NO_FATAL_FAILURE(addPictureIn(row(message)));
    // The picture button says so.
    ASSERT_TRUE(waitFor([&] {
      const auto e = entry(bloc->state().jobHistorie, message);
      return e && e->imageAdder && e->imageAdder->size() == 1u;
    }));
  }
  void addPictureIn(HistorieRow* r) {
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
  }
  // The picture of the entry removed in the viewer its row opens.
  void removePictureIn(HistorieRow* r) {
    ASSERT_TRUE(r);
    clickIn(r, r->objectName() + QStringLiteral(".images"));
    QWidget* viewer = nullptr;
    ASSERT_TRUE(waitFor([&] {
      viewer = host->window()->findChild<QWidget*>(QStringLiteral("imageViewer"));
      return viewer && viewer->isVisible();
    }));
    clickIn(viewer, QStringLiteral("imageViewer.delete"));
    settle();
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
       [&] { ASSERT_NO_FATAL_FAILURE(removePictureIn(row("Display getauscht"))); },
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

// Every row action hands the row over as shown: what was typed into a new or a stored
// entry stays on screen and goes with the save, whichever control of which row is used.
TEST_F(AddJobHistoryLeaveTest, RowActionsAfterTypingKeepTheTypedMessage) {
  struct Action {
    const char* name;
    std::function<void(HistorieRow*)> act;
    // The stored entry, the entry before the action, the stored job.
    std::function<void(const JobHistorie&, const JobHistorie&, const Job&)> stored;
  };
  const Action actions[] = {
      {"public box",
       [&](HistorieRow* r) { clickIn(r, r->objectName() + QStringLiteral(".public")); },
       [](const JobHistorie& e, const JobHistorie& before, const Job&) {
         EXPECT_NE(e.isPublic, before.isPublic);
       }},
      {"add picture", [&](HistorieRow* r) { ASSERT_NO_FATAL_FAILURE(addPictureIn(r)); },
       [](const JobHistorie& e, const JobHistorie&, const Job&) {
         EXPECT_EQ(e.imageIDs.size(), 2u);
       }},
      {"remove picture", [&](HistorieRow* r) { ASSERT_NO_FATAL_FAILURE(removePictureIn(r)); },
       [](const JobHistorie& e, const JobHistorie&, const Job&) {
         EXPECT_TRUE(e.imageIDs.empty());
       }},
      {"delete icon of another row",
       [&](HistorieRow*) {
         HistorieRow* other = row("Kunde angerufen");
         ASSERT_TRUE(other);
         clickIn(other, other->objectName() + QStringLiteral(".delete"));
       },
       [](const JobHistorie&, const JobHistorie&, const Job& j) {
         EXPECT_FALSE(entry(*j.historie, "Kunde angerufen"));
       }},
  };
  for (const bool newEntry : {true, false}) {
    for (const Action& a : actions) {
      SCOPED_TRACE(std::string(newEntry ? "new entry, " : "stored entry, ") + a.name);
      const Job job = jobWithHistory();
      openPage({.jobId = job.id}, true);
      QPointer<HistorieRow> r;
      std::string typed;
      if (newEntry) {
        click("job.historyAdd");
        settle();
        r = row("");
        // A picture to remove (added before the text) and one of the stored entry's own.
        ASSERT_NO_FATAL_FAILURE(addPictureIn(r));
        typed = "Test123 kurz";
      } else {
        r = row("Display getauscht");
        typed = "Display getauscht, Test123 kurz";
      }
      ASSERT_TRUE(r);
      QWidget* input = r->messageField()->editor();
      input->setFocus();
      QTest::keyClick(input, Qt::Key_End, Qt::ControlModifier);
      QTest::keyClicks(input, QString::fromStdString(typed.substr(r->entry().message.size())));
      const JobHistorie before = r->entry();
      ASSERT_NO_FATAL_FAILURE(a.act(r));
      settle();
      ASSERT_TRUE(r);
      EXPECT_EQ(r->messageField()->text().toStdString(), typed);

      dismissBar(screen);
      click("job.save");
      ASSERT_TRUE(waitSeen(AddJobStatus::saved)) << bloc->state().message.value_or("");
      settle();
      EXPECT_EQ(r->messageField()->text().toStdString(), typed);
      const Job stored = storedJobById(job.id);
      ASSERT_TRUE(stored.historie);
      const auto e = entry(*stored.historie, typed);
      ASSERT_TRUE(e);
      a.stored(*e, before, stored);
    }
  }
}

// A document comes from the stored job: with a change left unsaved the editor asks
// first. "Abbrechen" makes nothing; "Speichern" stores the change and the paper says
// what the screen said.
class AddJobDocumentsTest : public AddJobHistoryLeaveTest {
 protected:
  std::mutex openedMutex;
  std::vector<std::string> opened;
  std::optional<InvoiceRequest> invoiceAsked;

  void SetUp() override {
    AddJobHistoryLeaveTest::SetUp();
    setOpenFileHandler([this](const std::string& path) {
      std::lock_guard lock(openedMutex);
      opened.push_back(path);
    });
    adjustContext = [this](JobEditorContext& c) {
      c.routeToInvoice = [this](QWidget*, const InvoiceRequest& request, std::function<void()>) {
        invoiceAsked = request;
      };
    };
  }
  void TearDown() override {
    setOpenFileHandler({});
    AddJobHistoryLeaveTest::TearDown();
  }
  std::size_t openedCount() {
    std::lock_guard lock(openedMutex);
    return opened.size();
  }
  // The text of what the action made after `before` files and `printedBefore` prints.
  std::string madeText(std::size_t before, std::size_t printedBefore) {
    if (printer->count() > printedBefore) {
      std::lock_guard lock(printer->mutex);
      QFile file(tmp.filePath(QStringLiteral("gedruckt.pdf")));
      file.open(QIODevice::WriteOnly);
      file.write(QByteArray::fromStdString(printer->printed.back().first));
      file.close();
      return run("pdftotext", {"-enc", "UTF-8", file.fileName().toStdString(), "-"});
    }
    std::lock_guard lock(openedMutex);
    if (opened.size() <= before) return {};
    return run("pdftotext", {"-enc", "UTF-8", opened.back(), "-"});
  }
  template <class D>
  D* openDialog() {
    for (CustomDialog* d : CustomDialog::openDialogs())
      if (auto* mine = dynamic_cast<D*>(d); mine && mine->isVisible()) return mine;
    return nullptr;
  }
  void press(QWidget* root, const char* name) {
    ASSERT_TRUE(root);
    auto* b = root->findChild<QAbstractButton*>(QString::fromLatin1(name));
    ASSERT_TRUE(b) << name;
    b->click();
  }
  QTemporaryDir tmp;
};

TEST_F(AddJobDocumentsTest, EveryDocumentAsksToSaveFirstAndPrintsWhatWasStored) {
  auto typeFault = [&](const char* text) { type("job.fehlerErgaenzung", QString::fromUtf8(text)); };
  auto typeSerial = [&](const char* text) {
    CustomTextField* f = field("job.imei");
    ASSERT_TRUE(f);
    f->editor()->setFocus();
    QTest::keyClick(f->editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(f->editor(), QString::fromUtf8(text));
  };
  struct Case {
    const char* name;
    std::function<void()> change;
    std::function<void()> act;
    const char* shows;  // on the paper once saved
  };
  const Case cases[] = {
      {"receipt", [&] { typeFault("Rahmen verbogen"); }, [&] { click("job.print"); },
       "Rahmen verbogen"},
      {"labels", [&] { typeSerial("SN-4711-NEU"); }, [&] { click("job.label"); }, "SN-4711-NEU"},
      {"labels with pickup slip", [&] { typeSerial("SN-4712-NEU"); },
       [&] { click("job.labelSlip"); }, "SN-4712-NEU"},
      // Typed into a new entry and not yet left.
      {"history", [&] { addEntry("Rueckseite fotografiert"); }, [&] { click("job.historyPrint"); },
       "Rueckseite fotografiert"},
      {"estimate", [&] { typeSerial("SN-4713-NEU"); },
       [&] {
         if (!openDialog<KVADialog>()) {
           Kva k;
           k.jobId = bloc->state().job->id;
           k.customerId = customer.id;
           k.jobNumber = bloc->state().job->number;
           k.kvaPrice = 89;
           k.kvaDescription = "Display tauschen";
           k.version = 1;
           k.date = DateTime::local(2026, 3, 1, 10);
           showKVADialog(screen, screen->context(), k, {});
         }
         ASSERT_TRUE(waitFor([&] { return openDialog<KVADialog>(); }));
         press(openDialog<KVADialog>(), "kva.print");
       },
       "SN-4713-NEU"},
      {"delivery note", [&] { typeFault("Akku gewoelbt"); },
       [&] {
         if (!openDialog<ThirdPartyDialog>()) {
           click("job.tile.thirdParty");
           ThirdPartyDialog* d = nullptr;
           ASSERT_TRUE(waitFor([&] { return (d = openDialog<ThirdPartyDialog>()); }));
           QTest::keyClicks(d->findChild<QLineEdit*>("thirdPartyDialog.firm"), "Reparatur Nord");
           QTest::keyClicks(d->findChild<QLineEdit*>("thirdPartyDialog.street"), "Hafenweg 3");
           QTest::keyClicks(d->findChild<QLineEdit*>("thirdPartyDialog.plzCity"), "20457 Hamburg");
         }
         press(openDialog<ThirdPartyDialog>(), "thirdPartyDialog.create");
       },
       "Akku gewoelbt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Job job = jobWithHistory();
    openPage({.jobId = job.id}, true);
    ASSERT_NO_FATAL_FAILURE(c.change());
    EXPECT_TRUE(screen->hasUnsavedChanges());

    // Abbrechen: no paper, nothing stored, the change still on screen.
    std::size_t files = openedCount(), prints = printer->count();
    ASSERT_NO_FATAL_FAILURE(c.act());
    CustomDialog* question = shownDialog(QStringLiteral("saveFirstDialog"), 10000);
    ASSERT_TRUE(question);
    EXPECT_FALSE(
        question->findChild<QLabel*>(QStringLiteral("saveFirstDialog.text"))->text().isEmpty());
    press(question, "saveFirstDialog.cancel");
    ASSERT_TRUE(waitFor([&] { return !shownDialog(QStringLiteral("saveFirstDialog"), 0); }));
    settle();
    EXPECT_EQ(openedCount(), files);
    EXPECT_EQ(printer->count(), prints);
    EXPECT_EQ(storedJobById(job.id).updatedAt, job.updatedAt);
    EXPECT_TRUE(screen->hasUnsavedChanges());

    // Speichern: stored, then the paper from what was stored.
    forgetSeen();
    ASSERT_NO_FATAL_FAILURE(c.act());
    question = shownDialog(QStringLiteral("saveFirstDialog"), 10000);
    ASSERT_TRUE(question);
    press(question, "saveFirstDialog.save");
    ASSERT_TRUE(waitSeen(AddJobStatus::saved)) << bloc->state().message.value_or("");
    ASSERT_TRUE(waitFor([&] { return openedCount() > files || printer->count() > prints; }));
    settle();
    const std::string text = madeText(files, prints);
    EXPECT_NE(text.find(c.shows), std::string::npos) << text;
    EXPECT_NE(storedJobById(job.id).updatedAt, job.updatedAt);

    // Nothing unsaved: the paper at once, without a question.
    for (CustomDialog* d : CustomDialog::openDialogs()) d->reject();
    settle();
    if (std::string(c.name) == "delivery note") continue;  // its own change is stored next
    files = openedCount();
    prints = printer->count();
    ASSERT_NO_FATAL_FAILURE(c.act());
    ASSERT_TRUE(waitFor([&] { return openedCount() > files || printer->count() > prints; }));
    EXPECT_FALSE(shownDialog(QStringLiteral("saveFirstDialog"), 0));
  }
}

// The estimate dialog prints the stored estimate: a change made in it asks first, as the
// editor's documents do. "Abbrechen" prints nothing and keeps the input; "Speichern"
// stores estimate and job and prints what was stored; unchanged, it prints at once.
class AddJobEstimatePrintTest : public AddJobDocumentsTest {
 protected:
  Kva stored;

  void SetUp() override {
    AddJobDocumentsTest::SetUp();
    // The estimate status mails the estimate with the save: no mail server, so the save
    // goes through with a notice, as in a shop without one.
    jobs->mail = programJobMailSenders(repos.store);
  }

  void openWithEstimate() {
    const Job job = jobWithHistory();
    Kva k;
    k.jobId = job.id;
    k.customerId = customer.id;
    k.jobNumber = job.number;
    k.kvaPrice = 89;
    k.kvaDescription = "Display tauschen";
    k.status = kvaAsked.name;
    k.statusType = StatusType::kvaAsked;
    k.version = 0;
    k.date = DateTime::local(2026, 3, 1, 10);
    stored = repos.kva->createKva(k);
    openPage({.jobId = job.id}, true);
  }
  // The stored estimate opened from its list, as the tile does.
  KVADialog* openEstimate() {
    click("job.tile.kva");
    CustomDialog* list = shownDialog(QStringLiteral("kvaSelection"), 10000);
    if (!list) return nullptr;
    QWidget* row = nullptr;
    if (!waitFor([&] { return (row = list->findChild<QWidget*>("kvaSelection.row0")); }))
      return nullptr;
    QTest::mouseClick(row, Qt::LeftButton);
    KVADialog* d = nullptr;
    waitFor([&] { return (d = openDialog<KVADialog>()); });
    return d;
  }
  // The editor saves what a dialog's answer handed over after a pause.
  void afterRequestedSave() {
    settle();
    scheduler.advance(std::chrono::milliseconds(500));
    settle();
  }
  void typeIn(QWidget* root, const char* name, const char* text) {
    auto* f = root->findChild<CustomTextField*>(QString::fromLatin1(name) + "Field");
    ASSERT_TRUE(f) << name;
    f->editor()->setFocus();
    QTest::keyClick(f->editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(f->editor(), QString::fromUtf8(text));
  }
};

TEST_F(AddJobEstimatePrintTest, AChangedEstimateAsksAndPrintsWhatWasStored) {
  struct Case {
    const char* name;
    std::function<void(KVADialog*)> change;
    const char* button;
    const char* status;  // the answer to the status question after the save
    const char* shows;   // on the paper once saved
    std::function<void(const Kva&)> stored;
  };
  const Case cases[] = {
      {"new option",
       [&](KVADialog* d) {
         press(d, "kva.addOption");
         typeIn(d, "kva.groups.group0.option0.description", "Panzerglas aufbringen");
         typeIn(d, "kva.groups.group0.option0.price", "19,90");
       },
       "kva.print", "kvaStatus.skip", "Panzerglas aufbringen",
       [](const Kva& k) {
         ASSERT_EQ(k.optionalPositions.size(), 1u);
         EXPECT_EQ(k.optionalPositions[0][0].d, "Panzerglas aufbringen");
       }},
      {"price", [&](KVADialog* d) { typeIn(d, "kva.price", "123,45"); }, "kva.printLetterPaper",
       "kvaStatus.apply", "123,45", [](const Kva& k) { EXPECT_EQ(k.kvaPrice, 123.45); }},
      {"text", [&](KVADialog* d) { typeIn(d, "kva.description", "Rueckkamera tauschen"); },
       "kva.print", "kvaStatus.skip", "Rueckkamera tauschen",
       [](const Kva& k) { EXPECT_EQ(k.kvaDescription, "Rueckkamera tauschen"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    openWithEstimate();
    KVADialog* d = openEstimate();
    ASSERT_TRUE(d);
    ASSERT_NO_FATAL_FAILURE(c.change(d));
    const QStringList typed = formInputValues(d);

    // Abbrechen: no paper, nothing stored, the input still in the dialog.
    std::size_t files = openedCount();
    press(d, c.button);
    CustomDialog* question = shownDialog(QStringLiteral("saveFirstDialog"), 10000);
    ASSERT_TRUE(question);
    const QString said =
        question->findChild<QLabel*>(QStringLiteral("saveFirstDialog.text"))->text();
    EXPECT_TRUE(said.contains(QStringLiteral("Kostenvoranschlag"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Das Dokument wird"))) << said.toStdString();
    press(question, "saveFirstDialog.cancel");
    ASSERT_TRUE(waitFor([&] { return !shownDialog(QStringLiteral("saveFirstDialog"), 0); }));
    settle();
    EXPECT_EQ(openedCount(), files);
    ASSERT_EQ(openDialog<KVADialog>(), d);
    EXPECT_EQ(formInputValues(d), typed);
    EXPECT_EQ(repos.kva->getKvaById(*stored.id).kvaPrice, 89);
    EXPECT_EQ(repos.kva->getKvaById(*stored.id).kvaDescription, "Display tauschen");

    // Speichern: estimate and job stored, then the paper from what was stored.
    forgetSeen();
    press(d, c.button);
    question = shownDialog(QStringLiteral("saveFirstDialog"), 10000);
    ASSERT_TRUE(question);
    press(question, "saveFirstDialog.save");
    CustomDialog* status = shownDialog(QStringLiteral("kvaStatus"), 10000);
    ASSERT_TRUE(status);
    press(status, c.status);
    afterRequestedSave();
    ASSERT_TRUE(waitSeen(AddJobStatus::saved)) << bloc->state().message.value_or("");
    ASSERT_TRUE(waitFor([&] { return openedCount() > files; }));
    settle();
    const std::string text = madeText(files, printer->count());
    EXPECT_NE(text.find(c.shows), std::string::npos) << text;
    const Kva now = repos.kva->getKvaById(*stored.id);
    c.stored(now);
    EXPECT_FALSE(screen->hasUnsavedChanges());

    // Unchanged: the paper at once, without a question.
    for (CustomDialog* open : CustomDialog::openDialogs()) open->reject();
    settle();
    d = openEstimate();
    ASSERT_TRUE(d);
    files = openedCount();
    press(d, c.button);
    ASSERT_TRUE(waitFor([&] { return openedCount() > files; }));
    EXPECT_FALSE(shownDialog(QStringLiteral("saveFirstDialog"), 0));
    for (CustomDialog* open : CustomDialog::openDialogs()) open->reject();
    settle();
  }
}

// An estimate saved through its dialog with "Anpassen": the job's documents print at once,
// as nothing is left unsaved. Also when the estimate's mail to the customer failed after
// the job was written.
TEST_F(AddJobEstimatePrintTest, AfterAnEstimateIsSavedTheJobPrintsWithoutAQuestion) {
  struct Case {
    const char* what;
    std::optional<CustomSMTP> smtp;
  };
  const Case cases[] = {
      {"no mail server", std::nullopt},
      // Nothing listens there: the job is written, the mail fails.
      {"a mail server out of reach",
       CustomSMTP{"werkstatt@handy-klinik.de", "geheim", "localhost", 1, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store.customSMTP = c.smtp;
    openWithEstimate();
    KVADialog* d = openEstimate();
    ASSERT_TRUE(d);
    typeIn(d, "kva.price", "99,00");
    forgetSeen();
    press(d, "kva.save");
    CustomDialog* status = shownDialog(QStringLiteral("kvaStatus"), 10000);
    ASSERT_TRUE(status);
    press(status, "kvaStatus.apply");
    afterRequestedSave();
    if (c.smtp) {
      ASSERT_TRUE(waitFor([&] {
        const AddJobState s = bloc->state();
        return s.status == AddJobStatus::error && s.message &&
               s.message->starts_with(kNotificationFailedAfterSave);
      })) << bloc->state().message.value_or("");
    } else {
      ASSERT_TRUE(waitSeen(AddJobStatus::saved)) << bloc->state().message.value_or("");
    }
    settle();
    EXPECT_EQ(storedJobById(stored.jobId).statusId, kvaAsked.id);
    EXPECT_FALSE(screen->hasUnsavedChanges());
    const std::size_t files = openedCount();
    click("job.print");
    ASSERT_TRUE(waitFor([&] { return openedCount() > files; }));
    EXPECT_FALSE(shownDialog(QStringLiteral("saveFirstDialog"), 0));
    EXPECT_EQ(repos.kva->getKvaById(*stored.id).kvaPrice, 99);
    for (CustomDialog* open : CustomDialog::openDialogs()) open->reject();
    settle();
  }
}

// A new invoice bills the stored job: asked the same way before it is made.
TEST_F(AddJobDocumentsTest, AnInvoiceIsMadeFromTheStoredJob) {
  const Job job = jobWithHistory();
  openPage({.jobId = job.id}, true);
  type("job.fehlerErgaenzung", QStringLiteral("Rahmen verbogen"));
  click("job.tile.invoice");
  CustomDialog* question = shownDialog(QStringLiteral("saveFirstDialog"), 10000);
  ASSERT_TRUE(question);
  press(question, "saveFirstDialog.cancel");
  settle();
  EXPECT_FALSE(invoiceAsked);

  click("job.tile.invoice");
  question = shownDialog(QStringLiteral("saveFirstDialog"), 10000);
  ASSERT_TRUE(question);
  press(question, "saveFirstDialog.save");
  ASSERT_TRUE(waitFor([&] { return invoiceAsked.has_value(); }));
  ASSERT_EQ(invoiceAsked->jobs.size(), 1u);
  EXPECT_EQ(invoiceAsked->jobs.front().errorNotes, "Rahmen verbogen");
}

// A save that is refused prints nothing.
TEST_F(AddJobDocumentsTest, ARefusedSavePrintsNothing) {
  const Job job = jobWithHistory();
  openPage({.jobId = job.id}, true);
  // Without a serial number the form does not save.
  CustomTextField* imei = field("job.imei");
  ASSERT_TRUE(imei);
  imei->editor()->setFocus();
  QTest::keyClick(imei->editor(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(imei->editor(), Qt::Key_Delete);
  click("job.print");
  CustomDialog* question = shownDialog(QStringLiteral("saveFirstDialog"), 10000);
  ASSERT_TRUE(question);
  press(question, "saveFirstDialog.save");
  settle();
  EXPECT_FALSE(imei->error().isEmpty());
  EXPECT_EQ(openedCount(), 0u);
  EXPECT_EQ(storedJobById(job.id).updatedAt, job.updatedAt);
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
