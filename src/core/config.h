#pragma once
// Per-installation settings. Each key is read from the environment variable
// KORVANTO_<KEY> first, then from the settings file (KORVANTO_CONFIG, else
// "korvanto.ini" in the user's configuration folder), then the default.
#include <optional>
#include <string>

namespace korvanto::config {

// Environment variable or settings-file value; nothing when neither has it.
std::optional<std::string> value(const std::string& key);
std::string valueOr(const std::string& key, const std::string& fallback);

// Backend server: "ENDPOINT" (empty = the embedded backend), project id.
std::string backendEndpoint();
std::string projectId();  // "28b3c39fc33912586857" unless set

// Folders; created on first use.
std::string dataDir();       // "DATA_DIR", else the application data folder
std::string downloadsDir();  // "DOWNLOADS_DIR", else the user's Downloads folder
std::string documentsDir();  // "DOCUMENTS_DIR", else the user's documents folder

// The built-in mail senders' passwords ("UPDATE_PASSWORD", "ERROR_PASSWORD");
// nothing when the installation has none. Never log them.
std::optional<std::string> updateSenderPassword();
std::optional<std::string> errorSenderPassword();

// Path of the settings file in use (it may not exist).
std::string settingsFile();

// Forgets values read so far (tests change the environment).
void reload();

}  // namespace korvanto::config
