// The condition containers on their own, handling events inline on the test's thread.
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "features/catalogue/blocs/condition_bloc.h"
#include "features/catalogue/blocs/add_condition_bloc.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

class ConditionContainers : public UiTest {
 protected:
  std::shared_ptr<AppwriteConditionRepository> repo;
  void SetUp() override {
    UiTest::SetUp();
    repo = conditionRepository();
    // 20 used ones and 10 with a scratch: 30 in all, 10 when searching "Kratzer".
    for (int i = 1; i <= 30; ++i) {
      Condition c;
      c.index = i;
      c.name = (i % 3 == 0 ? "Kratzer " : "Gebraucht ") + std::to_string(i);
      repo->createCondition(c);
    }
  }
};

TEST_F(ConditionContainers, PageOffsetsFollowThePreviousAnswersTotal) {
  struct Case {
    const char* what;
    std::optional<std::string> query;  // the earlier load that sets the total
    std::optional<long long> offset;   // asked for next
    long long offset_loaded;
    size_t rows;
  };
  const Case cases[] = {
      {"negative starts at 0", std::nullopt, -25, 0, 25},
      {"beyond a total of 30 and a page long: one page back", std::nullopt, 50, 25, 5},
      // Kept by the offset rule, but empty: the last page that still has records.
      {"equal to the total: the last page", std::nullopt, 30, 25, 5},
      {"beyond a total of 10 but below a page: the last page", "Kratzer", 20, 0, 10},
      {"no offset: the first page of the search", "Kratzer", std::nullopt, 0, 10},
  };
  for (const Case& c : cases) {
    ConditionBloc bloc(repo, {.inlineMode = true});
    bloc.add(LoadCondition{.query = c.query});
    bloc.add(LoadCondition{.offset = c.offset});
    const ConditionState s = bloc.state();
    EXPECT_EQ(s.status, ConditionStatus::loaded) << c.what;
    EXPECT_EQ(s.offset, c.offset_loaded) << c.what;
    ASSERT_TRUE(s.data) << c.what;
    EXPECT_EQ(s.data->size(), c.rows) << c.what;
    EXPECT_EQ(s.query, c.query.value_or("")) << c.what;  // the search goes on
  }
}

TEST_F(ConditionContainers, LoadingStatesKeepThePositionAndAFailureStartsOver) {
  ConditionBloc bloc(repo, {.inlineMode = true});
  std::vector<ConditionState> seen;
  bloc.listen([&](const ConditionState& s) { seen.push_back(s); });
  bloc.add(LoadCondition{.offset = 25, .query = "Gebraucht"});
  // The first loading state equals the initial one and is not repeated.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].offset, 0);  // nothing loaded before: a total of 0, 25 is pulled back
  bloc.add(LoadCondition{.offset = 0, .query = "Kratzer"});
  const ConditionState loaded = bloc.state();

  // The next load announces itself with the page's position and no page.
  StoreContext::set("missing-database", "store1");
  bloc.add(LoadCondition{.offset = 0});
  ASSERT_EQ(seen.size(), 5u);
  const ConditionState& loading = seen[3];
  EXPECT_EQ(loading.status, ConditionStatus::loading);
  EXPECT_FALSE(loading.data);
  EXPECT_EQ(loading.totalDocumentCount, loaded.totalDocumentCount);
  EXPECT_EQ(loading.query, "Kratzer");

  const ConditionState failed = bloc.state();
  EXPECT_EQ(failed.status, ConditionStatus::error);
  ASSERT_TRUE(failed.message);
  EXPECT_FALSE(failed.message->empty());
  ConditionState fresh;
  fresh.status = ConditionStatus::error;
  fresh.message = failed.message;
  EXPECT_EQ(failed, fresh);  // no page, no total, no search

  StoreContext::set(shopDb, "store1");
  bloc.add(LoadCondition{});
  EXPECT_EQ(bloc.state().totalDocumentCount, 30);  // the search is gone
}

TEST_F(ConditionContainers, ExportFailureKeepsThePageAndWrapsTheReason) {
  ConditionBloc bloc(repo, {.inlineMode = true});
  bloc.add(LoadCondition{});
  StoreContext::set("missing-database", "store1");
  bloc.add(ExportCsvCondition{});
  const ConditionState s = bloc.state();
  EXPECT_EQ(s.status, ConditionStatus::error);
  ASSERT_TRUE(s.data);
  EXPECT_EQ(s.data->size(), 25u);
  ASSERT_TRUE(s.message);
  EXPECT_TRUE(s.message->starts_with("CSV-Datei konnte nicht erstellt werden ("));
  EXPECT_TRUE(s.message->ends_with(")"));
}

TEST_F(ConditionContainers, EditorCreatesOnceThenUpdatesAndReportsFailures) {
  AddConditionBloc editor(std::nullopt, repo, {.inlineMode = true});
  Condition c;
  c.index = 40;
  c.name = "Neu";
  editor.add(AddCondition{c});
  ASSERT_EQ(editor.state().status, AddConditionStatus::saved);
  ASSERT_TRUE(editor.state().record);
  Condition stored = *editor.state().record;
  EXPECT_EQ(stored.id.size(), 20u);
  stored.name = "Neuwertig";
  editor.add(EditCondition{stored});
  EXPECT_EQ(editor.state().record->name, "Neuwertig");
  EXPECT_EQ(repo->listAllConditions().size(), 31u);

  Condition gone = stored;
  gone.id = "doesnotexist00000000";
  editor.add(EditCondition{gone});
  EXPECT_EQ(editor.state().status, AddConditionStatus::error);
  EXPECT_TRUE(editor.state().message);
  EXPECT_EQ(editor.state().record->name, "Neuwertig");  // the record edited stays

  editor.add(DeleteCondition{stored});
  EXPECT_EQ(editor.state().status, AddConditionStatus::deleted);  // the page closes now
  EXPECT_EQ(repo->listAllConditions().size(), 30u);
}

TEST_F(ConditionContainers, ARealtimeChangeReloadsThePageAsAskedFor) {
  auto bloc = std::make_shared<ConditionBloc>(repo);
  // The first load learns the total; one queued behind it would replace it unasked.
  bloc->add(LoadCondition{.offset = 25});
  bloc->waitUntilIdle();
  bloc->add(LoadCondition{.offset = 25});
  bloc->add(ConditionSubscribe{});
  bloc->waitUntilIdle();
  ASSERT_EQ(bloc->state().offset, 25);
  writeCondition(99, "Letzter");
  EXPECT_TRUE(eventually([&] {
    const auto s = bloc->state();
    return s.status == ConditionStatus::loaded && s.totalDocumentCount == 31 && s.data &&
           s.data->size() == 6 && s.offset == 25;
  }));
  bloc->close();
}

}  // namespace
}  // namespace korvanto::test

namespace korvanto::test {
namespace {

// The first search waits until the test lets it go, so that later events queue behind it.
class GatedConditions : public AppwriteConditionRepository {
 public:
  using AppwriteConditionRepository::AppwriteConditionRepository;
  PagedResult<Condition> queryConditions(const std::string& text, long long offset) override {
    if (!entered_.exchange(true)) {
      std::unique_lock lock(mutex_);
      cv_.wait(lock, [this] { return open_; });
    }
    ++queries;
    return AppwriteConditionRepository::queryConditions(text, offset);
  }
  bool entered() const { return entered_; }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    cv_.notify_all();
  }
  std::atomic<int> queries{0};

 private:
  std::atomic<bool> entered_{false};
  std::mutex mutex_;
  std::condition_variable cv_;
  bool open_ = false;
};

TEST_F(ConditionContainers, OnlyTheNewestOfOverlappingLoadsIsDrawn) {
  auto gated = std::make_shared<GatedConditions>(user);
  auto bloc = std::make_shared<ConditionBloc>(gated);
  std::mutex seenMutex;
  std::vector<ConditionState> loaded;
  bloc->listen([&](const ConditionState& s) {
    std::lock_guard lock(seenMutex);
    if (s.status == ConditionStatus::loaded) loaded.push_back(s);
  });
  bloc->add(LoadCondition{.query = "Kr"});
  ASSERT_TRUE(waitFor([&] { return gated->entered(); }));
  // Keystrokes while the first search runs, and a storm of changes behind them.
  bloc->add(LoadCondition{.query = "Krat"});
  bloc->add(LoadCondition{.query = "Kratzer"});
  for (int i = 0; i < 5; ++i) bloc->add(LoadCondition{.change = true});
  gated->open();
  bloc->waitUntilIdle();
  std::lock_guard lock(seenMutex);
  // The first answer came too late to be drawn; "Krat" was never asked; the changes
  // reload the newest search once.
  ASSERT_FALSE(loaded.empty());
  for (const auto& s : loaded) EXPECT_EQ(s.query, "Kratzer");
  EXPECT_EQ(gated->queries.load(), 3);  // "Kr", "Kratzer", one change
  EXPECT_EQ(loaded.back().totalDocumentCount, 10);
  bloc->close();
}

}  // namespace
}  // namespace korvanto::test
