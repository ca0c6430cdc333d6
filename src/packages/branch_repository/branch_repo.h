#pragma once
// The shop's branches with their letter paper.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "packages/branch_repository/models/branch.h"
#include "packages/repository_frame/repository_frame.h"

namespace korvanto {

// Letter paper is rendered behind every document of its branch: larger files are refused.
inline constexpr std::size_t kMaxLetterPaperBytes = 10 * 1024 * 1024;

// Throws a German error unless the bytes look like a PDF of acceptable size. The pages
// themselves are checked where a PDF reader is at hand (the branch editor).
void checkLetterPaperBytes(const std::string& bytes);

// What still belongs to a branch: the workers it lists, the storage places and the jobs
// that name it.
struct BranchUse {
  long long workers = 0;
  long long storagePlaces = 0;
  long long jobs = 0;
  bool operator==(const BranchUse&) const = default;
};

class BranchRepository {
 public:
  virtual ~BranchRepository() = default;
  virtual PagedResult<Branch> listBranchs(long long offset = 0) = 0;
  virtual PagedResult<Branch> queryBranchs(const std::string& searchText, long long offset = 0) = 0;
  // Every branch by number, for badges and branch choices beyond the first page.
  virtual std::vector<Branch> listAllBranches() = 0;
  [[nodiscard]] virtual frame::StreamSubscription branch(
      std::function<void(std::optional<Branch>)> listener) = 0;
  // The branch that lists the user among its workers, if any.
  virtual std::optional<Branch> getBranchByUserId(const std::string& userId) = 0;
  // Letter paper must be a PDF below kMaxLetterPaperBytes (German error otherwise).
  virtual Branch createBranch(const Branch& branch,
                              const std::optional<std::string>& letterPaper) = 0;
  // New letter-paper bytes replace the old file; removeLetterPaper drops it. Writes the
  // editor's keys only: the workers (moved by the worker editor) stay as stored. With base
  // (the branch as the editor opened it) only the keys it changed, and
  // frame::ChangedElsewhere when one was changed meanwhile (no new file is left behind).
  virtual Branch updateBranch(const Branch& branch, const std::optional<std::string>& letterPaper,
                              std::optional<bool> removeLetterPaper = std::nullopt,
                              const std::optional<Branch>& base = std::nullopt) = 0;
  virtual BranchUse branchUse(const Branch& branch) = 0;
  // The letter-paper file stays in its bucket. Its workers and storage places are then
  // in no branch; jobs keep the branch's id (their badge shows no branch).
  virtual void deleteBranch(const Branch& branch) = 0;
  virtual std::string getLetterPaper(const std::string& fileId) = 0;
};

}  // namespace korvanto
