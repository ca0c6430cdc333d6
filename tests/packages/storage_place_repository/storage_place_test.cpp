/*
 * Takes a storage place record from its stored JSON through the entity to the model, and from
 * there to a freed place and to CSV rows. The tests share one full document, so a mistake in
 * reading it shows in the later stages as well. The first two tests compare what is written with
 * what was read; the last two work on the model only.
 */
#include <gtest/gtest.h>

#include "core/store_context.h"
#include "core/utils/save_csv_file.h"
#include "packages/storage_place_repository/models/storage_place.h"

namespace korvanto {
namespace {

const char* kPlace =
    R"({"index":4,"name":"Fach 4","connectedJob":"1024","jobID":"j1","allowedGroups":["Smartphone","Tablet"],"storeID":"s1","branchID":"b1","allGroups":false,"$id":"p4","$updatedAt":"2024-03-05T14:07:09.123Z","$createdAt":"2024-03-05T14:07:09.123Z"})";

TEST(StoragePlaceRecord, WrittenBackAsRead) {
  // The context and the document both name store s1, so the dump matches whichever of the two
  // supplies storeID.
  StoreContext::set("db", "s1");
  Json doc = Json::parse(kPlace);
  const auto e = StoragePlaceEntity::fromJson(doc);
  // toJson leaves out the three system keys, so they go before the dumps are compared as text, key
  // order included.
  for (const char* k : {"$id", "$updatedAt", "$createdAt"}) doc.erase(k);
  EXPECT_EQ(e.toJson().dump(), doc.dump());
  EXPECT_EQ(StoragePlace::fromEntity(e).toEntity(), e);
  EXPECT_FALSE(StoragePlace::fromEntity(e).isFree());
}

TEST(StoragePlaceRecord, NoBranchAndNoGroups) {
  const auto e = StoragePlaceEntity::fromJson(Json::parse(
      R"({"index":1,"name":"A","allowedGroups":[],"$id":"p","$updatedAt":"2024-03-05T14:07:09Z","$createdAt":"2024-03-05T14:07:09Z"})"));
  EXPECT_EQ(e.branchID, "");
  EXPECT_FALSE(e.jobID.has_value());
  const Json j = e.toJson();
  EXPECT_EQ(j["branchID"], "");
  EXPECT_EQ(j["allGroups"], true);
  StoragePlaceEntity unset = e;
  unset.branchID.reset();
  // An unset branch and an empty one are written alike, so the difference is lost in the stored
  // document.
  EXPECT_EQ(unset.toJson()["branchID"], "");
  // a non-list of groups or a missing one cannot be read
  for (const char* groups : {R"("Smartphone")", "null"}) {
    Json doc = Json::parse(kPlace);
    doc["allowedGroups"] = Json::parse(groups);
    EXPECT_THROW(StoragePlaceEntity::fromJson(doc), TypeError) << groups;
  }
}

TEST(StoragePlaceRecord, FreedDropsOnlyTheJob) {
  const auto place = StoragePlace::fromEntity(StoragePlaceEntity::fromJson(Json::parse(kPlace)));
  const auto free = place.freed();
  EXPECT_FALSE(free.connectedJob.has_value());
  EXPECT_FALSE(free.jobID.has_value());
  EXPECT_TRUE(free.isFree());
  EXPECT_EQ(free.allowedGroups, place.allowedGroups);
  EXPECT_EQ(free.branchID, place.branchID);
  EXPECT_EQ(free.id, place.id);
}

TEST(StoragePlaceCsv, Rows) {
  const auto place = StoragePlace::fromEntity(StoragePlaceEntity::fromJson(Json::parse(kPlace)));
  StoragePlace bare = place.freed();
  bare.allowedGroups.clear();
  bare.branchID.reset();
  // The second row keeps index, name and id; its four cleared columns stay empty, which gives five
  // semicolons in a row. Groups share one column, joined by commas, and no line break follows the
  // last row.
  const auto rows = StoragePlace::toCsvRows({place, bare});
  EXPECT_EQ(csvText(rows),
            "lager-Index;lager-Bezeichnung;lager-Auftrag;lager-AuftragID;lager-verfuegbarFuer;"
            "lager-filialeID;lager-ID\r\n"
            "4;Fach 4;1024;j1;Smartphone,Tablet;b1;p4\r\n"
            "4;Fach 4;;;;;p4");
}

}  // namespace
}  // namespace korvanto
