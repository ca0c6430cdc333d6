#pragma once
#include "packages/branch_repository/branch_repo.h"
#include "platform/backend/backend.h"

namespace korvanto {

// Branches in the shop's database; their letter paper in the letter-paper bucket.
class AppwriteBranchRepository : public BranchRepository {
 public:
  explicit AppwriteBranchRepository(const std::shared_ptr<backend::BackendClient>& client)
      : AppwriteBranchRepository(backend::Databases(client), backend::Realtime(client),
                                 backend::Storage(client)) {}
  AppwriteBranchRepository(backend::Databases databases, backend::Realtime realtime,
                           backend::Storage storage)
      : databases_(std::move(databases)),
        realtime_(std::move(realtime)),
        storage_(std::move(storage)) {}

  PagedResult<Branch> listBranchs(long long offset = 0) override;
  PagedResult<Branch> queryBranchs(const std::string& searchText, long long offset = 0) override;
  std::vector<Branch> listAllBranches() override;
  frame::StreamSubscription branch(std::function<void(std::optional<Branch>)> listener) override;
  std::optional<Branch> getBranchByUserId(const std::string& userId) override;
  Branch createBranch(const Branch& branch, const std::optional<std::string>& letterPaper) override;
  Branch updateBranch(const Branch& branch, const std::optional<std::string>& letterPaper,
                      std::optional<bool> removeLetterPaper = std::nullopt,
                      const std::optional<Branch>& base = std::nullopt) override;
  BranchUse branchUse(const Branch& branch) override;
  void deleteBranch(const Branch& branch) override;
  std::string getLetterPaper(const std::string& fileId) override;

 private:
  backend::Databases databases_;
  backend::Realtime realtime_;
  backend::Storage storage_;
};

}  // namespace korvanto
