#pragma once
// Every repository of the program as the containers see them: one instance each, made
// once at start from the one backend client (app/repositories.h) and handed on.
// Containers share these instances: realtime subscriptions belong to the subscriber,
// so sharing loses none.
#include <memory>

namespace korvanto {

class BranchRepository;
class ConditionRepository;
class CustomerRepository;
class DeviceRepository;
class ErrorRepository;
class InvoiceRepository;
class JobRepository;
class KvaRepository;
class LoanerRepository;
class MaintenanceRepository;
class OfferRepository;
class PartRepository;
class PartnerRepository;
class ProcessRepository;
class SignatureRepository;
class StatisticsRepository;
class StatusRepository;
class StoragePlaceRepository;
class StoreRepository;
class UserRepository;
class WorkerRepository;

struct Repositories {
  std::shared_ptr<BranchRepository> branches;
  std::shared_ptr<ConditionRepository> conditions;
  std::shared_ptr<CustomerRepository> customers;
  std::shared_ptr<DeviceRepository> devices;
  std::shared_ptr<ErrorRepository> errors;
  std::shared_ptr<InvoiceRepository> invoices;
  std::shared_ptr<JobRepository> jobs;
  std::shared_ptr<KvaRepository> kvas;
  std::shared_ptr<LoanerRepository> loaners;
  std::shared_ptr<MaintenanceRepository> maintenances;
  std::shared_ptr<OfferRepository> offers;
  std::shared_ptr<PartRepository> parts;
  std::shared_ptr<PartnerRepository> partners;
  std::shared_ptr<ProcessRepository> processes;
  std::shared_ptr<SignatureRepository> signatures;
  std::shared_ptr<StatisticsRepository> statistics;
  std::shared_ptr<StatusRepository> statuses;
  std::shared_ptr<StoragePlaceRepository> storagePlaces;
  std::shared_ptr<StoreRepository> store;
  std::shared_ptr<UserRepository> user;
  std::shared_ptr<WorkerRepository> workers;
};

}  // namespace korvanto
