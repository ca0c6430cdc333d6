#pragma once
// The one source of "now" for the program; tests replace it with a fixed clock.
#include <cstdint>
#include <functional>

namespace korvanto {

// Microseconds since the Unix epoch (UTC).
using ClockFn = std::function<std::int64_t()>;

std::int64_t nowMicros();

// Replaces the clock process-wide; an empty function restores the system clock.
void setClock(ClockFn clock);

// A clock for tests: starts at a fixed instant and moves only when told.
class ManualClock {
 public:
  explicit ManualClock(std::int64_t startMicros);
  ~ManualClock();  // restores the system clock
  void advanceMicros(std::int64_t us);
  void advanceSeconds(std::int64_t s) { advanceMicros(s * 1'000'000); }
  void setMicros(std::int64_t us);
  std::int64_t micros() const;

 private:
  struct State;
  State* state_;
};

}  // namespace korvanto
