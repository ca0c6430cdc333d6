#include "catalogue_screens.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <optional>

#include "components/page_host.h"
#include "components/text_field.h"
#include "features/catalogue/blocs/device_image_bloc.h"
#include "features/catalogue/screens/add_device_screen.h"
#include "features/catalogue/screens/add_error_screen.h"
#include "features/catalogue/screens/add_process_screen.h"
#include "features/catalogue/screens/add_status_screen.h"
#include "features/catalogue/screens/device_images_screen.h"
#include "features/catalogue/screens/devices_screen.h"
#include "features/catalogue/screens/errors_screen.h"
#include "features/catalogue/screens/processes_screen.h"
#include "features/catalogue/screens/status_screen.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/error_repository/appwrite_error_repository.h"
#include "packages/process_repository/appwrite_process_repository.h"
#include "packages/status_repository/appwrite_status_repository.h"
#include "settle.h"

namespace korvanto::screens {
namespace {

void catalogueSettle(const std::function<bool()>& done = {}, int settleMs = 250) {
  settleScreens(done, settleMs);
}

// Written once per demo shop: a workshop's statuses and handling types, a few more
// faults and devices, and logo links for the manufacturers.
void seedCatalogue(DemoShop& shop) {
  static bool seeded = false;
  if (seeded) return;
  seeded = true;
  AppwriteStatusRepository statuses(shop.owner);
  struct S {
    const char* name;
    StatusType type;
    std::optional<std::uint32_t> color;
    bool notify;
  };
  const S list[] = {{"Angenommen", StatusType::defaultStatus, 0xFF90A4AE, false},
                    {"KVA angefragt", StatusType::kvaAsked, 0xFFFFB300, true},
                    {"KVA angenommen", StatusType::kvaAccepted, 0xFF43A047, true},
                    {"KVA abgelehnt - zurück", StatusType::kvaDeclinedReturn, std::nullopt, true},
                    {"In Reparatur", StatusType::inRepair, 0xFF1E88E5, false},
                    {"Warten auf Teile", StatusType::defaultStatus, 0xFF8E24AA, true},
                    {"Gerät versendet", StatusType::deviceSend, 0xFF00897B, true},
                    {"Fertig zur Abholung", StatusType::defaultStatus, 0xFF7CB342, true},
                    {"Abgeholt", StatusType::defaultStatus, 0xFF546E7A, false}};
  long long index = 10;
  for (const S& s : list) {
    Status st;
    st.name = s.name;
    st.index = index;
    index += 10;
    st.type = s.type;
    st.color = s.color;
    st.notification = s.notify;
    st.emailText = "Ihr Gerät hat den Status \"" + std::string(s.name) + "\" erreicht.";
    statuses.createStatus(st);
  }
  AppwriteProcessRepository processes(shop.owner);
  const char* names[] = {"Reparatur", "Garantie", "Kostenvoranschlag", "Versicherungsfall"};
  for (long long i = 0; i < 4; ++i) {
    Process p;
    p.index = i + 1;
    p.name = names[i];
    p.main = i == 0;
    processes.createProcess(p);
  }
  AppwriteErrorRepository errors(shop.owner);
  if (errors.listErrors(25, 0).total < 8) {
    const char* faults[] = {"Displaybruch",     "Akku defekt",   "Ladebuchse defekt",
                            "Wasserschaden",    "Kamera defekt", "Lautsprecher leise",
                            "Backcover gebrochen", "Software-Update"};
    for (long long i = 0; i < 8; ++i) {
      Error e;
      e.index = 100 + i;
      e.name = faults[i];
      errors.createError(e);
    }
  }
  AppwriteDeviceRepository devices(shop.owner);
  const char* models[][3] = {{"Smartphone", "Apple", "iPhone 14"},
                             {"Smartphone", "Samsung", "Galaxy A54"},
                             {"Smartphone", "Google", "Pixel 8"},
                             {"Tablet", "Apple", "iPad Air"},
                             {"Laptop", "Lenovo", "ThinkPad T14"}};
  // The first model with the shop's repair prices, as "Gerät bearbeiten" shows them.
  std::vector<ErrorPrice> prices;
  const double euros[] = {249.0, 89.0, 69.0, 129.0};
  for (const Error& e : errors.listErrors(25, 0).items)
    if (prices.size() < std::size(euros))
      prices.push_back({.error = e.id, .repairPrice = euros[prices.size()], .enabled = true});
  for (const auto& m : models) {
    Device d;
    d.group = m[0];
    d.manufacturer = m[1];
    d.modell = m[2];
    d.tags = {"Aktuell"};
    if (&m == &models[0]) d.errorPrices = prices;
    devices.createDevice(d);
  }
  for (const auto& m : devices.listAllManufacturers()) {
    if (m.manufacturer == "Apple")
      devices.updateManufacturerImage(m.id, "https://logos.example.com/apple.png");
    if (m.manufacturer == "Google")
      devices.updateManufacturerImage(m.id, "http://logos.example.com/google.png");
  }
}

template <class Screen, class Bloc>
void catalogueList(std::shared_ptr<Bloc> bloc, const QSize& size, bool mobile, const QString& name,
                   const std::function<void(QWidget*, const QString&)>& save) {
  auto host = std::make_unique<StackedPageHost>();
  auto* screen = new Screen(bloc, CatalogueListOptions{.onBack = [] {}, .mobile = mobile});
  host->addWidget(screen);
  host->resize(size);
  host->show();
  catalogueSettle([bloc] { return bloc->state().status != CatalogueListStatus::loading; });
  host->resize(size);
  catalogueSettle();
  save(host.get(), name);
  host.reset();
  bloc->close();
  catalogueSettle();
}

template <class Page, class Bloc>
std::unique_ptr<StackedPageHost> catalogueEditor(std::shared_ptr<Bloc> bloc, const QSize& size,
                                                 bool mobile, Page** page = nullptr) {
  auto host = std::make_unique<StackedPageHost>();
  auto* screen = new Page(bloc, *host, CatalogueEditorOptions{.mobile = mobile});
  host->addWidget(screen);
  host->resize(size);
  host->show();
  catalogueSettle({}, 350);
  if (page) *page = screen;
  return host;
}

}  // namespace

void renderCatalogueScreens(DemoShop& shop, const QSize& size, bool mobile,
                            const std::function<void(QWidget*, const QString&)>& save) {
  seedCatalogue(shop);
  auto statuses = std::make_shared<AppwriteStatusRepository>(shop.owner);
  auto processes = std::make_shared<AppwriteProcessRepository>(shop.owner);
  auto errors = std::make_shared<AppwriteErrorRepository>(shop.owner);
  auto devices = std::make_shared<AppwriteDeviceRepository>(shop.owner);

  catalogueList<StatusScreen>(startStatusBloc(statuses), size, mobile, "statuses", save);
  catalogueList<ProcessesScreen>(startProcessBloc(processes), size, mobile, "processes", save);
  catalogueList<ErrorsScreen>(startErrorBloc(errors), size, mobile, "errors", save);
  catalogueList<DevicesScreen>(startDeviceBloc(devices, errors), size, mobile, "devices", save);

  {
    auto host = catalogueEditor<AddStatusScreen>(
        std::make_shared<AddStatusBloc>(std::nullopt, statuses), size, mobile);
    save(host.get(), "status-new");
  }
  {
    auto host = catalogueEditor<AddStatusScreen>(
        std::make_shared<AddStatusBloc>(statuses->listStatus(0).items.at(1), statuses), size,
        mobile);
    save(host.get(), "status-edit");
  }
  {
    auto host = catalogueEditor<AddProcessScreen>(
        std::make_shared<AddProcessBloc>(processes->listProcesses(0).items.at(0), processes), size,
        mobile);
    save(host.get(), "process-edit");
  }
  {
    auto host = catalogueEditor<AddErrorScreen>(
        std::make_shared<AddErrorBloc>(std::nullopt, errors), size, mobile);
    save(host.get(), "error-new");
  }
  {
    auto bloc = std::make_shared<AddDeviceBloc>(std::nullopt, devices, errors);
    bloc->add(LoadErrors{});
    auto host = catalogueEditor<AddDeviceScreen>(bloc, size, mobile);
    catalogueSettle([bloc] { return bloc->state().extra.loaded; });
    save(host.get(), "device-new");
  }
  {
    Device phone;
    for (const auto& d : devices->listAllDevices())
      if (d.errorPrices && !d.errorPrices->empty()) phone = d;
    auto bloc = std::make_shared<AddDeviceBloc>(phone, devices, errors);
    bloc->add(LoadErrors{});
    AddDeviceScreen* page = nullptr;
    auto host = catalogueEditor<AddDeviceScreen>(bloc, size, mobile, &page);
    catalogueSettle([bloc] { return bloc->state().extra.loaded; });
    save(host.get(), "device-edit");
    QTest::mouseClick(page->findChild<QToolButton*>("addDevice.editPrices"), Qt::LeftButton);
    catalogueSettle([bloc] { return bloc->state().extra.editing; }, 350);
    save(host.get(), "device-prices");
  }
  {
    auto host = std::make_unique<StackedPageHost>();
    auto bloc = std::make_shared<DeviceImageBloc>(devices);
    bloc->add(LoadManufacturers{});
    auto* screen = new DeviceImagesScreen(bloc, *host);
    host->addWidget(screen);
    host->resize(size);
    host->show();
    catalogueSettle([bloc] { return !bloc->state().manufacturers.empty(); }, 600);
    save(host.get(), "device-logos");
  }
  catalogueSettle();
}

}  // namespace korvanto::screens
