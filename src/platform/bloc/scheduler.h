#pragma once
// Timers for delayed events. The program uses one timer thread; tests use a manual
// scheduler whose time moves only when told.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace korvanto {

class Scheduler {
 public:
  using TaskId = std::uint64_t;
  virtual ~Scheduler() = default;
  // Runs task after the delay on the scheduler's own thread (or inside advance()).
  virtual TaskId schedule(std::chrono::milliseconds delay, std::function<void()> task) = 0;
  // A cancelled task that has not started never runs.
  virtual void cancel(TaskId id) = 0;
};

// The process-wide timer thread.
Scheduler& systemScheduler();

class ManualScheduler : public Scheduler {
 public:
  TaskId schedule(std::chrono::milliseconds delay, std::function<void()> task) override;
  void cancel(TaskId id) override;
  // Moves time forward and runs every task that has become due, in due order.
  void advance(std::chrono::milliseconds by);
  std::size_t pending() const;

 private:
  mutable std::mutex mutex_;
  std::chrono::milliseconds now_{0};
  TaskId next_ = 1;
  // (due time, id) -> task; the id keeps tasks of equal due time in scheduling order.
  std::map<std::pair<std::chrono::milliseconds, TaskId>, std::function<void()>> tasks_;
};

}  // namespace korvanto
