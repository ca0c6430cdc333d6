// The job editor's secondary action tiles and the checklist page they open, on the
// editor's real container.
#include <QAbstractButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QToolButton>
#include <set>
#include <tuple>

#include "add_job_bloc_fixture.h"
#include "components/page_host.h"
#include "components/text_field.h"
#include "features/jobs/screens/job_editor/checklist_page.h"
#include "features/jobs/screens/job_editor/job_action_tiles.h"
#include "ui_fixture.h"

namespace korvanto::test {
namespace {

// Builds the editor's action tiles on a bare form inside a real page host, presses them by object
// name, and follows what reaches the bloc and which page lies on top. A test opens an editor
// first, since the tiles and the checklist page work on the fixture's bloc, then makes tiles from
// a state and a shop. A pressed checklist tile puts a page over the form, and leaving that page
// hands its list to the bloc. What the bloc reports is gathered by the base fixture, so a test
// clears that record just before the step it wants to judge.
class JobTiles : public AddJobEditor {
 protected:
  std::unique_ptr<StackedPageHost> host;
  QWidget* form = nullptr;

  void SetUp() override {
    AddJobEditor::SetUp();
    host = std::make_unique<StackedPageHost>();
    form = new QWidget;
    host->addWidget(form);
    host->resize(1100, 700);
    host->show();
  }
  // The host goes first, and with it the form, the tiles and any page still open, while the bloc
  // they use is alive. Deletions put off with deleteLater wait for an event loop that no longer
  // runs here, so they are forced through before the base takes its part down.
  void TearDown() override {
    host.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AddJobEditor::TearDown();
  }

  JobEditorContext context(const Store& shop) {
    return JobEditorContext{.bloc = bloc, .store = shop, .user = me, .workers = workers};
  }
  // Replaces the tiles made before.
  std::vector<QWidget*> tiles(const Store& shop, const AddJobState& state,
                              std::optional<JobEditorContext> given = std::nullopt) {
    // Old tiles are direct children of the form and would otherwise pile up there. Pointers from
    // an earlier call dangle from here on, so a test must take its tiles anew after calling this
    // again.
    for (auto* old : form->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly))
      delete old;
    // The number given here stands in for the editor's IMEI input, so a test can tell it from the
    // IMEI of a stored job.
    return generateSecondaryActions(
        given.value_or(context(shop)), state, [] { return QStringLiteral("35999"); }, form);
  }
  // Keeps the order of the tiles, so comparing with a list checks their sequence as well as which
  // ones there are.
  static std::vector<std::string> names(const std::vector<QWidget*>& tiles) {
    std::vector<std::string> out;
    for (auto* t : tiles) out.push_back(t->objectName().toStdString());
    return out;
  }
  // The click runs its handlers before this returns, but what the bloc makes of the event may come
  // later, so callers wait for it. A missing tile fails the test without ending it.
  void press(const std::vector<QWidget*>& tiles, const char* name) {
    for (auto* t : tiles)
      if (t->objectName() == name) {
        static_cast<QAbstractButton*>(t)->click();
        return;
      }
    ADD_FAILURE() << "no tile " << name;
  }
  // Null when the form or another kind of page is on top, so callers assert before using it.
  ChecklistPage* checklistOnTop() { return dynamic_cast<ChecklistPage*>(host->currentWidget()); }
  // The RequestSave wait of the container passes.
  void letTheSaveWaitPass() {
    // Waiting first lets the queued events get as far as starting their delay on the test
    // scheduler; time advanced earlier would pass before that delay began. The second wait covers
    // what the elapsed delay sets off.
    bloc->waitUntilIdle();
    scheduler.advance(std::chrono::milliseconds(500));
    bloc->waitUntilIdle();
  }
};

TEST_F(JobTiles, TilesFollowTheJobAndTheShop) {
  open({});
  Job stored;
  stored.id = "auftrag-1";
  Job archived = stored;
  archived.archived = true;
  struct Case {
    const char* what;
    std::optional<Job> job;
    bool maintenance;
    std::vector<std::string> tiles;
  };
  // The new job has maintenance switched on and still gets the checklist alone, so the missing job
  // outweighs the shop's setting. Archiving takes away the loaner and third party tiles and leaves
  // the others in their order.
  const std::vector<Case> cases = {
      {"new job", std::nullopt, true, {"job.tile.checklist"}},
      {"stored job",
       stored,
       false,
       {"job.tile.checklist", "job.tile.kva", "job.tile.loaner", "job.tile.thirdParty",
        "job.tile.invoice", "job.tile.copy"}},
      {"stored job, maintenance",
       stored,
       true,
       {"job.tile.checklist", "job.tile.kva", "job.tile.loaner", "job.tile.thirdParty",
        "job.tile.invoice", "job.tile.copy", "job.tile.maintenance"}},
      {"archived job",
       archived,
       true,
       {"job.tile.checklist", "job.tile.kva", "job.tile.invoice", "job.tile.copy",
        "job.tile.maintenance"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store shop = store;
    shop.enableMaintenance = c.maintenance;
    AddJobState state;
    state.job = c.job;
    EXPECT_EQ(names(tiles(shop, state)), c.tiles);
  }

  // Reduced colours: one background for all; else one of its own each.
  auto backgrounds = [&](bool reduced) {
    Store shop = store;
    shop.enableMaintenance = true;
    shop.reducedColor = reduced;
    AddJobState state;
    state.job = stored;
    std::set<QString> out;
    // Takes the colour out of the style sheet text. The set drops repeats, so its size is the
    // number of different colours: a stored job with maintenance has seven tiles, giving 1 when
    // reduced and 7 otherwise.
    static const QRegularExpression background(QStringLiteral("background: (#[0-9a-fA-F]+);"));
    for (auto* t : tiles(shop, state)) out.insert(background.match(t->styleSheet()).captured(1));
    return out;
  };
  EXPECT_EQ(backgrounds(true).size(), 1u);
  EXPECT_EQ(backgrounds(false).size(), 7u);
}

TEST_F(JobTiles, TilesSendTheirEventsAndAnInvoiceNeedsADevice) {
  openExisting(storedJob(accepted));
  ASSERT_TRUE(bloc->state().device);

  // the maintenance editor starts with the editor's customer, device and IMEI input
  Store shop = store;
  shop.enableMaintenance = true;
  JobEditorContext withMaintenance = context(shop);
  std::vector<std::tuple<std::string, std::string, std::string>> maintenances;
  withMaintenance.routeToMaintenance = [&](QWidget*, const std::optional<Customer>& c,
                                           const std::optional<Device>& d, const std::string& imei,
                                           std::function<void()>) {
    // An absent customer or device is noted as an empty id, which cannot equal the ids expected
    // below.
    maintenances.emplace_back(c ? c->id : "", d ? d->id : "", imei);
  };
  press(tiles(shop, bloc->state(), withMaintenance), "job.tile.maintenance");
  ASSERT_EQ(maintenances.size(), 1u);
  EXPECT_EQ(maintenances[0], std::make_tuple(customer.id, phone.id, std::string("35999")));

  // Made after the maintenance press, because making tiles deletes the ones before. These serve
  // all the presses that follow.
  auto shown = tiles(store, bloc->state());

  forgetSeen();
  press(shown, "job.tile.invoice");
  EXPECT_TRUE(waitSeen(AddJobStatus::showInvoiceDialog));

  // The tiles are kept from when the device was still there, so the press below shows that the
  // device is looked for at the press and not when the tile was made. The record is cleared after
  // the bloc is idle, or the change itself could appear in it.
  bloc->add(ChangeData{.createdDevice = clear});
  bloc->waitUntilIdle();
  ASSERT_FALSE(bloc->state().device);
  forgetSeen();
  press(shown, "job.tile.invoice");
  bloc->waitUntilIdle();
  {
    std::lock_guard lock(seenMutex);
    EXPECT_TRUE(seen.empty());  // nothing to bill without a device
  }

  press(shown, "job.tile.kva");
  EXPECT_TRUE(waitSeen(AddJobStatus::showKvaDialog));
  press(shown, "job.tile.copy");
  EXPECT_TRUE(waitSeen(AddJobStatus::copy));
  EXPECT_FALSE(bloc->state().job);  // an unsaved copy now
}

TEST_F(JobTiles, ChecklistClosedSavesAStoredJobOnlyAndHandsItsListBack) {
  struct Case {
    const char* what;
    bool stored;
  };
  for (const Case& c : {Case{"new job", false}, Case{"stored job", true}}) {
    SCOPED_TRACE(c.what);
    if (c.stored)
      openExisting(storedJob(accepted));
    else
      openNewJob();
    // The steps below work on the second item, at index 1.
    ASSERT_EQ(bloc->state().checklistItems.size(), 2u);
    auto shown = tiles(store, bloc->state());
    press(shown, "job.tile.checklist");
    ChecklistPage* page = checklistOnTop();
    ASSERT_NE(page, nullptr);
    // Button names hold the column, the row and the value: end1.0 sets the end value of row 1 to
    // 0. It was 2, so the old and new values can be told apart.
    find<QToolButton>(page, "checklist.end1.0")->click();
    EXPECT_EQ(bloc->state().checklistItems[1].endValue, 2);  // not before the page is left

    forgetSeen();
    find<QAbstractButton>(page, "checklist.back")->click();
    EXPECT_EQ(host->currentWidget(), form);
    letTheSaveWaitPass();
    EXPECT_EQ(bloc->state().checklistItems[1].endValue, 0);
    // Looked at after the delay has passed; before it, a missing save request would prove nothing
    // for the new job.
    EXPECT_EQ(wasSeen(AddJobStatus::requestSave), c.stored);
  }
}

TEST_F(JobTiles, ChecklistEditsOnlyItsCopyAndKeepsRemarks) {
  openNewJob();
  // The numbers are the start value, then the end value: Akku with 0 and 2 has start1.0 checked,
  // Kamera with 2 and 1 has end2.1 checked.
  const std::vector<ChecklistItem> given = {
      {2, 2, "Display", "Kratzer links"}, {0, 2, "Akku", ""}, {2, 1, "Kamera", ""}};
  openChecklistPage(form, bloc, given);
  ChecklistPage* page = checklistOnTop();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(find<QLabel>(page, "checklist.name2")->text(), "Kamera");
  EXPECT_TRUE(find<QToolButton>(page, "checklist.start1.0")->isChecked());
  EXPECT_TRUE(find<QToolButton>(page, "checklist.end2.1")->isChecked());

  // failed for the incoming test of the first item, twice: the mark stays
  for (int i = 0; i < 2; ++i) find<QToolButton>(page, "checklist.start0.1")->click();
  EXPECT_TRUE(find<QToolButton>(page, "checklist.start0.1")->isChecked());
  EXPECT_FALSE(find<QToolButton>(page, "checklist.start0.2")->isChecked());
  std::vector<ChecklistItem> expected = given;
  expected[0].startValue = 1;
  EXPECT_EQ(page->checklist(), expected);

  // a remark typed, then a mark of the same row
  auto* notes = find<CustomTextField>(page, "checklist.notes1Field");
  ASSERT_NE(notes, nullptr);
  notes->multilineInput()->setFocus();
  QTest::keyClicks(notes->multilineInput(), "Akku gewoelbt");
  // A mark set in the row must leave the typed remark alone, both in the field and in the list the
  // page gives out.
  find<QToolButton>(page, "checklist.end1.1")->click();
  EXPECT_EQ(notes->text(), "Akku gewoelbt");
  expected[1].notes = "Akku gewoelbt";
  expected[1].endValue = 1;
  EXPECT_EQ(page->checklist(), expected);

  // The bloc still holds its own list while the page is open; the edits reach it when the page is
  // closed.
  const auto before = bloc->state().checklistItems;
  EXPECT_NE(before, expected);
  host->closePage(page);
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().checklistItems, expected);
}

TEST_F(JobTiles, ChecklistLeftUnchangedStillHandsItsListBack) {
  openNewJob();
  // A list that differs from the editor's: leaving must put it there.
  const std::vector<ChecklistItem> given = {{0, 0, "Gehäuse", "ok"}};
  // Without this difference the check after leaving would pass even if nothing had been handed
  // back.
  ASSERT_NE(bloc->state().checklistItems, given);
  openChecklistPage(form, bloc, given);
  ChecklistPage* page = checklistOnTop();
  ASSERT_NE(page, nullptr);
  QTest::keyClick(page, Qt::Key_Escape);
  EXPECT_EQ(host->currentWidget(), form);
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().checklistItems, given);

  // an empty list: title and header only, and it is handed back as well
  openChecklistPage(form, bloc, {});
  page = checklistOnTop();
  ASSERT_NE(page, nullptr);
  EXPECT_NE(page->findChild<QLabel*>("checklist.startHeading"), nullptr);
  EXPECT_EQ(page->findChild<QToolButton*>("checklist.start0.0"), nullptr);
  host->closePage(page);
  bloc->waitUntilIdle();
  EXPECT_TRUE(bloc->state().checklistItems.empty());
}

}  // namespace
}  // namespace korvanto::test
