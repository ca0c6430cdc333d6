#include "platform/bloc/scheduler.h"

#include <condition_variable>
#include <thread>

namespace korvanto {
namespace {

class ThreadScheduler : public Scheduler {
 public:
  ThreadScheduler() : thread_([this] { run(); }) {}
  ~ThreadScheduler() override {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

  TaskId schedule(std::chrono::milliseconds delay, std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    const TaskId id = next_++;
    tasks_.emplace(std::make_pair(Clock::now() + delay, id), std::move(task));
    cv_.notify_all();
    return id;
  }

  void cancel(TaskId id) override {
    std::lock_guard lock(mutex_);
    for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
      if (it->first.second == id) {
        tasks_.erase(it);
        return;
      }
    }
  }

 private:
  using Clock = std::chrono::steady_clock;

  void run() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
      if (tasks_.empty()) {
        cv_.wait(lock);
        continue;
      }
      auto first = tasks_.begin();
      if (first->first.first > Clock::now()) {
        cv_.wait_until(lock, first->first.first);
        continue;
      }
      auto task = std::move(first->second);
      tasks_.erase(first);
      lock.unlock();
      task();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  bool stop_ = false;
  TaskId next_ = 1;
  std::map<std::pair<Clock::time_point, TaskId>, std::function<void()>> tasks_;
  std::thread thread_;
};

}  // namespace

Scheduler& systemScheduler() {
  static ThreadScheduler instance;
  return instance;
}

Scheduler::TaskId ManualScheduler::schedule(std::chrono::milliseconds delay,
                                            std::function<void()> task) {
  std::lock_guard lock(mutex_);
  const TaskId id = next_++;
  tasks_.emplace(std::make_pair(now_ + delay, id), std::move(task));
  return id;
}

void ManualScheduler::cancel(TaskId id) {
  std::lock_guard lock(mutex_);
  for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
    if (it->first.second == id) {
      tasks_.erase(it);
      return;
    }
  }
}

void ManualScheduler::advance(std::chrono::milliseconds by) {
  std::unique_lock lock(mutex_);
  const auto target = now_ + by;
  while (!tasks_.empty() && tasks_.begin()->first.first <= target) {
    auto first = tasks_.begin();
    now_ = first->first.first;
    auto task = std::move(first->second);
    tasks_.erase(first);
    lock.unlock();
    task();  // may schedule more
    lock.lock();
  }
  now_ = target;
}

std::size_t ManualScheduler::pending() const {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

}  // namespace korvanto
