#pragma once
// The device list page: Gruppe, Marke, Modell; the "Markenlogos" button opens the
// manufacturer logo page.
#include "components/catalogue/catalogue_list_screen.h"
#include "features/catalogue/blocs/device_bloc.h"

namespace korvanto {

class DevicesScreen : public CatalogueListScreen<DeviceRow> {
 public:
  explicit DevicesScreen(std::shared_ptr<DeviceBloc> bloc, CatalogueListOptions options = {},
                         QWidget* parent = nullptr);

 protected:
  DataRow cells(const Device& d) const override;
  void openEditor(std::optional<Device> device) override;

 private:
  void openLogos();
  std::shared_ptr<DeviceBloc> devices_;
};

}  // namespace korvanto
