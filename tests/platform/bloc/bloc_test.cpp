#include "platform/bloc/bloc.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <atomic>
#include <future>
#include <optional>
#include <semaphore>

#include "core/patch.h"

using namespace korvanto;
using namespace std::chrono_literals;

namespace {

enum class CounterStatus { initial, loading, loaded, failure };

struct CounterState {
  CounterStatus status = CounterStatus::initial;
  int value = 0;
  std::optional<std::string> message;

  struct Changes {
    std::optional<CounterStatus> status;
    std::optional<int> value;
    Patch<std::string> message;
  };
  CounterState copyWith(const Changes& c) const {
    return {keepOr(c.status, status), keepOr(c.value, value), c.message.apply(message)};
  }
  bool operator==(const CounterState&) const = default;
};

struct Increment {};
struct SetValue {
  int value;
};
struct Fail {
  std::string why;
};
struct Block {
  std::binary_semaphore* entered;
  std::binary_semaphore* release;
};
struct Throw {};
using CounterEvent = std::variant<Increment, SetValue, Fail, Block, Throw>;

class CounterBloc : public Bloc<CounterEvent, CounterState> {
 public:
  explicit CounterBloc(BlocOptions options = {}) : Bloc(CounterState{}, options) {}
  ~CounterBloc() override { close(); }
  using Bloc::addSubscription;

  std::vector<std::thread::id> handlerThreads;

 protected:
  void onEvent(const CounterEvent& event) override {
    handlerThreads.push_back(std::this_thread::get_id());
    std::visit(
        overloaded{
            [&](const Increment&) {
              emit(state().copyWith(
                  {.status = CounterStatus::loaded, .value = state().value + 1, .message = clear}));
            },
            [&](const SetValue& e) {
              emit(state().copyWith({.status = CounterStatus::loaded, .value = e.value}));
            },
            [&](const Fail& e) {
              emit(state().copyWith({.status = CounterStatus::failure, .message = e.why}));
            },
            [&](const Block& e) {
              e.entered->release();
              e.release->acquire();
              emit(state().copyWith({.value = -1}));
            },
            [&](const Throw&) { throw std::runtime_error("kaputt"); },
        },
        event);
  }
};

}  // namespace

TEST(Bloc, HandlesEventsInOrderOffTheCallingThread) {
  CounterBloc bloc;
  std::vector<int> seen;
  bloc.listen([&](const CounterState& s) { seen.push_back(s.value); });
  for (int i = 0; i < 100; ++i) bloc.add(Increment{});
  bloc.add(SetValue{7});
  bloc.waitUntilIdle();
  ASSERT_EQ(seen.size(), 101u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], i + 1);
  EXPECT_EQ(seen.back(), 7);
  EXPECT_NE(bloc.handlerThreads.front(), std::this_thread::get_id());
}

TEST(Bloc, DropsEqualStatesAndNeverReplaysTheInitialOne) {
  CounterBloc bloc;
  std::vector<CounterState> seen;
  bloc.listen([&](const CounterState& s) { seen.push_back(s); });
  bloc.waitUntilIdle();
  EXPECT_TRUE(seen.empty());
  bloc.add(SetValue{3});
  bloc.add(SetValue{3});
  bloc.add(Fail{"weg"});
  bloc.add(Fail{"weg"});
  bloc.add(Increment{});  // clears the message
  bloc.waitUntilIdle();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].message, "weg");
  EXPECT_EQ(seen[2].value, 4);
  EXPECT_FALSE(seen[2].message.has_value());
}

TEST(Bloc, AThrowingHandlerDoesNotStopTheContainer) {
  CounterBloc bloc;
  bloc.add(Throw{});
  bloc.add(Increment{});
  bloc.waitUntilIdle();
  EXPECT_EQ(bloc.state().value, 1);
}

TEST(Bloc, CloseWaitsForTheRunningHandlerAndDropsTheRest) {
  std::binary_semaphore entered(0), release(0);
  CounterBloc bloc;
  int delivered = 0;
  bloc.listen([&](const CounterState&) { ++delivered; });
  bool cancelled = false;
  bloc.addSubscription([&] { cancelled = true; });
  bloc.add(Block{&entered, &release});
  bloc.add(Increment{});
  entered.acquire();  // the handler is running
  auto closing = std::async(std::launch::async, [&] { bloc.close(); });
  EXPECT_EQ(closing.wait_for(50ms), std::future_status::timeout);  // still waiting
  release.release();
  closing.get();
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(bloc.isClosed());
  EXPECT_EQ(delivered, 0);  // the late emit and the queued event are dropped
  bloc.add(Increment{});    // ignored after close
  EXPECT_EQ(bloc.state().value, 0);
  bool late = false;
  bloc.addSubscription([&] { late = true; });  // runs at once when already closed
  EXPECT_TRUE(late);
}

TEST(Bloc, DeliversToWidgetsOnTheGuiThreadAndNotToDestroyedOnes) {
  CounterBloc bloc;
  auto* alive = new QWidget;
  auto* gone = new QWidget;
  std::vector<int> aliveSeen;
  int goneSeen = 0;
  bool onGuiThread = true;
  bloc.listenOn(alive, [&](const CounterState& s) {
    onGuiThread = onGuiThread && QThread::currentThread() == qApp->thread();
    aliveSeen.push_back(s.value);
  });
  bloc.listenOn(gone, [&](const CounterState&) { ++goneSeen; });
  bloc.add(SetValue{1});
  bloc.add(SetValue{2});
  bloc.waitUntilIdle();  // both states are posted, none delivered yet
  delete gone;
  QApplication::processEvents();
  EXPECT_EQ(aliveSeen, (std::vector<int>{1, 2}));
  EXPECT_TRUE(onGuiThread);
  EXPECT_EQ(goneSeen, 0);
  bloc.add(SetValue{3});  // a widget destroyed earlier is no longer listed at all
  bloc.waitUntilIdle();
  QApplication::processEvents();
  EXPECT_EQ(goneSeen, 0);
  delete alive;
}

TEST(Bloc, ScheduledEventsArriveWhenDueAndNotAfterClose) {
  ManualScheduler scheduler;
  CounterBloc bloc({.inlineMode = true, .scheduler = &scheduler});
  bloc.addAfter(500ms, SetValue{5});
  bloc.addAfter(100ms, SetValue{1});
  scheduler.advance(499ms);
  EXPECT_EQ(bloc.state().value, 1);
  scheduler.advance(1ms);
  EXPECT_EQ(bloc.state().value, 5);
  bloc.addAfter(1s, SetValue{9});
  EXPECT_EQ(scheduler.pending(), 1u);
  bloc.close();
  EXPECT_EQ(scheduler.pending(), 0u);
  scheduler.advance(2s);
  EXPECT_EQ(bloc.state().value, 5);
}

TEST(Bloc, ScheduledEventsOnTheTimerThread) {
  CounterBloc bloc;
  std::promise<int> got;
  bloc.listen([&](const CounterState& s) { got.set_value(s.value); });
  bloc.addAfter(20ms, SetValue{42});
  auto f = got.get_future();
  ASSERT_EQ(f.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(f.get(), 42);
}

TEST(Bloc, InlineModeHandlesReentrantEventsInOrder) {
  CounterBloc bloc({.inlineMode = true});
  std::vector<int> seen;
  bloc.listen([&](const CounterState& s) {
    seen.push_back(s.value);
    if (s.value == 1) bloc.add(SetValue{10});  // queued behind the current one
  });
  bloc.add(Increment{});
  EXPECT_EQ(bloc.handlerThreads.front(), std::this_thread::get_id());
  EXPECT_EQ(seen, (std::vector<int>{1, 10}));
}

TEST(Patch, KeepSetClear) {
  CounterState s{CounterStatus::failure, 1, "alt"};
  EXPECT_EQ(s.copyWith({}).message, "alt");
  EXPECT_EQ(s.copyWith({.message = "neu"}).message, "neu");
  EXPECT_FALSE(s.copyWith({.message = clear}).message.has_value());
  EXPECT_EQ(s.copyWith({.value = 2}), (CounterState{CounterStatus::failure, 2, "alt"}));
}
