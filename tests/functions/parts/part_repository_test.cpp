#include <set>
#include <thread>

#include "functions/parts/unit_writes_fail.h"
#include "functions/shop_fixture.h"
#include "packages/part_repository/appwrite_part_repository.h"

namespace korvanto::test {
namespace {

class PartRepo : public ShopTest {
 protected:
  std::unique_ptr<AppwritePartRepository> repo;
  void SetUp() override {
    ShopTest::SetUp();
    repo = std::make_unique<AppwritePartRepository>(databases(), storage(), realtime());
  }
  static Part product(const std::string& number, long long warnAt = 1, bool service = false) {
    Part p;
    p.partNumber = number;
    p.name = "Teil " + number;
    p.warnAt = warnAt;
    p.service = service;
    return p;
  }
  // One delivery of count units of a new product; the stored product and its units.
  std::pair<Part, std::vector<IndividualPart>> deliver(Part p, long long count) {
    auto units = repo->createDelivery({p}, {count}, "Lieferant GmbH", "LS-1", std::nullopt,
                                      DateTime::local(2025, 3, 1), DateTime::local(2025, 3, 3));
    const std::string id = units.empty() ? p.id : units.front().partInfoId;
    return {Part::fromEntity(PartEntity::fromJson(server->getDocument(shopDb, ids::parts, id, {}))),
            units};
  }
  Json productDocument(const std::string& id) {
    return server->getDocument(shopDb, ids::parts, id, {});
  }
  long long warningParts() {
    return AppwriteStatisticsRepository(databases(), realtime())
        .loadStatisticDocument()
        .warningParts;
  }
};

TEST_F(PartRepo, DeliveriesBookUnitsAndSetCountAndState) {
  auto [p, units] = deliver(product("D-1", 5), 3);
  ASSERT_EQ(units.size(), 3u);
  for (const auto& u : units) {
    EXPECT_EQ(u.shortCode, shortCodeFor(u.id));
    EXPECT_EQ(server->getDocument(shopDb, ids::individualParts, u.id, {})["short"], u.shortCode);
    EXPECT_FALSE(u.used);
  }
  EXPECT_EQ(p.availableCount, 3);
  EXPECT_EQ(p.partStatus, PartAvailabilityStatus::warning);
  EXPECT_EQ(warningParts(), 1);

  auto renamed = p;
  renamed.name = "Anderer Name";  // a delivery writes only the stock of a known product
  repo->createDelivery({renamed}, {10}, "Lieferant GmbH", "LS-2", std::nullopt, std::nullopt,
                       std::nullopt);
  auto stored = productDocument(p.id);
  EXPECT_EQ(stored["availableCount"], 13);
  EXPECT_EQ(stored["partStatus"], 0);
  EXPECT_EQ(stored["name"], "Teil D-1");
  EXPECT_EQ(warningParts(), 0);

  auto [service, serviceUnits] = deliver(product("S-1", 1, true), 4);
  EXPECT_EQ(serviceUnits.size(), 1u);  // one unit per line, whatever the count
  EXPECT_EQ(repo->listIndividualPartsFromDeliveryNote("LS-1", 0).total, 4);
}

TEST_F(PartRepo, BadDeliveryInputWritesNothing) {
  EXPECT_THROW(repo->createDelivery({product("X"), product("Y")}, {1}, "L", "LS", std::nullopt,
                                    std::nullopt, std::nullopt),
               std::runtime_error);
  EXPECT_THROW(repo->createDelivery({product("X")}, {-2}, "L", "LS", std::nullopt, std::nullopt,
                                    std::nullopt),
               std::runtime_error);
  EXPECT_EQ(server->listDocuments(shopDb, ids::parts, {}).total, 0);
  EXPECT_EQ(server->listDocuments(shopDb, ids::individualParts, {}).total, 0);
}

TEST_F(PartRepo, AFailedDeliveryIsResumedWithoutDuplicates) {
  auto [known, knownUnits] = deliver(product("K-1", 2), 1);
  for (bool afterWrite : {false, true}) {
    SCOPED_TRACE(afterWrite ? "answer lost" : "write failed");
    auto client = std::make_shared<UnitWritesFail>(user);
    client->failFrom = 4;
    client->afterWrite = afterWrite;
    AppwritePartRepository r{backend::Databases(client), backend::Storage(client),
                             backend::Realtime(client)};
    const auto number = std::string("LS-R") + (afterWrite ? "2" : "1");
    std::vector<DeliveryLineBooking> progress;
    const std::vector<Part> lines{product(number + "-neu", 1), known};
    EXPECT_THROW(r.createDelivery(lines, {3, 2}, "L", number, std::nullopt, std::nullopt,
                                  std::nullopt, &progress),
                 backend::BackendException);
    ASSERT_EQ(progress.size(), 2u);
    EXPECT_TRUE(progress[0].done);
    EXPECT_FALSE(progress[1].done);

    client->failFrom = 0;
    auto units = r.createDelivery(lines, {3, 2}, "L", number, std::nullopt, std::nullopt,
                                  std::nullopt, &progress);
    ASSERT_EQ(units.size(), 5u);
    EXPECT_EQ(repo->listIndividualPartsFromDeliveryNote(number, 0).total, 5);
    EXPECT_EQ(repo->queryParts(number + "-neu").total, 1);
    EXPECT_EQ(productDocument(units[0].partInfoId)["availableCount"], 3);
    for (const auto& u : units)  // the code went in with the create
      EXPECT_EQ(server->getDocument(shopDb, ids::individualParts, u.id, {})["short"],
                shortCodeFor(u.id));

    // Handed in again once done, nothing more is written.
    r.createDelivery(lines, {3, 2}, "L", number, std::nullopt, std::nullopt, std::nullopt,
                     &progress);
    EXPECT_EQ(repo->listIndividualPartsFromDeliveryNote(number, 0).total, 5);
  }
  EXPECT_EQ(productDocument(known.id)["availableCount"], 5);
  EXPECT_EQ(productDocument(known.id)["partStatus"], 0);
}

TEST_F(PartRepo, EmptyDeliveriesAndNotesAreRefused) {
  try {
    repo->createDelivery({}, {}, "L", "LS", std::nullopt, std::nullopt, std::nullopt);
    FAIL() << "an empty delivery was booked";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Die Lieferung enthält keine Produkte");
  }
  deliver(product("N-1"), 2);
  repo->createDelivery({product("N-2")}, {1}, "", "", std::nullopt, std::nullopt, std::nullopt);
  EXPECT_THROW(repo->listIndividualPartsFromDeliveryNote("", 0), std::runtime_error);
}

TEST_F(PartRepo, DeliveriesFromTwoProgramsAreBothCounted) {
  auto [p, units] = deliver(product("D-1", 0), 1);
  auto other = member(teamId, "lager@example.de");
  auto work = [&](std::shared_ptr<backend::EmbeddedBackend> client) {
    AppwritePartRepository r{backend::Databases(client), backend::Storage(client),
                             backend::Realtime(client)};
    for (int i = 0; i < 8; ++i)
      r.createDelivery({p}, {2}, "L", "LS", std::nullopt, std::nullopt, std::nullopt);
  };
  std::thread a(work, user), b(work, other);
  a.join();
  b.join();
  EXPECT_EQ(productDocument(p.id)["availableCount"], 33);
}

TEST_F(PartRepo, BookingAndGivingBackUnits) {
  repo->updateTaxRates({}, {Tax{19.0, ""}}, {});
  const auto tax = repo->listTaxRates().items.at(0);
  auto withTax = product("B-1", 1);
  withTax.tax = tax;
  auto [p, units] = deliver(withTax, 2);
  auto [service, serviceUnits] = deliver(product("S-1", 1, true), 1);

  // A short code, a document id, a code that matches nothing and a service unit.
  auto booked = repo->useParts({units[0].shortCode, units[1].id, "abcdefgh", serviceUnits[0].id},
                               {.jobTarget = true, .targetId = "job1", .targetNumber = "120001"});
  EXPECT_EQ(booked, (std::vector<std::string>{units[0].id, units[1].id, serviceUnits[0].id}));
  auto stored = productDocument(p.id);
  EXPECT_EQ(stored["availableCount"], 0);
  EXPECT_EQ(stored["partStatus"], 2);
  EXPECT_EQ(stored["tax"], tax.id);  // the booking keeps the product's tax rate
  auto unit = server->getDocument(shopDb, ids::individualParts, units[0].id, {});
  EXPECT_EQ(unit["used"], true);
  EXPECT_EQ(unit["targetId"], "job1");
  EXPECT_EQ(unit["targetNumber"], "120001");
  EXPECT_EQ(unit["jobTarget"], true);
  EXPECT_EQ(server->getDocument(shopDb, ids::individualParts, serviceUnits[0].id, {})["used"],
            false);

  EXPECT_EQ(warningParts(), 0);

  EXPECT_EQ(repo->useParts({units[1].id}, {.free = true}), std::vector<std::string>{units[1].id});
  unit = server->getDocument(shopDb, ids::individualParts, units[1].id, {});
  EXPECT_EQ(unit["used"], false);
  EXPECT_TRUE(unit["targetId"].is_null() && unit["targetNumber"].is_null() &&
              unit["jobTarget"].is_null());
  EXPECT_EQ(productDocument(p.id)["availableCount"], 1);
  EXPECT_EQ(warningParts(), 1);

  auto page = repo->listIndividualParts(p.id);
  EXPECT_EQ(page.total, 1);
  EXPECT_EQ(page.totalBothStates, 2);
  EXPECT_EQ(repo->listIndividualParts(p.id, {.used = true}).items.at(0).id, units[0].id);
}

TEST_F(PartRepo, BookingManyInterchangeableUnits) {
  auto [p, units] = deliver(product("M-1", 3), 103);
  auto booked = repo->useMultipleNonSerializedParts(p.id, 105, "rechnung1", "RE-1");
  EXPECT_EQ(booked.size(), 103u);  // fewer free than asked: all there are
  EXPECT_EQ(productDocument(p.id)["availableCount"], 0);
  auto unit = server->getDocument(shopDb, ids::individualParts, units[50].id, {});
  EXPECT_EQ(unit["jobTarget"], false);
  EXPECT_EQ(unit["targetNumber"], "RE-1");
  EXPECT_TRUE(repo->useMultipleNonSerializedParts(p.id, 0, "r", "n").empty());
}

TEST_F(PartRepo, ValidationAndMappingOfCodes) {
  auto [p, units] = deliver(product("V-1"), 3);
  auto [q, others] = deliver(product("V-2"), 1);
  auto [service, serviceUnits] = deliver(product("S-1", 1, true), 1);
  repo->useParts({units[2].id, serviceUnits[0].id}, {.targetId = "job1"});
  server->updateDocument(shopDb, ids::individualParts, serviceUnits[0].id, Json{{"used", true}},
                         std::nullopt);

  struct Case {
    std::string code;
    bool valid;
  };
  for (const auto& [code, valid] : std::vector<Case>{{units[0].shortCode, true},
                                                     {units[1].id, true},
                                                     {units[2].shortCode, false},  // used
                                                     {others[0].id, false},  // another product
                                                     {"00000000", false},
                                                     {"gibt-es-nicht", false}})
    EXPECT_EQ(repo->validateIndividualPartId(p.id, code), valid) << code;

  auto mapping =
      repo->mapIndividualPartsToPartsById({units[0].id, "fehlt", others[0].shortCode, units[0].id});
  EXPECT_EQ(mapping.missing, 1);
  ASSERT_EQ(mapping.units.size(), 2u);
  EXPECT_EQ(mapping.units[1].second.partNumber, "V-2");

  EXPECT_NO_THROW(repo->mapIndividualPartsToPartsById({serviceUnits[0].id}, true));
  try {
    repo->mapIndividualPartsToPartsById({units[0].id, units[2].shortCode}, true);
    FAIL() << "a used unit was offered";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "Produkt mit der ID " + units[2].shortCode + " nicht verfügbar");
  }

  auto firstFree = repo->mapPartsToIndividualPartsByPart({p, q});
  EXPECT_EQ(firstFree.missing, 0);
  EXPECT_EQ(firstFree.units.at(0).first.id, units[0].id);
}

TEST_F(PartRepo, EditAndDeleteRecountTheStock) {
  auto [p, units] = deliver(product("E-1", 1), 3);
  repo->useParts({units[0].id}, {.targetId = "job1"});
  auto edited = p;
  edited.name = "Neuer Name";
  edited.availableCount = 99;  // never trusted: the units are counted
  auto stored = repo->editPart(edited);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->availableCount, 2);
  EXPECT_EQ(stored->name, "Neuer Name");
  EXPECT_FALSE(repo->editPart(edited, {.returnNewPart = false}).has_value());

  // Deleting a used unit leaves the free count as it is; a free one lowers it.
  EXPECT_EQ(repo->deletePart(*stored, units[0]).availableCount, 2);
  auto last = repo->deletePart(*stored, units[1]);
  EXPECT_EQ(last.availableCount, 1);
  EXPECT_EQ(last.partStatus, PartAvailabilityStatus::warning);
  EXPECT_EQ(productDocument(p.id)["availableCount"], 1);
  EXPECT_EQ(warningParts(), 1);
}

TEST_F(PartRepo, RatesAndFieldsNotLoadedSurviveEditAndDelete) {
  repo->updateTaxRates({}, {Tax{19.0, ""}}, {});
  const auto tax = repo->listTaxRates().items.at(0);
  auto withTax = product("T-1", 0);
  withTax.tax = tax;
  auto [p, units] = deliver(withTax, 3);

  // Read without rates, as the delivery-note view and the migration read products.
  auto bare = repo->listPartsById({p.id}).at(0);
  EXPECT_FALSE(bare.tax.has_value());
  EXPECT_EQ(bare.unknownTaxId, tax.id);
  server->updateDocument(shopDb, ids::parts, p.id, Json{{"name", "Anderswo geändert"}},
                         std::nullopt);
  auto after = repo->deletePart(bare, units[0]);
  EXPECT_EQ(after.availableCount, 2);
  EXPECT_EQ(productDocument(p.id)["tax"], tax.id);
  EXPECT_EQ(productDocument(p.id)["name"], "Anderswo geändert");

  bare.name = "Bearbeitet";
  repo->editPart(bare);
  EXPECT_EQ(productDocument(p.id)["tax"], tax.id);
  auto cleared = bare.copyWith({});
  cleared.unknownTaxId.reset();  // "Kein Steuersatz" chosen
  repo->editPart(cleared);
  EXPECT_TRUE(productDocument(p.id)["tax"].is_null());
}

TEST_F(PartRepo, SearchesAndLists) {
  deliver(product("A-100", 0), 2);
  auto [b, bUnits] = deliver(product("B-200", 5), 1);
  deliver(product("S-9", 1, true), 1);
  repo->createDelivery({b}, {1}, "Andere AG", "LS-77", std::nullopt, std::nullopt, std::nullopt);

  EXPECT_EQ(repo->queryParts("").items.front().partNumber, "B-200");  // warning before available
  EXPECT_EQ(repo->queryParts("teil  a-100").total, 1);
  EXPECT_EQ(repo->queryParts("", {.noService = true}).total, 2);
  EXPECT_EQ(repo->listIndividualParts(b.id, {.query = "andere ls-77"}).total, 1);
  EXPECT_EQ(repo->listIndividualParts(b.id, {.query = "lieferant"}).total, 1);
  EXPECT_EQ(repo->getDeliveryNoteNumberFromIndividualPartId(bUnits[0].id), "LS-1");
  EXPECT_EQ(repo->listPartsById({b.id}).at(0).partNumber, "B-200");

  auto rows = repo->generateCsvRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].size(), 4u);  // header and three products
}

// Past several pages: a product's units come in booking order with both states counted,
// and the export holds every unit once, a short code shared by two units included.
TEST_F(PartRepo, UnitPagesAndTheExportReachEveryUnit) {
  auto [a, aUnits] = deliver(product("A-1", 1), 230);
  auto [b, bUnits] = deliver(product("B-1", 1), 3);
  IndividualPartEntity twin;
  twin.id = "zwilling";
  twin.partInfoId = b.id;
  twin.shortCode = aUnits[120].shortCode;
  server->createDocument(shopDb, ids::individualParts, twin.id, twin.toJson(), {});
  repo->useParts({aUnits[3].id}, {.jobTarget = true, .targetId = "job1", .targetNumber = "1"});

  auto page = repo->listIndividualParts(a.id, {.offset = 200});
  EXPECT_EQ(page.total, 229);
  EXPECT_EQ(page.totalBothStates, 230);
  ASSERT_EQ(page.items.size(), 25u);
  EXPECT_EQ(page.items.front().id, aUnits[201].id);  // the used one is left out before it
  EXPECT_EQ(page.items.back().id, aUnits[225].id);
  const auto used = repo->listIndividualParts(a.id, {.used = true});
  EXPECT_EQ(used.total, 1);
  EXPECT_EQ(used.totalBothStates, 230);
  EXPECT_EQ(repo->listIndividualParts(b.id).totalBothStates, 4);

  const auto rows = repo->generateCsvRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].size(), 3u);
  std::set<std::string> ids;
  for (std::size_t i = 1; i < rows[1].size(); ++i) ids.insert(rows[1][i].back());
  EXPECT_EQ(rows[1].size(), 1u + 234u);
  EXPECT_EQ(ids.size(), 234u);
  EXPECT_TRUE(ids.count("zwilling") && ids.count(aUnits[120].id) && ids.count(bUnits[2].id));
}

TEST_F(PartRepo, TaxRatesAndDeliveryNotes) {
  repo->updateTaxRates({}, {Tax{19.0, ""}, Tax{7.0, ""}}, {});
  auto saved = repo->listTaxRates().items;
  ASSERT_EQ(saved.size(), 2u);
  const auto untouched = server->getDocument(shopDb, ids::taxRates, saved[0].id, {})["$updatedAt"];
  auto edited = saved;
  edited[1].tax = 5.0;
  edited.push_back(Tax{0.0, ""});
  repo->updateTaxRates(saved, {edited[0], edited[1], edited[2]}, {});
  EXPECT_EQ(server->getDocument(shopDb, ids::taxRates, saved[0].id, {})["$updatedAt"], untouched);
  auto now = repo->listTaxRates().items;
  ASSERT_EQ(now.size(), 3u);
  EXPECT_DOUBLE_EQ(now[1].tax, 5.0);
  EXPECT_EQ(server->getDocument(shopDb, ids::taxRates, saved[0].id, {})["storeID"], storeId);
  repo->updateTaxRates(now, {now[0]}, {now[1], now[2]});
  EXPECT_EQ(repo->listTaxRates().total, 1);

  const auto fileId = repo->uploadDeliveryNote("%PDF-1.4 Lieferschein", "LS-1");
  EXPECT_EQ(repo->downloadDeliveryNote(fileId), "%PDF-1.4 Lieferschein");
}

// A save that stopped half-way is repeated from the same lists: rows created the first
// time keep their ids, deletes of rows already gone or never stored are done.
TEST_F(PartRepo, TaxRateSaveCanBeRepeated) {
  repo->updateTaxRates({}, {Tax{19.0, ""}}, {});
  const auto saved = repo->listTaxRates().items;
  ASSERT_EQ(saved.size(), 1u);
  std::vector<Tax> rows{Tax{7.0, ""}, Tax{5.0, ""}};
  const std::vector<Tax> removed{saved[0], Tax{16.0, ""}};  // the second was never stored
  auto keepId = [&](std::size_t i, const Tax& stored) { rows[i] = stored; };
  repo->updateTaxRates(saved, rows, removed, keepId);
  EXPECT_FALSE(rows[0].id.empty());
  EXPECT_FALSE(rows[1].id.empty());
  repo->updateTaxRates(saved, rows, removed, keepId);  // the retry
  auto now = repo->listTaxRates().items;
  ASSERT_EQ(now.size(), 2u);
  EXPECT_DOUBLE_EQ(now[0].tax + now[1].tax, 12.0);
}

}  // namespace
}  // namespace korvanto::test
