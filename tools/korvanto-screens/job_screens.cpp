/*
 * Seeds the demo shop with 42 jobs spread over branches, statuses, customers and workers, then
 * shows the job list and saves it as loaded, with a row selected, with no match, and with the
 * customer dialog open. The seed returns the few ids the list needs to start. One bloc and one
 * screen serve all the pictures, so their order matters: each event builds on the state the
 * previous one left. After each event the code settles before saving.
 */
#include "job_screens.h"

#include <random>

#include "components/custom_dialog.h"
#include "components/page_host.h"
#include "components/customer_dialog.h"
#include "features/jobs/screens/jobs_screen.h"
#include "packages/branch_repository/appwrite_branch_repository.h"
#include "packages/customer_repository/appwrite_customer_repository.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/error_repository/appwrite_error_repository.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "packages/kva_repository/appwrite_kva_repository.h"
#include "packages/repository_frame/repository_frame.h"
#include "settle.h"

namespace korvanto::screens {
namespace {

void jobScreensSettle(const std::function<bool()>& done = {}, int settleMs = 200) {
  settleScreens(done, settleMs);
}

struct JobScreensSeed {
  std::vector<Worker> workers;
  std::string branchId;
  std::string customerId;
};

// Written once per demo shop.
JobScreensSeed seedJobs(DemoShop& shop) {
  static std::optional<JobScreensSeed> seeded;
  if (seeded) return *seeded;
  JobScreensSeed seed;
  std::vector<std::string> branchIds;
  // Numbered 1 and 2. The first one becomes the branch the list starts with and the user's own
  // branch.
  for (int i = 0; i < 2; ++i) {
    Branch b;
    b.number = i + 1;
    b.name = demo::kBranches[i].name;
    branchIds.push_back(shop.create(ids::branches, b.toEntity().toJson()));
  }
  seed.branchId = branchIds[0];
  struct StatusSeed {
    const char* name;
    StatusType type;
    std::optional<std::uint32_t> color;
  };
  // One colour picked see-through, as shops do: its rows show what lies behind them.
  const StatusSeed statusSeeds[] = {{"Angenommen", StatusType::defaultStatus, std::nullopt},
                                    {"In Reparatur", StatusType::defaultStatus, 0x802196F3},
                                    {"KVA angenommen", StatusType::kvaAccepted, std::nullopt},
                                    {"KVA abgelehnt", StatusType::kvaDeclinedReturn, std::nullopt},
                                    {"Entsorgen", StatusType::kvaDeclinedTrash, std::nullopt},
                                    {"Warten auf Teile", StatusType::defaultStatus, 0xFFE1BEE7}};
  std::vector<std::string> statusIds;
  // Counts up in table order, so the statuses get index 0 to 5.
  long long index = 0;
  for (const auto& s : statusSeeds) {
    Status st;
    st.name = s.name;
    st.index = index++;
    st.type = s.type;
    st.color = s.color;
    st.repeatTime = 14;
    statusIds.push_back(shop.create(ids::statuses, st.toEntity().toJson()));
  }
  Customer c = demo::customer(demo::Who::erika);
  seed.customerId = shop.create(ids::customers, c.toEntity().toJson());
  // These workers are not written to the shop. The jobs name them by id, and the screen receives
  // the same list, so the ids worker0 to worker2 must agree in both places.
  for (int i = 0; i < 3; ++i) {
    Worker w;
    w.firstName = demo::kStaff[i].first;
    w.lastName = demo::kStaff[i].last;
    w.id = "worker" + std::to_string(i);
    seed.workers.push_back(w);
  }
  const char* models[] = {"iPhone 13",     "Galaxy S22 Ultra",
                          "Pixel 7",       "iPad Air (5. Generation)",
                          "Redmi Note 12", "MacBook Pro 14\" mit defektem Display und Tastatur"};
  const char* customers[] = {
      "Erika Mustermann", "Max Schneider", "Sophie Wagner",
      "Bäckerei Schulz GmbH & Co. KG, z. Hd. Frau Annemarie Krause-Hoffmann", "Paul Fischer"};
  // Each job points at the customer it names.
  std::vector<std::string> customerIds{seed.customerId};
  // The order must follow the customers array, because one index picks both name and id. Index 0
  // is Erika, written above; index 3 gives the bakery's name and annemarie's id.
  for (demo::Who who : {demo::Who::max, demo::Who::sophie, demo::Who::annemarie, demo::Who::paul})
    customerIds.push_back(shop.create(ids::customers, demo::customer(who).toEntity().toJson()));
  // The empty entry gives some jobs no storage place.
  const char* places[] = {"A1", "A2", "B4", "C3", ""};
  // A fixed seed makes the generator produce the same sequence on each run, so the list looks
  // alike every time. Adding, removing or moving a draw in the loop changes all the values drawn
  // after it.
  std::mt19937 random(7);
  for (int n = 1; n <= 42; ++n) {
    Job j;
    j.number = std::to_string(124000 + n);
    j.modell = models[random() % 6];
    const auto who = random() % 5;
    j.customer = customers[who];
    j.customerId = customerIds[who];
    j.storage = places[random() % 5];
    j.worker = seed.workers[random() % 3].id;
    j.branchID = branchIds[random() % 2];
    // Jobs 11, 22 and 33 stay without a status. They also skip this draw, so their date comes from
    // the number that would have chosen the status.
    if (n % 11 != 0) j.statusId = statusIds[random() % statusIds.size()];
    // Applies to jobs 9, 18, 27 and 36.
    if (n % 9 == 0) j.externalKvaId = "extern" + std::to_string(n);
    JobHistorie h = JobHistorie::empty();
    // Gives a date from today back to 19 days ago. The cast comes before the minus sign because
    // the generator returns an unsigned number, which would wrap when negated.
    h.datum = DateTime::now().addDays(-static_cast<int>(random() % 20));
    h.message = "Auftrag angelegt";
    j.historie = std::vector<JobHistorie>{h};
    shop.create(ids::jobs, j.toEntity().toJson());
  }
  // Remembered only after all records are written; a failed run is not taken for a finished one.
  seeded = seed;
  return seed;
}

}  // namespace

void renderJobScreens(DemoShop& shop, const QSize& size, bool mobile,
                      const std::function<void(QWidget*, const QString&)>& save) {
  const JobScreensSeed seed = seedJobs(shop);
  auto client = shop.owner;
  auto bloc = startJobBloc(std::make_shared<AppwriteBranchRepository>(client),
                           std::make_shared<AppwriteCustomerRepository>(client),
                           std::make_shared<AppwriteDeviceRepository>(client),
                           std::make_shared<AppwriteErrorRepository>(client),
                           std::make_shared<AppwriteJobRepository>(client),
                           std::make_shared<AppwriteKvaRepository>(client), seed.branchId);
  JobsShop jobsShop;
  jobsShop.workers = seed.workers;
  jobsShop.userId = seed.workers[0].id;
  jobsShop.userBranchId = seed.branchId;
  auto host = std::make_unique<StackedPageHost>();
  auto* screen = new JobsScreen(bloc, {.shop = jobsShop, .mobile = mobile});
  host->addWidget(screen);
  host->resize(size);
  host->show();
  // Holds the bloc by shared pointer and is reused for each wait on the list.
  auto loaded = [bloc] { return bloc->state().status == JobStatus::loaded; };
  jobScreensSettle(loaded);
  host->resize(size);
  jobScreensSettle();
  save(host.get(), "jobs");

  bloc->add(LoadJob{.showAllBranches = true, .branchId = seed.branchId});
  jobScreensSettle(loaded);
  // Picks the second row, and only if at least three jobs arrived. Otherwise the picture of the
  // selection is left out and the run goes on.
  if (const auto data = bloc->state().data; data && data->size() > 2) {
    bloc->add(SelectJob{(*data)[1]});
    jobScreensSettle(loaded);
    save(host.get(), "jobs-selected");
  }
  // The query fits no seeded job, which brings up the list's empty state. This also ends the view
  // across all branches.
  bloc->add(LoadJob{.query = "kein Treffer", .showAllBranches = false, .reset = true});
  jobScreensSettle(loaded);
  save(host.get(), "jobs-empty");

  // Taken from the demo data, since the list is empty at this point and offers no customer to
  // open.
  const Customer c = demo::customer(demo::Who::erika);
  auto* dialog = showCustomerDialog(screen, c);
  jobScreensSettle();
  save(dialog, "jobs-customerDialog");
  // The dialog was opened over the screen, so it is closed before the host and its widgets go.
  dialog->reject();
  jobScreensSettle();
  host.reset();
  bloc->close();
  jobScreensSettle();
}

}  // namespace korvanto::screens
