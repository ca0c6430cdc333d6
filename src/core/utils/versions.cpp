/*
 * Orders dotted version texts by number, part by part from the left, so 2.0.10 is newer than
 * 2.0.9.
 */
#include "core/utils/versions.h"

#include <charconv>
#include <vector>

namespace korvanto {
namespace {

std::vector<long long> parts(const std::string& v) {
  std::vector<long long> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = v.find('.', start);
    const std::string piece =
        v.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    long long n = 0;
    auto res = std::from_chars(piece.data(), piece.data() + piece.size(), n);
    // A part must be a number to its last character: "10rc" counts as 0, not 10.
    if (res.ec != std::errc() || res.ptr != piece.data() + piece.size()) n = 0;
    out.push_back(n);
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return out;
}

}  // namespace

int compareVersions(const std::string& version, const std::string& own) {
  const auto theirs = parts(version);
  const auto mine = parts(own);
  for (std::size_t i = 0; i < theirs.size(); ++i) {
    // When all shared parts are equal, the longer version is newer: 2.1.0 against 2.1 gives 1.
    if (i >= mine.size()) return 1;
    if (mine[i] < theirs[i]) return 1;
    if (theirs[i] < mine[i]) return -1;
  }
  return mine.size() > theirs.size() ? -1 : 0;
}

}  // namespace korvanto
