#pragma once
// State containers: events in, immutable states out.
//
// - add() only queues; one worker per container handles the events one at a time, in order.
// - emit() drops a state equal to the current one; listeners never see the initial state.
// - Ownership: containers are made with std::make_shared and shared by whoever uses them.
//   While events are queued or handled the worker holds its own share, so dropping the last
//   outside share (even from inside a handler) never destroys the container under the
//   handler; the last share may then be released on the worker, so a destructor must not
//   need the GUI thread. A container not owned by a shared_ptr (tests) also works: close()
//   then waits for the worker on any thread.
// - bind(widget, fn) calls fn with the current state at once, then with every later state
//   on the widget's thread: nothing is missed or delivered twice in between. listenOn(widget,
//   fn) only delivers later states. A widget that is gone receives nothing.
// - close() stops new events, cancels subscriptions and scheduled events and detaches all
//   listeners. RULE: events queued before close() are still handled (a screen that sends
//   Save and closes gets the work done); the states they emit reach no listener. On the GUI
//   thread, close() of a shared container returns at once and the worker drains on its own;
//   anywhere else (and for a container not owned by a shared_ptr) it waits until the queue
//   is drained. The worker ends once drained and is joined in the destructor, or left to
//   end by itself when the last share is released on the worker.
// - A derived container calls close() in its own destructor, because the worker calls the
//   derived handler; debug builds abort on one that forgets.
// - Handlers never wait for the GUI: whatever must run there (open a file or URL, print,
//   ask the user) is posted and not waited for, or becomes a one-shot field of the state.
// - Tests: BlocOptions{.inlineMode = true} handles events inside add() on the caller's
//   thread; waitUntilIdle() waits for the worker; eventsAdded()/eventsHandled() let a test
//   wait, with the GUI running, until what was sent so far is handled; a ManualScheduler
//   moves time by hand.
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "core/logger.h"
#include "platform/bloc/scheduler.h"

namespace korvanto {

// std::visit(overloaded{[](const LoadX&) {...}, [](const EditX&) {...}}, event)
template <class... Ts>
struct overloaded : Ts... {
  using Ts::operator()...;
};

struct BlocOptions {
  bool inlineMode = false;
  Scheduler* scheduler = nullptr;  // nullptr: the process-wide timer thread
};

template <class Event, class State>
class Bloc : public std::enable_shared_from_this<Bloc<Event, State>> {
 public:
  using Listener = std::function<void(const State&)>;
  using ListenerId = std::uint64_t;

  explicit Bloc(State initial, BlocOptions options = {})
      : options_(options), core_(std::make_shared<Core>(std::move(initial))) {
    if (!options_.scheduler) options_.scheduler = &systemScheduler();
    core_->owner = this;
    core_->inlineMode = options_.inlineMode;
    // The worker knows only the core: the container may be gone when a handler returns.
    if (!options_.inlineMode) worker_ = std::thread([core = core_] { runWorker(core); });
  }

  Bloc(const Bloc&) = delete;
  Bloc& operator=(const Bloc&) = delete;

  virtual ~Bloc() {
    bool wasClosed = false;
    {
      std::lock_guard lock(core_->mutex);
      wasClosed = core_->closed;
      core_->owner = nullptr;  // the worker handles nothing more
    }
    // A constructor that throws unwinds without close(); that is no fault.
    if (!wasClosed && std::uncaught_exceptions() == 0) reportNotClosed();
    close();
    if (!worker_.joinable()) return;
    if (std::this_thread::get_id() == worker_.get_id()) {
      worker_.detach();  // the last share went on the worker; it ends on its own
    } else {
      waitUntilFinished();
      worker_.join();
    }
  }

  void add(Event event) { Core::push(core_, std::move(event), this->weak_from_this().lock()); }

  // Queues the event after the delay, unless the container is closed by then.
  void addAfter(std::chrono::milliseconds delay, Event event) {
    std::weak_ptr<Core> weakCore = core_;
    std::weak_ptr<Bloc> weakSelf = this->weak_from_this();
    const bool shared = everShared(weakSelf);
    std::lock_guard lock(core_->mutex);
    if (core_->closed) return;
    auto id = std::make_shared<Scheduler::TaskId>(0);
    *id = options_.scheduler->schedule(
        delay, [weakCore, weakSelf, shared, event = std::move(event), id]() mutable {
          auto core = weakCore.lock();
          if (!core) return;
          {
            std::lock_guard l(core->mutex);
            core->scheduled.erase(*id);
          }
          auto self = weakSelf.lock();
          if (shared && !self) return;  // the container is being destroyed
          Core::push(core, std::move(event), std::move(self));
        });
    core_->scheduled.insert(*id);
  }

  State state() const {
    std::lock_guard lock(core_->stateMutex);
    return core_->state;
  }

  // Called on the emitting thread (the worker). Use bind or listenOn for widgets.
  ListenerId listen(Listener fn) {
    std::lock_guard lock(core_->stateMutex);
    return addListenerLocked(std::move(fn), nullptr);
  }

  // Later states, called on the context's thread; nothing arrives once the context is
  // destroyed.
  ListenerId listenOn(QObject* context, Listener fn) {
    std::lock_guard lock(core_->stateMutex);
    return addListenerLocked(std::move(fn), context);
  }

  // Calls fn with the current state now (on the calling thread, which must be the
  // context's), then like listenOn with every later state.
  ListenerId bind(QObject* context, Listener fn) {
    auto [id, current] = [&] {
      std::lock_guard lock(core_->stateMutex);
      // Taken together under the lock: a later state is posted to the context and
      // arrives after the call below.
      return std::pair{addListenerLocked(fn, context), core_->state};
    }();
    fn(current);
    return id;
  }

  void removeListener(ListenerId id) { Core::removeListener(*core_, id); }

  void close() {
    std::vector<Scheduler::TaskId> scheduled;
    std::vector<std::function<void()>> cancels;
    bool first = false;
    {
      std::lock_guard lock(core_->mutex);
      if (!core_->closed) {
        first = true;
        core_->closed = true;
        scheduled.assign(core_->scheduled.begin(), core_->scheduled.end());
        core_->scheduled.clear();
        cancels.swap(core_->subscriptions);
      }
    }
    if (first) {
      core_->wake.notify_all();
      for (auto id : scheduled) options_.scheduler->cancel(id);
      for (auto& cancel : cancels) runQuietly(cancel, "Fehler beim Beenden eines Abonnements ");
      std::lock_guard lock(core_->stateMutex);
      for (auto& l : core_->listeners)
        if (l.context) QObject::disconnect(l.connection);
      core_->listeners.clear();
    }
    if (!worker_.joinable() || std::this_thread::get_id() == worker_.get_id()) return;
    // On the GUI thread a shared container drains on its own: a handler may be waiting
    // for something the GUI must do. Otherwise the caller may destroy it next, so the
    // worker must be done with it first.
    if (onGuiThread() && this->weak_from_this().lock()) return;
    waitUntilFinished();
  }

  bool isClosed() const {
    std::lock_guard lock(core_->mutex);
    return core_->closed;
  }

  // Waits until no event is queued or being handled (scheduled events do not count).
  void waitUntilIdle() const {
    std::unique_lock lock(core_->mutex);
    core_->idle.wait(lock, [&] { return core_->queue.empty() && !core_->busy; });
  }

  // Events queued so far, and events handled (or dropped by the destructor) so far.
  std::uint64_t eventsAdded() const {
    std::lock_guard lock(core_->mutex);
    return core_->added;
  }
  std::uint64_t eventsHandled() const {
    std::lock_guard lock(core_->mutex);
    return core_->handled;
  }

 protected:
  // Handles one event on the worker. Exceptions that escape are logged.
  virtual void onEvent(const Event& event) = 0;

  // After close() the state still changes, but no listener hears of it.
  void emit(State next) {
    struct Direct {
      bool hasContext;
      QPointer<QObject> context;
      Listener fn;
    };
    std::vector<Direct> direct;
    {
      std::lock_guard lock(core_->stateMutex);
      if (next == core_->state) return;
      core_->state = next;
      if (isClosed()) return;
      for (auto& l : core_->listeners) {
        if (!l.context) {
          direct.push_back({false, nullptr, l.fn});
        } else if (l.context->thread() == QThread::currentThread()) {
          direct.push_back({true, QPointer<QObject>(l.context), l.fn});
        } else {
          // Posted under the lock: the context cannot be destroyed meanwhile, and a
          // destroyed context discards what was posted to it.
          QMetaObject::invokeMethod(
              l.context, [fn = l.fn, s = next] { fn(s); }, Qt::QueuedConnection);
        }
      }
    }
    for (auto& d : direct) {
      if (d.hasContext && d.context.isNull()) continue;  // destroyed by an earlier listener
      d.fn(next);
    }
  }

  // A cancel function run at close() (realtime subscriptions and the like). Added after
  // close, it runs at once.
  void addSubscription(std::function<void()> cancel) {
    {
      std::lock_guard lock(core_->mutex);
      if (!core_->closed) {
        core_->subscriptions.push_back(std::move(cancel));
        return;
      }
    }
    runQuietly(cancel, "Fehler beim Beenden eines Abonnements ");
  }

 private:
  struct Entry {
    ListenerId id;
    Listener fn;
    QObject* context;
    QMetaObject::Connection connection;
  };

  struct Core {
    explicit Core(State initial) : state(std::move(initial)) {}

    // Queue and lifetime.
    mutable std::mutex mutex;
    std::condition_variable wake;
    mutable std::condition_variable idle;  // also signals `finished`
    std::deque<Event> queue;
    bool closed = false;
    bool busy = false;
    bool finished = false;  // the worker has left its loop
    bool inlineMode = false;
    std::uint64_t added = 0;
    std::uint64_t handled = 0;
    Bloc* owner = nullptr;  // cleared by the destructor
    // The worker's share while events are queued or handled (shared containers).
    std::shared_ptr<Bloc> keepAlive;
    std::set<Scheduler::TaskId> scheduled;
    std::vector<std::function<void()>> subscriptions;

    // State and listeners; locked before `mutex` when both are needed.
    mutable std::mutex stateMutex;
    State state;
    std::vector<Entry> listeners;
    ListenerId nextListener = 1;

    // self: a share of the container, null when it is not shared (yet).
    static void push(std::shared_ptr<Core> core, Event event, std::shared_ptr<Bloc> self) {
      std::unique_lock lock(core->mutex);
      if (core->closed) return;
      core->queue.push_back(std::move(event));
      ++core->added;
      if (!core->inlineMode) {
        if (self && !core->keepAlive) core->keepAlive = std::move(self);
        core->wake.notify_one();
        return;
      }
      if (core->busy) return;  // an outer add() on this thread drains the queue
      core->busy = true;
      while (!core->queue.empty()) {
        Event next = std::move(core->queue.front());
        core->queue.pop_front();
        Bloc* owner = core->owner;
        lock.unlock();
        if (owner) owner->handleSafely(next);
        lock.lock();
        ++core->handled;
      }
      core->busy = false;
      core->idle.notify_all();
    }

    static void removeListener(Core& core, ListenerId id) {
      std::lock_guard lock(core.stateMutex);
      for (auto it = core.listeners.begin(); it != core.listeners.end(); ++it) {
        if (it->id == id) {
          if (it->context) QObject::disconnect(it->connection);
          core.listeners.erase(it);
          return;
        }
      }
    }
  };

  // Needs core_->stateMutex held. After close() nothing is registered: no state would come.
  ListenerId addListenerLocked(Listener fn, QObject* context) {
    const ListenerId id = core_->nextListener++;
    if (isClosed()) return id;
    QMetaObject::Connection conn;
    if (context) {
      std::weak_ptr<Core> weak = core_;
      conn = QObject::connect(
          context, &QObject::destroyed, context,
          [weak, id] {
            if (auto core = weak.lock()) Core::removeListener(*core, id);
          },
          Qt::DirectConnection);
    }
    core_->listeners.push_back({id, std::move(fn), context, conn});
    return id;
  }

  static bool onGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
  }

  // True once a shared_ptr owned the container, even when none is left.
  static bool everShared(const std::weak_ptr<Bloc>& weak) {
    const std::weak_ptr<Bloc> never;
    return weak.owner_before(never) || never.owner_before(weak);
  }

  static void runQuietly(const std::function<void()>& fn, const char* what) {
    try {
      if (fn) fn();
    } catch (const std::exception& e) {
      logger().e(what, e);
    } catch (...) {
      logger().e(what);
    }
  }

  static void reportNotClosed() {
    static constexpr const char* kText =
        "Ein Zustandscontainer wurde ohne close() im Destruktor der abgeleiteten Klasse "
        "zerstört.";
    logger().e(kText);
#ifndef NDEBUG
    logger().flush();
    std::fprintf(stderr, "%s\n", kText);
    std::abort();
#endif
  }

  void handleSafely(const Event& event) {
    // The handler may destroy this container: nothing here touches it afterwards.
    try {
      onEvent(event);
    } catch (const std::exception& e) {
      logger().e("Unbehandelter Fehler in einem Zustandscontainer ", e);
    } catch (...) {
      logger().e("Unbehandelter Fehler in einem Zustandscontainer");
    }
  }

  void waitUntilFinished() const {
    std::unique_lock lock(core_->mutex);
    core_->idle.wait(lock, [&] { return core_->finished; });
  }

  // Handles events until the container is closed and its queue drained. A handler runs
  // while the worker holds a share of a shared container; an unshared one is kept alive
  // by close() waiting for this loop to end.
  static void runWorker(const std::shared_ptr<Core> core) {
    std::unique_lock lock(core->mutex);
    while (true) {
      core->wake.wait(lock, [&] { return core->closed || !core->queue.empty(); });
      if (core->queue.empty()) break;  // closed and drained
      Event next = std::move(core->queue.front());
      core->queue.pop_front();
      if (Bloc* owner = core->owner) {
        std::shared_ptr<Bloc> share = core->keepAlive;
        core->busy = true;
        lock.unlock();
        owner->handleSafely(next);
        share.reset();
        lock.lock();
        core->busy = false;
      }
      ++core->handled;
      if (core->queue.empty()) {
        std::shared_ptr<Bloc> last = std::move(core->keepAlive);
        core->idle.notify_all();
        lock.unlock();
        last.reset();  // may destroy the container here, on the worker
        lock.lock();
      }
    }
    core->finished = true;
    core->idle.notify_all();
  }

  BlocOptions options_;
  std::shared_ptr<Core> core_;
  std::thread worker_;
};

}  // namespace korvanto
