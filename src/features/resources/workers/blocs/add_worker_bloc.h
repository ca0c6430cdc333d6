#pragma once
// The worker editor: creates, changes or deletes one account of the shop's team, with
// its branch, administrator flag, password and profile picture.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "packages/branch_repository/models/branch.h"
#include "packages/store_repository/models/store.h"
#include "packages/worker_repository/models/worker.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

class BranchRepository;
class WorkerRepository;

enum class AddWorkerStatus { initial, loading, loaded, saved, deleted, error };

// An edit refused because fields it changed were changed at another place meanwhile.
struct WorkerConflict {
  WorkerAccount base;    // what the refused save started from
  WorkerAccount mine;    // what it wanted to store
  WorkerAccount theirs;  // as stored at the refusal
  std::vector<std::string> attributes;
  Store store;
  std::string password;
  // The names of the branches by id, for the question (its branches are ids).
  std::map<std::string, std::string> branchNames;
  bool operator==(const WorkerConflict&) const = default;

  // The worker to save onto theirs: their fields with this page's changes, the
  // conflicting ones this page's own only when the user keeps them.
  WorkerAccount resolved(bool keepMine) const;
};

struct AddWorkerState {
  AddWorkerStatus status = AddWorkerStatus::initial;
  std::optional<Worker> worker;  // none until a new worker is saved
  // The worker and its branch as the page opened or last saved them: an edit writes
  // only what differs from it.
  std::optional<WorkerAccount> base;
  // The page asks which version to keep (ResolveWorkerConflict).
  std::optional<WorkerConflict> conflict;
  bool admin = false;
  std::optional<Branch> branch;
  std::optional<std::string> image;  // the picture shown
  bool changedImage = false;
  // The shop has no branch yet, so the branch field can offer none.
  bool noBranch = false;
  bool removedImage = false;
  std::optional<std::string> message;
  bool messageOverride = false;

  // The picture from the cache of the shop's profile pictures.
  static AddWorkerState inital(std::optional<Branch> branch, std::optional<Worker> worker);
  int saves = 0;  // saves answered, so the page knows which state answers its own

  bool operator==(const AddWorkerState&) const = default;
};

// The editor's own events; other editors have events of the same names.
namespace worker_editor {

struct AddWorker {
  Worker worker;
  Store store;
  std::string password;
  bool operator==(const AddWorker&) const = default;
};
struct EditWorker {
  Worker worker;
  Store store;
  std::string password;
  bool operator==(const EditWorker&) const = default;
};
struct DeleteWorker {
  Worker worker;
  bool operator==(const DeleteWorker&) const = default;
};
struct DataChanged {
  std::optional<Branch> branch;
  std::optional<bool> admin;
  bool operator==(const DataChanged&) const = default;
};
struct UploadProfilePicture {
  std::string path;
  bool operator==(const UploadProfilePicture&) const = default;
};
struct RemoveProfilePicture {
  bool operator==(const RemoveProfilePicture&) const = default;
};
// The user's answer to a conflict: keep the other version of the conflicting fields or
// store their own; their other changes are stored either way.
struct ResolveWorkerConflict {
  bool keepMine = false;
  bool operator==(const ResolveWorkerConflict&) const = default;
};
// Finds out whether the shop has any branch at all (noBranch).
struct CheckBranches {
  bool operator==(const CheckBranches&) const = default;
};
using AddWorkerEvent =
    std::variant<AddWorker, EditWorker, DeleteWorker, DataChanged, UploadProfilePicture,
                 RemoveProfilePicture, CheckBranches, ResolveWorkerConflict>;

}  // namespace worker_editor
using AddWorkerEvent = worker_editor::AddWorkerEvent;

class AddWorkerBloc : public Bloc<AddWorkerEvent, AddWorkerState> {
 public:
  // branches: for CheckBranches; none: the check does nothing.
  AddWorkerBloc(std::optional<Branch> branch, std::shared_ptr<WorkerRepository> workers,
                std::optional<Worker> worker, std::shared_ptr<BranchRepository> branches = nullptr,
                BlocOptions options = {});
  ~AddWorkerBloc() override;

 protected:
  void onEvent(const AddWorkerEvent& event) override;

 private:
  void upload(const std::string& path);
  // branch: the one to store; base: what the edit started from (none: the state's).
  void save(const Worker& worker, const Store& store, const std::string& password, bool create,
            const std::optional<Branch>& branch, const std::optional<WorkerAccount>& base);
  void remove(const Worker& worker);
  // answer: the failure answers a save.
  void fail(const std::string& message, bool override, bool answer = false);

  std::shared_ptr<WorkerRepository> workers_;
  std::shared_ptr<BranchRepository> branches_;
};

}  // namespace korvanto
