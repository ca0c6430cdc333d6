#include "features/catalogue/blocs/device_image_bloc.h"

#include "core/logger.h"
#include "platform/backend/backend.h"

namespace korvanto {

DeviceImageBloc::DeviceImageBloc(std::shared_ptr<DeviceRepository> repository, BlocOptions options)
    : Bloc(DeviceImageState{}, options), repository_(std::move(repository)) {}

DeviceImageBloc::~DeviceImageBloc() {
  close();
}

void DeviceImageBloc::onEvent(const DeviceImageEvent& event) {
  std::visit(overloaded{[this](const LoadManufacturers&) { load(); },
                        [this](const EditManufacturers& e) { save(e); }},
             event);
}

void DeviceImageBloc::load() {
  DeviceImageState loading = state();
  loading.status = DeviceImageStatus::loading;
  emit(loading);
  try {
    DeviceImageState loaded = state();
    loaded.manufacturers = repository_->listAllManufacturers();
    loaded.status = DeviceImageStatus::loaded;
    emit(std::move(loaded));
  } catch (const std::exception& e) {
    logger().e("Fehler beim Laden von Herstellern ", e);
    DeviceImageState failed = state();
    failed.status = DeviceImageStatus::error;
    failed.message = std::string("Fehler beim Laden der Hersteller ") + e.what();
    emit(std::move(failed));
  }
}

void DeviceImageBloc::save(const EditManufacturers& event) {
  DeviceImageState loading = state();
  loading.status = DeviceImageStatus::loading;
  emit(loading);
  int failures = 0;
  for (const Manufacturer& m : loading.manufacturers) {
    const auto link = event.links.find(m.id);
    if (link == event.links.end() || link->second == m.imageUrl.value_or("")) continue;
    try {
      // The link alone: the counter stays as the job saves keep it.
      repository_->updateManufacturerImage(m.id, link->second);
    } catch (const backend::BackendException& e) {
      logger().e("Fehler beim Bearbeiten eines Herstellers ", e);
      // A manufacturer deleted meanwhile (its last device went) has nothing to keep a
      // logo for; the reload takes its row away.
      if (e.code() != 404) ++failures;
    } catch (const std::exception& e) {
      logger().e("Fehler beim Bearbeiten eines Herstellers ", e);
      ++failures;
    }
  }
  DeviceImageState done = state();
  if (failures > 0) {
    done.status = DeviceImageStatus::error;
    done.message = "Mindestens ein Bild konnte nicht gespeichert werden";
  } else {
    done.status = DeviceImageStatus::saved;
    done.message.reset();
  }
  emit(std::move(done));
  load();
}

}  // namespace korvanto
