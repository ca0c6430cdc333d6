#pragma once
// The process-wide cache: downloaded logo and letter-paper bytes, profile pictures,
// records handed between screens, small expiring lookups and the local preferences.
// Safe to use from any thread.
#include <any>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/date_time.h"

namespace korvanto {

enum class CacheDuration { minutes5, hours24 };

constexpr int minutesOf(CacheDuration d) {
  return d == CacheDuration::minutes5 ? 5 : 1440;
}

// An entry that expires: the value and the moment it stops being valid.
struct CacheWrap {
  CacheWrap(CacheDuration duration, std::any value);
  std::any value;
  DateTime expiry;
  bool isExpired() const;
  // True when the entry expires within the given seconds from now.
  bool expiresWithin(std::int64_t seconds) const;
};

class Cache {
 public:
  // The stored value when the key holds a T; nothing when absent or of another type.
  template <class T>
  std::optional<T> get(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    if (const T* v = std::any_cast<T>(&it->second)) return *v;
    return std::nullopt;
  }
  bool contains(const std::string& key) const;
  void set(const std::string& key, std::any value);
  void remove(const std::string& key);
  // Removes every entry whose key is not listed.
  void removeAllExcept(const std::vector<std::string>& keep);
  // Reads and removes in one step (records handed back by an editor are taken once).
  template <class T>
  std::optional<T> take(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    std::optional<T> out;
    if (const T* v = std::any_cast<T>(&it->second)) out = *v;
    values_.erase(it);
    return out;
  }
  // Runs f on the stored value under the lock (to change a map in place).
  template <class T, class F>
  void update(const std::string& key, F f) {
    std::lock_guard lock(mutex_);
    auto& slot = values_[key];
    if (!slot.has_value() || !std::any_cast<T>(&slot)) slot = T{};
    f(*std::any_cast<T>(&slot));
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::any> values_;
};

Cache& cache();

// The keys that mirror the local preferences; they belong to the installation.
const std::vector<std::string>& preferenceCacheKeys();

// At sign-in: every entry but the preference keys goes (logo, letter paper, profile
// pictures, created records, status and invoice lookups, statistics document ids), so
// nothing of a previous shop or user is reused.
void clearCacheAtSignIn();

// Local preferences <-> cache. loadCache throws TypeError when a stored preference
// has another type than expected.
void loadCache();
void saveCache();

// The settings of this installation that the local settings page edits.
struct LocalPreferences {
  long long keypadNumber = 1;
  bool darkMode = false;
  bool showWorkerStatistics = true;
  bool showPredictedRevenue = true;
};
// The preferences file first, then the cache: when the file cannot be written, the
// program keeps using the values it had.
void saveLocalPreferences(const LocalPreferences& values);

}  // namespace korvanto
