#include "features/catalogue/screens/devices_screen.h"

#include <QToolButton>

#include "components/buttons.h"
#include "features/catalogue/blocs/device_image_bloc.h"
#include "features/catalogue/screens/add_device_screen.h"
#include "features/catalogue/screens/device_images_screen.h"

namespace korvanto {

DevicesScreen::DevicesScreen(std::shared_ptr<DeviceBloc> bloc, CatalogueListOptions options,
                             QWidget* parent)
    : CatalogueListScreen(bloc,
                          {{.label = QStringLiteral("Gruppe"), .size = DataColumn::Size::large},
                           {.label = QStringLiteral("Marke"), .size = DataColumn::Size::large},
                           {.label = QStringLiteral("Modell"), .size = DataColumn::Size::large},
                           {.size = DataColumn::Size::fixed, .width = 50}},
                          std::move(options), parent),
      devices_(bloc) {
  // A desk's page: hidden in the phone layout, back when the window widens again.
  frame()->addHeaderButton(makeActionButton(
                               QStringLiteral("devices.logos"),
                               {.icon = Icon::image,
                                .tooltip = QStringLiteral("Markenlogos"),
                                .horizontalPadding = 12,
                                .expanded = false},
                               [this] { openLogos(); }, this),
                           /*desktopOnly=*/true);
  start();
}

DataRow DevicesScreen::cells(const Device& d) const {
  return {{.text = QString::fromStdString(d.group)},
          {.text = QString::fromStdString(d.manufacturer)},
          {.text = QString::fromStdString(d.modell)},
          {.icon = Icon::edit, .tooltip = QStringLiteral("Gerät bearbeiten")}};
}

void DevicesScreen::openEditor(std::optional<Device> device) {
  auto editor = std::make_shared<AddDeviceBloc>(std::move(device), devices_->repository(),
                                                devices_->errorRepository());
  editor->add(LoadErrors{});
  openEditorPage(new AddDeviceScreen(std::move(editor), pages()));
}

void DevicesScreen::openLogos() {
  auto logos = std::make_shared<DeviceImageBloc>(devices_->repository());
  logos->add(LoadManufacturers{});
  openEditorPage(new DeviceImagesScreen(std::move(logos), pages()));
}

}  // namespace korvanto
