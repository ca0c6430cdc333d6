#include <gtest/gtest.h>

#include <atomic>

#include "core/clock.h"
#include "packages/repository_frame/repository_frame.h"
#include "platform/backend/backend_fixture.h"

namespace korvanto::test {
namespace {

using std::chrono::milliseconds;

// Outside the fixture: an execution's thread may still look at them after a test ends.
std::atomic<bool> deadlineRelease{false};
std::atomic<int> deadlineRunning{0};

class AsyncDeadline : public BackendTest {
 protected:
  void SetUp() override {
    deadlineRelease = false;
    // Runs until the test lets it go (at most a few seconds, so nothing outlives the test).
    backend::FunctionRegistry::instance().add(
        "deadline-slow",
        [](const backend::FunctionCall&) {
          ++deadlineRunning;
          for (int i = 0; i < 500 && !deadlineRelease; ++i)
            std::this_thread::sleep_for(milliseconds(10));
          --deadlineRunning;
          return std::string("{}");
        },
        true);
    backend::FunctionRegistry::instance().add(
        "deadline-quick", [](const backend::FunctionCall&) { return std::string("{\"ok\":1}"); },
        true);
  }
  void TearDown() override {
    deadlineRelease = true;
    eventually([] { return deadlineRunning == 0; });
    backend::FunctionRegistry::instance().remove("deadline-slow");
    backend::FunctionRegistry::instance().remove("deadline-quick");
  }
};

TEST_F(AsyncDeadline, GivesUpWithAGermanErrorOnceTheDeadlineHasPassed) {
  struct Case {
    const char* name;
    bool clockMoves;  // the sleep moves the clock, or the clock stands still
    milliseconds interval;
    milliseconds deadline;
    int polls;
    const char* text;
  };
  for (const auto& c : std::vector<Case>{
           {"clock moves", true, std::chrono::seconds(5), std::chrono::minutes(1), 12,
            "nach 60 Sekunden"},
           {"clock stands", false, std::chrono::seconds(5), std::chrono::minutes(1), 12,
            "nach 60 Sekunden"},
           {"last wait shortened", true, std::chrono::seconds(7), std::chrono::seconds(30), 5,
            "nach 30 Sekunden"},
           {"minutes", true, std::chrono::seconds(5), std::chrono::minutes(30), 360,
            "nach 30 Minuten"},
       }) {
    SCOPED_TRACE(c.name);
    ManualClock clock(DateTime::local(2025, 6, 1).microsecondsSinceEpoch());
    int polls = 0;
    auto sleep = [&](milliseconds d) {
      ++polls;
      if (c.clockMoves) clock.advanceMicros(d.count() * 1000);
    };
    try {
      frame::runFunctionAsync(backend::Functions(server), "deadline-slow", {}, c.interval, sleep,
                              c.deadline);
      ADD_FAILURE() << "no time-out";
    } catch (const frame::FunctionTimeout& e) {
      EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("nicht fertig"), std::string::npos) << e.what();
    }
    EXPECT_EQ(polls, c.polls);
  }
}

TEST_F(AsyncDeadline, AnExecutionThatEndsInTimeIsReturned) {
  // Generous: a busy machine may take seconds to start the execution's thread.
  constexpr milliseconds kDeadline{60000};
  int polls = 0;
  auto execution = frame::runFunctionAsync(
      backend::Functions(server), "deadline-quick", {}, milliseconds(20),
      [&](milliseconds d) {
        ++polls;
        std::this_thread::sleep_for(d);
      },
      kDeadline);
  EXPECT_EQ(execution["status"], "completed");
  EXPECT_EQ(execution["responseBody"], "{\"ok\":1}");
  EXPECT_LT(polls, kDeadline / milliseconds(20));  // it stopped asking once it was done
}

}  // namespace
}  // namespace korvanto::test
