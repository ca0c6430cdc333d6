/*
 * Fills the demo shop with one job and the records it refers to, then drives the job editor
 * through its states and hands each picture to the save callback. The seed is built first, since
 * each opened editor takes its customer, device, workers and job id from it. An editor is a host
 * window, a screen inside it and a bloc; events are added to the bloc, the event loop is run until
 * the expected status appears, and only then is a picture saved. Three editors are opened in turn,
 * each closed before the next begins.
 */
#include "job_editor_screens.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>

#include "components/page_host.h"
#include "components/text_field.h"
#include "features/jobs/screens/job_editor/add_job_prompt.h"
#include "features/jobs/screens/job_editor/add_job_screen.h"
#include "packages/condition_repository/appwrite_condition_repository.h"
#include "packages/customer_repository/appwrite_customer_repository.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/error_repository/appwrite_error_repository.h"
#include "packages/invoice_repository/appwrite_invoice_repository.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "packages/kva_repository/appwrite_kva_repository.h"
#include "packages/loaner_repository/appwrite_loaner_repository.h"
#include "packages/part_repository/appwrite_part_repository.h"
#include "packages/process_repository/appwrite_process_repository.h"
#include "packages/repository_frame/repository_frame.h"
#include "packages/signature_repository/appwrite_signature_repository.h"
#include "packages/status_repository/appwrite_status_repository.h"
#include "packages/storage_place_repository/appwrite_storage_place_repository.h"
#include "packages/store_repository/appwrite_store_repository.h"

namespace korvanto::screens {
namespace {

// Works in two phases. With a condition, it polls up to 500 rounds of at least 10 ms each, so it
// gives up after roughly five seconds at the earliest and returns in the same way whether or not
// the condition came true. Without one, the first loop is skipped.
void jobEditorSettle(const std::function<bool()>& done = {}, int settleMs = 250) {
  for (int i = 0; i < 500 && done && !done(); ++i) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(10);
  }
  // Runs after the condition too, so that layout and painting caused by the new status can finish.
  // The default of 250 gives 25 rounds.
  for (int waited = 0; waited < settleMs; waited += 10) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(10);
  }
}

// Each call builds new repositories around the same shared client, so the seed and every opened
// editor work on the same backend data.
AddJobRepositories jobEditorRepositories(const std::shared_ptr<backend::EmbeddedBackend>& c) {
  return {.job = std::make_shared<AppwriteJobRepository>(c),
          .customer = std::make_shared<AppwriteCustomerRepository>(c),
          .status = std::make_shared<AppwriteStatusRepository>(c),
          .storagePlace = std::make_shared<AppwriteStoragePlaceRepository>(c),
          .device = std::make_shared<AppwriteDeviceRepository>(c),
          .condition = std::make_shared<AppwriteConditionRepository>(c),
          .error = std::make_shared<AppwriteErrorRepository>(c),
          .loaner = std::make_shared<AppwriteLoanerRepository>(c),
          .process = std::make_shared<AppwriteProcessRepository>(c),
          .signature = std::make_shared<AppwriteSignatureRepository>(c),
          .part = std::make_shared<AppwritePartRepository>(c),
          .kva = std::make_shared<AppwriteKvaRepository>(c),
          .invoice = std::make_shared<AppwriteInvoiceRepository>(c),
          .store = std::make_shared<AppwriteStoreRepository>(c)};
}

// The records as they are after saving, with their ids. The workers and the user are the
// exception: they are made up in memory and handed straight to the editor.
struct JobEditorSeed {
  Customer customer;
  Device device;
  std::vector<Error> faults;
  std::vector<Worker> workers;
  MyUser user;
  std::string jobId;
};

// Written once per demo shop.
JobEditorSeed seedJobEditor(DemoShop& shop) {
  // Lives as long as the process, so a later call, for instance with another size, gets the same
  // ids back and writes nothing.
  static std::optional<JobEditorSeed> seeded;
  if (seeded) return *seeded;
  JobEditorSeed seed;
  AddJobRepositories repos = jobEditorRepositories(shop.owner);
  Status first;
  // A throw is taken to mean that the shop has no status yet. An existing one is reused, so that a
  // second "Angenommen" is not added.
  try {
    first = repos.status->getFirstStatus();
  } catch (const std::exception&) {
    Status s;
    s.name = "Angenommen";
    s.index = 0;
    first = repos.status->createStatus(s);
  }
  Process main;
  // The same pattern for the main process; the new one needs the main flag to take that role.
  try {
    main = repos.process->getMainProcess();
  } catch (const std::exception&) {
    Process p;
    p.name = "Reparatur im Haus";
    p.main = true;
    main = repos.process->createProcess(p);
  }
  StoragePlace place;
  place.index = 1;
  place.name = "Fach A3";
  repos.storagePlace->createStoragePlace(place);
  Device d;
  d.group = "Smartphone";
  d.manufacturer = "Apple";
  d.modell = "iPhone 13";
  // The returned record is kept because it carries the id. The job below takes its device id from
  // there and the device's names from d.
  seed.device = repos.device->createDevice(d);
  for (const char* name : {"Display gebrochen", "Akku schwach"}) {
    Error e;
    e.name = name;
    seed.faults.push_back(repos.error->createError(e));
  }
  Customer c = Customer::empty();
  c.firstName = "Jürgen";
  c.lastName = "Größmann";
  c.email = "juergen.groessmann@example.de";
  c.telephone = "0171 2345678";
  c.category = "Kunde";
  c.number = "10412";
  // Written directly: the demo shop keeps no running customer number.
  c.id = shop.server
             ->createDocument(shop.databaseId, ids::customers, "unique()", c.toEntity().toJson(),
                              std::nullopt)
             .at("$id")
             .get<std::string>();
  // Copied only once the id is set, because the job's customerId is read from this copy.
  seed.customer = c;
  const char* workerNames[][2] = {{"Erika", "Muster"}, {"Jonas", "Becker"}};
  for (int i = 0; i < 2; ++i) {
    Worker w;
    w.id = "editorWorker" + std::to_string(i);
    w.firstName = workerNames[i][0];
    w.lastName = workerNames[i][1];
    seed.workers.push_back(w);
  }
  // The user is the first worker under the same id, while the job below is assigned to the second.
  seed.user.id = seed.workers[0].id;
  seed.user.firstName = "Erika";
  seed.user.lastName = "Muster";
  seed.user.admin = true;

  Job j;
  j.number = "24017";
  j.statusId = first.id;
  j.statusName = first.name;
  j.group = d.group;
  j.manufacturer = d.manufacturer;
  j.modell = d.modell;
  j.deviceID = seed.device.id;
  j.customerId = seed.customer.id;
  j.process = main.id;
  j.imei = "351234567890123";
  j.color = "Mitternacht";
  j.additions = "Hülle, Ladekabel";
  j.code = "2580";
  j.notes = "Kunde holt das Gerät nach Feierabend ab";
  j.errorNotes = "Display flackert nach Sturz";
  j.repairCost = "150";
  j.returnCard = "4711";
  j.worker = seed.workers[1].id;
  j.error = seed.faults;
  std::vector<JobHistorie> history;
  const char* lines[][2] = {{"Display bestellt, Lieferung morgen", "Becker"},
                            {"Kunde telefonisch über Kostenvoranschlag informiert", "Muster"},
                            {"Auftrag angelegt", "Muster"}};
  for (int i = 0; i < 3; ++i) {
    JobHistorie h = JobHistorie::empty().copyWith({.message = lines[i][0], .worker = lines[i][1]});
    h.datum = DateTime::now().addDays(-i);
    h.autogenerated = i == 2;
    history.push_back(h);
  }
  j.historie = history;
  seed.jobId = shop.server
                   ->createDocument(shop.databaseId, ids::jobs, "unique()", j.toEntity().toJson(),
                                    std::nullopt)
                   .at("$id")
                   .get<std::string>();
  // Set last, so an exception on the way leaves nothing remembered and the next call starts again.
  seeded = seed;
  return seed;
}

// The host holds the screen, which is why screen is a plain pointer: it must not be used after
// closeJobEditor has reset the host.
struct JobEditorPage {
  std::unique_ptr<StackedPageHost> host;
  std::shared_ptr<AddJobBloc> bloc;
  AddJobScreen* screen = nullptr;
};

// The caller's args say which kind of editor opens, such as a jobId or quickMode. Their user and
// store are overwritten here, so setting those beforehand has no effect.
JobEditorPage openJobEditor(DemoShop& shop, const JobEditorSeed& seed, const QSize& size,
                            bool mobile, AddJobArgs args, bool existing) {
  Store store;
  store.id = shop.storeId;
  store.storeName = "Handy-Klinik";
  store.useStoragePlaces = true;
  store.showIMEI = true;
  args.user = seed.user;
  args.store = store;
  JobEditorPage p;
  p.bloc = std::make_shared<AddJobBloc>(args, jobEditorRepositories(shop.owner));
  p.bloc->add(LoadData{.workers = seed.workers});
  p.host = std::make_unique<StackedPageHost>();
  p.host->resize(size);
  p.screen = new AddJobScreen({.bloc = p.bloc,
                               .store = store,
                               .user = seed.user,
                               .workers = seed.workers,
                               .mobile = mobile},
                              existing);
  p.host->addWidget(p.screen);
  p.host->show();
  auto bloc = p.bloc;
  // Waits until the bloc has left both early statuses. Any other status ends the wait, not just a
  // successful load.
  jobEditorSettle([bloc] {
    const auto s = bloc->state().status;
    return s != AddJobStatus::loading && s != AddJobStatus::initial;
  });
  // The size is applied again after loading, so the picture keeps the requested size even if the
  // filled page changed it.
  p.host->resize(size);
  jobEditorSettle();
  return p;
}

// The widgets go first, so none is left showing the bloc when it closes. The last settle works off
// events still queued.
void closeJobEditor(JobEditorPage& p) {
  p.host.reset();
  p.bloc->close();
  jobEditorSettle();
}

// Call it only after the page has settled, because the scroll bar's maximum depends on the
// finished layout.
void scrollToEnd(AddJobScreen* screen) {
  auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("job.scroll"));
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  jobEditorSettle({}, 100);
}

}  // namespace

void renderJobEditorScreens(DemoShop& shop, const QSize& size, bool mobile,
                            const std::function<void(QWidget*, const QString&)>& save) {
  const JobEditorSeed seed = seedJobEditor(shop);

  {
    auto p = openJobEditor(shop, seed, size, mobile, {}, false);
    save(p.host.get(), "jobEditor-new");
    // Chosen and ready to save: the signature is awaited.
    p.bloc->add(ChangeData{.createdCustomer = seed.customer, .createdDevice = seed.device});
    p.bloc->add(AddErrorToList{seed.faults[0]});
    jobEditorSettle();
    // Sets the visible field only. The save event below carries its own input, so the number is
    // given there again.
    p.screen->findChild<QLineEdit*>(QStringLiteral("job.imei"))->setText("351234567890123");
    p.bloc->add(SaveJobForm{.input = {.imei = "351234567890123"},
                            .store = p.bloc->store(),
                            .userName = seed.user.lastName});
    auto bloc = p.bloc;
    jobEditorSettle([bloc] { return bloc->state().status == AddJobStatus::awaitingSignature; },
                    500);
    // Sets the animation to 55 percent of its run. Only 50 ms follow, instead of the usual 250, so
    // it has little time to move on before the picture.
    p.screen->prompt()->animation()->setProgress(0.55);
    jobEditorSettle({}, 50);
    save(p.host.get(), "jobEditor-signature");
    closeJobEditor(p);
  }
  {
    auto p = openJobEditor(shop, seed, size, mobile, {.quickMode = true}, false);
    save(p.host.get(), "jobEditor-quick");
    closeJobEditor(p);
  }
  {
    auto p = openJobEditor(shop, seed, size, mobile, {.jobId = seed.jobId}, true);
    save(p.host.get(), "jobEditor-existing");
    scrollToEnd(p.screen);
    save(p.host.get(), "jobEditor-existing-history");
    p.bloc->add(RequestReturnCard{});
    auto bloc = p.bloc;
    jobEditorSettle([bloc] { return bloc->state().status == AddJobStatus::awaitingCard; }, 500);
    save(p.host.get(), "jobEditor-card");
    closeJobEditor(p);
  }
}

}  // namespace korvanto::screens
