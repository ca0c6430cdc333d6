#include "resource_screens.h"

#include <QBuffer>
#include <QFile>
#include <QLinearGradient>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include "components/custom_dialog.h"
#include "components/date_dialog.h"
#include "components/page_host.h"
#include "core/cache.h"
#include "core/date_time.h"
#include "demo_shop.h"
#include "features/resources/branches/screens/add_branch_screen.h"
#include "features/resources/common/resource_list_pages.h"
#include "features/resources/loaners/screens/add_loaner_screen.h"
#include "features/resources/maintenances/screens/add_maintenance_screen.h"
#include "features/resources/storage_places/screens/add_storage_place_screen.h"
#include "features/resources/workers/screens/add_worker_screen.h"
#include "packages/branch_repository/appwrite_branch_repository.h"
#include "packages/customer_repository/appwrite_customer_repository.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "packages/loaner_repository/appwrite_loaner_repository.h"
#include "packages/maintenance_repository/appwrite_maintenance_repository.h"
#include "packages/storage_place_repository/appwrite_storage_place_repository.h"
#include "packages/store_repository/store_repo.h"
#include "packages/worker_repository/appwrite_worker_repository.h"
#include "settle.h"

namespace korvanto::screens {
namespace {

struct ResourceSeed {
  bool done = false;
  std::string ownBranch;
  std::string letterBranch;
  std::string heldPlace;
  std::string contract;
  std::string lentLoaner;
};

ResourceSeed& resourceSeed() {
  static ResourceSeed seed;
  return seed;
}

std::string resourceLetterPaper() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("brief.pdf"));
  {
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter p(&writer);
    p.setPen(QColor(0x1E, 0x5A, 0x96));
    QFont font = p.font();
    font.setPointSize(22);
    p.setFont(font);
    p.drawText(QRectF(0, 200, writer.width(), 600), Qt::AlignHCenter,
               QStringLiteral("Handy-Klinik"));
    p.fillRect(QRectF(0, writer.height() - 300, writer.width(), 60), QColor(0x1E, 0x5A, 0x96));
  }
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll().toStdString();
}

void seedResources(DemoShop& shop) {
  ResourceSeed& seed = resourceSeed();
  if (seed.done) return;
  seed.done = true;
  try {
    shop.server->createBucket(
        ids::letterPapers, "letterPapers",
        {"read(\"users\")", "create(\"users\")", "update(\"users\")", "delete(\"users\")"});
  } catch (const std::exception&) {
  }
  AppwriteBranchRepository branches(shop.owner);
  const char* names[][3] = {{"Zentrale", "Leopoldstraße 12", "München"},
                            {"Filiale Süd", "Lindwurmstraße 88", "München"},
                            {"Filiale Nord", "Schleißheimer Str. 5", "München"}};
  for (int i = 0; i < 3; ++i) {
    Branch b;
    b.number = i + 1;
    b.name = names[i][0];
    b.street = names[i][1];
    b.plz = "8033" + std::to_string(i);
    b.city = names[i][2];
    b.email = "filiale" + std::to_string(i + 1) + "@handy-klinik.de";
    b.telephoneNumber = "089 12345" + std::to_string(i);
    b.connectedWorkers = std::vector<std::string>(static_cast<size_t>(i + 1), "w");
    const Branch stored = branches.createBranch(
        b, i == 0 ? std::optional<std::string>(resourceLetterPaper()) : std::nullopt);
    if (i == 0) seed.ownBranch = seed.letterBranch = stored.id;
  }
  for (const char* group : {"Handy", "Tablet", "Laptop", "Konsole", "Smartwatch"})
    shop.create(ids::devices, Json{{"group", group},
                                   {"manufacturer", "Fono"},
                                   {"modell", std::string(group) + " One"},
                                   {"tags", Json::array()},
                                   {"storeID", shop.storeId}});
  AppwriteStoragePlaceRepository places(shop.owner);
  for (int i = 1; i <= 8; ++i) {
    StoragePlace p;
    p.index = i;
    p.name = "Regal A · Fach " + std::to_string(i);
    p.branchID =
        i % 3 == 0 ? std::optional<std::string>() : std::optional<std::string>(seed.ownBranch);
    if (i % 2 == 0) p.allowedGroups = {"Handy", "Tablet"};
    if (i == 2 || i == 5) {
      p.jobID = "job" + std::to_string(i);
      p.connectedJob = "2401" + std::to_string(i);
    }
    const auto stored = places.createStoragePlace(p);
    if (i == 2) seed.heldPlace = stored.id;
  }
  AppwriteLoanerRepository loaners(shop.owner);
  const char* loanerNames[] = {"Leihhandy 1", "Leihhandy 2", "Leihtablet", "Leihlaptop"};
  for (int i = 0; i < 4; ++i) {
    Loaner l;
    l.name = loanerNames[i];
    l.group = i < 2 ? "Handy" : i == 2 ? "Tablet" : "Laptop";
    l.manufacturer = "Fono";
    l.modell = l.group + " One";
    l.imei = "35291008" + std::to_string(4417000 + i);
    if (i == 1) {
      l.jobID = "job7";
      l.connectedJob = "24017";
      l.issued = true;
      l.historie = std::vector<JobHistorie>{
          JobHistorie::empty().copyWith({.autogenerated = true,
                                         .message = "Gerät ausgegeben für Auftrag 24017",
                                         .worker = "Muster"}),
          JobHistorie::empty().copyWith(
              {.message = "Displayschutzfolie erneuert", .worker = "Muster"})};
    }
    const auto stored = loaners.createLoaner(l);
    if (i == 1) seed.lentLoaner = stored.id;
  }
  AppwriteDeviceRepository devices(shop.owner);
  const Device device = devices.queryDevices("Handy", 0).items.front();
  AppwriteMaintenanceRepository maintenances(shop.owner);
  const DateTime now = DateTime::now();
  const long long due[] = {-2, 4, 10, 40, 200};
  // Each contract belongs to the customer its row names.
  const char* people[][3] = {{"Erika", "Mustermann", "Hauptstraße 4"},
                             {"Max", "Beispiel", "Lindwurmstraße 21"},
                             {"Anna", "Schmidt", "Sendlinger Str. 7"},
                             {"Jonas", "Weber", "Leopoldstraße 90"},
                             {"Lea", "Fischer", "Rosenheimer Str. 33"}};
  std::string contractCustomer;
  for (int i = 0; i < 5; ++i) {
    const std::string first = people[i][0], last = people[i][1];
    Json customer{{"number", std::to_string(10231 + i)},
                  {"firstName", first},
                  {"lastName", last},
                  {"street", people[i][2]},
                  {"plz", "80331"},
                  {"city", "München"},
                  {"email", QString::fromStdString(first + "." + last).toLower().toStdString() +
                                "@example.de"},
                  {"storeID", shop.storeId}};
    if (i == 0) customer["notice"] = "Zahlt nur bar";
    Maintenance m;
    m.customerID = shop.create(ids::customers, customer);
    m.customerSummary = first + " " + last + ", München";
    m.deviceID = device.id;
    m.deviceSummary = device.toString();
    m.imei = "SN-4711-" + std::to_string(i);
    m.nextMaintenance = now.addDays(due[i]);
    m.repeatTime = i == 4 ? 365 : 90;
    m.lastMaintenance = m.start = m.nextMaintenance.addDays(-m.repeatTime);
    m.notifyCustomer = i % 2 == 0;
    const auto stored = maintenances.createMaintenance(m);
    if (i == 0) {
      seed.contract = stored.id;
      contractCustomer = m.customerID;
    }
  }
  // Whole jobs as the program writes them: the shop's job list reads these as well.
  for (int i = 0; i < 3; ++i) {
    Job j;
    j.number = std::to_string(24020 + i);
    j.modell = "Handy One";
    j.imei = "SN-4711-0";
    j.maintenanceID = seed.contract;
    j.customer = "Erika Mustermann";
    j.customerId = contractCustomer;
    shop.create(ids::jobs, j.toEntity().toJson());
  }
}

ResourcesContext resourceScreensContext(DemoShop& shop, PageHost* pages, bool mobile) {
  ResourcesContext c;
  auto& r = c.repositories;
  r.branches = std::make_shared<AppwriteBranchRepository>(shop.owner);
  r.storagePlaces = std::make_shared<AppwriteStoragePlaceRepository>(shop.owner);
  r.devices = std::make_shared<AppwriteDeviceRepository>(shop.owner);
  r.workers = std::make_shared<AppwriteWorkerRepository>(shop.owner);
  r.loaners = std::make_shared<AppwriteLoanerRepository>(shop.owner);
  r.maintenances = std::make_shared<AppwriteMaintenanceRepository>(shop.owner);
  r.customers = std::make_shared<AppwriteCustomerRepository>(shop.owner);
  r.jobs = std::make_shared<AppwriteJobRepository>(shop.owner);
  c.ownBranchId = resourceSeed().ownBranch;
  c.userId = "owner";
  c.lastName = "Muster";
  c.admin = true;
  c.showIMEI = true;
  c.mobile = mobile;
  c.pages = pages;
  c.onBack = [] {};
  c.openCustomer = [](QWidget*, const std::optional<Customer>&,
                      std::function<void(std::optional<Customer>)>) {};
  c.openDevice = [](QWidget*, std::function<void(std::optional<Device>)>) {};
  c.openCsvImport = [](QWidget*, const std::vector<CsvImportAttribute>&) {};
  c.openFile = [](const std::string&) {};
  return c;
}

template <class Record>
void renderResourceList(std::shared_ptr<ResourceListBloc<Record>> bloc, QWidget* screen,
                        StackedPageHost& host, const QString& name,
                        const std::function<void(QWidget*, const QString&)>& save) {
  host.addWidget(screen);
  host.setCurrentWidget(screen);
  settleScreens([bloc] { return bloc->state().status == ResourceListStatus::loaded; }, 250);
  save(&host, name);
}

void closeEditor(StackedPageHost& host) {
  if (auto* page = host.currentWidget()) host.closePage(page);
  settleScreens({}, 50);
}

}  // namespace

void renderResourceScreens(DemoShop& shop, const QSize& size, bool mobile,
                           const std::function<void(QWidget*, const QString&)>& save) {
  seedResources(shop);
  StackedPageHost host;
  host.resize(size);
  host.show();
  const ResourcesContext c = resourceScreensContext(shop, &host, mobile);
  const ResourceSeed& seed = resourceSeed();

  auto branches = startBranchBloc(c.repositories.branches);
  auto* branchList = makeBranchesScreen(branches, c);
  renderResourceList(branches, branchList, host, QStringLiteral("resources-branches"), save);
  openBranchEditor(branchList, c, std::nullopt, {});
  settleScreens({}, 150);
  save(&host, QStringLiteral("resources-branch-new"));
  closeEditor(host);
  for (const Branch& b : c.repositories.branches->listAllBranches())
    if (b.id == seed.letterBranch) openBranchEditor(branchList, c, b, {});
  settleScreens(
      [&host] {
        auto* page = dynamic_cast<AddBranchScreen*>(host.currentWidget());
        return page && page->previewShown();
      },
      200);
  save(&host, QStringLiteral("resources-branch-edit"));
  closeEditor(host);
  branches->close();

  auto places =
      startStoragePlaceBloc(c.repositories.branches, c.repositories.storagePlaces, c.ownBranchId);
  auto* placeList = makeStoragePlacesScreen(places, c);
  renderResourceList(places, placeList, host, QStringLiteral("resources-storage-places"), save);
  const auto held = c.repositories.storagePlaces->getStoragePlaceById(seed.heldPlace);
  openStoragePlaceEditor(placeList, c, held, places->state().branches, {});
  settleScreens({}, 300);
  save(&host, QStringLiteral("resources-storage-place-edit"));
  if (auto* page = dynamic_cast<AddStoragePlaceScreen*>(host.currentWidget())) {
    page->freeButton()->click();
    settleScreens({}, 150);
    if (!CustomDialog::openDialogs().isEmpty())
      save(CustomDialog::openDialogs().last(), QStringLiteral("resources-free-request-dialog"));
    for (CustomDialog* d : CustomDialog::openDialogs()) d->reject();
    settleScreens({}, 50);
  }
  closeEditor(host);
  places->close();

  auto loaners = startLoanerBloc(c.repositories.loaners);
  auto* loanerList = makeLoanersScreen(loaners, c);
  renderResourceList(loaners, loanerList, host, QStringLiteral("resources-loaners"), save);
  openLoanerEditor(loanerList, c, c.repositories.loaners->getLoanerById(seed.lentLoaner), {});
  settleScreens({}, 300);
  save(&host, QStringLiteral("resources-loaner-edit"));
  closeEditor(host);
  loaners->close();

  {
    auto contracts = startMaintenanceBloc(c.repositories.maintenances);
    auto* contractList = makeMaintenancesScreen(contracts, c);
    renderResourceList(contracts, contractList, host, QStringLiteral("resources-maintenances"),
                       save);
    auto* editor = routeToMaintenance(
        contractList, c,
        {.maintenance = c.repositories.maintenances->getMaintenanceById(seed.contract)}, {});
    settleScreens({}, 300);
    save(&host, QStringLiteral("resources-maintenance-edit"));
    if (auto* toggle = editor->findChild<QPushButton*>(QStringLiteral("maintenance.historie"))) {
      toggle->click();
      settleScreens({}, 300);
      save(&host, QStringLiteral("resources-maintenance-history"));
    }
    closeEditor(host);
    routeToMaintenance(contractList, c, {}, {});
    settleScreens({}, 200);
    save(&host, QStringLiteral("resources-maintenance-new"));
    showDateDialog(
        host.currentWidget(),
        {.first = QDate(2023, 1, 1), .last = QDate(2100, 1, 1), .selected = QDate::currentDate()},
        [](std::optional<QDate>) {});
    settleScreens({}, 150);
    if (!CustomDialog::openDialogs().isEmpty())
      save(CustomDialog::openDialogs().last(), QStringLiteral("resources-date-dialog"));
    for (CustomDialog* d : CustomDialog::openDialogs()) d->reject();
    closeEditor(host);
    contracts->close();
  }

  Worker w;
  w.id = "owner";
  w.firstName = "Erika";
  w.lastName = "Muster";
  w.email = "erika@handy-klinik.de";
  w.admin = true;
  Branch own;
  own.id = seed.ownBranch;
  own.number = 1;
  own.name = "Zentrale";
  openWorkerEditor(&host, c, w, own, {});
  settleScreens({}, 150);
  save(&host, QStringLiteral("resources-worker-own"));
  closeEditor(host);

  // The team: a photo where the program has one, else the initials.
  const std::string team =
      shop.server->getDocument(ids::globalDatabase, ids::stores, shop.storeId, {})
          .value("teamID", "");
  for (const auto& [mail, name] : std::vector<std::pair<std::string, std::string>>{
           {"jonas@handy-klinik.de", "Jonas Weber"}, {"lea@handy-klinik.de", "Lea Schmidt"}}) {
    // Made on the first of the sizes rendered; the later ones find them.
    if (shop.server->findUserByEmail(mail)) continue;
    shop.server->addMembership(team, shop.server->createUser(mail, "passwort123", name),
                               {"member"});
  }
  QImage photo(96, 96, QImage::Format_ARGB32);
  {
    QPainter p(&photo);
    QLinearGradient sky(0, 0, 0, 96);
    sky.setColorAt(0, QColor(120, 170, 220));
    sky.setColorAt(1, QColor(60, 110, 170));
    p.fillRect(photo.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(240, 200, 170));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(30, 16, 36, 40));
    p.setBrush(QColor(50, 60, 80));
    p.drawEllipse(QRectF(14, 60, 68, 60));
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  photo.save(&buffer, "PNG");
  cache().set("profilePictures",
              ProfilePictures{{shop.owner->caller().userId, png.toStdString()}});
  Store store;
  store.teamID = team;
  auto workers =
      startWorkerBloc(c.repositories.branches, c.repositories.workers, [store] { return store; });
  renderResourceList(workers, makeWorkersScreen(workers, c), host,
                     QStringLiteral("resources-workers"), save);
  workers->close();
  cache().remove("profilePictures");
}

}  // namespace korvanto::screens
