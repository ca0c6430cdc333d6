#pragma once
// State containers: events in, immutable states out.
//
// - add() only queues; one worker per container handles the events one at a time, in order.
// - emit() drops a state equal to the current one; listeners never see the initial state.
// - listenOn(widget, fn) delivers states on the widget's (GUI) thread; a widget that is
//   gone receives nothing.
// - close() cancels subscriptions and scheduled events, drops queued events and waits for
//   a running handler. A derived container calls close() in its own destructor, because
//   the worker calls the derived handler.
// - Tests: BlocOptions{.inlineMode = true} handles events inside add() on the caller's
//   thread; waitUntilIdle() waits for the worker; a ManualScheduler moves time by hand.
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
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
class Bloc {
 public:
  using Listener = std::function<void(const State&)>;
  using ListenerId = std::uint64_t;

  explicit Bloc(State initial, BlocOptions options = {})
      : options_(options), core_(std::make_shared<Core>()), state_(std::move(initial)) {
    if (!options_.scheduler) options_.scheduler = &systemScheduler();
    if (!options_.inlineMode) worker_ = std::thread([this] { runWorker(); });
  }

  Bloc(const Bloc&) = delete;
  Bloc& operator=(const Bloc&) = delete;

  virtual ~Bloc() {
    close();
    if (worker_.joinable()) worker_.detach();  // only when closed from its own handler
  }

  void add(Event event) {
    Core::push(core_, std::move(event), options_.inlineMode ? this : nullptr);
  }

  // Queues the event after the delay, unless the container is closed by then.
  void addAfter(std::chrono::milliseconds delay, Event event) {
    std::weak_ptr<Core> weak = core_;
    Bloc* self = options_.inlineMode ? this : nullptr;
    std::lock_guard lock(core_->mutex);
    if (core_->closed) return;
    auto id = std::make_shared<Scheduler::TaskId>(0);
    *id = options_.scheduler->schedule(delay, [weak, self, event = std::move(event), id]() mutable {
      if (auto core = weak.lock()) {
        {
          std::lock_guard l(core->mutex);
          core->scheduled.erase(*id);
        }
        Core::push(core, std::move(event), self);
      }
    });
    core_->scheduled.insert(*id);
  }

  State state() const {
    std::lock_guard lock(stateMutex_);
    return state_;
  }

  // Called on the emitting thread (the worker). Use listenOn for widgets.
  ListenerId listen(Listener fn) {
    std::lock_guard lock(stateMutex_);
    const ListenerId id = nextListener_++;
    listeners_.push_back({id, std::move(fn), nullptr, {}});
    return id;
  }

  // Called on the context's thread; nothing arrives once the context is destroyed.
  ListenerId listenOn(QObject* context, Listener fn) {
    std::lock_guard lock(stateMutex_);
    const ListenerId id = nextListener_++;
    auto conn = QObject::connect(
        context, &QObject::destroyed, context, [this, id] { removeListener(id); },
        Qt::DirectConnection);
    listeners_.push_back({id, std::move(fn), context, conn});
    return id;
  }

  void removeListener(ListenerId id) {
    std::lock_guard lock(stateMutex_);
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
      if (it->id == id) {
        if (it->context) QObject::disconnect(it->connection);
        listeners_.erase(it);
        return;
      }
    }
  }

  void close() {
    std::vector<Scheduler::TaskId> scheduled;
    std::vector<std::function<void()>> cancels;
    {
      std::lock_guard lock(core_->mutex);
      if (core_->closed) return;
      core_->closed = true;
      core_->queue.clear();
      scheduled.assign(core_->scheduled.begin(), core_->scheduled.end());
      core_->scheduled.clear();
      cancels.swap(core_->subscriptions);
    }
    core_->wake.notify_all();
    for (auto id : scheduled) options_.scheduler->cancel(id);
    for (auto& cancel : cancels) runQuietly(cancel, "Fehler beim Beenden eines Abonnements ");
    {
      std::lock_guard lock(stateMutex_);
      for (auto& l : listeners_)
        if (l.context) QObject::disconnect(l.connection);
      listeners_.clear();
    }
    if (worker_.joinable() && std::this_thread::get_id() != worker_.get_id()) worker_.join();
    core_->idle.notify_all();
  }

  bool isClosed() const {
    std::lock_guard lock(core_->mutex);
    return core_->closed;
  }

  // Waits until no event is queued or being handled (scheduled events do not count).
  void waitUntilIdle() const {
    std::unique_lock lock(core_->mutex);
    core_->idle.wait(lock, [&] { return core_->closed || (core_->queue.empty() && !core_->busy); });
  }

 protected:
  // Handles one event on the worker. Exceptions that escape are logged.
  virtual void onEvent(const Event& event) = 0;

  void emit(State next) {
    struct Direct {
      bool hasContext;
      QPointer<QObject> context;
      Listener fn;
    };
    std::vector<Direct> direct;
    {
      std::lock_guard lock(stateMutex_);
      if (isClosed() || next == state_) return;
      state_ = next;
      for (auto& l : listeners_) {
        if (!l.context) {
          direct.push_back({false, nullptr, l.fn});
        } else if (l.context->thread() == QThread::currentThread()) {
          direct.push_back({true, QPointer<QObject>(l.context), l.fn});
        } else {
          // Posted under the lock: the context cannot be destroyed meanwhile, and a
          // destroyed context discards what was posted to it.
          QMetaObject::invokeMethod(
              l.context, [fn = l.fn, s = state_] { fn(s); }, Qt::QueuedConnection);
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
    mutable std::mutex mutex;
    std::condition_variable wake;
    mutable std::condition_variable idle;
    std::deque<Event> queue;
    bool closed = false;
    bool busy = false;
    std::set<Scheduler::TaskId> scheduled;
    std::vector<std::function<void()>> subscriptions;

    // inlineOwner: handle on the calling thread (inline mode); else wake the worker.
    static void push(const std::shared_ptr<Core>& core, Event event, Bloc* inlineOwner) {
      std::unique_lock lock(core->mutex);
      if (core->closed) return;
      core->queue.push_back(std::move(event));
      if (!inlineOwner) {
        core->wake.notify_one();
        return;
      }
      if (core->busy) return;  // an outer add() on this thread drains the queue
      core->busy = true;
      while (!core->queue.empty() && !core->closed) {
        Event next = std::move(core->queue.front());
        core->queue.pop_front();
        lock.unlock();
        inlineOwner->handleSafely(next);
        lock.lock();
      }
      core->busy = false;
      core->idle.notify_all();
    }
  };

  static void runQuietly(const std::function<void()>& fn, const char* what) {
    try {
      if (fn) fn();
    } catch (const std::exception& e) {
      logger().e(what, e);
    } catch (...) {
      logger().e(what);
    }
  }

  void handleSafely(const Event& event) {
    try {
      onEvent(event);
    } catch (const std::exception& e) {
      logger().e("Unbehandelter Fehler in einem Zustandscontainer ", e);
    } catch (...) {
      logger().e("Unbehandelter Fehler in einem Zustandscontainer");
    }
  }

  void runWorker() {
    std::unique_lock lock(core_->mutex);
    while (true) {
      core_->wake.wait(lock, [&] { return core_->closed || !core_->queue.empty(); });
      if (core_->closed) break;
      Event next = std::move(core_->queue.front());
      core_->queue.pop_front();
      core_->busy = true;
      lock.unlock();
      handleSafely(next);
      lock.lock();
      core_->busy = false;
      if (core_->queue.empty()) core_->idle.notify_all();
    }
    core_->busy = false;
    core_->idle.notify_all();
  }

  BlocOptions options_;
  std::shared_ptr<Core> core_;
  mutable std::mutex stateMutex_;
  State state_;
  std::vector<Entry> listeners_;
  ListenerId nextListener_ = 1;
  std::thread worker_;
};

}  // namespace korvanto
