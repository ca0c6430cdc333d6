#include "core/preferences.h"

#include <QSettings>
#include <mutex>
#include <stdexcept>

#include "core/config.h"
#include "core/json.h"
#include "core/number_text.h"

namespace korvanto::prefs {
namespace {

std::mutex g_prefsMutex;

QSettings open() {
  return QSettings(QString::fromStdString(filePath()), QSettings::IniFormat);
}

std::optional<QString> raw(const std::string& key) {
  std::lock_guard lock(g_prefsMutex);
  QSettings s = open();
  const QString k = QString::fromStdString(key);
  if (!s.contains(k)) return std::nullopt;
  return s.value(k).toString();
}

void put(const std::string& key, const QVariant& value) {
  std::lock_guard lock(g_prefsMutex);
  QSettings s = open();
  s.setValue(QString::fromStdString(key), value);
  s.sync();
}

[[noreturn]] void wrongType(const std::string& key, const char* expected) {
  throw TypeError("Einstellung \"" + key + "\": " + expected + " erwartet");
}

}  // namespace

std::string filePath() {
  return config::dataDir() + "/preferences.ini";
}

std::optional<bool> getBool(const std::string& key) {
  auto v = raw(key);
  if (!v) return std::nullopt;
  if (*v == "true") return true;
  if (*v == "false") return false;
  wrongType(key, "Wahrheitswert");
}

std::optional<long long> getInt(const std::string& key) {
  auto v = raw(key);
  if (!v) return std::nullopt;
  if (auto n = num::parseInteger(v->toStdString())) return n;
  wrongType(key, "ganze Zahl");
}

std::optional<std::string> getString(const std::string& key) {
  auto v = raw(key);
  if (!v) return std::nullopt;
  return v->toStdString();
}

void setBool(const std::string& key, bool value) {
  put(key, value ? "true" : "false");
}
void setInt(const std::string& key, long long value) {
  put(key, QString::number(value));
}
void setString(const std::string& key, const std::string& value) {
  put(key, QString::fromStdString(value));
}

void setAll(const std::vector<std::pair<std::string, std::string>>& values) {
  std::lock_guard lock(g_prefsMutex);
  QSettings s = open();
  for (const auto& [key, value] : values)
    s.setValue(QString::fromStdString(key), QString::fromStdString(value));
  s.sync();
  if (s.status() != QSettings::NoError)
    throw std::runtime_error("Die Datei " + filePath() + " kann nicht geschrieben werden");
}

}  // namespace korvanto::prefs
