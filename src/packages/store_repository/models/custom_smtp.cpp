/*
 * Reads and writes mail-server settings and hands them to the mail code. Both readers share one
 * helper and differ only in how they obtain the password.
 */
#include "packages/store_repository/models/custom_smtp.h"

namespace korvanto {

Json CustomSMTP::toJson() const {
  Json j = Json::object();
  j["userName"] = userName;
  j["password"] = password;
  j["host"] = host;
  j["port"] = port;
  j["ssl"] = ssl;
  return j;
}

Json CustomSMTP::toJsonWithoutPassword() const {
  // Starting from the full form keeps the other keys in step with toJson.
  Json j = toJson();
  j.erase("password");
  return j;
}

mail::SmtpSettings CustomSMTP::toSMTP() const {
  // Filled by position, so the order matters.
  return mail::SmtpSettings{host, static_cast<int>(port), ssl, userName, password};
}

namespace {

CustomSMTP read(const Json& map, std::string password) {
  CustomSMTP s;
  s.userName = json::reqString(map, "userName");
  s.password = std::move(password);
  s.host = json::reqString(map, "host");
  s.port = json::reqInt(map, "port");
  s.ssl = json::boolOr(map, "ssl", false);
  return s;
}

}  // namespace

CustomSMTP CustomSMTP::fromJson(const Json& map) {
  return read(map, json::reqString(map, "password"));
}

CustomSMTP CustomSMTP::fromBackupJson(const Json& map) {
  // A missing password becomes "".
  return read(map, json::stringOr(map, "password", ""));
}

}  // namespace korvanto
