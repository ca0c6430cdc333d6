#pragma once
// What the workshop-resource pages get from the program: values of the signed-in user
// and the shop, the repositories, and seams to pages other features build (filled in
// app/pages). A seam left empty does nothing.
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/utils/save_csv_file.h"
#include "packages/branch_repository/models/branch.h"
#include "packages/customer_repository/models/customer.h"
#include "packages/device_repository/models/device.h"
#include "packages/file_handling_repository/models/csv_import_attribute.h"
#include "packages/maintenance_repository/models/maintenance.h"
#include "packages/store_repository/models/store.h"

namespace korvanto {

class BranchRepository;
class CustomerRepository;
class DeviceRepository;
class JobRepository;
class LoanerRepository;
class MaintenanceRepository;
class PageHost;
class StoragePlaceRepository;
class WorkerRepository;

struct ResourcesRepositories {
  std::shared_ptr<BranchRepository> branches;
  std::shared_ptr<StoragePlaceRepository> storagePlaces;
  std::shared_ptr<DeviceRepository> devices;
  std::shared_ptr<WorkerRepository> workers;
  std::shared_ptr<LoanerRepository> loaners;
  std::shared_ptr<MaintenanceRepository> maintenances;
  std::shared_ptr<CustomerRepository> customers;
  std::shared_ptr<JobRepository> jobs;
};

// The repositories a contract's editor hands the job editor ("Wartung durchführen").
struct MaintenanceJobRepositories {
  std::shared_ptr<JobRepository> jobs;
  std::shared_ptr<CustomerRepository> customers;
  std::shared_ptr<DeviceRepository> devices;
  std::shared_ptr<MaintenanceRepository> maintenances;
};

using ClosedFn = std::function<void()>;

struct ResourcesContext {
  ResourcesRepositories repositories;

  // The signed-in user and the shop.
  std::optional<std::string> ownBranchId;
  std::string userId;
  std::string lastName;  // the worker of new history lines
  bool admin = false;
  bool showIMEI = false;
  bool reducedColor = false;
  bool mobile = false;
  std::function<Store()> store;  // the current shop document

  // Where editors open; none: the page host the list is in.
  PageHost* pages = nullptr;
  std::function<void()> onBack;  // the lists' back arrow (to the settings grid)

  // Pages of other features.
  std::function<void(QWidget* from, const std::string& jobId, ClosedFn closed)> openJob;
  std::function<void(QWidget* from, const Maintenance& maintenance,
                     const MaintenanceJobRepositories& repositories, ClosedFn closed)>
      startMaintenanceJob;
  // The customer editor for a customer (none: a new one); done gets the customer it
  // saved last, or none.
  std::function<void(QWidget* from, const std::optional<Customer>& customer,
                     std::function<void(std::optional<Customer>)> done)>
      openCustomer;
  // The device editor for a new device; done gets the device it made, or none.
  std::function<void(QWidget* from, std::function<void(std::optional<Device>)> done)> openDevice;
  // The branch editor for a new branch; done gets the branch it saved, or none.
  std::function<void(QWidget* from, std::function<void(std::optional<Branch>)> done)> openBranch;
  std::function<void(QWidget* from, const std::vector<CsvImportAttribute>& fields)> openCsvImport;
  std::function<void(const std::string& path)> openFile;  // default: the desktop's program
  // Writes an export and returns its path; default: the Downloads folder.
  std::function<std::string(const std::string& name, const std::vector<CsvRow>& rows)> saveCsv;
};

// The page host editors open on.
PageHost& resourcesPages(const ResourcesContext& context, QWidget* from);

}  // namespace korvanto
