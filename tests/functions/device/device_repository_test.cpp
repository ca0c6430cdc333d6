/*
 * Runs the device repository against the test shop's backend through a recording client, so tests
 * can check both the results and the list requests behind them. Creating, changing and deleting
 * devices also maintains the manufacturer records, which is why devices are made through the
 * repository and not written directly. The server handle is used beside it to look at stored
 * documents or to add data the repository does not write here.
 */
#include <gtest/gtest.h>

#include "core/cache.h"
#include "functions/catalogue/recording_client.h"
#include "functions/shop_fixture.h"
#include "packages/device_repository/appwrite_device_repository.h"

namespace korvanto::test {
namespace {

class DeviceRepo : public ShopTest {
 protected:
  // Sits between repo and backend. Requests made while a test sets up its data are recorded too,
  // so call forget() before counting.
  std::shared_ptr<RecordingClient> recorder;
  std::unique_ptr<AppwriteDeviceRepository> repo;
  void SetUp() override {
    ShopTest::SetUp();
    recorder = std::make_shared<RecordingClient>(user);
    repo = std::make_unique<AppwriteDeviceRepository>(recorder);
  }
  Device make(const std::string& group, const std::string& manufacturer,
              const std::string& modell) {
    Device d;
    d.group = group;
    d.manufacturer = manufacturer;
    d.modell = modell;
    return repo->createDevice(d);
  }
  // Keeps duplicates, so comparing with a single name also proves that no second record exists for
  // it.
  std::vector<std::string> manufacturerNames() {
    std::vector<std::string> out;
    for (const auto& m : repo->listAllManufacturers()) out.push_back(m.manufacturer);
    return out;
  }
  using Names = std::vector<std::string>;
};

TEST_F(DeviceRepo, ManufacturersFollowTheirDevices) {
  // Drops whatever an earlier test left under this key, so the device taken below can only come
  // from this createDevice.
  cache().remove("createdDevice");
  auto one = make("Smartphone", "Acme", "One");
  EXPECT_EQ(cache().take<Device>("createdDevice"), one);
  auto two = make("Smartphone", "Acme", "Two");
  EXPECT_EQ(manufacturerNames(), Names{"Acme"});  // one document per name
  EXPECT_EQ(server->getDocument(shopDb, ids::devices, one.id, {})["storeID"], storeId);

  repo->deleteDevice(one);  // Acme still has a device
  EXPECT_EQ(manufacturerNames(), Names{"Acme"});

  auto moved = two;
  moved.manufacturer = "Bolt";
  repo->updateDevice(moved);  // without the previous device nothing is touched
  EXPECT_EQ(manufacturerNames(), Names{"Acme"});
  // Puts the stored device back to Acme, again without naming the previous state, so that device
  // and manufacturer list agree before the real move.
  auto back = moved;
  back.manufacturer = "Acme";
  repo->updateDevice(back);

  // The second argument is the device as it was. Comparing the two shows the change of name, so
  // Bolt is added and Acme, now without devices, is removed.
  moved = repo->updateDevice(moved, back);  // the last Acme becomes Bolt
  EXPECT_EQ(moved.manufacturer, "Bolt");
  EXPECT_EQ(manufacturerNames(), Names{"Bolt"});

  repo->deleteDevice(moved);
  EXPECT_EQ(manufacturerNames(), Names{});
  EXPECT_THROW(repo->getDeviceById(moved.id), backend::BackendException);
}

TEST_F(DeviceRepo, ManufacturerCounter) {
  EXPECT_FALSE(repo->getMostUsedManufacturer());
  repo->incrementManufacturerCount("Acme", -1);  // created with 0, then nothing written
  auto acme = repo->checkAndGetManufacturerByName("Acme");
  // The model reads a missing counter as 0, while the stored document has no such field, as the
  // next check shows.
  EXPECT_EQ(acme.timesUsed, 0);
  EXPECT_FALSE(server->getDocument(shopDb, ids::manufacturers, acme.id, {}).contains("timesUsed"));
  EXPECT_FALSE(repo->getMostUsedManufacturer());  // no counter stored yet

  repo->incrementManufacturerCount("Acme");
  repo->incrementManufacturerCount("Acme");
  repo->incrementManufacturerCount("Bolt");
  repo->incrementManufacturerCount("Acme", -1);
  // Acme went 0, 1, 2 and back to 1, and Bolt stands at 1 as well. With this tie either may be
  // named, so the check on top looks at the count and not the name.
  EXPECT_EQ(repo->checkAndGetManufacturerByName("Acme").timesUsed, 1);
  EXPECT_EQ(repo->listAllManufacturers().size(), 2u);
  auto top = repo->getMostUsedManufacturer();
  ASSERT_TRUE(top);
  EXPECT_EQ(top->timesUsed, 1);

  repo->incrementManufacturerCount("Acme", -1);
  repo->incrementManufacturerCount("Bolt", -1);
  EXPECT_FALSE(repo->getMostUsedManufacturer());  // all back at 0: none named
  repo->incrementManufacturerCount("Acme");

  // acme was read while its count was 0; the copy sets 5 explicitly, because writing back the old
  // value would undo the increments since.
  auto withLogo =
      repo->updateManufacturer(acme.copyWith({.imageUrl = "logos/acme.png", .timesUsed = 5}));
  EXPECT_EQ(withLogo.imageUrl, "logos/acme.png");
  EXPECT_EQ(repo->getMostUsedManufacturer()->id, acme.id);
}

TEST_F(DeviceRepo, GroupsOneRequestEach) {
  // Even an empty shop costs one request: the one that finds no first group.
  EXPECT_EQ(repo->listDeviceGroups(), Names{});
  EXPECT_EQ(recorder->lists(ids::devices).size(), 1u);

  make("Tablet", "Acme", "B");
  make("Smartphone", "Acme", "A");
  make("Laptop", "Bolt", "C");
  make("Tablet", "Bolt", "D");
  recorder->forget();
  // alphabetically, the first group too (not the group of the first model by name)
  EXPECT_EQ(repo->listDeviceGroups(), (Names{"Laptop", "Smartphone", "Tablet"}));
  // Three groups take four requests: one for each group found and a last one that finds nothing
  // more.
  EXPECT_EQ(recorder->lists(ids::devices).size(), 4u);
  EXPECT_EQ(repo->listDeviceGroups("p"), (Names{"Laptop", "Smartphone"}));
  EXPECT_EQ(repo->listDeviceGroups("TAB"), Names{"Tablet"});
  EXPECT_EQ(repo->listDeviceGroups("Uhr"), Names{});
}

// Each request asks for the first group after the last one found: groups differing only
// in case are one, a device without a group hides none, and a query finds what a group
// holds anywhere, in any case.
TEST_F(DeviceRepo, GroupsAfterTheLastFound) {
  make("", "Acme", "Ohne Gruppe");
  make("tablet", "Acme", "A");
  make("Tablet", "Bolt", "B");
  make("Ärmelgerät", "Bolt", "C");
  make("Konsole", "Bolt", "D");
  make("Konsole", "Acme", "E");
  // "tablet" and "Tablet" give one entry. Ä sorts after t here, not next to A as in a German
  // dictionary.
  EXPECT_EQ(repo->listDeviceGroups(), (Names{"Konsole", "tablet", "Ärmelgerät"}));
  EXPECT_EQ(repo->listDeviceGroups("ärmel"), Names{"Ärmelgerät"});
  EXPECT_EQ(repo->listDeviceGroups("sol"), Names{"Konsole"});
}

TEST_F(DeviceRepo, PagesSearchAndLookups) {
  // Even numbers are Bolt, 0 to 26, so 14 devices; the 13 odd ones are Acme. With the tablet that
  // makes 28, 14 for each manufacturer.
  for (int i = 0; i < 27; ++i)
    make("Smartphone", i % 2 ? "Acme" : "Bolt", "Modell " + std::to_string(i));
  auto tablet = make("Tablet", "Acme", "Tab 10 Pro");

  // The argument is an offset: 28 devices less 25 skipped leaves 3. Sorted by manufacturer, these
  // are the last of Bolt.
  auto page = repo->listDevices(25);
  EXPECT_EQ(page.total, 28);
  EXPECT_EQ(page.items.size(), 3u);
  EXPECT_EQ(page.items.back().manufacturer, "Bolt");
  EXPECT_EQ(repo->listAllDevices().size(), 28u);

  recorder->forget();
  // A query of blanks counts as no search: the request carries just page and order, without a
  // filter.
  EXPECT_EQ(repo->queryDevices("  ").total, 28);
  auto sent = recorder->lists(ids::devices).at(0).queries;
  EXPECT_EQ(sent,
            (Names{backend::Query::limit(25), backend::Query::offset(0),
                   backend::Query::orderAsc("manufacturer"), backend::Query::orderAsc("modell")}));
  // The quotes keep "tab 10" together as one term. Each term may match a different field, here
  // manufacturer and modell, but all must match.
  EXPECT_EQ(repo->queryDevices("acme \"tab 10\"").items, std::vector<Device>{tablet});
  EXPECT_EQ(repo->queryDevices("smartphone bolt").total, 14);

  // An id that does not exist is left out of the result and does not make the call fail.
  auto found = repo->listDevicesById({tablet.id, "00000000000000000000", page.items[0].id});
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0], tablet);
}

TEST_F(DeviceRepo, CsvRowsWithOnePriceColumnPerFault) {
  auto d = make("Smartphone", "Acme", "One");
  auto rows = repo->generateCsvRows();
  // One heading row and one row for the device. The five fixed columns end with the device id at
  // index 4, and fault columns follow after it.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].size(), 5u);
  EXPECT_EQ(rows[1][4], d.id);

  server->createDocument(shopDb, ids::faults, "unique()", {{"index", 1}, {"name", "Display"}},
                         std::nullopt);
  // The same repository object must notice the new fault, so the columns are worked out again on
  // each call.
  rows = repo->generateCsvRows();
  ASSERT_EQ(rows[0].size(), 6u);
  EXPECT_EQ(rows[0][5], "Display");
}

}  // namespace
}  // namespace korvanto::test
