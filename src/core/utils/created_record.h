#pragma once
// What a create route hands back to the screen that opened it: only the record made
// while that route was open. The repositories leave a new record in the cache
// ("createdCustomer", "createdDevice", "createdError"); a route that is left without
// saving must not pass on one that another editor made earlier.
//
//   CreatedRecord<Device> created("createdDevice");   // when the editor opens
//   ...                                              // the editor saves, or not
//   if (auto device = created.take()) use(*device);  // when it has closed
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/cache.h"

namespace korvanto {

template <class T>
class CreatedRecord {
 public:
  // Forgets what an earlier route left behind.
  explicit CreatedRecord(std::string key) : key_(std::move(key)) { cache().remove(key_); }
  // The record made since, once; nothing when none was made.
  std::optional<T> take() { return cache().take<T>(key_); }

 private:
  std::string key_;
};

// The close callback of an editor that another editor opened to make a record on the
// fly: the opener gets what the page stored, and the cache entry goes with it, so that
// no later editor (the next new job) starts with a record it never asked for.
template <class T>
std::function<void(std::optional<T>)> takenByOpener(std::string key,
                                                    std::function<void(std::optional<T>)> done) {
  auto created = std::make_shared<CreatedRecord<T>>(std::move(key));
  return [created, done = std::move(done)](std::optional<T> stored) {
    created->take();
    if (done) done(std::move(stored));
  };
}

}  // namespace korvanto
