#include "features/resources/workers/blocs/add_worker_bloc.h"

#include <QFile>

#include "components/image_sources.h"
#include "core/cache.h"
#include "core/logger.h"
#include "features/resources/common/no_branch_hint.h"
#include "packages/store_repository/store_repo.h"
#include "packages/worker_repository/worker_repo.h"

namespace korvanto {

using namespace worker_editor;

AddWorkerState AddWorkerState::inital(std::optional<Branch> branch, std::optional<Worker> worker) {
  AddWorkerState s;
  s.admin = worker && worker->admin;
  s.branch = std::move(branch);
  if (worker) {
    if (auto cached = cache().get<ProfilePictures>("profilePictures");
        cached && cached->count(worker->id))
      s.image = cached->at(worker->id);
    else if (worker->profilePicture)
      s.image = worker->profilePicture;
  }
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
  std::visit(overloaded{[this](const AddWorker& e) { save(e.worker, e.store, e.password, true); },
                        [this](const EditWorker& e) { save(e.worker, e.store, e.password, false); },
                        [this](const DeleteWorker& e) { remove(e.worker); },
                        [this](const DataChanged& e) {
                          AddWorkerState next = state();
                          next.status = AddWorkerStatus::loaded;
                          next.branch = e.branch;
                          if (e.admin) next.admin = *e.admin;
                          next.messageOverride = false;
                          emit(std::move(next));
                        },
                        [this](const UploadProfilePicture& e) { upload(e.path); },
                        [this](const RemoveProfilePicture&) {
                          AddWorkerState next = state();
                          next.image.reset();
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

void AddWorkerBloc::fail(const std::string& message, bool override) {
  AddWorkerState next = state();
  next.status = AddWorkerStatus::error;
  next.message = message;
  next.messageOverride = override;
  emit(std::move(next));
}

void AddWorkerBloc::upload(const std::string& path) {
  AddWorkerState loading = state();
  loading.status = AddWorkerStatus::loading;
  loading.messageOverride = false;
  emit(loading);
  // A readable PNG or JPEG of bounded size: the picture is shown in every list.
  const PickedImages picked = readPickedImages({QString::fromStdString(path)});
  if (picked.images.empty()) {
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
                         bool create) {
  AddWorkerState loading = state();
  loading.status = AddWorkerStatus::loading;
  loading.messageOverride = false;
  emit(loading);
  try {
    const AddWorkerState current = state();
    if (!current.branch) throw std::runtime_error("Es muss eine Filiale ausgewählt werden");
    Worker stored =
        create
            ? workers_->createWorker(worker, password, store, *current.branch, current.image)
            : workers_->updateWorker(worker, store, *current.branch, current.removedImage, password,
                                     current.changedImage ? current.image : std::nullopt);
    AddWorkerState next = state();
    next.status = AddWorkerStatus::saved;
    next.worker = std::move(stored);
    next.changedImage = false;
    next.removedImage = false;
    next.message.reset();
    emit(std::move(next));
  } catch (const std::exception& e) {
    logger().e(create ? "Fehler beim Erstellen eines Mitarbeiters "
                      : "Fehler beim Bearbeiten eines Mitarbeiters ",
               e);
    fail(e.what(), false);
  }
}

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
