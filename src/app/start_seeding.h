#pragma once
// A shop on a server gets its default statuses, handling types and tax rates when its
// owner or an administrator signs in and none are there yet, as the embedded shop gets
// them at the program's start. Once per shop and run, on a thread of its own; a failure
// is only logged (the next start tries again).
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace korvanto {

namespace backend {
class BackendClient;
}
class UserRepository;

class StartSeeding {
 public:
  StartSeeding(std::shared_ptr<backend::BackendClient> client,
               std::shared_ptr<UserRepository> users);
  ~StartSeeding();  // waits for a run still going
  StartSeeding(const StartSeeding&) = delete;
  StartSeeding& operator=(const StartSeeding&) = delete;

  // A shop was loaded; runs once per shop database.
  void storeLoaded(const std::string& databaseId, const std::string& storeId);
  // Waits for the run started last; its number of records written (-1: none ran, the user
  // may not, or it failed).
  int wait();

 private:
  std::shared_ptr<backend::BackendClient> client_;
  std::shared_ptr<UserRepository> users_;
  std::mutex mutex_;
  std::string done_;
  std::thread run_;
  std::shared_ptr<int> written_ = std::make_shared<int>(-1);
};

}  // namespace korvanto
