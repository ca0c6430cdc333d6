/*
 * Builds the records a test of the editor needs, drives the editor through events, and offers ways
 * to read back its statuses, the stored jobs and the requests on the pad. SetUp stores the records
 * through the same repositories the editor gets; open or one of its wrappers then makes a bloc
 * whose listener appends every emitted status to seen under seenMutex. Tests add events, wait with
 * waitUntilIdle or waitSeen, and call forgetSeen before a step whose statuses must not mix with
 * earlier ones. Delays pass only when a test advances the manual scheduler. TearDown closes the
 * editor before the shop goes away.
 */
#pragma once
// The job editor's container on a provisioned shop: statuses (first, estimate asked,
// device sent, ready, last), storage places by device group, a device, a customer with
// an e-mail address, the main handling kind and a loaner. The container runs on its own
// worker with a manual scheduler; the signature pad is played by a second client of the
// same shop.
#include <atomic>
#include <mutex>

#include "core/cache.h"
#include "features/jobs/blocs/job_add_bloc/add_job_bloc.h"
#include "features/jobs/blocs/job_add_bloc/add_job_repositories.h"
#include "functions/job/job_fixture.h"
#include "packages/signature_repository/appwrite_signature_repository.h"
#include "platform/bloc/scheduler.h"
#include "platform/pdf/printer.h"

namespace korvanto::test {

// Counts the realtime subscriptions that are still open.
class SubscriptionCountingClient : public EdgeClient {
 public:
  using EdgeClient::EdgeClient;
  // Atomic because the editor may open and close subscriptions on its worker while the test thread
  // reads the count.
  std::atomic<int> open{0};

  std::shared_ptr<backend::Subscription> subscribe(const std::vector<std::string>& c,
                                                   backend::RealtimeCallback cb) override {
    // The count rises only after the inner call has returned, so a subscribe that throws leaves it
    // unchanged.
    auto inner = EdgeClient::subscribe(c, std::move(cb));
    ++open;
    // The wrapper keeps a plain pointer to this client, so the client must outlive the
    // subscriptions it hands out.
    return std::make_shared<Counted>(std::move(inner), this);
  }

 private:
  // Counts the end of a subscription exactly once, whether it is closed, dropped or both: close
  // and then destruction take open from 1 to 0, not to -1.
  struct Counted : backend::Subscription {
    Counted(std::shared_ptr<backend::Subscription> i, SubscriptionCountingClient* o)
        : inner(std::move(i)), owner(o) {}
    ~Counted() override { release(); }
    void close() override {
      release();
      inner->close();
    }
    bool closed() const override { return inner->closed(); }
    void release() {
      // exchange returns the value from before, so only the first caller sees false and lowers the
      // count, even if two threads arrive together.
      if (!done.exchange(true)) --owner->open;
    }
    std::shared_ptr<backend::Subscription> inner;
    SubscriptionCountingClient* owner;
    std::atomic<bool> done{false};
  };
};

// The labels handed to the print dialog.
class RecordingPrinter : public Printer {
 public:
  // Keeps the bytes and the name and reports success, so no test with this printer meets a failed
  // print.
  bool print(const std::string& pdf, const std::string& name) override {
    std::lock_guard lock(mutex);
    printed.push_back({pdf, name});
    return true;
  }
  std::size_t count() {
    std::lock_guard lock(mutex);
    return printed.size();
  }
  std::mutex mutex;
  std::vector<std::pair<std::string, std::string>> printed;
};

class AddJobEditor : public ShopTest {
 protected:
  // The editor's repositories are built on this client, while the pad has one of its own, so open
  // counts the editor's subscriptions alone.
  std::shared_ptr<SubscriptionCountingClient> client;
  std::shared_ptr<AppwriteJobRepository> jobs;
  AddJobRepositories repos;
  Store store;
  MyUser me;
  Status accepted, kvaAsked, sent, ready, pickedUp;
  StoragePlace phonePlace, laptopPlace;
  Device phone;
  Customer customer;
  Process mainProcess;
  Loaner loaner;
  std::vector<Worker> workers;
  // Declared before bloc, which is given its address, so that it is destroyed after it.
  ManualScheduler scheduler;
  std::shared_ptr<RecordingPrinter> printer = std::make_shared<RecordingPrinter>();
  // Its listener captures this fixture, which is why TearDown releases it while seen and seenMutex
  // still exist.
  std::shared_ptr<AddJobBloc> bloc;

  // Every status the container emitted, in order.
  std::mutex seenMutex;
  std::vector<AddJobStatus> seen;

  void SetUp() override {
    ShopTest::SetUp();
    for (const char* key : {"createdCustomer", "keypadNumber", kStatusCacheKey})
      cache().remove(key);
    client = std::make_shared<SubscriptionCountingClient>(user);
    jobs = std::make_shared<AppwriteJobRepository>(client);
    jobs->mail = {};  // the job save's own mails are not these tests' subject
    // Takes the same job repository object as jobs, so mail senders a test puts into jobs->mail
    // later reach the editor too.
    repos = makeAddJobRepositories(client, {.job = jobs});
    // With the job counter at 41, the first job a test stores gets number 42 and the next one 43.
    server->updateDocument(ids::globalDatabase, ids::stores, storeId,
                           Json{{"jobNumber", 41}, {"customerNumber", 1000}}, std::nullopt);
    store.id = storeId;
    store.storeName = "Handy-Klinik";
    store.useStoragePlaces = true;
    store.checklist = std::vector<ChecklistItem>{{2, 2, "Display", ""}, {2, 2, "Akku", ""}};

    // The index gives the order: a new job starts at 0, and 9, the highest, is the last status,
    // which asks for the hand-back. Only ready is created with the notification flag.
    accepted = status("Angenommen", 0, StatusType::defaultStatus, false);
    kvaAsked = status("KVA angefragt", 2, StatusType::kvaAsked, false);
    sent = status("Versendet", 3, StatusType::deviceSend, false);
    ready = status("Abholbereit", 5, StatusType::defaultStatus, true);
    pickedUp = status("Abgeholt", 9, StatusType::defaultStatus, false);
    phonePlace = place(1, "A1", {"Smartphone"});
    laptopPlace = place(2, "B1", {"Laptop"});
    Device d;
    d.group = "Smartphone";
    d.manufacturer = "Acme";
    d.modell = "One";
    phone = repos.device->createDevice(d);
    Customer c = Customer::empty();
    c.firstName = "Jürgen";
    c.lastName = "Größmann";
    c.email = "kunde@example.de";
    c.category = "Kunde";
    customer = repos.customer->createCustomer(c);
    Process p;
    p.name = "Reparatur";
    p.main = true;
    mainProcess = repos.process->createProcess(p);
    Loaner l;
    l.name = "Leihgerät 1";
    loaner = repos.loaner->createLoaner(l);
    // Clears what creating the records may have left behind, so that a new job does not start with
    // this customer or device already chosen.
    for (const char* key : {"createdCustomer", "createdDevice"}) cache().remove(key);

    me.id = user->getAccount().at("$id").get<std::string>();
    me.firstName = "Erika";
    me.lastName = "Muster";
    Worker w;
    // The same id as the signed-in user, which lets a new job preselect this worker.
    w.id = me.id;
    w.firstName = "Erika";
    w.lastName = "Muster";
    workers = {w};
  }

  void TearDown() override {
    // Comes before the shop is taken down, because closing the editor still withdraws its open
    // requests.
    closeEditor();
    for (const char* key : {"createdCustomer", "keypadNumber", kStatusCacheKey})
      cache().remove(key);
    ShopTest::TearDown();
  }

  Status status(const std::string& name, long long index, StatusType type, bool notification) {
    Status s;
    s.name = name;
    s.index = index;
    s.type = type;
    s.notification = notification;
    return repos.status->createStatus(s);
  }
  StoragePlace place(long long index, const std::string& name, std::vector<std::string> groups) {
    StoragePlace s;
    s.index = index;
    s.name = name;
    s.allowedGroups = std::move(groups);
    return repos.storagePlace->createStoragePlace(s);
  }

  // Replaces an editor that is still open. User and store are filled in here, so callers pass only
  // what differs.
  void open(AddJobArgs args) {
    closeEditor();
    {
      // Cleared after the old bloc is idle and before the new one exists, so no status of the old
      // editor lands in the new list.
      std::lock_guard lock(seenMutex);
      seen.clear();
    }
    args.user = me;
    args.store = store;
    bloc = std::make_shared<AddJobBloc>(args, repos, printer, BlocOptions{.scheduler = &scheduler});
    bloc->listen([this](const AddJobState& s) {
      std::lock_guard lock(seenMutex);
      seen.push_back(s.status);
    });
  }
  // Does nothing without an editor, so a test may close it and TearDown may call this again. The
  // wait lets work already queued finish before the bloc is released.
  void closeEditor() {
    if (!bloc) return;
    bloc->close();
    bloc->waitUntilIdle();
    bloc.reset();
  }
  // A new job's editor, loaded, with the customer and the phone chosen.
  void openNewJob(bool quickMode = false) {
    open({.quickMode = quickMode});
    bloc->add(LoadData{.workers = workers});
    // In quick mode the customer is typed into the form, so none is chosen here.
    if (!quickMode) bloc->add(ChangeData{.createdCustomer = customer});
    bloc->add(ChangeData{.createdDevice = phone});
    bloc->waitUntilIdle();
  }
  // A job stored before the editor opens, with the given status.
  Job storedJob(const Status& s, const std::function<void(Job&)>& change = {}) {
    // Goes straight to the repository and uses up a job number, so a new job saved afterwards gets
    // the next one.
    return jobs->createJob(phoneJob(s, change), customer, phone, "Muster", store, {});
  }
  // The same, not yet stored.
  Job phoneJob(const Status& s, const std::function<void(Job&)>& change = {}) {
    Job j;
    j.status = s;
    j.statusId = s.id;
    j.statusName = s.name;
    j.group = phone.group;
    j.manufacturer = phone.manufacturer;
    j.modell = phone.modell;
    j.deviceID = phone.id;
    j.imei = "351234567890123";
    j.process = mainProcess.id;
    j.historie = std::vector<JobHistorie>{};
    // Runs last, so it can override any of the values above.
    if (change) change(j);
    return j;
  }
  void openExisting(const Job& job) {
    open({.job = job});
    // No customer or device is sent: loading has to find both through the stored job.
    bloc->add(LoadData{.workers = workers});
    bloc->waitUntilIdle();
  }

  // The input is text as a user types it. overrideLoaner lets a save go on although the job still
  // names a loaner.
  SaveJobForm form(bool overrideLoaner = false, const std::string& returnCard = "") {
    JobFormInput in;
    in.notes = "Kunde wartet";
    in.imei = "351234567890123";
    in.code = "1234";
    in.repairCost = "12,5";
    in.returnCard = returnCard;
    return SaveJobForm{
        .input = in, .store = store, .userName = "Muster", .overrideLoaner = overrideLoaner};
  }

  bool wasSeen(AddJobStatus s) {
    std::lock_guard lock(seenMutex);
    return std::find(seen.begin(), seen.end(), s) != seen.end();
  }
  // Waits until the status was emitted and the container is idle again.
  bool waitSeen(AddJobStatus s) {
    // Looking through seen instead of the current state also catches a status that another one
    // replaced at once. After a timeout the result is false.
    const bool ok = eventually([&] { return wasSeen(s); });
    bloc->waitUntilIdle();
    return ok;
  }
  // Without this, a waitSeen for a status from an earlier step would return at once.
  void forgetSeen() {
    std::lock_guard lock(seenMutex);
    seen.clear();
  }

  // The signature pad: a second client of the shop.
  std::shared_ptr<backend::EmbeddedBackend> padClient;
  std::unique_ptr<AppwriteSignatureRepository> pad;
  AppwriteSignatureRepository& signaturePad() {
    // Made on first use, so only tests that need the pad add a second member to the shop.
    if (!pad) {
      padClient = member(teamId, "pad@example.de");
      pad = std::make_unique<AppwriteSignatureRepository>(padClient);
    }
    return *pad;
  }
  std::vector<JobToSign> requestsOnThePad() { return signaturePad().listJobsToSign(); }
  // The one request waiting on the pad.
  JobToSign padRequest() {
    std::vector<JobToSign> requests;
    // Waits for exactly one request, so it also waits until a replaced one has gone. After a
    // timeout the check below fails and an empty request keeps the test from reading an empty
    // list.
    eventually([&] {
      requests = requestsOnThePad();
      return requests.size() == 1;
    });
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? JobToSign{} : requests.front();
  }
  void padSigns(const JobToSign& request, std::string* signatureId = nullptr) {
    // The upload has to come first, because the confirmation carries the id it returns.
    const std::string id = signaturePad().uploadSignature("\x89PNG-unterschrift", request);
    if (signatureId) *signatureId = id;
    signaturePad().confirmSignature(request.copyWith({.signatureId = id}));
  }
  void padRefuses(const JobToSign& request) { signaturePad().cancelRequest(request, false, true); }

  // Asks the server itself, so it counts what is stored and not what the editor believes.
  long long jobCount() { return server->listDocuments(shopDb, ids::jobs, {}).total; }
  Job storedJobById(const std::string& id) { return jobs->getJobById(id); }
};

}  // namespace korvanto::test
