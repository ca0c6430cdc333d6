#pragma once
// The process-wide logger: levels trace, info and error, written to
// "korvanto_logs.log" in the documents folder. Logging never throws.
#include <string>
#include <string_view>

namespace korvanto {

class Logger {
 public:
  void t(std::string_view message) noexcept;  // trace
  void i(std::string_view message) noexcept;  // info
  void e(std::string_view message) noexcept;  // error
  // Error text followed by the caught exception's text.
  void e(std::string_view message, const std::exception& error) noexcept;

  // Full path of the log file (support requests attach it).
  std::string filePath() const;
  void flush() noexcept;
};

Logger& logger();

}  // namespace korvanto
