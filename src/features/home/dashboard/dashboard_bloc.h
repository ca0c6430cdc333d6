#pragma once
// The dashboard's own data: the fault and the manufacturer used most often. The
// monthly figures come from the statistics document StoreBloc keeps subscribed.
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "packages/device_repository/device_repo.h"
#include "packages/error_repository/error_repo.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

enum class DashboardStatus { loading, loaded, error };

struct DashboardState {
  DashboardStatus status = DashboardStatus::loaded;
  std::optional<Error> mostCommonError;
  std::optional<Manufacturer> mostCommonManufacturer;
  std::optional<std::string> message;

  // A value not given keeps the old one.
  DashboardState copyWith(DashboardStatus newStatus, std::optional<std::string> newMessage = {},
                          std::optional<Error> newError = {},
                          std::optional<Manufacturer> newManufacturer = {}) const;
  bool operator==(const DashboardState&) const = default;
};

struct LoadStatisticsData {};
using DashboardEvent = std::variant<LoadStatisticsData>;

class DashboardBloc : public Bloc<DashboardEvent, DashboardState> {
 public:
  DashboardBloc(std::shared_ptr<DeviceRepository> devices, std::shared_ptr<ErrorRepository> errors,
                BlocOptions options = {});
  ~DashboardBloc() override;

 protected:
  void onEvent(const DashboardEvent& event) override;

 private:
  void load();

  std::shared_ptr<DeviceRepository> devices_;
  std::shared_ptr<ErrorRepository> errors_;
};

// Made and sent its first event, as the home content area does.
std::shared_ptr<DashboardBloc> startDashboardBloc(std::shared_ptr<DeviceRepository> devices,
                                                  std::shared_ptr<ErrorRepository> errors);

}  // namespace korvanto
