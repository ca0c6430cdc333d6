/*
 * Turns a notice into its stored JSON and back, and makes changed copies of it. The list of groups
 * travels as one joined text, so toJson and fromJson must agree on the separator.
 */
#include "packages/store_repository/models/store_notice.h"

#include <string_view>

#include "core/patch.h"

namespace korvanto {
namespace {

constexpr std::string_view kSeparator = ";;";

std::string trim(const std::string& s) {
  // Blank, tab, line feed, vertical tab, form feed and carriage return, whatever the locale.
  auto isSpace = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  std::size_t b = 0, e = s.size();
  while (b < e && isSpace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && isSpace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

}  // namespace

Json StoreNotice::toJson() const {
  std::string joined;
  // The separator goes only between entries: {"a", "b"} becomes "a;;b" and an empty list becomes
  // "".
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (i > 0) joined += kSeparator;
    joined += groups[i];
  }
  Json j = Json::object();
  j["groups"] = joined;
  j["message"] = message;
  j["errorBased"] = errorBased;
  return j;
}

StoreNotice StoreNotice::fromJson(const Json& map) {
  StoreNotice n;
  // Blanks around the whole text are dropped; blanks around single targets stay.
  std::string text = json::reqString(map, "groups");
  // Without this test an empty text would yield one empty group, and the notice would no longer
  // count as one that applies always.
  if (!text.empty()) {
    text = trim(text);
    std::size_t start = 0;
    // For "a;;b" the separator is found at 1, giving "a", and start moves to 3; the next search
    // finds none, so the rest, "b", is added and the loop ends.
    for (;;) {
      std::size_t at = text.find(kSeparator, start);
      n.groups.push_back(
          text.substr(start, at == std::string::npos ? std::string::npos : at - start));
      if (at == std::string::npos) break;
      start = at + kSeparator.size();
    }
  }
  n.message = json::reqString(map, "message");
  n.errorBased = json::reqBool(map, "errorBased");
  return n;
}

// Builds on a blank notice, so a member added to StoreNotice needs a line here or the copy loses
// its value.
StoreNotice StoreNotice::copyWith(const StoreNoticeChanges& c) const {
  StoreNotice n;
  n.errorBased = keepOr(c.errorBased, errorBased);
  n.groups = keepOr(c.groups, groups);
  n.message = keepOr(c.message, message);
  return n;
}

}  // namespace korvanto
