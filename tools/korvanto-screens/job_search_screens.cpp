/*
 * Shows the job form's suggestion fields for one stored job and saves them at rest, with the fault
 * list open, with the customer list open, and with a text that matches no condition. The seed
 * writes the records; the bloc is then brought to its full state by events before any widget
 * exists. The fields sit in a hand-built scrolling page and are redrawn from the bloc's state
 * through a binding. Moving the keyboard focus from field to field opens the lists, and each step
 * waits for a visible result instead of a fixed time.
 */
#include "job_search_screens.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "components/text_field.h"
#include "components/theme.h"
#include "features/jobs/blocs/job_add_bloc/add_job_repositories.h"
#include "features/jobs/screens/job_editor/job_search_fields.h"
#include "packages/repository_frame/repository_frame.h"
#include "packages/status_repository/appwrite_status_repository.h"
#include "settle.h"

namespace korvanto::screens {
namespace {

void jobSearchScreensSettle(const std::function<bool()>& done = {}, int settleMs = 200) {
  settleScreens(done, settleMs);
}

// Keeps whole records, not just ids, because the events that fill the bloc take complete objects.
// Each one is copied in after its id has been set.
struct JobSearchSeed {
  Customer customer;
  Status status;
  Device device;
  std::vector<Error> faults;
  Process process;
  StoragePlace place;
  Condition condition;
  Job job;
};

// Written once per demo shop.
JobSearchSeed seedJobSearch(DemoShop& shop) {
  static std::optional<JobSearchSeed> seeded;
  if (seeded) return *seeded;
  JobSearchSeed seed;
  Customer c = demo::customer(demo::Who::juergen);
  c.notice = "Zahlt nur bar.\nVor Abholung anrufen.";
  c.id = shop.create(ids::customers, c.toEntity().toJson());
  seed.customer = c;

  // Uses a status the shop already has, whoever wrote it, and creates one only in an empty shop.
  const auto statuses = AppwriteStatusRepository(shop.owner).queryStatus("").items;
  if (!statuses.empty()) {
    seed.status = statuses.front();
  } else {
    seed.status.name = "Angenommen";
    seed.status.id = shop.create(ids::statuses, seed.status.toEntity().toJson());
  }

  const char* faultNames[] = {"Display gebrochen", "Akku schwach", "Ladebuchse defekt",
                              "Kamera unscharf", "Wasserschaden"};
  long long index = 0;
  for (const char* name : faultNames) {
    Error e;
    e.index = index++;
    e.name = name;
    e.id = shop.create(ids::faults, e.toEntity().toJson());
    seed.faults.push_back(e);
  }
  Device d;
  d.group = "Smartphone";
  d.manufacturer = "Acme";
  d.modell = "One Pro";
  // Prices refer to faults by id, so the faults must be written first. The third costs 0.0, and
  // the fifth, "Wasserschaden", has no entry at all.
  d.errorPrices = std::vector<ErrorPrice>{{seed.faults[0].id, 189.0, true},
                                          {seed.faults[1].id, 69.9, true},
                                          {seed.faults[2].id, 0.0, true},
                                          {seed.faults[3].id, 99.0, true}};
  d.id = shop.create(ids::devices, d.toEntity().toJson());
  seed.device = d;

  Process p;
  p.name = "Reparatur im Haus";
  p.main = true;
  p.id = shop.create(ids::processes, p.toEntity().toJson());
  seed.process = p;
  StoragePlace place;
  place.index = 1;
  place.name = "Regal A / Fach 3";
  // Matches the device's group, so the place fits the device chosen for the job.
  place.allowedGroups = {"Smartphone"};
  place.id = shop.create(ids::storagePlaces, place.toEntity().toJson());
  seed.place = place;
  Condition condition;
  condition.name = "Kratzer am Rahmen";
  condition.id = shop.create(ids::conditions, condition.toEntity().toJson());
  seed.condition = condition;

  // Stores the customer, status and device only. Place, condition, process and faults are added
  // later through the bloc and never written here.
  Job j;
  j.number = demo::kSearchJob;
  j.customerId = c.id;
  j.statusId = seed.status.id;
  j.deviceID = d.id;
  j.group = d.group;
  j.manufacturer = d.manufacturer;
  j.modell = d.modell;
  j.id = shop.create(ids::jobs, j.toEntity().toJson());
  seed.job = j;
  seeded = seed;
  return seed;
}

}  // namespace

void renderJobSearchScreens(DemoShop& shop, const QSize& size, bool mobile,
                            const std::function<void(QWidget*, const QString&)>& save) {
  const JobSearchSeed seed = seedJobSearch(shop);
  const AddJobRepositories repos = makeAddJobRepositories(shop.owner);
  Store store;
  store.id = shop.storeId;
  store.useStoragePlaces = true;
  MyUser user;
  user.lastName = "Muster";
  // Starts from the job record itself, so no loading event is needed. The related records follow
  // in the next event.
  auto bloc = std::make_shared<AddJobBloc>(
      AddJobArgs{.user = user, .job = seed.job, .store = store}, repos);
  bloc->add(ChangeData{.createdCustomer = seed.customer,
                       .statusElement = seed.status,
                       .storagePlace = seed.place,
                       .createdDevice = seed.device,
                       .condition = seed.condition,
                       .process = seed.process});
  // Together with the next line this gives one fault priced at 189.0 and one at 0.0, so both kinds
  // of chip are in the picture.
  bloc->add(AddErrorToList{seed.faults[0]});
  bloc->add(AddErrorToList{seed.faults[2]});
  // Lets the three events finish, so the fields start from the complete state.
  bloc->waitUntilIdle();

  // The fields as the form stacks them, in a scrolling page.
  auto window = std::make_unique<QWidget>();
  setKind(window.get(), "page");
  window->setAttribute(Qt::WA_StyledBackground);
  auto* outer = new QVBoxLayout(window.get());
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(window.get());
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  setKind(scroll, "plain");
  // Created without a parent because setWidget hands it to the scroll area, which then owns it.
  auto* page = new QWidget;
  scroll->setWidget(page);
  outer->addWidget(scroll);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(mobile ? 12 : 24, 16, mobile ? 12 : 24, 16);
  column->setSpacing(14);
  JobSearchFields fields(
      JobEditorContext{.bloc = bloc, .store = store, .user = user, .mobile = mobile}, page);
  fields.approvalLimit = [] { return QStringLiteral("150,00"); };
  // A braced list is evaluated from left to right, so the fields are requested in the same order
  // in which they are stacked.
  for (QWidget* w : std::vector<QWidget*>{fields.customer(), fields.status(), fields.storagePlace(),
                                          fields.device(), fields.condition(), fields.errorsRow(),
                                          fields.process()})
    column->addWidget(w);
  column->addStretch(1);
  // The callback refers to the local fields object. The window is declared before it and would
  // outlive it, so the reset at the end of the function must stay: it removes the window while
  // fields still exists.
  bloc->bind(window.get(), [&fields](const AddJobState& s) { fields.render(s); });
  window->resize(size);
  window->show();
  jobSearchScreensSettle();
  save(window.get(), "job-search-fields");

  // The faults field open: each row with the device's price, none where it is 0.
  fields.errors()->editor()->setFocus(Qt::TabFocusReason);
  jobSearchScreensSettle([&] { return fields.errors()->suggestionsShown(); });
  save(window.get(), "job-search-faults-open");
  // Typing in the customer field: the matches under it.
  fields.customer()->editor()->setFocus(Qt::TabFocusReason);
  jobSearchScreensSettle([&] { return fields.customer()->suggestionsShown(); });
  save(window.get(), "job-search-customer-open");
  // Text that names no condition, left: the message says where such records are made.
  fields.condition()->editor()->setFocus(Qt::TabFocusReason);
  // Selecting everything first makes the insert replace the condition already chosen instead of
  // adding to it.
  fields.condition()->input()->selectAll();
  fields.condition()->input()->insert(
      QStringLiteral("Displayglas gesprungen, Rahmen leicht verkratzt"));
  // The lookup for the new text must be done before the field is left, so that the unmatched text
  // is judged on a finished result. The focus change below is what leaves the field, and the
  // message appears after that.
  jobSearchScreensSettle([&] { return !fields.condition()->suggestionsPending(); });
  fields.process()->editor()->setFocus(Qt::TabFocusReason);
  jobSearchScreensSettle([&] { return !fields.condition()->error().isEmpty(); });
  save(window.get(), "job-search-unmatched");

  window.reset();
  bloc->close();
  // A static call, so it can still wait for lookups after the fields themselves are gone.
  CustomTextField::waitForSuggestions();
  jobSearchScreensSettle();
}

}  // namespace korvanto::screens
