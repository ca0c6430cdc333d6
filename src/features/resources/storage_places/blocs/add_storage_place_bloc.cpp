/*
 * Turns the editor's events into repository calls and reports each outcome as a new state for one
 * storage place. A handler copies the current state, changes what it needs and emits the copy, so
 * earlier input such as the chosen branch carries over. The device groups must be loaded before a
 * save is accepted. Exceptions from loading, saving, freeing and deleting become an error state
 * with a message. The count of answered saves lets the page match a state to the save it sent.
 */
#include "features/resources/storage_places/blocs/add_storage_place_bloc.h"

#include <algorithm>

#include "core/logger.h"
#include "features/resources/common/no_branch_hint.h"
#include "packages/branch_repository/branch_repo.h"
#include "packages/device_repository/device_repo.h"
#include "packages/storage_place_repository/storage_place_repo.h"

namespace korvanto {

using namespace storage_place_editor;

AddStoragePlaceBloc::AddStoragePlaceBloc(std::shared_ptr<BranchRepository> branches,
                                         std::shared_ptr<DeviceRepository> devices,
                                         std::shared_ptr<StoragePlaceRepository> places,
                                         std::optional<StoragePlace> place, BlocOptions options)
    : Bloc(AddStoragePlaceState{.storagePlace = place}, options),
      branches_(std::move(branches)),
      devices_(std::move(devices)),
      places_(std::move(places)),
      opened_(std::move(place)) {}

AddStoragePlaceBloc::~AddStoragePlaceBloc() {
  // Closing in this destructor happens while the repositories and opened_ still exist; by the time
  // the base destructor runs they are gone.
  close();
}

void AddStoragePlaceBloc::onEvent(const AddStoragePlaceEvent& event) {
  std::visit(overloaded{[this](const SelectGroups&) { selectGroups(); },
                        [this](const BranchChanged& e) {
                          AddStoragePlaceState next = state();
                          next.status = AddStoragePlaceStatus::loaded;
                          next.branch = e.branch;
                          next.messageOverride = false;
                          emit(std::move(next));
                        },
                        [this](const GroupsChanged& e) { toggle(e.group); },
                        [this](const ListDeviceGroups&) { listGroups(); },
                        [this](const CheckBranches&) { checkBranches(); },
                        [this](const ForceFreeStoragePlace&) { forceFree(); },
                        [this](const AddStoragePlace& e) { save(e.place, true); },
                        [this](const EditStoragePlace& e) { save(e.place, false); },
                        [this](const DeleteStoragePlace& e) { remove(e.place); }},
             event);
}

void AddStoragePlaceBloc::emitStatus(AddStoragePlaceStatus status) {
  AddStoragePlaceState next = state();
  next.status = status;
  next.messageOverride = false;
  emit(std::move(next));
}

// Keeps the rest of the state, so ticks and the stored place survive an error. Only save() passes
// answer; a failed load, freeing or deletion leaves the count alone and is not taken for the reply
// to a save.
void AddStoragePlaceBloc::fail(const std::string& message, bool override, bool answer) {
  AddStoragePlaceState next = state();
  if (answer) ++next.saves;
  next.status = AddStoragePlaceStatus::error;
  next.message = message;
  next.messageOverride = override;
  emit(std::move(next));
}

void AddStoragePlaceBloc::listGroups() {
  emitStatus(AddStoragePlaceStatus::loading);
  try {
    std::vector<std::string> groups;
    // Keeps the first of equal names in the given order: A, B, A becomes A, B. Ticks go by name,
    // so a duplicate would show two tiles that tick together.
    for (auto& g : devices_->listDeviceGroups())
      if (std::find(groups.begin(), groups.end(), g) == groups.end()) groups.push_back(g);
    AddStoragePlaceState next = state();
    next.status = AddStoragePlaceStatus::loaded;
    next.groups = std::move(groups);
    emit(std::move(next));
  } catch (const std::exception& e) {
    logger().e(e.what());
    fail(e.what(), false);
    return;
  }
  selectGroups();
}

// Resets the ticks to the place the editor was opened with, not to the one last saved. Only names
// in the loaded list are taken: groups A, B with allowed B, C give B.
void AddStoragePlaceBloc::selectGroups() {
  AddStoragePlaceState next = state();
  if (next.groups) {
    next.selectedGroups.clear();
    if (opened_)
      for (const auto& g : *next.groups)
        if (std::find(opened_->allowedGroups.begin(), opened_->allowedGroups.end(), g) !=
            opened_->allowedGroups.end())
          next.selectedGroups.push_back(g);
  }
  next.status = AddStoragePlaceStatus::loaded;
  emit(std::move(next));
}

void AddStoragePlaceBloc::checkBranches() {
  if (!branches_) return;
  const std::optional<bool> none = shopHasNoBranch(*branches_);
  // The status is left as it is, so this check neither ends a loading display nor clears an error.
  if (!none || state().noBranch == *none) return;
  AddStoragePlaceState next = state();
  next.noBranch = *none;
  emit(std::move(next));
}

void AddStoragePlaceBloc::toggle(const std::string& group) {
  AddStoragePlaceState next = state();
  // One event both ticks and unticks: with A, B selected, B leaves A, and C gives A, B, C. The
  // order is that of ticking.
  auto it = std::find(next.selectedGroups.begin(), next.selectedGroups.end(), group);
  if (it != next.selectedGroups.end())
    next.selectedGroups.erase(it);
  else
    next.selectedGroups.push_back(group);
  next.status = AddStoragePlaceStatus::loaded;
  next.messageOverride = false;
  emit(std::move(next));
}

// Refusal, success and a caught failure each raise saves once; the page holds back further saves
// until its own is answered.
void AddStoragePlaceBloc::save(const StoragePlace& place, bool create) {
  // Without the groups the selection is empty: saving would drop the place's limits.
  if (!state().groups) {
    fail(
        "Die Gerätegruppen sind noch nicht geladen. Das Lagerfach kann erst danach gespeichert "
        "werden.",
        true, true);
    return;
  }
  emitStatus(AddStoragePlaceStatus::loading);
  try {
    // Against the place as the editor read it: a change made elsewhere meanwhile stays.
    auto stored = create ? places_->createStoragePlace(place)
                         : places_->updateStoragePlace(place, state().storagePlace);
    AddStoragePlaceState next = state();
    next.status = AddStoragePlaceStatus::saved;
    // The groups as stored: a change made elsewhere is not undone by the next save.
    next.selectedGroups = stored.allowedGroups;
    // From here on the state has a place, so the page's next save is an edit even after a create,
    // and this version is what it is compared with.
    next.storagePlace = std::move(stored);
    next.message.reset();
    next.messageOverride = false;
    ++next.saves;
    emit(std::move(next));
  } catch (const std::exception& e) {
    logger().e(e.what());
    fail(e.what(), false, true);
  }
}

void AddStoragePlaceBloc::forceFree() {
  const auto place = state().storagePlace;
  if (!place) return;
  emitStatus(AddStoragePlaceStatus::loading);
  try {
    places_->freeStoragePlace(place->id);
    AddStoragePlaceState next = state();
    next.status = AddStoragePlaceStatus::saved;
    // The freed place is built from the copy taken before the call. The status is saved, yet saves
    // stays, because no form save is being answered.
    next.storagePlace = place->freed();
    emit(std::move(next));
  } catch (const std::exception& e) {
    logger().e("Fehler beim erzwingenden freien ", e);
    fail(std::string("Lagerfach konnte nicht geleert werden (") + e.what() + ")", true);
  }
}

void AddStoragePlaceBloc::remove(const StoragePlace& place) {
  emitStatus(AddStoragePlaceStatus::loading);
  try {
    places_->deleteStoragePlace(place);
    emitStatus(AddStoragePlaceStatus::deleted);
  } catch (const std::exception& e) {
    logger().e(e.what());
    fail(std::string("Beim Löschen des Lagerfachs ist ein Fehler aufgetreten (") + e.what() + ")",
         true);
  }
}

}  // namespace korvanto
