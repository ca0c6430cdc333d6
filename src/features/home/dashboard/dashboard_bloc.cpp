/*
 * Loads the most used fault and manufacturer and publishes them as states. LoadStatisticsData goes
 * through onEvent to load, which emits loading and then either loaded with both results or error
 * with a message. Each state is copied from the previous one, so values loaded earlier stay in
 * place during a reload and after a failed one.
 */
#include "features/home/dashboard/dashboard_bloc.h"

#include "core/logger.h"

namespace korvanto {

DashboardState DashboardState::copyWith(DashboardStatus newStatus,
                                        std::optional<std::string> newMessage,
                                        std::optional<Error> newError,
                                        std::optional<Manufacturer> newManufacturer) const {
  DashboardState next = *this;
  next.status = newStatus;
  if (newMessage) next.message = std::move(newMessage);
  if (newError) next.mostCommonError = std::move(newError);
  if (newManufacturer) next.mostCommonManufacturer = std::move(newManufacturer);
  return next;
}

DashboardBloc::DashboardBloc(std::shared_ptr<DeviceRepository> devices,
                             std::shared_ptr<ErrorRepository> errors, BlocOptions options)
    : Bloc(DashboardState{}, options), devices_(std::move(devices)), errors_(std::move(errors)) {}

DashboardBloc::~DashboardBloc() {
  // Closed here, while devices_, errors_ and this class's onEvent still exist; in the base
  // destructor they are already gone.
  close();
}

void DashboardBloc::onEvent(const DashboardEvent& event) {
  std::visit(overloaded{[this](const LoadStatisticsData&) { load(); }}, event);
}

void DashboardBloc::load() {
  emit(state().copyWith(DashboardStatus::loading));
  try {
    // Both lookups finish before anything is stored: if the second throws, the first result is
    // dropped and the state keeps its old pair.
    auto error = errors_->getMostUsedError();
    auto manufacturer = devices_->getMostUsedManufacturer();
    emit(state().copyWith(DashboardStatus::loaded, std::nullopt, std::move(error),
                          std::move(manufacturer)));
  } catch (const std::exception& e) {
    logger().e("Fehler beim Laden der Statistiken ", e);
    emit(state().copyWith(DashboardStatus::error,
                          "Fehler beim Laden der Statistiken (" + std::string(e.what()) + ")"));
  }
}

std::shared_ptr<DashboardBloc> startDashboardBloc(std::shared_ptr<DeviceRepository> devices,
                                                  std::shared_ptr<ErrorRepository> errors) {
  auto bloc = std::make_shared<DashboardBloc>(std::move(devices), std::move(errors));
  bloc->add(LoadStatisticsData{});
  return bloc;
}

}  // namespace korvanto
