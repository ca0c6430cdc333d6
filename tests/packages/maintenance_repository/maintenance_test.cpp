#include <gtest/gtest.h>

#include "core/clock.h"
#include "core/store_context.h"
#include "core/utils/save_csv_file.h"
#include "packages/maintenance_repository/models/maintenance.h"

namespace korvanto {
namespace {

const char* kContract =
    R"({"CustomerID":"c1","deviceID":"d1","customerSummary":"Muster, Max","deviceSummary":"Phone 12","imei":"3530","start":"2024-01-01T09:00:00.000","nextMaintenanceDate":"2024-01-31T09:00:00.000","lastMaintenanceDate":"2024-01-01T09:00:00.000","repeatTime":30.0,"notifyCustomer":true,"history":["{\"jobID\":\"j1\",\"date\":\"2024-01-01T09:00:00.000\",\"message\":\"Akku getauscht\"}"],"storeID":"s1","$id":"m1"})";

TEST(MaintenanceRecord, WrittenBackAsRead) {
  StoreContext::set("db", "s1");
  Json doc = Json::parse(kContract);
  const auto e = MaintenanceEntity::fromJson(doc);
  EXPECT_EQ(e.repeatTime, 30);
  ASSERT_EQ(e.history.size(), 1u);
  EXPECT_EQ(e.history[0].message, "Akku getauscht");
  doc.erase("$id");
  EXPECT_EQ(e.toJson().dump(), doc.dump());
  EXPECT_EQ(Maintenance::fromEntity(e).toEntity(), e);
  EXPECT_EQ(Maintenance::fromEntity(e).toString(), "2024-01-01T09:00:00.000 3530");
}

TEST(MaintenanceRecord, DueDatesComputedOnlyWhenMissingOrUnreadable) {
  ManualClock clock(DateTime::local(2024, 6, 1).microsecondsSinceEpoch());
  Json doc = Json::parse(kContract);
  doc["repeatTime"] = 365;
  // a stored date wins even in the past
  EXPECT_EQ(MaintenanceEntity::fromJson(doc).nextMaintenance, DateTime::local(2024, 1, 31, 9));
  doc.erase("nextMaintenanceDate");
  doc["lastMaintenanceDate"] = "kaputt";
  const auto e = MaintenanceEntity::fromJson(doc);
  EXPECT_EQ(e.nextMaintenance, DateTime::local(2024, 12, 31, 9));
  EXPECT_EQ(e.lastMaintenance, DateTime::local(2024, 1, 1, 9));
}

TEST(MaintenanceRecord, MissingAndMistypedKeys) {
  Json lean = Json::parse(kContract);
  lean.erase("customerSummary");
  lean.erase("notifyCustomer");
  lean["repeatTime"] = 30.9;
  const auto e = MaintenanceEntity::fromJson(lean);
  EXPECT_EQ(e.customerSummary, "");
  EXPECT_FALSE(e.notifyCustomer);
  EXPECT_EQ(e.repeatTime, 30);
  for (const char* key :
       {"CustomerID", "deviceID", "imei", "start", "repeatTime", "history", "$id"}) {
    Json doc = Json::parse(kContract);
    doc.erase(key);
    EXPECT_THROW(MaintenanceEntity::fromJson(doc), TypeError) << key;
  }
  const char* bad[][2] = {{"repeatTime", R"("30")"},
                          {"history", R"("[]")"},
                          {"start", R"("bald")"},
                          {"history", R"(["{\"jobID\":\"j\"}"])"},
                          {"repeatTime", "1e300"}};
  for (const auto& b : bad) {
    Json doc = Json::parse(kContract);
    doc[b[0]] = Json::parse(b[1]);
    EXPECT_THROW(MaintenanceEntity::fromJson(doc), TypeError) << b[0] << "=" << b[1];
  }
}

TEST(MaintenanceRecord, CopyWithClearsDeviceOnlyWhenAsked) {
  Maintenance m = Maintenance::fromEntity(MaintenanceEntity::fromJson(Json::parse(kContract)));
  m.device = Device{};
  EXPECT_EQ(m.copyWith({}), m);
  EXPECT_TRUE(m.copyWith({.nextMaintenance = DateTime::local(2025, 1, 1)}).device.has_value());
  EXPECT_FALSE(m.copyWith({.device = clear}).device.has_value());
  const auto later = m.copyWith({.lastMaintenance = DateTime::local(2024, 2, 1)});
  EXPECT_EQ(later.lastMaintenance, DateTime::local(2024, 2, 1));
  EXPECT_EQ(later.nextMaintenance, m.nextMaintenance);
  // the device is part of the value but never stored
  EXPECT_NE(m.copyWith({.device = clear}), m);
  EXPECT_EQ(m.toEntity().toJson(), m.copyWith({.device = clear}).toEntity().toJson());
}

TEST(MaintenanceCsv, Rows) {
  const auto m = Maintenance::fromEntity(MaintenanceEntity::fromJson(Json::parse(kContract)));
  EXPECT_EQ(csvText(Maintenance::toCsvRows({m})),
            "wartung-kundenId;wartung-geräteId;wartung-seriennummer;wartung-letzteWartung;"
            "wartung-nächsteWartung;wartung-wartungszyklus;wartung-automatische_erinnerung;"
            "wartung-id\r\n"
            "c1;d1;3530;01.01.2024;31.01.2024;30;ja;m1");
}

}  // namespace
}  // namespace korvanto
