/*
 * Checks which store notices are picked for a device and its faults. One list is run with a device
 * and two faults, then with neither, so each notice shows when it applies and when it stays out.
 */
#include <gtest/gtest.h>

#include "packages/store_repository/utils/process_notices.h"

using namespace korvanto;

namespace {

Error fault(const std::string& id, const std::string& name) {
  Error e;
  e.id = id;
  e.name = name;
  return e;
}

std::vector<std::string> messages(const std::vector<StoreNotice>& notices) {
  std::vector<std::string> out;
  for (const auto& n : notices) out.push_back(n.message);
  return out;
}

}  // namespace

TEST(ProcessNotices, PicksTheApplyingNoticesInListOrderEachOnce) {
  const std::vector<StoreNotice> notices = {
      {{"dev1", "dev2"}, "Gerät A", false},
      {{}, "Immer", true},
      {{"Display", "e9"}, "Display oder Akku", true},  // matches both faults: once
      {{"dev1"}, "Gerät B", false},
      {{"dev3"}, "Anderes Gerät", false},
      {{"dev1"}, "Fehler mit Geräte-Id", true},  // a fault notice does not look at the device
      {{""}, "Ohne Gerät", false},
  };
  // The group Display is the name of the first fault, while e9 is the id of the second.
  const std::vector<Error> faults = {fault("e1", "Display"), fault("e9", "Akku")};
  EXPECT_EQ(messages(processNotices(notices, "dev1", faults)),
            (std::vector<std::string>{"Gerät A", "Immer", "Display oder Akku", "Gerät B"}));
  // Without a device id the empty group matches, and a fault notice without groups applies even
  // when there are no faults.
  EXPECT_EQ(messages(processNotices(notices, std::nullopt, {})),
            (std::vector<std::string>{"Immer", "Ohne Gerät"}));
  EXPECT_TRUE(processNotices({}, "dev1", faults).empty());
}
