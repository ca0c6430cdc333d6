#include "app/start_seeding.h"

#include "core/logger.h"
#include "functions/shop_defaults.h"
#include "packages/user_repository/user_repo.h"
#include "platform/backend/backend.h"

namespace korvanto {

StartSeeding::StartSeeding(std::shared_ptr<backend::BackendClient> client,
                           std::shared_ptr<UserRepository> users)
    : client_(std::move(client)), users_(std::move(users)) {}

StartSeeding::~StartSeeding() {
  wait();
}

void StartSeeding::storeLoaded(const std::string& databaseId, const std::string& storeId) {
  std::lock_guard lock(mutex_);
  if (!client_ || !users_ || databaseId.empty() || databaseId == done_) return;
  done_ = databaseId;
  if (run_.joinable()) run_.join();
  auto written = std::make_shared<int>(-1);
  written_ = written;
  run_ = std::thread([client = client_, users = users_, databaseId, storeId, written] {
    try {
      // Workers may not change the shop's statuses, handling types and rates.
      if (!users->getCurrentMyUser().admin) return;
      *written = provisioning::seedSignedInShop(*client, databaseId, storeId);
      if (*written) logger().i("Standardeinträge des Shops ergänzt: " + std::to_string(*written));
    } catch (const std::exception& e) {
      logger().e("Fehler beim Ergänzen der Standardeinträge des Shops ", e);
    }
  });
}

int StartSeeding::wait() {
  std::lock_guard lock(mutex_);
  if (run_.joinable()) run_.join();
  return *written_;
}

}  // namespace korvanto
