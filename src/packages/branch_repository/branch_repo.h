#pragma once
// The shop's branches with their letter paper.
#include <functional>
#include <optional>
#include <string>

#include "packages/branch_repository/models/branch.h"
#include "packages/repository_frame/repository_frame.h"

namespace korvanto {

class BranchRepository {
 public:
  virtual ~BranchRepository() = default;
  virtual PagedResult<Branch> listBranchs(long long offset = 0) = 0;
  virtual PagedResult<Branch> queryBranchs(const std::string& searchText, long long offset = 0) = 0;
  [[nodiscard]] virtual frame::StreamSubscription branch(
      std::function<void(std::optional<Branch>)> listener) = 0;
  // The branch that lists the user among its workers, if any.
  virtual std::optional<Branch> getBranchByUserId(const std::string& userId) = 0;
  virtual Branch createBranch(const Branch& branch,
                              const std::optional<std::string>& letterPaper) = 0;
  // New letter-paper bytes replace the old file; removeLetterPaper drops it.
  virtual Branch updateBranch(const Branch& branch, const std::optional<std::string>& letterPaper,
                              std::optional<bool> removeLetterPaper = std::nullopt) = 0;
  // The letter-paper file stays in its bucket.
  virtual void deleteBranch(const Branch& branch) = 0;
  virtual std::string getLetterPaper(const std::string& fileId) = 0;
};

}  // namespace korvanto
