#pragma once
// The worker editor: creates, changes or deletes one account of the shop's team, with
// its branch, administrator flag, password and profile picture.
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "packages/branch_repository/models/branch.h"
#include "packages/store_repository/models/store.h"
#include "packages/worker_repository/models/worker.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

class BranchRepository;
class WorkerRepository;

enum class AddWorkerStatus { initial, loading, loaded, saved, deleted, error };

struct AddWorkerState {
  AddWorkerStatus status = AddWorkerStatus::initial;
  std::optional<Worker> worker;  // none until a new worker is saved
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
// Finds out whether the shop has any branch at all (noBranch).
struct CheckBranches {
  bool operator==(const CheckBranches&) const = default;
};
using AddWorkerEvent = std::variant<AddWorker, EditWorker, DeleteWorker, DataChanged,
                                    UploadProfilePicture, RemoveProfilePicture, CheckBranches>;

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
  void save(const Worker& worker, const Store& store, const std::string& password, bool create);
  void remove(const Worker& worker);
  void fail(const std::string& message, bool override);

  std::shared_ptr<WorkerRepository> workers_;
  std::shared_ptr<BranchRepository> branches_;
};

}  // namespace korvanto
