#pragma once
// Delays of the screen components (message bars, release of a tapped row) come from
// here, so tests can move time on instead of waiting for it.
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace korvanto {

// Cancels its delay when destroyed.
class UiTimerHandle {
 public:
  virtual ~UiTimerHandle() = default;
};

class UiTimers {
 public:
  virtual ~UiTimers() = default;
  // Runs fn once after delay on context's thread, unless the handle is gone first or
  // context is destroyed.
  virtual std::unique_ptr<UiTimerHandle> singleShot(std::chrono::milliseconds delay,
                                                    QObject* context, std::function<void()> fn) = 0;
};

// The timers in use; QTimer based unless a test set others.
UiTimers& uiTimers();
// nullptr restores the real timers. The caller keeps ownership.
void setUiTimers(UiTimers* timers);

// Time moves only when told; due delays run in the order they fall due.
class ManualUiTimers : public UiTimers {
 public:
  ManualUiTimers();            // installs itself
  ~ManualUiTimers() override;  // restores the real timers

  std::unique_ptr<UiTimerHandle> singleShot(std::chrono::milliseconds delay, QObject* context,
                                            std::function<void()> fn) override;
  void advance(std::chrono::milliseconds by);
  std::chrono::milliseconds now() const { return now_; }
  // Delays not yet run.
  int pending() const;

  struct Entry;

 private:
  std::chrono::milliseconds now_{0};
  long long sequence_ = 0;
  std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace korvanto
