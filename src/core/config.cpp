#include "core/config.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

namespace korvanto::config {
namespace {

std::mutex g_configMutex;
std::unique_ptr<std::map<std::string, std::string>> g_file;  // settings-file values

std::string computeSettingsFile() {
  if (const char* p = std::getenv("KORVANTO_CONFIG"); p && *p) return p;
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return (dir + "/korvanto/korvanto.ini").toStdString();
}

const std::map<std::string, std::string>& fileValues() {
  if (!g_file) {
    g_file = std::make_unique<std::map<std::string, std::string>>();
    const QString path = QString::fromStdString(computeSettingsFile());
    if (QFile::exists(path)) {
      QSettings s(path, QSettings::IniFormat);
      for (const QString& k : s.allKeys()) {
        // Keys may stand in a group ("mail/UPDATE_PASSWORD"); the last piece names them.
        const QString name = k.section('/', -1).toUpper();
        (*g_file)[name.toStdString()] = s.value(k).toString().toStdString();
      }
    }
  }
  return *g_file;
}

std::string ensureDir(const std::string& path) {
  QDir().mkpath(QString::fromStdString(path));
  return path;
}

std::string standardDir(QStandardPaths::StandardLocation loc, const char* fallbackName) {
  QString dir = QStandardPaths::writableLocation(loc);
  if (dir.isEmpty()) dir = QDir::homePath() + "/" + fallbackName;
  return dir.toStdString();
}

}  // namespace

std::optional<std::string> value(const std::string& key) {
  const std::string env = "KORVANTO_" + key;
  if (const char* v = std::getenv(env.c_str()); v && *v) return std::string(v);
  std::lock_guard lock(g_configMutex);
  const auto& values = fileValues();
  if (auto it = values.find(key); it != values.end() && !it->second.empty()) return it->second;
  return std::nullopt;
}

std::string valueOr(const std::string& key, const std::string& fallback) {
  return value(key).value_or(fallback);
}

std::string backendEndpoint() {
  return valueOr("ENDPOINT", "");
}
std::string projectId() {
  return valueOr("PROJECT_ID", "28b3c39fc33912586857");
}

std::string dataDir() {
  if (auto v = value("DATA_DIR")) return ensureDir(*v);
  QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (dir.isEmpty()) dir = QDir::homePath() + "/.local/share";
  return ensureDir((dir + "/korvanto").toStdString());
}

std::string downloadsDir() {
  if (auto v = value("DOWNLOADS_DIR")) return ensureDir(*v);
  return ensureDir(standardDir(QStandardPaths::DownloadLocation, "Downloads"));
}

std::string documentsDir() {
  if (auto v = value("DOCUMENTS_DIR")) return ensureDir(*v);
  return ensureDir(standardDir(QStandardPaths::DocumentsLocation, "Documents"));
}

std::optional<std::string> updateSenderPassword() {
  return value("UPDATE_PASSWORD");
}
std::optional<std::string> errorSenderPassword() {
  return value("ERROR_PASSWORD");
}

std::string settingsFile() {
  return computeSettingsFile();
}

void reload() {
  std::lock_guard lock(g_configMutex);
  g_file.reset();
}

}  // namespace korvanto::config
