#pragma once
// The loaner editor: creates, changes or deletes one loaner with its catalogue device
// and loan history.
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "packages/device_repository/models/device.h"
#include "packages/job_repository/models/job_historie.h"
#include "packages/loaner_repository/models/loaner.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

class DeviceRepository;
class LoanerRepository;

enum class AddLoanerStatus { initial, loading, loaded, saved, deleted, error };

struct AddLoanerState {
  AddLoanerStatus status = AddLoanerStatus::initial;
  std::optional<Loaner> loaner;  // none until a new loaner is saved
  std::optional<Device> device;
  std::vector<JobHistorie> loanerHistorie;  // as edited here, newest first
  std::optional<std::string> message;
  bool messageOverride = false;
  int saves = 0;  // saves answered, so the page knows which state answers its own

  static AddLoanerState initial(std::optional<Loaner> loaner);
  bool operator==(const AddLoanerState&) const = default;
};

// The editor's own events; other editors have events of the same names.
namespace loaner_editor {

struct LoadDevices {
  bool operator==(const LoadDevices&) const = default;
};
struct ChangeDevice {
  std::optional<Device> device;
  bool operator==(const ChangeDevice&) const = default;
};
struct AddHistorieLoaner {
  JobHistorie entry;
  bool operator==(const AddHistorieLoaner&) const = default;
};
// The entry (with its new message) and the index its row had; the entry is found again
// by its date, worker and kind when the list moved meanwhile.
struct EditHistorieLoaner {
  JobHistorie entry;
  int index = 0;
  bool operator==(const EditHistorieLoaner&) const = default;
};
struct RemoveHistorieLoaner {
  int index = 0;
  std::optional<JobHistorie> entry;  // the row's entry, to find it again
  bool operator==(const RemoveHistorieLoaner&) const = default;
};
struct AddLoaner {
  Loaner loaner;
  bool operator==(const AddLoaner&) const = default;
};
struct EditLoaner {
  Loaner loaner;
  bool operator==(const EditLoaner&) const = default;
};
struct DeleteLoaner {
  Loaner loaner;
  bool operator==(const DeleteLoaner&) const = default;
};
using AddLoanerEvent =
    std::variant<LoadDevices, ChangeDevice, AddHistorieLoaner, EditHistorieLoaner,
                 RemoveHistorieLoaner, AddLoaner, EditLoaner, DeleteLoaner>;

}  // namespace loaner_editor
using AddLoanerEvent = loaner_editor::AddLoanerEvent;

class AddLoanerBloc : public Bloc<AddLoanerEvent, AddLoanerState> {
 public:
  AddLoanerBloc(std::optional<Loaner> loaner, std::shared_ptr<DeviceRepository> devices,
                std::shared_ptr<LoanerRepository> loaners, BlocOptions options = {});
  ~AddLoanerBloc() override;

  const std::shared_ptr<DeviceRepository>& deviceRepository() const { return devices_; }

 protected:
  void onEvent(const AddLoanerEvent& event) override;

 private:
  void loadDevices();
  void setHistorie(std::vector<JobHistorie> lines);
  void save(const Loaner& loaner, bool create);
  void remove(const Loaner& loaner);
  // answer: the failure answers a save.
  void fail(const std::string& message, bool override, bool answer = false);

  std::shared_ptr<DeviceRepository> devices_;
  std::shared_ptr<LoanerRepository> loaners_;
};

// Where an entry stands in the list now: the row's index while it still holds that
// entry, else the entry of the same date, worker and kind; -1 when it is gone.
int findHistorieEntry(const std::vector<JobHistorie>& lines, const JobHistorie& entry, int index);

}  // namespace korvanto
