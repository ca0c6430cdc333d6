#pragma once
// The price finder: a device and one of its faults give the repair price stored in the
// device's fault prices. It reads nothing itself; the dialog's search fields query the
// device and fault repositories it holds.
#include <memory>
#include <optional>
#include <variant>

#include "packages/device_repository/device_repo.h"
#include "packages/error_repository/error_repo.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

// gotPrice holds from the first price found on; no event sets loading.
enum class FindPriceStatus { selectingDevice, loading, gotPrice };

struct FindPriceState {
  FindPriceStatus status = FindPriceStatus::selectingDevice;
  std::optional<Device> device;
  std::optional<Error> error;
  std::optional<double> price;  // of the last fault looked up; kept until the next
  bool operator==(const FindPriceState&) const = default;
};

// Chosen or cleared; either way the fault is dropped.
struct SelectDevice {
  std::optional<Device> device;
  bool operator==(const SelectDevice&) const = default;
};
struct SelectError {
  std::optional<Error> error;
  bool operator==(const SelectError&) const = default;
};
// Sent by the container itself once a fault is chosen.
struct SetPrice {
  bool operator==(const SetPrice&) const = default;
};

using FindPriceEvent = std::variant<SelectDevice, SelectError, SetPrice>;

class FindPriceBloc : public Bloc<FindPriceEvent, FindPriceState> {
 public:
  FindPriceBloc(std::shared_ptr<DeviceRepository> devices, std::shared_ptr<ErrorRepository> errors,
                BlocOptions options = {});
  ~FindPriceBloc() override;

  const std::shared_ptr<DeviceRepository>& deviceRepository() const { return devices_; }
  const std::shared_ptr<ErrorRepository>& errorRepository() const { return errors_; }

 protected:
  void onEvent(const FindPriceEvent& event) override;

 private:
  std::shared_ptr<DeviceRepository> devices_;
  std::shared_ptr<ErrorRepository> errors_;
};

// The price of the fault on the device: the repair price of the device's first entry
// for the fault while that entry is enabled (0 without a price); 0 without an entry or
// when it is switched off.
double findRepairPrice(const Device& device, const Error& error);

}  // namespace korvanto
