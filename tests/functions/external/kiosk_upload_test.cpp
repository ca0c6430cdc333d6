/*
 * Plays an online kiosk against the shop data service and checks what ends up in the shop's
 * database. A request carries a customer and a job, which names a signature image uploaded
 * beforehand, so the signature has to exist before the job is sent. Most tests build a valid
 * request with the fixture's helpers, bend one detail, send it as a guest and then compare the
 * answer with the stored job, the customers, the store's counters and the statistics. The last
 * test takes the same path through the job repository, which uploads the signature and files the
 * job in one call.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <numeric>

#include "functions/external/external_fixture.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "packages/statistics_repository/appwrite_statistics_repository.h"

namespace korvanto::test {
namespace {

// Builds requests that the service accepts as they stand, so that a test changes just the detail
// it is about. The ids, the clients and the store come from the base fixture.
class KioskUploadTest : public ExternalTest {
 protected:
  // The job a kiosk sends, as createExternalJob builds it.
  Json kioskJob(const std::string& signatureId) {
    Job job;
    job.statusId = statusNew;
    job.statusName = "Neu";
    job.group = "Smartphone";
    job.manufacturer = "Acme";
    job.modell = "One";
    job.deviceID = deviceId;
    // The fault is read back from the shop's records, so its id and name agree with them. A
    // made-up id would have the whole job refused.
    job.error = {Error::fromEntity(ErrorEntity::fromJson(stored(ids::faults, faultId)))};
    job.imei = "352099001761481";
    job.notes = "Kratzer am Rand";
    job.code = "1234";
    job.repairCost = "80";
    job.signedCreated = true;
    job.signatureIDCreated = signatureId;
    return job.toEntity().toJson();
  }
  // An empty id stands for a customer the shop does not know yet. The postcode is a parameter
  // because it helps decide whether a stored customer is reused.
  static Json kioskCustomer(const std::string& id, const std::string& plz) {
    Customer c = Customer::empty();
    c.id = id;
    c.firstName = "Mira";
    c.lastName = "Sonnberg";
    c.street = "Lindenweg 3";
    c.plz = plz;
    c.city = "Berlin";
    c.category = "Kunde";
    return c.toEntity().toJson({.uploadJson = false});
  }
  // Customer and job travel as JSON text inside the request, not as nested objects. The answer
  // comes back unchecked: a filed job shows as "newJob", a refusal as "error", and the tests look
  // for either.
  Json upload(const std::shared_ptr<backend::EmbeddedBackend>& as, const Json& job,
              const Json& customer, bool customerExists) {
    return call(as, ids::shopDataService,
                {{"storeID", storeId},
                 {"uploadJob", true},
                 {"customerExists", customerExists},
                 {"customer", customer.dump()},
                 {"job", job.dump()}});
  }
  // Names and postcode equal those of kioskCustomer called with "10115", so the two match unless a
  // test changes the sent copy. Keep both helpers in step, or the matching test loses its basis.
  std::string storedCustomer(const std::string& street) {
    return add(ids::customers, {{"number", "7"},
                                {"firstName", "Mira"},
                                {"lastName", "Sonnberg"},
                                {"street", street},
                                {"plz", "10115"},
                                {"city", "Berlin"},
                                {"category", "Kunde"}});
  }
  // Sums the whole series, so callers can compare before and after without knowing which entry a
  // new job or customer is counted in. The document is loaded anew on each call; a kept copy would
  // miss the upload in between.
  long long statistic(StatisticsCategory category) {
    auto document = AppwriteStatisticsRepository(user).loadStatisticDocument();
    const auto& series =
        category == StatisticsCategory::newJobs ? document.newJobs : document.newCustomers;
    return std::accumulate(series.begin(), series.end(), 0LL);
  }
};

TEST_F(KioskUploadTest, GuestsFileJobsOnlyWhileTheOnlineKioskIsOn) {
  // The outsider is signed in but belongs to another team. Being signed in must give no more
  // access to this shop than a guest has.
  server->createTeam("other", "Andere Werkstatt");
  auto outsider = member("other", "fremd@example.de");
  struct Case {
    std::string who;
    std::shared_ptr<backend::EmbeddedBackend> client;
    bool kioskOpen;
    bool allowed;
  };
  // Runs on across the cases, since jobs filed earlier stay stored. It goes 0, 1, 1, 2, 3: a
  // refused upload has to leave the count where it was.
  long long jobs = 0;
  for (const auto& c :
       {Case{"Gast", guest(), false, false}, Case{"Gast", guest(), true, true},
        Case{"ohne Shop", outsider, false, false}, Case{"ohne Shop", outsider, true, true},
        Case{"Mitglied", user, false, true}}) {
    // The switch is set before each upload. The last case turns it off for a member of the shop
    // and still expects a job, because the switch concerns outsiders alone.
    setStore({{"enableExternalKiosk", c.kioskOpen}});
    // Each round needs its own signature file, as a signature that already belongs to a job is
    // refused.
    auto answer = upload(c.client, kioskJob(signatureFile()), kioskCustomer("", "10115"), false);
    if (c.allowed) {
      ++jobs;
      EXPECT_TRUE(answer.contains("newJob")) << c.who << " " << answer.dump();
    } else {
      EXPECT_EQ(answer["error"], "Kein Zugriff auf die Daten dieses Shops.") << c.who;
    }
    EXPECT_EQ(count(ids::jobs), jobs) << c.who << " " << c.kioskOpen;
  }
}

// A known id alone is not enough to attach a job to a customer; names and postcode must agree as
// well. Case and outer blanks are ignored, and a differing street does not prevent the match.
TEST_F(KioskUploadTest, AStoredCustomerIsUsedOnlyWhenNamesAndPostcodeMatch) {
  struct Case {
    std::string what;
    bool exists;
    bool knownId;
    Json changes;  // applied to the sent copy
    bool usesStored;
  };
  for (const auto& c :
       {Case{"gleich bis auf Groß- und Leerzeichen",
             true,
             true,
             {{"firstName", " mira"}, {"lastName", "SONNBERG "}, {"street", "Falsche Str. 9"}},
             true},
        Case{"andere Postleitzahl", true, true, {{"plz", "10117"}}, false},
        Case{"anderer Vorname", true, true, {{"firstName", "Mara"}}, false},
        Case{"unbekannte Kunden-ID", true, false, Json::object(), false},
        Case{"neuer Kunde", false, false, Json::object(), false}}) {
    // Each round stores one more customer with the same data, so earlier ones pile up. The
    // baselines below are therefore taken afresh per round, and after this customer was added.
    const std::string known = storedCustomer("Lindenweg 3");
    const long long customersBefore = count(ids::customers);
    const auto countersBefore = storeDocument();
    const long long newCustomersBefore = statistic(StatisticsCategory::newCustomers);

    // For the unknown id the names and postcode still match a stored customer. The case thus shows
    // that the service does not search by name when the id leads nowhere.
    Json sent = kioskCustomer(c.knownId ? known : "00000000000000000000", "10115");
    // Overwrites just the listed fields and keeps the rest. With {"plz": "10117"} the copy differs
    // from the stored customer in its postcode alone.
    sent.update(c.changes);
    auto answer = upload(guest(), kioskJob(signatureFile()), sent, c.exists);
    ASSERT_TRUE(answer.contains("newJob")) << c.what << " " << answer.dump();
    const Json job = storedJob(answer);
    // The job keeps its customer as JSON text within its own JSON, hence the second parse. The
    // same holds for the job inside the answer.
    const Json embedded = Json::parse(job["customer"].get<std::string>());
    // The answer names the customer's number, the one stored or the new one.
    const Json filed = Json::parse(answer["newJob"].get<std::string>());
    EXPECT_EQ(Json::parse(filed["customer"].get<std::string>())["number"], embedded["number"])
        << c.what;

    if (c.usesStored) {
      EXPECT_EQ(job["customerID"], known) << c.what;
      EXPECT_EQ(embedded["street"], "Lindenweg 3") << c.what;  // the shop's data, not the copy
      EXPECT_EQ(count(ids::customers), customersBefore) << c.what;
      EXPECT_EQ(storeDocument()["customerNumber"], countersBefore["customerNumber"]) << c.what;
      EXPECT_EQ(statistic(StatisticsCategory::newCustomers), newCustomersBefore) << c.what;
    } else {
      EXPECT_NE(job["customerID"], known) << c.what;
      EXPECT_EQ(count(ids::customers), customersBefore + 1) << c.what;
      // The counter holds the number given out last, so a new customer gets that value plus one
      // and the counter moves there. With 100 stored, the customer becomes 101 and the counter
      // reads 101.
      const long long number = countersBefore["customerNumber"].get<long long>() + 1;
      EXPECT_EQ(storeDocument()["customerNumber"], number) << c.what;
      EXPECT_EQ(storeDocument()["customerCount"],
                countersBefore["customerCount"].get<long long>() + 1)
          << c.what;
      EXPECT_EQ(statistic(StatisticsCategory::newCustomers), newCustomersBefore + 1) << c.what;
      const Json created = stored(ids::customers, job["customerID"].get<std::string>());
      EXPECT_EQ(created["number"], std::to_string(number)) << c.what;
      EXPECT_EQ(created["storeID"], storeId) << c.what;
      // The copy inside the job must carry the id of the customer just created, although the kiosk
      // sent none or a different one.
      EXPECT_EQ(embedded["$id"], job["customerID"]) << c.what;
    }
  }
}

TEST_F(KioskUploadTest, TheJobIsRebuiltFromWhatAKioskSetsAndNumberedByTheStore) {
  Json sent = kioskJob(signatureFile());
  // what a kiosk never sets, and names that contradict the shop's records
  sent["status"] = "Gefälscht";
  sent["archived"] = true;
  sent["internalNotes"] = "intern";
  sent["pin"] = 123456;
  sent["worker"] = "w1";
  sent["loanerID"] = "leih";
  // The id belongs to a real fault but the name does not. The stored job must show "Display", the
  // shop's own name for it, which proves that the service looks the fault up by id and drops the
  // sent text.
  sent["error"] = Json::array({Json{{"index", 1}, {"name", "Billig"}, {"$id", faultId}}.dump()});

  const long long jobsBefore = statistic(StatisticsCategory::newJobs);
  auto answer = upload(guest(), sent, kioskCustomer("", "10115"), false);
  ASSERT_TRUE(answer.contains("newJob")) << answer.dump();
  // The guest gets the number and date of the job and the customer's number, no more.
  const Json filed = Json::parse(answer["newJob"].get<std::string>());
  // An exact size catches a field that is added to the guest's answer later, which the checks on
  // single fields would let through.
  EXPECT_EQ(filed.size(), 3u) << filed.dump();
  EXPECT_EQ(filed["number"], "42");
  EXPECT_TRUE(filed["$createdAt"].is_string());
  EXPECT_EQ(Json::parse(filed["customer"].get<std::string>()), (Json{{"number", "101"}}));
  const Json job = storedJob(answer);
  EXPECT_EQ(job["number"], "42");
  // The counter follows the number handed out. It starts at 41, so this job is 42 and the second
  // upload below gets 43.
  EXPECT_EQ(storeDocument()["jobNumber"], 42);
  EXPECT_EQ(job["status"], "Neu");
  EXPECT_EQ(job["statusID"], statusNew);
  EXPECT_EQ(job["archived"], false);
  EXPECT_EQ(job["internalNotes"], "");
  EXPECT_TRUE(job["pin"].is_null());
  EXPECT_TRUE(job["worker"].is_null());
  EXPECT_EQ(job["loanerID"], "");
  EXPECT_EQ(job["signedCreated"], true);
  EXPECT_EQ(job["imei"], "352099001761481");
  EXPECT_EQ(job["code"], "1234");
  EXPECT_EQ(job["storeID"], storeId);
  // Asserted, not just expected, because the next line reads element 0 and must not run on an
  // empty list.
  ASSERT_EQ(job["error"].size(), 1u);
  EXPECT_EQ(Json::parse(job["error"][0].get<std::string>())["name"], "Display");
  EXPECT_EQ(statistic(StatisticsCategory::newJobs), jobsBefore + 1);

  auto second = upload(guest(), kioskJob(signatureFile()), kioskCustomer("", "10115"), false);
  EXPECT_EQ(Json::parse(second["newJob"].get<std::string>())["number"], "43");
}

TEST_F(KioskUploadTest, AJobNamingWhatTheShopHasNotIsRefusedAndNothingIsStored) {
  struct Case {
    std::string what;
    // Edits a request that is otherwise valid, so that the expected text can be traced to one
    // cause. Cases without a customer change leave the second parameter unnamed.
    std::function<void(Json& job, Json& customer)> change;
    std::string error;
  };
  const std::string unknown = "00000000000000000000";
  for (
      const auto& c : std::vector<Case>{
          {"Status", [&](Json&j, Json&) { j["statusID"] = unknown; },
           "Der Status des Auftrags ist nicht vorhanden."},
          {"ohne Status", [&](Json&j, Json&) { j["statusID"] = nullptr; },
           "Der Status des Auftrags ist nicht vorhanden."},
          {"Unterschrift", [&](Json&j, Json&) { j["signatureIDCreated"] = unknown; },
           "Die Unterschrift zum Auftrag ist nicht vorhanden."},
          {"ohne Unterschrift", [&](Json&j, Json&) { j["signatureIDCreated"] = ""; },
           "Die Unterschrift zum Auftrag ist nicht vorhanden."},
          {"Unterschrift des Shops", [&](Json&j, Json&) { j["signatureIDCreated"] = signatureFile(true); },
           "Die Unterschrift zum Auftrag ist nicht vorhanden."},
          {"Filiale", [&](Json&j, Json&) { j["branchID"] = unknown; },
           "Die Filiale des Auftrags ist nicht vorhanden."},
          {"Gerät", [&](Json&j, Json&) { j["deviceID"] = unknown; },
           "Das Gerät des Auftrags ist nicht vorhanden."},
          {"Fehler",
           [&](Json&j, Json&) {
             j["error"] = Json::array({Json{{"index", 1}, {"name", "X"}, {"$id", unknown}}.dump()});
           },
           "Ein Fehler des Auftrags ist nicht vorhanden."},
          {"ohne Modell", [&](Json&j, Json&) { j.erase("modell"); },
           "Die Angaben zum Auftrag sind unvollständig."},
          {"ohne Namen", [&](Json&, Json&k) { k["lastName"] = " "; },
           "Vor- und Nachname des Kunden fehlen."}}) {
    // Job, customer and signature are built anew per case. Edits from one case would otherwise
    // carry over and a later one could fail for the wrong reason.
    Json job = kioskJob(signatureFile());
    Json customer = kioskCustomer("", "10115");
    c.change(job, customer);
    auto answer = upload(guest(), job, customer, false);
    EXPECT_EQ(answer["error"], c.error) << c.what;
    EXPECT_EQ(count(ids::jobs), 0) << c.what;
    EXPECT_EQ(count(ids::customers), 0) << c.what;
    // A refusal must not use up a job number either. If the number were drawn before the checks,
    // the counter would stand above 41 here and the shop's numbering would have gaps.
    EXPECT_EQ(storeDocument()["jobNumber"], 41) << c.what;
  }
  // "[1" is an array cut short and cannot be parsed. The service reports it like an absent field
  // instead of failing with a parser error.
  auto notJson =
      call(guest(), ids::shopDataService,
           {{"storeID", storeId}, {"uploadJob", true}, {"customer", "{}"}, {"job", "[1"}});
  EXPECT_EQ(notJson["error"], "Ungültige Anfrage: job fehlt.");
}

// A real PNG as the signature field renders it.
std::string kioskUploadPng(int width = 40, int height = 20) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  image.setPixelColor(3, 3, Qt::black);
  QByteArray bytes;
  // The buffer writes straight into `bytes` and keeps a pointer to it, so `bytes` is declared
  // first and outlives it. Without opening it for writing, save() would have nowhere to put the
  // image.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

TEST_F(KioskUploadTest, ASignatureIsAPngOfAtMostOneMegabyteAndSignsOneJob) {
  struct Case {
    std::string what;
    Json signature;
    std::string error;
  };
  const std::string png = kioskUploadPng();
  // Random pixels compress badly: well over 1 MB as PNG.
  QImage noise(800, 800, QImage::Format_ARGB32);
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x)
      noise.setPixel(x, y, static_cast<QRgb>((x * 2654435761u) ^ (y * 40503u) ^ (x * y * 97u)));
  QByteArray big;
  QBuffer buffer(&big);
  buffer.open(QIODevice::WriteOnly);
  noise.save(&buffer, "PNG");
  // Guards the "zu groß" case: were the image 1048576 bytes or less, that case would no longer
  // test the limit.
  ASSERT_GT(big.size(), 1024 * 1024);
  auto b64 = [](const std::string& bytes) {
    return QByteArray::fromStdString(bytes).toBase64().toStdString();
  };
  // The cases fail one step later each time: not a text, text that is not Base64, valid Base64
  // whose bytes are not a PNG, and a real PNG that is too big.
  for (const auto& c : std::vector<Case>{
           {"kein Text", 5, "Ungültige Anfrage: signature fehlt."},
           {"kein Base64", "%%%", "Die Unterschrift ist kein PNG-Bild."},
           {"kein PNG", b64("GIF89a....."), "Die Unterschrift ist kein PNG-Bild."},
           {"zu groß", b64(big.toStdString()), "Die Unterschrift ist größer als 1 MB."}}) {
    auto answer = call(guest(), ids::shopDataService,
                       {{"storeID", storeId}, {"action", "uploadSignature"}, {"signature", c.signature}});
    EXPECT_EQ(answer["error"], c.error) << c.what;
  }
  // Sends the good image while the kiosk is off, so the switch is the one reason left for a
  // refusal. It is turned on again afterwards because the rest of the test uploads as a guest.
  setStore({{"enableExternalKiosk", false}});
  EXPECT_EQ(call(guest(), ids::shopDataService,
                 {{"storeID", storeId}, {"action", "uploadSignature"}, {"signature", b64(png)}})["error"],
            "Kein Zugriff auf die Daten dieses Shops.");
  setStore({{"enableExternalKiosk", true}});

  auto stored = call(guest(), ids::shopDataService,
                     {{"storeID", storeId}, {"action", "uploadSignature"}, {"signature", b64(png)}});
  ASSERT_TRUE(stored["fileID"].is_string()) << stored.dump();
  const std::string fileId = stored["fileID"].get<std::string>();
  // The team reads it; the guest who wrote it does not.
  EXPECT_EQ(backend::Storage(user).getFileDownload(ids::signatureImages, fileId), png);
  EXPECT_THROW(backend::Storage(guest()).getFileDownload(ids::signatureImages, fileId),
               backend::BackendException);

  // One job per signature.
  EXPECT_TRUE(upload(guest(), kioskJob(fileId), kioskCustomer("", "10115"), false).contains("newJob"));
  // The first use was accepted with the same data, so the refusal is due to the signature alone.
  // The count below confirms that the second job was not stored.
  EXPECT_EQ(upload(guest(), kioskJob(fileId), kioskCustomer("", "10115"), false)["error"],
            "Die Unterschrift wurde bereits für einen Auftrag verwendet.");
  EXPECT_EQ(count(ids::jobs), 1);
}

TEST_F(KioskUploadTest, TheRepositoryUploadsTheSignatureAndFilesTheJob) {
  AppwriteJobRepository repo(guest());
  const Device device = Device::fromEntity(DeviceEntity::fromJson(stored(ids::devices, deviceId)));
  const Branch branch = Branch::fromEntity(BranchEntity::fromJson(stored(ids::branches, branchId)));
  const std::vector<Error> faults{
      Error::fromEntity(ErrorEntity::fromJson(stored(ids::faults, faultId)))};
  ExternalJobForm form{.firstName = "Mira",
                       .lastName = "Sonnberg",
                       .street = "Lindenweg 3",
                       .plz = "10115",
                       .city = "Berlin",
                       .telephone = "030 123",
                       .email = "mira@example.de",
                       .imei = "352099001761481",
                       .notes = "Kratzer"};
  const std::string png = kioskUploadPng();

  // a new customer: sent without id, stored by the service, its number handed back
  auto created = repo.createExternalJob(store(), branch, status(statusNew), device, faults,
                                        std::nullopt, png, form);
  // The guest is not told the id of the stored customer. The number comes from the service, while
  // the email is the one typed into the form.
  EXPECT_EQ(created.customer.id, "");
  EXPECT_EQ(created.customer.number, "101");
  EXPECT_EQ(created.customer.email, "mira@example.de");
  EXPECT_EQ(created.job.number, "42");
  const Json filed = server->listDocuments(shopDb, ids::jobs, {}).documents.at(0);
  EXPECT_EQ(filed["branchID"], branchId);
  // Read through a member's repository, since guests cannot download signatures. Equal bytes show
  // that the image is stored unchanged and linked to this job.
  EXPECT_EQ(AppwriteJobRepository(user).downloadSignature(filed["signatureIDCreated"]), png);
  const Customer known = Customer::fromEntity(
      CustomerEntity::fromJson(stored(ids::customers, filed["customerID"].get<std::string>())));
  EXPECT_EQ(known.number, "101");

  // the same customer again, linked by the match's id, without branch
  Customer linked = Customer::empty();
  // Only the id is set. Names and postcode for the match come from the form, so no second customer
  // is created, as the count below shows.
  linked.id = known.id;
  // The same image is passed again and accepted although a signature signs one job, because each
  // call uploads a file of its own.
  auto again = repo.createExternalJob(store(), std::nullopt, status(statusNew), device, faults,
                                      linked, png, form);
  EXPECT_EQ(again.customer.id, known.id);
  EXPECT_EQ(again.customer.number, "101");
  EXPECT_EQ(again.job.number, "43");
  EXPECT_EQ(count(ids::customers), 1);

  // the service's refusal reaches the caller as its text
  Status gone = status(statusNew);
  gone.id = "00000000000000000000";
  try {
    repo.createExternalJob(store(), std::nullopt, gone, device, faults, std::nullopt, png, form);
    // Reached only if the call does not throw; without it a job filed by mistake would pass this
    // block unnoticed.
    ADD_FAILURE() << "a job with an unknown status was filed";
  } catch (const FunctionError& e) {
    EXPECT_STREQ(e.what(), "Der Status des Auftrags ist nicht vorhanden.");
  }
  EXPECT_EQ(count(ids::jobs), 2);
}

}  // namespace
}  // namespace korvanto::test
