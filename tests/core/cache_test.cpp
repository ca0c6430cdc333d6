/*
 * Checks the program-wide cache: typed values under string keys, a few of which are loaded from
 * and saved to the preferences file, and CacheWrap, a value with a lifetime. The cache is one
 * shared object that outlives each test, so tests set or load what they rely on. Those that touch
 * the file first create FreshPrefs and only then call loadCache() or saveCache().
 */
#include "core/cache.h"

#include <gtest/gtest.h>

#include <QSettings>

#include "core/clock.h"
#include "core/json.h"
#include "core/preferences.h"
#include "support/test_env.h"

using namespace korvanto;

namespace {
// Each test gets its own preferences file.
struct FreshPrefs {
  // The order of the members matters: env reads the path of dir, and on the way out the variable
  // is restored before the directory object goes.
  test::TempDir dir;
  test::ScopedEnv env{"KORVANTO_DATA_DIR", dir.path()};
};
}  // namespace

TEST(Cache, LoadCacheGivesTheDefaultsOfAFreshInstallation) {
  FreshPrefs prefs;
  loadCache();
  EXPECT_EQ(cache().get<long long>("keypadNumber"), 1);
  EXPECT_EQ(cache().get<bool>("darkMode"), false);
  EXPECT_EQ(cache().get<bool>("showWorkerStatistics"), true);
  EXPECT_EQ(cache().get<bool>("showPredictedRevenue"), true);
  EXPECT_EQ(cache().get<std::string>("lastVersionNumber"), "");
}

TEST(Cache, SaveCacheStoresDarkModeAsItsNegation) {
  FreshPrefs prefs;
  loadCache();
  cache().set("darkMode", true);
  cache().set("keypadNumber", 3LL);
  cache().set("lastVersionNumber", std::string("2.0.10"));
  saveCache();
  // The file holds the opposite of the cache value: darkMode true is stored as korvantoLight
  // false, and loading turns it round again.
  EXPECT_EQ(prefs::getBool("korvantoLight"), false);
  EXPECT_EQ(prefs::getInt("korvantoSignature"), 3);
  // Overwritten in memory only, so the true read below can come only from the file.
  cache().set("darkMode", false);
  loadCache();
  EXPECT_EQ(cache().get<bool>("darkMode"), true);
  EXPECT_EQ(cache().get<long long>("keypadNumber"), 3);
  EXPECT_EQ(cache().get<std::string>("lastVersionNumber"), "2.0.10");
}

TEST(Cache, AMistypedPreferenceFailsTheLoadAndChangesNothing) {
  FreshPrefs prefs;
  cache().set("keypadNumber", 7LL);
  {
    // The block ends the life of the QSettings object, whose destructor writes the values to disk
    // before loadCache() reads them.
    QSettings s(QString::fromStdString(prefs::filePath()), QSettings::IniFormat);
    s.setValue("korvantoSignature", "2");
    s.setValue("korvantoLight", "vielleicht");
  }
  // korvantoSignature "2" is readable, yet keypadNumber stays 7: one bad value must keep the good
  // ones from being applied as well.
  EXPECT_THROW(loadCache(), TypeError);
  EXPECT_EQ(cache().get<long long>("keypadNumber"), 7);
}

TEST(Cache, WrapsExpireAfterTheirDuration) {
  // Must exist before the wraps, which take their time from it without being handed it.
  ManualClock clock(DateTime::utc(2024, 1, 1).microsecondsSinceEpoch());
  CacheWrap five(CacheDuration::minutes5, std::string("x"));
  // 299 of 300 seconds have passed; two more make 301.
  clock.advanceSeconds(4 * 60 + 59);
  EXPECT_FALSE(five.isExpired());
  clock.advanceSeconds(2);
  EXPECT_TRUE(five.isExpired());

  clock.setMicros(DateTime::utc(2024, 1, 1).microsecondsSinceEpoch());
  CacheWrap day(CacheDuration::hours24, std::string("id"));
  // One hour, 3600 seconds, is left, more than the 300 asked about. After 56 more minutes it is
  // 240.
  clock.advanceSeconds(23 * 3600);
  EXPECT_FALSE(day.expiresWithin(300));
  clock.advanceSeconds(56 * 60);
  EXPECT_TRUE(day.expiresWithin(300));  // 4 minutes left
  EXPECT_FALSE(day.isExpired());
}

TEST(Cache, ValuesAreTypedAndTakenOnce) {
  cache().set("createdDevice", std::string("device"));
  // Asking with the wrong type gives an empty result and leaves the entry in place, so take()
  // still finds it.
  EXPECT_FALSE(cache().get<int>("createdDevice").has_value());  // other type
  EXPECT_EQ(cache().take<std::string>("createdDevice"), "device");
  EXPECT_FALSE(cache().contains("createdDevice"));
}

TEST(Cache, SignInForgetsEveryShopBoundEntryAndKeepsTheInstallationsSettings) {
  FreshPrefs prefs;
  loadCache();
  cache().set("darkMode", true);
  // Entries of the previous shop: a second shop must not read any of them.
  for (const char* key :
       {"logoID", "logoBytes", "letterId", "letterBytes", "createdCustomer", "createdDevice",
        "createdError", "status", "profilePictures", "statistics_2024_id", "65f1c2a9e0b3d4f5a6b7"})
    cache().set(key, std::string("alt"));
  clearCacheAtSignIn();
  for (const char* key :
       {"logoID", "logoBytes", "letterId", "letterBytes", "createdCustomer", "createdDevice",
        "createdError", "status", "profilePictures", "statistics_2024_id", "65f1c2a9e0b3d4f5a6b7"})
    EXPECT_FALSE(cache().contains(key)) << key;
  for (const auto& key : preferenceCacheKeys()) EXPECT_TRUE(cache().contains(key)) << key;
  EXPECT_EQ(cache().get<bool>("darkMode"), true);
}
