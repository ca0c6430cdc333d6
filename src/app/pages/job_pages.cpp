/*
 * Builds the jobs page with its bloc, the shop values the list needs and the callbacks into the
 * job, invoice and customer editors. pageJobsShop merges the store's and the user's state into one
 * JobsShop, once at the start and again when either bloc changes. The home bloc is used in both
 * directions: it names a job to open, and the screen's callbacks report to it that the target was
 * opened or the ids are to be reset.
 */
#include <QWidget>

#include "app/pages/customer_route.h"
#include "app/pages/home_pages.h"
#include "app/pages/route_to_invoice.h"
#include "app/pages/route_to_job.h"
#include "features/authentication/blocs/my_user/my_user_bloc.h"
#include "features/authentication/blocs/store/store_bloc.h"
#include "features/home/dialogs/migration_dialog.h"
#include "features/home/screens/home_content.h"
#include "features/jobs/dialogs/find_price_dialog.h"
#include "features/jobs/screens/jobs_screen.h"

namespace korvanto {
namespace {

// Whatever is not loaded keeps JobsShop's defaults, so two empty states are valid input; missing
// workers become an empty list.
JobsShop pageJobsShop(const StoreState& store, const MyUserState& user) {
  JobsShop shop;
  if (store.store) {
    shop.useStoragePlaces = store.store->useStoragePlaces;
    shop.showRepeatTime = store.store->showRepeatTime;
    shop.showIMEI = store.store->showIMEI;
  }
  shop.workers = store.worker.value_or(std::vector<Worker>{});
  if (store.statisticDocument) shop.projectedSales = store.statisticDocument->projectedSales;
  // An empty id counts as no user and leaves userId unset. The branch below is taken over
  // regardless of the id.
  if (user.user && !user.user->id.empty()) shop.userId = user.user->id;
  if (user.user && user.user->branch) shop.userBranchId = user.user->branch->id;
  return shop;
}

HomeContent jobsPage(const HomeContentContext& c, QWidget* parent) {
  const auto& r = c.deps.repositories;
  const StoreState store = c.store ? c.store->state() : StoreState{};
  const MyUserState user = c.myUser ? c.myUser->state() : MyUserState{};
  const JobsShop shop = pageJobsShop(store, user);
  // The bloc gets the user's branch only here. A branch that changes later reaches the screen
  // through setShop.
  auto bloc =
      startJobBloc(r.branches, r.customers, r.devices, r.errors, r.jobs, r.kvas, shop.userBranchId);
  JobsScreenOptions options;
  options.shop = shop;
  options.showCsv = homeAdmin(c);  // the list hides CSV in the mobile layout itself
  options.mobile = homeMobile(c);
  options.openJob = [c](QWidget* from, const JobEditorRequest& request,
                        std::function<void()> closed) {
    routeToJob(from, c, request, std::nullopt, std::nullopt, std::move(closed));
  };
  options.openInvoice = [c](QWidget* from, const InvoiceRequest& request,
                            std::function<void()> closed) {
    routeToInvoice(from, c, {.request = request}, std::move(closed));
  };
  // The quick view's "Anzeigen": the customer editor.
  options.openCustomer = [c](QWidget* from, const Customer& customer,
                             std::function<void()> closed) {
    // The customer handed back is not used; closed runs after a cancelled edit too.
    routeToCustomerPage(from, c, customer, false, [closed](const std::optional<Customer>&) {
      if (closed) closed();
    });
  };
  if (c.deps.client)
    options.openMigration = [client = c.deps.client, statistics = r.statistics](QWidget* from) {
      showMigrationDialog(from, {.client = client, .statistics = statistics});
    };
  // The price finder reads the catalogue through the list's own repositories.
  options.openFindPrice = [weak = std::weak_ptr<JobBloc>(bloc)](QWidget* from) {
    // The weak pointer stops this callback from keeping the list's bloc alive. Once the bloc is
    // gone, no dialog opens.
    if (auto list = weak.lock())
      showFindPriceDialog(from, list->deviceRepository(), list->errorRepository(), {});
  };
  // This callback and the two after it capture the home bloc alone, and do nothing when there is
  // none.
  options.openMenu = [home = c.home] {
    if (home) home->add(HomeChangeMenu{.status = HomeStatus::settings});
  };
  options.openedTarget = [home = c.home] {
    if (home) home->add(OpenedTarget{});
  };
  options.resetIds = [home = c.home] {
    if (home) home->add(ResetIds{});
  };
  auto* screen = new JobsScreen(bloc, std::move(options), parent);
  // A job named by the home screen (a scanned code) opens once it is there.
  if (c.home)
    c.home->bind(screen, [screen](const HomeState& s) {
      // An empty id is treated like a missing one, so openTarget gets only ids with content.
      if (s.jobId && !s.jobId->empty()) screen->openTarget(*s.jobId);
    });
  // The refresh reads both blocs, so it needs both. With only one of them the list keeps the shop
  // values it started with.
  if (c.store && c.myUser) {
    // The auto&& parameter lets one lambda serve both blocs, whose state types differ. The state
    // passed in is ignored and both are read anew, so a change in one is not combined with an old
    // copy of the other.
    auto refresh = [screen, store = c.store, myUser = c.myUser](auto&&) {
      screen->setShop(pageJobsShop(store->state(), myUser->state()));
    };
    c.store->listenOn(screen, refresh);
    c.myUser->listenOn(screen, refresh);
  }
  HomeContent out;
  out.screen = screen;
  out.own(std::move(bloc));
  return out;
}

}  // namespace

void addJobPages(HomeDeps& deps) {
  deps.pages[HomeStatus::jobs] = jobsPage;
}

}  // namespace korvanto
