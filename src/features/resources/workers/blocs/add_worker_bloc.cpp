/*
 * Handles the events of the worker editor: it calls the repositories and emits the outcome as
 * states. The state keeps a base, the account as last stored, which an update sends along. If the
 * repository reports a change made elsewhere, the state receives a conflict with the base, the
 * page's version and the stored one; the user's answer merges them and goes through save() again.
 * Picture changes are only marked in the state until a save carries them out. Each answered save
 * raises a counter, conflicts and failures included.
 */
#include "features/resources/workers/blocs/add_worker_bloc.h"

#include <QFile>

#include "components/image_sources.h"
#include "core/cache.h"
#include "core/logger.h"
#include "features/resources/common/no_branch_hint.h"
#include "packages/branch_repository/branch_repo.h"
#include "packages/repository_frame/record_merge.h"
#include "packages/store_repository/store_repo.h"
#include "packages/worker_repository/worker_repo.h"

namespace korvanto {

using namespace worker_editor;

// Carries the changes between base and mine over to theirs. The two answers differ only in the
// last argument: an empty list when the page's version is kept, otherwise the attributes reported
// as clashing.
WorkerAccount WorkerConflict::resolved(bool keepMine) const {
  WorkerAccount out = WorkerAccount::fromJson(
      frame::rebasedChanges(base.toJson(), mine.toJson(), theirs.toJson(),
                            keepMine ? std::vector<std::string>{} : attributes));
  // The stored form holds no picture: the page's stays.
  out.worker.id = mine.worker.id;
  out.worker.profilePicture = mine.worker.profilePicture;
  out.worker.profilePictureId = mine.worker.profilePictureId;
  return out;
}

AddWorkerState AddWorkerState::inital(std::optional<Branch> branch, std::optional<Worker> worker) {
  AddWorkerState s;
  s.admin = worker && worker->admin;
  s.branch = std::move(branch);
  if (worker) {
    // A cached picture takes precedence over the one in the record. The count() check comes first
    // because at() throws for an id that is not in the map.
    if (auto cached = cache().get<ProfilePictures>("profilePictures");
        cached && cached->count(worker->id))
      s.image = cached->at(worker->id);
    else if (worker->profilePicture)
      s.image = worker->profilePicture;
  }
  // Must come before the next line, which moves the worker out. Without a branch the base holds an
  // empty branch id; a new worker has no base at all.
  if (worker) s.base = WorkerAccount{*worker, s.branch ? s.branch->id : std::string()};
  s.worker = std::move(worker);
  return s;
}

AddWorkerBloc::AddWorkerBloc(std::optional<Branch> branch,
                             std::shared_ptr<WorkerRepository> workers,
                             std::optional<Worker> worker,
                             std::shared_ptr<BranchRepository> branches, BlocOptions options)
    : Bloc(AddWorkerState::inital(std::move(branch), std::move(worker)), options),
      workers_(std::move(workers)),
      branches_(std::move(branches)) {}

AddWorkerBloc::~AddWorkerBloc() {
  close();
}

void AddWorkerBloc::onEvent(const AddWorkerEvent& event) {
  std::visit(overloaded{[this](const AddWorker& e) {
                          save(e.worker, e.store, e.password, true, state().branch, std::nullopt);
                        },
                        [this](const EditWorker& e) {
                          // No base is given, so save() falls back to the one in the state.
                          save(e.worker, e.store, e.password, false, state().branch, std::nullopt);
                        },
                        [this](const ResolveWorkerConflict& e) {
                          // A copy is needed: save() receives references to its store and password
                          // and clears the conflict in the state while still using them.
                          const auto conflict = state().conflict;
                          if (!conflict) {  // still an answer: the page waits for one
                            AddWorkerState next = state();
                            ++next.saves;
                            emit(std::move(next));
                            return;
                          }
                          const WorkerAccount resolved = conflict->resolved(e.keepMine);
                          // The branch kept may be the other one: sent by its id, shown
                          // as stored after the save.
                          std::optional<Branch> branch = state().branch;
                          // If the merged id matches the current branch, the full record is kept.
                          // Otherwise the substitute carries nothing but the id, and save() turns
                          // an empty id into no branch after storing.
                          if (!branch || branch->id != resolved.branchId) {
                            branch = Branch{};
                            branch->id = resolved.branchId;
                          }
                          // The base is now theirs, the version the merge was built on, instead of
                          // the older one in the state.
                          save(resolved.worker, conflict->store, conflict->password, false, branch,
                               conflict->theirs);
                        },
                        [this](const DeleteWorker& e) { remove(e.worker); },
                        [this](const DataChanged& e) {
                          AddWorkerState next = state();
                          next.status = AddWorkerStatus::loaded;
                          next.branch = e.branch;
                          // An event without this value leaves the flag as it is, so a change of
                          // branch alone does not reset it. The branch, in contrast, is
                          // overwritten each time.
                          if (e.admin) next.admin = *e.admin;
                          next.messageOverride = false;
                          emit(std::move(next));
                        },
                        [this](const UploadProfilePicture& e) { upload(e.path); },
                        [this](const RemoveProfilePicture&) {
                          AddWorkerState next = state();
                          next.image.reset();
                          // Removing and replacing exclude each other: this clears changedImage
                          // and upload() clears removedImage, so an update never asks for both.
                          next.removedImage = true;
                          next.changedImage = false;
                          next.messageOverride = false;
                          emit(std::move(next));
                        },
                        [this](const worker_editor::CheckBranches&) {
                          if (!branches_) return;
                          const std::optional<bool> none = shopHasNoBranch(*branches_);
                          if (!none || state().noBranch == *none) return;
                          AddWorkerState next = state();
                          next.noBranch = *none;
                          emit(std::move(next));
                        }},
             event);
}

void AddWorkerBloc::fail(const std::string& message, bool override, bool answer) {
  AddWorkerState next = state();
  if (answer) ++next.saves;
  next.status = AddWorkerStatus::error;
  next.message = message;
  next.messageOverride = override;
  emit(std::move(next));
}

// Nothing is sent here. The picture waits in the state with changedImage set until save() passes
// it on; if it cannot be read, the previous picture stays.
void AddWorkerBloc::upload(const std::string& path) {
  AddWorkerState loading = state();
  loading.status = AddWorkerStatus::loading;
  loading.messageOverride = false;
  emit(loading);
  // A readable PNG or JPEG of bounded size: the picture is shown in every list.
  const PickedImages picked = readPickedImages({QString::fromStdString(path)});
  if (picked.images.empty()) {
    // The list of reasons may be empty too, and front() on an empty list is undefined, hence the
    // fixed text.
    const std::string reason = picked.skipped.isEmpty() ? std::string("nicht lesbar")
                                                        : picked.skipped.front().toStdString();
    logger().e(reason);
    fail("Ausgewähltes Bild kann nicht verwendet werden (" + reason + ")", true);
    return;
  }
  AddWorkerState next = state();
  next.status = AddWorkerStatus::loaded;
  next.image = picked.images.front().toStdString();
  next.changedImage = true;
  next.removedImage = false;
  emit(std::move(next));
}

void AddWorkerBloc::save(const Worker& worker, const Store& store, const std::string& password,
                         bool create, const std::optional<Branch>& branch,
                         const std::optional<WorkerAccount>& base) {
  AddWorkerState loading = state();
  loading.status = AddWorkerStatus::loading;
  loading.messageOverride = false;
  // A new save drops the pending question; if it clashes again, the handler below builds a fresh
  // conflict.
  loading.conflict.reset();
  emit(loading);
  // A create has no base. For an update, a base passed in by a conflict answer wins over the one
  // in the state.
  const std::optional<WorkerAccount> from = create ? std::nullopt : base ? base : loading.base;
  try {
    const AddWorkerState current = state();
    // Thrown inside the try so that a missing branch ends in the general handler and counts as an
    // answer. It also guarantees that branch is set when the conflict handler reads its id.
    if (!branch) throw std::runtime_error("Es muss eine Filiale ausgewählt werden");
    // An update gets the picture only if it was changed in this editor, and a removal travels as
    // its own flag. A create passes whatever picture the state holds.
    Worker stored =
        create ? workers_->createWorker(worker, password, store, *branch, current.image)
               : workers_->updateWorker(worker, store, *branch, current.removedImage, password,
                                        current.changedImage ? current.image : std::nullopt, from);
    std::optional<Branch> storedBranch = branch;
    if (storedBranch->id.empty()) storedBranch.reset();
    // Another place may have moved the worker meanwhile: the branch as stored now.
    if (from && branches_) {
      // Has its own try because the worker is already stored: a failed lookup is logged and must
      // not turn the save into an error. If nothing is found, the branch that was sent stays.
      try {
        if (auto listed = branches_->getBranchByUserId(stored.id)) storedBranch = listed;
      } catch (const std::exception& e) {
        logger().e("Filiale des Mitarbeiters nicht lesbar ", e);
      }
    }
    AddWorkerState next = state();
    next.status = AddWorkerStatus::saved;
    next.worker = stored;
    next.admin = stored.admin;
    next.branch = storedBranch;
    // Becomes the base of the next update. It comes after worker and admin are set, since stored
    // is moved from here.
    next.base = WorkerAccount{std::move(stored), storedBranch ? storedBranch->id : std::string()};
    next.changedImage = false;
    next.removedImage = false;
    next.message.reset();
    ++next.saves;
    emit(std::move(next));
  } catch (const frame::ChangedElsewhere& e) {
    logger().i("Mitarbeiter nicht gespeichert: an anderer Stelle geändert");
    // Reading the stored account can throw. There is then no conflict to show and the original
    // message is reported; next was not emitted, so fail() still raises saves only once.
    try {
      AddWorkerState next = state();
      next.status = AddWorkerStatus::error;
      next.message =
          "Der Mitarbeiter wurde an anderer Stelle geändert und deshalb nicht "
          "gespeichert.";
      next.messageOverride = true;
      // Keeps store and password as well, so that the answer to the question needs to carry only
      // the choice. Without a base, the page's own version fills that role.
      next.conflict = WorkerConflict{from.value_or(WorkerAccount{worker, branch->id}),
                                     WorkerAccount{worker, branch->id},
                                     WorkerAccount::fromJson(e.stored()),
                                     e.attributes(),
                                     store,
                                     password};
      if (branches_) {
        try {
          for (const Branch& b : branches_->listAllBranches())
            next.conflict->branchNames[b.id] = b.name;
        } catch (const std::exception& unreadable) {
          logger().e("Filialen nicht lesbar ", unreadable);  // the question shows ids then
        }
      }
      ++next.saves;
      emit(std::move(next));
    } catch (const std::exception& unreadable) {
      logger().e("Fehler beim Bearbeiten eines Mitarbeiters ", unreadable);
      fail(e.what(), true, true);
    }
  } catch (const std::exception& e) {
    logger().e(create ? "Fehler beim Erstellen eines Mitarbeiters "
                      : "Fehler beim Bearbeiten eines Mitarbeiters ",
               e);
    fail(e.what(), false, true);
  }
}

// Neither outcome raises saves, as no save is being answered. After a failure the worker and the
// unsaved input remain in the state.
void AddWorkerBloc::remove(const Worker& worker) {
  AddWorkerState loading = state();
  loading.status = AddWorkerStatus::loading;
  emit(loading);
  try {
    workers_->deleteWorker(worker);
    AddWorkerState next = state();
    next.status = AddWorkerStatus::deleted;
    emit(std::move(next));
  } catch (const std::exception& e) {
    logger().e("Fehler beim Löschen eines Mitarbeiters ", e);
    fail(std::string("Beim Löschen des Mitarbeiters ist ein Fehler aufgetreten (") + e.what() + ")",
         true);
  }
}

}  // namespace korvanto
