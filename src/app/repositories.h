#pragma once
// Every repository of the program, made once at start from the one backend client and
// handed to the containers as their interfaces. Containers share these instances:
// realtime subscriptions belong to the subscriber, so sharing loses none.
#include <memory>

namespace korvanto {

namespace backend {
class BackendClient;
}

class BranchRepository;
class ConditionRepository;
class DeviceRepository;
class ErrorRepository;
class JobRepository;
class KvaRepository;
class LoanerRepository;
class MaintenanceRepository;
class PartRepository;
class ProcessRepository;
class StatisticsRepository;
class StatusRepository;
class StoragePlaceRepository;
class StoreRepository;
class UserRepository;
class WorkerRepository;

struct Repositories {
  std::shared_ptr<BranchRepository> branches;
  std::shared_ptr<ConditionRepository> conditions;
  std::shared_ptr<DeviceRepository> devices;
  std::shared_ptr<ErrorRepository> errors;
  std::shared_ptr<JobRepository> jobs;
  std::shared_ptr<KvaRepository> kvas;
  std::shared_ptr<LoanerRepository> loaners;
  std::shared_ptr<MaintenanceRepository> maintenances;
  std::shared_ptr<PartRepository> parts;
  std::shared_ptr<ProcessRepository> processes;
  std::shared_ptr<StatisticsRepository> statistics;
  std::shared_ptr<StatusRepository> statuses;
  std::shared_ptr<StoragePlaceRepository> storagePlaces;
  std::shared_ptr<StoreRepository> store;
  std::shared_ptr<UserRepository> user;
  std::shared_ptr<WorkerRepository> workers;
};

Repositories makeRepositories(const std::shared_ptr<backend::BackendClient>& client);

}  // namespace korvanto
