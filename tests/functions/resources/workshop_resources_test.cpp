/*
 * Tests the storage place, loaner, maintenance and branch repositories against an embedded
 * backend. A fixture for each repository first lets ShopTest set up the shop, then builds the
 * repository on the signed-in member's client. Tests write through the repository and check the
 * returned object, a fresh read, or the raw document fetched through `server`. Much of the file
 * concerns stale copies: a save may carry the copy the editor opened as a base, so that fields
 * changed elsewhere survive and a field changed on both sides is refused. Other tests fix the
 * search rules, the sort orders and paging at 25 records.
 */
#include <set>
#include <thread>

#include "core/clock.h"
#include "functions/shop_fixture.h"
#include "packages/branch_repository/appwrite_branch_repository.h"
#include "packages/loaner_repository/appwrite_loaner_repository.h"
#include "packages/maintenance_repository/appwrite_maintenance_repository.h"
#include "packages/repository_frame/record_merge.h"
#include "packages/storage_place_repository/appwrite_storage_place_repository.h"

namespace korvanto::test {
namespace {

// Fills only the two fields that end up in a record's job link: the id is later compared with
// jobID, the number with connectedJob.
Job jobNumbered(const std::string& id, const std::string& number) {
  Job j;
  j.id = id;
  j.number = number;
  return j;
}

// A set drops order and duplicates, so tests that depend on either look at page.items or
// page.total as well.
std::set<std::string> names(const auto& page) {
  std::set<std::string> out;
  for (const auto& r : page.items) out.insert(r.name);
  return out;
}

// ---- storage places ----

class StoragePlaceRepo : public ShopTest {
 protected:
  std::unique_ptr<AppwriteStoragePlaceRepository> repo;
  // The base set-up has to run first: it signs in `user`, which databases() and realtime() wrap.
  void SetUp() override {
    ShopTest::SetUp();
    repo = std::make_unique<AppwriteStoragePlaceRepository>(databases(), realtime());
  }
  // Returns the stored copy, whose id the later calls need. A place without a branch is listed for
  // every branch, and one without groups is open to every group.
  StoragePlace place(long long index, const std::string& name, std::optional<std::string> branch,
                     std::vector<std::string> groups = {},
                     std::optional<std::string> job = std::nullopt) {
    StoragePlace p;
    p.index = index;
    p.name = name;
    p.branchID = std::move(branch);
    p.allowedGroups = std::move(groups);
    p.jobID = std::move(job);
    return repo->createStoragePlace(p);
  }
};

TEST_F(StoragePlaceRepo, BranchFreeStateAndGroupFilters) {
  place(1, "A1", std::nullopt);
  place(2, "A2", "b1", {"Handy"});
  place(3, "A3", "b2", {"Tablet"});
  // The only place held by a job. Its index 12 is also the text searched for below, while its name
  // does not contain 12.
  place(12, "B1", std::nullopt, {"Tablet"}, "job7");
  // The job id is an empty string rather than null, and the place must still count as free:
  // showOnlyFree lists B12 below.
  place(4, "B12", "b1", {}, "");

  using Names = std::set<std::string>;
  struct Case {
    std::string text;
    std::optional<std::string> branch;
    bool all;
    StoragePlaceQuery options;
    Names expected;
  };
  // Each row gives text, branch, the flag that lifts the branch limit, options and the expected
  // names. With branch b1 the places of b1 and those of no branch are found, so only A3 is
  // missing. For job7 the place it holds itself, B1, counts as free. Group Tablet drops only A2,
  // which names Handy alone. In "a  1" both words must occur, ignoring case and the double space,
  // which leaves A1.
  const std::vector<Case> cases{
      {"", std::nullopt, false, {}, {"A1", "B1"}},  // no branch given: the places of no branch
      {"", "b1", false, {}, {"A1", "A2", "B1", "B12"}},
      {"", "b1", true, {}, {"A1", "A2", "A3", "B1", "B12"}},
      {"12", std::nullopt, true, {}, {"B1", "B12"}},  // index 12 or the name holding 12
      {"", std::nullopt, true, {.showOnlyFree = true}, {"A1", "A2", "A3", "B12"}},
      {"",
       std::nullopt,
       true,
       {.currentJobId = "job7", .showOnlyFree = true},
       {"A1", "A2", "A3", "B1", "B12"}},
      {"",
       std::nullopt,
       true,
       {.specificGroup = "Tablet"},
       {"A1", "A3", "B1", "B12"}},  // no group named: all
      {"a  1", std::nullopt, true, {}, {"A1"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(names(repo->queryStoragePlaces(c.text, c.branch, c.all, c.options)), c.expected)
        << c.text;

  // Branch b2 brings its own A3 and the branch-free A1 and B1, without the b1 places A2 and B12.
  auto page = repo->listStoragePlaces("b2", 0, false);
  EXPECT_EQ(names(page), (Names{"A1", "A3", "B1"}));
  EXPECT_EQ(page.items.front().index, 1);
  // The order is by index, not by name: B1 has index 12 and comes last, although B12 with index 4
  // would follow it alphabetically.
  EXPECT_EQ(repo->listAllStoragePlaces().back().name, "B1");
}

TEST_F(StoragePlaceRepo, TakingAndFreeingWritesOnlyTheJobLink) {
  auto p = place(1, "A1", "b1", {"Handy"});
  // Only the id of the place is passed, so the name and groups checked below can survive only if
  // the write leaves them alone.
  repo->useStoragePlace(p.id, jobNumbered("job1", "120001"));
  auto taken = repo->getStoragePlaceById(p.id);
  EXPECT_EQ(taken.jobID, "job1");
  EXPECT_EQ(taken.connectedJob, "120001");
  EXPECT_EQ(taken.name, "A1");
  EXPECT_EQ(taken.allowedGroups, std::vector<std::string>{"Handy"});

  repo->freeStoragePlace(p.id);
  // The raw document shows that freeing stores null in both link fields, not an empty string.
  auto stored = server->getDocument(shopDb, ids::storagePlaces, p.id, {});
  EXPECT_TRUE(stored["jobID"].is_null());
  EXPECT_TRUE(stored["connectedJob"].is_null());
  // An unknown id must raise an error instead of creating a place or passing silently.
  EXPECT_THROW(repo->useStoragePlace("fehlt", jobNumbered("job1", "1")), backend::BackendException);
}

// An editor's copy read before a job took the place must not free it on save, nor one
// read while a job held it re-link it after the job freed it.
TEST_F(StoragePlaceRepo, EditorSaveLeavesTheJobLinkAsStored) {
  auto p = place(1, "A1", "b1", {"Handy"});
  repo->useStoragePlace(p.id, jobNumbered("job1", "120001"));
  auto edited = p;  // read while free
  edited.name = "A1 oben";
  // Saved without a base copy. `edited` has no job, yet the stored link to job1 has to win, since
  // an editor's save does not decide who holds the place.
  auto saved = repo->updateStoragePlace(edited);
  EXPECT_EQ(saved.name, "A1 oben");
  EXPECT_EQ(saved.jobID, "job1");
  EXPECT_EQ(saved.connectedJob, "120001");

  // The opposite case: this copy still carries job1 when the place has already been freed, and
  // saving it must not bring the link back.
  auto heldCopy = saved;  // read while taken
  repo->freeStoragePlace(p.id);
  heldCopy.allowedGroups = {"Tablet"};
  auto again = repo->updateStoragePlace(heldCopy);
  EXPECT_TRUE(again.isFree());
  EXPECT_FALSE(again.connectedJob);
  EXPECT_EQ(again.allowedGroups, std::vector<std::string>{"Tablet"});
}

// Two editors opened on one place: the name renamed at one and the groups changed at the
// other are both kept, with the job that took the place meanwhile; renamed at both is
// refused with nothing written.
TEST_F(StoragePlaceRepo, TwoEditorsKeepBothChangesAndTheJobLink) {
  const auto p = place(2, "B1", "b1", {"Handy"});
  // Three editors start from the same `p`, which is later passed as the base that tells a changed
  // field from an untouched one.
  auto renamed = p, regrouped = p, renamedToo = p;
  renamed.name = "B1 unten";
  regrouped.allowedGroups = {"Handy", "Tablet"};
  renamedToo.name = "B1 links";
  // The job takes the place after the copies were made, so none of them knows about it.
  repo->useStoragePlace(p.id, jobNumbered("job2", "120002"));
  repo->updateStoragePlace(renamed, p);
  // `regrouped` still has the old name "B1", but that equals the base and so counts as unchanged.
  // The stored "B1 unten" stays and only the groups are written.
  const auto both = repo->updateStoragePlace(regrouped, p);
  EXPECT_EQ(both.name, "B1 unten");
  EXPECT_EQ(both.allowedGroups, (std::vector<std::string>{"Handy", "Tablet"}));
  EXPECT_EQ(both.jobID, "job2");
  // Comparing the whole document before and after shows that the refusal left no partial write,
  // not just that the name is the same.
  const Json before = server->getDocument(shopDb, ids::storagePlaces, p.id, {});
  // Base "B1", stored "B1 unten", wanted "B1 links": both sides changed the name to different
  // values, so there is nothing to merge.
  EXPECT_THROW(repo->updateStoragePlace(renamedToo, p), frame::ChangedElsewhere);
  EXPECT_EQ(server->getDocument(shopDb, ids::storagePlaces, p.id, {}), before);
}

// A number matches the index or the name; the places found by either come in index order
// across pages, each once, a place found only by its index before the names of its index.
TEST_F(StoragePlaceRepo, NumberSearchMergesIndexAndNameAcrossPages) {
  // 27 of the 80 places (0, 3, ... 78) are called "Regal 5" and match by name. The others match
  // only if their own number contains a 5, such as "Fach 52".
  for (int i = 0; i < 80; ++i)
    place(i, i % 3 == 0 ? "Regal 5" : "Fach " + std::to_string(i), std::nullopt);
  place(5, "Kiste", std::nullopt);
  place(30, "Kiste", std::nullopt);

  // Kiste at index 5 is found by its index alone. It is put in first so that the stable sort keeps
  // it ahead of "Fach 5", which shares the index. Kiste at index 30 matches neither way and is
  // left out.
  std::vector<std::pair<long long, std::string>> expected{{5, "Kiste"}};
  for (int i = 0; i < 80; ++i) {
    const std::string name = i % 3 == 0 ? "Regal 5" : "Fach " + std::to_string(i);
    if (name.find('5') != std::string::npos || i == 5) expected.emplace_back(i, name);
  }
  std::stable_sort(expected.begin(), expected.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // With 25 places to a page, fewer matches would never reach the second page. There are 39 here:
  // 27 "Regal 5", 11 "Fach" and one "Kiste", so the pages hold 25 and 14.
  ASSERT_GT(expected.size(), 25u);

  std::vector<std::pair<long long, std::string>> got;
  for (long long offset : {0LL, 25LL}) {
    auto page = repo->queryStoragePlaces("5", std::nullopt, true, {.offset = offset});
    // The total covers the merged result on both pages, so "Fach 5", which matches by index and by
    // name, must be counted once.
    EXPECT_EQ(page.total, static_cast<long long>(expected.size()));
    for (const auto& p : page.items) got.emplace_back(p.index, p.name);
  }
  EXPECT_EQ(got, expected);

  using Names = std::set<std::string>;
  EXPECT_EQ(names(repo->queryStoragePlaces("kiste 5", std::nullopt, true)), Names{"Kiste"});
  // The number may match the index while the word matches the name, so of the two Kiste places
  // only the one at index 30 is found.
  EXPECT_EQ(repo->queryStoragePlaces("Kiste 30", std::nullopt, true).total, 1);
  // All 27 come from the name. The places at index 5 match the number but lack the word "Regal".
  EXPECT_EQ(repo->queryStoragePlaces("Regal 5", std::nullopt, true).total, 27);
  EXPECT_EQ(repo->queryStoragePlaces("Kiste 99", std::nullopt, true).total, 0);
}

// ---- loaners ----

class LoanerRepo : public ShopTest {
 protected:
  std::unique_ptr<AppwriteLoanerRepository> repo;
  void SetUp() override {
    ShopTest::SetUp();
    repo = std::make_unique<AppwriteLoanerRepository>(databases(), realtime());
  }
  // `issued` follows from a non-empty job id. A loaner can therefore be created with a job number
  // and still not be issued, which the "halb" case below uses.
  Loaner loaner(const std::string& name, std::optional<std::string> job = std::nullopt,
                std::optional<std::string> number = std::nullopt) {
    Loaner l;
    l.name = name;
    l.modell = "Modell " + name;
    l.imei = "35000000000000" + name;
    l.jobID = std::move(job);
    l.connectedJob = std::move(number);
    l.issued = l.jobID.has_value() && !l.jobID->empty();
    return repo->createLoaner(l);
  }
};

TEST_F(LoanerRepo, IssueAndReturnWriteHistoryLines) {
  auto l = loaner("L1");
  auto job = jobNumbered("job1", "120005");
  auto issued = repo->useLoaner(l.id, job, "Erika");
  EXPECT_TRUE(issued.issued);
  EXPECT_EQ(issued.jobID, "job1");
  EXPECT_EQ(issued.connectedJob, "120005");
  ASSERT_TRUE(issued.historie);
  ASSERT_EQ(issued.historie->size(), 1u);  // the document had no history
  EXPECT_EQ(issued.historie->front().message, "Gerät ausgegeben für Auftrag 120005");
  EXPECT_EQ(issued.historie->front().worker, "Erika");
  EXPECT_TRUE(issued.historie->front().autogenerated);

  auto back = repo->freeLoaner(l.id, job, "Max");
  EXPECT_FALSE(back.issued);
  ASSERT_EQ(back.historie->size(), 2u);
  // New history lines go to the front, so the return now stands before the issue.
  EXPECT_EQ(back.historie->front().message, "Gerät zurückgegeben für Auftrag 120005");
  auto stored = server->getDocument(shopDb, ids::loaners, l.id, {});
  EXPECT_TRUE(stored["jobID"].is_null());
  EXPECT_TRUE(stored["connectedJob"].is_null());
  EXPECT_EQ(stored["name"], "L1");
}

TEST_F(LoanerRepo, ListsSearchAndDeletion) {
  loaner("frei");
  auto lent = loaner("verliehen", "job1", "120001");
  loaner("halb", "", "120002");  // no job id but still a job number: not free
  // The lent loaner leads the list although it was created second.
  EXPECT_EQ(repo->listLoaners(0).items.front().name, "verliehen");
  // The third argument limits the result to free loaners. "halb" drops out because of its job
  // number, even though it is not issued.
  EXPECT_EQ(names(repo->queryLoaners("", 0, true)), (std::set<std::string>{"frei"}));
  EXPECT_EQ(names(repo->queryLoaners("120001")), (std::set<std::string>{"verliehen"}));
  // The words match the model "Modell frei" regardless of case and of the double space.
  EXPECT_EQ(names(repo->queryLoaners("modell  frei")), (std::set<std::string>{"frei"}));
  EXPECT_EQ(repo->listAllLoaners().size(), 3u);

  try {
    repo->deleteLoaner(lent);
    FAIL() << "a lent loaner was deleted";
  } catch (const std::runtime_error& e) {
    // The text is compared because other failures could also arrive as a runtime_error; only this
    // one proves that the job link stopped the deletion.
    EXPECT_STREQ(e.what(), "Leihgerät ist noch einem Auftrag zugeordnet");
  }
  EXPECT_EQ(repo->getLoanerById(lent.id).name, "verliehen");
  // Deletion becomes possible once the job link is gone; freeLoaner returns the freed loaner,
  // which is passed straight on.
  repo->deleteLoaner(repo->freeLoaner(lent.id, jobNumbered("job1", "120001"), "Erika"));
  EXPECT_EQ(repo->listAllLoaners().size(), 2u);
}

// Lent-out loaners come first on every page, also where a page holds both kinds; the
// pages together hold each loaner once.
TEST_F(LoanerRepo, PagesPutLentLoanersFirst) {
  for (int i = 0; i < 31; ++i) {
    const std::string n = std::to_string(i);
    // Gives 11 lent loaners (0, 3, ... 30) and 20 free ones, mixed in creation order. The first
    // page then holds 11 lent and 14 free, the second the last 6 free.
    if (i % 3 == 0)
      loaner("L" + n, "job" + n, "12000" + n);
    else
      loaner("L" + n);
  }
  std::vector<std::string> seen;
  for (long long offset : {0LL, 25LL}) {
    auto page = repo->listLoaners(offset);
    EXPECT_EQ(page.total, 31);
    for (const auto& l : page.items) seen.push_back(l.name);
  }
  ASSERT_EQ(seen.size(), 31u);
  EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), 31u);
  // The number in the name tells how a loaner was created, so the first 11 positions must hold
  // multiples of 3 and the rest must not.
  for (std::size_t i = 0; i < seen.size(); ++i)
    EXPECT_EQ(i < 11, std::stoi(seen[i].substr(1)) % 3 == 0) << i << ": " << seen[i];
  auto middle = repo->listLoaners(10);  // the last lent one, then the free ones
  // Offset 10 leaves 1 lent and 20 free loaners, so the page has to cross from one kind to the
  // other at the right place.
  ASSERT_EQ(middle.items.size(), 21u);
  EXPECT_TRUE(middle.items[0].issued);
  EXPECT_FALSE(middle.items[1].issued);
  // An offset beyond the 31 loaners gives an empty page, not an error.
  EXPECT_TRUE(repo->listLoaners(40).items.empty());
}

TEST_F(LoanerRepo, StaleEditorCopyKeepsJobLinkAndHistoryLines) {
  auto l = loaner("L1");
  auto opened = repo->getLoanerById(l.id);  // the editor reads it while free
  repo->useLoaner(l.id, jobNumbered("job1", "120005"), "Erika");

  auto edited = opened;
  edited.name = "L1 neu";
  JobHistorie note = JobHistorie::empty().copyWith({.message = "Display getauscht"});
  // The editor's history holds only its own note, as the opened copy had no lines. The issue line
  // was stored in the meantime and is unknown to it.
  edited.historie = std::vector<JobHistorie>{note};
  // With `opened` as base the note counts as added here and the issue line as added elsewhere, so
  // both are kept and the job link stays.
  auto saved = repo->updateLoaner(edited, opened);
  EXPECT_EQ(saved.name, "L1 neu");
  EXPECT_TRUE(saved.issued);
  EXPECT_EQ(saved.jobID, "job1");
  EXPECT_EQ(saved.connectedJob, "120005");
  ASSERT_TRUE(saved.historie);
  ASSERT_EQ(saved.historie->size(), 2u);
  std::set<std::string> messages;
  for (const auto& h : *saved.historie) messages.insert(h.message);
  EXPECT_EQ(messages,
            (std::set<std::string>{"Display getauscht", "Gerät ausgegeben für Auftrag 120005"}));

  // A line the editor removed itself stays removed.
  auto current = repo->getLoanerById(l.id);
  // This time the base contains the issue line and the edited copy does not. That makes it a
  // deliberate removal, unlike a line the editor never saw.
  auto pruned = current;
  pruned.historie = std::vector<JobHistorie>{note};
  EXPECT_EQ(repo->updateLoaner(pruned, current).historie->size(), 1u);

  // The copy read while free cannot delete the loaner a job holds now.
  try {
    // `opened` says the loaner is free, so the refusal can only come from looking at the stored
    // state.
    repo->deleteLoaner(opened);
    FAIL() << "a lent loaner was deleted through an old copy";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Leihgerät ist noch einem Auftrag zugeordnet");
  }
  EXPECT_EQ(repo->getLoanerById(l.id).name, "L1 neu");
}

// Two editors opened on one loaner: a rename at one and a new IMEI at the other are both
// kept; a rename at both is refused with a German message and nothing written.
TEST_F(LoanerRepo, TwoEditorsKeepBothFieldsAndRefuseTheSameOne) {
  const auto l = loaner("L2");
  const auto opened = repo->getLoanerById(l.id);
  auto renamed = opened, numbered = opened, renamedToo = opened;
  renamed.name = "L2 Ersatz";
  numbered.imei = "356938035643809";
  renamedToo.name = "L2 Reserve";
  repo->updateLoaner(renamed, opened);
  // `numbered` still holds the old name, but it equals the base, so the rename to "L2 Ersatz" is
  // not undone.
  const auto both = repo->updateLoaner(numbered, opened);
  EXPECT_EQ(both.name, "L2 Ersatz");
  EXPECT_EQ(both.imei, "356938035643809");
  const Json before = server->getDocument(shopDb, ids::loaners, l.id, {});
  try {
    repo->updateLoaner(renamedToo, opened);
    // ADD_FAILURE lets the test go on, unlike FAIL, which would return here and skip the document
    // comparison at the end.
    ADD_FAILURE() << "a name changed at both places was overwritten";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("an anderer Stelle geändert"), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(server->getDocument(shopDb, ids::loaners, l.id, {}), before);
}

// Two programs edit the same loaner at once, each from the copy it read: every line
// either adds is kept (the merge and the write are one server step).
TEST_F(LoanerRepo, TwoEditorsSavingAtOnceKeepEachOthersLines) {
  const auto l = loaner("L1");
  auto second = member(teamId, "zweite@example.de", {"owner"});
  constexpr int kRounds = 12;
  // Each thread gets its own repository on its own client, so the two share no repository object
  // and meet only in the backend.
  auto work = [&](std::shared_ptr<backend::EmbeddedBackend> client, std::string who) {
    AppwriteLoanerRepository mine{backend::Databases(client), backend::Realtime(client)};
    for (int i = 0; i < kRounds; ++i) {
      // Read anew each round, yet the other thread may save between this read and the update
      // below. That gap is what the test is after.
      const auto opened = mine.getLoanerById(l.id);
      auto edited = opened;
      auto lines = opened.historie.value_or(std::vector<JobHistorie>{});
      lines.insert(lines.begin(),
                   JobHistorie::empty().copyWith({.message = who + " " + std::to_string(i)}));
      edited.historie = lines;
      // Both sides change only the history, so neither save should be refused. An exception here
      // would leave the thread and end the whole test program.
      mine.updateLoaner(edited, opened);
    }
  };
  std::thread a(work, user, "A"), b(work, second, "B");
  // Both threads must have finished before the history is read, or lines still being written would
  // be missing from the count.
  a.join();
  b.join();
  std::set<std::string> messages;
  for (const auto& h : repo->getLoanerById(l.id).historie.value_or(std::vector<JobHistorie>{}))
    messages.insert(h.message);
  // The messages "A 0" to "A 11" and "B 0" to "B 11" are all different, so 24 are expected and a
  // single overwritten line lowers the count.
  EXPECT_EQ(messages.size(), 2u * kRounds);
}

// ---- maintenances ----

class MaintenanceRepo : public ShopTest {
 protected:
  std::unique_ptr<AppwriteMaintenanceRepository> repo;
  void SetUp() override {
    ShopTest::SetUp();
    repo = std::make_unique<AppwriteMaintenanceRepository>(databases(), realtime());
  }
  // The last maintenance equals the start date, so a test can see when an execution moves it.
  // `cycle` is a number of days.
  Maintenance contract(const std::string& customer, const std::string& device, DateTime next,
                       long long cycle) {
    Maintenance m;
    m.customerSummary = customer;
    m.deviceSummary = device;
    m.customerID = "c1";
    m.deviceID = "d1";
    m.imei = "350000000000001";
    m.start = DateTime::local(2024, 1, 10);
    m.nextMaintenance = next;
    m.lastMaintenance = m.start;
    m.repeatTime = cycle;
    return repo->createMaintenance(m);
  }
};

TEST_F(MaintenanceRepo, ExecutedMaintenanceStartsANewCycleFromNow) {
  // Must stand before the execution: with the clock held still, DateTime::now() in the checks
  // equals the moment the repository wrote.
  ManualClock clock(DateTime::local(2025, 6, 3, 9, 30).microsecondsSinceEpoch());
  auto m = contract("Erika Muster", "Kaffeemaschine", DateTime::local(2025, 6, 1), 90);
  repo->executedMaintenance(m.id);
  auto done = repo->getMaintenanceById(m.id);
  EXPECT_EQ(done.lastMaintenance, DateTime::now());
  // The new cycle counts from the day of execution, not from the due date: 3 June plus 90 days is
  // 1 September, whereas counting from 1 June would give 30 August.
  EXPECT_EQ(done.nextMaintenance, DateTime::now().addDays(90));
  EXPECT_EQ(done.start, m.start);
  EXPECT_EQ(done.customerSummary, "Erika Muster");
}

// The editor is not reloaded after "Wartung durchführen": its save must not undo the
// dates the archived job set.
TEST_F(MaintenanceRepo, EditorSaveAfterExecutionKeepsTheNewDates) {
  ManualClock clock(DateTime::local(2025, 6, 3, 9, 30).microsecondsSinceEpoch());
  auto opened = contract("Erika Muster", "Kaffeemaschine", DateTime::local(2025, 6, 1), 90);
  repo->executedMaintenance(opened.id);
  // The copy still has the dates from before the execution. They equal the base, so they count as
  // untouched and the stored ones remain.
  auto edited = opened;
  edited.imei = "350000000000099";
  edited.notifyCustomer = true;
  auto saved = repo->updateMaintenance(edited, opened);
  EXPECT_EQ(saved.imei, "350000000000099");
  EXPECT_TRUE(saved.notifyCustomer);
  EXPECT_EQ(saved.lastMaintenance, DateTime::now());
  EXPECT_EQ(saved.nextMaintenance, DateTime::now().addDays(90));

  // A date the editor did change is written.
  auto moved = saved;
  // Here the date differs from its base `saved`, so it is the editor's own change and replaces the
  // stored one.
  moved.nextMaintenance = DateTime::local(2026, 1, 1);
  EXPECT_EQ(repo->updateMaintenance(moved, saved).nextMaintenance, DateTime::local(2026, 1, 1));
}

TEST_F(MaintenanceRepo, CyclesOutsideZeroToAHundredYearsAreRefused) {
  // A cycle of 0 is the lower limit and is accepted; the loop tries the values just outside both
  // ends.
  auto m = contract("Erika Muster", "Kaffeemaschine", DateTime::local(2025, 6, 1), 0);
  for (long long days : {-1LL, kMaxMaintenanceCycleDays + 1}) {
    auto bad = m;
    bad.repeatTime = days;
    EXPECT_THROW(repo->updateMaintenance(bad), std::runtime_error) << days;
    // The id is cleared so that the second attempt is a new record, showing that creation applies
    // the same limits as an update.
    bad.id.clear();
    EXPECT_THROW(repo->createMaintenance(bad), std::runtime_error) << days;
  }
  auto longest = m;
  longest.repeatTime = kMaxMaintenanceCycleDays;
  EXPECT_EQ(repo->updateMaintenance(longest).repeatTime, kMaxMaintenanceCycleDays);
  // Still one contract: the refused creations stored nothing, and the longest allowed cycle went
  // into the existing record.
  EXPECT_EQ(repo->listAllMaintenances().size(), 1u);
}

TEST_F(MaintenanceRepo, SoonestDueFirstAndSearchInBothSummaries) {
  contract("Erika Muster", "Kaffeemaschine", DateTime::local(2025, 9, 1), 30);
  contract("Max Beispiel", "Drucker", DateTime::local(2025, 7, 1), 30);
  contract("Anna Muster", "Drucker Laser", DateTime::local(2025, 8, 1), 30);
  // Created as September, July, August, so the expected order can only come from sorting by the
  // next due date.
  auto page = repo->listMaintenances(0);
  ASSERT_EQ(page.items.size(), 3u);
  EXPECT_EQ(page.items[0].customerSummary, "Max Beispiel");
  EXPECT_EQ(page.items[2].customerSummary, "Erika Muster");
  // Each word may match in either summary: "muster" is in Anna's customer text and "drucker" in
  // her device text. Erika lacks the second word and Max the first.
  EXPECT_EQ(repo->queryMaintenances("muster drucker", 0).total, 1);
  EXPECT_EQ(repo->queryMaintenances("drucker", 0).items.front().customerSummary, "Max Beispiel");
  // One row more than the three contracts.
  EXPECT_EQ(repo->generateCsvRows().size(), 4u);
}

// ---- branches ----

class BranchRepo : public ShopTest {
 protected:
  std::unique_ptr<AppwriteBranchRepository> repo;
  void SetUp() override {
    ShopTest::SetUp();
    // Takes storage as well, since a letter paper is a file in a bucket and the branch holds only
    // its id.
    repo = std::make_unique<AppwriteBranchRepository>(databases(), realtime(), storage());
  }
  // The worker id is derived from the number, so branch 5 is found through "user-5". `letter` is
  // the content of the PDF, not a file id.
  Branch branch(long long number, const std::string& name, const std::string& city,
                std::optional<std::string> letter = std::nullopt) {
    Branch b;
    b.number = number;
    b.name = name;
    b.city = city;
    b.connectedWorkers = std::vector<std::string>{"user-" + std::to_string(number)};
    return repo->createBranch(b, letter);
  }
  // Downloading serves as the existence check; a BackendException is read as the file being gone.
  bool fileExists(const std::string& id) {
    try {
      server->getFileDownload(ids::letterPapers, id);
      return true;
    } catch (const backend::BackendException&) {
      return false;
    }
  }
};

TEST_F(BranchRepo, SearchByNumberOrWordsAndByWorker) {
  branch(12, "Mitte", "Berlin");
  branch(3, "Nord 12", "Hamburg");
  branch(5, "Süd", "Berlin");
  // 12 is the number of Mitte and part of the name "Nord 12", and either is enough. Adding
  // "berlin" in the next search rules out the Hamburg branch.
  EXPECT_EQ(names(repo->queryBranchs("12")), (std::set<std::string>{"Mitte", "Nord 12"}));
  EXPECT_EQ(names(repo->queryBranchs("12 berlin")), (std::set<std::string>{"Mitte"}));
  EXPECT_EQ(repo->listBranchs().items.front().number, 3);
  EXPECT_EQ(repo->getBranchByUserId("user-5")->name, "Süd");
  // A worker without a branch gives an empty optional, not an exception.
  EXPECT_FALSE(repo->getBranchByUserId("niemand").has_value());
}

TEST_F(BranchRepo, AllBranchesBeyondTheFirstPage) {
  // Created from 30 down to 1, so the ascending order checked below cannot come from the order of
  // creation.
  for (int n = 30; n >= 1; --n) branch(n, "Filiale " + std::to_string(n), "Berlin");
  auto all = repo->listAllBranches();
  ASSERT_EQ(all.size(), 30u);
  EXPECT_EQ(all.front().number, 1);
  EXPECT_EQ(all.back().number, 30);
  // A page ends at 25, so listAllBranches had to go on past the first page to reach 30.
  EXPECT_EQ(repo->listBranchs().items.size(), 25u);
}

// The worker editor moves workers between branches; an open branch editor saving its
// older copy must not move them back.
TEST_F(BranchRepo, EditorSaveKeepsWorkersAndLetterPaperAsStored) {
  auto b = branch(1, "Mitte", "Berlin", std::string("%PDF-alt"));
  // Written straight to the document, so `b` becomes an outdated copy that knows only user-1.
  server->updateDocument(shopDb, ids::branches, b.id,
                         Json{{"connectedWorkers", {"user-1", "user-neu"}}}, std::nullopt);
  auto edited = b;
  edited.name = "Zentrale";
  edited.branchLetter.reset();  // a copy that never knew the letter paper
  // A missing letter id in the copy does not mean removal; that takes the third argument set to
  // true.
  auto saved = repo->updateBranch(edited, std::nullopt);
  EXPECT_EQ(saved.name, "Zentrale");
  EXPECT_EQ(saved.connectedWorkers, (std::vector<std::string>{"user-1", "user-neu"}));
  EXPECT_EQ(saved.branchLetter, b.branchLetter);
}

// Two editors opened on one branch: a rename at one and a new letter paper and e-mail at
// the other are both kept; a rename at both is refused, the stored letter paper untouched.
TEST_F(BranchRepo, TwoEditorsKeepBothChangesAndRefuseTheSameKey) {
  const auto b = branch(1, "Mitte", "Berlin", std::string("%PDF-alt"));
  auto renamed = b, mailed = b, renamedToo = b;
  renamed.name = "Zentrale";
  mailed.email = "mitte@example.de";
  renamedToo.name = "Hauptladen";
  repo->updateBranch(renamed, std::nullopt, std::nullopt, b);
  // New PDF content comes second, the removal flag third and the base last. `mailed` still has the
  // name "Mitte", which equals the base, so "Zentrale" stays.
  const auto both = repo->updateBranch(mailed, std::string("%PDF-neu"), std::nullopt, b);
  EXPECT_EQ(both.name, "Zentrale");
  EXPECT_EQ(both.email, "mitte@example.de");
  ASSERT_TRUE(both.branchLetter);
  EXPECT_EQ(repo->getLetterPaper(*both.branchLetter), "%PDF-neu");
  // The file the branch pointed to before is deleted once the new one has taken its place.
  EXPECT_FALSE(fileExists(*b.branchLetter));

  const Json before = server->getDocument(shopDb, ids::branches, b.id, {});
  EXPECT_THROW(repo->updateBranch(renamedToo, std::string("%PDF-drei"), std::nullopt, b),
               frame::ChangedElsewhere);
  EXPECT_EQ(server->getDocument(shopDb, ids::branches, b.id, {}), before);
  // The refused save brought a PDF too, so the check covers the file as well as the document: the
  // letter paper in use must still be readable.
  EXPECT_EQ(repo->getLetterPaper(*both.branchLetter), "%PDF-neu");
}

TEST_F(BranchRepo, LetterPaperThatIsNoPdfOrTooLargeIsRefused) {
  auto b = branch(1, "Mitte", "Berlin", std::string("%PDF-alt"));
  // The first lacks the PDF start. The second has it but is 5 bytes over the limit, since the
  // "%PDF-" prefix comes on top of kMaxLetterPaperBytes.
  const std::vector<std::string> bad{"GIF89a kein PDF", "%PDF-" + std::string(kMaxLetterPaperBytes, 'x')};
  for (const auto& bytes : bad) {
    EXPECT_THROW(repo->updateBranch(b, bytes), std::runtime_error);
    Branch fresh;
    fresh.number = 9;
    fresh.name = "Neu";
    EXPECT_THROW(repo->createBranch(fresh, bytes), std::runtime_error);
  }
  EXPECT_EQ(repo->getLetterPaper(*repo->listAllBranches().front().branchLetter), "%PDF-alt");
  // The refused creations left no branch without its letter paper behind.
  EXPECT_EQ(repo->listAllBranches().size(), 1u);
}

TEST_F(BranchRepo, LetterPaperIsReplacedBeforeTheOldFileGoes) {
  auto b = branch(1, "Mitte", "Berlin", std::string("%PDF-alt"));
  ASSERT_TRUE(b.branchLetter && !b.branchLetter->empty());
  // The id is kept because the save below replaces it, and the old file is still to be looked up
  // afterwards.
  const std::string oldFile = *b.branchLetter;
  EXPECT_EQ(repo->getLetterPaper(oldFile), "%PDF-alt");

  auto replaced = repo->updateBranch(b, std::string("%PDF-neu"));
  ASSERT_TRUE(replaced.branchLetter);
  // A new id shows that the new content went into a file of its own instead of overwriting the old
  // one.
  EXPECT_NE(*replaced.branchLetter, oldFile);
  EXPECT_EQ(repo->getLetterPaper(*replaced.branchLetter), "%PDF-neu");
  EXPECT_FALSE(fileExists(oldFile));

  // The old file already gone: the replacement still succeeds.
  server->deleteFile(ids::letterPapers, *replaced.branchLetter);
  auto again = repo->updateBranch(replaced, std::string("%PDF-drei"));
  EXPECT_EQ(repo->getLetterPaper(*again.branchLetter), "%PDF-drei");

  auto removed = repo->updateBranch(again, std::nullopt, true);
  // The returned object may show a removed letter paper as missing or as empty, while the stored
  // field must be null.
  EXPECT_FALSE(removed.branchLetter.has_value() && !removed.branchLetter->empty());
  EXPECT_TRUE(server->getDocument(shopDb, ids::branches, b.id, {})["branchLetter"].is_null());
  EXPECT_FALSE(fileExists(*again.branchLetter));
  EXPECT_EQ(repo->updateBranch(removed, std::nullopt, true).name, "Mitte");  // nothing to delete
}

TEST_F(BranchRepo, FailedUploadKeepsBranchAndOldLetterPaper) {
  auto b = branch(1, "Mitte", "Berlin", std::string("%PDF-alt"));
  // Only storage runs as a guest, and the buckets grant rights to the team alone. Database access
  // stays that of the member, so the upload is the step that fails.
  AppwriteBranchRepository withoutUpload(databases(), realtime(), backend::Storage(guest()));
  auto changed = b;
  changed.name = "Zentrale";
  EXPECT_THROW(withoutUpload.updateBranch(changed, std::string("%PDF-neu")),
               backend::BackendException);
  auto stored = server->getDocument(shopDb, ids::branches, b.id, {});
  // The rename was part of the same save and must not be stored either, so the upload has to come
  // before the document is written.
  EXPECT_EQ(stored["name"], "Mitte");
  EXPECT_EQ(stored["branchLetter"], *b.branchLetter);
  // The old file may go only after a successful replacement, or the branch would point at a file
  // that no longer exists.
  EXPECT_TRUE(fileExists(*b.branchLetter));
}

}  // namespace
}  // namespace korvanto::test
