/*
 * Runs delayed callbacks either on QTimer or on a clock moved by hand, with one global pointer
 * choosing between them. A caller keeps the handle it gets from singleShot, since destroying it
 * cancels the delay. The manual clock shares its entries with the handles through weak pointers,
 * so clock and handle may be destroyed in either order.
 */
#include "components/ui_timers.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace korvanto {
namespace {

class QtTimerHandle : public UiTimerHandle {
 public:
  QtTimerHandle(std::chrono::milliseconds delay, QObject* context, std::function<void()> fn) {
    timer_.setSingleShot(true);
    QPointer<QObject> guard(context);
    QObject::connect(&timer_, &QTimer::timeout, context, [guard, fn = std::move(fn)] {
      if (guard && fn) fn();
    });
    timer_.start(delay);
  }

 private:
  QTimer timer_;
};

class QtUiTimers : public UiTimers {
 public:
  std::unique_ptr<UiTimerHandle> singleShot(std::chrono::milliseconds delay, QObject* context,
                                            std::function<void()> fn) override {
    return std::make_unique<QtTimerHandle>(delay, context, std::move(fn));
  }
};

QtUiTimers g_realTimers;
// Not owning and never null, because setUiTimers swaps nullptr for g_realTimers.
UiTimers* g_timers = &g_realTimers;

}  // namespace

UiTimers& uiTimers() {
  return *g_timers;
}

void setUiTimers(UiTimers* timers) {
  g_timers = timers ? timers : &g_realTimers;
}

struct ManualUiTimers::Entry {
  // A point on the manual clock, not a length; sequence breaks ties in starting order.
  std::chrono::milliseconds due;
  long long sequence;
  QPointer<QObject> context;
  std::function<void()> fn;
  bool cancelled = false;
};

namespace {

class ManualTimerHandle : public UiTimerHandle {
 public:
  explicit ManualTimerHandle(std::weak_ptr<ManualUiTimers::Entry> entry)
      : entry_(std::move(entry)) {}
  ~ManualTimerHandle() override {
    // Only marks the entry; advance erases it later. After the delay has run, lock usually finds
    // nothing.
    if (auto e = entry_.lock()) e->cancelled = true;
  }

 private:
  std::weak_ptr<ManualUiTimers::Entry> entry_;
};

}  // namespace

ManualUiTimers::ManualUiTimers() {
  setUiTimers(this);
}

ManualUiTimers::~ManualUiTimers() {
  // Leaves timers alone that someone else installed in the meantime.
  if (&uiTimers() == this) setUiTimers(nullptr);
}

std::unique_ptr<UiTimerHandle> ManualUiTimers::singleShot(std::chrono::milliseconds delay,
                                                          QObject* context,
                                                          std::function<void()> fn) {
  auto entry = std::make_shared<Entry>(Entry{now_ + std::max(delay, std::chrono::milliseconds(0)),
                                             sequence_++, context, std::move(fn)});
  entries_.push_back(entry);
  return std::make_unique<ManualTimerHandle>(entry);
}

void ManualUiTimers::advance(std::chrono::milliseconds by) {
  const auto target = now_ + by;
  // A delay that falls due may start new ones; those due before target run too.
  while (true) {
    // Repeated every round, since a callback may cancel other delays or destroy their contexts.
    std::erase_if(entries_, [](const auto& e) { return e->cancelled || !e->context; });
    auto next =
        std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
          return a->due != b->due ? a->due < b->due : a->sequence < b->sequence;
        });
    if (next == entries_.end() || (*next)->due > target) break;
    // The entry leaves the list before fn runs, because fn may add delays and invalidate the
    // iterator. now_ moves first so those count from the due time: in advance(100) from 0, a delay
    // due at 30 that starts one of 50 makes it due at 80, still within this call.
    auto entry = *next;
    entries_.erase(next);
    now_ = entry->due;
    if (entry->fn) entry->fn();
  }
  now_ = target;
}

int ManualUiTimers::pending() const {
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                        [](const auto& e) { return !e->cancelled && e->context; }));
}

}  // namespace korvanto
