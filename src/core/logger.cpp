#include "core/logger.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <exception>
#include <mutex>

#include "core/config.h"

namespace korvanto {
namespace {

std::once_flag g_once;
std::shared_ptr<spdlog::logger> g_log;

spdlog::logger* sink() noexcept {
  try {
    std::call_once(g_once, [] {
      try {
        auto file = std::make_shared<spdlog::sinks::basic_file_sink_mt>(config::documentsDir() +
                                                                        "/korvanto_logs.log");
        g_log = std::make_shared<spdlog::logger>("korvanto", file);
      } catch (...) {
        // No writable documents folder: log nowhere rather than fail a caller.
        g_log = std::make_shared<spdlog::logger>("korvanto");
      }
      g_log->set_level(spdlog::level::trace);
      g_log->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
      g_log->flush_on(spdlog::level::info);
    });
    return g_log.get();
  } catch (...) {
    return nullptr;
  }
}

void write(spdlog::level::level_enum level, std::string_view message) noexcept {
  try {
    if (auto* l = sink()) l->log(level, "{}", message);
  } catch (...) {
  }
}

}  // namespace

void Logger::t(std::string_view message) noexcept {
  write(spdlog::level::trace, message);
}
void Logger::i(std::string_view message) noexcept {
  write(spdlog::level::info, message);
}
void Logger::e(std::string_view message) noexcept {
  write(spdlog::level::err, message);
}

void Logger::e(std::string_view message, const std::exception& error) noexcept {
  try {
    std::string text(message);
    text += error.what();
    write(spdlog::level::err, text);
  } catch (...) {
  }
}

std::string Logger::filePath() const {
  return config::documentsDir() + "/korvanto_logs.log";
}

void Logger::flush() noexcept {
  try {
    if (auto* l = sink()) l->flush();
  } catch (...) {
  }
}

Logger& logger() {
  static Logger instance;
  return instance;
}

}  // namespace korvanto
