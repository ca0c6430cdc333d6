// The server setting as a second program sees it: KORVANTO_ENDPOINT (with PROJECT_ID)
// makes the program's client talk to that server, no setting keeps the embedded
// backend, and plain http to another machine is refused before anything is sent.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include "platform/backend/remote/remote_fixture.h"

namespace korvanto::test {
namespace {

// An exit code of -1 means that the program did not end normally.
struct ProbeRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

class EndpointProbe : public RemoteShopTest {
 protected:
  TempDir home;  // data and documents folders of the second program

  // The probe with only the given KORVANTO_ settings.
  ProbeRun probe(const std::vector<std::pair<std::string, std::string>>& settings) {
    // The rest of the environment is kept, but a KORVANTO_ setting of the machine running the test
    // could change which backend is chosen. keys() returns a copy, so removing inside the loop is
    // fine.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& key : env.keys())
      if (key.startsWith("KORVANTO_")) env.remove(key);
    env.insert("KORVANTO_CONFIG", QString::fromStdString(home.file("keine.ini")));
    env.insert("KORVANTO_DOCUMENTS_DIR", QString::fromStdString(home.file("documents")));
    // Comes last, so a case can replace the two defaults above.
    for (const auto& [key, value] : settings)
      env.insert(QString::fromStdString("KORVANTO_" + key), QString::fromStdString(value));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(KORVANTO_ENDPOINT_PROBE_EXE,
            {QString::fromUtf8(kShopOwnerEmail), QString::fromUtf8(kShopOwnerPassword),
             QString::fromStdString(shopDb), ids::statuses});
    if (!p.waitForFinished(60000)) {
      // Ends a hanging probe and waits for it, so that no process outlives the QProcess object;
      // the killed run is then reported as -1.
      p.kill();
      p.waitForFinished();
    }
    // The exit code only has a meaning after a normal exit. Trimming drops the line end the probe
    // prints, so "remote 2" compares equal.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            p.readAllStandardOutput().trimmed().toStdString(),
            p.readAllStandardError().trimmed().toStdString()};
  }

  // Counts the list requests the server really received, with the expected project header; the
  // sign-in has another path and is left out.
  int documentReads() {
    int n = 0;
    for (const auto& e : appwrite->exchanges())
      if (e.request.method == "GET" &&
          e.request.path ==
              "/v1/databases/" + shopDb + "/collections/" + ids::statuses + "/documents" &&
          e.request.header("X-Appwrite-Project") == AppwriteTestServer::kProject)
        ++n;
    return n;
  }
};

TEST_F(EndpointProbe, TheSettingChoosesTheServer) {
  // These two documents are the total of 2 that both backends must report.
  status("Angenommen", 0);
  status("Fertig", 1);
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> settings;
    ProbeRun expected;
    int serverReads;
  };
  // The embedded case opens the very folder the loopback server serves, so it finds the same two
  // documents while the server sees no read. The remote case gets a data folder of its own, so its
  // total has to come from the server. The refused address ends with the probe's failure code 2.
  const Case cases[] = {
      {"loopback server",
       {{"ENDPOINT", appwrite->endpoint()},
        {"PROJECT_ID", AppwriteTestServer::kProject},
        {"DATA_DIR", home.file("data")}},
       {0, "remote 2", ""},
       1},
      {"no server: the embedded backend in the data folder",
       {{"DATA_DIR", dir.path()}},
       {0, "embedded 2", ""},
       0},
      {"plain http to another machine",
       {{"ENDPOINT", "http://192.0.2.10/v1"},
        {"PROJECT_ID", AppwriteTestServer::kProject},
        {"DATA_DIR", home.file("data")}},
       {2, "",
        "Der Server 192.0.2.10 darf nur über eine verschlüsselte Verbindung (https) erreicht "
        "werden."},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Forgets the requests of the case before, so serverReads covers one run only.
    appwrite->clearExchanges();
    const ProbeRun run = probe(c.settings);
    EXPECT_EQ(run.exitCode, c.expected.exitCode);
    EXPECT_EQ(run.out, c.expected.out);
    EXPECT_EQ(run.err, c.expected.err);
    EXPECT_EQ(documentReads(), c.serverReads);
  }
}

}  // namespace
}  // namespace korvanto::test
