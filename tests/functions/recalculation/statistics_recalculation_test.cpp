#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "core/clock.h"
#include "core/date_time.h"
#include "functions/job/job_fixture.h"
#include "packages/customer_repository/entities/customer_entity.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/error_repository/appwrite_error_repository.h"
#include "packages/invoice_repository/entities/invoice_entity.h"
#include "packages/invoice_repository/models/invoice_payment.h"
#include "packages/kva_repository/appwrite_kva_repository.h"
#include "packages/part_repository/entities/part_entity.h"
#include "packages/statistics_repository/appwrite_statistics_repository.h"

namespace korvanto::test {
namespace {

std::int64_t recalcAt(int year, int month, int day) {
  return DateTime::local(year, month, day, 12).microsecondsSinceEpoch();
}

std::vector<long long> months(std::map<int, long long> values) {
  std::vector<long long> out(12, 0);
  for (const auto& [month, v] : values) out[static_cast<std::size_t>(month - 1)] = v;
  return out;
}

class Recalculation : public JobTest {
 protected:
  std::optional<ManualClock> clock;
  std::unique_ptr<AppwriteStatisticsRepository> stats;
  Store store;
  Device device;

  void SetUp() override {
    JobTest::SetUp();
    clock.emplace(recalcAt(2025, 6, 15));
    stats = std::make_unique<AppwriteStatisticsRepository>(databases(), realtime());
  }
  void TearDown() override {
    stats.reset();
    clock.reset();
    JobTest::TearDown();
  }

  void at(int month, int day = 10) { clock->setMicros(recalcAt(2025, month, day)); }

  std::string customer(const std::string& number, const std::string& plz,
                       const std::string& category = "Kunde") {
    CustomerEntity c;
    c.number = number;
    c.firstName = "Kunde";
    c.lastName = number;
    c.plz = plz;
    c.category = category;
    return create(ids::customers, c.toJson()).at("$id").get<std::string>();
  }

  std::string invoice(double sumBrutto, std::optional<std::string> status = std::nullopt,
                      std::optional<double> claimed = std::nullopt) {
    InvoiceEntity i;
    i.invoiceNumber = std::to_string(++invoices);
    i.date = DateTime::now();
    i.sumBrutto = sumBrutto;
    i.sumNetto = sumBrutto / 1.19;
    i.status = std::move(status);
    i.claimed = claimed;
    if (i.status) i.lexInvoiceId = "lex-" + i.invoiceNumber;
    return create(ids::invoices, i.toJson()).at("$id").get<std::string>();
  }
  void payment(const std::string& invoiceId, double sum, const DateTime& date) {
    InvoicePayment p;
    p.invoiceID = invoiceId;
    p.sum = sum;
    p.date = date;
    create(ids::invoicePayments, p.toJson());
  }

  void part(PartAvailabilityStatus state) {
    PartEntity p;
    p.name = "Teil";
    p.partNumber = "T-" + std::to_string(++parts);
    p.useSerial = false;
    p.partStatus = state;
    create(ids::parts, p.toJson());
  }

  Error fault(const std::string& name, long long index) {
    Error e;
    e.name = name;
    e.index = index;
    return Error::fromEntity(ErrorEntity::fromJson(create(ids::faults, e.toEntity().toJson())));
  }

  Job newJob(const Status& s, std::vector<Error> errors, const std::string& manufacturer,
             const std::string& workerId) {
    Job j = jobWith("");
    j.status = s;
    j.statusId = s.id;
    j.statusName = s.name;
    j.error = std::move(errors);
    j.manufacturer = manufacturer;
    j.worker = workerId;
    Customer c;
    c.id = "kunde-1";
    // The worker text of every history line is the signed-in user's last name.
    return repo->createJob(j, c, device, "Muster", store, {});
  }

  Kva estimate(const Job& job, double price, StatusType type) {
    Kva k;
    k.jobId = job.id;
    k.jobNumber = job.number;
    k.kvaPrice = price;
    k.statusType = type;
    k.version = 1;
    k.date = DateTime::now();
    return AppwriteKvaRepository(user).createKva(k);
  }

  void recalculateAll() {
    for (int c = 0; c < kStatisticsCategoryCount; ++c)
      stats->recalculateStatistics(static_cast<StatisticsCategory>(c));
  }

  std::map<std::string, long long> faultUses() {
    std::map<std::string, long long> out;
    for (const auto& e : AppwriteErrorRepository(user).listAllErrorsLocal())
      out[e.name] = e.timesUsed;
    return out;
  }
  std::map<std::string, long long> manufacturerUses() {
    std::map<std::string, long long> out;
    for (const auto& m : AppwriteDeviceRepository(user).listAllManufacturers())
      out[m.manufacturer] = m.timesUsed;
    return out;
  }

  int invoices = 0;
  int parts = 0;
};

// A shop's data written the way the program writes it; then every figure is spoiled and
// recalculated, and each must come back to what the live updates (or, for data seeded
// directly, the figures worked out by hand) say.
TEST_F(Recalculation, EveryCategoryComesBackToTheLiveValue) {
  server->updateDocument(ids::globalDatabase, ids::stores, storeId, Json{{"jobNumber", 100}},
                         std::nullopt);
  const std::string me = user->caller().userId;  // "Erika Muster"
  const std::string colleagueId =
      server->createUser("max@example.de", "passwort123", "Max Mustermann");
  server->addMembership(teamId, colleagueId, {});

  const auto repairing = status("In Reparatur", 1, StatusType::inRepair);
  // A status whose name begins with the repair status's name is no repair status.
  const auto outside = status("In Reparatur extern", 2);
  const auto accepted = status("Angenommen", 0);
  const auto display = fault("Displaybruch", 1);
  const auto battery = fault("Akku", 2);
  fault("Kamera", 3);

  at(3);
  const auto j1 = newJob(repairing, {display, battery}, "Apple", me);
  estimate(j1, 100.0, StatusType::kvaAsked);
  at(6);
  const auto j2 = newJob(outside, {display}, "Samsung", me);
  const auto j3 = newJob(accepted, {}, "Apple", colleagueId);
  estimate(j3, 40.0, StatusType::kvaAccepted);
  // Archiving takes the job's pending estimate out of the projection.
  repo->updateJob(j3.copyWith({.archived = true}), "Muster", j3, Customer{}, store, std::nullopt,
                  {}, std::nullopt);

  // Data whose repositories keep their own figures, seeded as stored documents.
  at(1);
  customer("1", "10115");
  at(6);
  customer("2", "20095");
  customer("3", "10115");
  customer("L1", "80331", "Lieferant");
  part(PartAvailabilityStatus::warning);
  part(PartAvailabilityStatus::warning);
  part(PartAvailabilityStatus::available);
  part(PartAvailabilityStatus::notAvailable);

  const auto open = invoice(100.0);
  const auto partPaid = invoice(200.0);
  payment(partPaid, 50.0, DateTime::local(2025, 3, 5));
  const auto closed = invoice(80.0);
  payment(closed, 5.0, DateTime::local(2024, 12, 30));  // last year's sales
  payment(closed, 75.0, DateTime::local(2025, 5, 20));
  create(ids::invoiceStates, invoiceClosedRecordJson(closed));
  create(ids::invoiceCancellations, stornoRecordJson(invoice(60.0)));
  invoice(300.0, "open", 100.0);
  invoice(90.0, "paid", 90.0);
  (void)open;

  const auto live = stats->loadStatisticDocument();
  const auto liveFaults = faultUses();
  const auto liveManufacturers = manufacturerUses();
  EXPECT_EQ(liveFaults.at("Displaybruch"), 2);
  EXPECT_EQ(liveManufacturers.at("Apple"), 2);

  // Spoil every figure.
  for (auto category : {StatisticsCategory::openInvoices, StatisticsCategory::warningParts,
                        StatisticsCategory::customerCount, StatisticsCategory::supplierCount})
    stats->setStatisticsValue(category, 99);
  for (auto category : {StatisticsCategory::openSum, StatisticsCategory::projectedSales})
    stats->setStatisticsValue(category, 9.5);
  stats->setStatisticsValue(StatisticsCategory::sales, std::vector<double>(12, 7.0));
  stats->setStatisticsValue(StatisticsCategory::newCustomers, std::vector<long long>(12, 7));
  stats->setStatisticsValue(StatisticsCategory::newJobs, std::vector<long long>(12, 7));
  stats->setStatisticsValue(StatisticsCategory::mostCommonPlz, "00000");
  stats->setStatisticsValue(StatisticsCategory::workerStatistics, "{}");
  for (const auto& e : AppwriteErrorRepository(user).listAllErrorsLocal())
    server->updateDocument(shopDb, ids::faults, e.id, Json{{"timesUsed", 99}}, std::nullopt);
  for (const auto& m : AppwriteDeviceRepository(user).listAllManufacturers())
    server->updateDocument(shopDb, ids::manufacturers, m.id, Json{{"timesUsed", 99}}, std::nullopt);

  recalculateAll();

  const auto doc = stats->loadStatisticDocument();
  EXPECT_EQ(doc.openInvoices, 3);        // 100 unpaid, 200 part-paid, service invoice open
  EXPECT_DOUBLE_EQ(doc.openSum, 450.0);  // 100 + 150 + (300 - 100)
  EXPECT_EQ(doc.sales, (std::vector<double>{0, 0, 50, 0, 75, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_DOUBLE_EQ(doc.projectedSales, live.projectedSales);
  EXPECT_DOUBLE_EQ(doc.projectedSales, 100.0);
  EXPECT_EQ(doc.newCustomers, months({{1, 1}, {6, 3}}));
  EXPECT_EQ(doc.newJobs, live.newJobs);
  EXPECT_EQ(doc.newJobs, months({{3, 1}, {6, 2}}));
  EXPECT_EQ(doc.warningParts, 2);
  EXPECT_EQ(doc.mostCommonPlz, "10115");
  EXPECT_EQ(faultUses(), liveFaults);
  EXPECT_EQ(faultUses(),
            (std::map<std::string, long long>{{"Akku", 1}, {"Displaybruch", 2}, {"Kamera", 0}}));
  EXPECT_EQ(manufacturerUses(), liveManufacturers);
  const auto storeDoc = storeDocument();
  EXPECT_EQ(storeDoc.at("customerCount"), 3);
  EXPECT_EQ(storeDoc.at("supplierCount"), 1);

  // Every current worker is listed, one without repairs with twelve zeros.
  std::map<std::string, std::vector<long long>> workers(doc.workerStatistics.begin(),
                                                        doc.workerStatistics.end());
  std::map<std::string, std::vector<long long>> liveWorkers(live.workerStatistics.begin(),
                                                            live.workerStatistics.end());
  EXPECT_EQ(workers.size(), 2u);
  EXPECT_EQ(workers.at(me), liveWorkers.at(me));
  EXPECT_EQ(workers.at(me), months({{3, 1}}));
  EXPECT_EQ(workers.at(colleagueId), months({}));
}

TEST_F(Recalculation, UsageCountersTouchNoStatisticsValue) {
  const auto display = fault("Displaybruch", 1);
  const auto accepted = status("Angenommen", 0);
  newJob(accepted, {display}, "Apple", "w1");
  const auto before = server->listDocuments(shopDb, ids::statistics, {}).documents;
  server->updateDocument(shopDb, ids::faults, display.id, Json{{"timesUsed", 0}}, std::nullopt);

  stats->recalculateStatistics(StatisticsCategory::mostCommonError);
  stats->recalculateStatistics(StatisticsCategory::mostCommonManufacturer);

  EXPECT_EQ(faultUses().at("Displaybruch"), 1);
  EXPECT_EQ(manufacturerUses().at("Apple"), 1);
  EXPECT_EQ(server->listDocuments(shopDb, ids::statistics, {}).documents, before);
}

TEST_F(Recalculation, EstimateOfADeletedJobIsPassedOver) {
  const auto accepted = status("Angenommen", 0);
  const auto kept = newJob(accepted, {}, "Apple", "w1");
  const auto gone = newJob(accepted, {}, "Apple", "w1");
  estimate(kept, 30.0, StatusType::kvaAsked);
  estimate(gone, 70.0, StatusType::kvaAccepted);
  server->deleteDocument(shopDb, ids::jobs, gone.id);

  ASSERT_NO_THROW(stats->recalculateStatistics(StatisticsCategory::projectedSales));
  EXPECT_DOUBLE_EQ(stats->loadStatisticDocument().projectedSales, 30.0);
}

TEST_F(Recalculation, PostcodeWithoutCustomersStoresNothing) {
  ASSERT_NO_THROW(stats->recalculateStatistics(StatisticsCategory::mostCommonPlz));
  EXPECT_EQ(server->listDocuments(shopDb, ids::statistics, {}).total, 0);

  stats->setStatisticsValue(StatisticsCategory::mostCommonPlz, "10115");
  ASSERT_NO_THROW(stats->recalculateStatistics(StatisticsCategory::mostCommonPlz));
  EXPECT_EQ(stats->loadStatisticDocument().mostCommonPlz, "10115");
}

TEST_F(Recalculation, PostcodeTieGoesToTheOneMetFirstLatest) {
  // Listed by number, highest first: 4 (A), 3 (B), 2 (A), 1 (B) - B is met first later.
  customer("1", "B");
  customer("2", "A");
  customer("3", "B");
  customer("4", "A");
  stats->recalculateStatistics(StatisticsCategory::mostCommonPlz);
  EXPECT_EQ(stats->loadStatisticDocument().mostCommonPlz, "B");

  customer("5", "");  // an empty postcode counts like any other
  customer("6", "");
  customer("7", "");
  stats->recalculateStatistics(StatisticsCategory::mostCommonPlz);
  EXPECT_EQ(stats->loadStatisticDocument().mostCommonPlz, "");
}

// A refused worker listing must not replace the figures with a map of nobody.
TEST_F(Recalculation, WorkerStatisticsStayWhenTheWorkersCannotBeListed) {
  stats->setStatisticsValue(StatisticsCategory::workerStatistics,
                            R"({"w1":[1,0,0,0,0,0,0,0,0,0,0,0]})");
  // A second store claiming the shop's database makes the user management refuse.
  server->createDocument(ids::globalDatabase, ids::stores, "unique()",
                         Json{{"teamID", teamId}, {"storeSpecificDatabase", shopDb}}, std::nullopt);

  EXPECT_THROW(stats->recalculateStatistics(StatisticsCategory::workerStatistics), FunctionError);
  EXPECT_EQ(stats->loadStatisticDocument().workers, std::vector<std::string>{"w1"});
}

}  // namespace
}  // namespace korvanto::test
