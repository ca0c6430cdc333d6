// Saves the store refuses (a text longer than the 255 characters a one-line field holds):
// nothing of them stays behind, neither a side record nor a file, and no number of the
// shop's counters is used up.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <filesystem>
#include <functional>

#include "core/cache.h"
#include "functions/external/external_fixture.h"
#include "packages/branch_repository/appwrite_branch_repository.h"
#include "packages/customer_repository/appwrite_customer_repository.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/invoice_repository/appwrite_invoice_repository.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "packages/statistics_repository/appwrite_statistics_repository.h"
#include "platform/backend/forwarding_client.h"

namespace korvanto::test {
namespace {

// One letter more than a one-line text of the store holds, counted in characters.
const std::string kOverLong = [] {
  std::string s;
  // Each letter takes two bytes in UTF-8, so the string has 256 characters but a size() of 512.
  for (int i = 0; i < 256; ++i) s += "ä";
  return s;
}();

// A small transparent picture with one black pixel, built in memory, that stands for a drawn
// signature.
std::string refusedSavePng() {
  QImage image(40, 20, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  image.setPixelColor(3, 3, Qt::black);
  QByteArray bytes;
  // The buffer writes into bytes, which is declared first and so outlives it. It has to be open
  // before the image is saved into it.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// Another program on the same shop draws a number just before this client's write.
class DrawnMeanwhileClient : public backend::ForwardingClient {
 public:
  DrawnMeanwhileClient(std::shared_ptr<backend::BackendClient> base,
                       std::shared_ptr<backend::BackendClient> other, std::string storeId)
      : ForwardingClient(std::move(base)), other_(std::move(other)), storeId_(std::move(storeId)) {}
  // The number has been drawn by the time the record is written, so a draw made here falls between
  // the two. It goes through the other client and not through this one, and it happens again on
  // each customer created.
  Json createDocument(const std::string& db, const std::string& coll, const std::string& id,
                      const Json& data,
                      const std::optional<std::vector<std::string>>& permissions) override {
    if (coll == ids::customers)
      other_->incrementDocumentAttribute(ids::globalDatabase, ids::stores, storeId_,
                                         "customerNumber", 1, std::nullopt);
    return ForwardingClient::createDocument(db, coll, id, data, permissions);
  }

 private:
  std::shared_ptr<backend::BackendClient> other_;
  std::string storeId_;
};

class RefusedSaves : public ExternalTest {
 protected:
  void SetUp() override {
    ExternalTest::SetUp();
    // The next supplier gets 701 and the next invoice 501. The tests also count on customerNumber
    // starting at 100 and jobNumber at 41, which are not set here.
    setStore({{"deliveryNumber", 700}, {"invoiceNumber", 500}});
  }
  void TearDown() override {
    // The cache is not part of the fixture, so what a save left under these keys would still be
    // there for the next test.
    for (const char* key : {"createdCustomer", "createdDevice"}) cache().remove(key);
    ExternalTest::TearDown();
  }

  // Read from the stored record on each call; a missing key throws instead of passing for zero.
  long long counter(const char* key) { return storeDocument().at(key).get<long long>(); }
  // The files of a bucket in the data folder.
  long long files(const char* bucket) {
    // Counted on disk and not through the records, so a file that no record points to is found
    // too.
    const auto folder = std::filesystem::path(dir.path()) / "files" / bucket;
    // A bucket without a folder has no files; the directory iterator would throw on a missing
    // folder.
    if (!std::filesystem::exists(folder)) return 0;
    long long n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.is_regular_file()) ++n;
    return n;
  }

  // The category picks the counter: "Kunde" draws from customerNumber, "Lieferant" from
  // deliveryNumber. The last name is the field made too long.
  static Customer person(const std::string& lastName, const std::string& category = "Kunde") {
    Customer c = Customer::empty();
    c.firstName = "Erika";
    c.lastName = lastName;
    c.category = category;
    return c;
  }
  // Read anew each time, so a test may change its copy without touching the stored device.
  Device device() {
    return Device::fromEntity(DeviceEntity::fromJson(stored(ids::devices, deviceId)));
  }
  // The model is the field the tests make too long; the rest is the same for a refused and an
  // accepted job.
  Job job(const std::string& modell) {
    Job j;
    j.status = status(statusNew);
    j.statusId = statusNew;
    j.statusName = "Neu";
    j.manufacturer = "Acme";
    j.modell = modell;
    j.historie = std::vector<JobHistorie>{};
    return j;
  }
  // The tax id is the field made too long. The sums agree: 100 net and 19 tax make 119.
  static Invoice invoice(const std::string& taxId) {
    Invoice i;
    i.date = DateTime::local(2025, 6, 1);
    i.customer = person("Muster");
    i.sumBrutto = 119;
    i.sumNetto = 100;
    i.tax = 19;
    i.taxID = taxId;
    return i;
  }
};

TEST_F(RefusedSaves, ARefusedSaveUsesUpNoNumber) {
  struct Case {
    const char* what;
    const char* counter;
    const char* collection;
    // Saves a record the store refuses (refused) or takes; the number it was given.
    std::function<std::string(bool refused)> save;
  };
  AppwriteCustomerRepository customers(user);
  AppwriteJobRepository jobs(user);
  AppwriteInvoiceRepository invoices(user);
  // This customer draws a number itself, 101, so the first case starts at 101 and its accepted
  // save gets 102. That is why the counter is read for each case instead of being written down as
  // a constant.
  Customer owner = customers.createCustomer(person("Muster"));
  const std::vector<Case> cases = {
      {"Kunde", "customerNumber", ids::customers,
       [&](bool refused) {
         return customers.createCustomer(person(refused ? kOverLong : "Sonnberg")).number;
       }},
      {"Lieferant", "deliveryNumber", ids::customers,
       [&](bool refused) {
         return customers.createCustomer(person(refused ? kOverLong : "Teile AG", "Lieferant"))
             .number;
       }},
      {"Auftrag", "jobNumber", ids::jobs,
       [&](bool refused) {
         return jobs
             .createJob(job(refused ? kOverLong : "One"), owner, device(), "Erika", store(), {})
             .number;
       }},
      {"Rechnung", "invoiceNumber", ids::invoices,
       [&](bool refused) {
         return invoices.createInvoice(invoice(refused ? kOverLong : "DE123"), false, false)
             .invoiceNumber;
       }},
  };
  for (const auto& c : cases) {
    const long long before = counter(c.counter);
    const long long records = count(c.collection);
    // Refused twice, so that a number lost with each refusal adds up, and so that a save coming
    // right after a refusal is covered as well.
    for (int attempt = 0; attempt < 2; ++attempt) EXPECT_ANY_THROW(c.save(true)) << c.what;
    EXPECT_EQ(counter(c.counter), before) << c.what;
    EXPECT_EQ(count(c.collection), records) << c.what;
    // The next save the store takes gets the number the refused ones had drawn.
    EXPECT_EQ(c.save(false), std::to_string(before + 1)) << c.what;
    EXPECT_EQ(counter(c.counter), before + 1) << c.what;
  }
}

// A number can go back only while it is the latest one drawn. Setting the counter from 102 back to
// 101 would hand out 102 a second time, so a gap is accepted instead.
TEST_F(RefusedSaves, ANumberIsNotGivenBackOnceAnotherProgramDrewALaterOne) {
  const auto other = member(teamId, "theke2@example.de");
  AppwriteCustomerRepository customers(
      std::make_shared<DrawnMeanwhileClient>(user, other, storeId));
  // 101 for the refused customer, then 102 for the other program: 101 stays unused.
  EXPECT_ANY_THROW(customers.createCustomer(person(kOverLong)));
  EXPECT_EQ(counter("customerNumber"), 102);
  EXPECT_EQ(count(ids::customers), 0);
  // 102 is not handed out twice: 103 here, then 104 for the other program.
  EXPECT_EQ(customers.createCustomer(person("Sonnberg")).number, "103");
  EXPECT_EQ(counter("customerNumber"), 104);
}

TEST_F(RefusedSaves, ARefusedJobSaveKeepsNoEstimateItBrought) {
  AppwriteCustomerRepository customers(user);
  AppwriteJobRepository jobs(user);
  const Customer owner = customers.createCustomer(person("Muster"));
  const Job saved = jobs.createJob(job("One"), owner, device(), "Erika", store(), {});
  // Loads the statistics on each call, so the values before and after a save can be compared.
  const auto projected = [&] {
    return AppwriteStatisticsRepository(user).loadStatisticDocument().projectedSales;
  };
  // Taken once the job exists, so creating it does not count towards the difference.
  const double before = projected();
  Kva kva;
  kva.jobId = saved.id;
  kva.kvaPrice = 89.5;
  kva.version = 1;
  Job refused = saved;
  // Only the job is at fault; the estimate sent with it is the one accepted below.
  refused.modell = kOverLong;
  EXPECT_ANY_THROW(
      jobs.updateJob(refused, "Erika", saved, owner, store(), std::nullopt, {}, std::nullopt, kva));
  EXPECT_EQ(count(ids::costEstimates), 0);
  EXPECT_EQ(projected(), before);

  // The same estimate with a job the store takes: now it is stored and its 89.5 reaches the
  // projected sales, so the refusal above was what kept it out.
  jobs.updateJob(saved, "Erika", saved, owner, store(), std::nullopt, {}, std::nullopt, kva);
  EXPECT_EQ(count(ids::costEstimates), 1);
  EXPECT_EQ(projected(), before + 89.5);
}

// One submission has a job the store refuses and a customer it would take, the other the reverse.
// Each must leave nothing of the parts that were fine.
TEST_F(RefusedSaves, ARefusedKioskSubmissionLeavesNoSignatureCustomerOrJob) {
  struct Case {
    const char* what;
    std::string lastName;
    std::string modell;
  };
  // Submitted without an account, as at the kiosk.
  AppwriteJobRepository kiosk(guest());
  const std::vector<Error> faults{
      Error::fromEntity(ErrorEntity::fromJson(stored(ids::faults, faultId)))};
  const std::string png = refusedSavePng();
  for (const auto& c : std::vector<Case>{{"Auftrag abgelehnt", "Sonnberg", kOverLong},
                                         {"Kunde abgelehnt", kOverLong, "One"}}) {
    Device sent = device();
    // The job takes its model from the device sent, so this makes the job too long; the stored
    // device stays as it is.
    sent.modell = c.modell;
    const ExternalJobForm form{
        .firstName = "Mira", .lastName = c.lastName, .plz = "10115", .city = "Berlin"};
    EXPECT_ANY_THROW(kiosk.createExternalJob(store(), std::nullopt, status(statusNew), sent, faults,
                                             std::nullopt, png, form))
        << c.what;
    EXPECT_EQ(files(ids::signatureImages), 0) << c.what;
    EXPECT_EQ(count(ids::customers), 0) << c.what;
    EXPECT_EQ(count(ids::jobs), 0) << c.what;
    // Both counters are back at their start, also where the customer was fine and only the job was
    // refused.
    EXPECT_EQ(counter("customerNumber"), 100) << c.what;
    EXPECT_EQ(counter("jobNumber"), 41) << c.what;
  }
  // The next submission gets the numbers the refused ones had drawn.
  const ExternalJobForm form{.firstName = "Mira", .lastName = "Sonnberg", .plz = "10115"};
  const auto filed = kiosk.createExternalJob(store(), std::nullopt, status(statusNew), device(),
                                             faults, std::nullopt, png, form);
  EXPECT_EQ(filed.customer.number, "101");
  EXPECT_EQ(filed.job.number, "42");
  EXPECT_EQ(files(ids::signatureImages), 1);
}

// The signature belongs to an earlier job. Clearing up after the refusal must not delete it, as it
// would a file uploaded for this submission, or job 40 would lose its signature.
TEST_F(RefusedSaves, AKioskSubmissionRefusedForAUsedSignatureKeepsThatSignature) {
  const std::string fileId = signatureFile();
  add(ids::jobs, {{"number", "40"}, {"modell", "One"}, {"signatureIDCreated", fileId}});
  Job sent;
  sent.statusId = statusNew;
  sent.modell = "One";
  sent.signedCreated = true;
  sent.signatureIDCreated = fileId;
  Customer customer = person("Sonnberg");
  // Sent as a raw body because createExternalJob takes the image itself, while this test has to
  // name a file already stored. Customer and job travel as JSON texts within the body.
  const Json answer = call(guest(), ids::shopDataService,
                           {{"storeID", storeId},
                            {"uploadJob", true},
                            {"customerExists", false},
                            {"customer", customer.toEntity().toJson({.uploadJson = false}).dump()},
                            {"job", sent.toEntity().toJson().dump()}});
  EXPECT_EQ(answer["error"], "Die Unterschrift wurde bereits für einen Auftrag verwendet.");
  EXPECT_EQ(files(ids::signatureImages), 1);
}

TEST_F(RefusedSaves, ARefusedBranchLeavesNoLetterPaper) {
  AppwriteBranchRepository branches(user);
  Branch refused;
  refused.number = 2;
  refused.name = kOverLong;
  // The name is too long and the letter paper comes with the same call, so a file left behind
  // would have no branch.
  EXPECT_ANY_THROW(branches.createBranch(refused, std::string("%PDF-1.4 Briefpapier")));
  EXPECT_EQ(count(ids::branches), 1);  // the fixture's own
  EXPECT_EQ(files(ids::letterPapers), 0);
}

TEST_F(RefusedSaves, ARefusedDeviceAddsNoManufacturer) {
  AppwriteDeviceRepository devices(user);
  // The fixture already holds a device, so the count is compared with this value and not with
  // zero.
  const long long before = count(ids::devices);
  Device refused;
  refused.group = "Smartphone";
  refused.manufacturer = "Testmarke";
  refused.modell = kOverLong;
  EXPECT_ANY_THROW(devices.createDevice(refused));
  EXPECT_EQ(count(ids::devices), before);
  EXPECT_EQ(count(ids::manufacturers), 0);

  // The same device with a short model is taken, and its maker is then listed: the maker is added
  // along with a device that is stored.
  refused.modell = "T1";
  devices.createDevice(refused);
  const auto manufacturers = devices.listAllManufacturers();
  // Stops the test before front() is called on an empty list.
  ASSERT_EQ(manufacturers.size(), 1u);
  EXPECT_EQ(manufacturers.front().manufacturer, "Testmarke");
}

}  // namespace
}  // namespace korvanto::test
