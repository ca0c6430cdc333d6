// One shop, two clients on the same data folder (two program windows, or two counters on
// one shop): each save writes what its page changed onto the stored record, and a field
// both changed is refused until the user chose a version.
#include <gtest/gtest.h>

#include "core/cache.h"
#include "functions/customer/customer_fixture.h"
#include "packages/condition_repository/appwrite_condition_repository.h"
#include "packages/customer_repository/appwrite_customer_repository.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/error_repository/appwrite_error_repository.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "packages/maintenance_repository/appwrite_maintenance_repository.h"
#include "packages/part_repository/appwrite_part_repository.h"
#include "packages/process_repository/appwrite_process_repository.h"
#include "packages/repository_frame/record_merge.h"
#include "packages/status_repository/appwrite_status_repository.h"
#include "packages/store_repository/appwrite_store_repository.h"
#include "packages/worker_repository/appwrite_worker_repository.h"
#include "platform/backend/forwarding_client.h"

namespace korvanto::test {
namespace {

class TwoPlaces : public CustomerShopTest {
 protected:
  std::shared_ptr<backend::EmbeddedBackend> second;
  std::unique_ptr<AppwriteCustomerRepository> customers1, customers2;
  std::unique_ptr<AppwriteJobRepository> jobs1, jobs2;
  Store store;

  void SetUp() override {
    CustomerShopTest::SetUp();
    second = member(teamId, "theke2@example.de");
    customers1 = std::make_unique<AppwriteCustomerRepository>(user);
    customers2 = std::make_unique<AppwriteCustomerRepository>(second);
    jobs1 = std::make_unique<AppwriteJobRepository>(user);
    jobs2 = std::make_unique<AppwriteJobRepository>(second);
  }
  void TearDown() override {
    cache().remove("createdCustomer");
    CustomerShopTest::TearDown();
  }

  Customer storedCustomer(const std::string& id) {
    return Customer::fromEntity(
        CustomerEntity::fromJson(server->getDocument(shopDb, ids::customers, id, {})));
  }
  Job seededJob(const Customer& customer) {
    Job j;
    j.number = "41";
    j.modell = "iPhone 12";
    j.manufacturer = "Apple";
    j.historie = std::vector<JobHistorie>{};
    j.customerId = customer.id;
    const Json doc = server->createDocument(shopDb, ids::jobs, "unique()",
                                            j.toEntity().toJson(customer), std::nullopt);
    return jobs1->getJobById(doc.at("$id").get<std::string>());
  }
  Job saveJob(AppwriteJobRepository& jobs, const Job& edited, const Job& opened,
              const Customer& customer) {
    return jobs.updateJob(edited, "Erika", opened, customer, store, std::nullopt, {},
                          std::nullopt);
  }
};

TEST_F(TwoPlaces, DifferentFieldsChangedAtTwoPlacesAreBothKept) {
  const Customer customer = customers1->createCustomer(person("Erika", "Muster"));
  // Both windows open the customer before either saves.
  const Customer opened1 = customers1->getCustomerById(customer.id);
  const Customer opened2 = customers2->getCustomerById(customer.id);

  Customer withNote = opened2;
  withNote.notice = "Zweitfenster: bevorzugt Rückruf abends.";
  customers2->updateCustomer(withNote, opened2);
  Customer withMobile = opened1;
  withMobile.mobile = "0171 2345678";
  withMobile.lastName = "Muster-Schmidt";
  const Customer saved = customers1->updateCustomer(withMobile, opened1);

  const Customer stored = storedCustomer(customer.id);
  EXPECT_EQ(stored.notice, std::optional<std::string>("Zweitfenster: bevorzugt Rückruf abends."));
  EXPECT_EQ(stored.mobile, std::optional<std::string>("0171 2345678"));
  EXPECT_EQ(stored.lastName, "Muster-Schmidt");
  EXPECT_EQ(saved, stored);
  // The search summary follows the merged record, not either window's copy.
  EXPECT_EQ(server->getDocument(shopDb, ids::customers, customer.id, {})["summary"],
            stored.toEntity().toJson()["summary"]);

  // A job: notes in one window, the model in the other.
  const Job job = seededJob(stored);
  const Job jobOpened1 = jobs1->getJobById(job.id);
  const Job jobOpened2 = jobs2->getJobById(job.id);
  Job notes = jobOpened2;
  notes.notes = "Rückruf vor Reparatur";
  saveJob(*jobs2, notes, jobOpened2, stored);
  Job model = jobOpened1;
  model.modell = "iPhone 13";
  const Job savedJob = saveJob(*jobs1, model, jobOpened1, stored);
  const Job storedJob = jobs1->getJobById(job.id);
  EXPECT_EQ(storedJob.notes, "Rückruf vor Reparatur");
  EXPECT_EQ(storedJob.modell, "iPhone 13");
  EXPECT_EQ(savedJob.notes, "Rückruf vor Reparatur");
  EXPECT_EQ(savedJob.updatedAt, storedJob.updatedAt);  // the next save goes on from it
}

TEST_F(TwoPlaces, TheSameFieldChangedAtTwoPlacesIsRefusedUntilTheUserChooses) {
  const Customer customer = customers1->createCustomer(person("Erika", "Muster"));
  struct Case {
    const char* name;
    bool keepMine;
    std::string expectedMobile;
  };
  for (const Case& c : {Case{"keep the other", false, "0160 1111111"},
                        Case{"put in my own", true, "0171 2222222"}}) {
    SCOPED_TRACE(c.name);
    const Customer opened1 = customers1->getCustomerById(customer.id);
    const Customer opened2 = customers2->getCustomerById(customer.id);
    Customer other = opened2;
    other.mobile = "0160 1111111";
    other.notice = std::string("Rückruf ") + c.name;
    customers2->updateCustomer(other, opened2);
    const Json before = server->getDocument(shopDb, ids::customers, customer.id, {});

    Customer mine = opened1;
    mine.mobile = "0171 2222222";
    mine.city = std::string("Neustadt ") + c.name;
    std::optional<frame::SaveConflict<Customer>> conflict;
    try {
      customers1->updateCustomer(mine, opened1);
      ADD_FAILURE() << "überschrieben";
    } catch (const backend::BackendException& e) {
      ASSERT_EQ(e.code(), 409);
      ASSERT_EQ(e.type(), backend::kUpdateConflictType);
      const auto& refused = dynamic_cast<const frame::ChangedElsewhere&>(e);
      EXPECT_EQ(refused.attributes(), std::vector<std::string>{"mobile"});
      conflict = frame::SaveConflict<Customer>{
          opened1, mine, Customer::fromEntity(CustomerEntity::fromJson(refused.stored())),
          refused.attributes()};
    }
    // Nothing written, not even the change nobody else made.
    EXPECT_EQ(server->getDocument(shopDb, ids::customers, customer.id, {}), before);
    ASSERT_TRUE(conflict);

    customers1->updateCustomer(conflict->resolved(c.keepMine), conflict->theirs);
    const Customer stored = storedCustomer(customer.id);
    EXPECT_EQ(stored.mobile, std::optional<std::string>(c.expectedMobile));
    EXPECT_EQ(stored.city, mine.city);  // the page's other change is stored either way
    EXPECT_EQ(stored.notice, other.notice);  // and the other place's other change stays
    // Two values set back and forth: each round starts from the other's number again.
    Customer reset = stored;
    reset.mobile = "0150 0000000";
    customers2->updateCustomer(reset, stored);
  }

  // A job's notes written at both places: refused, the first one's text kept.
  const Customer stored = storedCustomer(customer.id);
  const Job job = seededJob(stored);
  const Job opened1 = jobs1->getJobById(job.id);
  const Job opened2 = jobs2->getJobById(job.id);
  Job other = opened2;
  other.notes = "Akku tauschen";
  saveJob(*jobs2, other, opened2, stored);
  Job mine = opened1;
  mine.notes = "Display tauschen";
  mine.color = "Blau";
  try {
    saveJob(*jobs1, mine, opened1, stored);
    ADD_FAILURE() << "überschrieben";
  } catch (const frame::ChangedElsewhere& e) {
    EXPECT_EQ(e.attributes(), std::vector<std::string>{"notes"});
  }
  EXPECT_EQ(jobs1->getJobById(job.id).notes, "Akku tauschen");
  EXPECT_EQ(jobs1->getJobById(job.id).color, "");
  // "Meine Eingabe speichern": the save again, on the stored job.
  const Job theirs = jobs1->getJobById(job.id);
  saveJob(*jobs1, mine, theirs, stored);
  EXPECT_EQ(jobs1->getJobById(job.id).notes, "Display tauschen");
  EXPECT_EQ(jobs1->getJobById(job.id).color, "Blau");
}

// The catalogue's records and the maintenance contracts save the same way: a status
// and a device edited at two places keep both changes, and one field changed at both
// is refused with nothing written.
TEST_F(TwoPlaces, StatusesDevicesAndContractsKeepBothChangesAndRefuseTheSameField) {
  AppwriteStatusRepository statuses1(user), statuses2(second);
  Status status;
  status.name = "In Arbeit";
  status.index = 2;
  const Status s = statuses1.createStatus(status);
  Status colour = s, mail = s;
  colour.color = 0xff336699u;
  mail.emailText = "Ihr Gerät ist in Arbeit.";
  statuses2.updateStatus(colour, s);
  statuses1.updateStatus(mail, s);
  const Status both = statuses1.getStatusById(s.id);
  EXPECT_EQ(both.color, colour.color);
  EXPECT_EQ(both.emailText, mail.emailText);
  Status otherText = s;
  otherText.emailText = "Wird repariert.";
  EXPECT_THROW(statuses2.updateStatus(otherText, s), frame::ChangedElsewhere);
  EXPECT_EQ(statuses1.getStatusById(s.id).emailText, mail.emailText);

  AppwriteDeviceRepository devices1(user), devices2(second);
  Device device;
  device.group = "Smartphone";
  device.manufacturer = "Apple";
  device.modell = "iPhone 12";
  const Device d = devices1.createDevice(device);
  Device tagged = d, group = d;
  tagged.tags = {"A2403"};
  group.group = "Handy";
  devices2.updateDevice(tagged, d);
  devices1.updateDevice(group, d);
  const Json storedDevice = server->getDocument(shopDb, ids::devices, d.id, {});
  EXPECT_EQ(storedDevice["tags"], Json::array({"A2403"}));
  EXPECT_EQ(storedDevice["group"], "Handy");
  Device regroup = d;
  regroup.group = "Tablet";
  EXPECT_THROW(devices2.updateDevice(regroup, d), frame::ChangedElsewhere);
  EXPECT_EQ(server->getDocument(shopDb, ids::devices, d.id, {}), storedDevice);

  AppwriteMaintenanceRepository contracts1(user), contracts2(second);
  Maintenance contract;
  contract.customerSummary = "Erika Muster";
  contract.start = contract.lastMaintenance = DateTime::local(2024, 1, 10);
  contract.nextMaintenance = DateTime::local(2024, 4, 9);
  contract.repeatTime = 90;
  const Maintenance m = contracts1.createMaintenance(contract);
  Maintenance imei = m, cycle = m, cycle2 = m;
  imei.imei = "356938035643809";
  cycle.repeatTime = 30;
  cycle2.repeatTime = 60;
  contracts2.updateMaintenance(imei, m);
  contracts1.updateMaintenance(cycle, m);
  const Maintenance storedContract = contracts1.getMaintenanceById(m.id);
  EXPECT_EQ(storedContract.imei, imei.imei);
  EXPECT_EQ(storedContract.repeatTime, 30);
  EXPECT_THROW(contracts2.updateMaintenance(cycle2, m), frame::ChangedElsewhere);
  EXPECT_EQ(contracts1.getMaintenanceById(m.id).repeatTime, 30);
}

// The small catalogues: a name renamed at one place and the order or the standard switch
// changed at the other are both kept; a name renamed at both is refused. A fault's job
// counter, counted meanwhile, is never written back by the editor.
TEST_F(TwoPlaces, ConditionsProcessesAndFaultsKeepBothChangesAndRefuseTheSameField) {
  AppwriteConditionRepository conditions1(user), conditions2(second);
  Condition condition;
  condition.name = "Kratzer";
  condition.index = 1;
  const Condition c = conditions1.createCondition(condition);
  Condition renamed = c, moved = c, renamedToo = c;
  renamed.name = "Kratzer im Display";
  moved.index = 4;
  renamedToo.name = "Leichte Kratzer";
  conditions2.updateCondition(renamed, c);
  conditions1.updateCondition(moved, c);
  EXPECT_EQ(conditions1.getConditionById(c.id).name, renamed.name);
  EXPECT_EQ(conditions1.getConditionById(c.id).index, 4);
  EXPECT_THROW(conditions1.updateCondition(renamedToo, c), frame::ChangedElsewhere);
  EXPECT_EQ(conditions1.getConditionById(c.id).name, renamed.name);

  AppwriteProcessRepository processes1(user), processes2(second);
  Process process;
  process.name = "Einsendung";
  process.index = 1;
  const Process standard = processes1.createProcess([&] {
    Process p = process;
    p.name = "Vor Ort";
    p.main = true;
    return p;
  }());
  const Process pr = processes1.createProcess(process);
  Process promoted = pr, retitled = pr, retitledToo = pr;
  promoted.main = true;
  retitled.name = "Einsendung per Post";
  retitledToo.name = "Versand";
  processes2.updateProcess(promoted, pr);
  processes1.updateProcess(retitled, pr);
  const Process both = processes1.getProcessById(pr.id);
  EXPECT_TRUE(both.main);
  EXPECT_EQ(both.name, retitled.name);
  EXPECT_FALSE(processes1.getProcessById(standard.id).main);
  EXPECT_EQ(processes1.getProcessById(standard.id).name, "Vor Ort");
  EXPECT_THROW(processes2.updateProcess(retitledToo, pr), frame::ChangedElsewhere);

  AppwriteErrorRepository faults1(user), faults2(second);
  Error fault;
  fault.name = "Display defekt";
  fault.index = 1;
  const Error f = faults1.createError(fault);
  server->updateDocument(shopDb, ids::faults, f.id, Json{{"timesUsed", 7}}, std::nullopt);
  Error reordered = f, named = f, namedToo = f;
  reordered.index = 3;
  named.name = "Display gebrochen";
  namedToo.name = "Displaybruch";
  faults2.updateErrorIndexAndName(reordered, f);
  faults1.updateErrorIndexAndName(named, f);
  const Error storedFault = faults1.getErrorById(f.id);
  EXPECT_EQ(storedFault.index, 3);
  EXPECT_EQ(storedFault.name, named.name);
  EXPECT_EQ(storedFault.timesUsed, 7);
  EXPECT_THROW(faults2.updateErrorIndexAndName(namedToo, f), frame::ChangedElsewhere);
  EXPECT_EQ(faults1.getErrorById(f.id).name, named.name);
}

// A product edited at two places while units are booked: both pages' fields kept, the
// stock counted from the units, never an editor's old count; a field both changed is
// refused with nothing written, and the chosen version stored.
TEST_F(TwoPlaces, PartsKeepBothChangesAndTheStockBookedMeanwhile) {
  AppwritePartRepository parts1(user), parts2(second);
  Part part;
  part.partNumber = "D-1";
  part.name = "Display";
  part.warnAt = 1;
  const auto units = parts1.createDelivery({part}, {3}, "Lieferant GmbH", "LS-1", std::nullopt,
                                           std::nullopt, std::nullopt);
  ASSERT_EQ(units.size(), 3u);
  const std::string id = units.front().partInfoId;
  const Part opened1 = parts1.listPartsById({id}).at(0);
  const Part opened2 = parts2.listPartsById({id}).at(0);
  ASSERT_EQ(opened1.availableCount, 3);

  // Booked out at the second place, and a second delivery booked in at the first.
  parts2.useParts({units[0].id}, {.targetId = "job1"});
  parts1.createDelivery({opened1}, {2}, "Lieferant GmbH", "LS-2", std::nullopt, std::nullopt,
                        std::nullopt);
  Part storage = opened2;
  storage.storage = "Regal 4";
  parts2.editPart(storage, {}, opened2);
  Part renamed = opened1;
  renamed.name = "Display OLED";
  renamed.warnAt = 5;
  const auto saved = parts1.editPart(renamed, {}, opened1);
  ASSERT_TRUE(saved);
  const Json stored = server->getDocument(shopDb, ids::parts, id, {});
  EXPECT_EQ(stored["storage"], "Regal 4");
  EXPECT_EQ(stored["name"], "Display OLED");
  EXPECT_EQ(stored["availableCount"], 4);  // 3 - 1 + 2, not the 3 both pages opened with
  EXPECT_EQ(stored["partStatus"], indexOf(PartAvailabilityStatus::warning));  // 4 <= 5
  EXPECT_EQ(saved->availableCount, 4);

  struct Case {
    const char* name;
    bool keepMine;
    const char* other;
    const char* expected;
  };
  for (const Case& c : {Case{"keep the other", false, "Regal 7", "Regal 7"},
                        Case{"mine", true, "Regal 8", "Regal 9"}}) {
    SCOPED_TRACE(c.name);
    const Part from1 = parts1.listPartsById({id}).at(0);
    const Part from2 = parts2.listPartsById({id}).at(0);
    Part other = from2;
    other.storage = c.other;
    parts2.editPart(other, {}, from2);
    const Json before = server->getDocument(shopDb, ids::parts, id, {});
    Part mine = from1;
    mine.storage = "Regal 9";
    mine.quality = std::string("A ") + c.name;
    std::optional<frame::SaveConflict<Part>> conflict;
    try {
      parts1.editPart(mine, {}, from1);
      ADD_FAILURE() << "überschrieben";
    } catch (const frame::ChangedElsewhere& e) {
      EXPECT_EQ(e.attributes(), std::vector<std::string>{"storage"});
      conflict = frame::SaveConflict<Part>{
          from1, mine, Part::fromEntity(PartEntity::fromJson(e.stored())), e.attributes()};
    }
    EXPECT_EQ(server->getDocument(shopDb, ids::parts, id, {}), before);
    ASSERT_TRUE(conflict);
    parts1.editPart(conflict->resolved(c.keepMine), {}, conflict->theirs);
    const Json after = server->getDocument(shopDb, ids::parts, id, {});
    EXPECT_EQ(after["storage"], c.expected);
    EXPECT_EQ(after["quality"], mine.quality);
    EXPECT_EQ(after["availableCount"], 4);
  }
}

// The shop's settings: each page writes the keys it changed since it opened the store, so
// a page saved from an old copy leaves the other pages' and the other counter's keys; a
// key both changed is refused with nothing written, and saved again onto the stored one.
TEST_F(TwoPlaces, SettingsPagesWriteOnlyTheKeysTheyChanged) {
  AppwriteStoreRepository stores1(user), stores2(second);
  server->updateDocument(ids::globalDatabase, ids::stores, storeId,
                         Json{{"street", "Hauptstr. 1"},
                              {"plz", "10115"},
                              {"city", "Berlin"},
                              {"telephoneNumber", "030 123"},
                              {"email", "laden@example.de"},
                              {"appColor", "Color.fromARGB(255, 64, 66, 226)"},
                              {"secondaryColor", "Color.fromARGB(255, 231, 58, 96)"},
                              {"addCustomerPin", "4711"},
                              {"storeNumber", 1},
                              {"userProfilePics", Json::array()}},
                         std::nullopt);
  const auto read = [&] { return stores1.getStoreById(storeId); };
  const Store opened1 = read();
  const Store opened2 = stores2.getStoreById(storeId);

  Store city = opened2;
  city.city = "Hamburg";
  stores2.updateStoreData(city, opened2);
  Store name = opened1;
  name.storeName = "Werkstatt Nord";
  stores1.updateStoreData(name, opened1);
  Store text = opened1;  // another page, opened before both saves
  text.invoiceText = "Zahlbar in 14 Tagen.";
  stores1.updateInvoiceText(text, opened1);
  Store both = read();
  EXPECT_EQ(both.city, "Hamburg");
  EXPECT_EQ(both.storeName, "Werkstatt Nord");
  EXPECT_EQ(both.invoiceText, "Zahlbar in 14 Tagen.");

  Store rename = opened2;
  rename.storeName = "Werkstatt Süd";
  rename.street = "Hafenweg 3";
  const Json before = server->getDocument(ids::globalDatabase, ids::stores, opened1.id, {});
  try {
    stores2.updateStoreData(rename, opened2);
    ADD_FAILURE() << "überschrieben";
  } catch (const frame::ChangedElsewhere& e) {
    EXPECT_EQ(e.attributes(), std::vector<std::string>{"storeName"});
  }
  EXPECT_EQ(server->getDocument(ids::globalDatabase, ids::stores, opened1.id, {}), before);
  // "Meine Eingabe speichern": the save again, onto the stored store.
  Store mine = both;
  mine.storeName = rename.storeName;
  mine.street = rename.street;
  stores2.updateStoreData(mine, both);
  const Store stored = read();
  EXPECT_EQ(stored.storeName, "Werkstatt Süd");
  EXPECT_EQ(stored.street, "Hafenweg 3");
  EXPECT_EQ(stored.city, "Hamburg");
}

// Another write landing between a save's read and its write: the write compares inside
// the store's transaction, so it is refused there and the save merges again onto it.
class WriteBetween : public backend::ForwardingClient {
 public:
  using ForwardingClient::ForwardingClient;
  std::function<void()> before;
  Json updateDocumentIfUnchanged(const std::string& db, const std::string& coll,
                                 const std::string& id, const Json& expected,
                                 const Json& data) override {
    if (auto once = std::exchange(before, nullptr)) once();
    return ForwardingClient::updateDocumentIfUnchanged(db, coll, id, expected, data);
  }
};

TEST_F(TwoPlaces, AWriteBetweenTheReadAndTheWriteIsMergedInOrRefused) {
  const Customer customer = customers1->createCustomer(person("Erika", "Muster"));
  auto between = std::make_shared<WriteBetween>(user);
  AppwriteCustomerRepository customers(between);
  auto otherWrites = [&](const Json& data) {
    between->before = [this, data, id = customer.id] {
      backend::Databases(second).updateDocument(shopDb, ids::customers, id, data);
    };
  };

  // Another field: both kept.
  otherWrites(Json{{"telephone", "030 123456"}});
  Customer mine = customer;
  mine.firm = "Muster GmbH";
  customers.updateCustomer(mine, customer);
  EXPECT_EQ(storedCustomer(customer.id).telephone, std::optional<std::string>("030 123456"));
  EXPECT_EQ(storedCustomer(customer.id).firm, std::optional<std::string>("Muster GmbH"));

  // The same field: refused on the second look, the other value kept.
  const Customer opened = storedCustomer(customer.id);
  otherWrites(Json{{"email", "anders@example.de"}});
  Customer mail = opened;
  mail.email = "erika@example.de";
  EXPECT_THROW(customers.updateCustomer(mail, opened), frame::ChangedElsewhere);
  EXPECT_EQ(storedCustomer(customer.id).email, std::optional<std::string>("anders@example.de"));
}

// Workers are saved through the user management: two administrators at two counters.
class TwoPlacesWorkers : public TwoPlaces {
 protected:
  std::unique_ptr<AppwriteWorkerRepository> workers1, workers2;
  Store shop;  // the shop as both pages read it before anyone saved: no pictures yet
  Branch mitte, nord;

  void SetUp() override {
    TwoPlaces::SetUp();
    server->addMembership(teamId, user->caller().userId, {"owner", "admin"});
    server->addMembership(teamId, second->caller().userId, {"admin"});
    workers1 = std::make_unique<AppwriteWorkerRepository>(user);
    workers2 = std::make_unique<AppwriteWorkerRepository>(second);
    shop.id = storeId;
    shop.teamID = teamId;
    mitte.id = branch("Mitte");
    nord.id = branch("Nord");
    cache().remove("profilePictures");
  }
  std::string branch(const std::string& name) {
    return server
        ->createDocument(shopDb, ids::branches, "unique()",
                         Json{{"name", name}, {"connectedWorkers", Json::array()}}, std::nullopt)
        .at("$id")
        .get<std::string>();
  }
  Worker created(const std::string& first, const std::string& email,
                 const std::optional<std::string>& picture = std::nullopt) {
    Worker w;
    w.firstName = first;
    w.lastName = "Muster";
    w.email = email;
    return workers1->createWorker(w, "passwort123", shop, mitte, picture);
  }
  // The worker as an editor opens it from the team list.
  WorkerAccount opened(const std::string& id) {
    for (const auto& w : workers1->listWorkers(shop).items)
      if (w.id == id) {
        const auto holding = server->listDocuments(
            shopDb, ids::branches, {backend::Query::contains("connectedWorkers", id)});
        return {w, holding.documents.empty() ? std::string()
                                             : holding.documents[0]["$id"].get<std::string>()};
      }
    throw std::runtime_error("nicht gelistet");
  }
  bool canSignIn(const std::string& email, const std::string& password) {
    try {
      guest()->createEmailPasswordSession(email, password);
      return true;
    } catch (const backend::BackendException&) {
      return false;
    }
  }
  bool fileExists(const char* bucket, const std::string& id) {
    try {
      server->getFileDownload(bucket, id);
      return true;
    } catch (const backend::BackendException&) {
      return false;
    }
  }
  Branch of(const WorkerAccount& a) {
    Branch b;
    b.id = a.branchId;
    return b;
  }
  std::vector<std::string> pictures() {
    auto list = storeDocument()["userProfilePics"].get<std::vector<std::string>>();
    std::sort(list.begin(), list.end());
    return list;
  }
};

TEST_F(TwoPlacesWorkers, DifferentFieldsOfAWorkerChangedAtTwoPlacesAreBothKept) {
  const Worker max = created("Max", "max@example.de");
  const WorkerAccount opened1 = opened(max.id), opened2 = opened(max.id);
  ASSERT_EQ(opened1.branchId, mitte.id);

  Worker moved = opened2.worker;
  moved.lastName = "Muster-Schmidt";
  workers2->updateWorker(moved, shop, nord, false, "", std::nullopt, opened2);
  Worker mine = opened1.worker;
  mine.email = "max.muster@example.de";
  mine.admin = true;
  const Worker saved = workers1->updateWorker(mine, shop, mitte, false, "", std::nullopt, opened1);

  const WorkerAccount stored = opened(max.id);
  EXPECT_EQ(stored.worker.lastName, "Muster-Schmidt");
  EXPECT_EQ(stored.worker.email, "max.muster@example.de");
  EXPECT_TRUE(stored.worker.admin);
  EXPECT_EQ(stored.branchId, nord.id);          // not moved back by the page that kept "Mitte"
  EXPECT_EQ(saved.lastName, "Muster-Schmidt");  // the page goes on with the stored fields
  EXPECT_EQ(saved.email, stored.worker.email);
}

TEST_F(TwoPlacesWorkers, TheSameFieldChangedAtTwoPlacesIsRefusedUntilTheUserChooses) {
  const Worker max = created("Max", "max@example.de");
  struct Case {
    const char* name;
    bool keepMine;
    std::string firstName;
  };
  for (const Case& c :
       {Case{"keep the other", false, "Moritz"}, Case{"put in my own", true, "Maximilian"}}) {
    SCOPED_TRACE(c.name);
    const WorkerAccount opened1 = opened(max.id), opened2 = opened(max.id);
    Worker other = opened2.worker;
    other.firstName = "Moritz";
    other.lastName = std::string("Zweite ") + c.name;
    workers2->updateWorker(other, shop, of(opened2), false, "", std::nullopt, opened2);
    const WorkerAccount before = opened(max.id);

    Worker mine = opened1.worker;
    mine.firstName = "Maximilian";
    mine.email = "maxi@example.de";
    std::optional<WorkerAccount> theirs;
    try {
      workers1->updateWorker(mine, shop, nord, false, "neuespw123", "JPG", opened1);
      ADD_FAILURE() << "überschrieben";
    } catch (const backend::BackendException& e) {
      ASSERT_EQ(e.code(), 409);
      ASSERT_EQ(e.type(), backend::kUpdateConflictType);
      const auto& refused = dynamic_cast<const frame::ChangedElsewhere&>(e);
      EXPECT_EQ(refused.attributes(), std::vector<std::string>{"firstName"});
      theirs = WorkerAccount::fromJson(refused.stored());
    }
    ASSERT_TRUE(theirs);
    EXPECT_EQ(theirs->worker.firstName, "Moritz");
    EXPECT_EQ(theirs->worker.lastName, other.lastName);
    // Nothing written: no field, no branch, no password, no picture.
    EXPECT_EQ(opened(max.id), before);
    EXPECT_FALSE(canSignIn("max@example.de", "neuespw123"));
    EXPECT_EQ(storeDocument().value("userProfilePics", Json()), Json());

    // The user's choice, saved onto the stored worker.
    Worker again = theirs->worker;
    again.firstName = c.keepMine ? mine.firstName : theirs->worker.firstName;
    again.email = mine.email;
    workers1->updateWorker(again, shop, nord, false, "", std::nullopt, theirs);
    const WorkerAccount stored = opened(max.id);
    EXPECT_EQ(stored.worker.firstName, c.firstName);
    EXPECT_EQ(stored.worker.email, "maxi@example.de");  // the page's other changes either way
    EXPECT_EQ(stored.branchId, nord.id);
    EXPECT_EQ(stored.worker.lastName, other.lastName);  // and the other place's stay
    Worker reset = stored.worker;
    reset.firstName = "Max";
    reset.email = "max@example.de";
    workers1->updateWorker(reset, shop, mitte, false, "", std::nullopt, stored);
  }
}

// The shop's list of profile pictures is changed as stored, never written from a page's
// old copy of the shop: two workers' pictures saved at two places both stay, also when
// the other place's write comes between the read and the write.
TEST_F(TwoPlacesWorkers, PicturesOfTwoWorkersSavedAtTwoPlacesBothStay) {
  const Worker max = created("Max", "max@example.de", "JPG-M1");
  Worker eva;
  eva.firstName = "Eva";
  eva.email = "eva@example.de";
  eva = workers2->createWorker(eva, "passwort123", shop, mitte, "JPG-E1");
  auto fileOf = [&](const std::string& id) {
    for (const auto& entry : pictures())
      if (entry.rfind(id + ";;;", 0) == 0) return entry.substr(id.size() + 3);
    return std::string("fehlt");
  };
  const std::string maxFirst = fileOf(max.id), evaFirst = fileOf(eva.id);
  ASSERT_EQ(pictures().size(), 2u);

  const Worker max2 = workers2->updateWorker(max, shop, mitte, false, "", "JPG-M2");
  const Worker eva2 = workers1->updateWorker(eva, shop, mitte, false, "", "JPG-E2");
  std::vector<std::string> expected{max.id + ";;;" + *max2.profilePictureId,
                                    eva.id + ";;;" + *eva2.profilePictureId};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(pictures(), expected);
  EXPECT_FALSE(fileExists(ids::profilePictures, maxFirst));
  EXPECT_FALSE(fileExists(ids::profilePictures, evaFirst));

  // Eva's picture removed at the other place between this save's read and its write.
  auto between = std::make_shared<WriteBetween>(user);
  AppwriteWorkerRepository workers(between);
  between->before = [&] { workers2->updateWorker(eva2, shop, mitte, true, "", std::nullopt); };
  const Worker max3 = workers.updateWorker(max2, shop, mitte, false, "", "JPG-M3");
  EXPECT_EQ(pictures(), std::vector<std::string>{max.id + ";;;" + *max3.profilePictureId});
  EXPECT_FALSE(fileExists(ids::profilePictures, *max2.profilePictureId));
  EXPECT_FALSE(fileExists(ids::profilePictures, *eva2.profilePictureId));
}

}  // namespace
}  // namespace korvanto::test
