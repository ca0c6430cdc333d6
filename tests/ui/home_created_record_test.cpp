// A create route hands back only what was made while it was open.
#include "core/utils/created_record.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

class CreatedRecords : public UiTest {
 protected:
  Device device(const std::string& modell) {
    Device d;
    d.group = "Smartphone";
    d.manufacturer = "Acme";
    d.modell = modell;
    return std::make_shared<AppwriteDeviceRepository>(user)->createDevice(d);
  }
};

TEST_F(CreatedRecords, ARouteLeftWithoutSavingHandsBackNothing) {
  device("Alt 1");  // made in another editor earlier; still in the cache
  CreatedRecord<Device> route("createdDevice");
  EXPECT_FALSE(route.take());
}

TEST_F(CreatedRecords, TheRecordMadeInTheRouteIsTakenOnce) {
  device("Alt 1");
  CreatedRecord<Device> route("createdDevice");
  const Device made = device("Neu 2");
  auto taken = route.take();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->id, made.id);
  EXPECT_EQ(taken->modell, "Neu 2");
  EXPECT_FALSE(route.take());
}

}  // namespace
}  // namespace korvanto::test
