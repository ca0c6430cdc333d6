#pragma once
// The size of every benchmark's shop, from one setting: KORVANTO_BENCH_JOBS (default
// 100,000 jobs; customers are 30 % of it). Generated shops are kept per size, so that
// switching between sizes does not generate again.
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace korvanto::bench {

inline constexpr int kDefaultBenchJobs = 100'000;

inline int benchJobs() {
  static const int jobs = [] {
    const char* text = std::getenv("KORVANTO_BENCH_JOBS");
    const long long n = text ? std::atoll(text) : 0;
    return n > 0 ? static_cast<int>(std::min(n, 50'000'000LL)) : kDefaultBenchJobs;
  }();
  return jobs;
}

inline int benchCustomers() {
  return std::max(1, benchJobs() / 10 * 3);
}

// The folder of a generated shop of this size under the benchmark's cache.
inline std::string benchShopFolder(const std::string& cacheDir, const std::string& version) {
  return cacheDir + "/" + version + "-" + std::to_string(benchJobs());
}

// Documents written per transaction while generating.
inline constexpr int kBenchBatch = 5'000;

// glibc hands large blocks back to the system and maps big ones anew on every call by
// default; a generator allocating and freeing documents by the million spends most of its
// time there. Kept in the process instead.
inline void benchKeepFreedMemory() {
  mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
}

}  // namespace korvanto::bench
