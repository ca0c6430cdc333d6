// The plain catalogues (conditions, statuses, handling types, faults) through the one
// list and editor pattern, each on its real repository over an embedded shop: the
// catalogue table is the data of one typed suite.
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <set>
#include <QPushButton>
#include <QToolButton>

#include "components/catalogue/switch_row.h"
#include "components/message_bar.h"
#include "components/page_host.h"
#include "core/utils/save_csv_file.h"
#include "features/catalogue/blocs/add_condition_bloc.h"
#include "features/catalogue/blocs/error_bloc.h"
#include "features/catalogue/blocs/process_bloc.h"
#include "features/catalogue/blocs/status_bloc.h"
#include "features/catalogue/screens/add_condition_screen.h"
#include "features/catalogue/screens/add_error_screen.h"
#include "features/catalogue/screens/add_process_screen.h"
#include "features/catalogue/screens/add_status_screen.h"
#include "packages/error_repository/appwrite_error_repository.h"
#include "packages/process_repository/appwrite_process_repository.h"
#include "packages/status_repository/appwrite_status_repository.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

// One row of the catalogue table as the tests need it.
struct ConditionCatalogue {
  using Row = ConditionRow;
  using Repo = AppwriteConditionRepository;
  using Editor = AddConditionScreen;
  // The fixture reads and writes this collection on the server directly, so it must be the one the
  // repository of the same entry uses.
  static constexpr const char* collection = ids::conditions;
  // The export test looks for this literal in the CSV bytes, so renaming the column in the export
  // means changing it here too.
  static constexpr const char* header = "zustand-Index";
  // Sets just the number and the name; the other fields keep the defaults of the record type, so
  // the shared tests can't rely on them.
  static Condition make(long long index, const std::string& name) {
    Condition c;
    c.index = index;
    c.name = name;
    return c;
  }
  // The raw form of a record, for writes that go past the repository. Its store is "store1", the
  // one the tests pass to StoreContext::set, so the list under test counts it.
  static Json document(long long index, const std::string& name) {
    return {{"index", index}, {"name", name}, {"storeID", "store1"}};
  }
};
struct StatusCatalogue {
  using Row = StatusRow;
  using Repo = AppwriteStatusRepository;
  using Editor = AddStatusScreen;
  static constexpr const char* collection = ids::statuses;
  static constexpr const char* header = "status-Index";
  static Status make(long long index, const std::string& name) {
    Status s;
    s.index = index;
    s.name = name;
    return s;
  }
  static Json document(long long index, const std::string& name) {
    return {{"index", index}, {"name", name}, {"storeID", "store1"}};
  }
};
struct ProcessCatalogue {
  using Row = ProcessRow;
  using Repo = AppwriteProcessRepository;
  using Editor = AddProcessScreen;
  static constexpr const char* collection = ids::processes;
  static constexpr const char* header = "abwicklung-Index";
  static Process make(long long index, const std::string& name) {
    Process p;
    p.index = index;
    p.name = name;
    return p;
  }
  static Json document(long long index, const std::string& name) {
    // Besides number and name this collection's document carries the "main" flag, which the raw
    // write has to supply itself.
    return {{"index", index}, {"name", name}, {"main", false}, {"storeID", "store1"}};
  }
};
struct ErrorCatalogue {
  using Row = ErrorRow;
  using Repo = AppwriteErrorRepository;
  using Editor = AddErrorScreen;
  static constexpr const char* collection = ids::faults;
  static constexpr const char* header = "fehler-Index";
  static Error make(long long index, const std::string& name) {
    Error e;
    e.index = index;
    e.name = name;
    return e;
  }
  static Json document(long long index, const std::string& name) {
    // The usage counter starts at 0 here because no repository fills it in on a raw write.
    return {{"index", index}, {"name", name}, {"timesUsed", 0}, {"storeID", "store1"}};
  }
};

// Runs one set of tests over the entries above. The base is a dependent type, so the test bodies
// reach members through `this->` and the aliases through `TestFixture::`. Records go in through
// the repository or straight to the server, and the blocs are built on the same repository.
template <class C>
class PlainCatalogue : public UiTest {
 protected:
  using Record = typename C::Row::Record;
  using ListBloc = CatalogueListBloc<typename C::Row>;
  using EditorBloc = CatalogueEditorBloc<typename C::Row>;
  std::shared_ptr<typename C::Repo> repo;

  void SetUp() override {
    // The base has to be set up first, because the repository is built on its `user`.
    UiTest::SetUp();
    repo = std::make_shared<typename C::Repo>(user);
  }
  // 30 records, every third a scratch: 10 when searching "Kratzer".
  void seed() {
    // With 30 records a page of 25 leaves a second page of 5. The 20 numbers not divisible by 3
    // become "Gebraucht", and each name ends in its own number, so a search for 12 can match both
    // index and name.
    for (int i = 1; i <= 30; ++i)
      C::Row::create(*repo,
                     C::make(i, (i % 3 == 0 ? "Kratzer " : "Gebraucht ") + std::to_string(i)));
  }
  // Asks the server and not the bloc, so a second record created by mistake shows up in the total.
  long long stored() { return server->listDocuments(shopDb, C::collection, {}).total; }
  // Bypasses the repository and the bloc, so the list can learn of the record only through
  // realtime. "unique()" lets the backend choose the document id.
  void writeByAnotherClient(long long index, const std::string& name) {
    server->createDocument(shopDb, C::collection, "unique()", C::document(index, name),
                           std::nullopt);
  }
};

using Catalogues =
    ::testing::Types<ConditionCatalogue, StatusCatalogue, ProcessCatalogue, ErrorCatalogue>;
// Each TYPED_TEST below is compiled and run once per entry, four times in all; a new catalogue
// needs its own entry and a place in the list of types.
TYPED_TEST_SUITE(PlainCatalogue, Catalogues);

// Checks the arithmetic of the offset alone first, then the same rule through a real list bloc,
// where the total comes from the load before.
TYPED_TEST(PlainCatalogue, PagesFollowThePreviousAnswersTotal) {
  // The offset asked for: only beyond the previous total and a page long is it pulled
  // back, by one page.
  EXPECT_EQ(clampPageOffset(-25, 30), 0);
  // 50 lies beyond 30 and is at least a page, so one page of 25 comes off: 50 - 25 = 25.
  EXPECT_EQ(clampPageOffset(50, 30), 25);
  // 30 is not beyond 30, so the function keeps it although no record is left there; the bloc has
  // to deal with the empty page itself.
  EXPECT_EQ(clampPageOffset(30, 30), 30);
  // 20 is beyond 10 but shorter than a page, and pulling it back would give -5, so it stays.
  EXPECT_EQ(clampPageOffset(20, 10), 20);
  this->seed();
  struct Case {
    const char* what;
    std::optional<std::string> query;  // the earlier load that sets the total
    std::optional<long long> offset;   // asked for next
    long long loaded;
    size_t rows;
  };
  // Where the kept offset points past the last record, the bloc ends on the last page that has
  // some: 30 of 30 becomes offset 25 with 5 rows, and 20 of 10 becomes offset 0 with 10 rows.
  const Case cases[] = {
      {"negative starts at 0", std::nullopt, -25, 0, 25},
      {"total 30, 50: one page back", std::nullopt, 50, 25, 5},
      // Nothing beyond the total: the last page that has records.
      {"total 30, 30: the last page with records", std::nullopt, 30, 25, 5},
      {"total 10, 20: kept, the last page with records", "Kratzer", 20, 0, 10},
      {"no offset: the first page of the search", "Kratzer", std::nullopt, 0, 10},
  };
  for (const Case& c : cases) {
    // In inline mode an event is worked off inside add(), so the state can be read on the next
    // line without waiting. A new bloc per case keeps the total of one case out of the next.
    typename TestFixture::ListBloc bloc(this->repo, {.inlineMode = true});
    bloc.add(CatalogueLoad{.query = c.query});
    // No query is given here, which means "keep the current one" and not "clear it"; the last
    // check of the loop relies on that difference.
    bloc.add(CatalogueLoad{.offset = c.offset});
    const auto s = bloc.state();
    EXPECT_EQ(s.status, CatalogueListStatus::loaded) << c.what;
    EXPECT_EQ(s.offset, c.loaded) << c.what;
    ASSERT_TRUE(s.data) << c.what;
    EXPECT_EQ(s.data->size(), c.rows) << c.what;
    EXPECT_EQ(s.query, c.query.value_or("")) << c.what;  // the search goes on
  }
}

// The words of a search must all match, in whatever order they stand, and a number may match the
// index or a part of the name.
TYPED_TEST(PlainCatalogue, SearchesANumberAndAWordAndIgnoresBlanks) {
  this->seed();
  // Index 99 doesn't contain 12, so this record can be found only by the "12" inside "12er"
  // together with the word.
  TypeParam::Row::create(*this->repo, TypeParam::make(99, "Kratzer am 12er Rand"));
  typename TestFixture::ListBloc bloc(this->repo, {.inlineMode = true});
  bloc.add(CatalogueLoad{.query = "12 kratzer"});
  auto s = bloc.state();
  ASSERT_TRUE(s.data);
  std::set<long long> found;
  // Collected into a set because the order of the hits is not what is tested here.
  for (const auto& r : *s.data) found.insert(r.index);
  // Index 12 ("Kratzer 12") and a name holding 12 with the word.
  EXPECT_EQ(found, (std::set<long long>{12, 99}));

  bloc.add(CatalogueLoad{.query = "  "});
  // Blanks count as no search, so the total is the 30 seeded records plus the one added above.
  s = bloc.state();
  EXPECT_EQ(s.totalDocumentCount, 31);
}

TYPED_TEST(PlainCatalogue, AfterAFailedLoadARealtimeChangeLoadsTheFirstPage) {
  this->seed();
  // Not in inline mode: the realtime change arrives on its own time, so this test waits for the
  // bloc instead of reading the state at once.
  auto bloc = std::make_shared<typename TestFixture::ListBloc>(this->repo);
  // Starts from a second page and a search, so that the reset to offset 0 and an empty query can
  // be seen at the end.
  bloc->add(CatalogueLoad{.offset = 25, .query = "Gebraucht"});
  bloc->add(CatalogueSubscribe{});
  bloc->waitUntilIdle();
  // Points the context at a database that doesn't exist, which makes the next load fail while the
  // subscription made before stays in place.
  StoreContext::set("missing-database", "store1");
  bloc->add(CatalogueLoad{.offset = 25});
  bloc->waitUntilIdle();
  ASSERT_EQ(bloc->state().status, CatalogueListStatus::error);
  // Must come before the write: the reload set off by the change would otherwise run against the
  // missing database as well.
  StoreContext::set(this->shopDb, "store1");
  this->writeByAnotherClient(31, "Neu");
  // A total of 31 proves that the search was dropped too, since "Neu" doesn't match "Gebraucht"
  // and that search would still count 20.
  EXPECT_TRUE(waitFor([&] {
    const auto s = bloc->state();
    return s.status == CatalogueListStatus::loaded && s.offset == 0 && s.query == "" &&
           s.totalDocumentCount == 31;
  }));
  // Closed by hand because this bloc holds a subscription, which should end before the fixture is
  // taken down.
  bloc->close();
}

TYPED_TEST(PlainCatalogue, ExportOfAnEmptyCatalogueIsTheHeaderAlone) {
  typename TestFixture::ListBloc bloc(this->repo, {.inlineMode = true});
  bloc.add(CatalogueExportCsv{});
  const auto s = bloc.state();
  ASSERT_EQ(s.status, CatalogueListStatus::csvSuccess);
  ASSERT_TRUE(s.csvData);
  ASSERT_EQ(s.csvData->size(), 1u);
  // The bytes are checked as well as the rows, since the line ends are only added when the rows
  // are turned into text.
  const std::string bytes = csvText(*s.csvData);
  EXPECT_TRUE(bytes.find(TypeParam::header) != std::string::npos) << bytes;
  EXPECT_EQ(bytes.find("\r\n"), std::string::npos) << bytes;  // no second row
}

// Takes one page through creating, editing and a refused input. The first save has to turn the
// editor of a new record into the editor of the stored one, or the second save would create a
// duplicate.
TYPED_TEST(PlainCatalogue, SavingTwiceCreatesOnceThenEditsThroughThePage) {
  StackedPageHost host;
  // Without a record the editor starts as a new one; the delete test below passes a stored record
  // instead.
  auto bloc = std::make_shared<typename TestFixture::EditorBloc>(std::nullopt, this->repo);
  auto* page = new typename TypeParam::Editor(bloc, host);
  host.addWidget(page);
  host.resize(900, 900);
  host.show();
  // Qt delivers a shortcut only in the active window, so Ctrl+S further down would have no effect
  // without this.
  QApplication::setActiveWindow(&host);
  // The prefix of the object names in this editor, as in "addStatus.index", which lets one test
  // address four different pages.
  const QString name = TypeParam::Row::texts().editorName;
  auto* index = find<QLineEdit>(page, name + ".index");
  auto* label = find<QLineEdit>(page, name + ".name");
  // Not each editor has this field, so it is looked up with plain findChild, where null simply
  // means there is nothing to fill in.
  if (auto* repeat = page->template findChild<QLineEdit*>(name + ".repeatTime"))
    repeat->setText("3");
  index->setText("007");
  label->setText("Neu");
  QTest::keyClick(label, Qt::Key_S, Qt::ControlModifier);  // Ctrl+S saves
  // The page edits the stored record from now on.
  ASSERT_EVENTUALLY_EQ(text(page, name + ".title"),
                       TypeParam::Row::texts().editorTitle + QStringLiteral("bearbeiten"));
  EXPECT_EQ(bloc->state().record->index, 7);  // leading zeros are only the number's
  label->setText("Neuer");
  // The second save goes through the button, so both ways of saving are covered.
  QTest::mouseClick(find<QPushButton>(page, name + ".save"), Qt::LeftButton);
  EXPECT_EVENTUALLY_EQ(bloc->state().record->name, std::string("Neuer"));
  // One record after two saves: the second one was an update.
  EXPECT_EQ(this->stored(), 1);

  // An index beyond 64 bits is refused with a German message; nothing is sent. (The
  // click is repeated until the page has taken the last answer.)
  index->setText("99999999999999999999");
  // Twenty nines exceed 9223372036854775807, the largest signed 64-bit number, so the text can't
  // become an index.
  auto* indexError = find<QLabel>(page, name + ".indexError");
  EXPECT_TRUE(waitFor([&] {
    QTest::mouseClick(find<QPushButton>(page, name + ".save"), Qt::LeftButton);
    return indexError->text().contains("zu groß");
  }));
  // The record in the state still has the index of the last good save, so the refused text went no
  // further than the page.
  EXPECT_EQ(bloc->state().record->index, 7);
}

// Lets the backend fail on the first delete and answer on the second, with the same page open
// throughout.
TYPED_TEST(PlainCatalogue, AFailedDeleteKeepsThePageOpenAndSaysWhy) {
  const auto stored = TypeParam::Row::create(*this->repo, TypeParam::make(1, "Alt"));
  StackedPageHost host;
  // Lies under the editor, so there is a page to return to once the delete succeeds.
  auto* list = new QWidget;
  host.addWidget(list);
  auto bloc = std::make_shared<typename TestFixture::EditorBloc>(stored, this->repo);
  // A QPointer turns null if the page is deleted, so checking whether it is still there doesn't
  // touch freed memory.
  QPointer<QWidget> page = new typename TypeParam::Editor(bloc, host);
  host.openPage(page);
  host.resize(900, 900);
  host.show();
  const QString name = TypeParam::Row::texts().editorName;
  // Switched only after the record was stored and the page opened; just the delete is meant to
  // fail.
  StoreContext::set("missing-database", "store1");
  QTest::mouseClick(find<QToolButton>(page, name + ".delete"), Qt::LeftButton);
  auto* dialog = find<QDialog>(page, "deleteDialog");
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(find<QPushButton>(dialog, "deleteDialog.confirm"), Qt::LeftButton);
  ASSERT_EVENTUALLY_EQ(bloc->state().status, CatalogueEditorStatus::error);
  // The error status alone isn't enough: the page must have reacted to it first, or the checks
  // below would pass before it had a chance to close.
  ASSERT_TRUE(waitUntilHandled(bloc));
  EXPECT_TRUE(page);
  EXPECT_EQ(host.currentWidget(), page.data());
  EXPECT_TRUE(waitFor([&] {
    // No bar may be up yet while polling, so both lookups allow for null and the wait goes on.
    auto* bar = MessageBar::shownIn(host.currentWidget());
    auto* label = bar ? bar->findChild<QLabel*>("messageBar.text") : nullptr;
    return label && label->text().startsWith("Beim Löschen");
  }));

  // Once the backend answers again the delete goes through and the page closes.
  StoreContext::set(this->shopDb, "store1");
  QTest::mouseClick(find<QToolButton>(page, name + ".delete"), Qt::LeftButton);
  // Looked up anew, because the dialog of the first attempt has already been answered.
  dialog = find<QDialog>(page, "deleteDialog");
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(find<QPushButton>(dialog, "deleteDialog.confirm"), Qt::LeftButton);
  EXPECT_TRUE(waitFor([&] { return host.currentWidget() == list; }));
  // The page closing could also follow from a wrong success message; the count shows that the
  // record is really gone.
  EXPECT_EQ(this->stored(), 0);
}

}  // namespace
}  // namespace korvanto::test

namespace korvanto::test {
namespace {

// For the inputs that only the status editor has, which the shared suite above can't cover.
class StatusEditor : public UiTest {};

// Choices go to the bloc and return as new states while the text fields are still unsaved. Drawing
// such a state must not overwrite what stands in them.
TEST_F(StatusEditor, ChoicesBeforeTheFirstSaveKeepWhatWasTyped) {
  auto repo = std::make_shared<AppwriteStatusRepository>(user);
  StackedPageHost host;
  auto bloc = std::make_shared<AddStatusBloc>(std::nullopt, repo);
  auto* page = new AddStatusScreen(bloc, host);
  host.addWidget(page);
  host.resize(900, 1000);
  host.show();
  // A new status: type 0, both availability switches on, no notification.
  auto* type = find<QComboBox>(page, "addStatus.type");
  EXPECT_EQ(type->currentIndex(), 0);
  EXPECT_TRUE(find<SwitchButton>(page, "addStatus.internal")->isChecked());
  EXPECT_TRUE(find<SwitchButton>(page, "addStatus.external")->isChecked());
  EXPECT_FALSE(find<SwitchButton>(page, "addStatus.notification")->isChecked());

  find<QLineEdit>(page, "addStatus.index")->setText("50");
  find<QLineEdit>(page, "addStatus.name")->setText("In Reparatur");
  find<QLineEdit>(page, "addStatus.repeatTime")->setText("5");
  // Emitting the signal reports a user's choice but doesn't move the combo box itself. That its
  // index becomes 5 below shows that the choice came back through the page.
  type->activated(5);
  QTest::mouseClick(find<SwitchButton>(page, "addStatus.notification"), Qt::LeftButton);
  QTest::mouseClick(find<SwitchButton>(page, "addStatus.external"), Qt::LeftButton);
  // The colour is given to the bloc directly, without opening the picker.
  bloc->add(ChangeStatusValue{.color = 0xFF1E88E5});
  EXPECT_TRUE(waitFor([&] {
    return find<SwitchButton>(page, "addStatus.notification")->isChecked() &&
           !find<SwitchButton>(page, "addStatus.external")->isChecked() &&
           type->currentIndex() == 5 && bloc->state().extra.color;
  }));
  // By now several states have been drawn since the name was typed, and the text is still there.
  EXPECT_EQ(find<QLineEdit>(page, "addStatus.name")->text(), "In Reparatur");
  // Choosing alone saves nothing; the status leaves `initial` with the save below.
  EXPECT_EQ(bloc->state().status, CatalogueEditorStatus::initial);

  QTest::mouseClick(find<QPushButton>(page, "addStatus.save"), Qt::LeftButton);
  ASSERT_EVENTUALLY_EQ(bloc->state().status, CatalogueEditorStatus::saved);
  // Read back from the repository and not from the bloc's state, so values that were shown but not
  // written would be noticed.
  const Status stored = repo->getStatusById(bloc->state().record->id);
  EXPECT_EQ(stored.index, 50);
  // Entry 5 of the combo box must stand for this type, so changing the order of the entries breaks
  // this check.
  EXPECT_EQ(stored.type, StatusType::inRepair);
  EXPECT_EQ(stored.repeatTime, 5);
  EXPECT_TRUE(stored.notification);
  EXPECT_FALSE(stored.external);
  EXPECT_TRUE(stored.internal);
  EXPECT_EQ(stored.color, 0xFF1E88E5u);
}

}  // namespace
}  // namespace korvanto::test
