#pragma once
// The five list containers of the workshop resources, as the program starts them.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "features/resources/common/resource_list_bloc.h"
#include "packages/loaner_repository/models/loaner.h"
#include "packages/maintenance_repository/models/maintenance.h"
#include "packages/storage_place_repository/models/storage_place.h"
#include "packages/store_repository/models/store.h"
#include "packages/worker_repository/models/worker.h"

namespace korvanto {

class BranchRepository;
class LoanerRepository;
class MaintenanceRepository;
class StoragePlaceRepository;
class WorkerRepository;

using BranchBloc = ResourceListBloc<Branch>;
using StoragePlaceBloc = ResourceListBloc<StoragePlace>;
using WorkerBloc = ResourceListBloc<Worker>;
using LoanerBloc = ResourceListBloc<Loaner>;
using MaintenanceBloc = ResourceListBloc<Maintenance>;

ResourceListSource<Branch> branchListSource(std::shared_ptr<BranchRepository> branches);
// Badges from every branch; the own branch's places first.
ResourceListSource<StoragePlace> storagePlaceListSource(
    std::shared_ptr<BranchRepository> branches, std::shared_ptr<StoragePlaceRepository> places);
// The whole team at once; no search, no realtime channel.
ResourceListSource<Worker> workerListSource(std::shared_ptr<BranchRepository> branches,
                                            std::shared_ptr<WorkerRepository> workers,
                                            std::function<Store()> store);
ResourceListSource<Loaner> loanerListSource(std::shared_ptr<LoanerRepository> loaners);
ResourceListSource<Maintenance> maintenanceListSource(
    std::shared_ptr<MaintenanceRepository> maintenances);

std::shared_ptr<BranchBloc> startBranchBloc(std::shared_ptr<BranchRepository> branches);
std::shared_ptr<StoragePlaceBloc> startStoragePlaceBloc(
    std::shared_ptr<BranchRepository> branches, std::shared_ptr<StoragePlaceRepository> places,
    std::optional<std::string> ownBranchId);
std::shared_ptr<WorkerBloc> startWorkerBloc(std::shared_ptr<BranchRepository> branches,
                                            std::shared_ptr<WorkerRepository> workers,
                                            std::function<Store()> store);
std::shared_ptr<LoanerBloc> startLoanerBloc(std::shared_ptr<LoanerRepository> loaners);
std::shared_ptr<MaintenanceBloc> startMaintenanceBloc(
    std::shared_ptr<MaintenanceRepository> maintenances);

}  // namespace korvanto
