#include "core/clock.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

namespace korvanto {
namespace {
std::mutex g_clockMutex;
std::shared_ptr<ClockFn> g_clock;

std::int64_t systemMicros() {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}
}  // namespace

std::int64_t nowMicros() {
  std::shared_ptr<ClockFn> clock;
  {
    std::lock_guard lock(g_clockMutex);
    clock = g_clock;
  }
  return clock ? (*clock)() : systemMicros();
}

void setClock(ClockFn clock) {
  std::lock_guard lock(g_clockMutex);
  g_clock = clock ? std::make_shared<ClockFn>(std::move(clock)) : nullptr;
}

struct ManualClock::State {
  std::atomic<std::int64_t> micros;
};

ManualClock::ManualClock(std::int64_t startMicros) : state_(new State{startMicros}) {
  State* s = state_;
  setClock([s] { return s->micros.load(); });
}

ManualClock::~ManualClock() {
  setClock(nullptr);
  delete state_;
}

void ManualClock::advanceMicros(std::int64_t us) {
  state_->micros += us;
}
void ManualClock::setMicros(std::int64_t us) {
  state_->micros = us;
}
std::int64_t ManualClock::micros() const {
  return state_->micros.load();
}

}  // namespace korvanto
