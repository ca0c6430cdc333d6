#pragma once
// The branch editor: creates, changes or deletes one branch and its letter paper.
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "packages/branch_repository/branch_repo.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

enum class AddBranchStatus { initial, loading, loaded, saved, deleted, error };

struct AddBranchState {
  AddBranchStatus status = AddBranchStatus::initial;
  std::optional<Branch> branch;                // absent for a new one; after a save the stored one
  std::optional<std::string> pdfFile;          // the name of a picked, unsaved letter paper
  std::optional<std::string> bytes;            // its content
  std::optional<std::string> currentPdfBytes;  // the stored letter paper, once loaded
  bool removeOldPdf = false;                   // drop the stored letter paper at the next save
  std::optional<std::string> message;
  bool messageOverride = false;
  // Counted for the delete question; deleteAsked grows with every count, so the page
  // asks once per press even when the counts are the same.
  std::optional<BranchUse> deleteUse;
  long long deleteAsked = 0;
  int saves = 0;  // saves answered, so the page knows which state answers its own

  bool operator==(const AddBranchState&) const = default;
};

// The editor's own events; other editors have events of the same names.
namespace branch_editor {

struct LoadPdf {
  bool operator==(const LoadPdf&) const = default;
};
// The picker's path; none when cancelled.
struct ChangedPdf {
  std::optional<std::string> path;
  bool operator==(const branch_editor::ChangedPdf&) const = default;
};
struct DeletePdf {
  bool operator==(const DeletePdf&) const = default;
};
struct AddBranch {
  Branch branch;
  bool operator==(const AddBranch&) const = default;
};
struct EditBranch {
  Branch branch;
  bool operator==(const EditBranch&) const = default;
};
struct DeleteBranch {
  Branch branch;
  bool operator==(const DeleteBranch&) const = default;
};
// Counts what still belongs to the branch (deleteUse) before the page asks.
struct CountBranchUse {
  Branch branch;
  bool operator==(const CountBranchUse&) const = default;
};
using AddBranchEvent = std::variant<LoadPdf, ChangedPdf, DeletePdf, AddBranch, EditBranch,
                                    DeleteBranch, CountBranchUse>;

}  // namespace branch_editor
using AddBranchEvent = branch_editor::AddBranchEvent;

// Largest page side of a letter paper in points (A3); it is rendered at five pixels
// per point behind every document.
inline constexpr double kMaxLetterPaperSide = 1200;

// Throws a German error unless the bytes are a readable PDF of acceptable size whose
// first page is not oversized.
void checkLetterPaper(const std::string& bytes);

class AddBranchBloc : public Bloc<AddBranchEvent, AddBranchState> {
 public:
  AddBranchBloc(std::optional<Branch> branch, std::shared_ptr<BranchRepository> repository,
                BlocOptions options = {});
  ~AddBranchBloc() override;

 protected:
  void onEvent(const AddBranchEvent& event) override;

 private:
  void loadPdf();
  void changedPdf(const branch_editor::ChangedPdf& event);
  void deletePdf();
  void save(const Branch& branch, bool create);
  void remove(const Branch& branch);
  void countUse(const Branch& branch);
  // answer: the failure answers a save.
  void fail(const std::string& message, bool override, bool answer = false);

  std::shared_ptr<BranchRepository> repository_;
};

}  // namespace korvanto
