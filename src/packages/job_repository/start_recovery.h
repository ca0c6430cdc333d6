#pragma once
// After sign-in the saves that a program ended in the middle of are put right once per
// shop, on a thread of their own: the storage places and parts they held are free again
// before the first new save, and the window does not wait for it.
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace korvanto {

class JobRepository;

class StartRecovery {
 public:
  explicit StartRecovery(std::shared_ptr<JobRepository> jobs);
  ~StartRecovery();  // waits for a run still going
  StartRecovery(const StartRecovery&) = delete;
  StartRecovery& operator=(const StartRecovery&) = delete;

  // A shop was loaded (its store context is set); runs once per shop database.
  void storeLoaded(const std::string& databaseId);
  // Waits for the run started last.
  void wait();

 private:
  std::shared_ptr<JobRepository> jobs_;
  std::mutex mutex_;
  std::string done_;  // the shop database of the last run
  std::thread run_;
};

}  // namespace korvanto
