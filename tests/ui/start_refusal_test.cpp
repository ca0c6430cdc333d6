// A program started against a shop server older than the routes it uses: the window
// shows why and ends with "Beenden"; nothing but the version is asked of the server.
#include <gtest/gtest.h>

#include <QPushButton>

#include "app/server_refusal.h"
#include "platform/backend/remote/appwrite_test_server.h"
#include "platform/backend/remote/remote_backend.h"
#include "support/test_env.h"
#include "ui_fixture.h"

namespace korvanto::test {
namespace {

class StartRefusal : public ::testing::Test {
 protected:
  TempDir dir;
  AppwriteTestServer appwrite{dir.path()};

  std::shared_ptr<backend::RemoteBackendClient> remote(const std::string& endpoint) {
    backend::RemoteBackendClient::Options o;
    o.endpoint = endpoint;
    o.projectId = AppwriteTestServer::kProject;
    o.connectTimeout = std::chrono::seconds(2);
    o.requestTimeout = std::chrono::seconds(5);
    o.readRetries = 0;
    return backend::RemoteBackendClient::open(o);
  }
};

TEST_F(StartRefusal, AnOldServerIsRefusedInTheWindowWithNothingWritten) {
  applyTheme(*qApp, Theme::make(ThemeMode::light));
  appwrite.setVersion("1.7.4");
  const auto refusal = refusedServer(remote(appwrite.endpoint()));
  ASSERT_TRUE(refusal);
  EXPECT_EQ(*refusal,
            QStringLiteral("Der Server hat die Version 1.7.4; Korvanto braucht mindestens "
                           "Appwrite 1.8.0 (Zähler und Transaktionen der Datenbank). Bitte den "
                           "Server aktualisieren."));
  const auto asked = appwrite.exchanges();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].request.method, "GET");
  EXPECT_EQ(asked[0].request.path, "/v1/health/version");

  const auto window = makeStartRefusalWindow(*refusal);
  window->show();
  EXPECT_EQ(text(window.get(), QStringLiteral("error.title")), QStringLiteral("Oh nein!"));
  EXPECT_EQ(text(window.get(), QStringLiteral("error.message")), *refusal);
  EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("error.toLogin")), nullptr);
  auto* quit = find<QPushButton>(window.get(), QStringLiteral("error.quit"));
  ASSERT_NE(quit, nullptr);
  QTest::mouseClick(quit, Qt::LeftButton);
  EXPECT_TRUE(waitFor([&] { return !window->isVisible(); }));
}

// A server of the version needed, a server not reachable now and the embedded backend
// are not refused at the start.
TEST_F(StartRefusal, OnlyAServerThatAnswersAnOlderVersionIsRefused) {
  appwrite.setVersion("1.8.0");
  EXPECT_FALSE(refusedServer(remote(appwrite.endpoint())));
  EXPECT_FALSE(refusedServer(remote("http://127.0.0.1:1/v1")));
  EXPECT_FALSE(refusedServer(backend::EmbeddedBackend::open(dir.path(), {false})));
}

}  // namespace
}  // namespace korvanto::test
