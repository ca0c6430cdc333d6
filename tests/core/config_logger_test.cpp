/*
 * Checks where settings come from and that log lines reach the file. A setting is looked up in the
 * environment under its name with the prefix KORVANTO_, then in the ini file that KORVANTO_CONFIG
 * points to. The tests change the environment through scoped objects.
 */
#include <gtest/gtest.h>

#include "core/config.h"
#include "core/logger.h"
#include "support/test_env.h"

using namespace korvanto;

TEST(Config, EnvironmentWinsOverTheSettingsFile) {
  test::TempDir dir;
  test::writeFile(dir.file("k.ini"),
                  "[mail]\nUPDATE_PASSWORD=aus-datei\n[backend]\nENDPOINT=https://b.example/v1\n");
  test::ScopedEnv file("KORVANTO_CONFIG", dir.file("k.ini"));
  // Removes a variable the machine may have set, which would otherwise hide the file's value.
  test::ScopedEnv noEnv("KORVANTO_UPDATE_PASSWORD", std::nullopt);
  EXPECT_EQ(config::updateSenderPassword(), "aus-datei");
  EXPECT_EQ(config::backendEndpoint(), "https://b.example/v1");
  EXPECT_FALSE(config::errorSenderPassword().has_value());
  EXPECT_EQ(config::projectId(), "28b3c39fc33912586857");
  // Takes effect on the next call, so the setting must not be remembered from the first read.
  test::ScopedEnv env("KORVANTO_UPDATE_PASSWORD", "aus-umgebung");
  EXPECT_EQ(config::updateSenderPassword(), "aus-umgebung");
}

TEST(Config, AMissingSettingsFileIsNoError) {
  test::ScopedEnv file("KORVANTO_CONFIG", "/nonexistent/korvanto.ini");
  EXPECT_EQ(config::backendEndpoint(), "");
  EXPECT_FALSE(config::value("UPDATE_PASSWORD").has_value());
}

TEST(Logger, AppendsToTheLogFileAndNeverThrows) {
  logger().i("Start");
  logger().e("Fehler beim Laden der Filialen ", std::runtime_error("kaputt"));
  logger().t("Spur");
  // Needed before the file is read, as lines may still be buffered.
  logger().flush();
  const std::string text = test::readFile(logger().filePath());
  EXPECT_NE(text.find("[info] Start"), std::string::npos);
  EXPECT_NE(text.find("[error] Fehler beim Laden der Filialen kaputt"), std::string::npos);
  EXPECT_EQ(logger().filePath(), config::documentsDir() + "/korvanto_logs.log");
}
