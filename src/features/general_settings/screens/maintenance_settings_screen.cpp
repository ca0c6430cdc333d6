#include <QCheckBox>

#include "components/custom_list_tile.h"
#include "features/general_settings/screens/general_settings_pages.h"
#include "features/general_settings/screens/store_settings_page.h"

namespace korvanto {
namespace {

struct MaintenanceSettingsFields {
  bool enableMaintenance = false;
  bool operator==(const MaintenanceSettingsFields&) const = default;
};

class MaintenanceSettingsPage : public StoreSettingsPage<MaintenanceSettingsFields> {
 public:
  MaintenanceSettingsPage(std::shared_ptr<Container> bloc, PageHost& pages,
                          std::function<Store()> currentStore)
      : StoreSettingsPage(
            "maintenanceSettings", QStringLiteral("Wartungs-Einstellungen"), pages,
            std::move(bloc),
            {.saved = QStringLiteral("die Wartungs-Einstellungen wurden erfolgreich gespeichert"),
             .subject = "Wartungs-Einstellungen"}),
        currentStore_(std::move(currentStore)) {
    switch_ = new QCheckBox(this);
    switch_->setObjectName(name() + ".enabled");
    connect(switch_, &QCheckBox::toggled, this, [this](bool on) {
      change([on](MaintenanceSettingsFields& f) { f.enableMaintenance = on; });
    });
    column()->addWidget(new CustomListTile(
        name() + ".tile",
        {.icon = Icon::repeat,
         .title = QStringLiteral("Wartungen aktivieren"),
         .heading = QStringLiteral("Wartungen aktivieren: "),
         .description = QStringLiteral(
             "Aktivieren Sie diese Funktion, wenn Sie Geräte reparieren, die von Zeit zu Zeit "
             "eine Wartung benötigen, und erinnern Sie Ihre Kunden so immer an eine anstehende "
             "Wartung.")},
        switch_, this));
    addStoreSaveButton({}, [this] {
      // The shop as the app holds it now, with only the switch replaced.
      const Store now = currentStore_();
      return Build([now](const Store&, const MaintenanceSettingsFields& f) {
        return now.copyWith({.enableMaintenance = f.enableMaintenance});
      });
    });
    start();
  }

 protected:
  void show(const State& s) override { showSwitch(switch_, s.fields.enableMaintenance); }

 private:
  std::function<Store()> currentStore_;
  QCheckBox* switch_;
};

}  // namespace

QWidget* makeMaintenanceSettingsPage(const GeneralSettingsContext& c, PageHost& pages) {
  const Store store = c.currentStore();
  auto bloc = std::make_shared<StorePageBloc<MaintenanceSettingsFields>>(
      store, [](const Store& s) { return MaintenanceSettingsFields{s.enableMaintenance}; },
      saveSection(c.store, &StoreRepository::updateMaintenances));
  return new MaintenanceSettingsPage(std::move(bloc), pages, c.currentStore);
}

}  // namespace korvanto
