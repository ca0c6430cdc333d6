/*
 * Drives a Bloc container through a small counter: add() queues events, a handler turns them into
 * states, and listeners hear the states that differ from the one before. Some events block, throw
 * or run code of the test, which lets a case hold the worker at a known point and then close,
 * destroy or bind the container there. Semaphores mark those points, and waitUntilIdle() lets the
 * queue run dry before a result is read. Deliveries to a widget also need the GUI event loop to
 * run afterwards. Cases with inlineMode have events handled on the calling thread and need no
 * waiting.
 */
#include "platform/bloc/bloc.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <atomic>
#include <future>
#include <memory>
#include <mutex>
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

  // An empty status or value keeps the old one. The message is itself optional, so "keep" and "set
  // to nothing" have to differ, hence the Patch: from {failure, 1, "alt"}, {.value = 2} gives
  // {failure, 2, "alt"}, while {.message = clear} gives {failure, 1} without a message.
  struct Changes {
    std::optional<CounterStatus> status;
    std::optional<int> value;
    Patch<std::string> message;
  };
  CounterState copyWith(const Changes& c) const {
    return {keepOr(c.status, status), keepOr(c.value, value), c.message.apply(message)};
  }
  // Covers all three fields; the tests on dropped duplicates rest on it. The same value with
  // another status or message counts as a change.
  bool operator==(const CounterState&) const = default;
};

struct Increment {};
struct SetValue {
  int value;
};
struct Fail {
  std::string why;
};
// Pointers, because a semaphore can be neither copied nor moved into the event variant. The
// semaphores of the test must outlive the handling of the event.
struct Block {
  std::binary_semaphore* entered;
  std::binary_semaphore* release;
};
struct Throw {};
// Runs code of the test inside the handler.
struct Call {
  std::function<void()> fn;
};
using CounterEvent = std::variant<Increment, SetValue, Fail, Block, Throw, Call>;

class CounterBloc : public Bloc<CounterEvent, CounterState> {
 public:
  explicit CounterBloc(BlocOptions options = {}) : Bloc(CounterState{}, options) {}
  // Closing has to happen here and not in the base destructor: events still queued call onEvent()
  // and write handlerThreads, and both are gone once this class is destroyed.
  ~CounterBloc() override { close(); }
  using Bloc::addSubscription;

  // Written by the handler without a lock, so read it after waitUntilIdle() or in inline mode.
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
              // Gives no message, so one left by an earlier Fail stays, unlike with Increment.
              emit(state().copyWith({.status = CounterStatus::loaded, .value = e.value}));
            },
            [&](const Fail& e) {
              emit(state().copyWith({.status = CounterStatus::failure, .message = e.why}));
            },
            [&](const Block& e) {
              // Tells the test that the worker is inside the handler. Until release is signalled,
              // whatever is added afterwards stays queued.
              e.entered->release();
              // Bounded, so that a faulty close() fails the test instead of hanging it.
              (void)e.release->try_acquire_for(5s);
              // The -1 leaves a trace: an Increment handled after it ends at 0 with status loaded,
              // which differs from the initial state by its status.
              emit(state().copyWith({.value = -1}));
            },
            [&](const Throw&) { throw std::runtime_error("kaputt"); },
            [&](const Call& e) { e.fn(); },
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
  // The listener fills seen on the worker, so the vector may be read once the queue is empty.
  bloc.waitUntilIdle();
  ASSERT_EQ(seen.size(), 101u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], i + 1);
  EXPECT_EQ(seen.back(), 7);
  EXPECT_NE(bloc.handlerThreads.front(), std::this_thread::get_id());
}

// Five events give three states: {loaded, 3}, {failure, 3, "weg"} and {loaded, 4}. The second
// SetValue and the second Fail produce a state equal to the current one and go unheard.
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
  // Queued behind the throwing event, so a value of 1 shows that the worker outlived the
  // exception.
  bloc.add(Increment{});
  bloc.waitUntilIdle();
  EXPECT_EQ(bloc.state().value, 1);
}

TEST(Bloc, CloseOffTheGuiThreadWaitsUntilTheQueueIsDrained) {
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
  while (!bloc.isClosed()) std::this_thread::yield();
  // Released after isClosed() has turned true, so both emits surely fall into the time after
  // closing began, when listeners must no longer be called.
  release.release();
  closing.get();
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(bloc.isClosed());
  // The queued Increment was handled after the blocked one, but nobody heard of either.
  EXPECT_EQ(bloc.state().status, CounterStatus::loaded);
  // Block set -1 and the queued Increment added one. Had the Increment been dropped, the value
  // would be -1.
  EXPECT_EQ(bloc.state().value, 0);
  EXPECT_EQ(delivered, 0);
  bloc.add(Increment{});  // ignored after close
  bloc.waitUntilIdle();
  EXPECT_EQ(bloc.state().value, 0);
  bool late = false;
  bloc.addSubscription([&] { late = true; });  // runs at once when already closed
  EXPECT_TRUE(late);
}

// A screen sends Save and closes at once: the save still happens, on either thread.
TEST(Bloc, EventsQueuedBeforeCloseAreStillHandled) {
  for (const bool fromGuiThread : {true, false}) {
    SCOPED_TRACE(fromGuiThread ? "closed on the GUI thread" : "closed off the GUI thread");
    std::binary_semaphore entered(0), release(0);
    // Shared with the Call event by value, so the vector lives as long as either the event or the
    // test needs it.
    auto written = std::make_shared<std::vector<std::string>>();
    auto bloc = std::make_shared<CounterBloc>();
    std::atomic<int> heard = 0;
    bloc->listen([&](const CounterState&) { ++heard; });
    bloc->add(Block{&entered, &release});
    bloc->add(Call{[written] { written->push_back("gespeichert"); }});
    bloc->add(SetValue{5});
    entered.acquire();
    // Expires when the last owner lets go, the worker included, which makes the end of the
    // container visible without keeping it alive.
    std::weak_ptr<CounterBloc> weak = bloc;
    if (fromGuiThread) {
      bloc->close();  // returns at once, the worker still holds the container
      bloc.reset();
      release.release();
      ASSERT_TRUE(QTest::qWaitFor([&] { return weak.expired(); }, 5000));
    } else {
      auto closing = std::async(std::launch::async, [&] { bloc->close(); });
      while (!bloc->isClosed()) std::this_thread::yield();
      release.release();
      closing.get();
      // Off the GUI thread close() has waited for the queue, so the state is final here, and
      // dropping the last owner below destroys the container at once.
      EXPECT_EQ(bloc->state().value, 5);
      bloc.reset();
      EXPECT_TRUE(weak.expired());
    }
    EXPECT_EQ(*written, std::vector<std::string>{"gespeichert"});
    EXPECT_EQ(heard, 0);
  }
}

// The old deadlock: the handler waits for the GUI while the GUI closes the container.
TEST(Bloc, CloseOnTheGuiThreadReturnsWhileAHandlerWaitsForTheGui) {
  auto bloc = std::make_shared<CounterBloc>();
  std::binary_semaphore asked(0);
  std::atomic<bool> answered = false, done = false;
  bloc->add(Call{[&] {
    // Shared with the posted call, which may run after the handler has stopped waiting.
    auto answer = std::make_shared<std::promise<void>>();
    auto future = answer->get_future();
    // The queued call runs when the GUI thread processes events, which first happens in qWaitFor()
    // below. If close() waited for the handler, the 30 s would run out and answered would stay
    // false.
    QMetaObject::invokeMethod(
        qApp, [answer] { answer->set_value(); }, Qt::QueuedConnection);
    asked.release();
    answered = future.wait_for(30s) == std::future_status::ready;
    done = true;
  }});
  // Ensures the handler has posted its call and is about to wait before the container is closed.
  asked.acquire();
  bloc->close();
  bloc.reset();
  // Generous bounds: only a deadlock may fail it, not a busy machine.
  EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 60000));
  EXPECT_TRUE(answered);
}

// The handler drops the last owner of its own container; the worker must not touch the
// container afterwards (AddressSanitizer reports it in test_bloc_asan).
TEST(Bloc, DestroyedFromItsOwnHandler) {
  for (const bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "shared_ptr" : "unique_ptr");
    std::binary_semaphore entered(0), release(0), callGone(0);
    // Released when the worker destroys the Call event, after it is done with it.
    std::shared_ptr<void> guard(nullptr, [&](void*) { callGone.release(); });
    std::shared_ptr<CounterBloc> sharedOwner;
    std::unique_ptr<CounterBloc> uniqueOwner;
    std::weak_ptr<CounterBloc> weak;
    CounterBloc* bloc = nullptr;
    if (shared) {
      sharedOwner = std::make_shared<CounterBloc>();
      weak = sharedOwner;
      bloc = sharedOwner.get();
    } else {
      uniqueOwner = std::make_unique<CounterBloc>();
      bloc = uniqueOwner.get();
    }
    // Holds the worker while the next two events are queued. Otherwise the Call could destroy the
    // container before the raw pointer is used to add the Increment.
    bloc->add(Block{&entered, &release});
    // In the unique_ptr pass the destructor, and close() with it, runs on the worker inside this
    // very handler.
    bloc->add(Call{[&, guard] {
      sharedOwner.reset();
      uniqueOwner.reset();
    }});
    bloc->add(Increment{});  // queued behind: handled or dropped, never on a dead container
    // Leaves the copy inside the Call event as the last one. A shared_ptr runs its deleter even
    // when it holds a null pointer.
    guard.reset();
    entered.acquire();
    release.release();
    ASSERT_TRUE(callGone.try_acquire_for(5s));
    if (shared) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return weak.expired(); }, 5000));
    }
  }
}

TEST(Bloc, BindDeliversTheCurrentStateAtOnceAndThenEveryChange) {
  CounterBloc bloc;
  bloc.add(SetValue{3});
  bloc.waitUntilIdle();
  QWidget widget;
  std::vector<int> seen;
  bool onGuiThread = true;
  bloc.bind(&widget, [&](const CounterState& s) {
    // Accumulated with &&, so a single delivery on another thread keeps it false.
    onGuiThread = onGuiThread && QThread::currentThread() == qApp->thread();
    seen.push_back(s.value);
  });
  EXPECT_EQ(seen, std::vector<int>{3});  // synchronous, before any event is processed
  bloc.add(SetValue{4});
  bloc.add(SetValue{4});
  bloc.waitUntilIdle();
  QApplication::processEvents();
  EXPECT_EQ(seen, (std::vector<int>{3, 4}));
  EXPECT_TRUE(onGuiThread);
}

// Bound while the worker emits: the states seen are one unbroken run up to the last.
TEST(Bloc, BindWhileTheWorkerEmitsMissesNothingAndRepeatsNothing) {
  // The first state seen may be any from 1 up, depending on when bind() comes in. From there each
  // must be one higher than the last, so a gap or a repeat shows at once.
  constexpr int kEvents = 2000;
  CounterBloc bloc;
  auto adding = std::async(std::launch::async, [&] {
    for (int i = 0; i < kEvents; ++i) bloc.add(Increment{});
  });
  while (bloc.state().value == 0) std::this_thread::yield();  // the worker is under way
  QWidget widget;
  std::vector<int> seen;
  bloc.bind(&widget, [&](const CounterState& s) {
    // A slow first call lets the worker emit meanwhile: those states must still come.
    if (seen.empty()) std::this_thread::sleep_for(5ms);
    seen.push_back(s.value);
  });
  // Must come before waitUntilIdle(): the queue can be empty for a moment while events are still
  // being added.
  adding.get();
  bloc.waitUntilIdle();
  QApplication::processEvents();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), kEvents);
  for (std::size_t i = 1; i < seen.size(); ++i) ASSERT_EQ(seen[i], seen[i - 1] + 1) << "at " << i;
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
  // Its two states are already posted at this point, and must be discarded together with the
  // widget.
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
  // Declared before the container so that it outlives it, since the container keeps a pointer to
  // it.
  ManualScheduler scheduler;
  CounterBloc bloc({.inlineMode = true, .scheduler = &scheduler});
  bloc.addAfter(500ms, SetValue{5});
  bloc.addAfter(100ms, SetValue{1});
  // Brings the 100 ms event but not the 500 ms one, although that was added first. One more
  // millisecond makes it due.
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
  // A promise takes one value; a second state would make set_value() throw.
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
  // In inline mode add() returns after the event and those it caused are handled, so nothing has
  // to be waited for.
  EXPECT_EQ(bloc.handlerThreads.front(), std::this_thread::get_id());
  EXPECT_EQ(seen, (std::vector<int>{1, 10}));
}

namespace {

class ThrowingBloc : public Bloc<CounterEvent, CounterState> {
 public:
  // When a constructor throws, its own destructor does not run, just that of the base. The base
  // therefore meets a container that was not closed and must not abort over it.
  ThrowingBloc() : Bloc(CounterState{}) { throw std::runtime_error("kein Zugang"); }
  ~ThrowingBloc() override { close(); }

 protected:
  void onEvent(const CounterEvent&) override {}
};

}  // namespace

TEST(Bloc, AConstructorThatThrowsIsNoForgottenClose) {
  EXPECT_THROW(ThrowingBloc{}, std::runtime_error);
}

#ifndef NDEBUG
namespace {

class ForgetfulBloc : public Bloc<CounterEvent, CounterState> {
 public:
  ForgetfulBloc() : Bloc(CounterState{}) {}

 protected:
  void onEvent(const CounterEvent&) override {}
};

}  // namespace

TEST(BlocDeathTest, AContainerWhoseDestructorForgetsCloseAborts) {
  // This style starts the test program anew for the child instead of going on from a bare fork,
  // which would lack the other threads of the process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH({ ForgetfulBloc bloc; }, "ohne close\\(\\)");
}
#endif

TEST(Patch, KeepSetClear) {
  CounterState s{CounterStatus::failure, 1, "alt"};
  EXPECT_EQ(s.copyWith({}).message, "alt");
  EXPECT_EQ(s.copyWith({.message = "neu"}).message, "neu");
  EXPECT_FALSE(s.copyWith({.message = clear}).message.has_value());
  EXPECT_EQ(s.copyWith({.value = 2}), (CounterState{CounterStatus::failure, 2, "alt"}));
}
