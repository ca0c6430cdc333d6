#pragma once
// The maintenance-contract editor: the contract's customer, device and serial number,
// the last and next dates and the cycle (each recomputing another), the reminder
// switch, and for a stored contract its label, the reminder mail now and its jobs.
//
// The texts of the customer, device, serial and cycle fields are state texts: the
// screen writes them into its fields only when `textsRevision` moved (the container
// changed them: a contract loaded, the cycle after a date pick), never while typed.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/patch.h"
#include "packages/customer_repository/models/customer.h"
#include "packages/device_repository/models/device.h"
#include "packages/job_repository/models/job_overview.h"
#include "packages/maintenance_repository/models/maintenance.h"
#include "packages/store_repository/models/store.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

class CustomerRepository;
class DeviceRepository;
class JobRepository;
class MaintenanceRepository;

enum class AddMaintenanceStatus { initial, loading, loaded, saved, sendEmail, deleted, error };

struct AddMaintenanceState {
  AddMaintenanceStatus status = AddMaintenanceStatus::initial;
  std::optional<Maintenance> maintenance;  // the stored contract; absent while new
  std::optional<std::string> maintenanceId;
  std::optional<Customer> customer;
  std::optional<Device> device;
  DateTime lastMaintenance;
  DateTime nextMaintenance;
  bool notifyCustomer = false;
  std::string customerText;
  std::string deviceText;
  std::string imeiText;
  std::string repeatTimeText = "365";
  std::uint64_t textsRevision = 0;
  bool showHistory = false;
  long long documentCount = 0;
  long long offset = 0;
  std::optional<std::vector<JobOverview>> maintenanceJobHistorie;
  std::optional<std::string> labelFile;  // a label just written, for the screen to open
  std::uint64_t labelRevision = 0;
  bool messageOverride = false;
  std::optional<std::string> message;

  // Dates from the contract, else now and now + 365 days.
  static AddMaintenanceState inital(std::optional<Maintenance> maintenance,
                                    std::optional<std::string> maintenanceId);
  bool operator==(const AddMaintenanceState&) const = default;
};

// The editor's own events; other editors have events of the same names.
namespace maintenance_editor {

struct LoadMaintenanceInfo {
  std::optional<Customer> customer;
  std::optional<Device> device;
  std::optional<std::string> imei;
  bool operator==(const maintenance_editor::LoadMaintenanceInfo&) const = default;
};
struct ReloadCustomer {
  std::string customerId;
  bool operator==(const ReloadCustomer&) const = default;
};
struct ChangeData {
  Patch<Customer> customer;  // keep, clear or set
  Patch<Device> device;
  std::optional<DateTime> lastMaintenance;
  std::optional<DateTime> nextMaintenance;
  std::optional<bool> notifyCustomer;
  std::optional<std::string> repeatTimeText;  // the cycle field as typed
  std::optional<std::string> imeiText;        // the serial field as typed
  bool operator==(const maintenance_editor::ChangeData&) const = default;
};
struct ToggleMaintenanceJobHistorie {
  bool operator==(const ToggleMaintenanceJobHistorie&) const = default;
};
struct LoadMaintenanceJobHistorie {
  long long offset = 0;
  bool operator==(const LoadMaintenanceJobHistorie&) const = default;
};
struct SendMaintenanceEmail {
  Store store;
  bool operator==(const SendMaintenanceEmail&) const = default;
};
struct GenerateMaintenanceLable {
  bool operator==(const GenerateMaintenanceLable&) const = default;
};
struct AddMaintenance {
  bool operator==(const AddMaintenance&) const = default;
};
struct EditMaintenance {
  bool operator==(const EditMaintenance&) const = default;
};
struct DeleteMaintenance {
  bool operator==(const DeleteMaintenance&) const = default;
};
using AddMaintenanceEvent =
    std::variant<LoadMaintenanceInfo, ReloadCustomer, ChangeData, ToggleMaintenanceJobHistorie,
                 LoadMaintenanceJobHistorie, SendMaintenanceEmail, GenerateMaintenanceLable,
                 AddMaintenance, EditMaintenance, DeleteMaintenance>;

}  // namespace maintenance_editor
using AddMaintenanceEvent = maintenance_editor::AddMaintenanceEvent;

struct MaintenanceEditorRepositories {
  std::shared_ptr<CustomerRepository> customers;
  std::shared_ptr<DeviceRepository> devices;
  std::shared_ptr<JobRepository> jobs;
  std::shared_ptr<MaintenanceRepository> maintenances;
};

class AddMaintenanceBloc : public Bloc<AddMaintenanceEvent, AddMaintenanceState> {
 public:
  AddMaintenanceBloc(std::optional<Maintenance> maintenance,
                     std::optional<std::string> maintenanceId,
                     MaintenanceEditorRepositories repositories, BlocOptions options = {});
  ~AddMaintenanceBloc() override;

  const MaintenanceEditorRepositories& repositories() const { return repositories_; }

 protected:
  void onEvent(const AddMaintenanceEvent& event) override;

 private:
  void loadInfo(const maintenance_editor::LoadMaintenanceInfo& event);
  void reloadCustomer(const std::string& id);
  void changeData(const maintenance_editor::ChangeData& event);
  void toggleHistorie();
  void loadHistorie(long long offset);
  void sendEmail(const Store& store);
  void label();
  void save(bool create);
  void remove();
  void emitLoading();
  void fail(const std::string& message, bool override);

  MaintenanceEditorRepositories repositories_;
};

// The contract as the editor's state describes it, unchecked: what a save writes (a new
// one starts at its last maintenance).
Maintenance maintenanceDraft(const AddMaintenanceState& state);

// The whole days between two instants (cut towards zero), days of exactly 24 hours.
long long wholeDaysBetween(const DateTime& from, const DateTime& to);

}  // namespace korvanto
