#pragma once
// The storage-place editor: creates, changes, deletes or force-frees one place.
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "packages/branch_repository/models/branch.h"
#include "packages/storage_place_repository/models/storage_place.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

class BranchRepository;
class DeviceRepository;
class StoragePlaceRepository;

enum class AddStoragePlaceStatus { initial, loading, loaded, saved, deleted, error };

struct AddStoragePlaceState {
  AddStoragePlaceStatus status = AddStoragePlaceStatus::initial;
  std::optional<StoragePlace> storagePlace;  // absent for a new one
  std::optional<Branch> branch;
  std::optional<std::vector<std::string>> groups;  // every device group, once loaded
  std::vector<std::string> selectedGroups;
  // The shop has no branch yet, so the branch field can offer none.
  bool noBranch = false;
  bool messageOverride = false;
  std::optional<std::string> message;
  int saves = 0;  // saves answered, so the page knows which state answers its own

  bool operator==(const AddStoragePlaceState&) const = default;
};

// The editor's own events; other editors have events of the same names.
namespace storage_place_editor {

struct SelectGroups {
  bool operator==(const SelectGroups&) const = default;
};
struct BranchChanged {
  std::optional<Branch> branch;
  bool operator==(const BranchChanged&) const = default;
};
struct GroupsChanged {
  std::string group;
  bool operator==(const GroupsChanged&) const = default;
};
struct ListDeviceGroups {
  bool operator==(const ListDeviceGroups&) const = default;
};
// Finds out whether the shop has any branch at all (noBranch).
struct CheckBranches {
  bool operator==(const CheckBranches&) const = default;
};
struct ForceFreeStoragePlace {
  bool operator==(const ForceFreeStoragePlace&) const = default;
};
struct AddStoragePlace {
  StoragePlace place;
  bool operator==(const AddStoragePlace&) const = default;
};
struct EditStoragePlace {
  StoragePlace place;
  bool operator==(const EditStoragePlace&) const = default;
};
struct DeleteStoragePlace {
  StoragePlace place;
  bool operator==(const DeleteStoragePlace&) const = default;
};
using AddStoragePlaceEvent =
    std::variant<SelectGroups, BranchChanged, GroupsChanged, ListDeviceGroups, CheckBranches,
                 ForceFreeStoragePlace, AddStoragePlace, EditStoragePlace, DeleteStoragePlace>;

}  // namespace storage_place_editor
using AddStoragePlaceEvent = storage_place_editor::AddStoragePlaceEvent;

class AddStoragePlaceBloc : public Bloc<AddStoragePlaceEvent, AddStoragePlaceState> {
 public:
  AddStoragePlaceBloc(std::shared_ptr<BranchRepository> branches,
                      std::shared_ptr<DeviceRepository> devices,
                      std::shared_ptr<StoragePlaceRepository> places,
                      std::optional<StoragePlace> place, BlocOptions options = {});
  ~AddStoragePlaceBloc() override;

 protected:
  void onEvent(const AddStoragePlaceEvent& event) override;

 private:
  void listGroups();
  void selectGroups();
  void checkBranches();
  void toggle(const std::string& group);
  void save(const StoragePlace& place, bool create);
  void forceFree();
  void remove(const StoragePlace& place);
  void emitStatus(AddStoragePlaceStatus status);
  // answer: the failure answers a save.
  void fail(const std::string& message, bool override, bool answer = false);

  std::shared_ptr<BranchRepository> branches_;
  std::shared_ptr<DeviceRepository> devices_;
  std::shared_ptr<StoragePlaceRepository> places_;
  std::optional<StoragePlace> opened_;
};

}  // namespace korvanto
