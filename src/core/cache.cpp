#include "core/cache.h"

#include <algorithm>

#include "core/logger.h"
#include "core/preferences.h"

namespace korvanto {

CacheWrap::CacheWrap(CacheDuration duration, std::any v)
    : value(std::move(v)), expiry(DateTime::now().addMinutes(minutesOf(duration))) {}

bool CacheWrap::isExpired() const {
  return DateTime::now().isAfter(expiry);
}

bool CacheWrap::expiresWithin(std::int64_t seconds) const {
  return DateTime::now().addSeconds(seconds).isAfter(expiry);
}

bool Cache::contains(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return values_.count(key) > 0;
}

void Cache::set(const std::string& key, std::any value) {
  std::lock_guard lock(mutex_);
  values_[key] = std::move(value);
}

void Cache::remove(const std::string& key) {
  std::lock_guard lock(mutex_);
  values_.erase(key);
}

void Cache::removeAllExcept(const std::vector<std::string>& keep) {
  std::lock_guard lock(mutex_);
  for (auto it = values_.begin(); it != values_.end();) {
    if (std::find(keep.begin(), keep.end(), it->first) == keep.end())
      it = values_.erase(it);
    else
      ++it;
  }
}

Cache& cache() {
  static Cache instance;
  return instance;
}

const std::vector<std::string>& preferenceCacheKeys() {
  static const std::vector<std::string> keys{"keypadNumber", "darkMode", "showWorkerStatistics",
                                             "showPredictedRevenue", "lastVersionNumber"};
  return keys;
}

void clearCacheAtSignIn() {
  cache().removeAllExcept(preferenceCacheKeys());
}

void loadCache() {
  // Read everything first so a mistyped preference changes nothing.
  const long long keypad = prefs::getInt("korvantoSignature").value_or(1);
  const bool light = prefs::getBool("korvantoLight").value_or(true);
  const bool workerStats = prefs::getBool("korvantoShowUserStat").value_or(true);
  const bool revenue = prefs::getBool("korvantoShowIncomeStat").value_or(true);
  const std::string lastVersion = prefs::getString("lastVersionNumber").value_or("");
  cache().set("keypadNumber", keypad);
  cache().set("darkMode", !light);
  cache().set("showWorkerStatistics", workerStats);
  cache().set("showPredictedRevenue", revenue);
  cache().set("lastVersionNumber", lastVersion);
}

void saveCache() {
  prefs::setInt("korvantoSignature", cache().get<long long>("keypadNumber").value_or(1));
  prefs::setBool("korvantoLight", !cache().get<bool>("darkMode").value_or(false));
  prefs::setBool("korvantoShowUserStat", cache().get<bool>("showWorkerStatistics").value_or(true));
  prefs::setBool("korvantoShowIncomeStat",
                 cache().get<bool>("showPredictedRevenue").value_or(true));
  prefs::setString("lastVersionNumber", cache().get<std::string>("lastVersionNumber").value_or(""));
  logger().i("Lokale Einstellungen gespeichert");
}

void saveLocalPreferences(const LocalPreferences& v) {
  prefs::setAll({{"korvantoSignature", std::to_string(v.keypadNumber)},
                 {"korvantoLight", v.darkMode ? "false" : "true"},
                 {"korvantoShowUserStat", v.showWorkerStatistics ? "true" : "false"},
                 {"korvantoShowIncomeStat", v.showPredictedRevenue ? "true" : "false"}});
  cache().set("keypadNumber", v.keypadNumber);
  cache().set("darkMode", v.darkMode);
  cache().set("showWorkerStatistics", v.showWorkerStatistics);
  cache().set("showPredictedRevenue", v.showPredictedRevenue);
  logger().i("Lokale Einstellungen gespeichert");
}

}  // namespace korvanto
