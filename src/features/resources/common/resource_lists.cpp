#include "features/resources/common/resource_lists.h"

#include "packages/branch_repository/branch_repo.h"
#include "packages/loaner_repository/loaner_repo.h"
#include "packages/maintenance_repository/maintenance_repo.h"
#include "packages/storage_place_repository/storage_place_repo.h"
#include "packages/worker_repository/worker_repo.h"

namespace korvanto {

ResourceListSource<Branch> branchListSource(std::shared_ptr<BranchRepository> branches) {
  ResourceListSource<Branch> s;
  s.load = [branches](const ResourcePageRequest& r) {
    return r.query.empty() ? branches->listBranchs(r.offset)
                           : branches->queryBranchs(r.query, r.offset);
  };
  s.watch = [branches](std::function<void()> changed) {
    return branches->branch([changed](const std::optional<Branch>&) { changed(); });
  };
  s.loadFailure = "Fehler beim Laden der Filialen ";
  return s;
}

ResourceListSource<StoragePlace> storagePlaceListSource(
    std::shared_ptr<BranchRepository> branches, std::shared_ptr<StoragePlaceRepository> places) {
  ResourceListSource<StoragePlace> s;
  s.load = [places](const ResourcePageRequest& r) {
    if (r.query.empty()) return places->listStoragePlaces(r.branchId, r.offset, r.showAllBranches);
    return places->queryStoragePlaces(r.query, r.branchId, r.showAllBranches, {.offset = r.offset});
  };
  s.watch = [places](std::function<void()> changed) {
    return places->storagePlace([changed](const std::optional<StoragePlace>&) { changed(); });
  };
  s.csvRows = [places] { return places->generateCsvRows(); };
  s.branches = [branches] { return branches->listAllBranches(); };
  s.loadFailure = "Fehler beim Laden der Lagerfächer ";
  s.exportFailure = "Fehler beim Exportieren der Lagerfächer ";
  return s;
}

ResourceListSource<Worker> workerListSource(std::shared_ptr<BranchRepository> branches,
                                            std::shared_ptr<WorkerRepository> workers,
                                            std::function<Store()> store) {
  ResourceListSource<Worker> s;
  s.load = [workers, store](const ResourcePageRequest&) {
    return workers->listWorkers(store ? store() : Store{});
  };
  s.branches = [branches] { return branches->listAllBranches(); };
  s.loadFailure = "Fehler beim Laden der Mitarbeiter ";
  return s;
}

ResourceListSource<Loaner> loanerListSource(std::shared_ptr<LoanerRepository> loaners) {
  ResourceListSource<Loaner> s;
  s.load = [loaners](const ResourcePageRequest& r) {
    return r.query.empty() ? loaners->listLoaners(r.offset)
                           : loaners->queryLoaners(r.query, r.offset);
  };
  s.watch = [loaners](std::function<void()> changed) {
    return loaners->loaner([changed](const std::optional<Loaner>&) { changed(); });
  };
  s.csvRows = [loaners] { return loaners->generateCsvRows(); };
  s.loadFailure = "Fehler beim Laden der Leihgeräte ";
  s.exportFailure = "Fehler beim Exportieren der Leihgeräte ";
  return s;
}

ResourceListSource<Maintenance> maintenanceListSource(
    std::shared_ptr<MaintenanceRepository> maintenances) {
  ResourceListSource<Maintenance> s;
  s.load = [maintenances](const ResourcePageRequest& r) {
    return r.query.empty() ? maintenances->listMaintenances(r.offset)
                           : maintenances->queryMaintenances(r.query, r.offset);
  };
  s.watch = [maintenances](std::function<void()> changed) {
    return maintenances->maintenance([changed](const std::optional<Maintenance>&) { changed(); });
  };
  s.csvRows = [maintenances] { return maintenances->generateCsvRows(); };
  s.loadFailure = "Fehler beim Laden der Wartungen ";
  s.exportFailure = "Fehler beim Exportieren der Wartungen ";
  return s;
}

std::shared_ptr<BranchBloc> startBranchBloc(std::shared_ptr<BranchRepository> branches) {
  return startResourceList(branchListSource(std::move(branches)));
}

std::shared_ptr<StoragePlaceBloc> startStoragePlaceBloc(
    std::shared_ptr<BranchRepository> branches, std::shared_ptr<StoragePlaceRepository> places,
    std::optional<std::string> ownBranchId) {
  // A user of no branch (the owner a new shop starts with) has no own branch to narrow
  // to: he sees the places of all branches.
  const bool all = !ownBranchId.has_value();
  return startResourceList(storagePlaceListSource(std::move(branches), std::move(places)),
                           LoadResources{.showAllBranches = all, .branchId = std::move(ownBranchId)});
}

std::shared_ptr<WorkerBloc> startWorkerBloc(std::shared_ptr<BranchRepository> branches,
                                            std::shared_ptr<WorkerRepository> workers,
                                            std::function<Store()> store) {
  return startResourceList(
      workerListSource(std::move(branches), std::move(workers), std::move(store)));
}

std::shared_ptr<LoanerBloc> startLoanerBloc(std::shared_ptr<LoanerRepository> loaners) {
  return startResourceList(loanerListSource(std::move(loaners)));
}

std::shared_ptr<MaintenanceBloc> startMaintenanceBloc(
    std::shared_ptr<MaintenanceRepository> maintenances) {
  return startResourceList(maintenanceListSource(std::move(maintenances)));
}

}  // namespace korvanto
