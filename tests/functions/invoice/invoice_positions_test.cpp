#include <atomic>

#include "functions/catalogue/recording_client.h"
#include "functions/shop_fixture.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "packages/store_repository/appwrite_store_repository.h"

namespace korvanto::test {
namespace {

// Counts the device documents read by id.
class DeviceReadCounter : public RecordingClient {
 public:
  using RecordingClient::RecordingClient;
  std::atomic<int> deviceReads{0};
  Json getDocument(const std::string& db, const std::string& coll, const std::string& id,
                   const std::vector<std::string>& queries) override {
    if (coll == ids::devices) ++deviceReads;
    return RecordingClient::getDocument(db, coll, id, queries);
  }
};

class InvoicePositions : public ShopTest {
 protected:
  std::shared_ptr<DeviceReadCounter> client;
  std::unique_ptr<AppwriteJobRepository> repo;
  std::string phone;  // display 49.90, battery with an entry but no price
  Error display, battery, camera;

  void SetUp() override {
    ShopTest::SetUp();
    client = std::make_shared<DeviceReadCounter>(user);
    repo = std::make_unique<AppwriteJobRepository>(client);
    display = faultOf("f-display", "Display defekt");
    battery = faultOf("f-battery", "Akku schwach");
    camera = faultOf("f-camera", "Kamera");
    DeviceEntity d;
    d.group = "Smartphone";
    d.manufacturer = "Acme";
    d.modell = "X1";
    d.errorPrices = std::vector<ErrorPrice>{{"f-display", 49.9, false}, {"f-battery", {}, true}};
    phone = server->createDocument(shopDb, ids::devices, "unique()", d.toJson(), std::nullopt)
                .at("$id")
                .get<std::string>();
  }
  static Error faultOf(const std::string& id, const std::string& name) {
    Error e;
    e.id = id;
    e.name = name;
    return e;
  }
  Job jobOf(const std::string& number, std::vector<Error> faults,
            std::optional<std::string> device = std::nullopt) {
    Job j;
    j.number = number;
    j.imei = "35000" + number;
    j.deviceID = device ? device : phone;
    j.error = std::move(faults);
    return j;
  }
  static Kva estimateOf(const std::string& jobNumber, double price,
                        std::vector<OptionGroup> groups = {}) {
    Kva k;
    k.jobNumber = jobNumber;
    k.kvaPrice = price;
    k.kvaDescription = "Displaytausch";
    k.optionalPositions = std::move(groups);
    return k;
  }
};

TEST_F(InvoicePositions, FaultsAtTheDevicePricesNumberedPerLine) {
  auto lines =
      repo->generateInvoicePositionsJob({jobOf("120001", {display, battery}),
                                         jobOf("120002", {camera, display}), jobOf("120003", {})},
                                        true);
  ASSERT_EQ(lines.size(), 4u);
  std::vector<long long> numbers;
  for (const auto& l : lines) numbers.push_back(l.number);
  EXPECT_EQ(numbers, (std::vector<long long>{10, 20, 30, 40}));

  EXPECT_EQ(lines[0].name, "Smartphone   Acme X1\nDisplay defekt");
  EXPECT_EQ(lines[0].description, "Auftragsnummer: 120001\nIMEI / Seriennummer: 35000120001");
  // Catalogue prices are gross; the net comes with the line's rate in the invoice editor.
  EXPECT_EQ(lines[0].b2c, 49.9);  // the enabled flag of the price is not looked at
  EXPECT_FALSE(lines[0].b2b);
  EXPECT_EQ(lines[1].b2c, 0.0);  // an entry without price
  EXPECT_EQ(lines[2].b2c, 0.0);  // no entry for the fault
  for (const auto& l : lines) {
    EXPECT_EQ(l.quote, InvoicePosition::Quote::gross);
    EXPECT_EQ(l.count, 1.0);
    EXPECT_TRUE(l.partId.empty());
    EXPECT_FALSE(l.tax);
    EXPECT_FALSE(l.product);
    EXPECT_FALSE(l.partNumber);
  }
  EXPECT_EQ(client->deviceReads, 1);  // three jobs, one device, one read
}

TEST_F(InvoicePositions, KnownDevicesAreNotReadAndReadOnesAreKept) {
  Device known;
  known.group = "Tablet";
  known.manufacturer = "Acme";
  known.modell = "T10";
  std::map<std::string, Device> devices{{"not-stored", known}};
  auto lines = repo->generateInvoicePositionsJob(
      {jobOf("7", {camera}, "not-stored"), jobOf("8", {display})}, false, &devices);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].name, "Tablet   Acme T10\nKamera");
  EXPECT_EQ(lines[0].description, "Auftragsnummer: 7\nSeriennummer: 350007");
  EXPECT_EQ(client->deviceReads, 1);
  EXPECT_EQ(devices.count(phone), 1u);
}

TEST_F(InvoicePositions, AJobWithoutReadableDeviceGivesNoLines) {
  auto noDevice = jobOf("1", {display});
  noDevice.deviceID.reset();
  EXPECT_THROW(repo->generateInvoicePositionsJob({jobOf("2", {display}), noDevice}, true),
               std::runtime_error);
  EXPECT_ANY_THROW(
      repo->generateInvoicePositionsJob({jobOf("3", {display}, "00000000000000000000")}, true));
  EXPECT_TRUE(repo->generateInvoicePositionsJob({}, true).empty());
}

TEST_F(InvoicePositions, EstimatesWithTheFirstChosenOptionOfEachGroup) {
  OptionalPosition glass{"Schutzglas", 19.9, std::nullopt, false};
  OptionalPosition glassPlus{"Schutzglas Premium", 29.9, std::nullopt, true};
  OptionalPosition caseA{"Hülle", 9.9, std::nullopt, false};
  OptionalPosition first{"Reinigung", 5, std::nullopt, true};
  OptionalPosition second{"Express", 15, std::nullopt, true};
  Kva net = estimateOf("120002", 80, {{first, second}});
  net.kvaNetto = true;
  auto lines = repo->generateInvoicePositionsKvas(
      {{jobOf("120001", {}), estimateOf("120001", 149, {{glass, glassPlus}, {caseA}})},
       {jobOf("120002", {}), net}},
      false);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].name,
            "Smartphone   Acme X1\nDurchführung Kostenvoranschlag zu Auftrag 120001");
  EXPECT_EQ(lines[0].description, "Displaytausch\n\nSeriennummer: 35000120001");
  // An estimate's prices as it states them: gross, or net when it says "zzgl. MwSt".
  EXPECT_EQ(lines[0].b2c, 149.0);
  EXPECT_FALSE(lines[0].b2b);
  EXPECT_EQ(lines[1].name, "Schutzglas Premium");
  EXPECT_FALSE(lines[1].description);
  EXPECT_EQ(lines[1].b2c, 29.9);
  EXPECT_FALSE(lines[1].b2b);
  EXPECT_EQ(lines[2].b2b, 80.0);
  EXPECT_FALSE(lines[2].b2c);
  EXPECT_EQ(lines[3].name, "Reinigung");  // only the first chosen option of a group
  EXPECT_EQ(lines[3].b2b, 5.0);
  using Quote = InvoicePosition::Quote;
  std::vector<Quote> quotes;
  for (const auto& l : lines) quotes.push_back(l.quote);
  EXPECT_EQ(quotes, (std::vector{Quote::gross, Quote::gross, Quote::net, Quote::net}));
  std::vector<long long> numbers;
  for (const auto& l : lines) numbers.push_back(l.number);
  EXPECT_EQ(numbers, (std::vector<long long>{10, 20, 30, 40}));
  EXPECT_TRUE(repo->generateInvoicePositionsKvas({}, true).empty());
}

TEST_F(ShopTest, InvoiceTextIsWrittenAlone) {
  server->updateDocument(ids::globalDatabase, ids::stores, storeId,
                         Json{{"kvaFooter", "Gültig 14 Tage"}, {"kvaCost", 15}}, std::nullopt);
  AppwriteStoreRepository stores(user);
  Store store;
  store.storeName = "Anderer Name";  // must not be written
  store.invoiceText = "Danke, {anrede} {nachname}! Rechnung {rechnungsnummer}";
  stores.updateInvoiceText(store);
  auto doc = storeDocument();
  EXPECT_EQ(doc["invoiceText"], "Danke, {anrede} {nachname}! Rechnung {rechnungsnummer}");
  EXPECT_EQ(doc["kvaFooter"], "Gültig 14 Tage");
  EXPECT_EQ(doc["kvaCost"], 15);
  EXPECT_EQ(doc["storeName"], "Werkstatt");
}

}  // namespace
}  // namespace korvanto::test
