/*
 * Makes names fit for files, from free text by replacing bytes and from a time by zero-padded
 * fields.
 */
#include "core/utils/file_names.h"

#include <cstdio>

#include "core/date_time.h"

namespace korvanto {

std::string safeFileName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  // Unsigned, because the bytes of UTF-8 umlauts could otherwise be negative and fall under the
  // control character test.
  for (unsigned char c : name) {
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f)
      out += '_';
    else
      out += static_cast<char>(c);
  }
  const std::size_t firstKept = out.find_first_not_of('.');
  // Runs after the replacement: "../a" becomes ".._a", then "_a". A name of dots alone is emptied
  // and ends as "_".
  out.erase(0, firstKept == std::string::npos ? out.size() : firstKept);
  if (out.empty()) out = "_";
  return out;
}

std::string fileTimeStamp(const DateTime& time) {
  const auto f = time.fields();
  char out[32];
  std::snprintf(out, sizeof out, "%04d-%02d-%02d_%02d-%02d-%02d", f.year, f.month, f.day, f.hour,
                f.minute, f.second);
  return out;
}

}  // namespace korvanto
