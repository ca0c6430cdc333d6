#include "app/pages/resource_pages.h"

#include <QDesktopServices>
#include <QUrl>

#include "app/pages/csv_import_route.h"
#include "app/pages/customer_route.h"
#include "app/pages/home_pages.h"
#include "app/pages/route_to_job.h"
#include "features/authentication/blocs/my_user/my_user_bloc.h"
#include "features/authentication/blocs/store/store_bloc.h"
#include "features/home/screens/home_screen.h"
#include "features/catalogue/screens/add_device_screen.h"
#include "features/resources/branches/screens/add_branch_screen.h"
#include "features/resources/common/resource_list_pages.h"
#include "features/resources/maintenances/screens/add_maintenance_screen.h"
#include "features/resources/workers/screens/add_worker_screen.h"
#include "packages/repository_frame/repository_frame.h"

namespace korvanto {
namespace {

template <class Record>
HomeContent resourcePage(std::shared_ptr<ResourceListBloc<Record>> bloc, QWidget* screen) {
  HomeContent out;
  out.screen = screen;
  out.own(std::move(bloc));
  return out;
}

HomeContent branchesPage(const HomeContentContext& c, QWidget* parent) {
  auto bloc = startBranchBloc(c.deps.repositories.branches);
  auto* screen = makeBranchesScreen(bloc, resourcesContext(c), parent);
  return resourcePage(std::move(bloc), screen);
}

HomeContent storagePlacesPage(const HomeContentContext& c, QWidget* parent) {
  const ResourcesContext context = resourcesContext(c);
  auto bloc = startStoragePlaceBloc(c.deps.repositories.branches, c.deps.repositories.storagePlaces,
                                    context.ownBranchId);
  auto* screen = makeStoragePlacesScreen(bloc, context, parent);
  return resourcePage(std::move(bloc), screen);
}

HomeContent workersPage(const HomeContentContext& c, QWidget* parent) {
  const ResourcesContext context = resourcesContext(c);
  auto bloc =
      startWorkerBloc(c.deps.repositories.branches, c.deps.repositories.workers, context.store);
  auto* screen = makeWorkersScreen(bloc, context, parent);
  return resourcePage(std::move(bloc), screen);
}

HomeContent loanersPage(const HomeContentContext& c, QWidget* parent) {
  auto bloc = startLoanerBloc(c.deps.repositories.loaners);
  auto* screen = makeLoanersScreen(bloc, resourcesContext(c), parent);
  return resourcePage(std::move(bloc), screen);
}

HomeContent maintenancesPage(const HomeContentContext& c, QWidget* parent) {
  auto bloc = startMaintenanceBloc(c.deps.repositories.maintenances);
  auto* screen = makeMaintenancesScreen(bloc, resourcesContext(c), parent);
  return resourcePage(std::move(bloc), screen);
}

// The home page's containers, found from the widget a seam was called with; the
// deps' own when it is not inside the home page.
HomeContentContext resourceHomeContext(QWidget* from, const Repositories& repositories,
                                       const std::shared_ptr<StoreBloc>& store) {
  for (QWidget* w = from; w; w = w->parentWidget())
    if (auto* home = dynamic_cast<HomeScreen*>(w))
      return {home->deps(), home->homeBloc(), home->myUserBloc(), home->partnerBloc(),
              home->deps().store};
  HomeContentContext c;
  c.deps.repositories = repositories;
  c.deps.store = store;
  c.store = store;
  return c;
}

}  // namespace

ResourcesContext resourcesContext(const HomeContentContext& c) {
  const Repositories& r = c.deps.repositories;
  ResourcesContext out;
  out.repositories = {.branches = r.branches,
                      .storagePlaces = r.storagePlaces,
                      .devices = r.devices,
                      .workers = r.workers,
                      .loaners = r.loaners,
                      .maintenances = r.maintenances,
                      .customers = r.customers,
                      .jobs = r.jobs};
  if (c.myUser) {
    if (const auto user = c.myUser->state().user) {
      if (user->branch) out.ownBranchId = user->branch->id;
      out.userId = user->id;
      out.lastName = user->lastName;
    }
  }
  out.admin = homeAdmin(c);
  out.mobile = homeMobile(c);
  if (c.store) {
    if (const auto store = c.store->state().store) {
      out.showIMEI = store->showIMEI;
      out.reducedColor = store->reducedColor;
    }
    out.store = [store = c.store] { return store->state().store.value_or(Store{}); };
  }
  out.onBack = homeBackToSettings(c);
  out.openJob = [c](QWidget* from, const std::string& jobId, ClosedFn closed) {
    routeToJob(from, c, JobEditorRequest{.jobId = jobId}, std::nullopt, std::nullopt,
               std::move(closed));
  };
  out.startMaintenanceJob = [c](QWidget* from, const Maintenance& maintenance,
                                const MaintenanceJobRepositories& given, ClosedFn closed) {
    routeToJob(from, c, JobEditorRequest{}, std::nullopt, maintenance, std::move(closed),
               GivenJobRepositories{
                   .job = given.jobs, .customer = given.customers, .device = given.devices});
  };
  // A customer or device made or changed on the fly: its editor closes after the save
  // and hands the stored record back.
  out.openCustomer = [c](QWidget* from, const std::optional<Customer>& customer,
                         std::function<void(std::optional<Customer>)> done) {
    routeToCustomerPage(from, c, customer, true, std::move(done));
  };
  out.openDevice = [devices = r.devices, errors = r.errors](
                       QWidget* from, std::function<void(std::optional<Device>)> done) {
    korvanto::routeToDevice(from, devices, errors, true, std::nullopt, std::move(done));
  };
  // A storage place and a worker need a branch: a new shop makes its first one from there.
  out.openBranch = [c](QWidget* from, std::function<void(std::optional<Branch>)> done) {
    openBranchEditor(from, resourcesContext(c), std::nullopt, {}, std::move(done));
  };
  out.openCsvImport = [c](QWidget* from, const std::vector<CsvImportAttribute>& fields) {
    routeToCsvImport(from, c, "Lagerfach", "Lagerfächer", ids::storagePlaces, fields,
                     CsvImportCategory::storagePlaces);
  };
  out.openFile = [](const std::string& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
  };
  return out;
}

void openMaintenanceForJob(QWidget* from, const HomeContentContext& c,
                           const std::optional<Customer>& customer,
                           const std::optional<Device>& device, const std::string& imei,
                           std::function<void()> closed) {
  routeToMaintenance(from, resourcesContext(c),
                     {.customer = customer, .device = device, .imei = imei}, std::move(closed));
}

void addResourcePages(HomeDeps& deps) {
  // "wt-" codes open the contract; the avatar menu the own worker record. Seams given
  // already (tests) stay.
  if (!deps.openMaintenance)
    deps.openMaintenance = [repositories = deps.repositories, store = deps.store](
                               QWidget* from, const std::string& maintenanceId, ClosedFn closed) {
      routeToMaintenance(from, resourcesContext(resourceHomeContext(from, repositories, store)),
                         {.maintenanceId = maintenanceId}, std::move(closed));
    };
  if (!deps.openOwnProfile)
    deps.openOwnProfile = [repositories = deps.repositories, store = deps.store](
                              QWidget* from, const OwnProfile& profile, ClosedFn closed) {
      ResourcesContext context = resourcesContext(resourceHomeContext(from, repositories, store));
      context.userId = profile.worker.id;
      openWorkerEditor(from, context, profile.worker, profile.branch, std::move(closed));
    };
  deps.pages[HomeStatus::branches] = branchesPage;
  deps.pages[HomeStatus::storagePlaces] = storagePlacesPage;
  deps.pages[HomeStatus::workers] = workersPage;
  deps.pages[HomeStatus::loaners] = loanersPage;
  deps.pages[HomeStatus::maintenance] = maintenancesPage;
}

}  // namespace korvanto
